// What the pool keeps apart from its threads: the machine's cores, and how many of the threads
// set the runs use, from whether the runs waited on threads the machine did not run.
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
    if (waits >= WORKER_POOL_WINDOW_WAITS) {
        if (pace->trial > 0 && active > 1) {   // the try from active - 1 failed
            int &need = pace->need[active - 1];
            const int was = need > 0 ? need : WORKER_POOL_CALM_WINDOWS;
            need = was * 2 < WORKER_POOL_CALM_WINDOWS_MAX ? was * 2 : WORKER_POOL_CALM_WINDOWS_MAX;
        }
        pace->calm = pace->trial = 0;
        return active > 1 ? active - 1 : 1;
    }
    if (pace->trial > 0 && ++pace->trial > WORKER_POOL_TRIAL_WINDOWS) pace->trial = 0, pace->need[active - 1] = 0;
    if (waits > 0 || active >= wanted) {
        pace->calm = 0;
        return active;
    }
    const int need = pace->need[active] > 0 ? pace->need[active] : WORKER_POOL_CALM_WINDOWS;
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
