#!/usr/bin/env bash
# The whole program on a read-only home folder (a tmpfs remounted read-only, holding settings, an
# old log, an old demo and a screenshot): the game says once that settings, demos and
# screenshots will not be kept, in its log and on its first page; its log goes to standard
# error, and it races with recording on, takes the screenshot key (the picture it cannot save is
# said) and closes with exit code 0 (the settings it cannot write are said); every file that was
# there is there byte for byte, and nothing was added. Skipped where a tmpfs cannot be mounted (not root).
# Usage: read_only_home.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
source "$here/small_home.bash"
find_closer
make_temp_home home
fail_log_lines=80

[ -f "$(dirname "$rutline")/ridgeback/terrain.hf" ] || fail "no generated default track beside $rutline"
mount_home 2m
mkdir -p "$home/Rutline/demos"
printf '%s\n' video_mode=Windowed xres=640 yres=480 track=ridgeback record=Yes laps=1 >"$home/Rutline/config"
printf '[0:00:00.00] a log of an earlier run\n' >"$home/Rutline/lastlog.txt"
head -c 30000 /dev/urandom >"$home/Rutline/demos/old_race.rldemo"
head -c 20000 /dev/urandom >"$home/Rutline/screenshot001.png"
home_read_only
home_sums "$root/before"

# The log file cannot be opened: its lines go to standard error.
game_log=$root/stderr
start_xvfb
start_game --hidden-pause --pause-at 640
wait_for_window
home_line='^\[[0-9:.]+\] Settings, demos and screenshots will not be kept: the home folder .*/Rutline/ cannot be written \(Read-only file system\)$'
wait_for_log "$home_line" 60 || fail "the read-only home was not said"
wait_for_log '^\[[0-9:.]+\] Logfile ".*/Rutline/lastlog.txt" could not be opened \(Read-only file system\): logging to standard error$' 5 ||
    fail "the log did not say that its file could not be opened"
wait_for_log '^\[[0-9:.]+\] GL_EXTENSIONS' 60 || fail "the game did not finish starting"

# The first page says it too, at its top in amber (the log had it before the window existed):
# a picture of it is kept for a person.
loop_running
capture_stable "$root/first_page.xwd"
cp "$root/first_page.xwd" "$kept/read_only_home_first_page.xwd"
python3 "$here/picture.py" colour "$root/first_page.xwd" 0,0,640,48 255,204,51 100 >&2 ||
    fail "the first page does not show the read-only home (the picture is kept as $kept/read_only_home_first_page.xwd)"

# New Race, Start: five seconds of the race, and the screenshot key.
send_keys Return Down Return
wait_for_log '^\[[0-9:.]+\] Resetting$' 60 || fail "New Race, Start did not reset the race"
wait_for_log 'Max loading delay was' 120 || fail "the default track did not load"
wait_paused 640
send_keys s
wait_for_log '^\[[0-9:.]+\] Can'"'"'t save "screenshot002.png"$' 30 || fail "the screenshot that could not be saved was not said"
kill -0 "$game_pid" 2>/dev/null || fail "rutline ended during the race"
close_game
grep -qE '^\[[0-9:.]+\] Could not write config file$' "$game_log" || fail "the settings that could not be kept were not said"

[ "$(grep -cE "$home_line" "$game_log")" -eq 1 ] || fail "the read-only home was said more than once"
home_sums "$root/after"
diff "$root/before" "$root/after" >&2 || fail "the home folder's files changed"
echo "read-only home: ok"
