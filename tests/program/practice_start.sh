#!/usr/bin/env bash
# The practice loop's start as a newcomer rides it: alone on the practice track (New Race, Start),
# he holds only the throttle key, from before the gate drops, with the bars left straight. The
# bike pushes on its gate until the gate goes down, then rides off. In the demo kept at the
# close it covers 100 ft or more in the 5 s after it got away, and up to then its frame never
# stands on a grass tile of the track's tile map: down the course, not into its edge.
# Usage: practice_start.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home home
fail_log_lines=60

folder=$(dirname "$rutline")/ridgeback-practice
[ -f "$folder/terrain.hf" ] || fail "no generated practice track beside $rutline"
start_xvfb
mkdir -p "$home/Rutline"
printf '%s\n' slot00=Human slot01=Empty track=ridgeback-practice record=Yes video_mode=Windowed xres=480 yres=270 \
    >"$home/Rutline/config"

# The gate drops 13 to 15 s into the race, a gate pushed on goes down 10 s later at the latest,
# and the 5 s after that end by 30.5 s.
start_game --hidden-hud --hidden-pause --pause-at 256,3904
wait_for_window
wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' || fail "the game did not finish starting"
loop_running
send_keys Return Down Return
wait_for_log '^\[[0-9:.]+\] Resetting$' 60 || fail "New Race, Start did not reset the race"
wait_for_log '^\[[0-9:.]+\] Max loading delay was ' 120 || fail "the race's load did not end"
wait_paused 256
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool keydown x
ride_to 3904 600
xdotool keyup x
close_game

demo=$home/Rutline/demos/default.rldemo
[ -s "$demo" ] || fail "no demo was kept"
python3 - "$demo" "$folder" <<'PY' || fail "the bike did not ride off down the course from its start place"
import struct, sys
data = open(sys.argv[1], "rb").read()
folder = sys.argv[2]

# The ground's size and its tile map: 4^depth tile numbers, tiles two cells wide, numbered in
# the order "tileinfo" names their pictures.
head = open(folder + "/terrain.hf", "rb").read().partition(b":")[0].split()
depth, cell = int(head[0]), float(head[1])
world, tiles = (1 << (depth + 1)) * cell, 1 << depth
tilemap = open(folder + "/tilemap", "rb").read()
names = [l.split()[1] for l in open(folder + "/tileinfo") if l.startswith("texture ")]
def on_grass(x, z):
    u, w = int(x / (2 * cell)), int(z / (2 * cell))
    if not (0 <= u < tiles and 0 <= w < tiles):
        return True
    return names[tilemap[w * tiles + u]].startswith("@grass")

lines = data.split(b"\n")
top = lines[0].split()
riders, start = int(top[1]), int(top[4])
if riders != 1:
    sys.exit("the demo holds %d riders, not the player alone" % riders)
at = len(lines[0]) + 1 + len(lines[1]) + 1
for _ in range(4):   # the rider's textures, number, name and an empty line
    at = data.index(b"\n", at) + 1
frames = {}
previous = 0
while at + 9 <= len(data):   # packets: length XOR the previous length, tick, type, payload
    xored, _, kind = struct.unpack_from("<IiB", data, at)
    length = xored ^ previous
    previous = length
    payload = data[at + 9:at + 9 + length]
    at += 9 + length
    if kind != 1:
        continue
    for r in range(0, len(payload) - 43, 44):   # ordinal, tick, 39-byte frame
        _, stamp = struct.unpack_from("<Bi", payload, r)
        f = payload[r + 5:r + 44]
        get = lambda k: (f[k] | f[k + 1] << 8 | f[k + 2] << 16) / 16777215.0
        frames[stamp] = (world * get(0), world * get(6))
ticks = sorted(t for t in frames if t >= start)
if not ticks:
    sys.exit("no frame after the start at tick %d" % start)
x0, z0 = frames[ticks[0]]
away = next((t for t in ticks if ((frames[t][0] - x0) ** 2 + (frames[t][1] - z0) ** 2) ** 0.5 > 3), None)
if away is None:
    sys.exit("the bike never left its gate")
end = away + 5 * 128
if ticks[-1] < end:
    sys.exit("the demo ends at tick %d, before %d" % (ticks[-1], end))
ride = [t for t in ticks if t <= end]
off = [t for t in ride if on_grass(*frames[t])]
x1, z1 = frames[max(ride)]
gone = ((x1 - frames[away][0]) ** 2 + (z1 - frames[away][1]) ** 2) ** 0.5
print("start at tick %d, away at %d (%.1f s later), %.0f ft in the 5 s after, %d of %d frames on grass"
      % (start, away, (away - start) / 128.0, gone, len(off), len(ride)))
if off:
    t = off[0]
    sys.exit("on grass at (%.1f, %.1f), %.1f s after it got away" % (frames[t][0], frames[t][1], (t - away) / 128.0))
sys.exit(0 if gone >= 100 else "only %.0f ft in the 5 s after it got away" % gone)
PY
echo "practice_start: ok"
