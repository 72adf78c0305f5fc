// The home folder's lock: flock on a file of its own, so a game that dies lets go with it and
// the next start is not refused by a lock left behind. The holder's process id is written in
// the file for the second game's message; nothing else reads it.
#include "shell/home_lock.h"
#include "data/paths.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

struct home_lock_state {
    int  fd;        // the lock file, -1 when none is open
    int  refused;   // another game holds it
    char notice[1200];
};
static home_lock_state g_lock = {-1, 0, ""};

int home_lock_take(void)
{
    home_lock_release();
    const char *home = search_folder(0);
    if (!home) return 1;
    make_parent_folders(home);
    char path[1100];
    if (snprintf(path, sizeof path, "%sgame.lock", home) >= (int)sizeof path) return 1;
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    int taken;
    do taken = flock(fd, LOCK_EX | LOCK_NB);
    while (taken != 0 && errno == EINTR);
    if (taken != 0 && errno == EWOULDBLOCK) {
        char holder[32] = "";
        const ssize_t n = pread(fd, holder, sizeof holder - 1, 0);
        holder[n > 0 ? n : 0] = 0;
        holder[strspn(holder, "0123456789")] = 0;
        close(fd);
        g_lock.refused = 1;
        snprintf(g_lock.notice, sizeof g_lock.notice,
                 "Another game%s%s%s is using the home folder %.900s: this game records no demos and "
                 "logs to standard error",
                 holder[0] ? " (process " : "", holder, holder[0] ? ")" : "", home);
        return 0;
    }
    // A file system without locks is taken as held: one game there is the common case.
    g_lock.fd = fd;
    char pid[32];
    const int length = snprintf(pid, sizeof pid, "%ld\n", (long)getpid());
    // A failed write costs only the second game's message its process id.
    if (ftruncate(fd, 0) == 0) {
        const ssize_t written = pwrite(fd, pid, (size_t)length, 0);
        (void)written;
    }
    return 1;
}

int home_lock_held(void) { return !g_lock.refused; }

const char *home_lock_notice(void) { return g_lock.refused ? g_lock.notice : ""; }

void home_lock_release(void)
{
    if (g_lock.fd >= 0) close(g_lock.fd);
    g_lock.fd = -1;
    g_lock.refused = 0;
    g_lock.notice[0] = 0;
}
