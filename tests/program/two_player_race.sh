#!/usr/bin/env bash
# Two players race each other online. Two games, each on an X server of its own, join the
# loopback race server, which waits for both, on a flat track whose timing gates stand in a row
# along +x: one lap of three gates from two starts side by side. The first game hangs for 3 s at
# the gate (stopped, then continued, as a PC that hangs for a moment); then, with the throttle
# held in both, each game's log says the other's bike is under way, both riders finish, and
# "results.txt" holds both riders with the same lines in both homes. Then the second game leaves;
# the first, still connected, has been greeted by the server once only.
# With GAMES=3 three games race, none stopped, and all three files hold all three riders alike.
# Usage: two_player_race.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
source "$here/track_folder.bash"
find_closer
make_temp_home
fail_log_lines=60

find_race_server

games=${GAMES:-2}
source "$here/two_games.bash"
if [ "$games" = 2 ]; then
    # The first game hangs at the gate: its clock falls 3 s behind the server's.
    player 0
    kill -STOP "$game_pid"
    sleep 3
    kill -CONT "$game_pid"
fi
for n in $players; do
    player $n
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool keydown x
done
for n in $players; do
    player $n
    for other in "${names[@]:0:$games}"; do
        [ "$other" = "${names[n]}" ] && continue
        wait_for_log "\] Rider [0-9]+ \($other\) is under way$" 120 ||
            fail "player $((n + 1)) never saw $other's bike move"
    done
done
wait_for_results
# How far each game's clock ran behind the server's, as the server saw it: the most, and the
# last before the finish.
awk '$1 == "offset" { slot = $3; v = $4 + 0; if (v < 0) v = -v; if (v > most[slot]) most[slot] = v; last[slot] = $4 }
     END { for (s in most) printf "clock offset of slot %s: at most %.3f s, last %s s\n", s, most[s], last[s] }' \
    "$root/server/server.log"
# Every game's results hold every rider, each with the same line and gate times in all of them;
# only the date may differ. However far a game's clock fell behind, it makes the time good, and
# a rider whose states keep coming is racing, not gone.
python3 - "$here" "$games" "${root}"/results? <<'PY' || fail "the players' results differ"
import sys
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv.pop(1))
from results_file import riders

games = int(sys.argv.pop(1))
want = ['11', '22', '33'][:games]
files = [riders(path) for path in sys.argv[1:]]
for n, got in enumerate(files):
    if sorted(got) != want:
        print('game %d\'s results hold %s, not %s' % (n + 1, sorted(got), want))
        sys.exit(1)
    for number in want:
        if got[number] != files[0][number]:
            print('rider %s: %r in game %d against %r in game 1' % (number, got[number], n + 1, files[0][number]))
            sys.exit(1)
PY

# The second player leaves; the first goes on racing, greeted once for its one connection.
if [ "$games" = 3 ]; then
    player 2
    close_game
fi
player 1
close_game
for _ in $(seq $((300 * ${RL_TEST_PATIENCE:-3}))); do grep -qx disconnect "$root/server/server.log" && break; sleep 0.1; done
grep -qx disconnect "$root/server/server.log" || fail "the server recorded no disconnect"
player 0
for _ in $(seq 20); do input_mark; done
greetings=$(grep -cE '\] Welcome to the loopback server$' "$home/Rutline/lastlog.txt")
[ "$greetings" = 1 ] || fail "the first player was greeted $greetings times"
close_game
echo "two_player_race: ok"
