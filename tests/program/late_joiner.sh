#!/usr/bin/env bash
# A new player takes the slot of one whose game died mid-race. Three games race online on the
# loopback server (one lap of three gates along +x); Bob's game is killed at the gate, and once the
# server has taken his silence as his leaving, Dan's game (another home, another name, number and
# bike) connects from the same host and is given Bob's slot. The server finds him by his name to
# be a new rider there, not Bob back: Ann's and Cat's games are told, and each makes his bike
# anew. All three ride the lap, Ann last; every game shows Dan under his own name, and every
# "results.txt" holds Dan's number, bike and lap and nothing of Bob's.
# Usage: late_joiner.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
source "$here/track_folder.bash"
find_closer
make_temp_home
fail_log_lines=60

find_race_server

games=3
source "$here/two_games.bash"

# Bob's game dies: no goodbye, only silence.
player 1
kill -9 "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=
for n in 0 2; do
    wait_in_log $n '\] Bob left the race$' 120 || fail "${names[n]} was not told that Bob left"
done

# Dan's game, on Bob's X server, from a home of its own.
homes[1]=$root/four
names[1]=Dan
numbers[1]=44
mkdir -p "${homes[1]}/Rutline/tracks"
cp -r "$root/straight" "${homes[1]}/Rutline/tracks/straight"
printf '%s\n' video_mode=Windowed xres=480 yres=270 number=44 name=Dan bike=kx125 >"${homes[1]}/Rutline/config"
player 0
player 1
XDG_DATA_HOME=$home "$rutline" --connect "127.0.0.1:$port" >"$root/stdout1b" 2>"$root/stderr1b" &
game_pid=$!
marks=0
wait_for_window
wait_for_log '\] 1 laps$' 120 || fail "Dan's game never raced"
grep -qE '^client 2 new rider in slot [0-9]+$' "$root/server/server.log" ||
    fail "the server did not take Dan for a new rider in Bob's slot: $(cat "$root/server/server.log")"
! grep -qE '^client 2 back in slot' "$root/server/server.log" || fail "the server took Dan for Bob back"
for n in 0 2; do
    wait_in_log $n '\] Dan joined the race$' 120 || fail "${names[n]} was not told that Dan joined"
    wait_in_log $n '\] Rider [0-9]+ is now Dan \(44\)$' 120 || fail "${names[n]}'s game kept Bob's rider in Dan's slot"
done

# All three ride the lap, Ann last: she sets off once the server has Dan's and Cat's crossings of
# the lap's last gate, so however long a game on a busy machine waits for a rider's states, every
# game knows Dan's finish before it closes its results. Each game sees the other two under their
# own names.
slot_of() { sed -n "s/^client $1 \(new rider \)\{0,1\}in slot \([0-9]*\)$/\2/p" "$root/server/server.log" | tail -n 1; }
dan_slot=$(slot_of 2)
cat_slot=$(slot_of 3)
[ -n "$dan_slot" ] && [ -n "$cat_slot" ] || fail "no slots for Dan and Cat in the server's log"
for n in 1 2 0; do
    player $n
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool keydown x
    [ "$n" = 2 ] || continue
    for slot in $dan_slot $cat_slot; do
        for _ in $(seq $(patient 1200)); do
            grep -qE "^gate slot $slot gate 2 tick [0-9]+$" "$root/server/server.log" && break
            sleep 0.1
        done
        grep -qE "^gate slot $slot gate 2 tick [0-9]+$" "$root/server/server.log" || fail "the rider in slot $slot never finished"
    done
done
for n in $players; do
    for other in "${names[@]}"; do
        [ "$other" = "${names[n]}" ] && continue
        wait_in_log $n "\] Rider [0-9]+ \($other\) is under way$" 120 || fail "${names[n]} never saw $other's bike move"
    done
    ! grep -qE '\] Rider [0-9]+ \(Bob\) is under way$' "$(log_of $n)" || fail "${names[n]}'s game showed Bob riding"
done
wait_for_results

# Dan joined a race under way and his game times it from his own start: the times differ between
# the games; his number, bike and lap do not, and Bob, who left, is in none. (Whether a game that
# stalls on a busy machine is waited for is another matter, tried by the race tests.)
python3 - "$here" "${root}"/results? <<'PY' || fail "a game's results do not hold Dan under his own number and bike"
import sys
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv.pop(1))
from results_file import riders

for n, path in enumerate(sys.argv[1:]):
    got = riders(path)
    if '44' not in got or '22' in got:
        print('game %d\'s results hold %s: Dan (44) missing or Bob (22) there' % (n + 1, sorted(got)))
        sys.exit(1)
    cells = [c.strip() for c in got['44'][0].split('|')]
    if cells[1] != 'kx125' or cells[2] != '1':
        print('game %d has Dan as %r' % (n + 1, got['44'][0]))
        sys.exit(1)
PY

for n in 2 1 0; do
    player $n
    close_game
done
echo "late_joiner: ok"
