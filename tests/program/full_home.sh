#!/usr/bin/env bash
# The whole program on a home folder of 2 MB (a tmpfs) that fills up during a recorded race: the
# player and seven robots race with recording on until the disk is full; the game says
# "Recording stopped: could not write @demos/default.rldemo (No space left on device)", the log
# goes on on standard error once its file takes no more, the race goes on, and the game closes
# with exit code 0. Every file that was there (settings, an old demo, the last race's demo, kept
# as its backup, a screenshot, the file that filled the disk) is there byte for byte, and the
# cut recording starts with its whole head. Skipped where a tmpfs cannot be mounted (not root).
# Usage: full_home.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
source "$here/small_home.bash"
find_closer
make_temp_home home
fail_log_lines=80

[ -f "$(dirname "$rutline")/ridgeback/lines_novice" ] || fail "no generated lines for the default track beside $rutline"
mount_home 2m
mkdir -p "$home/Rutline/demos"
{
    echo slot00=Human
    for i in 1 2 3 4 5 6 7; do echo "slot0$i=Robot"; done
    printf '%s\n' laps=1 skill=Novice video_mode=Windowed xres=480 yres=270 track=ridgeback record=Yes demo_backups=1
} >"$home/Rutline/config"
head -c 30000 /dev/urandom >"$home/Rutline/demos/old_race.rldemo"
head -c 40000 /dev/urandom >"$home/Rutline/demos/default.rldemo"
head -c 20000 /dev/urandom >"$home/Rutline/screenshot001.png"
# The disk is filled but for what eight riders record in about ten seconds, and the log.
free=$(df --output=avail -B 1 "$home" | tail -n 1)
head -c $((free - 160 * 1024)) /dev/urandom >"$home/filler" 2>/dev/null
home_sums "$root/before"

start_xvfb
# The race stops itself every five seconds of race, for the test to see it go on.
ticks=$(seq -s , 640 640 10240)
start_game --hidden-pause --pause-at "$ticks"
wait_for_window
wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' 60 || fail "the game did not finish starting"
said '^\[[0-9:.]+\] Settings, demos and screenshots will not be kept' && fail "the home was said not to be writable before it was full"
loop_running
# New Race, Start.
send_keys Return Down Return
wait_for_log '^\[[0-9:.]+\] Resetting$' 60 || fail "New Race, Start did not reset the race"
wait_for_log 'Max loading delay was' 120 || fail "the default track did not load"

# Five seconds of race at a time until the recording stops, then five more. Once the log's file
# is full its lines go to standard error: the waits read both.
stopped='^\[[0-9:.]+\] Recording stopped: could not write @demos/default.rldemo \(No space left on device\)$'
after=
for tick in ${ticks//,/ }; do
    wait_said "^\[[0-9:.]+\] Paused at tick $tick( \(the race is at tick [0-9]+\))?\$" 300 ||
        fail "the race did not pause at tick $tick"
    if [ -n "$after" ]; then break; fi
    said "$stopped" && after=$tick
    xdotool key Pause
done
[ -n "$after" ] || fail "the recording never stopped on the full disk"
echo "full home: the recording stopped before tick $after; the race paused again at tick $tick"
[ "$tick" -gt "$after" ] || fail "the race did not go on after the recording stopped"
[ "$(cat "$home/Rutline/lastlog.txt" "$root/stderr" | grep -cE "$stopped")" -eq 1 ] ||
    fail "the recording's stop was said more than once"
said '^\[[0-9:.]+\] Logfile ".*/Rutline/lastlog.txt" could not be written \(No space left on device\): logging to standard error$' &&
    game_log=$root/stderr
close_game

# Every file that was there is there as it was; the last race's demo as its backup.
home_sums "$root/after"
sed 's#\./Rutline/demos/default\.rldemo$#./Rutline/demos/default00.rldemo#' "$root/before" | sort -k 2 >"$root/expected"
while read -r sum name; do
    grep -qxF "$sum  $name" "$root/after" || fail "$name was lost or changed on the full disk"
done <"$root/expected"
head -n 1 "$home/Rutline/demos/default.rldemo" | grep -qE '^RL06 8 ' ||
    fail "the cut recording has no whole head: $(head -c 40 "$home/Rutline/demos/default.rldemo" | od -c | head -n 2)"
echo "full home: ok"
