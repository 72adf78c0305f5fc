#!/usr/bin/env bash
# The whole program with settings it cannot use: "--lock-fps inf" (or a rate below one frame a
# second, whose sleep would hold a close request) is refused before any window opens; a window
# size the screen cannot give ("video_mode=Windowed", "xres=100000", or "--width 20000 --height
# 20000") is reported on standard error and in the log, and the game opens a 640 x 480 window
# instead, waiting on no box, which the settings then keep. "scripts/play.sh --help" answers at
# once.
# Usage: hostile_settings.sh PATH-TO-RUTLINE (x11_close is found beside the test build).
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
source "$here/track_folder.bash"
find_closer
make_temp_home
make_track "$home/Rutline/tracks/plain"
config=$home/Rutline/config

for value in inf 1e30 nan 0.001; do
    XDG_DATA_HOME=$home "$rutline" --lock-fps "$value" >"$root/stdout" 2>"$root/stderr"
    code=$?
    [ "$code" -eq 1 ] || fail "--lock-fps $value gave exit code $code"
    grep -qxF "Bad arg for --lock-fps" "$root/stderr" || { cat "$root/stderr" >&2; fail "--lock-fps $value: no message"; }
done
[ ! -e "$config" ] || fail "a refused option wrote the settings file"

# "play.sh --help" lists the game's options at once: no install check, configure or build first
# (a tree of its own here, the game built in it, an install step that must not run).
source_dir=${RL_SOURCE_DIR:-$here/../..}
tree=$root/tree
mkdir -p "$tree/scripts" "$tree/build/game"
cp "$source_dir/scripts/play.sh" "$tree/scripts/"
printf 'touch "%s/installed"; exit 1\n' "$root" >"$tree/scripts/install-deps.sh"
ln -s "$(cd "$(dirname "$rutline")" && pwd)/$(basename "$rutline")" "$tree/build/game/rutline"
timeout 60 bash "$tree/scripts/play.sh" --help >"$root/stdout" 2>"$root/stderr"
code=$?
[ ! -e "$root/installed" ] || fail "play.sh --help ran the install step before answering"
[ "$code" -eq 0 ] || { cat "$root/stderr" >&2; fail "play.sh --help gave exit code $code"; }
grep -q -- '--track NAME' "$root/stdout" || { cat "$root/stdout" >&2; fail "play.sh --help did not list the options"; }

start_xvfb
printf 'video_mode=Windowed\nxres=100000\nyres=480\n' >"$config"
start_game
wait_for_window
grep -q "Can't open a 100000x480 window" "$root/stderr" || { cat "$root/stderr" >&2; fail "no reason on standard error"; }
size=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[ "$size" = "640x480" ] || fail "the window is $size, not 640x480"
loop_running
close_game
grep -qxF 'xres=640' "$config" || { cat "$config" >&2; fail "the settings keep a window that cannot open"; }
grep -qxF 'video_mode=Windowed' "$config" || { cat "$config" >&2; fail "the settings lost the windowed mode"; }

# Sides below 64 pixels mean the default window.
printf 'video_mode=Windowed\nxres=1\nyres=1\n' >"$config"
start_game
wait_for_window
size=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[ "$size" = "640x480" ] || fail "a 1 x 1 setting gave a $size window"
loop_running
close_game
grep -qxF 'xres=640' "$config" || { cat "$config" >&2; fail "a 1 x 1 window was saved back"; }

# A window of 20000 x 20000 asked on the command line, with a box that a player would see
# allowed: the game opens its 640 x 480 window at once, waiting on no box, says why on standard
# error and in its log, and a SIGTERM ends it. (The box is hidden under CI and under xvfb-run's
# authority file: a copy of the file under another name and no CI would show one.)
printf 'video_mode=Windowed\n' >"$config"
authority=
if [ -n "${XAUTHORITY:-}" ] && [ -f "$XAUTHORITY" ]; then
    cp "$XAUTHORITY" "$root/authority"
    authority=$root/authority
fi
# A box is a top-level window named Rutline beside the game's own (xdotool does not find SDL's
# box by its name).
windows_named() { xwininfo -root -children 2>/dev/null | grep -c '^ *0x[0-9a-f]* "Rutline":'; }
XAUTHORITY=$authority CI= RL_NO_MESSAGE_BOX=0 start_game --width 20000 --height 20000
wait_for_window
size=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[ "$size" = "640x480" ] || fail "the 20000 x 20000 window fell back to $size, not 640x480"
grep -q "Can't open a 20000x20000 window" "$root/stderr" || { cat "$root/stderr" >&2; fail "no reason on standard error"; }
loop_running
grep -qE "^\[[0-9:.]+\] Can't open a 20000x20000 window \(video_mode=Windowed\); trying a 640x480 window instead$" \
    "$home/Rutline/lastlog.txt" || fail "the log does not say why the window is 640x480"
[ "$(windows_named)" -le 1 ] || fail "a box stands beside the game's window"
kill -TERM "$game_pid"
for _ in $(seq $(patient 300)); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game_pid" 2>/dev/null && fail "SIGTERM did not end the game"
wait "$game_pid" 2>/dev/null
game_pid=
echo "hostile_settings: ok"
