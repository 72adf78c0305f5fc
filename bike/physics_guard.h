// bike/physics_guard.h — ODE never ends a race. Before each world step a bike whose bodies are
// not finite, or move beyond what any bike can, is re-placed or stopped; should ODE still meet
// a fault inside the step, its handler leaves the step and the race goes on from a calmed world.
#pragma once
#include <ode/ode.h>

struct bike;

constexpr double BIKE_SPEED_MAX_FPS = 1000;   // no bike body is this fast: a fault or a teleport
constexpr double BIKE_SPIN_MAX_RAD_S = 4000;

// Installs ODE's error, debug and message handlers, once for the process: this file owns them,
// and nothing else sets or swaps them.
void physics_handlers_install(void);
// ODE messages (the dense solver's "LCP internal error" among them) raised on the calling
// thread since it started: a step compares the count before and after.
long physics_messages(void);
// Faults ODE met inside a posted part of a world step on the calling thread since it started:
// that part was left, the rest of the step finished.
int  physics_call_faults(void);
// Before and after each step of world (world_step calls them): the world is lent the calling
// thread's threading implementation for the step (one that can be replaced after a fault
// outside the step's posted parts), and holds none between steps.
void physics_step_begin(dWorldID world);
void physics_step_end(dWorldID world);

// ODE's handlers, and the calling thread's record. physics_world_step makes both when missing.
void physics_guard_init(dWorldID world);
// Before dWorldDestroy: the calling thread's threading implementation is freed (the next step
// on this thread makes another).
void physics_guard_free(dWorldID world);
// As a thread that stepped worlds ends: its threading implementation is freed.
void physics_guard_thread_end(void);
// A new race: the bound on faults that stop the world's stepping starts again.
void physics_guard_new_race(void);

// 1 when the bike had to be re-placed (a pose not finite) or stopped (a speed, spin, force or
// torque not finite or beyond the limits above); says so in the log.
int  bike_guard_state(bike *b);
// world_step (bikes and count as it takes them) that comes back even when ODE meets an internal
// fault: 0 then, the fault logged; guard every bike before the next. Worlds that share no body
// may be stepped by it on several threads at once. A fault outside the step's
// posted parts costs a threading implementation: after 64 of those in one race no world is
// stepped any more (0 every time) until physics_guard_new_race, rather than use more memory.
int  physics_world_step(dWorldID world, dReal step_seconds, bike *const *bikes = nullptr, int count = 0);
// How many faults ODE raised inside a world step since start (the tests read it).
int  physics_step_faults(void);
