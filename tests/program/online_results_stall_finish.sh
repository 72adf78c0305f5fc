#!/usr/bin/env bash
# Online results when a game hangs just before the winner finishes: three games race two laps,
# the third rider leaving the gate as the leader passes the first checkpoint. As the leader
# begins his last lap the second game stops for 2.5 s (as a machine that hangs): the others take
# its quiet rider as gone before they are all home. Every game's "results.txt" must still hold
# every rider alike, with the laps he rode.
# Usage: online_results_stall_finish.sh PATH-TO-RUTLINE
source "$(dirname "$0")/online_results.bash"
for n in 0 1; do throttle $n down; done
wait_for_crossing 1
throttle 2 down
wait_for_crossing 3
stall 1
sleep 2.5   # the hang itself
go_on 1
expect_results stall_finish
close_all
echo "online_results_stall_finish: ok"
