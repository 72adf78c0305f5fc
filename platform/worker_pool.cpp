// Each thread has a share of a run's jobs, the same numbers every run: a race numbers its bikes
// alike in every run of a tick, so a bike's bodies, joints and solver memory stay in one core's
// cache from its contacts through its world step to its rider's step. Taken by whichever thread
// came first, each run moved most bikes to another core, and a rider's step on 4 threads cost
// 2 to 2.5 times its cost on one. Thread k's share is every jobs k, k + n, k + 2n .. of n
// threads, taken in that order, so that the threads go up the numbers side by side, as jobs that
// wait on lower numbers need.
//
// A share is its thread's only once that thread has come to the run. Until then the threads
// that are running take its jobs, each before any higher job of its own: a worker the system
// has not woken, or has handed the core to another program, holds up nobody. With the shares
// fixed when the run began, a job waiting on a lower one of a thread that was not running
// waited for the system to run that thread, and on a machine with fewer free cores than
// threads a race stepped slower on 4 threads than on 1. A thread done with what it may take
// first takes the rest of the others' shares, lowest job first.
//
// A race runs the pool several times a tick, tens to hundreds of microseconds apart. Between
// runs a worker spins some 20 microseconds, then yields its core now and then for a while (to
// anyone else who wants it), then sleeps on a futex of its own, rung only when a run wants it. The caller
// waits for the last jobs the same way. Spinning 4000 rounds between runs, the workers took
// the cores of the threads they waited for when there were fewer free cores than threads.
//
// The pool uses fewer threads than it was given while runs find workers missing: a run that a
// worker it rang never came to, or whose end the caller had to sleep for, was waiting on
// threads the machine did not run. A worker that came late but came still helped: waking from
// its futex takes tens of microseconds even on an idle machine. The count comes back one at a time
// after a long stretch of runs that waited on nobody.
//
// Such waits cost a thread only while the pool's threads stood on the system's run queues, an
// eighth of the time or more since the window's first wait: other programs, or the pool's own
// threads, wanted their cores. A thread is also missing when its core is not run at all for a
// moment, as a virtual machine's host takes its cores now and then; one thread fewer then only
// leaves a core idle once the host gives it back, and the tries to take it back met the next such
// moment and waited twice as long each time. On 4 free cores of a virtual machine the runs lost a
// thread for hundreds of milliseconds at a time, and 4 threads stepped a race of 20 robots at
// 29 to 51 sim-s per wall-s where they step 55 to 64 with all four. Where the system does not
// tell the threads' time on the run queues, every wait counts.
#include "platform/worker_pool.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// A share's count and its claim on lines of their own: every thread reads every claim before
// each job it takes, while a share's count changes with each of its jobs. On one line, each
// job's look at the claims fetched the lines the other threads had just written, a miss per
// share per job.
struct alignas(64) share_state {
    // The run's number << 32 | how many of the share's jobs are taken.
    std::atomic<unsigned long long> next;
    // The run its thread came to; a share not of the current run is free to every thread.
    alignas(64) std::atomic<unsigned> claimed;
};

struct alignas(64) worker_slot {
    std::atomic<int> bell;     // the futex a sleeping worker waits on; rung by adding 1
    std::atomic<int> asleep;   // 1 while the worker is at or near its futex
    std::atomic<int> queue_file{-1};   // its /proc schedstat, opened by the worker; -1 for none
};

struct pool_state {
    std::thread             workers[WORKER_POOL_MAX];
    int                     started;              // workers running
    int                     wanted = 1;           // threads, the caller's included
    int                     active = 1;           // threads the runs use now, 1 .. wanted
    pool_pace               pace;
    std::atomic<bool>       quit;
    std::atomic<unsigned>   run;                  // the run's number; workers wait for a new one
    // The run's job, published after the shares have moved to its run and before its number: a
    // worker late by a run may read a newer run's, and then finds the shares not of its run.
    std::atomic<void (*)(void *, int)> job;
    std::atomic<void *>     context;
    std::atomic<int>        jobs;
    std::atomic<int>        shares;               // threads the jobs are shared among
    share_state             share[WORKER_POOL_MAX];
    alignas(64) std::atomic<int> finished;
    std::atomic<int>        caller_asleep;
    worker_slot             slot[WORKER_POOL_MAX];
    void (*start_hook)(void);
    void (*end_hook)(void);
    // Since the window's first wait: the threads' time on the run queues then, and the clock.
    long long queued_since, queued_clock;
};

pool_state g_pool;
thread_local int g_thread_index;   // 0 off the workers

// Pauses for 20 microseconds, then yields until 200 microseconds have gone: a race's runs
// within a tick, and its ticks run back to back, come sooner, so that on free cores a worker is
// awake for every run (a futex's wake takes tens of microseconds, as long as a whole run), while
// a worker that waits on a busy core gives it to whoever else is ready to run there. Between
// the game's frames the workers sleep. Counted in time: a pause takes 10 to 150 cycles, and a
// yield from under a microsecond to a whole time slice, by machine and load.
//
// The spin covers a worker's usual wait within a tick: for the slowest thread's last job of a
// run, then the race's own work before the next. The yields are 10 microseconds apart, with
// pauses between: on a free core a yield comes straight back, but as a system call, which on a
// virtual machine takes microseconds, and a run begun meanwhile waits for it. Spinning 5
// microseconds and then yielding back to back, most of a race's runs found some worker inside a
// yield, and 4 threads stepped a race 5 to 8 % slower. On a busy core the first yield hands the
// core over all the same.
constexpr long long spin_ns = 20000, yield_ns = 200000, yield_gap_ns = 10000;

enum wait_phase { WAIT_SPIN, WAIT_YIELD, WAIT_SLEEP };

long long now_ns(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000 + t.tv_nsec;
}

// How long a thread has waited, read from the clock only every few rounds. While yielding it
// pauses between yields (WAIT_SPIN) until yield_gap_ns have gone since the last.
struct patience {
    long long since = now_ns();
    long long yielded = 0;
    int       rounds = 0;
    wait_phase phase = WAIT_SPIN;

    wait_phase next(void)
    {
        if (phase == WAIT_SLEEP) return phase;
        if (++rounds & 31) return WAIT_SPIN;
        const long long now = now_ns(), waited = now - since;
        phase = waited < spin_ns ? WAIT_SPIN : waited < spin_ns + yield_ns ? WAIT_YIELD : WAIT_SLEEP;
        if (phase != WAIT_YIELD) return phase;
        if (now - yielded < yield_gap_ns) return WAIT_SPIN;
        yielded = now;
        return WAIT_YIELD;
    }
};

inline void cpu_relax(void)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

void futex_wait(std::atomic<int> *word, int value)
{
    static_assert(sizeof(std::atomic<int>) == sizeof(int), "a futex is a plain int");
    syscall(SYS_futex, (int *)word, FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

// A thread's time waiting on the run queues so far, in nanoseconds (the second figure of its
// schedstat), or -1 when the system does not tell.
long long queued_ns(int file)
{
    char text[96];
    if (file < 0) return -1;
    const ssize_t n = pread(file, text, sizeof text - 1, 0);
    if (n <= 0) return -1;
    text[n] = 0;
    unsigned long long ran = 0, queued = 0;
    if (sscanf(text, "%llu %llu", &ran, &queued) != 2) return -1;
    return (long long)queued;
}

// Every thread of the pool's time on the run queues, or -1 when any is not told.
long long pool_queued_ns(void)
{
    const int caller = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    long long sum = queued_ns(caller);
    if (caller >= 0) close(caller);
    for (int i = 1; i <= g_pool.started && sum >= 0; ++i) {
        const long long q = queued_ns(g_pool.slot[i].queue_file.load());
        sum = q < 0 ? -1 : sum + q;
    }
    return sum;
}

worker_pool_queue_source g_queue_source = pool_queued_ns;

std::atomic<void (*)(int, unsigned)> g_point_hook;

inline void at_point(int point, unsigned run)
{
    if (void (*hook)(int, unsigned) = g_point_hook.load(std::memory_order_relaxed)) hook(point, run);
}

// Whether the pool's threads spent an eighth of the time since the window's first wait on the
// run queues, and 50 microseconds at least (a thread just started or woken stands there a few),
// or the system does not tell.
bool threads_queued(void)
{
    const long long queued = g_queue_source();
    if (queued < 0 || g_pool.queued_since < 0) return true;
    const long long more = queued - g_pool.queued_since;
    return more >= 50000 && more * 8 >= now_ns() - g_pool.queued_clock;
}

void futex_wake(std::atomic<int> *word) { syscall(SYS_futex, (int *)word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0); }

// The share's next job number, or INT_MAX when it has none left in this run (or the run is over).
long long share_next(int k, unsigned run, int jobs, int shares, unsigned long long *ticket)
{
    const unsigned long long t = g_pool.share[k].next.load(std::memory_order_acquire);
    *ticket = t;
    if ((unsigned)(t >> 32) != run) return INT_MAX;
    const long long index = k + (long long)(t & 0xffffffffu) * shares;
    return index < jobs ? index : INT_MAX;
}

// Adds a thread's jobs done to the run's, and wakes the caller if it sleeps on the last.
void count_done(int done, int jobs)
{
    if (done > 0 && g_pool.finished.fetch_add(done) + done == jobs && g_pool.caller_asleep.load()) futex_wake(&g_pool.finished);
}

// Takes jobs until none is left to take or the run is over. Of the jobs a thread may take, the
// lowest goes first: its own share's next, or a lower one of a share whose thread has not come.
// Then the rest of every share, lowest first.
//
// The jobs done are counted into the run's as the thread leaves it, all at once: the run ends
// only when every job is done, and a job waits only on other jobs, never on the count. Added
// job by job, the count's one line went from core to core with every job of every thread.
void take_jobs(unsigned run, void (*job)(void *, int), void *context, int jobs, int shares)
{
    if (shares < 1 || shares > WORKER_POOL_MAX) return;
    const int own = g_thread_index < shares ? g_thread_index : -1;
    if (own >= 0) g_pool.share[own].claimed.store(run, std::memory_order_release);
    int done = 0;
    for (;;) {
        if (g_pool.run.load(std::memory_order_acquire) != run) return count_done(done, jobs);
        int pick = -1;
        long long best = INT_MAX;
        unsigned long long best_ticket = 0, ticket;
        if (own >= 0) {
            best = share_next(own, run, jobs, shares, &ticket);
            if (best != INT_MAX) pick = own, best_ticket = ticket;
        }
        for (int k = 0; k < shares; ++k) {
            if (k == own || g_pool.share[k].claimed.load(std::memory_order_acquire) == run) continue;
            const long long n = share_next(k, run, jobs, shares, &ticket);
            if (n < best) best = n, pick = k, best_ticket = ticket;
        }
        if (pick < 0) {   // the rest of the shares whose threads came
            for (int k = 0; k < shares; ++k) {
                const long long n = share_next(k, run, jobs, shares, &ticket);
                if (n < best) best = n, pick = k, best_ticket = ticket;
            }
            if (pick < 0) return count_done(done, jobs);
        }
        if (!g_pool.share[pick].next.compare_exchange_strong(best_ticket, best_ticket + 1, std::memory_order_acq_rel)) continue;
        job(context, (int)best);
        ++done;
    }
}

// Whether worker index takes part in a run it has not yet seen.
bool called(int index, unsigned seen)
{
    return g_pool.run.load() != seen && index < g_pool.shares.load(std::memory_order_relaxed);
}

// A worker takes part from the run after the last one begun when it was started.
void worker_main(int index, unsigned seen)
{
    g_thread_index = index;
    worker_slot &me = g_pool.slot[index];
    me.queue_file.store(open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC));
    if (g_pool.start_hook) g_pool.start_hook();
    bool in_use = true;
    for (;;) {
        patience wait;
        if (!in_use) wait.phase = WAIT_SLEEP;
        for (;;) {
            if (g_pool.quit.load(std::memory_order_relaxed)) break;
            const unsigned run = g_pool.run.load(std::memory_order_acquire);
            if (run != seen) {
                if (called(index, seen)) break;
                seen = run;   // a run without this worker: wait for the next
                in_use = false;
                wait.phase = WAIT_SLEEP;
            }
            const wait_phase phase = wait.next();
            if (phase == WAIT_SPIN) {
                cpu_relax();
            } else if (phase == WAIT_YIELD) {
                sched_yield();
            } else {
                // Counted asleep before the run's number is read again: a caller that does not
                // see this worker asleep has published its run before that read.
                const int bell = me.bell.load();
                me.asleep.store(1);
                if (!g_pool.quit.load() && !called(index, seen)) futex_wait(&me.bell, bell);
                me.asleep.store(0);
            }
        }
        if (g_pool.quit.load()) break;
        seen = g_pool.run.load();
        in_use = true;
        at_point(WORKER_POOL_WORKER_CAME, seen);
        take_jobs(seen, g_pool.job.load(), g_pool.context.load(), g_pool.jobs.load(), g_pool.shares.load());
        at_point(WORKER_POOL_WORKER_LEFT, seen);
    }
    if (g_pool.end_hook) g_pool.end_hook();
    const int file = me.queue_file.exchange(-1);
    if (file >= 0) close(file);
}

void stop_at_exit(void) { worker_pool_stop(); }

void start_workers(int count)
{
    // A joinable thread left to the static destructors would end the process.
    static const bool registered = atexit(stop_at_exit) == 0;
    (void)registered;
    for (; g_pool.started < count; ++g_pool.started) g_pool.workers[g_pool.started] = std::thread(worker_main, g_pool.started + 1, g_pool.run.load());
}

void ring(int index)
{
    worker_slot &w = g_pool.slot[index];
    if (!w.asleep.load()) return;
    w.bell.fetch_add(1);
    futex_wake(&w.bell);
}

}   // namespace

void worker_pool_set_threads(int threads)
{
    g_pool.wanted = threads < 1 ? 1 : threads > WORKER_POOL_MAX ? WORKER_POOL_MAX : threads;
    g_pool.active = g_pool.wanted;
    g_pool.pace = pool_pace{};
}

int worker_pool_threads_used(void) { return g_pool.active; }

int worker_pool_thread_index(void) { return g_thread_index; }

void worker_pool_thread_hooks(void (*start)(void), void (*end)(void))
{
    g_pool.start_hook = start;
    g_pool.end_hook = end;
}

void worker_pool_set_queue_source(worker_pool_queue_source source)
{
    g_queue_source = source ? source : pool_queued_ns;
}

void worker_pool_set_point_hook(void (*hook)(int point, unsigned run)) { g_point_hook.store(hook); }

void worker_pool_stop(void)
{
    g_pool.quit.store(true);
    for (int i = 1; i <= g_pool.started; ++i) {
        g_pool.slot[i].bell.fetch_add(1);
        futex_wake(&g_pool.slot[i].bell);
    }
    for (int i = 0; i < g_pool.started; ++i) g_pool.workers[i].join();
    g_pool.started = 0;
    g_pool.quit.store(false);
}

void worker_pool_run(int jobs, void (*job)(void *context, int index), void *context)
{
    if (jobs <= 0) return;
    if (g_pool.wanted <= 1 || jobs == 1 || g_pool.active <= 1) {
        for (int i = 0; i < jobs; ++i) job(context, i);
        if (g_pool.wanted > 1) g_pool.active = worker_pool_pace_step(&g_pool.pace, g_pool.active, g_pool.wanted, 0);
        return;
    }
    if (g_pool.started != g_pool.wanted - 1) {
        if (g_pool.started > g_pool.wanted - 1) worker_pool_stop();
        start_workers(g_pool.wanted - 1);
    }
    // The shares move to the new run before its job, context and counts are published: a
    // worker late from the last run that reads any of them then finds the shares not of its
    // run. Published the other way round, such a worker took a job of the new run by the last
    // run's spent counter, and counted it into the new run's finished jobs, so that the caller
    // could return with a job still running.
    const unsigned run = g_pool.run.load(std::memory_order_relaxed) + 1;
    const int shares = g_pool.active < jobs ? g_pool.active : jobs;
    // Every share, not only this run's: with fewer shares than the last run, a worker late from
    // it that read the new job count found the old run's tickets on the shares left over and
    // took this run's jobs by them, a job run twice at once.
    for (int k = 0; k < WORKER_POOL_MAX; ++k)
        g_pool.share[k].next.store((unsigned long long)run << 32, std::memory_order_release);
    g_pool.job.store(job, std::memory_order_release);
    g_pool.context.store(context, std::memory_order_release);
    g_pool.jobs.store(jobs, std::memory_order_release);
    at_point(WORKER_POOL_CALLER_STARTING, run);
    g_pool.shares.store(shares, std::memory_order_release);
    g_pool.finished.store(0, std::memory_order_relaxed);
    g_pool.run.store(run);
    for (int i = 1; i < shares; ++i) ring(i);
    take_jobs(run, job, context, jobs, shares);
    int waited = 0;
    patience wait;
    while (g_pool.finished.load(std::memory_order_acquire) != jobs) {
        const wait_phase phase = wait.next();
        if (phase == WAIT_SPIN) {
            cpu_relax();
        } else if (phase == WAIT_YIELD) {
            sched_yield();
        } else {
            waited = 1;
            g_pool.caller_asleep.store(1);
            const int done = g_pool.finished.load();
            if (done != jobs) futex_wait(&g_pool.finished, done);
            g_pool.caller_asleep.store(0);
        }
    }
    for (int k = 1; k < shares; ++k) waited |= g_pool.share[k].claimed.load(std::memory_order_relaxed) != run;
    // From the window's first wait, or the first after it that the system told of (a worker just
    // started has yet to open its schedstat).
    if (waited && (g_pool.pace.waits == 0 || g_pool.queued_since < 0))
        g_pool.queued_since = g_queue_source(), g_pool.queued_clock = now_ns();
    if (g_pool.pace.runs == WORKER_POOL_WINDOW - 1 && g_pool.pace.waits + waited >= WORKER_POOL_WINDOW_WAITS &&
        !threads_queued())
        g_pool.pace.waits = 0, waited = 0;
    g_pool.active = worker_pool_pace_step(&g_pool.pace, g_pool.active, g_pool.wanted, waited);
}
