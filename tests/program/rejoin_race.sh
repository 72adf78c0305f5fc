#!/usr/bin/env bash
# A rider leaves an online race and comes back. Two games join the loopback race server, which
# waits for both, on a flat track whose timing gates stand in a row along +x (one lap of three
# gates). The second player rides off; the first sees him under way. The second game is closed
# (it tells the server it leaves) and started again from the same home: the server gives it its
# slot back and tells the first player, whose log says the rider left and is back in the race.
# Both then ride the lap, and "results.txt" holds each game's own rider and, where a game holds
# both, the same lines as the other's.
# Usage: rejoin_race.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
source "$here/track_folder.bash"
find_closer
make_temp_home
fail_log_lines=60

server=${RL_RACE_SERVER:-$(cd "$(dirname "$rutline")/.." && pwd)/tests/rl_race_server}
[ -x "$server" ] || fail "no race server at $server"

source "$here/two_games.bash"
log_of() { echo "${homes[$1]}/Rutline/lastlog.txt"; }
# Waits up to SECONDS for the log of player N to hold a line matching PATTERN.
wait_in_log() {
    for _ in $(seq $(($3 * 10 * ${RL_TEST_PATIENCE:-3}))); do
        grep -qE "$2" "$(log_of "$1")" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Bob rides off; Ann, standing at her gate, sees him go.
player 1
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool keydown x
wait_in_log 0 '\] Rider [0-9]+ \(Bob\) is under way$' 120 || fail "Ann never saw Bob's bike move"
xdotool keyup x

# Bob leaves: the server hears it, and Ann is told.
close_game
cp "$(log_of 1)" "$root/bob_first_log"
wait_in_log 0 '\] Bob left the race$' 120 || fail "Ann was not told that Bob left"

# Bob's game again, from the same home: his slot is his once more, and Ann is told he is back.
XDG_DATA_HOME=$home "$rutline" --connect "127.0.0.1:$port" >"$root/stdout1b" 2>"$root/stderr1b" &
game_pid=$!
marks=0
wait_for_window
wait_for_log '\] 1 laps$' 120 || fail "Bob's game did not race again"
grep -qE '^client 2 back in slot [0-9]+$' "$root/server/server.log" || fail "the server gave Bob another slot: $(cat "$root/server/server.log")"
wait_in_log 0 '\] Bob is back in the race$' 120 || fail "Ann was not told that Bob is back"
expect_in_order "$(log_of 0)" 'Rider [0-9]+ \(Bob\) is under way' 'Bob left the race' 'Bob is back in the race'

# Both ride the lap; Bob's new game sees Ann ride.
for n in 0 1; do
    player $n
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool keydown x
done
wait_in_log 1 '\] Rider [0-9]+ \(Ann\) is under way$' 120 || fail "Bob's new game never saw Ann's bike move"
wait_for_results
# Ann's results hold both riders: Bob, back in his slot, rode his lap and finished in her race.
# Bob's own game reset its race when it joined again and times the race from its own start, so
# between the two files only the riders' laps and gate counts agree. (Ann's line may be missing
# from Bob's file: a game makes its results final once every other rider has finished or gone a
# second of race time without a state.)
python3 - "$here" "$root/results0" "$root/results1" <<'PY' || fail "the two players' results differ"
import sys
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv.pop(1))
from results_file import riders

ann, bob = riders(sys.argv[1]), riders(sys.argv[2])
if set(ann) != {'11', '22'}:
    print('Ann\'s results hold %s, not both riders' % sorted(ann))
    sys.exit(1)
if '22' not in bob:
    print('Bob\'s results do not hold Bob: %s' % sorted(bob))
    sys.exit(1)
laps = lambda row: row[0].split('|')[2].strip()
gates = lambda row: row[1].split('\n')[0]
for number in set(ann) & set(bob):
    if (laps(ann[number]), gates(ann[number])) != (laps(bob[number]), gates(bob[number])):
        print('rider %s: %r against %r' % (number, ann[number], bob[number]))
        sys.exit(1)
PY

for n in 1 0; do
    player $n
    close_game
done
echo "rejoin_race: ok"
