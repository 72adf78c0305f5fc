#!/usr/bin/env bash
# Two games on one home folder, both racing with recording on. The first records its race; the
# second, started while the first races, says that another game (the first, by its process id)
# uses the home, records nothing and logs to standard error. Afterwards the first game's demo is
# whole: one head, then packets that run to the end of the file, their ticks in order up to the
# first race's last pause; the home's log is the first game's alone.
# Usage: one_home_two_games.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home
fail_log_lines=60

[ -f "$(dirname "$rutline")/ridgeback-practice/lines_novice" ] || fail "no generated practice track beside $rutline"
mkdir -p "$home/Rutline/demos"
{
    echo slot00=Human
    for i in 1 2 3; do echo "slot0$i=Robot"; done
    printf '%s\n' laps=1 skill=Novice video_mode=Windowed xres=480 yres=270 track=ridgeback-practice record=Yes
} >"$home/Rutline/config"
demo=$home/Rutline/demos/default.rldemo
home_log=$home/Rutline/lastlog.txt

# Each game on an X server of its own: each has the keyboard's focus.
second_pid= second_xvfb=
trap '[ -n "$second_pid" ] && kill "$second_pid" 2>/dev/null; [ -n "$second_xvfb" ] && kill "$second_xvfb" 2>/dev/null; cleanup' EXIT
start_xvfb

# The first game: New Race, Start, to its first pause.
start_game --hidden-pause --pause-at 640,1280
first_pid=$game_pid
wait_for_window
wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' 60 || fail "the first game did not finish starting"
loop_running
send_keys Return Down Return
wait_for_log 'Max loading delay was' 120 || fail "the first game's race did not load"
wait_paused 640
first_window=$window first_display=$DISPLAY first_marks=$marks
[ -s "$demo" ] || fail "the first game records nothing"

# The second game, on the same home, races too.
new_xvfb
second_xvfb=$new_xvfb_pid
export DISPLAY=$new_display
game_log=$root/stderr_second
XDG_DATA_HOME=$home "$rutline" >"$root/stdout_second" 2>"$game_log" &
game_pid=$! second_pid=$!
marks=0
wait_for_window
wait_for_log "^\[[0-9:.]+\] Another game \(process $first_pid\) is using the home folder .*/Rutline/: this game records no demos and logs to standard error\$" 60 ||
    fail "the second game did not say that another game uses the home"
wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' 60 || fail "the second game did not finish starting"
loop_running
before=$(stat -c %s "$demo")
send_keys Return Down Return
wait_for_log 'Max loading delay was' 120 || fail "the second game's race did not load"
for _ in 1 2 3 4 5 6 7 8; do input_mark; done
[ "$(stat -c %s "$demo")" -ge "$before" ] || fail "the second game truncated the first game's demo"
grep -qE 'Another game|Max loading delay was' "$home_log" && [ "$(grep -c 'Max loading delay was' "$home_log")" -gt 1 ] &&
    fail "the second game wrote into the first game's log"
close_game
second_pid=
kill "$second_xvfb" 2>/dev/null
second_xvfb=

# The first game races on to its second pause and closes.
export DISPLAY=$first_display
game_pid=$first_pid window=$first_window marks=$first_marks
unset game_log
ride_to 1280
close_game
grep -q 'Another game' "$home_log" && fail "the home's log holds the second game's lines"

python3 - "$demo" 1280 <<'PY' || fail "the first game's demo is not whole"
import struct, sys
data = open(sys.argv[1], "rb").read()
last_pause = int(sys.argv[2])
lines = data.split(b"\n", 2)
head = lines[0].split()
if head[:1] != [b"RL06"]:
    sys.exit(f"no head: {data[:40]!r}")
riders = int(head[1])
pos = len(lines[0]) + 1 + len(lines[1]) + 1
for _ in range(riders * 4):           # models, number, name, a blank line
    pos = data.index(b"\n", pos) + 1
previous = 0
last_tick = -1
while pos < len(data):
    if pos + 9 > len(data):
        sys.exit(f"a packet head cut at byte {pos}")
    coded, tick, kind = struct.unpack_from("<IIB", data, pos)
    length = coded ^ previous
    previous = length
    if kind not in (1, 2, 3, 5, 6) or tick < last_tick or pos + 9 + length > len(data):
        sys.exit(f"a damaged packet at byte {pos}: type {kind}, tick {tick} after {last_tick}, {length} bytes")
    last_tick = tick
    pos += 9 + length
if data.count(b"RL06") != 1:
    sys.exit("more than one head")
if last_tick < last_pause - 16:
    sys.exit(f"the recording ends at tick {last_tick}, before the race's pause at {last_pause}")
print(f"the first game's demo: {len(data)} bytes, packets to tick {last_tick}")
PY
echo "one home, two games: ok"
