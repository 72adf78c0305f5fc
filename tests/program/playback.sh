#!/usr/bin/env bash
# A race recorded, then watched from the Playback Race page in its default "Playback Only" mode.
# Eight robots race two laps of the practice loop with "record=Yes"; once "results.txt" appears,
# Escape and Playback Race show the recording in the list at once (the demos folder did not
# exist when the game started), and Return on it replays it. The replay is skipped ahead, wound
# back over gates already passed and skipped ahead again with the Skip and Rewind keys, as a
# viewer would, and then watched to the end: every rider comes back on its recorded path and
# passes each gate on the tick it did in the race, so the replay's "results.txt" is the
# recorded race's, byte for byte but for its date. A time trial would have put the player alone
# instead.
# Usage: playback.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home home
fail_log_lines=60

[ -f "$(dirname "$rutline")/ridgeback-practice/lines_novice" ] || fail "no generated practice track beside $rutline"
start_xvfb
mkdir -p "$home/Rutline"
cat >"$home/Rutline/config" <<'EOF'
slot00=Robot
slot01=Robot
slot02=Robot
slot03=Robot
slot04=Robot
slot05=Robot
slot06=Robot
slot07=Robot
laps=2
skill=Novice
record=Yes
track=ridgeback-practice
video_mode=Windowed
xres=480
yres=270
EOF
log=$home/Rutline/lastlog.txt
results=$home/Rutline/results.txt
loads() { grep -cE '^\[[0-9:.]+\] Max loading delay was ' "$log" 2>/dev/null || true; }
# Waits up to SECONDS for the log to hold COUNT loads.
wait_for_loads() {
    for _ in $(seq $(($2 * 10))); do
        [ "$(loads)" -ge "$1" ] && return 0
        kill -0 "$game_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

start_game --hidden-hud --hidden-pause
wait_for_window
wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' || fail "the game did not finish starting"
loop_running   # the main menu takes keys once the frame loop runs
send_keys Return Down Return
wait_for_loads 1 120 || fail "New Race, Start did not start the race"
for _ in $(seq $(patient 3000)); do
    [ -s "$results" ] && break
    kill -0 "$game_pid" 2>/dev/null || fail "rutline ended during the race"
    sleep 0.1
done
[ -s "$results" ] || fail "the robots did not finish their laps within five minutes"
cp "$results" "$root/recorded.txt"
rows=$(grep -cE '^ +[0-9]+ \| ' "$root/recorded.txt")
[ "$rows" -eq 8 ] || fail "the recorded race's results list $rows riders, not 8: $(cat "$root/recorded.txt")"
recorded_inode=$(stat -c %i "$results")

# Main menu, Playback Race; its rows: Back, Playback Mode, Prev Page, the demos.
send_keys Escape Down Return Down Down Down Return
wait_for_loads 2 120 || fail "the recording was not listed, or choosing it started nothing"
grep -qE "^\[[0-9:.]+\] Resetting$" "$log" || fail "no reset in the log"
# Skip (/) runs the race ahead a second a press; Rewind (\) puts it back a second, over gates
# the riders passed. In bursts, as a viewer holding the keys would: no page changes here to
# swallow keys, and well short of the finish, so the results are written once, at the end.
burst() { xdotool windowfocus --sync "$window" 2>/dev/null; xdotool key --delay 40 $(printf "$1 %.0s" $(seq "$2")); input_mark; }
burst slash 30
burst backslash 10
burst slash 30
for _ in $(seq $(patient 3000)); do
    now=$(stat -c %i "$results" 2>/dev/null)
    [ -n "$now" ] && [ "$now" != "$recorded_inode" ] && break
    kill -0 "$game_pid" 2>/dev/null || fail "rutline ended during the playback"
    sleep 0.1
done
[ "$(stat -c %i "$results")" != "$recorded_inode" ] || fail "the playback wrote no results within five minutes"
close_game

# The recording keeps the gates the riders passed and the replay passes them on their ticks: its
# "results.txt" is the recorded race's byte for byte, but for the date it was written.
python3 - "$root/recorded.txt" "$results" <<'PY' || fail "the playback's results differ from the recorded race's"
import re
import sys
recorded, replayed = (open(p, newline="").read().split("\n") for p in sys.argv[1:3])
undated = lambda line: re.sub(r"\|Date=[0-9]*", "|Date=", line)
bad = [(a, b) for a, b in zip(recorded, replayed) if undated(a) != undated(b)]
for a, b in bad:
    print("recorded: %r\nreplayed: %r" % (a, b), file=sys.stderr)
sys.exit(1 if bad or len(recorded) != len(replayed) else 0)
PY
echo "playback: ok"
