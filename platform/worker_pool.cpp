// The job counter carries the run's number in its high half: a worker that wakes late, after
// its run is over and the next one has begun, cannot take a job of the new run with the old
// run's function. The caller returns only when every job has finished, so nothing of a run
// outlives it.
#include "platform/worker_pool.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct pool_state {
    std::mutex              lock;
    std::condition_variable wake, done;
    std::thread             workers[WORKER_POOL_MAX];
    int                     started;              // workers running
    int                     wanted = 1;           // threads, the caller's included
    bool                    quit;
    unsigned                run;                  // the run's number; workers wait for a new one
    void (*job)(void *, int);
    void                   *context;
    int                     jobs;
    std::atomic<unsigned long long> ticket;      // run << 32 | next job
    std::atomic<int>        finished;
    void (*start_hook)(void);
    void (*end_hook)(void);
};

pool_state g_pool;

// Takes jobs of the run until none is left or the run is over.
void take_jobs(unsigned run, void (*job)(void *, int), void *context, int jobs)
{
    unsigned long long t = g_pool.ticket.load(std::memory_order_acquire);
    for (;;) {
        if ((unsigned)(t >> 32) != run || (int)(t & 0xffffffffu) >= jobs) return;
        if (!g_pool.ticket.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel)) continue;
        job(context, (int)(t & 0xffffffffu));
        if (g_pool.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == jobs) {
            std::lock_guard<std::mutex> l(g_pool.lock);
            g_pool.done.notify_all();
        }
        t = g_pool.ticket.load(std::memory_order_acquire);
    }
}

void worker_main(void)
{
    if (g_pool.start_hook) g_pool.start_hook();
    unsigned seen = 0;
    {
        std::lock_guard<std::mutex> l(g_pool.lock);
        seen = g_pool.run;
    }
    for (;;) {
        std::unique_lock<std::mutex> l(g_pool.lock);
        g_pool.wake.wait(l, [&] { return g_pool.quit || g_pool.run != seen; });
        if (g_pool.quit) break;
        seen = g_pool.run;
        void (*job)(void *, int) = g_pool.job;
        void *context = g_pool.context;
        const int jobs = g_pool.jobs;
        l.unlock();
        take_jobs(seen, job, context, jobs);
    }
    if (g_pool.end_hook) g_pool.end_hook();
}

void stop_at_exit(void) { worker_pool_stop(); }

void start_workers(int count)
{
    // A joinable thread left to the static destructors would end the process.
    static const bool registered = atexit(stop_at_exit) == 0;
    (void)registered;
    for (; g_pool.started < count; ++g_pool.started) g_pool.workers[g_pool.started] = std::thread(worker_main);
}

}   // namespace

void worker_pool_set_threads(int threads)
{
    g_pool.wanted = threads < 1 ? 1 : threads > WORKER_POOL_MAX ? WORKER_POOL_MAX : threads;
}

int worker_pool_threads(void) { return g_pool.wanted; }

int worker_pool_cores(void)
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? (int)n : 1;
}

void worker_pool_thread_hooks(void (*start)(void), void (*end)(void))
{
    g_pool.start_hook = start;
    g_pool.end_hook = end;
}

void worker_pool_stop(void)
{
    {
        std::lock_guard<std::mutex> l(g_pool.lock);
        g_pool.quit = true;
    }
    g_pool.wake.notify_all();
    for (int i = 0; i < g_pool.started; ++i) g_pool.workers[i].join();
    g_pool.started = 0;
    g_pool.quit = false;
}

void worker_pool_run(int jobs, void (*job)(void *context, int index), void *context)
{
    if (jobs <= 0) return;
    if (g_pool.wanted <= 1 || jobs == 1) {
        for (int i = 0; i < jobs; ++i) job(context, i);
        return;
    }
    if (g_pool.started != g_pool.wanted - 1) {
        if (g_pool.started > g_pool.wanted - 1) worker_pool_stop();
        start_workers(g_pool.wanted - 1);
    }
    unsigned run;
    {
        std::lock_guard<std::mutex> l(g_pool.lock);
        run = ++g_pool.run;
        g_pool.job = job, g_pool.context = context, g_pool.jobs = jobs;
        g_pool.finished.store(0, std::memory_order_relaxed);
        g_pool.ticket.store((unsigned long long)run << 32, std::memory_order_release);
    }
    g_pool.wake.notify_all();
    take_jobs(run, job, context, jobs);
    if (g_pool.finished.load(std::memory_order_acquire) == jobs) return;
    std::unique_lock<std::mutex> l(g_pool.lock);
    g_pool.done.wait(l, [&] { return g_pool.finished.load(std::memory_order_acquire) == jobs; });
}
