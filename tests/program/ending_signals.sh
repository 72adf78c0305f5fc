#!/usr/bin/env bash
# The whole program ended by the signals that would otherwise end it outright: each time it leaves
# through its shutdown, says which signal ended it, writes its settings and exits with code 0.
#   - SIGHUP (its terminal closed);
#   - SIGPIPE: "--record-video | head -c 5000000": once head has its bytes and stops reading, the
#     game says the video capture stopped and why, then ends;
#   - a game killed outright (SIGKILL): the next game on that home keeps the dead game's log as
#     lastlog.old.txt, and takes the home's recordings although the dead one never let go.
# Usage: ending_signals.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
make_temp_home
fail_log_lines=60

[ -f "$(dirname "$rutline")/ridgeback-practice/terrain.hf" ] || fail "no generated practice track beside $rutline"
mkdir -p "$home/Rutline"
config=$home/Rutline/config
log=$home/Rutline/lastlog.txt
game=(--track ridgeback-practice --width 480 --height 270)
start_xvfb

# Waits for the game to end after SIGNAL; then its exit code, its settings and its last lines.
ended_by() {
    local signal=$1 code
    for _ in $(seq $((600 * ${RL_TEST_PATIENCE:-3}))); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "rutline still runs a minute after $signal"
    wait "$game_pid"
    code=$?
    game_pid=
    [ "$code" -eq 0 ] || { cat "$root/stderr" >&2; fail "exit code $code after $signal"; }
    [ -s "$config" ] || fail "no settings written after $signal"
    expect_in_order "$log" "$signal: shutting down" 'Writing config files' 'Window shutdown complete'
}

start_game "${game[@]}"
wait_for_window
loop_running
kill -HUP "$game_pid"
ended_by SIGHUP

rm -f "$config"
XDG_DATA_HOME=$home "$rutline" "${game[@]}" --record-video 2>"$root/stderr" > >(head -c 5000000 >/dev/null) &
game_pid=$!
ended_by SIGPIPE
grep -qE '^\[[0-9:.]+\] Video capture stopped: could not write standard output \(Broken pipe\)$' "$log" ||
    fail "the video capture's stop was not said"

start_game "${game[@]}"
wait_for_window
loop_running
cp "$log" "$root/dead_log"
kill -9 "$game_pid"
wait "$game_pid" 2>/dev/null
start_game "${game[@]}"
wait_for_window
loop_running
# Lines written between the copy and the kill may follow what was copied.
head -c "$(stat -c %s "$root/dead_log")" "$home/Rutline/lastlog.old.txt" 2>/dev/null | cmp -s - "$root/dead_log" ||
    fail "the dead game's log was not kept as lastlog.old.txt"
grep -qE '\] Another game' "$log" "$root/stderr" && fail "the dead game's home was taken as still in use"
kill -TERM "$game_pid"
ended_by SIGTERM
echo "ending signals: ok"
