#!/usr/bin/env bash
# The whole program on a track damaged by hand in ways that once cost every frame or the log: a
# "lighting" file whose flare element is 1e30 in size (it washed half of every frame), a
# "statues" file of 3000 statues naming a model and a shape that are not there, and a
# "billboards" file of 3000 billboards naming pictures that are not there (a line each, or
# nothing at all for the pictures and models). The track loads; the log names the flare size with
# its "lighting" line, and names a few missing shapes, models and pictures, then their totals;
# the game closes with exit code 0.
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
for i in $(seq 0 2999); do
    printf '[%d 0 %d] 0 @gone%d.km null gone%d.shp\n' $((10 + i % 200)) $((10 + i / 200)) "$i" "$i"
done >"$track/statues"
for i in $(seq 0 2999); do printf '[%d 0 %d] 2 4 @gone%d.png\n' $((10 + i % 200)) $((20 + i / 200)) "$i"; done \
    >"$track/billboards"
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
for kind in texture model; do
    missing=$(grep -c "Warning: missing $kind file" "$log")
    echo "hostile track: $missing lines name missing ${kind}s"
    [ "$missing" -ge 1 ] || fail "no missing $kind was named"
    [ "$missing" -le 40 ] || fail "$missing lines name missing ${kind}s"
done
# The pictures: the billboards' 3000 and what the small track's own files name.
total=$(sed -nE "s/^\[[0-9:.]+\] Warning: ([0-9]+) texture files named by track 'tracks\/flat' are missing in all$/\1/p" "$log")
[ -n "$total" ] && [ "$total" -ge 3000 ] || fail "the missing pictures were not counted (${total:-no total})"
grep -qE "^\[[0-9:.]+\] Warning: 3000 model files named by track 'tracks/flat' are missing in all$" "$log" ||
    fail "the missing models were not counted"
loop_running
close_game
echo "hostile track: ok"
