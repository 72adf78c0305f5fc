#!/usr/bin/env bash
# A start behind a player held at the gate, three times over. From a home with no line-up the
# player sets one on New Race (Gate 1 the player, Gates 2 to 21 robots: the track has 20 start
# gates, so the robot on Gate 21 stands in the second row right behind the player) and starts.
# 2 s into the race the player opens the throttle and keeps it open, without the clutch: his
# bike drives into its gate before the drop and holds it up. The race runs on to tick 2560, 5 s
# past the latest drop. No robot falls from the reset to 5 s after the drop: the log has a line
# for every fall, with its time from the drop. Escape, New Race, Start begins the next race (a
# line-up shuffled anew, another drop time). The settings written at shutdown hold the line-up.
# The game's log is kept as held_gate_start.log in the kept folder.
# Usage: held_gate_start.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home home
fail_log_lines=80

[ -f "$(dirname "$rutline")/ridgeback/lines_novice" ] || fail "no generated lines for the default track beside $rutline"
start_xvfb
mkdir -p "$home/Rutline"
# No slots: the line-up is the player's to set. A small window keeps the drawing cheap.
printf 'track=ridgeback\nvideo_mode=Windowed\nxres=480\nyres=270\n' >"$home/Rutline/config"
log=$home/Rutline/lastlog.txt

# Waits until the log holds COUNT lines matching PATTERN (stamp left out), for up to SECONDS.
wait_for_count() {
    local pattern="^\[[0-9:.]+\] $1\$" count=$2 tenths=$((${3:-30} * 10 * ${RL_TEST_PATIENCE:-3}))
    for _ in $(seq "$tenths"); do
        [ "$(grep -cE "$pattern" "$log" 2>/dev/null)" -ge "$count" ] && return 0
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ "$(grep -cE "$pattern" "$log" 2>/dev/null)" -ge "$count" ]
}

# Fed frames at a fixed rate the race is the same on a busy machine, only slower. A reset
# shuffles the robots and draws the drop's time from the tick the race before it stopped at:
# the three races stop at 0 (the title), 2560 and 2600, so each start is another, and each is
# the same in every run of this test.
start_game --hidden-pause --lock-fps 32 --pause-at 256,2560,2600
wait_for_window
wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' 60 || fail "the game did not finish starting"
loop_running

# New Race opens on its first row; the gates' rows follow the seven above them, and each is
# Empty, Human, Robot in turn under Right. Then back up to Start.
keys=(Return)
for _ in $(seq 7); do keys+=(Down); done
keys+=(Right)
for _ in $(seq 2 21); do keys+=(Down Right Right); done
for _ in $(seq 26); do keys+=(Up); done
send_keys "${keys[@]}"

falls_total=0
for race in 1 2 3; do
    # The pause stays on through a reset: the race from the menu waits for the Pause key.
    if [ "$race" -eq 1 ]; then send_keys Return; else send_keys Escape Return Down Return; fi
    wait_for_count 'Resetting' "$race" 60 || fail "New Race, Start did not begin race $race"
    wait_for_count 'Max loading delay was .*' "$race" 120 || fail "race $race did not load"
    [ "$race" -eq 1 ] || send_keys Pause
    wait_for_count 'Paused at tick 256( \(the race is at tick [0-9]+\))?' "$race" 300 || fail "race $race did not pause at tick 256"
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool keydown x
    input_mark
    xdotool key Pause
    wait_for_count 'Paused at tick 2560( \(the race is at tick [0-9]+\))?' "$race" 600 || fail "race $race did not reach tick 2560"
    xdotool keyup x
    input_mark
    # This race's lines: from its reset to its pause.
    lines=$(awk -v n="$race" '/\] Resetting$/ { ++r } r == n { print } r == n && /\] Paused at tick 2560/ { exit }' "$log")
    falls=$(echo "$lines" | grep -E '\] Robot in slot [0-9]+ fell at tick [0-9]+, [-+][0-9.]+ s from the gate.s drop$' |
            awk '{ for (i = 1; i < NF; ++i) if ($i == "s" && $(i + 1) == "from" && $(i - 1) + 0 < 5) print }')
    riders=$(echo "$lines" | grep -cE '\] (Robot|Rider) in slot [0-9]+ fell at ')
    echo "held_gate_start: race $race: $riders falls up to tick 2560"
    [ -z "$falls" ] || { echo "$falls" >&2; falls_total=$((falls_total + $(echo "$falls" | wc -l))); }
    if [ "$race" -eq 2 ]; then
        xdotool key Pause
        wait_for_count 'Paused at tick 2600( \(the race is at tick [0-9]+\))?' 1 60 || fail "race 2 did not reach tick 2600"
    fi
done
cp "$log" "$kept/held_gate_start.log"
[ "$falls_total" -eq 0 ] || fail "$falls_total robot falls within 5 s of the drop in the three starts"

close_game
config=$home/Rutline/config
grep -qx 'slot00=Human' "$config" || fail "the settings do not hold the player on Gate 1"
for i in $(seq 1 20); do
    grep -qx "$(printf 'slot%02d=Robot' "$i")" "$config" || fail "the settings do not hold a robot on Gate $((i + 1))"
done
grep -qx 'slot21=Empty' "$config" || fail "the settings hold more than 20 robots"
echo "held_gate_start: ok"
