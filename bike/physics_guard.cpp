// ODE's dError and dDebug never return: with a handler that returns, ODE aborts. Its internal
// assertions (a quaternion that cannot be normalised, say) fire in the middle of the step. This
// file is the one owner of ODE's handlers and of the world's threading implementation: every
// call the step posts to it runs through run_guarded, which marks where the handler may jump
// back to, so a fault leaves just that call. ODE counts it as a failed call, the rest of the
// step finishes and the implementation stays sound. What the jump leaves behind was measured on
// ODE 0.16: the bodies keep finite or NaN states and force accumulators, which the guard below
// calms. A fault outside any posted call jumps back to physics_world_step and leaves the
// implementation with a job it never finished, which asserts when destroyed: that one is set
// aside (never freed) and the world gets a new one. The guard before every step is what keeps
// the assertions from being reached in the first place.
//
// Each thread that steps a world has its own record below: the jump targets, the counts a step
// compares before and after, and the threading implementation the world is handed for the step
// and takes back after it. Worlds stepped side by side on several threads (a race gives every
// bike a world of its own) so never share a mark, a count or an implementation; what ODE keeps
// for a world between steps comes from a self-threaded implementation of the same kind whatever
// the thread. ODE 0.16's own pool, which steps the islands of one world side by side, does not
// ride to the bit: the same race parts after a few dozen ticks, and differently from run to run.
#include "bike/physics_guard.h"

#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <atomic>
#include <mutex>
#include <vector>

#include "bike/bike_create.h"
#include "bike/bike_record.h"
#include "bike/world_step.h"
#include "platform/log.h"

// The job records of a step that faulted are lost with the jump (80 bytes each, once per fault):
// the leak checker of the sanitizer build is told not to count what a world step allocates.
#if defined(__SANITIZE_ADDRESS__)
#define RL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RL_LEAK_CHECKED 1
#endif
#endif
#ifdef RL_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
static void leaks_uncounted(bool on) { on ? __lsan_disable() : __lsan_enable(); }
#else
static void leaks_uncounted(bool) {}
#endif

struct guarded_call {
    dThreadedCallFunction *call;
    void                  *context;
};
// Ten times what the step of 160 bikes in one world posts (333 at most, bunched at the start);
// past it a call is posted as it is, and a fault in it sets the implementation aside.
enum { GUARDED_CALLS_MAX = 4096 };

struct guard_thread {
    jmp_buf                    jump;         // physics_world_step, outside any posted call
    volatile int               stepping;
    jmp_buf                   *call_jump;    // the posted call running now
    long                       messages;     // ODE messages raised on this thread
    int                        call_faults;
    dThreadingImplementationID threading;
    dWorldID                   memory;       // holds the working memory a bike's own world borrows
    dThreadingFunctionsInfo    functions;    // ODE's own, with the posting guarded
    dThreadedCallPostFunction *ode_post;
    unsigned                   calls_used;
    guarded_call               calls[GUARDED_CALLS_MAX];
    guard_thread              *next;
};

// Made once per thread and kept for the process (a few threads), so that a record is never
// lost with its thread while ODE could still name it.
// A plain list, never destroyed: the leak checker looks after the static destructors have run.
static std::mutex                 g_lock;
static guard_thread              *g_threads;
static thread_local guard_thread *t_guard;

static guard_thread &here(void)
{
    if (!t_guard) {
        t_guard = new guard_thread();
        std::lock_guard<std::mutex> l(g_lock);
        t_guard->next = g_threads;
        g_threads = t_guard;
    }
    return *t_guard;
}

static std::atomic<int>  g_faults;
static std::atomic<long> g_messages;
static std::atomic<int>  g_guarded;
static std::once_flag    g_handlers_installed;   // worlds may first be stepped on several threads at once

// Faults outside a posted call, this race: past the bound the worlds stand still until the next.
enum { SET_ASIDE_PER_RACE = 64 };
static std::vector<dThreadingImplementationID> g_set_aside;   // kept reachable, never freed
static std::atomic<int>           g_set_aside_this_race;

static void log_ode(const char *kind, int number, const char *format, va_list ap)
{
    char text[400];
    vsnprintf(text, sizeof text, format, ap);
    kubl_log_printf("ODE %s %d: %s\n", kind, number, text);
}

static void on_fault(int number, const char *format, va_list ap)
{
    log_ode("fault", number, format, ap);
    guard_thread *g = t_guard;
    if (jmp_buf *call = g ? g->call_jump : nullptr) {
        g->call_jump = nullptr;
        longjmp(*call, 1);
    }
    if (g && g->stepping) {
        g->stepping = 0;
        longjmp(g->jump, 1);
    }
    kubl_log_printf("ODE fault outside the world step: the game cannot go on\n");
}

// Warnings such as the dense solver's "LCP internal error": the first few and then a sample.
static void on_message(int number, const char *format, va_list ap)
{
    here().messages += 1;
    const long n = g_messages.fetch_add(1) + 1;
    if (n <= 20 || n % 1000 == 0) log_ode("message", number, format, ap);
    if (n == 20) kubl_log_printf("ODE messages after this one: every 1000th\n");
}

void physics_handlers_install(void)
{
    std::call_once(g_handlers_installed, [] {
        dSetErrorHandler(on_fault);
        dSetDebugHandler(on_fault);
        dSetMessageHandler(on_message);
    });
}

long physics_messages(void) { return here().messages; }
int  physics_call_faults(void) { return here().call_faults; }

static int run_guarded(void *context, dcallindex_t index, dCallReleaseeID releasee)
{
    const guarded_call *c = (const guarded_call *)context;
    guard_thread &g = here();
    jmp_buf *const outer = g.call_jump;   // a call may run others while it waits for them
    jmp_buf mark;
    if (setjmp(mark)) {
        g.call_jump = outer;
        ++g.call_faults;
        return 0;
    }
    g.call_jump = &mark;
    const int done = c->call(c->context, index, releasee);
    g.call_jump = outer;
    return done;
}

static void post_guarded(dThreadingImplementationID impl, int *out_fault, dCallReleaseeID *out_releasee,
                         ddependencycount_t dependencies, dCallReleaseeID dependent, dCallWaitID wait,
                         dThreadedCallFunction *call, void *context, dcallindex_t index, const char *name)
{
    guard_thread &g = here();
    if (g.calls_used < GUARDED_CALLS_MAX) {
        g.calls[g.calls_used] = {call, context};
        call = run_guarded;
        context = &g.calls[g.calls_used++];
    }
    g.ode_post(impl, out_fault, out_releasee, dependencies, dependent, wait, call, context, index, name);
}

static void own_threading(guard_thread &g)
{
    g.threading = dThreadingAllocateSelfThreadedImplementation();
    g.functions = *dThreadingImplementationGetFunctions(g.threading);
    g.ode_post = g.functions.post_call;
    g.functions.post_call = post_guarded;
}

// A bike's own world (its data set: bike/bike_worlds.h) steps in the thread's one working
// memory rather than a memory of its own: a race's worlds then step in a few blocks that stay in
// the cache rather than one for each bike.
static bool borrows_memory(dWorldID world) { return dWorldGetData(world) != nullptr; }

void physics_step_begin(dWorldID world)
{
    guard_thread &g = here();
    g.calls_used = 0;
    if (!g.threading) own_threading(g);
    dWorldSetStepThreadingImplementation(world, nullptr, nullptr);
    dWorldSetStepThreadingImplementation(world, &g.functions, g.threading);
    if (borrows_memory(world)) {
        if (!g.memory) g.memory = dWorldCreate();
        dWorldUseSharedWorkingMemory(world, nullptr);
        dWorldUseSharedWorkingMemory(world, g.memory);
    }
}

void physics_step_end(dWorldID world)
{
    dWorldSetStepThreadingImplementation(world, nullptr, nullptr);
    if (borrows_memory(world)) dWorldUseSharedWorkingMemory(world, nullptr);
}

void physics_guard_init(dWorldID world)
{
    physics_handlers_install();
    here();
}

void physics_guard_free(dWorldID world)
{
    if (world) dWorldSetStepThreadingImplementation(world, nullptr, nullptr);
    physics_guard_thread_end();
}

void physics_guard_thread_end(void)
{
    guard_thread *g = t_guard;
    if (!g) return;
    if (g->memory) dWorldDestroy(g->memory);
    g->memory = nullptr;
    if (g->threading) dThreadingFreeImplementation(g->threading);
    g->threading = nullptr;
}

void physics_guard_new_race(void) { g_set_aside_this_race = 0; }

int physics_world_step(dWorldID world, dReal step_seconds, bike *const *bikes, int count)
{
    physics_handlers_install();
    if (g_set_aside_this_race >= SET_ASIDE_PER_RACE) return 0;
    guard_thread &g = here();
    const int call_faults = g.call_faults;
    if (setjmp(g.jump)) {
        leaks_uncounted(false);
        world_step_left();
        g.call_jump = nullptr;
        ++g_faults;
        kubl_log_printf("ODE left the world step after a fault: the bikes are calmed and the race goes on\n");
        // Each such fault costs a threading implementation (about 130 kB): past the bound the
        // worlds stand still rather than the memory grow every tick, until the next race.
        {
            std::lock_guard<std::mutex> l(g_lock);
            g_set_aside.push_back(g.threading);
        }
        g.threading = nullptr;
        physics_step_end(world);
        if (++g_set_aside_this_race == SET_ASIDE_PER_RACE)
            kubl_log_printf("ODE faulted %d times in this race: the world is stepped again in the next\n",
                            SET_ASIDE_PER_RACE);
        return 0;
    }
    leaks_uncounted(true);
    g.stepping = 1;
    world_step(world, step_seconds, bikes, count);
    g.stepping = 0;
    leaks_uncounted(false);
    if (g.call_faults == call_faults) return 1;
    ++g_faults;
    kubl_log_printf("ODE left a part of the world step after a fault: the bikes are calmed and the race goes on\n");
    return 0;
}

int physics_step_faults(void) { return g_faults; }

static bool finite3(const dReal *v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
// |v| <= limit. The square settles it without a root when well inside (the usual case): the root
// of a square no larger than limit², itself exact, is no larger than limit.
static bool within(const dReal *v, double limit)
{
    const double s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    return s <= limit * limit || std::sqrt(s) <= limit;
}

static bool pose_sound(dBodyID body)
{
    const dReal *q = dBodyGetQuaternion(body);
    const double n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    return finite3(dBodyGetPosition(body)) && std::isfinite(n) && n > 1e-12;
}

static bool motion_sound(dBodyID body)
{
    const dReal *v = dBodyGetLinearVel(body), *w = dBodyGetAngularVel(body);
    const dReal *f = dBodyGetForce(body), *t = dBodyGetTorque(body);
    return finite3(v) && finite3(w) && finite3(f) && finite3(t) && within(v, BIKE_SPEED_MAX_FPS) &&
           within(w, BIKE_SPIN_MAX_RAD_S);
}

int bike_guard_state(bike *b)
{
    if (!b) return 0;
    bool posed = true, moving = true;
    for (dBodyID body : b->bodies) {
        posed = posed && pose_sound(body);
        moving = moving && motion_sound(body);
    }
    if (posed && moving) return 0;

    if (!posed) {
        // Upright at rest where the frame was, or where any body still is, or at the rest place.
        const float *frame_rest = bike_rest_position(b->info, BODY_FRAME);
        double at[3] = {frame_rest[0], frame_rest[1], frame_rest[2]};
        for (int i = 0; i < BIKE_BODIES; ++i) {
            const dReal *p = dBodyGetPosition(b->bodies[i]);
            if (!finite3(p) || std::fabs(p[0]) > 1e7 || std::fabs(p[1]) > 1e7 || std::fabs(p[2]) > 1e7) continue;
            const float *r = bike_rest_position(b->info, i);
            for (int k = 0; k < 3; ++k) at[k] = p[k] - r[k] + frame_rest[k];
            break;
        }
        static const dMatrix3 identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        for (int i = 0; i < BIKE_BODIES; ++i) {
            const float *r = bike_rest_position(b->info, i);
            dBodySetPosition(b->bodies[i], at[0] + r[0] - frame_rest[0], at[1] + r[1] - frame_rest[1],
                             at[2] + r[2] - frame_rest[2]);
            dBodySetRotation(b->bodies[i], identity);
        }
    }
    for (dBodyID body : b->bodies) {
        dBodySetLinearVel(body, 0, 0, 0);
        dBodySetAngularVel(body, 0, 0, 0);
        dBodySetForce(body, 0, 0, 0);
        dBodySetTorque(body, 0, 0, 0);
    }
    const int guarded = ++g_guarded;
    if (guarded <= 20 || guarded % 1000 == 0)
        kubl_log_printf("Bike %s before the world step: %s\n", posed ? "moving beyond any bike" : "pose not finite",
                        posed ? "stopped" : "re-placed upright");
    return 1;
}
