#!/usr/bin/env bash
# The whole program with tracks that cannot load: the console and the log name the file that is
# missing (and the fallback tried in its place) and say the track was not loaded, and standard
# error says it too when the track came from "--track". A "--track" that names no installed
# track says which one starts instead.
# Usage: track_load_failures.sh PATH-TO-RUTLINE (x11_close is found beside the test build).
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
source "$here/track_folder.bash"
find_closer
make_temp_home home
start_xvfb
mkdir -p "$home" "$root/data"

tracks=$home/Rutline/tracks
make_track "$tracks/flat" "Flat Out"
make_track "$tracks/noshade" "Shade Missing"
rm "$tracks/noshade/shadingx2.ppm"
make_track "$tracks/notiles" "Tiles Missing"
rm "$tracks/notiles/tileinfo"
make_track "$tracks/badshade" "Shade Damaged"
printf 'P6\n3 3\n255\n' >"$tracks/badshade/shadingx2.ppm"

log=$home/Rutline/lastlog.txt
# Usage: run_with_track FOLDER: starts the game on it and closes it once its frames run.
run_with_track() {
    RL_HOME=$root/data start_game --track "$1" --debug
    wait_for_window
    loop_running
    close_game
}

cases=(
    "tracks/noshade|Track 'Shade Missing' was not loaded: can't open '@tracks/noshade/shadingx2.ppm' or '@tracks/noshade/shading.ppm'"
    "tracks/notiles|Track 'Tiles Missing' was not loaded: can't open '@tracks/notiles/tileinfo' or '@tracks/notiles/texturelist'"
    "tracks/badshade|Track 'Shade Damaged' was not loaded: '@tracks/badshade/shadingx2.ppm' is damaged"
)
for c in "${cases[@]}"; do
    folder=${c%%|*}
    line=${c#*|}
    run_with_track "$folder"
    grep -qxF "$line" "$root/stderr" || { cat "$root/stderr" >&2; fail "$folder: standard error does not say '$line'"; }
    grep -qF "] $line" "$log" || fail "$folder: the log does not say '$line'"
    # The file the track asked for is named, not its fallback alone.
    [ "$folder" != tracks/noshade ] ||
        grep -qF "] Can't open '@tracks/noshade/shadingx2.ppm' or '@tracks/noshade/shading.ppm'" "$log" ||
        fail "the console names the fallback alone"
done

# The choice stays where it was: on the first track by name.
run_with_track tracks/nowhere
grep -qxF "No track 'tracks/nowhere': starting 'Flat Out' instead" "$root/stderr" ||
    { cat "$root/stderr" >&2; fail "an unknown --track was not reported on standard error"; }
expect_in_order "$log" "No track 'tracks/nowhere': starting 'Flat Out' instead" "Loading '@tracks/flat'"
grep -q "was not loaded" "$log" && fail "the track it fell back to did not load"
echo "track_load_failures: ok"
