#!/usr/bin/env bash
# Two players race each other online. Two games, each on an X server of its own, join the
# loopback race server, which waits for both, on a flat track whose timing gates stand in a row
# along +x: one lap of three gates from two starts side by side. With the throttle held in both,
# each game's log says the other's bike is under way, both riders finish, and "results.txt"
# agrees in both homes on the riders it holds. Then the second game leaves; the first, still
# connected, has been greeted by the server once only.
# Usage: two_player_race.sh PATH-TO-RUTLINE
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
for n in 0 1; do
    player $n
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool keydown x
done
for n in 0 1; do
    player $n
    other=$([ $n = 0 ] && echo Bob || echo Ann)
    wait_for_log "\] Rider [0-9]+ \($other\) is under way$" 120 ||
        fail "player $((n + 1)) never saw $other's bike move"
done
wait_for_results
# Both riders finished with the same times in both games. A game makes its results final once
# every other rider has finished or gone a second of race time without a state from the server,
# so on a busy machine the game whose clock runs ahead can close its results before it hears
# that the other, a second behind, finished. Then that rider is missing from its file only.
# Every rider must be in the results of its own game and of at least one of the two, and a
# rider in both must have the same line and gate times in both; only the date may differ.
python3 - "$here" "$root/results0" "$root/results1" <<'PY' || fail "the two players' results differ"
import sys
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv.pop(1))
from results_file import riders

ann, bob = riders(sys.argv[1]), riders(sys.argv[2])
for own, name, got in (('11', 'Ann', ann), ('22', 'Bob', bob)):
    if own not in got:
        print('%s\'s results do not hold %s: %s' % (name, name, sorted(got)))
        sys.exit(1)
if set(ann) | set(bob) != {'11', '22'}:
    print('the riders in the results are %s' % sorted(set(ann) | set(bob)))
    sys.exit(1)
for number in set(ann) & set(bob):
    if ann[number] != bob[number]:
        print('rider %s: %r against %r' % (number, ann[number], bob[number]))
        sys.exit(1)
if set(ann) != set(bob):
    print('one game closed its results before the other rider finished in it: Ann %s, Bob %s'
          % (sorted(ann), sorted(bob)))
PY

# The second player leaves; the first goes on racing, greeted once for its one connection.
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
