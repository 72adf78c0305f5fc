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
// ODE messages (the dense solver's "LCP internal error" among them) since start.
long physics_messages(void);
// Faults ODE met inside a posted part of a world step since start: that part was left, the rest
// of the step finished.
int  physics_call_faults(void);
// Before each step of world (world_step calls it).
void physics_step_begin(dWorldID world);

// ODE's handlers, and the world's own threading implementation (one that can be replaced after
// a fault outside the step's posted parts). physics_world_step calls it for a world it has not
// seen; the game's one world keeps both for the process, and what they hold stays reachable.
void physics_guard_init(dWorldID world);
// Before dWorldDestroy: the world lets go of the threading implementation, which is freed.
void physics_guard_free(dWorldID world);
// A new race: the bound on faults that stop the world's stepping starts again.
void physics_guard_new_race(void);

// 1 when the bike had to be re-placed (a pose not finite) or stopped (a speed, spin, force or
// torque not finite or beyond the limits above); says so in the log.
int  bike_guard_state(bike *b);
// world_step (bikes and count as it takes them) that comes back even when ODE meets an internal
// fault: 0 then, the fault logged; guard every bike before the next. A fault outside the step's
// posted parts costs a threading implementation: after 64 of those in one race the world is no
// longer stepped (0 every time) until physics_guard_new_race, rather than use more memory.
int  physics_world_step(dWorldID world, dReal step_seconds, bike *const *bikes = nullptr, int count = 0);
// How many faults ODE raised inside a world step since start (the tests read it).
int  physics_step_faults(void);
