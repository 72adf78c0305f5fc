#!/usr/bin/env bash
# The results board stays on the screen from the frame the leader finishes to the end. Four
# robots race one lap of the small practice track in a 1280 x 720 window with every frame written
# out ("--record-video"); New Race, Start (Return, Down, Return) starts it. Each frame is read as
# the game draws it: once the board shows, it must show in every later frame, through the
# unofficial results, the final ones ("results.txt" written) and a stretch after them. The last
# frame's board is kept as results_board_1280.png among the pictures the tests keep.
# Usage: results_board.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home home
fail_log_lines=40

[ -f "$(dirname "$rutline")/ridgeback-practice/lines_novice" ] ||
    skip "no generated lines for the practice track beside $rutline"
start_xvfb
log=$home/Rutline/lastlog.txt
mkdir -p "$home/Rutline"
{
    for i in 0 1 2 3; do echo "slot0$i=Robot"; done
    printf 'laps=1\nskill=Novice\nvideo_mode=Windowed\nxres=1280\nyres=720\ntrack=ridgeback-practice\n'
} >"$home/Rutline/config"

frames=$root/frames.txt
XDG_DATA_HOME=$home "$rutline" --record-video 2>"$root/stderr" |
    python3 "$here/results_board_frames.py" >"$frames" &
reader_pid=$!
# The game is the pipe's first command: its own process id, for the signals and the close.
for _ in $(seq $(patient 100)); do
    game_pid=$(pgrep -P "$$" -n -f -- "--record-video" 2>/dev/null || true)
    [ -n "$game_pid" ] && break
    sleep 0.1
done
[ -n "$game_pid" ] || fail "rutline did not start"
marks=0
wait_for_window
wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' 60 || fail "the game did not finish starting"
loop_running
send_keys Return Down Return
wait_for_log '^\[[0-9:.]+\] Max loading delay was ' 120 || fail "the practice track did not load"

results=$home/Rutline/results.txt
for _ in $(seq $(patient 600)); do
    [ -f "$results" ] && break
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended during the race"
    sleep 0.5
done
[ -f "$results" ] || fail "no results.txt: the robots did not finish their lap"
# A stretch of race after the final results, counted in the game's own frames.
for _ in $(seq 20); do input_mark; done
# The final board as the player reads it, kept among the pictures for a person to look at.
wait_for_window
capture_window "$root/board.xwd"
python3 "$here/picture.py" shrink "$root/board.xwd" "$kept/results_board_1280.png" 1 ||
    fail "could not keep the picture of the board"
close_game
wait "$reader_pid"
summary=$(tail -n 1 "$frames")
echo "results_board: $summary"
read -r _ total _ first _ missing <<<"$summary"
[ "$first" -ge 0 ] || fail "no frame showed the results board ($total frames)"
# The frames from the first board to the end: before the final results and after them.
[ $((total - first)) -ge 30 ] || fail "only $((total - first)) frames after the board first showed"
if [ "$missing" -ne 0 ]; then
    cp "$frames" "$kept/results_board_frames.txt"
    fail "the results board was missing from $missing of the $((total - first)) frames after it first showed (per frame: $kept/results_board_frames.txt)"
fi
echo "results_board: ok"
