#!/usr/bin/env bash
# The whole program racing with recording on while its home folder is deleted: the recording,
# which no file holds any more, stops with a line saying it was lost, the race goes on and the
# game closes with exit code 0. The log is kept outside the home to be read afterwards.
# Usage: home_deleted.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home home
fail_log_lines=60

[ -f "$(dirname "$rutline")/ridgeback-practice/lines_novice" ] || fail "no generated practice track beside $rutline"
mkdir -p "$home/Rutline/demos"
{
    echo slot00=Human
    for i in 1 2 3; do echo "slot0$i=Robot"; done
    printf '%s\n' laps=1 skill=Novice video_mode=Windowed xres=480 yres=270 track=ridgeback-practice record=Yes
} >"$home/Rutline/config"
game_log=$root/game.log

start_xvfb
KUBL_LOGFILE=$game_log start_game --hidden-pause --pause-at 640,1280
wait_for_window
wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' 60 || fail "the game did not finish starting"
loop_running
send_keys Return Down Return
wait_for_log 'Max loading delay was' 120 || fail "the race did not load"
wait_paused 640
[ -s "$home/Rutline/demos/default.rldemo" ] || fail "the race is not recorded"
rm -rf "$home/Rutline"
ride_to 1280
grep -qE '^\[[0-9:.]+\] Recording lost: @demos/default.rldemo was deleted while it was written$' "$game_log" ||
    fail "the lost recording was not said"
close_game
echo "home deleted: ok"
