#!/usr/bin/env bash
# The whole program under a file-size limit of 64 KB (ulimit -f 64) with recording on: when the
# demo reaches the limit the write fails as on a full disk instead of ending the game; the game
# says "Recording stopped: could not write @demos/default.rldemo (File too large)", the race goes
# on and the game closes with exit code 0.
# Then under 256 KB (ulimit -f 256) with the sound and the video captured: each capture that
# stops says so, naming itself and its file, and the race goes on. Last, with 7 descriptors
# (ulimit -n 7) the game that cannot start says it has too many open files.
# Usage: file_size_limit.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home
fail_log_lines=80

[ -f "$(dirname "$rutline")/ridgeback/lines_novice" ] || fail "no generated lines for the default track beside $rutline"
mkdir -p "$home/Rutline/demos"
{
    echo slot00=Human
    for i in 1 2 3 4 5 6 7; do echo "slot0$i=Robot"; done
    printf '%s\n' laps=1 skill=Novice video_mode=Windowed xres=480 yres=270 track=ridgeback record=Yes
} >"$home/Rutline/config"
game_path=$(cd "$(dirname "$rutline")" && pwd)/$(basename "$rutline")
# Only the game runs under the limit (the X server and this script do not); exec keeps its id.
cat >"$root/limited" <<EOS
#!/usr/bin/env bash
ulimit -f 64
exec "$(cd "$(dirname "$rutline")" && pwd)/$(basename "$rutline")" "\$@"
EOS
chmod +x "$root/limited"
rutline=$root/limited

start_xvfb
ticks=$(seq -s , 640 640 10240)
start_game --hidden-pause --pause-at "$ticks"
wait_for_window
wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' 60 || fail "the game did not finish starting"
loop_running
send_keys Return Down Return
wait_for_log '^\[[0-9:.]+\] Resetting$' 60 || fail "New Race, Start did not reset the race"
wait_for_log 'Max loading delay was' 120 || fail "the default track did not load"

stopped='^\[[0-9:.]+\] Recording stopped: could not write @demos/default.rldemo \(File too large\)$'
after=
for tick in ${ticks//,/ }; do
    wait_paused "$tick"
    if [ -n "$after" ]; then break; fi
    grep -qE "$stopped" "$(game_log_file)" && after=$tick
    xdotool key Pause
done
[ -n "$after" ] || fail "the recording never stopped at the file-size limit"
[ "$tick" -gt "$after" ] || fail "the race did not go on after the recording stopped"
echo "file-size limit: the recording stopped before tick $after; the race paused again at tick $tick"
[ "$(stat -c %s "$home/Rutline/demos/default.rldemo")" -le 65536 ] || fail "the demo grew past the limit"
close_game
grep -qE '^\[[0-9:.]+\] Could not write config file$' "$(game_log_file)" &&
    fail "the settings could not be written"
echo "file-size limit: the recording: ok"

# RL_LIMIT holds the ulimit options the game runs under.
cat >"$root/limits" <<EOS
#!/usr/bin/env bash
ulimit \$RL_LIMIT
exec "$game_path" "\$@"
EOS
chmod +x "$root/limits"
rutline=$root/limits

# The video goes to standard output, a file here; a frame is larger than the limit.
RL_LIMIT="-f 256" start_game --track ridgeback-practice --record-audio "$root/sound.raw" --record-video
wait_for_window
wait_for_log 'Max loading delay was' 120 || fail "the practice track did not load"
loop_running
send_keys Escape   # the race runs, and the sound is captured, once the menu is closed
wait_for_log '^\[[0-9:.]+\] Video capture stopped: could not write standard output \(File too large\)$' 120 ||
    fail "the video capture's stop was not said"
wait_for_log "^\[[0-9:.]+\] Sound capture stopped: could not write $root/sound.raw \(File too large\)\$" 120 ||
    fail "the sound capture's stop was not said"
loop_running
close_game
[ "$(stat -c %s "$root/sound.raw")" -le 262144 ] || fail "the sound capture grew past the limit"
echo "file-size limit: the captures: ok"

RL_LIMIT="-n 7" start_game --track ridgeback-practice
for _ in $(seq $((600 * ${RL_TEST_PATIENCE:-3}))); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && fail "the game with 7 descriptors still runs after a minute"
wait "$game_pid"
code=$?
game_pid=
[ "$code" -ne 0 ] || fail "the game with 7 descriptors ended with exit code 0"
grep -q 'too many open files' "$root/stderr" || fail "too many open files was not said: $(cat "$root/stderr")"
echo "file-size limit: ok"
