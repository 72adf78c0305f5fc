#!/usr/bin/env bash
# The camera keys in a race of robots on the default track, paused before the gate drops: the
# digit 2 looks through the track's second camera at once from the on-board view, ] and [ watch
# the rider after and before in the standings, 0 goes to the free camera; the log says each, and
# the window shows another picture after 2.
# With the player on the gate, a digit keeps the on-board view.
# Usage: camera_keys.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home home
fail_log_lines=60

[ -f "$(dirname "$rutline")/ridgeback/terrain.hf" ] || fail "no generated default track beside $rutline"
start_xvfb
log=$home/Rutline/lastlog.txt

# race FIRST_SLOT: a fresh home, New Race, Start with FIRST_SLOT and five robots, paused at once.
race() {
    rm -rf "$home"
    mkdir -p "$home/Rutline"
    printf '%s\n' "slot00=$1" slot01=Robot slot02=Robot slot03=Robot slot04=Robot slot05=Robot \
        track=ridgeback video_mode=Windowed xres=480 yres=270 >"$home/Rutline/config"
    start_game --hidden-pause --pause-at 384
    wait_for_window
    wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' || fail "the game did not finish starting"
    input_mark
    send_keys Return Down Return
    wait_for_log '^\[[0-9:.]+\] Resetting$' 30 || fail "New Race, Start did not reset the race"
    wait_for_log '^\[[0-9:.]+\] Max loading delay was ' 120 || fail "the race's load did not end"
    wait_paused 384
}

race Robot
# The race is paused: the view changes only when the key changes it.
capture_window "$root/before.xwd"
send_keys 2
capture_window "$root/camera.xwd"
python3 "$here/picture.py" same "$root/camera.xwd" "$root/before.xwd" >/dev/null && {
    cp "$root/camera.xwd" "$kept/camera_keys_failed.xwd"
    fail "2 left the view as it was (kept as $kept/camera_keys_failed.xwd)"; }
grep -qE '^\[[0-9:.]+\] Viewing track camera 2 of [0-9]+$' "$log" || fail "2 did not show the second track camera"
send_keys bracketright
grep -qE '^\[[0-9:.]+\] Watching place [0-9]+ \(slot [0-9]+\)$' "$log" || fail "] did not watch another rider"
watched=$(grep -cE '^\[[0-9:.]+\] Watching place ' "$log")
send_keys bracketleft
[ "$(grep -cE '^\[[0-9:.]+\] Watching place ' "$log")" -gt "$watched" ] || fail "[ did not go back a rider"
send_keys 0
grep -qE '^\[[0-9:.]+\] Viewing the free camera$' "$log" || fail "0 did not show the free camera"
close_game

race Human
send_keys 2 bracketright
grep -qE '^\[[0-9:.]+\] (Viewing|Watching) ' "$log" && fail "the player's own ride left the on-board view"
close_game
echo "camera_keys: ok"
