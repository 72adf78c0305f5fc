#!/usr/bin/env bash
# Final results stay final: three games race two laps and all write the same "results.txt".
# Then the second game dies (killed) and is started again from its home: back in its slot, it
# rides the race anew from the gate, and the server passes its crossings to the others. Neither
# of the other games writes its results again: their files stay as they were, date and all.
# Usage: online_results_restart.sh PATH-TO-RUTLINE
source "$(dirname "$0")/online_results.bash"
for n in 0 1; do throttle $n down; done
wait_for_crossing 1
throttle 2 down
expect_results restart
for n in 0 2; do cp -p "${homes[n]}/Rutline/results.txt" "$root/final$n"; done

# The second game dies and comes back (once the server has taken its silence as its leaving).
player 1
kill -9 "$game_pid"
wait "$game_pid" 2>/dev/null
XDG_DATA_HOME=$home "$rutline" --connect "127.0.0.1:$port" >"$root/stdout1b" 2>"$root/stderr1b" &
game_pid=$!
marks=0
wait_for_window
wait_for_log "\] $laps laps$" 120 || fail "the second game did not race again"
grep -qE "^client [0-9]+ back in slot ${slots[1]}$" "$server_log" || fail "the second game did not get its slot back"

# It rides again from the gate; each of its crossings reaches both other games.
taken_before=$(grep -c "^gate to slot ${slots[0]} taken$" "$server_log")
throttle 1 down
wait_for_crossing 2 "${slots[1]}" 2
for n in 0 2; do
    for _ in $(seq $(patient 300)); do
        [ "$(grep -c "^gate to slot ${slots[n]} taken$" "$server_log")" -ge $((taken_before + 3)) ] && break
        sleep 0.1
    done
    [ "$(grep -c "^gate to slot ${slots[n]} taken$" "$server_log")" -ge $((taken_before + 3)) ] ||
        fail "player $((n + 1)) was not given the new game's crossings"
done
throttle 1 up
for n in 0 2; do
    player $n
    for _ in $(seq 10); do input_mark; done   # frames after the crossings came
    cmp -s "$root/final$n" "$home/Rutline/results.txt" ||
        fail "player $((n + 1))'s results changed: $(diff "$root/final$n" "$home/Rutline/results.txt")"
    [ "$(stat -c %Y "$home/Rutline/results.txt")" = "$(stat -c %Y "$root/final$n")" ] ||
        fail "player $((n + 1))'s results were written again"
done
close_all
echo "online_results_restart: ok"
