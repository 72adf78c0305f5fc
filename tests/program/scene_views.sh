#!/usr/bin/env bash
# The world as the player sees it, against references: on the practice track in a 640x480
# window, the race stopped 4 s in ("--pause-at"), before the gate drops, the on-board view shows sky,
# ground, statues, billboards, the starter, the front of the bike and the low sun's flare; Tab
# gives the chase view of the rider on the bike. With "lens_flare=No" the on-board frame matches
# its own reference and differs from the first only around the flare. A 1280x720 window checks
# the wide projection. The idling rider still sways by a fraction of a pixel between runs: the
# on-board frames allow channels 8 apart. On the default track, the first run's own settings (the
# generated "config" beside the program) in a wide window show on board at the gate the gloves on
# the grips well inside the view at either side with the bars between them (the rider, a foot
# down, sits low and forward against the bars; the eye stays behind them), and straight ahead with no look down the
# open sky, its clouds running on over the sky box's edges without a seam. At the widest field of
# view (170) the sky box still covers the sky. The on-board view at the gate at 1280x720 with the
# first run's settings and the one at 170 are kept for a person to look at (scene_onboard_gate_1280.png,
# scene_onboard_fov170.png).
# Usage: scene_views.sh PATH-TO-RUTLINE [--remake]   (--remake writes the references instead)
set -uo pipefail
rutline=$1
remake=
[ "${2:-}" = "--remake" ] && remake=1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home home
fail_log_lines=40

[ -f "$(dirname "$rutline")/ridgeback-practice/terrain.hf" ] || fail "no generated practice track beside $rutline"
first_run_config=$(dirname "$rutline")/config
[ -f "$first_run_config" ] || fail "no generated starting config beside $rutline"
start_xvfb
mkdir -p "$home/Rutline"

# Starts the practice race (or the track named by track) with the settings given (one per
# argument), waits for its load, closes the start-up menu and pauses the race before the gate
# drops (5 s of race time).
race_paused() {
    printf '%s\n' video_mode=Windowed "$@" >"$home/Rutline/config"
    rm -f "$home/Rutline/lastlog.txt"
    # The bike settles on its springs for the first seconds of the race: the race stops itself
    # at 4 s (the gate drops at 5 s), the same pose on every run at any frame rate.
    start_game --track "${track:-ridgeback-practice}" --hidden-hud --hidden-pause --pause-at 512
    wait_for_window
    wait_for_log '^\[[0-9:.]+\] Max loading delay was ' 120 || fail "the race's load did not end"
    expect_llvmpipe
    capture_window "$root/title.xwd"
    send_keys Escape
    wait_paused 512
}

shot=$root/shot.xwd
race_paused xres=640 yres=480
capture_stable "$shot" "$root/title.xwd"
compare_pixels_with_reference "$shot" scene_onboard slack=8
cp "$shot" "$root/flare.xwd"
send_keys Tab
capture_stable "$shot" "$root/flare.xwd"
compare_pixels_with_reference "$shot" scene_chase
close_game

race_paused xres=640 yres=480 lens_flare=No
capture_stable "$shot" "$root/title.xwd"
compare_pixels_with_reference "$shot" scene_onboard_no_flare slack=8
close_game
# The flare lies along the line from the sun, straight ahead and low, through the middle.
if [ -z "$remake" ]; then
    python3 "$here/picture.py" differs "$root/flare.xwd" "$shot" 4 50,10,110,100 ||
        fail "the frames with and without the flare differ elsewhere than around it"
fi

race_paused xres=1280 yres=720
capture_stable "$shot" "$root/title.xwd"
compare_pixels_with_reference "$shot" scene_onboard_wide slack=8
close_game

mapfile -t first_run <"$first_run_config"
track=ridgeback race_paused "${first_run[@]}" xres=1280 yres=720
capture_stable "$shot" "$root/title.xwd"
python3 "$here/picture.py" shrink "$shot" "$kept/scene_onboard_gate_1280.png" 1
# With a foot down at the gate the rider sits low and forward against the bars; the eye stays
# behind them, where the gloves on the grips are seen well inside the view on either side, as
# in the title view (dark pixels of the gloves in a box left and right of the middle).
gloves=$(python3 - "$here" "$shot" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import picture
width, height, rows = picture.read_picture(sys.argv[2])
def dark(x0, x1):
    return sum(1 for y in range(380, 620) for x in range(x0, x1) if max(rows[y][3 * x:3 * x + 3]) < 50)
print(dark(150, 450), dark(830, 1130))
PY
)
read -r left right <<<"$gloves"
[ "$left" -ge 5000 ] && [ "$right" -ge 5000 ] ||
    fail "on board at the gate no gloves on the grips inside the view (dark pixels left $left, right $right; kept as $kept/scene_onboard_gate_1280.png)"
compare_pixels_with_reference "$shot" scene_onboard_first_run slack=8
close_game

track=ridgeback race_paused xres=1280 yres=720
capture_stable "$shot" "$root/title.xwd"
compare_pixels_with_reference "$shot" scene_onboard_sky slack=8
close_game

# The widest field of view the settings allow: the sky box covers the whole sky, none of the
# colour cleared behind it shows above the horizon.
track=ridgeback race_paused xres=1280 yres=720 fov=170
capture_stable "$shot" "$root/title.xwd"
python3 "$here/picture.py" shrink "$shot" "$kept/scene_onboard_fov170.png" 1
close_game
cleared=$(python3 - "$here" "$shot" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import picture
width, height, rows = picture.read_picture(sys.argv[2])
clear = (140, 178, 229)   # the scene's clear colour, 0.55 0.70 0.90
n = 0
for r in rows[:height // 2]:
    for x in range(width):
        if all(abs(r[3 * x + k] - clear[k]) <= 2 for k in range(3)):
            n += 1
print(n)
PY
)
[ "$cleared" -lt 1000 ] || fail "at field of view 170 the clear colour shows in $cleared pixels of the upper half (kept as $kept/scene_onboard_fov170.png)"
echo "scene_views: ok"
