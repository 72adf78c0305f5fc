#!/usr/bin/env bash
# Online results with a rider who leaves the gate only after the winner has finished: three
# games race two laps, the third player waiting at the gate until the server has the winner's
# finish. His first gate comes after the winner's finish, and he finishes at the end of his
# first lap, not at that gate. Every game's "results.txt" must hold every rider alike, with the
# laps he rode.
# Usage: online_results_late_rider.sh PATH-TO-RUTLINE
source "$(dirname "$0")/online_results.bash"
for n in 0 1; do throttle $n down; done
wait_for_crossing 5
throttle 2 down
held=" $players "
expect_results late_rider
close_all
echo "online_results_late_rider: ok"
