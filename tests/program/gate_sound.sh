#!/usr/bin/env bash
# Twenty engines at the gate never clip, in what the player hears and in the capture. The race is
# started as a player starts it: the settings hold the player and 19 robots, and New Race, Start
# (Return, Down, Return on the main menu) resets it; the log shows each of the 19 robots picking
# its line ("--debug"), so 20 bikes stand at the gate. The player holds the clutch ("z") and the
# throttle ("x") from 1 s of race to just before the gate drops, when the robots rev too.
# Run twice: once on the sound device, with SDL's disk driver writing what the device plays
# (signed 16-bit stereo at 44100 Hz, in real time), once with "--record-audio" (8-bit stereo at
# 88320 Hz, one block per tick). In neither does any sample reach full scale, and at the gate the
# sum still peaks within 10 dB of it. Peaks and counts of samples at full scale are printed; the
# capture and the device's output at the gate are kept as WAV files in the kept folder
# (gate_sound_capture.wav, gate_sound_device.wav) to listen to.
# Usage: gate_sound.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home
fail_log_lines=60

[ -f "$(dirname "$rutline")/ridgeback/terrain.hf" ] || fail "no generated default track beside $rutline"
start_xvfb

# The size of FILE now, whole frames of BYTES each.
size_at() { local s; s=$(stat -c %s "$1" 2>/dev/null || echo 0); echo $((s / $2 * $2)); }

# One race at the gate from the menus, with ARGS for the game; device_from and device_to are the
# sizes of the device's output (when it goes to a file) as the gate's stretch begins and ends.
gate_race() {
    home=$root/$1
    shift
    mkdir -p "$home/Rutline"
    {
        echo "slot00=Human"
        for i in $(seq 1 19); do printf 'slot%02d=Robot\n' "$i"; done
        printf 'laps=1\nvideo_mode=Windowed\nxres=480\nyres=270\n'
    } >"$home/Rutline/config"
    # The gate drops by tick 1920: revving from 1 s of race to the last moment before it.
    start_game --debug --lock-fps 32 --pause-at 128,1880 "$@"
    wait_for_window
    wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' || fail "the game did not finish starting"
    loop_running
    send_keys Return Down Return
    wait_for_log '^\[[0-9:.]+\] Resetting$' 60 || fail "New Race, Start did not reset the race"
    wait_for_log '^\[[0-9:.]+\] Max loading delay was ' 120 || fail "the race's load did not end"
    wait_paused 128
    local log robots
    log=$(game_log_file)
    robots=$(sed -n '/^\[[0-9:.]*\] Resetting$/,$p' "$log" |
             grep -oE '^\[[0-9:.]+\] auto pilot: picking [0-9]+ ' | awk '{print $5}' | sort -un | wc -l)
    [ "$robots" -eq 19 ] || fail "$robots robots at the gate, not 19"
    device_from=$(size_at "$root/device.raw" 4)
    xdotool keydown z keydown x
    ride_to 1880
    device_to=$(size_at "$root/device.raw" 4)
    xdotool keyup x keyup z
    close_game
}

# What the sound device plays, through SDL's disk driver.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$root/device.raw gate_race device
[ -s "$root/device.raw" ] || fail "SDL's disk driver wrote nothing"
python3 - "$root/device.raw" "$device_from" "$device_to" "$kept/gate_sound_device.wav" <<'PY' ||
import array, math, sys, wave
data = array.array('h')
data.frombytes(open(sys.argv[1], 'rb').read())
if sys.byteorder != 'little': data.byteswap()
start, end = int(sys.argv[2]) // 2, int(sys.argv[3]) // 2
gate = data[start:end]
if len(gate) < 44100 * 2: sys.exit('only %.1f s of the device output at the gate' % (len(gate) / 2 / 44100))
with wave.open(sys.argv[4], 'wb') as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100); w.writeframes(gate.tobytes())
full = sum(1 for v in data if v >= 32767 or v <= -32768)
peak = 20 * math.log10(max(max(abs(v) for v in gate), 1) / 32768)
print('device, 20 bikes at the gate: peak %.2f dBFS over %.1f s; %d samples at full scale in all %.1f s'
      % (peak, len(gate) / 2 / 44100, full, len(data) / 2 / 44100))
if full: sys.exit('%d samples of the device output at full scale' % full)
if peak < -10: sys.exit('the gate peaks at only %.1f dBFS on the device' % peak)
PY
    fail "the engines at the gate are wrong on the sound device"

# What "--record-audio" records, on the same race.
capture=$root/gate.raw
gate_race capture --record-audio "$capture"
python3 - "$capture" "$kept/gate_sound_capture.wav" <<'PY' || fail "the engines at the gate are wrong in the capture"
import math, sys, wave
data = open(sys.argv[1], 'rb').read()
rate = 88320
per_tick = rate // 128
if len(data) < 1880 * per_tick * 2: sys.exit('only %d ticks captured' % (len(data) // (per_tick * 2)))
with wave.open(sys.argv[2], 'wb') as w:
    w.setnchannels(2); w.setsampwidth(1); w.setframerate(rate); w.writeframes(data)
gate = data[128 * per_tick * 2:1880 * per_tick * 2]
full = sum(1 for v in data if v == 0 or v == 255)
peak = 20 * math.log10(max(max(abs(v - 128) for v in gate), 1) / 128)
print('capture, 20 bikes at the gate: peak %.2f dBFS over %.1f s; %d samples at full scale in all %.1f s'
      % (peak, len(gate) / 2 / rate, full, len(data) / 2 / rate))
if full: sys.exit('%d samples of the capture at full scale' % full)
if peak < -10: sys.exit('the gate peaks at only %.1f dBFS in the capture' % peak)
PY
echo "gate_sound: ok"
