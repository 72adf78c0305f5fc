#!/usr/bin/env bash
# The player rides his own bike wherever the line-up puts him. A flat track of our own: five start
# gates side by side facing a straight row of timing gates, one lap of three. Robots have no lines
# there, so they stay at the gate; the player alone can finish.
# - Points Series, a one-event series of robot 2 and the player (the series puts its robots in
#   the slots before the player), Enter Next Event: the race opens on the player's bike, and with
#   the throttle held it leaves the gate and finishes the lap ("--warp" starts the next race as
#   the leader finishes). The series' standings file then holds the round with the player first:
#   "2 1".
# - New Race with a robot on Gate 1 and "Human" on Gate 5: the same, on the player's bike.
# Usage: own_bike.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
source "$here/track_folder.bash"
find_closer
make_temp_home home
fail_log_lines=60

start_xvfb
track=$home/Rutline/tracks/straight
make_track "$track" "Straight"
# Heading +x (angle -90 degrees): the bikes stand behind x = 40, 6 ft apart across the row.
{
    printf 'startinggate:\n'
    for z in 116 122 128 134 140; do printf '[40 0 %d] -1.5707964\n' "$z"; done
    printf 'checkpoints:\n'
    for x in 70 100 130 160 190 220; do printf '30 [%d 0 128] [30 0 0]\n' "$x"; done
    printf 'firstlap:\n0 1 2\nnormallap:\n3 4 5\n'
} >"$track/timing_gates"
mkdir -p "$home/Rutline/series"
printf 'track=tracks/straight\nvideo_mode=Windowed\nxres=480\nyres=270\nslot00=Robot\nslot04=Human\n' \
    >"$home/Rutline/config"
points='25 22 20 18 16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0'
# Its name sorts before the generated series: it is the list's first row.
cat >"$home/Rutline/series/0-straight.series" <<EOF
"Straight Cup"
1 Novice
2
1
"Only" tracks/straight 0 1
$points
$points
EOF
standings=$home/Rutline/series/0-straight.series_standings
log=$home/Rutline/lastlog.txt
count() { grep -cE "^\[[0-9:.]+\] $1\$" "$log" 2>/dev/null || true; }
# Waits up to SECONDS (times the patience) for COUNT log lines matching PATTERN (stamp left out).
wait_for_count() {
    for _ in $(seq $(patient $(($3 * 10)))); do
        [ "$(count "$1")" -ge "$2" ] && return 0
        kill -0 "$game_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# The view the race opened on: the last such line of the log.
viewing() { grep -E '^\[[0-9:.]+\] The view starts on slot ' "$log" | tail -n 1 | sed -E 's/^\[[0-9:.]+\] //'; }
# Holds the throttle until the race ends on the leader's finish (the RESETS-th reset), then lets go.
ride_to_finish() {
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool keydown x
    wait_for_count 'Resetting' "$1" 120
    local finished=$?
    xdotool keyup x
    input_mark
    [ "$finished" -eq 0 ] || fail "$2: with the throttle held the player's bike did not finish the lap"
}
# A load drops what is typed meanwhile: keys go to the race once its frames run again.
settle() { loop_running; }

start_game --hidden-hud --hidden-pause --warp
wait_for_window
wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' || fail "the game did not finish starting"
loop_running   # the main menu takes keys once the frame loop runs
starts=$(count 'Resetting')

# Points Series (the main menu's third row), the series, Enter Next Event.
send_keys Down Down Return Down Return Down Return
wait_for_count 'Max loading delay was .*' $((starts + 1)) 120 || fail "Enter Next Event did not start the event"
[ "$(viewing)" = "The view starts on slot 1, the player's bike" ] || fail "the series event opened on: $(viewing)"
settle
ride_to_finish $((starts + 2)) "the series event"
for _ in $(seq $(patient 100)); do [ -s "$standings" ] && break; sleep 0.1; done
[ "$(cat "$standings" 2>/dev/null)" = "2 1 " ] ||
    fail "the series' standings do not hold the player's win: $(cat "$standings" 2>/dev/null)"

# New Race (the main menu's first row) with the settings' line-up, Start.
settle
send_keys Escape Return Down Return
wait_for_count 'Max loading delay was .*' $((starts + 3)) 120 || fail "New Race, Start did not start a race"
[ "$(viewing)" = "The view starts on slot 4, the player's bike" ] || fail "New Race opened on: $(viewing)"
settle
ride_to_finish $((starts + 4)) "New Race"
close_game
echo "own_bike: ok"
