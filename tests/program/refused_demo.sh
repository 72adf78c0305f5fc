#!/usr/bin/env bash
# A demo named on the command line that the game cannot play is said where the player looks: a
# sound recording of a track that is not installed is refused for that reason (not as a file
# this game cannot read), on standard error, and on the console page, which the game opens in
# place of the main menu, its input line across the foot of the window.
# Usage: refused_demo.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home home
mkdir -p "$home/Rutline"
printf 'video_mode=Windowed\nxres=1280\nyres=720\n' >"$home/Rutline/config"
printf 'RL06 0 0 1 1800\nno-such-track\n' >"$root/elsewhere.rldemo"
start_xvfb
start_game "$root/elsewhere.rldemo"
wait_for_window
wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' 60 || fail "the game did not finish starting"
loop_running

want="Can't play $root/elsewhere.rldemo: its track \"no-such-track\" is not installed"
grep -qxF "$want" "$root/stderr" || { cat "$root/stderr" >&2; fail "standard error does not give the reason: $want"; }
grep -qF "$want" "$home/Rutline/lastlog.txt" || fail "the log does not give the reason"
shot=$root/refused.xwd
capture_window "$shot"
# The console page's input line: a light grey bar the main menu does not have.
python3 "$here/picture.py" colour "$shot" 200,683,1100,693 190,190,190 5000 || {
    cp "$shot" "$kept/refused_demo_failed.xwd"
    fail "the console page with the reason is not on the screen (the window is kept as $kept/refused_demo_failed.xwd)"; }
close_game
echo "refused_demo: ok"
