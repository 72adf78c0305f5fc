#!/usr/bin/env bash
# A track maker's first track: the practice loop copied into the home folder as a new track,
# without the robots' lines files (a new track has none).
#   First a game with --learn starts a race and is closed before any lap is ridden: no line was
#   learned, so no lines file is left behind to hide that the robots have none.
#   Then New Race, Start with five robots: the robots cannot ride it, and the race says why, in
#   the log and on screen over the race, where the player sees it. The line names the lines file
#   it looked for and how to make one.
#   Last, the track's "timing_gates" emptied (as a first save from scratch writes it): the race
#   start says the track has no gates.
# Usage: new_track_robots.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home home
fail_log_lines=60

practice=$(dirname "$rutline")/ridgeback-practice
[ -f "$practice/timing_gates" ] || fail "no generated practice track beside $rutline"
track=$home/Rutline/tracks/myloop
mkdir -p "$track"
cp -r "$practice"/. "$track"/
rm -f "$track"/lines_novice "$track"/lines_amateur "$track"/lines_expert
printf 'My Loop\n' >"$track/desc"
{
    for i in 0 1 2 3 4; do echo "slot0$i=Robot"; done
    printf 'laps=1\nskill=Novice\nvideo_mode=Windowed\nxres=640\nyres=360\ntrack=tracks/myloop\n'
} >"$home/Rutline/config"

start_xvfb
log=$home/Rutline/lastlog.txt
# New Race, Start from the main menu of a game started with ARGS; the log of an earlier game is
# moved aside first, so that every wait reads this game's.
race_new_track() {
    [ -f "$log" ] && mv "$log" "$root/earlier_log.txt"
    start_game "$@"
    wait_for_window
    wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' 60 || fail "the game did not finish starting"
    loop_running
    send_keys Return Down Return
    wait_for_log '^\[[0-9:.]+\] Max loading delay was ' 120 || fail "New Race, Start did not load the new track"
}

race_new_track --learn
close_game
[ ! -e "$track/lines_novice" ] || fail "a learning race that learned no line wrote: $(head -c 200 "$track/lines_novice")"

race_new_track --hidden-pause --pause-at 16
told='Robots have no lines here \(no .lines_novice.\): start the game with --learn and ride clean laps through every gate'
grep -qE "^\[[0-9:.]+\] $told\$" "$log" || fail "the log does not say the robots have no lines"
[ "$(grep -cE "$told" "$log")" -eq 1 ] || fail "the log says it more than once"

# The line stands over the race for two seconds of play: the race stops itself a few ticks after
# the reset and the window is read at once, then again once the line has gone.
wait_paused 16
xwd -silent -id "$window" -out "$root/told.xwd" || fail "could not capture the window"
input_mark
sleep 3
capture_window "$root/after.xwd"
python3 "$here/picture.py" shrink "$root/told.xwd" "$kept/new_track_robots.png" 1
# The message lines stand at the top left, above what the HUD draws there, and go when their
# time is up. Another may stand with ours (a picture the loader made smaller), but only ours runs
# past 100 letters (a letter is about a 112th of the window's height wide).
python3 - "$here" "$root/told.xwd" "$root/after.xwd" <<'PY' || fail "no message on screen (the window is kept as $kept/new_track_robots.png)"
import sys
sys.path.insert(0, sys.argv[1])
import picture
width, height, told = picture.read_picture(sys.argv[2])
_, _, after = picture.read_picture(sys.argv[3])
changed, longest = 0, 0
for y in range(height * 6 // 45):
    for x in range(width):
        t, a = told[y][3 * x:3 * x + 3], after[y][3 * x:3 * x + 3]
        if max(abs(t[c] - a[c]) for c in range(3)) > 40:
            changed += 1
            longest = max(longest, x)
print('new_track_robots: %d pixels of message lines gone, the longest to x=%d' % (changed, longest))
sys.exit(0 if changed >= 150 and longest >= 100 * height // 112 else 1)
PY
close_game

: >"$track/timing_gates"
race_new_track
told="'timing_gates' holds no gates: every rider starts in one spot and robots stand; add starts, checkpoints and laps"
grep -qF "$told" "$log" || fail "the race start does not say the track has no gates"
close_game
echo "new_track_robots: ok"
