// The worker pool runs every job of a run exactly once, with that run's function and context,
// however many threads take them and however the count changes between runs.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/worker_pool.h"

namespace {

struct tally {
    int                            run;
    std::vector<std::atomic<int>> *counts;
    std::vector<std::atomic<int>> *last_run;
};

void count_job(void *context, int index)
{
    tally &t = *(tally *)context;
    (*t.counts)[(size_t)index].fetch_add(1);
    (*t.last_run)[(size_t)index].store(t.run);
}

TEST(WorkerPool, EveryJobOnceWithItsRunsContext)
{
    struct Case { int threads, jobs; };
    const Case cases[] = {{1, 7}, {2, 1}, {2, 160}, {4, 3}, {4, 160}, {3, 20}, {1, 160}, {4, 0}};
    enum { JOBS_MAX = 160, RUNS = 300 };
    std::vector<std::atomic<int>> counts(JOBS_MAX), last_run(JOBS_MAX);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.jobs << " jobs");
        worker_pool_set_threads(c.threads);
        for (auto &n : counts) n = 0;
        for (int run = 0; run < RUNS; ++run) {
            tally t = {run, &counts, &last_run};
            worker_pool_run(c.jobs, count_job, &t);
            // Every job of this run is done when the run returns.
            for (int i = 0; i < c.jobs; ++i) ASSERT_EQ(last_run[(size_t)i].load(), run) << "job " << i;
        }
        for (int i = 0; i < JOBS_MAX; ++i) EXPECT_EQ(counts[(size_t)i].load(), i < c.jobs ? RUNS : 0) << "job " << i;
    }
    worker_pool_stop();
    worker_pool_set_threads(1);
}

// Runs far enough apart that the workers have gone to sleep between them still run every job,
// and a run that begins while they are still looking for work does too.
TEST(WorkerPool, RunsAfterWorkersSleptAndRightAway)
{
    enum { JOBS = 64, RUNS = 40 };
    std::vector<std::atomic<int>> counts(JOBS), last_run(JOBS);
    worker_pool_set_threads(4);
    for (int run = 0; run < RUNS; ++run) {
        if (run % 2) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        tally t = {run, &counts, &last_run};
        worker_pool_run(JOBS, count_job, &t);
        for (int i = 0; i < JOBS; ++i) ASSERT_EQ(last_run[(size_t)i].load(), run) << "job " << i;
    }
    for (int i = 0; i < JOBS; ++i) EXPECT_EQ(counts[(size_t)i].load(), RUNS) << "job " << i;
    worker_pool_stop();
    worker_pool_set_threads(1);
}

// A job may wait for the one numbered below it, as a rider's step waits for the riders before
// it: a run whose every job waits for the last one's still ends, with the workers asleep before
// it or spinning.
struct chain {
    std::vector<std::atomic<int>> *done;
    int                            run;
};

void chain_job(void *context, int index)
{
    chain &c = *(chain *)context;
    if (index > 0)
        while ((*c.done)[(size_t)index - 1].load() != c.run) std::this_thread::yield();
    (*c.done)[(size_t)index].store(c.run);
}

TEST(WorkerPool, JobsWaitingOnLowerNumbersEnd)
{
    struct Case { int threads, jobs; };
    const Case cases[] = {{2, 2}, {2, 21}, {3, 20}, {4, 20}, {4, 161}, {8, 40}};
    enum { RUNS = 60 };
    std::vector<std::atomic<int>> done(200);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.jobs << " jobs");
        worker_pool_set_threads(c.threads);
        for (auto &d : done) d = -1;
        for (int run = 0; run < RUNS; ++run) {
            if (run % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(3));
            chain ch = {&done, run};
            worker_pool_run(c.jobs, chain_job, &ch);
            ASSERT_EQ(done[(size_t)c.jobs - 1].load(), run);
        }
    }
    worker_pool_stop();
    worker_pool_set_threads(1);
}

// A worker the machine does not run holds up no run: the threads that came take its share,
// each lower job before a higher one, so that jobs waiting on lower numbers still end. Worker 1
// is held in its start hook (as a descheduled thread would be) for up to 10 s; every run must
// end, with every job's chain intact, while it is still held.
std::atomic<int> g_hold_released;
std::atomic<bool> g_holding;

void hold_worker_one(void)
{
    if (worker_pool_thread_index() != 1) return;
    g_holding = true;
    for (int i = 0; i < 10000 && !g_hold_released.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_holding = false;
}

TEST(WorkerPool, RunsEndWithoutAWorkerThatIsNotRunning)
{
    enum { RUNS = 200 };
    worker_pool_stop();
    g_hold_released = 0;
    worker_pool_thread_hooks(hold_worker_one, nullptr);
    std::vector<std::atomic<int>> done(40);
    for (int threads : {2, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        g_hold_released = 0;
        worker_pool_set_threads(threads);
        for (auto &d : done) d = -1;
        for (int run = 0; run < RUNS; ++run) {
            chain ch = {&done, run};
            worker_pool_run(40, chain_job, &ch);
            ASSERT_EQ(done[39].load(), run);
            if (run == 0)   // the worker has been started and is held from here on
                while (!g_holding.load()) std::this_thread::yield();
        }
        EXPECT_TRUE(g_holding.load()) << "the runs waited for the held worker";
        g_hold_released = 1;
        worker_pool_stop();
    }
    worker_pool_thread_hooks(nullptr, nullptr);
    worker_pool_set_threads(1);
}

// A thread's time on the run queues so far (its schedstat's second figure), -1 when not told.
long long own_queued_ns(void)
{
    FILE *f = fopen("/proc/thread-self/schedstat", "r");
    unsigned long long ran = 0, queued = 0;
    const int read = f ? fscanf(f, "%llu %llu", &ran, &queued) : 0;
    if (f) fclose(f);
    return read == 2 ? (long long)queued : -1;
}

long long clock_ns(void)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A job of 30 microseconds, about a bike's world step.
void spin_job(void *, int)
{
    const long long until = clock_ns() + 30000;
    while (clock_ns() < until) {
    }
}

// A worker that is not running (blocked here; on a virtual machine, a core its host does not run
// for a moment) keeps its place while the pool's threads do not stand on the run queues: the
// caller takes its jobs, and giving up the thread would only leave its core idle once it runs
// again. While they stand there, the machine is busy and the pool gives way. The time on the
// queues comes from the test, so the machine's own load decides nothing.
std::mutex g_gate;

void block_worker_one(void)
{
    if (worker_pool_thread_index() != 1) return;
    g_holding = true;
    std::lock_guard<std::mutex> wait(g_gate);
    g_holding = false;
}

long long nothing_queued(void) { return 0; }
// Every nanosecond since the runs began spent on a run queue.
long long always_queued(void) { return clock_ns(); }

TEST(WorkerPool, AWorkerNotRunKeepsItsPlaceUnlessTheThreadsQueue)
{
    enum { RUNS = 12 * WORKER_POOL_WINDOW };
    struct Case { const char *name; worker_pool_queue_source source; int fewest; };
    const Case cases[] = {
        {"nothing queues", nothing_queued, 2},
        {"the threads queue", always_queued, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        worker_pool_stop();
        worker_pool_set_queue_source(c.source);
        worker_pool_thread_hooks(block_worker_one, nullptr);
        g_gate.lock();
        worker_pool_set_threads(2);
        int fewest = 2, runs_to_fewest = -1;
        for (int run = 0; run < RUNS; ++run) {
            worker_pool_run(8, spin_job, nullptr);
            if (run == 0)
                while (!g_holding.load()) std::this_thread::yield();
            const int used = worker_pool_threads_used();
            if (used < fewest) fewest = used, runs_to_fewest = run;
        }
        g_gate.unlock();
        worker_pool_stop();
        worker_pool_thread_hooks(nullptr, nullptr);
        worker_pool_set_queue_source(nullptr);
        worker_pool_set_threads(1);
        EXPECT_EQ(fewest, c.fewest) << "first reached after run " << runs_to_fewest;
    }
}

// Threads that share one core wait on each other's turns on its run queue: the pool gives up
// threads until they fit.
TEST(WorkerPool, ThreadsSharingOneCoreGiveWay)
{
    if (own_queued_ns() < 0) GTEST_SKIP() << "the system does not tell a thread's time on the run queues";
    cpu_set_t was, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof was, &was), 0);
    CPU_ZERO(&one);
    const int cpu = sched_getcpu();
    CPU_SET(cpu >= 0 ? cpu : 0, &one);
    worker_pool_stop();
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);   // the workers started next inherit it
    worker_pool_set_threads(4);
    int windows = 0;
    while (worker_pool_threads_used() == 4 && windows < 40) {
        for (int r = 0; r < WORKER_POOL_WINDOW; ++r) worker_pool_run(8, spin_job, nullptr);
        ++windows;
    }
    const int used = worker_pool_threads_used();
    worker_pool_stop();
    sched_setaffinity(0, sizeof was, &was);
    worker_pool_set_threads(1);
    EXPECT_LT(used, 4) << "after " << windows << " windows";
}

// The count in use backs off a thread per window of runs that mostly waited, down to one, and
// comes back one at a time after calm windows, never past the count set.
TEST(WorkerPool, CountInUseFollowsTheWaits)
{
    struct Case {
        const char *what;
        int active, wanted, waits_per_window, windows, expected;
    };
    const Case cases[] = {
        {"every run waits", 4, 4, WORKER_POOL_WINDOW, 1, 3},
        {"down to one and no lower", 4, 4, WORKER_POOL_WINDOW, 6, 1},
        {"a few waits keep the count", 3, 4, WORKER_POOL_WINDOW_WAITS - 1, 20, 3},
        {"calm windows bring one back", 2, 4, 0, WORKER_POOL_CALM_WINDOWS, 3},
        {"one short of calm", 2, 4, 0, WORKER_POOL_CALM_WINDOWS - 1, 2},
        {"back to the count set, no further", 1, 4, 0, 10 * WORKER_POOL_CALM_WINDOWS, 4},
        {"a count set lower is taken at once", 4, 2, 0, 1, 2},
        {"half the runs waiting backs off", 2, 2, WORKER_POOL_WINDOW / 2, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pool_pace pace = {};
        int active = c.active;
        for (int w = 0; w < c.windows; ++w)
            for (int r = 0; r < WORKER_POOL_WINDOW; ++r) active = worker_pool_pace_step(&pace, active, c.wanted, r < c.waits_per_window);
        EXPECT_EQ(active, c.expected);
    }
}

// On a machine that stays busy every try at one more thread fails at once: each waits twice the
// calm windows of the one before, up to the most, so the tries take a shrinking share of the
// runs. A try that holds brings the short wait back.
TEST(WorkerPool, FailedTriesWaitLonger)
{
    pool_pace pace = {};
    int active = 1, calm = 0;
    std::vector<int> waited;   // calm windows before each try
    for (int w = 0; w < 2000; ++w) {
        const int before = active;
        for (int r = 0; r < WORKER_POOL_WINDOW; ++r) active = worker_pool_pace_step(&pace, active, 4, before > 1);
        if (before == 1) ++calm;
        if (active > before) waited.push_back(calm), calm = 0;
    }
    ASSERT_GE(waited.size(), 6u);
    EXPECT_EQ(waited[0], WORKER_POOL_CALM_WINDOWS);
    for (size_t i = 1; i < waited.size(); ++i) EXPECT_EQ(waited[i], std::min(2 * waited[i - 1], (int)WORKER_POOL_CALM_WINDOWS_MAX)) << "try " << i;
    // A calm machine: the try holds, and the next thread comes after the short wait again.
    int windows = 0;
    while (active < 4 && windows < 10 * WORKER_POOL_CALM_WINDOWS_MAX) {
        for (int r = 0; r < WORKER_POOL_WINDOW; ++r) active = worker_pool_pace_step(&pace, active, 4, 0);
        ++windows;
    }
    EXPECT_EQ(active, 4);
    EXPECT_LE(windows, WORKER_POOL_CALM_WINDOWS_MAX + 2 * (WORKER_POOL_CALM_WINDOWS + WORKER_POOL_TRIAL_WINDOWS));
}

// On 2 free cores with 4 threads set, every try at a third thread fails and waits longer each
// time; a moment's wait on the second (another program's burst) that costs it must not leave the
// runs on one thread for the third's long wait: the second comes back after the short one.
TEST(WorkerPool, FailedTriesAtOneCountDoNotHoldBackALowerOne)
{
    pool_pace pace = {};
    int active = 4;
    auto window = [&](bool burst) {
        const int before = active;
        for (int r = 0; r < WORKER_POOL_WINDOW; ++r) active = worker_pool_pace_step(&pace, active, 4, burst || before > 2);
    };
    for (int w = 0; w < 4000 || active == 3; ++w) window(false);   // a try at a third fails in a window
    ASSERT_EQ(active, 2);
    for (int w = 0; active != 3 && w < 2 * WORKER_POOL_CALM_WINDOWS_MAX; ++w) window(false);
    ASSERT_EQ(active, 3);   // the next try at a third thread, which fails
    window(false);
    ASSERT_EQ(active, 2);
    window(true);
    ASSERT_EQ(active, 1);
    int windows = 0;
    while (active < 2 && windows < 2 * WORKER_POOL_CALM_WINDOWS_MAX) window(false), ++windows;
    EXPECT_EQ(windows, WORKER_POOL_CALM_WINDOWS);
}

// A worker late from a run, one that has read the run's number but not yet its job and counts,
// takes no job of the next run. The pace can give the next run fewer shares and more jobs: the
// shares it leaves out must not still hold the late run's tickets, by which the late worker, with
// the new job count and the old share count, would take jobs the next run's threads take too.
// Worker 1 is held where it has read the run's number, through the last runs of a pace window,
// so that those runs wait on it and the pace gives up a thread; it is let go while the caller is
// halfway through starting the next run, of more jobs on fewer shares.
enum { LATE_FREE, LATE_ARMED, LATE_HELD, LATE_GO, LATE_GONE };
std::atomic<int>      g_late_state;
std::atomic<unsigned> g_late_run;        // the run worker 1 is held at
std::atomic<unsigned> g_last_started;    // the number of the run the caller last started
std::atomic<bool>     g_go_at_start;     // the caller's next start lets worker 1 go
std::atomic<bool>     g_late_stuck;

bool late_state_becomes(int want)
{
    const long long deadline = clock_ns() + 5000000000LL;
    while (g_late_state.load() != want)
        if (clock_ns() > deadline) return g_late_stuck = true, false;
        else std::this_thread::yield();
    return true;
}

void hold_late_worker(int point, unsigned run)
{
    if (point == WORKER_POOL_CALLER_STARTING) {
        g_last_started = run;
        int held = LATE_HELD;
        if (g_go_at_start.exchange(false) && g_late_state.compare_exchange_strong(held, LATE_GO)) late_state_becomes(LATE_GONE);
        return;
    }
    if (worker_pool_thread_index() != 1 || run != g_late_run.load()) return;
    int from = point == WORKER_POOL_WORKER_CAME ? LATE_ARMED : LATE_GO;
    if (!g_late_state.compare_exchange_strong(from, point == WORKER_POOL_WORKER_CAME ? LATE_HELD : LATE_GONE)) return;
    if (point == WORKER_POOL_WORKER_CAME) late_state_becomes(LATE_GO);
}

long long queued_a_second_more(void)
{
    static long long queued;
    return queued += 1000000000;
}

TEST(WorkerPool, AWorkerLateFromARunTakesNoJobOfTheNext)
{
    enum { FEW = 8, MANY = 64, TRIES = 3, RUNS = TRIES * (WORKER_POOL_WINDOW + 1) };
    std::vector<std::atomic<int>> counts((size_t)RUNS * MANY);
    std::vector<int> jobs_of;
    auto check = [&](int run) {
        for (int i = 0; i < MANY; ++i)
            ASSERT_EQ(counts[(size_t)run * MANY + i].load(), i < jobs_of[(size_t)run] ? 1 : 0) << "run " << run << ", job " << i;
    };
    auto count_into = [](void *context, int index) { ((std::atomic<int> *)context)[index].fetch_add(1); };
    worker_pool_stop();
    worker_pool_set_queue_source(queued_a_second_more);
    worker_pool_set_point_hook(hold_late_worker);
    g_late_state = LATE_FREE;
    g_go_at_start = g_late_stuck = false;
    struct restore {   // also when an assertion leaves early, with worker 1 still held
        ~restore()
        {
            g_late_state = LATE_GO;
            worker_pool_stop();
            worker_pool_set_point_hook(nullptr);
            worker_pool_set_queue_source(nullptr);
            worker_pool_set_threads(1);
        }
    } restore;
    for (int t = 0; t < TRIES; ++t) {
        SCOPED_TRACE(testing::Message() << "try " << t);
        worker_pool_set_threads(4);
        for (int r = 0; r < WORKER_POOL_WINDOW; ++r) {
            const bool hold = r >= WORKER_POOL_WINDOW - WORKER_POOL_WINDOW_WAITS;
            if (hold) g_late_run = g_last_started + 1, g_late_state = LATE_ARMED;
            const int run = (int)jobs_of.size();
            jobs_of.push_back(FEW);
            worker_pool_run(FEW, count_into, &counts[(size_t)run * MANY]);
            ASSERT_NO_FATAL_FAILURE(check(run));
            if (!hold) continue;
            ASSERT_TRUE(late_state_becomes(LATE_HELD)) << "worker 1 came to run " << run;
            if (r == WORKER_POOL_WINDOW - 1) break;   // held into the next run
            g_late_state = LATE_GO;
            ASSERT_TRUE(late_state_becomes(LATE_GONE));
            g_late_state = LATE_FREE;
        }
        ASSERT_EQ(worker_pool_threads_used(), 3) << "the runs that waited on worker 1 cost a thread";
        const int run = (int)jobs_of.size();
        jobs_of.push_back(MANY);
        g_go_at_start = true;
        worker_pool_run(MANY, count_into, &counts[(size_t)run * MANY]);
        ASSERT_EQ(g_late_state.load(), LATE_GONE) << "worker 1 was let go as the run started";
        g_late_state = LATE_FREE;
        ASSERT_NO_FATAL_FAILURE(check(run));
    }
    EXPECT_FALSE(g_late_stuck.load());
    // No job ran after its run had returned.
    for (int run = 0; run < (int)jobs_of.size(); ++run) ASSERT_NO_FATAL_FAILURE(check(run));
}

// The start and end hooks run once on each worker, and stopping ends them all.
std::atomic<int> g_started, g_ended;
void on_start(void) { g_started.fetch_add(1); }
void on_end(void) { g_ended.fetch_add(1); }
void nothing(void *, int) {}

TEST(WorkerPool, HooksRunOnEachWorkerAndStopEndsThem)
{
    worker_pool_stop();
    g_started = g_ended = 0;
    worker_pool_thread_hooks(on_start, on_end);
    worker_pool_set_threads(4);
    worker_pool_run(64, nothing, nullptr);
    worker_pool_run(64, nothing, nullptr);
    worker_pool_stop();
    EXPECT_EQ(g_started.load(), 3);   // the caller is the fourth thread
    EXPECT_EQ(g_ended.load(), 3);
    worker_pool_thread_hooks(nullptr, nullptr);
    worker_pool_set_threads(1);
    EXPECT_GE(worker_pool_cores(), 1);
}

}   // namespace
