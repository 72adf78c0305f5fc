#!/usr/bin/env bash
# Three players race each other online, no game stopped: all three "results.txt" hold all three
# riders with the same lines (two_player_race.sh with three games).
# Usage: three_player_race.sh PATH-TO-RUTLINE
GAMES=3 exec bash "$(dirname "$0")/two_player_race.sh" "$@"
