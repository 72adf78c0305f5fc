#!/usr/bin/env bash
# The whole program on a track damaged by hand in two ways that once cost every frame and the
# log: a "lighting" file whose flare element is 1e30 in size (it washed half of every frame) and
# a "statues" file of 3000 statues naming a shape that is not there (a line each). The track
# loads; the log names the flare size with its "lighting" line, and names a few missing shapes
# then their total; the game closes with exit code 0.
# Usage: hostile_track.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
source "$here/track_folder.bash"
find_closer
make_temp_home home
fail_log_lines=60
start_xvfb

data=$root/data
link_content "$data"
track=$data/tracks/flat
make_track "$track" "Flat Out"
printf 'sun_vector [ 1 2 1 ]\nflare_element [ 0 0.55 ] [ 0.5 0.6 0.9 ] 1e30 @flare_glow.png\nflare_vector [ 1 2 1 ]\n' \
    >"$track/lighting"
for i in $(seq 0 2999); do printf '[%d 0 %d] 0 null null gone%d.shp\n' $((10 + i % 200)) $((10 + i / 200)) "$i"; done \
    >"$track/statues"
mkdir -p "$home/Rutline"
printf '%s\n' video_mode=Windowed xres=480 yres=270 >"$home/Rutline/config"
RL_HOME=$data start_game --track tracks/flat
wait_for_window
log=$home/Rutline/lastlog.txt
wait_for_log 'Max loading delay was' 150 || fail "the track did not finish loading"
grep -qE '^\[[0-9:.]+\] lighting line 2: flare_element size 1e\+30 is outside 0 to 4; the default is kept$' "$log" ||
    fail "the flare size of 1e30 was not named with its lighting line"
missing=$(grep -c 'missing shape file' "$log")
echo "hostile track: $missing lines name missing shapes"
[ "$missing" -le 40 ] || fail "$missing lines name missing shapes"
grep -qE '^\[[0-9:.]+\] Warning: 3000 statues of .*statues name missing shape files in all$' "$log" ||
    fail "the missing shapes were not counted"
loop_running
close_game
echo "hostile track: ok"
