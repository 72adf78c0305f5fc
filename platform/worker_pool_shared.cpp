// What both pools share (worker_pool.cpp, worker_pool_tbb.cpp): the machine's cores, and how
// many of the threads set the runs use, from whether the runs waited on threads it did not run.
#include "platform/worker_pool.h"

#include <sched.h>
#include <unistd.h>

int worker_pool_pace_step(pool_pace *pace, int active, int wanted, int waited)
{
    if (active > wanted) active = wanted;
    if (active < 1) active = 1;
    pace->waits += waited != 0;
    if (++pace->runs < WORKER_POOL_WINDOW) return active;
    const int waits = pace->waits;
    pace->runs = pace->waits = 0;
    const int need = pace->need > 0 ? pace->need : WORKER_POOL_CALM_WINDOWS;
    if (waits >= WORKER_POOL_WINDOW_WAITS) {
        if (pace->trial > 0) pace->need = need * 2 < WORKER_POOL_CALM_WINDOWS_MAX ? need * 2 : WORKER_POOL_CALM_WINDOWS_MAX;
        pace->calm = pace->trial = 0;
        return active > 1 ? active - 1 : 1;
    }
    if (pace->trial > 0 && ++pace->trial > WORKER_POOL_TRIAL_WINDOWS) pace->trial = 0, pace->need = 0;
    if (waits > 0 || active >= wanted) {
        pace->calm = 0;
        return active;
    }
    if (++pace->calm < need) return active;
    pace->calm = 0;
    pace->trial = 1;
    return active + 1;
}

int worker_pool_cores(void)
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? (int)n : 1;
}
