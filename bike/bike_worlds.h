// bike/bike_worlds.h — where a bike's bodies live, and the step of a race's worlds. Nothing
// joins two bikes: the track's objects are shapes without bodies, and bike-bike contacts are
// one-sided (shape_contact_per_body). So each bike of a race can live in a world of its own,
// with a contact group of its own, and the worlds can be stepped side by side on the worker
// pool. Each world's step reads and writes that world alone, and ODE builds a bike's islands in
// its own world as it built them in one shared world: the race is the same to the bit at any
// thread count.
#pragma once
#include <ode/ode.h>

struct bike;

// 1: bike_create gives each new bike a world of its own, made with physics_world's settings (a
// race's worlds). 0 (the start): every bike in physics_world, as a rig of bikes meeting through
// joints between them needs.
extern int bike_worlds_apart;

// The world a body lives in, and the group its contacts of this tick go into: the bike's own,
// or contact_group in physics_world.
inline dWorldID body_world(dBodyID body) { return dBodyGetWorld(body); }
dJointGroupID body_contacts(dBodyID body);

// Called by bike_create and bike_destroy: the bike's world, made or taken. Bodies and joints
// are made in b->world.
void bike_world_make(bike *b);
void bike_world_free(bike *b);

// Drops every contact of the tick: contact_group's and the bikes' own.
void bikes_contacts_empty(bike *const *bikes, int count);

// The race's threads: 0 chooses from the machine's cores (race_threads_default); 1 steps every
// world on the race's thread. A field of fewer than RACE_THREADS_MIN_BIKES worlds is stepped on
// the race's thread whatever the count: waking workers costs more than they save there.
enum { RACE_THREADS_MIN_BIKES = 8, RACE_THREADS_AUTO_MAX = 4 };
void race_threads_set(int threads);
// The threads the race uses now: the count set (1..WORKER_POOL_MAX), or fewer while the pool
// finds some of them not running (worker_pool_threads_used). The contacts and the riders'
// steps go side by side only with more than one; the world step always asks the pool, whose
// runs tell it when to try more threads again.
int  race_threads(void);
int  race_threads_default(void);    // the machine's cores, at most RACE_THREADS_AUTO_MAX
// Gives each worker thread ODE's per-thread data as it starts, and lets it go as it ends (the
// worker pool's thread hooks). hooks_install calls it.
void bike_worlds_register(void);

// bike_terrain_collide of each bike of list into results, side by side on the race's threads
// when every bike has a world of its own: each bike's ground contacts then touch that bike and
// its world alone. Bikes in physics_world share its contact group and are collided one by one.
void bikes_terrain_collide(bike *const *list, int count, int *results);

// The world step of a tick for bikes (count entries, nulls skipped): physics_world with the
// bikes that live in it, on the calling thread, and each bike with a world of its own, side by
// side on the race's threads, its contacts dropped after its step (contact_group's are left). Each bike is guarded (bike_guard_state) just before its world's
// step, on the thread that steps it: a bike's guard touches that bike alone. 0 when ODE faulted in any (physics_world_step); every bike is then
// to be guarded again. stepped, unless null, is called for each bike with a world of its own
// as its step ends, on the thread that stepped it: what is read of a bike after the step is then
// read where its bodies are still in the cache.
int  bikes_world_step(bike *const *bikes, int count, dReal step_seconds, void (*stepped)(bike *b));
