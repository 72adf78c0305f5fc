#!/usr/bin/env bash
# What a new player meets at the first start. On an X server that resets whenever its last
# client leaves (a plain Xvfb, without -noreset), a fresh home's first start opens its window,
# three starts in a row, and the terminal shows no "error:" line. With DISPLAY naming no server
# the game ends within 20 s with a non-zero code and a message naming the display. "--help"
# lists the options and ends with 0.
# Usage: first_start.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home home

# --- --help ---
XDG_DATA_HOME=$root/help_home "$rutline" --help >"$root/help" 2>"$root/help_err"
code=$?
[ "$code" -eq 0 ] || fail "--help ended with $code"
for option in --record-audio --warp --editor --draw-fps --track --connect --nosound; do
    grep -qE "^  $option( |$)" "$root/help" || fail "--help does not list $option"
done
[ ! -s "$root/help_err" ] || fail "--help wrote to standard error: $(cat "$root/help_err")"
[ ! -e "$root/help_home/Rutline" ] || fail "--help made the home folder"

# --- A resetting X server, three first starts ---
unset DISPLAY
for run in 1 2 3; do
    rm -rf "$home"
    mkdir -p "$home"
    out=$root/xvfb_display.$run
    Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$out" >/dev/null 2>&1 &
    xvfb_pid=$!
    n=
    for _ in $(seq $((100 * ${RL_TEST_PATIENCE:-3}))); do
        n=$(head -n 1 "$out" 2>/dev/null)
        [ -n "$n" ] && break
        sleep 0.1
    done
    [ -n "$n" ] || fail "Xvfb did not start"
    export DISPLAY=:$n
    start_game
    # No other client touches the server until the game runs its frames, as on a new player's
    # own server: a search for the window while the game starts would keep the server from
    # resetting when the game leaves it between the mode list and the window.
    wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' 60 || fail "start $run: the game did not finish starting"
    loop_running
    wait_for_window
    grep -qE '^\[[0-9:.]+\] Video driver: x11$' "$home/Rutline/lastlog.txt" ||
        fail "start $run: the log does not name the x11 video driver"
    close_game
    if grep -E '(^|: )error:' "$root/stderr" >&2; then fail "start $run: an error line on the terminal"; fi
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    echo "first_start: window at start $run"
done

# --- No server at all ---
# A display number no server holds: past every socket there is.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
export DISPLAY=:$n
rm -rf "$home"
mkdir -p "$home"
start_game
for _ in $(seq 200); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && fail "with no X server at $DISPLAY the game still runs after 20 s"
wait "$game_pid"
code=$?
game_pid=
[ "$code" -ne 0 ] || fail "with no X server the game ended with 0"
grep -qF "Can't open a display: " "$root/stderr" || fail "no 'Can't open a display' on standard error"
grep -qF ":$n" "$root/stderr" || fail "the message does not name the display :$n: $(cat "$root/stderr")"
grep -qE "^\[[0-9:.]+\] Can't open a display: .*:$n" "$home/Rutline/lastlog.txt" ||
    fail "the log does not say why"
echo "first_start: ok"
