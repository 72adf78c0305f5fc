// bike/world_step.h — the physics world's step of one tick: ODE's dense solver, as exact as the
// rows it is given. On a row set it cannot solve it leaves every constraint force it has not
// reached at zero; the step is then made again from the same state with the iterative solver.
#pragma once
#include <ode/ode.h>

struct bike;

// Counted only when it happens: a count every step made 4 threads share one line per step.
struct world_step_counts {
    long fallback;    // world steps the dense solver gave up on and the iterative one made again
};
extern world_step_counts world_steps;

// Steps world by step seconds. bikes (count entries, null entries skipped) hold every body of
// the world: their state is what a repeated step starts from.
// Worlds that share no body may be stepped on several threads at once.
void world_step(dWorldID world, dReal step, bike *const *bikes, int count);
// After a fault left world_step by a jump: lets go of what the step held.
void world_step_left(void);
