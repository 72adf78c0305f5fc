# Sourced by the whole-program tests of a home folder on a disk of its own: a small tmpfs mounted
# on $home (after make_temp_home home), filled or made read-only by the test, and unmounted on
# exit whatever happens. Mounting needs root; without it the test is skipped.

# Usage: mount_home SIZE (as tmpfs takes it: 2m)
mount_home() {
    mkdir -p "$home"
    if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o "size=$1,mode=0755" tmpfs "$home" 2>"$root/mount_error"; then
        skip "cannot mount a tmpfs home of $1 (needs root): $(cat "$root/mount_error" 2>/dev/null)"
    fi
    home_mounted=1
    trap unmount_home_and_clean EXIT
}

# Usage: home_read_only. The home's files stay as they are, and nothing can be written there.
home_read_only() {
    mount -o remount,ro "$home" || fail "could not make the home read-only"
}

# The game first (it holds files there), then the disk, then the rest of the temporary folder.
unmount_home_and_clean() {
    if [ -n "${game_pid:-}" ]; then
        # A game that does not end on the signal is not waited for past ten seconds.
        kill "$game_pid" 2>/dev/null
        for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$game_pid" 2>/dev/null
        wait "$game_pid" 2>/dev/null
        game_pid=
    fi
    if [ -n "${home_mounted:-}" ]; then
        umount "$home" 2>/dev/null || umount -l "$home" 2>/dev/null
        home_mounted=
    fi
    cleanup
}

# Usage: home_sums FILE. The checksum of every file in the home folder, by name, into FILE.
home_sums() {
    (cd "$home" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum) >"$1"
}

# Usage: said PATTERN. 0 when a line of the log file or of standard error (where the log goes when
# its file cannot be opened or written) matches the extended regular expression.
said() {
    grep -qE "$1" "$home/Rutline/lastlog.txt" "$root/stderr" 2>/dev/null
}

# Usage: wait_said PATTERN [SECONDS]. As wait_for_log, in both places.
wait_said() {
    local tenths=$((${2:-30} * 10 * ${RL_TEST_PATIENCE:-3}))
    for _ in $(seq "$tenths"); do
        said "$1" && return 0
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    said "$1"
}
