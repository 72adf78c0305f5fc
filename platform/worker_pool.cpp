// The job counter carries the run's number in its high half: a worker that wakes late, after
// its run is over and the next one has begun, cannot take a job of the new run with the old
// run's function. The caller returns only when every job has finished, so nothing of a run
// outlives it.
//
// Each thread has a share of a run's jobs, the same numbers every run: a race numbers its bikes
// alike in every run of a tick, so a bike's bodies, joints and solver memory stay in one core's
// cache from its contacts through its world step to its rider's step. Taken by whichever thread
// came first, each run moved most bikes to another core, and a rider's step on 4 threads cost
// 2 to 2.5 times its cost on one. Thread k's share is every jobs k, k + n, k + 2n .. of n
// threads, taken in that order, so that the threads go up the numbers side by side, as jobs that
// wait on lower numbers need. A thread done with its share takes jobs from the others'.
//
// A race runs the pool several times a tick, a few hundred microseconds apart: a worker that
// slept on the condition variable between them took longer to wake than its share of the jobs
// took to run. Workers and the caller spin a short while on the run's counters first, and
// only the sleepers are woken through the lock.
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
    std::atomic<bool>       quit;
    std::atomic<unsigned>   run;                  // the run's number; workers wait for a new one
    // The run's job, published after the ticket has moved to its run and before its number: a
    // worker late by a run may read a newer run's, and then finds the ticket not of its run.
    std::atomic<void (*)(void *, int)> job;
    std::atomic<void *>     context;
    std::atomic<int>        jobs;
    std::atomic<int>        shares;               // threads the jobs are shared among
    // Per share, run << 32 | how many of its jobs are taken.
    struct alignas(64) share_ticket {
        std::atomic<unsigned long long> next;
    } ticket[WORKER_POOL_MAX];
    std::atomic<int>        finished;
    std::atomic<int>        sleeping;             // workers waiting on wake
    std::atomic<bool>       caller_sleeping;
    void (*start_hook)(void);
    void (*end_hook)(void);
};

pool_state g_pool;
thread_local int g_thread_index;   // 0 off the workers

// About 20-60 microseconds of pauses: longer than the race's work between two runs of a tick,
// far shorter than a frame, when a waiting race thread lets the workers sleep.
constexpr int spin_rounds = 4000;

inline void cpu_relax(void)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Takes jobs of one share until none is left in it or the run is over; false when the run is over.
bool take_share(unsigned run, int share, void (*job)(void *, int), void *context, int jobs, int shares)
{
    std::atomic<unsigned long long> &ticket = g_pool.ticket[share].next;
    unsigned long long t = ticket.load(std::memory_order_acquire);
    for (;;) {
        if ((unsigned)(t >> 32) != run) return false;
        const long long index = share + (long long)(t & 0xffffffffu) * shares;
        if (index >= jobs) return true;
        if (!ticket.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel)) continue;
        job(context, (int)index);
        if (g_pool.finished.fetch_add(1) + 1 == jobs && g_pool.caller_sleeping.load()) {
            std::lock_guard<std::mutex> l(g_pool.lock);
            g_pool.done.notify_all();
        }
        t = ticket.load(std::memory_order_acquire);
    }
}

// Takes the jobs of the thread's own share, then of the others', until none is left or the run
// is over.
void take_jobs(unsigned run, void (*job)(void *, int), void *context, int jobs, int shares)
{
    if (shares < 1 || shares > WORKER_POOL_MAX) return;
    const int own = g_thread_index % shares;
    for (int k = 0; k < shares; ++k)
        if (!take_share(run, (own + k) % shares, job, context, jobs, shares)) return;
}

// A worker takes part from the run after the last one begun when it was started: it owns a
// share of that run, and jobs of other shares may wait for its jobs. Reading the run's number
// itself once running, a worker started for a run that began before it did took no part in
// it, and every thread waited on its share.
void worker_main(int index, unsigned seen)
{
    g_thread_index = index;
    if (g_pool.start_hook) g_pool.start_hook();
    for (;;) {
        for (int i = 0; i < spin_rounds && g_pool.run.load(std::memory_order_relaxed) == seen && !g_pool.quit.load(std::memory_order_relaxed); ++i)
            cpu_relax();
        if (g_pool.run.load() == seen && !g_pool.quit.load()) {
            std::unique_lock<std::mutex> l(g_pool.lock);
            g_pool.sleeping.fetch_add(1);
            g_pool.wake.wait(l, [&] { return g_pool.quit.load() || g_pool.run.load() != seen; });
            g_pool.sleeping.fetch_sub(1);
        }
        if (g_pool.quit.load()) break;
        seen = g_pool.run.load();
        take_jobs(seen, g_pool.job.load(), g_pool.context.load(), g_pool.jobs.load(), g_pool.shares.load());
    }
    if (g_pool.end_hook) g_pool.end_hook();
}

void stop_at_exit(void) { worker_pool_stop(); }

void start_workers(int count)
{
    // A joinable thread left to the static destructors would end the process.
    static const bool registered = atexit(stop_at_exit) == 0;
    (void)registered;
    for (; g_pool.started < count; ++g_pool.started) g_pool.workers[g_pool.started] = std::thread(worker_main, g_pool.started + 1, g_pool.run.load());
}

}   // namespace

void worker_pool_set_threads(int threads)
{
    g_pool.wanted = threads < 1 ? 1 : threads > WORKER_POOL_MAX ? WORKER_POOL_MAX : threads;
}

int worker_pool_thread_index(void) { return g_thread_index; }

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
        g_pool.quit.store(true);
    }
    g_pool.wake.notify_all();
    for (int i = 0; i < g_pool.started; ++i) g_pool.workers[i].join();
    g_pool.started = 0;
    g_pool.quit.store(false);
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
    // The shares' counters move to the new run before its job, context and counts are
    // published: a worker late from the last run that reads any of them then finds the counters
    // not of its run. Published the other way round, such a worker took a job of the new run by
    // the last run's spent counter, and counted it into the new run's finished jobs, so that
    // the caller could return with a job still running.
    const unsigned run = g_pool.run.load(std::memory_order_relaxed) + 1;
    const int shares = g_pool.wanted < jobs ? g_pool.wanted : jobs;
    for (int k = 0; k < shares; ++k) g_pool.ticket[k].next.store((unsigned long long)run << 32, std::memory_order_release);
    g_pool.job.store(job, std::memory_order_release);
    g_pool.context.store(context, std::memory_order_release);
    g_pool.jobs.store(jobs, std::memory_order_release);
    g_pool.shares.store(shares, std::memory_order_release);
    g_pool.finished.store(0, std::memory_order_relaxed);
    g_pool.run.store(run);
    // A worker counts itself asleep under the lock before it tests the run's number: one that
    // is not counted here sees the new number.
    if (g_pool.sleeping.load() > 0) {
        { std::lock_guard<std::mutex> l(g_pool.lock); }
        g_pool.wake.notify_all();
    }
    take_jobs(run, job, context, jobs, shares);
    for (int i = 0; i < spin_rounds && g_pool.finished.load(std::memory_order_acquire) != jobs; ++i) cpu_relax();
    if (g_pool.finished.load() == jobs) return;
    std::unique_lock<std::mutex> l(g_pool.lock);
    g_pool.caller_sleeping.store(true);
    g_pool.done.wait(l, [&] { return g_pool.finished.load() == jobs; });
    g_pool.caller_sleeping.store(false);
}
