#!/usr/bin/env bash
# A rider leaves an online race and comes back. Two games join the loopback race server, which
# waits for both, on a flat track whose timing gates stand in a row along +x (one lap of three
# gates). The second player rides off; the first sees him under way. The second game is closed
# (it tells the server it leaves) and started again from the same home: the server gives it its
# slot back and tells the first player, whose log says the rider left and is back in the race.
# Then Bob's game dies mid-race (killed, it says nothing): the server takes his silence as his
# leaving, and his game started again gets his slot back; Ann is told he left and is back, and
# neither game shows its own rider as another's. Both then ride the lap, and the first game's
# "results.txt" holds both riders.
# Usage: rejoin_race.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
source "$here/track_folder.bash"
find_closer
make_temp_home
fail_log_lines=60

find_race_server

source "$here/two_games.bash"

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

# Bob rides off again and his game dies: no goodbye, only silence.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool keydown x
for _ in $(seq 20); do input_mark; done
cp "$(log_of 1)" "$root/bob_second_log"
kill -9 "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=
xdotool keyup x
count_in_log() { grep -cE "$2" "$(log_of "$1")"; }
for _ in $(seq $(patient 600)); do
    [ "$(count_in_log 0 '\] Bob left the race$')" -ge 2 ] && break
    sleep 0.1
done
[ "$(count_in_log 0 '\] Bob left the race$')" -ge 2 ] || fail "Ann was not told that Bob's silent game left"
grep -qE '^client 2 silent: gone$' "$root/server/server.log" || fail "the server did not take Bob's silence as leaving"
XDG_DATA_HOME=$home "$rutline" --connect "127.0.0.1:$port" >"$root/stdout1c" 2>"$root/stderr1c" &
game_pid=$!
marks=0
wait_for_window
wait_for_log '\] 1 laps$' 120 || fail "Bob's game did not race after it died"
[ "$(grep -cE '^client 2 back in slot [0-9]+$' "$root/server/server.log")" = 2 ] ||
    fail "the server gave Bob's new game another slot: $(cat "$root/server/server.log")"
for _ in $(seq $(patient 1200)); do
    [ "$(count_in_log 0 '\] Bob is back in the race$')" -ge 2 ] && break
    sleep 0.1
done
[ "$(count_in_log 0 '\] Bob is back in the race$')" -ge 2 ] || fail "Ann was not told that Bob is back after his game died"

# Both ride the lap; Bob's new game sees Ann ride, and Ann's game ends the race.
for n in 0 1; do
    player $n
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool keydown x
done
wait_in_log 1 '\] Rider [0-9]+ \(Ann\) is under way$' 120 || fail "Bob's new game never saw Ann's bike move"
player 0
for _ in $(seq $((1200 * ${RL_TEST_PATIENCE:-3}))); do
    [ -s "$home/Rutline/results.txt" ] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
[ -s "$home/Rutline/results.txt" ] || fail "Ann has no results"
for n in 0 1; do
    player $n
    xdotool keyup x
done
# No game took its own rider for another's: Bob's game was not shown his old, frozen bike, and
# neither game had more riders than the two.
for n in 0 1; do
    own=${names[n]}
    ! grep -qE "\] Rider [0-9]+ \($own\) is under way$" "$(log_of "$n")" || fail "$own's game showed $own's own rider as another"
done
! grep -qE '\] Rider [0-9]+ \(Bob\) is under way$' "$root/bob_second_log" || fail "Bob's game showed Bob's own rider as another"
[ "$(grep -cE '^client [0-9]+ in slot' "$root/server/server.log")" = 2 ] || fail "the server made a third client: $(cat "$root/server/server.log")"
# Ann's results hold both riders: Bob, back in his slot, is one rider in her race however often
# his game came and went. (Bob's last game joined a race under way and knows nothing of what was
# ridden before it came, Bob's own laps included: where Ann finished in her race behind Bob's
# earlier lap, she has not in his, so his game is not waited for.)
tail -n +2 "${homes[0]}/Rutline/results.txt" | tr -d '\r' >"$root/results0"
python3 - "$here" "$root/results0" <<'PY' || fail "Ann's results are not the two riders'"
import sys
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv.pop(1))
from results_file import riders

ann = riders(sys.argv[1])
if set(ann) != {'11', '22'}:
    print('Ann\'s results hold %s, not both riders' % sorted(ann))
    sys.exit(1)
PY

for n in 1 0; do
    player $n
    close_game
done
echo "rejoin_race: ok"
