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
// starts with a share of the numbers of its own, the same share every run with as many jobs,
// and takes it in ascending order. A job may wait for one of a lower number: the thread that
// owns that one takes it before any higher job of its own, and never waits on a higher one.
void worker_pool_run(int jobs, void (*job)(void *context, int index), void *context);

// The calling thread's place in the pool: 0 off the workers (the caller of a run), 1..
// WORKER_POOL_MAX - 1 on a worker. Jobs keep scratch storage of their own thread by it.
int  worker_pool_thread_index(void);

// Called on each worker as it starts and as it ends (a library's per-thread data). Set before
// the first run; null for none.
void worker_pool_thread_hooks(void (*start)(void), void (*end)(void));
// Ends every worker (their end hook runs); the next run starts them again.
void worker_pool_stop(void);
