// Bikes in worlds of their own, stepped side by side. The settings a new world copies are all
// that ODE lets a world be set with; bodies take their defaults from their world when made, so
// the world is set before any body is.
#include "bike/bike_worlds.h"

#include "bike/bike.h"
#include "bike/bike_record.h"
#include "bike/physics_guard.h"
#include "platform/game_constants.h"
#include "platform/worker_pool.h"
#include "shell/run_records.h"

int bike_worlds_apart;

dJointGroupID body_contacts(dBodyID body)
{
    // bike_world_make stores a bike's own contact group as its world's data; a world with no data
    // set gives null here and so falls back to contact_group.
    void *own = dWorldGetData(dBodyGetWorld(body));
    return own ? (dJointGroupID)own : contact_group;
}

// Each setting is read from one world and written to the other with one ODE getter and setter
// pair; gravity is read into a vector first because ODE hands it back that way.
static void copy_settings(dWorldID to, dWorldID from)
{
    dVector3 g;
    dWorldGetGravity(from, g);
    dWorldSetGravity(to, g[0], g[1], g[2]);
    dWorldSetERP(to, dWorldGetERP(from));
    dWorldSetCFM(to, dWorldGetCFM(from));
    dWorldSetQuickStepNumIterations(to, dWorldGetQuickStepNumIterations(from));
    dWorldSetQuickStepW(to, dWorldGetQuickStepW(from));
    dWorldSetContactMaxCorrectingVel(to, dWorldGetContactMaxCorrectingVel(from));
    dWorldSetContactSurfaceLayer(to, dWorldGetContactSurfaceLayer(from));
    dWorldSetAutoDisableLinearThreshold(to, dWorldGetAutoDisableLinearThreshold(from));
    dWorldSetAutoDisableAngularThreshold(to, dWorldGetAutoDisableAngularThreshold(from));
    dWorldSetAutoDisableAverageSamplesCount(to, dWorldGetAutoDisableAverageSamplesCount(from));
    dWorldSetAutoDisableSteps(to, dWorldGetAutoDisableSteps(from));
    dWorldSetAutoDisableTime(to, dWorldGetAutoDisableTime(from));
    dWorldSetAutoDisableFlag(to, dWorldGetAutoDisableFlag(from));
    dWorldSetLinearDampingThreshold(to, dWorldGetLinearDampingThreshold(from));
    dWorldSetAngularDampingThreshold(to, dWorldGetAngularDampingThreshold(from));
    dWorldSetLinearDamping(to, dWorldGetLinearDamping(from));
    dWorldSetAngularDamping(to, dWorldGetAngularDamping(from));
    dWorldSetMaxAngularSpeed(to, dWorldGetMaxAngularSpeed(from));
}

void bike_world_make(bike *b)
{
    // Cleared first, so a bike left in physics_world has null contacts, which every function here
    // reads as "lives in the shared world".
    b->contacts = nullptr;
    b->world = physics_world;
    if (!bike_worlds_apart) return;
    b->world = dWorldCreate();
    // With no physics_world to copy, only gravity is set, and every other setting keeps ODE's
    // default.
    if (physics_world) copy_settings(b->world, physics_world);
    else dWorldSetGravity(b->world, 0, -GRAVITY_FPS2, 0);   // as start-up sets the race's
    // Stored as the world's data so that body_contacts finds the group from any body of the bike.
    b->contacts = dJointGroupCreate(0);
    dWorldSetData(b->world, b->contacts);
}

void bike_world_free(bike *b)
{
    // A bike in physics_world owns neither world nor group; a second call also returns here, since
    // contacts is cleared below.
    if (!b->contacts) return;
    dJointGroupDestroy(b->contacts);
    dWorldDestroy(b->world);
    b->contacts = nullptr;
    b->world = nullptr;
}

void bikes_contacts_empty(bike *const *bikes, int count)
{
    // contact_group may be null; null bikes and bikes without a group of their own are skipped.
    if (contact_group) dJointGroupEmpty(contact_group);
    for (int i = 0; i < count; ++i)
        if (bikes[i] && bikes[i]->contacts) dJointGroupEmpty(bikes[i]->contacts);
}

static int g_threads_setting;
// The resolved count, 1 until race_threads_set is called.
static int g_threads = 1;

static void worker_start(void) { dAllocateODEDataForThread(dAllocateMaskAll); }

void bike_worlds_register(void) { worker_pool_thread_hooks(worker_start, physics_guard_thread_end); }

int race_threads_default(void)
{
    const int cores = worker_pool_cores();
    // With RACE_THREADS_AUTO_MAX at 4, a machine with 8 cores gets 4 threads and one with 2 cores
    // gets 2.
    return cores < RACE_THREADS_AUTO_MAX ? cores : RACE_THREADS_AUTO_MAX;
}

void race_threads_set(int threads)
{
    g_threads_setting = threads;
    // 0 or a negative count takes the default, and a count above WORKER_POOL_MAX is cut to it; a
    // request for 3 stays 3.
    g_threads = threads <= 0 ? race_threads_default() : threads > WORKER_POOL_MAX ? WORKER_POOL_MAX : threads;
    worker_pool_set_threads(g_threads);
}

int race_threads(void)
{
    // The pool may be running fewer threads than were set, so the smaller of the two is reported.
    const int used = worker_pool_threads_used();
    return used < g_threads ? used : g_threads;
}

enum { STEP_LIST_MAX = RIDER_SLOTS };

// Shared with step_own through the pool's context; each run writes only its own index of stepped.
// Like the shared list in bikes_world_step it is static, so only one world step may run at a time.
struct own_worlds {
    bike *bikes[STEP_LIST_MAX];
    int   stepped[STEP_LIST_MAX];
    dReal step;
    void (*after)(bike *);
};
static own_worlds g_own;

// One bike's world: its guard, its step and the dropping of its contacts touch that world alone.
static void step_own(void *context, int i)
{
    own_worlds &w = *(own_worlds *)context;
    bike *b = w.bikes[i];
    bike_guard_state(b);
    // The bike is the step's only list entry; the result, 0 on an ODE fault, is kept per index and
    // combined only after every step has returned.
    w.stepped[i] = physics_world_step(b->world, w.step, &w.bikes[i], 1);
    // Emptied right after the step, so the next tick's collision starts with an empty group.
    dJointGroupEmpty(b->contacts);
    if (w.after) w.after(b);
}

struct ground_pass {
    bike *const *list;
    int         *results;
};

static void ground_one(void *context, int i)
{
    const ground_pass &g = *(const ground_pass *)context;
    // Each index writes only its own results entry.
    g.results[i] = bike_terrain_collide(g.list[i]);
}

// Bikes sharing physics_world share its contact group: their contacts are made one by one.
static int worlds_own(bike *const *list, int count)
{
    // One bike in physics_world makes the whole list go one by one.
    for (int i = 0; i < count; ++i)
        if (!list[i]->contacts) return 0;
    return 1;
}

void bikes_terrain_collide(bike *const *list, int count, int *results)
{
    ground_pass g = {list, results};
    // Every entry of list is read, so none may be null. Ten bikes with one of them in
    // physics_world still run serially.
    if (count < RACE_THREADS_MIN_BIKES || g_threads <= 1 || !worlds_own(list, count)) {
        for (int i = 0; i < count; ++i) ground_one(&g, i);
        return;
    }
    worker_pool_run(count, ground_one, &g);
}

int bikes_world_step(bike *const *bikes, int count, dReal step_seconds, void (*stepped)(bike *b))
{
    static bike *shared[STEP_LIST_MAX];
    int in_shared = 0, own = 0, ok = 1;
    for (int i = 0; i < count; ++i) {
        bike *b = bikes[i];
        if (!b) continue;
        // Bikes in physics_world are guarded here, on the calling thread, and gathered for the one
        // shared step.
        if (!b->contacts) {
            bike_guard_state(b);
            if (in_shared < STEP_LIST_MAX) shared[in_shared++] = b;
        } else if (own < STEP_LIST_MAX) {
            g_own.bikes[own++] = b;
        } else {   // more bikes than a race has slots: stepped here, one by one
            bike_guard_state(b);
            ok &= physics_world_step(b->world, step_seconds, &b, 1);
            dJointGroupEmpty(b->contacts);
        }
    }
    // physics_world is stepped when it holds listed bikes or when no bike has a world of its own,
    // so a call with count 0 still steps it.
    if (physics_world && (in_shared > 0 || own == 0))
        ok &= physics_world_step(physics_world, step_seconds, shared, in_shared);
    g_own.step = step_seconds;
    g_own.after = stepped;
    // With fewer own worlds than RACE_THREADS_MIN_BIKES, or a single thread, the same step_own
    // runs in order on this thread.
    if (own < RACE_THREADS_MIN_BIKES || g_threads <= 1) {
        for (int i = 0; i < own; ++i) step_own(&g_own, i);
    } else {
        worker_pool_run(own, step_own, &g_own);
    }
    // ok ends 0 if any world's step, shared or own, faulted.
    for (int i = 0; i < own; ++i) ok &= g_own.stepped[i];
    return ok;
}
