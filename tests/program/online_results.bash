# Three games race two laps online on the loopback race server (two_games.bash's straight track:
# laps end at gates 2 and 5), each rider as its player rides him, and every game must write the
# same "results.txt" but for its date line, with each rider's laps as the race's rule makes them
# from the crossings the server relayed: the first lap end a rider passed at or after the
# winner's finish. Sourced by the online_results_*.sh scripts, which say how the games ride.
# Usage: (through those scripts) PATH-TO-RUTLINE
set -uo pipefail
rutline=$1
source "$(dirname "$0")/lib.bash"
source "$here/track_folder.bash"
find_closer
make_temp_home
fail_log_lines=60

find_race_server

games=3
laps=2
source "$here/two_games.bash"
server_log=$root/server/server.log

# The slot each player's rider races in, as his own game says. Not the server's "client N in
# slot S": it numbers the games in the order they came, and on a busy machine a game started
# later may come first. Taken by that order, a player was let go when another rider finished
# (stopping his own before his finish) and was waited for at another's crossings.
slots=()
for n in $players; do
    slots[n]=$(sed -n "s/^\[[0-9:.]*\] The view starts on slot \([0-9]*\), the player's bike$/\1/p" "$(log_of $n)" |
        head -n 1)
    [ -n "${slots[n]}" ] || fail "player $((n + 1))'s game names no slot of its own"
done

# throttle N down|up: player N's throttle held or let go.
throttle() {
    player "$1"
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool "key$2" x n
}

# wait_for_crossing GATE [SLOT] [COUNT]: until the server has had COUNT (1) crossings of that gate
# (by SLOT, or by anyone).
wait_for_crossing() {
    local pattern="^gate slot ${2:-[0-9]+} gate $1 tick" count=${3:-1}
    for _ in $(seq $(patient 600)); do
        [ "$(grep -cE "$pattern" "$server_log" 2>/dev/null)" -ge "$count" ] && return 0
        sleep 0.1
    done
    fail "the server never had crossing $count of gate $1${2:+ by slot $2}"
}

# let_go_when_done: the throttle of each rider home let go, so none rides on past the field's
# edge while the others finish (the server's crossings say who is: his lap 2 end, or a lap end
# at or after the winner's).
held=" $players "
let_go_when_done() {
    local n winner
    winner=$(awk '$1 == "gate" && $5 == 5 { if (w == "" || $7 < w) w = $7 } END { print w }' "$server_log")
    [ -n "$winner" ] || return 0
    for n in $players; do
        [[ $held == *" $n "* ]] || continue
        awk -v s="${slots[n]}" -v w="$winner" '$1 == "gate" && $3 == s && ($5 == 5 || ($5 == 2 && $7 >= w)) { f = 1 }
            END { exit !f }' "$server_log" || continue
        throttle $n up
        held=${held/ $n / }
    done
}

# stall N: player N's game stops, as a machine that hangs; go_on N continues it.
stall() { player "$1"; kill -STOP "$game_pid"; }
go_on() { player "$1"; kill -CONT "$game_pid"; }

# Every game's results, the same riders alike in each, the laps those the crossings give.
# Prints why not, once it is so no longer worth waiting (the check is run until it passes).
results_check() {
    python3 - "$here" "$server_log" "$(IFS=,; echo "${slots[*]}")" "${homes[@]}" <<'PY'
import os, re, sys
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv.pop(1))
from results_file import riders

server_log, slots, homes = sys.argv[1], sys.argv[2].split(','), sys.argv[3:]
numbers = ['11', '22', '33']
number_of = dict(zip(slots, numbers))
first, per_lap, laps = 3, 3, 2
last = first + per_lap * (laps - 1) - 1
crossed = {}
for line in open(server_log):
    m = re.match(r'^gate slot (\d+) gate (\d+) tick (\d+)$', line.strip())
    if m:
        crossed.setdefault(m.group(1), {}).setdefault(int(m.group(2)), int(m.group(3)))
finishes = [c[last] for c in crossed.values() if last in c]
if not finishes:
    print('nobody finished')
    sys.exit(1)
winner = min(finishes)
want = {}
for slot, c in crossed.items():
    for end in range(first - 1, last + 1, per_lap):
        if c.get(end, -1) >= winner:
            want[number_of[slot]] = (end + 1 - first) // per_lap + 1, end + 1
            break
files = []
for n, home in enumerate(homes):
    path = os.path.join(home, 'Rutline', 'results.txt')
    if not os.path.exists(path):
        print('game %d has no results' % (n + 1))
        sys.exit(1)
    text = open(path, newline='').read().replace('\r', '')
    files.append(text.split('\n', 1)[1])
    with open(os.path.join(os.environ['root'], 'check%d' % n), 'w') as f:
        f.write(files[-1])
    got = riders(os.path.join(os.environ['root'], 'check%d' % n))
    if sorted(got) != sorted(want):
        print('game %d\'s results hold %s, not %s' % (n + 1, sorted(got), sorted(want)))
        sys.exit(1)
    for number, (row, block) in got.items():
        laps_got = int(row.split('|')[2])
        gates_got = int(block.split('\n')[0])
        if (laps_got, gates_got) != want[number]:
            print('game %d: rider %s has %d laps, %d gates; he rode %d laps, %d gates' %
                  ((n + 1, number, laps_got, gates_got) + want[number]))
            sys.exit(1)
for n, text in enumerate(files[1:], 2):
    if text != files[0]:
        print('game %d\'s results differ from game 1\'s:\n%s\n%s' % (n, files[0], text))
        sys.exit(1)
PY
}

# Fails with WHY after every game's last log lines, each named with its slot, and the server's
# last lines but its clock offsets: the game that went wrong is not always the one made current
# last, whose log alone fail shows.
results_fail() {
    local n
    for n in $players; do
        echo "--- game $((n + 1)), slot ${slots[n]}: the last lines of its log" >&2
        tail -n 15 "$(log_of $n)" >&2
    done
    echo "--- the server's last lines" >&2
    grep -v '^offset ' "$server_log" | tail -n 20 >&2
    fail_log_lines=0 fail "$1"
}

# Sets ended to "game N ended (exit code C)" for the first game that has ended; 1 while all run.
# A game that died in the race writes no results, and the others may never: waiting out the
# check's time for them only hid how it ended.
game_ended() {
    local n p
    [ -n "$current" ] && pids[current]=$game_pid
    for n in $players; do
        p=${pids[n]}
        [ -n "$p" ] && ! kill -0 "$p" 2>/dev/null || continue
        wait "$p"
        ended="game $((n + 1)) ended (exit code $?)"
        return 0
    done
    return 1
}

# Waits until every game's results pass the check (a game may write them again as late
# crossings come), letting go of each rider's throttle once he is home; keeps the files.
expect_results() {
    local why
    export root
    for _ in $(seq $(patient 300)); do
        let_go_when_done
        game_ended && results_fail "$ended"
        why=$(results_check) && break
        sleep 0.1
    done
    for n in $held; do throttle $n up; done
    why=$(results_check) || results_fail "$why"
    for n in $players; do cp "${homes[n]}/Rutline/results.txt" "$kept/online_results_$1_$((n + 1)).txt"; done
}

# Closes every game still running.
close_all() {
    for n in $(echo $players | tr ' ' '\n' | sort -r); do
        player $n
        [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null && close_game
    done
}
