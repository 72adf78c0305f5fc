// platform/worker_pool.h — a few threads that take numbered jobs side by side. The caller is one
// of them: with one thread every job runs on the caller, in order, and no thread is started.
// Which thread takes which job, and when, varies.
#pragma once

// How many threads run jobs, the caller's included: 1..WORKER_POOL_MAX. Takes effect at the
// next run; the workers are started then, and stopped when the count goes down.
enum { WORKER_POOL_MAX = 16 };
void worker_pool_set_threads(int threads);
// The machine's cores (at least 1).
int  worker_pool_cores(void);

// Runs job(context, 0) .. job(context, jobs - 1) and returns when all are done. Each thread
// has a share of the numbers of its own, the same share every run with as many jobs, and takes
// it in ascending order once it has come to the run; the threads that have come take the shares
// of those that have not, lowest job first. A job may wait for one of a lower number: every
// lower job is taken, by a thread that has come to the run, before it, and a job never waits
// on a higher one.
void worker_pool_run(int jobs, void (*job)(void *context, int index), void *context);

// The threads the runs use now, the caller's included: the count set, or fewer while runs wait
// on threads the machine does not run (worker_pool_pace_step).
int  worker_pool_threads_used(void);

// How the count in use follows the runs: over each window of WORKER_POOL_WINDOW runs, one
// thread fewer when at least WORKER_POOL_WINDOW_WAITS of them waited (a worker that never came
// to the run, or an end the caller slept for) while the pool's threads stood on the system's
// run queues (worker_pool_run counts no waits otherwise); one more, up to the count set, after
// WORKER_POOL_CALM_WINDOWS windows in a row without a wait. A thread taken back and given up
// again within WORKER_POOL_TRIAL_WINDOWS windows doubles the calm windows the next try from that
// count waits for, up to WORKER_POOL_CALM_WINDOWS_MAX: on a machine that stays busy the tries
// cost little. A try that holds sets them back to WORKER_POOL_CALM_WINDOWS. Each count keeps its
// own: on 2 free cores the failed tries at a third thread do not hold back the second after a
// moment's wait cost it.
enum {
    WORKER_POOL_WINDOW = 32,
    WORKER_POOL_WINDOW_WAITS = 8,
    WORKER_POOL_CALM_WINDOWS = 8,
    WORKER_POOL_CALM_WINDOWS_MAX = 256,
    WORKER_POOL_TRIAL_WINDOWS = 4,
};
struct pool_pace {
    int runs, waits, calm;
    // need[n]: calm windows on n threads before the next try at n + 1; 0 for
    // WORKER_POOL_CALM_WINDOWS.
    int need[WORKER_POOL_MAX + 1];
    int trial;   // windows since a thread was taken back, 1.. while on trial, 0 otherwise
};
// The count to use after a run that waited or not, from the count used and the count set.
int  worker_pool_pace_step(pool_pace *pace, int active, int wanted, int waited);

// Where the pool reads its threads' time on the run queues, in nanoseconds so far (-1 when not
// told): null for the system's own count (each thread's schedstat). A test sets its own to decide
// what the machine is doing.
typedef long long (*worker_pool_queue_source)(void);
void worker_pool_set_queue_source(worker_pool_queue_source source);

// Where a test may hold a thread to open wide the windows between the pool's threads: a worker
// that has read a run's number and not yet its job and counts, a worker that has left a run, and
// the caller halfway through starting a run (its job and job count out, its share count and number
// not yet). It is told the point and the run's number (the worker's as it read it). Null for
// none, as in the game; the hook runs on the thread it holds.
enum worker_pool_point { WORKER_POOL_WORKER_CAME, WORKER_POOL_WORKER_LEFT, WORKER_POOL_CALLER_STARTING };
void worker_pool_set_point_hook(void (*hook)(int point, unsigned run));

// The calling thread's place in the pool: 0 off the workers (the caller of a run), 1..
// WORKER_POOL_MAX - 1 on a worker. Jobs keep scratch storage of their own thread by it.
int  worker_pool_thread_index(void);

// Called on each worker as it starts and as it ends (a library's per-thread data). Set before
// the first run; null for none.
void worker_pool_thread_hooks(void (*start)(void), void (*end)(void));
// Ends every worker (their end hook runs); the next run starts them again.
void worker_pool_stop(void);
