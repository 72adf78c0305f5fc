#!/usr/bin/env bash
# The whole program racing on a hostile race server of the test's own on the loopback, which
# floods it with 10,000 datagrams: too long to take, heads unknown or cut short, and ones the game
# would say a line for each time ("Server is full", a wild server tick, the same chat line, riders
# jumping across the field). The flood adds at most 100 lines to the log, however long the game
# takes over it: the lines between the server's chat lines "flood begins" and "flood ends", and the
# counts of lines left out said after it (at the latest when the game leaves the server). The
# lines left out are counted; the game races on and closes with exit code 0.
# Usage: network_flood.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
find_closer
make_temp_home home
fail_log_lines=120

find_race_server rl_hostile_server
[ -f "$(dirname "$rutline")/ridgeback/terrain.hf" ] || fail "no generated default track beside $rutline"
start_xvfb

server_pid=
stop_server() { [ -n "$server_pid" ] && { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; }; }
trap 'stop_server; cleanup' EXIT

mkdir -p "$root/server"
RL_HOME="$(dirname "$rutline")/" XDG_DATA_HOME=$root/server_home ASAN_OPTIONS=detect_leaks=0 \
    "$server" --track ridgeback --log "$root/server" --flood 10000 >"$root/server/out" 2>"$root/server/err" &
server_pid=$!
port=
for _ in $(seq $(patient 600)); do
    port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$root/server/out" 2>/dev/null)
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$port" ] || { cat "$root/server/err" >&2; fail "the hostile server did not start"; }

mkdir -p "$home/Rutline"
printf '%s\n' video_mode=Windowed xres=640 yres=480 >"$home/Rutline/config"
start_game --connect "127.0.0.1:$port"
wait_for_window
log=$home/Rutline/lastlog.txt
wait_for_log '\] flood begins$' 300 || fail "the client never raced on the hostile server"
wait_for_log '\] flood ends$' 600 || fail "the game did not take the flood and the chat line after it"
grep -qx "flood sent 10000 datagrams" "$root/server/server.log" || fail "the server did not send the flood"

# The race goes on: the game still takes input, and closes (saying the counts not yet said).
loop_running
close_game

# The lines from the flood's start to its end, and the counts of what it left out said after.
begins=$(grep -nE '\] flood begins$' "$log" | head -n 1 | cut -d: -f1)
ends=$(grep -nE '\] flood ends$' "$log" | head -n 1 | cut -d: -f1)
counts_re='^\[[0-9:.]+\] \(([0-9]+) more (of ".*"|lines from the network) left out\)$'
flood=$( (sed -n "$((begins + 1)),$((ends - 1))p" "$log"; sed -n "$((ends + 1)),\$p" "$log" | grep -E "$counts_re") )
lines=$(printf '%s\n' "$flood" | grep -c .)
echo "network flood: $lines lines in the log for the flood of 10,000 datagrams:"
echo "$flood" | sed -E 's/^\[[0-9:.]+\] //' | sed -E 's/[0-9]+/N/g' | sort | uniq -c | sort -rn
stamp_seconds() { sed -n "$1p" "$log" | sed -E 's/^\[([0-9]+):([0-9]+):([0-9]+)\..*/\1 \2 \3/' | awk '{ print $1 * 3600 + $2 * 60 + $3 }'; }
echo "network flood: the game took $(($(stamp_seconds "$ends") - $(stamp_seconds "$begins"))) s over the flood"
[ "$lines" -le 100 ] || fail "the flood added $lines lines to the log"
# The game read the flood: of its 3,000 "Server is full" and 1,000 chat datagrams most are counted
# where they were left out (by line, or with all the network's lines).
left_out=$(echo "$flood" | sed -nE "s/$counts_re/\\1/p" | awk '{ n += $1 } END { print n + 0 }')
echo "network flood: $left_out lines left out"
[ "$left_out" -ge 3000 ] || fail "only $left_out lines counted as left out: the flood did not reach the game"
grep -q 'ODE fault' "$log" && fail "ODE met a fault in the race"
echo "network flood: ok"
