#!/usr/bin/env bash
# The whole program on a track damaged by hand in ways that once cost every frame or the log: a
# "lighting" file whose flare element is 1e30 in size (it washed half of every frame), a
# "statues" file of 3000 statues naming a model and a shape that are not there, and a
# "billboards" file of 3000 billboards naming pictures that are not there (a line each, or
# nothing at all for the pictures and models). The track loads; the log names the flare size with
# its "lighting" line, and names a few missing shapes, models and pictures, then their totals;
# the game closes with exit code 0. Start places far off the ground are named with their
# "timing_gates" lines and the race starts on the one left; a named pipe among the track's files
# is named and skipped; damaged pictures (empty, random bytes, cut short, too tall) are named with
# the cause. A home whose folders link onward in pairs (46 links) starts at once.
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
# Start places far off the 384 ft ground, before the one on it.
printf 'startinggate:\n[ 1e30 1.450 1e30 ] -1.570796\n[ 5000 1.45 5000 ] 0\n[100 0 100] 0\ncheckpoints:\n4 [100 0 150] [4 0 0]\n4 [150 0 150] [4 0 0]\nfirstlap:\n0 1\nnormallap:\n0 1\n' \
    >"$track/timing_gates"
# A named pipe where the flaggers would be: nothing ever writes it.
mkfifo "$track/flaggers"
# Damaged pictures: an empty map, a billboard of random bytes, one cut short, one of 3 x 11,184,810.
: >"$track/map.png"
head -c 4096 /dev/urandom | tr -d '\n\r\t ' | sed 's/^/x/' >"$track/noise.png"
picture=$(ls "$(dirname "$rutline")"/*.png | head -n 1)
head -c $(($(stat -c %s "$picture") / 2)) "$picture" >"$track/cut.png"
python3 - "$track/tall.png" <<'PY'
import struct, sys, zlib
ihdr = struct.pack('>IIBBBBB', 3, 11184810, 8, 2, 0, 0, 0)
chunk = lambda kind, data: struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(b'\0' * 10)) + chunk(b'IEND', b''))
PY
for name in noise cut tall; do printf '[140 0 140] 2 4 @tracks/flat/%s.png\n' "$name"; done >>"$track/billboards"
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
log_has() { grep -qE "^\[[0-9:.]+\] $1\$" "$log" || fail "$2"; }
log_has "Warning: '@tracks/flat/timing_gates' line 2: start place \[1e\+30 1.45 1e\+30\] lies off the ground \(0 to 384 ft each way\): left out" \
    "the start place at 1e30 was not named with its line"
log_has "Warning: '@tracks/flat/timing_gates' line 3: start place \[5000 1.45 5000\] lies off the ground \(0 to 384 ft each way\): left out" \
    "the start place at 5000 was not named with its line"
log_has "Skipping '$track/flaggers': it is a named pipe, not a file the game reads" "the named pipe was not named"
log_has "Can't read picture '@tracks/flat/map.png': the file is empty" "the empty map was not named"
log_has "Can't read picture '@tracks/flat/noise.png': it is no picture the game reads \(PNG, PPM, K6 or K7\)" \
    "the picture of random bytes was not named"
log_has "Can't read picture '@tracks/flat/cut.png': the file ends early \(cut short\)" "the cut picture was not named"
log_has "Can't read picture '@tracks/flat/tall.png': Invalid IHDR data \(Image height exceeds user limit in IHDR\)" \
    "the picture of 3 x 11,184,810 was not named"
loop_running
# The race started on the ground, at the start place left: the physics met nothing out of bounds.
grep -q 'LCP internal error' "$log" && fail "the physics broke on a start place off the ground"
close_game

# A home whose packs fan out through links: folders l0 to l22 each holding two links to the
# next, 2^23 routes to the last. Each folder is listed once; the log says how, and the game
# starts at once.
packs=$home/Rutline/packs
for i in $(seq 0 23); do mkdir -p "$packs/l$i"; done
for i in $(seq 0 22); do ln -s "$packs/l$((i + 1))" "$packs/l$i/a"; ln -s "$packs/l$((i + 1))" "$packs/l$i/b"; done
rm -f "$log"
RL_HOME=$data start_game --track tracks/flat
wait_for_log 'File index complete' 10 || fail "the folders of 46 links were not listed within 10 s"
log_has "Listing directories: 46 folders under '[^']*' reached again through links were listed once \(the first: 'packs/l0/a' is 'packs/l1'\)" \
    "the log does not say that the linked folders were listed once"
wait_for_window
loop_running
close_game
echo "hostile track: ok"
