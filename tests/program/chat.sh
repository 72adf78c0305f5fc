#!/usr/bin/env bash
# Chat between two games online. Two games race on the loopback server; in each, "t" opens the
# console and a line is typed and sent with Return, key by key as a person types. The other game's
# log has the line, said by the rider who typed it; the game that sent it is not sent it back.
# Usage: chat.sh PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
source "$here/track_folder.bash"
find_closer
make_temp_home
fail_log_lines=60

find_race_server

source "$here/two_games.bash"

said=("see you at the first gate" "not if I see you first")
for n in 0 1; do
    player $n
    send_keys t
    type_text "${said[n]}"
    send_keys Return Escape
done
for n in 0 1; do
    other=$((1 - n))
    player $other
    wait_for_log "^\[[0-9:.]+\] ${names[n]}: ${said[n]}\$" 60 ||
        fail "${names[other]}'s game did not show ${names[n]}'s line: $(grep -c . "$root/server/server.log") server lines"
    ! grep -qE "\] ${names[other]}: ${said[other]}\$" "$(log_of "$other")" ||
        fail "${names[other]}'s own line came back to his game"
done
grep -qx "chat ${said[0]}" "$root/server/server.log" || fail "the server did not take Ann's line"

for n in 1 0; do
    player $n
    close_game
done
echo "chat: ok"
