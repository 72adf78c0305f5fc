#!/usr/bin/env bash
# Twenty engines at the gate never clip: the player and 19 robots line up on the default track,
# recorded with "--record-audio" (8-bit stereo at 88320 Hz, one block per tick), the player
# holding the clutch ("z") and the throttle ("x") from 1 s of race to just before the gate drops. No
# sample of the capture reaches full scale (0 or 255), and the sum still peaks within 10 dB of
# it. The peak and the count of samples at full scale are printed; the capture is kept as a WAV
# file in the kept folder (gate_sound.wav) to listen to.
# Usage: gate_sound.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home home
fail_log_lines=60

[ -f "$(dirname "$rutline")/ridgeback/terrain.hf" ] || fail "no generated default track beside $rutline"
start_xvfb
mkdir -p "$home/Rutline"
{
    echo "slot00=Human"
    for i in $(seq 1 19); do printf 'slot%02d=Robot\n' "$i"; done
    printf 'laps=1\nvideo_mode=Windowed\nxres=480\nyres=270\n'
} >"$home/Rutline/config"
capture=$home/gate.raw
# The gate drops by tick 1920: revving from 1 s of race to the last moment before it, when the robots rev too.
start_game --track ridgeback --record-audio "$capture" --lock-fps 32 --pause-at 128,1880
wait_for_window
wait_for_log 'Max loading delay was' 90 || fail "the default track did not load"
send_keys Escape
wait_paused 128
xdotool keydown z keydown x
ride_to 1880
xdotool keyup x keyup z
close_game
grep -cE '^\[[0-9:.]+\] .*[Rr]obot' "$home/Rutline/lastlog.txt" >/dev/null

python3 - "$capture" "$kept/gate_sound.wav" <<'PY' || fail "the engines at the gate are wrong"
import math, sys, wave
data = open(sys.argv[1], 'rb').read()
rate = 88320
per_tick = rate // 128
if len(data) < 1880 * per_tick * 2: sys.exit('only %d ticks captured' % (len(data) // (per_tick * 2)))
with wave.open(sys.argv[2], 'wb') as w:
    w.setnchannels(2); w.setsampwidth(1); w.setframerate(rate); w.writeframes(data)
gate = data[128 * per_tick * 2:1880 * per_tick * 2]
full = sum(1 for v in gate if v == 0 or v == 255)
peak = 20 * math.log10(max(max(abs(v - 128) for v in gate), 1) / 128)
print('20 bikes at the gate: peak %.2f dBFS, %d samples at full scale in %.1f s' % (peak, full, len(gate) / 2 / rate))
if full: sys.exit('%d samples at full scale' % full)
if peak < -10: sys.exit('the gate peaks at only %.1f dBFS' % peak)
PY
echo "gate_sound: ok"
