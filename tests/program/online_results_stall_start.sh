#!/usr/bin/env bash
# Online results when games hang just after the start: three games race two laps; as the first
# rider passes the first checkpoint the second game stops for 8.5 s (the server takes it as
# gone, then hears it again) and the third for 2.5 s, its rider leaving the gate once the
# winner is home. Catching up, the second game hears of the winner's finish before it rides its
# own rider's earlier lap end. Every game's "results.txt" must hold every rider alike, with the
# laps he rode.
# Usage: online_results_stall_start.sh PATH-TO-RUTLINE
source "$(dirname "$0")/online_results.bash"
for n in 0 1; do throttle $n down; done
wait_for_crossing 0
stall 1
stall 2
sleep 2.5   # the hangs themselves
go_on 2
sleep 6
go_on 1
wait_for_crossing 5
throttle 2 down
expect_results stall_start
close_all
echo "online_results_stall_start: ok"
