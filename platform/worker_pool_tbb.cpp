// The worker pool on oneTBB's threads (CMake option RL_TBB_POOL), kept to measure its scheduler
// beside our own pool (worker_pool.cpp) on the race's runs.
//
// A run is a few taker tasks in an arena of as many slots as threads set, the caller's slot
// reserved. Each taker takes the next job number from one counter until none is left, so every
// lower job is taken, by a thread that is running, before a higher one: jobs that wait on lower
// numbers need that order, which stealing halves of a range does not keep. When and where the
// takers run, and how TBB's workers wait between runs, is TBB's.
//
// The thread's place is its slot in the arena: the caller's is 0, a worker's 1 and up, and no
// two threads in the arena hold one slot at once. A worker runs the start hook before its first
// job, and the end hook as the thread ends: stopping the pool ends TBB's workers and waits for
// them.
//
// The count in use backs off as our pool's does (worker_pool_pace_step): a run waited when a
// taker it asked for came only after every job had been taken.
#include "platform/worker_pool.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

struct run_state {
    void (*job)(void *, int);
    void               *context;
    int                 jobs;
    std::atomic<int>    next;
    std::atomic<int>    late;   // takers that found every job taken
};

struct pool_state {
    int                          wanted = 1;
    int                          active = 1;
    pool_pace                    pace;
    int                          arena_threads;   // the arena's slots; 0 while there is none
    tbb::task_arena             *arena;
    tbb::global_control         *limit;
    tbb::task_scheduler_handle   handle;
    void (*start_hook)(void);
    void (*end_hook)(void);
};

pool_state g_pool;
thread_local int g_thread_index;   // 0 off the workers

// Runs the end hook as a worker thread that ran the start hook ends.
struct thread_hooks {
    bool started;
    ~thread_hooks()
    {
        if (started && g_pool.end_hook) g_pool.end_hook();
    }
};
thread_local thread_hooks t_hooks;

// The calling thread's slot; a worker new to the pool runs the start hook.
void enter(void)
{
    const int slot = tbb::this_task_arena::current_thread_index();
    g_thread_index = slot > 0 && slot < WORKER_POOL_MAX ? slot : 0;
    if (g_thread_index > 0 && !t_hooks.started) {
        t_hooks.started = true;
        if (g_pool.start_hook) g_pool.start_hook();
    }
}

void take_jobs(run_state *r, bool asked)
{
    enter();
    int index = r->next.fetch_add(1, std::memory_order_relaxed);
    if (asked && index >= r->jobs) r->late.fetch_add(1, std::memory_order_relaxed);
    for (; index < r->jobs; index = r->next.fetch_add(1, std::memory_order_relaxed)) r->job(r->context, index);
}

void stop_at_exit(void) { worker_pool_stop(); }

// The arena and TBB's workers for the count set. Each worker is asked to come once, so that
// every one has run the start hook before the runs (as our pool's workers do when started).
void make_arena(void)
{
    static const bool registered = atexit(stop_at_exit) == 0;
    (void)registered;
    if (g_pool.arena_threads == g_pool.wanted) return;
    if (g_pool.arena_threads) worker_pool_stop();
    if (!g_pool.handle) g_pool.handle = tbb::task_scheduler_handle{tbb::attach{}};
    g_pool.limit = new tbb::global_control(tbb::global_control::max_allowed_parallelism, (size_t)g_pool.wanted);
    g_pool.arena = new tbb::task_arena(g_pool.wanted, 1);
    g_pool.arena->initialize();
    g_pool.arena_threads = g_pool.wanted;
    static std::atomic<int> came;
    const int workers = g_pool.wanted - 1;
    came = 0;
    // Enqueued, not spawned: only workers take them, and each stays until all have come (or a
    // while has gone), so that no worker takes two.
    for (int i = 0; i < workers; ++i)
        g_pool.arena->enqueue([workers] {
            enter();
            came.fetch_add(1);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (came.load() < workers && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (came.load() < workers && std::chrono::steady_clock::now() < until) std::this_thread::yield();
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

void worker_pool_stop(void)
{
    if (g_pool.arena) {
        g_pool.arena->terminate();
        delete g_pool.arena;
        g_pool.arena = nullptr;
    }
    delete g_pool.limit;
    g_pool.limit = nullptr;
    g_pool.arena_threads = 0;
    // Waits for TBB's workers to end, their end hooks with them.
    if (g_pool.handle) (void)tbb::finalize(g_pool.handle, std::nothrow);
}

void worker_pool_run(int jobs, void (*job)(void *context, int index), void *context)
{
    if (jobs <= 0) return;
    if (g_pool.wanted <= 1 || jobs == 1 || g_pool.active <= 1) {
        for (int i = 0; i < jobs; ++i) job(context, i);
        if (g_pool.wanted > 1) g_pool.active = worker_pool_pace_step(&g_pool.pace, g_pool.active, g_pool.wanted, 0);
        return;
    }
    make_arena();
    const int takers = g_pool.active < jobs ? g_pool.active : jobs;
    run_state r;
    r.job = job;
    r.context = context;
    r.jobs = jobs;
    r.next = 0;
    r.late = 0;
    g_pool.arena->execute([&r, takers] {
        tbb::task_group group;
        for (int k = 1; k < takers; ++k) group.run([&r] { take_jobs(&r, true); });
        take_jobs(&r, false);
        group.wait();
    });
    g_thread_index = 0;
    g_pool.active = worker_pool_pace_step(&g_pool.pace, g_pool.active, g_pool.wanted, r.late.load() > 0);
}
