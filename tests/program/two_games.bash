# Two games online (or $games of them, up to three): each player has a home, an X server, a game
# and its window, on a flat track whose timing gates stand in a row along +x (a lap of three
# gates; $laps laps, 1 when unset), all joined to the loopback race server and racing. Sourced by
# the online scripts after lib.bash, track_folder.bash and find_race_server.

# Each player has a home, an X server, a game and its window; player N makes them current.
games=${games:-2}
all_homes=("$root/one" "$root/two" "$root/three")
names=(Ann Bob Cat)
numbers=(11 22 33)
homes=("${all_homes[@]:0:$games}")
players=$(seq 0 $((games - 1)))
displays=()
pids=()
windows=()
marks_of=(0 0 0)
extra_xvfb=()
server_pid=
current=
player() {
    if [ -n "$current" ]; then
        pids[current]=$game_pid
        windows[current]=${window:-}
        marks_of[current]=$marks
    fi
    current=$1
    home=${homes[$1]}
    game_pid=${pids[$1]:-}
    window=${windows[$1]:-}
    marks=${marks_of[$1]}
    export DISPLAY=${displays[$1]}
}
stop_all() {
    local p
    [ -n "$current" ] && pids[current]=$game_pid
    for p in "${pids[@]}" $server_pid "${extra_xvfb[@]}"; do [ -n "$p" ] && kill "$p" 2>/dev/null; done
    game_pid=
    cleanup
}
trap stop_all EXIT

start_xvfb
displays[0]=$DISPLAY
# The other players' X servers.
for n in $(seq 1 $((games - 1))); do
    new_xvfb
    extra_xvfb+=("$new_xvfb_pid")
    displays[n]=$new_display
done

# The track, the same files for the server and both players.
make_track "$root/straight" "Straight"
if [ "$games" -le 2 ]; then
    printf 'startinggate:\n[40 0 122] -1.5707963\n[40 0 134] -1.5707963\ncheckpoints:\n' >"$root/straight/timing_gates"
else
    printf 'startinggate:\n[40 0 119] -1.5707963\n[40 0 128] -1.5707963\n[40 0 137] -1.5707963\ncheckpoints:\n' \
        >"$root/straight/timing_gates"
fi
# Three riders start 9 ft either side of the gates' line, and one held at full throttle drifts a
# few feet further aside by the second lap: at a radius of 12 ft a rider on the outer place
# passed the first lap's end and then missed the next gate, and rode on for good. 20 ft takes
# him (gates 40 ft apart still never overlap).
gate_radius=12
[ "$games" -le 2 ] || gate_radius=20
for x in 60 100 140 180 220 260; do
    printf '%d [%d 0 128] [12 0 0]\n' "$gate_radius" "$x" >>"$root/straight/timing_gates"
done
printf 'firstlap:\n0 1 2\nnormallap:\n3 4 5\n' >>"$root/straight/timing_gates"
for h in "${homes[@]}" "$root/server_home"; do
    mkdir -p "$h/Rutline/tracks"
    cp -r "$root/straight" "$h/Rutline/tracks/straight"
done
for n in $players; do
    printf '%s\n' video_mode=Windowed xres=480 yres=270 number=${numbers[n]} name=${names[n]} >"${homes[n]}/Rutline/config"
done

mkdir -p "$root/server"
RL_HOME="$(dirname "$rutline")/" XDG_DATA_HOME=$root/server_home \
    "$server" --track tracks/straight --log "$root/server" --clients "$games" --laps "${laps:-1}" \
    --chat "Welcome to the loopback server" >"$root/server/out" 2>"$root/server/err" &
server_pid=$!
port=
for _ in $(seq $(patient 600)); do
    port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$root/server/out" 2>/dev/null)
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$port" ] || { cat "$root/server/err" >&2; fail "the race server did not start"; }

# Each game is in the server's list before the next starts, so that the server's "client N"
# is player N: on a busy machine a game started later reached the server first.
for n in $players; do
    player $n
    XDG_DATA_HOME=$home "$rutline" --connect "127.0.0.1:$port" >"$root/stdout$n" 2>"$root/stderr$n" &
    game_pid=$!
    marks=0
    wait_for_window
    wait_for_log '\] Sending client info$' 120 || fail "player $((n + 1)) was never taken by the server"
done
# The server holds the line-up until all are in, and the clock until all are ready.
for n in $players; do
    player $n
    wait_for_log "\] ${laps:-1} laps$" 120 || fail "player $((n + 1)) never raced"
    grep -qE '\] Sending bike acknowledgment [0-9]+$' "$home/Rutline/lastlog.txt" ||
        fail "player $((n + 1)) was told of no other rider"
done


# Waits for every game's "results.txt", then lets go of the throttle in each (a rider who stopped
# at his own finish would be racing still in a game that has not seen him finish), and copies
# each without its date line to $root/resultsN.
wait_for_results() {
    local n
    for n in $players; do
        player $n
        for _ in $(seq $((1200 * ${RL_TEST_PATIENCE:-3}))); do
            [ -s "$home/Rutline/results.txt" ] && break
            kill -0 "$game_pid" 2>/dev/null || break
            sleep 0.1
        done
        [ -s "$home/Rutline/results.txt" ] || fail "player $((n + 1)) has no results"
    done
    for n in $players; do
        player $n
        xdotool keyup x
    done
    for n in $players; do
        tail -n +2 "${homes[n]}/Rutline/results.txt" | tr -d '\r' >"$root/results$n"
    done
}

# Player N's log.
log_of() { echo "${homes[$1]}/Rutline/lastlog.txt"; }
# Waits up to SECONDS for the log of player N to hold a line matching PATTERN.
wait_in_log() {
    for _ in $(seq $(($3 * 10 * ${RL_TEST_PATIENCE:-3}))); do
        grep -qE "$2" "$(log_of "$1")" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
