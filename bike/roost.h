// bike/roost.h — dirt thrown by the wheels: flung back off a spinning tyre and sprayed to both
// sides of a sliding contact, as the surface tile under the contact says.
#pragma once

struct wheel_record;
struct bike;
struct roost_type;

// With reuse the wheel's contact from this tick's ground pass is used; otherwise it is found
// afresh (a wheel in the air gets depth 0). budget caps each emitter's particles this tick; the
// fling arc never exceeds arc_limit (rad).
void bike_roost_emit(wheel_record *w, int reuse, int budget, float arc_limit);
// Both wheels' dirt for one tick, within the particle rate setting.
void bike_spawn_wheel_particles(bike *b, int reuse);

// The dirt thrown, in the order thrown, until the race step launches it as the race's flying
// dirt after each rider's wheels (racing/particles.h particles_launch_roost). It holds as many
// as the particle pool: what a full outbox drops, the pool could not have taken either.
struct roost_request {
    float position[3];   // ft
    float velocity[3];   // ft/s
    const roost_type *style;
};
enum { ROOST_OUTBOX_MAX = 2000 };
struct roost_outbox_record {
    roost_request requests[ROOST_OUTBOX_MAX];
    int count;
};
extern roost_outbox_record roost_outbox;
