// ODE reports a dense-solver failure only as a message ("LCP internal error, s <= 0"), so the
// step counts the messages it raised (physics_guard's handler). The saved state is each body's
// pose, velocities and force accumulators: the contacts and motors of the tick are still in the
// world, so the second step sees the same rows. It is taken every tick although the second step
// is rare: ODE steps the world island by island and names no island in its message, so by the
// first message other islands are already moved and their state before the step is gone. The
// copy costs 1.2 % of the world step's time with 160 robots and 1.7 % with 20.
#include "bike/world_step.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "bike/bike_record.h"
#include "bike/physics_guard.h"

world_step_counts world_steps;

namespace {

struct body_state {
    dReal position[3], quaternion[4], linear[3], angular[3], force[3], torque[3];
};

// Per thread: grows to the largest field seen, then is reused.
thread_local std::vector<body_state> saved;

// The iterative solver shuffles its rows with ODE's one generator. The fallback takes it alone;
// a bike's own world (bike/bike_worlds.h: its data is its contact group) seeds it from the state
// it starts from, so that its second step is the same whichever other worlds fell back before
// it, on this thread or another. The shared world goes on with the generator's sequence.
std::mutex g_random;
thread_local bool t_random_held;
thread_local size_t t_saved_count;

unsigned long state_seed(void)
{
    unsigned long h = 1469598103934665603ul;
    if (t_saved_count == 0) return h;
    const unsigned char *p = (const unsigned char *)saved[0].position;
    for (size_t i = 0; i < sizeof saved[0].position; ++i) h = (h ^ p[i]) * 1099511628211ul;
    return h;
}

void copy3(const dReal *from, dReal *to)
{
    for (int k = 0; k < 3; ++k) to[k] = from[k];
}

void save(bike *const *bikes, int count)
{
    size_t n = 0;
    for (int i = 0; i < count; ++i)
        if (bikes[i]) n += BIKE_BODIES;
    if (saved.size() < n) saved.resize(n);
    t_saved_count = n;
    body_state *s = saved.data();
    for (int i = 0; i < count; ++i) {
        if (!bikes[i]) continue;
        for (dBodyID body : bikes[i]->bodies) {
            copy3(dBodyGetPosition(body), s->position);
            const dReal *q = dBodyGetQuaternion(body);
            for (int k = 0; k < 4; ++k) s->quaternion[k] = q[k];
            copy3(dBodyGetLinearVel(body), s->linear);
            copy3(dBodyGetAngularVel(body), s->angular);
            copy3(dBodyGetForce(body), s->force);
            copy3(dBodyGetTorque(body), s->torque);
            ++s;
        }
    }
}

void restore(bike *const *bikes, int count)
{
    const body_state *s = saved.data();
    for (int i = 0; i < count; ++i) {
        if (!bikes[i]) continue;
        for (dBodyID body : bikes[i]->bodies) {
            dBodySetPosition(body, s->position[0], s->position[1], s->position[2]);
            dBodySetQuaternion(body, s->quaternion);
            dBodySetLinearVel(body, s->linear[0], s->linear[1], s->linear[2]);
            dBodySetAngularVel(body, s->angular[0], s->angular[1], s->angular[2]);
            dBodySetForce(body, s->force[0], s->force[1], s->force[2]);
            dBodySetTorque(body, s->torque[0], s->torque[1], s->torque[2]);
            ++s;
        }
    }
}

}   // namespace

void world_step(dWorldID world, dReal step, bike *const *bikes, int count)
{
    physics_handlers_install();
    save(bikes, count);
    const long messages = physics_messages();
    const int faults = physics_call_faults();
    physics_step_begin(world);
    dWorldStep(world, step);
    if (physics_call_faults() != faults) return physics_step_end(world);   // physics_world_step says so
    if (physics_messages() == messages) return physics_step_end(world);
    __atomic_fetch_add(&world_steps.fallback, 1, __ATOMIC_RELAXED);
    restore(bikes, count);
    physics_step_begin(world);
    g_random.lock();
    t_random_held = true;
    const bool own = dWorldGetData(world) != nullptr;
    const unsigned long seed = dRandGetSeed();
    if (own) dRandSetSeed(state_seed());
    dWorldQuickStep(world, step);
    if (own) dRandSetSeed(seed);
    world_step_left();
    physics_step_end(world);
}

void world_step_left(void)
{
    if (!t_random_held) return;
    t_random_held = false;
    g_random.unlock();
}
