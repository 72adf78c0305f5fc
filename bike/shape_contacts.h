// bike/shape_contacts.h — touches between sphere sets: a bike part against a track object or
// another bike's part, and a shape against a wheel's tyre.
//
// Every routine takes a mode per pair: -1 tests only (the report is filled, nothing acts),
// 0 makes one contact joint per touching sphere pair in the step's contact group, any other
// value pushes both bodies apart with a damped spring force directly.
//
// A fourth mode, SHAPE_CONTACT_FIND, only finds: each touching sphere pair (and each wheel's set
// of touches) goes on the calling thread's tape, and shape_contacts_make later makes them with
// the mode then known, on one thread, exactly as the finding calls would have with that mode.
// Finding writes nothing but the tape, so it can run side by side.
#pragma once
#include <climits>
#include <ode/ode.h>

struct bike;
struct shape;
struct shape_sphere;
struct wheel_record;

// Laid out like the contact fields of a wheel_record, so it can be copied over them.
struct contact_report {
    float point[3];
    float velocity[3];      // of the first sphere's body at the point; zero without one
    float normal[3];        // unit, from the first sphere toward the second
    float depth;
    dJointFeedback feedback;   // always zero
};

// Multiplies the friction of the contact joints (mode 0) made: 1, but 0 while the bike-bike
// pass collides two bikes. With friction a bike leaning on another rode along glued to its side.
extern float shape_contact_friction_scale;
// 1 while the bike-bike pass collides two bikes, else 0: each touching sphere pair of mode 0 then
// becomes one joint on each body, against the other body's motion along the normal, softened by
// its inverse mass there and without friction, instead of one joint between both. Joined, two
// bikes are one system of the world step, whose dense solver costs about eight times one bike's.
extern int shape_contact_per_body;

enum { SHAPE_CONTACT_FIND = INT_MIN };

// Where the calling thread's tape ends: the next touch found goes there.
int  shape_contacts_tape_end(void);
// Empties every thread's tape.
void shape_contacts_tapes_clear(void);
// The touches [begin, end) of thread's tape made with mode (-1, 0 or a force mode), in order:
// the joints, forces and wheel contacts the finding calls would have made with it.
void shape_contacts_make(int thread, int begin, int end, int mode);
// The same, acting on bike b's bodies alone: its joints, the forces on its bodies and its
// wheels' contacts, in the order shape_contacts_make makes them. Bikes in worlds of their own can
// each make their share on a thread of its own.
void shape_contacts_make_for(const bike *b, int thread, int begin, int end, int mode);

// 1 when the spheres overlap (strictly). Either body may be null.
int sphere_sphere_contact(const shape_sphere *a, dBodyID body_a, const shape_sphere *b,
                          dBodyID body_b, int mode, contact_report *report);

// Positions are 3 floats, rotations 3x3 floats row by row. 1 when any sphere pair touches.
int shape_vs_shape_contacts(shape *a, dBodyID body_a, const float position_a[3],
                            const float rotation_a[9], shape *b, dBodyID body_b,
                            const float position_b[3], const float rotation_b[9], int mode);

// A shape against the tyre of a wheel. A wheel without ground contact this tick takes the
// deepest touch as its contact. 1 when any sphere touches the tube.
int shape_vs_wheel_contacts(shape *s, dBodyID body, const float position[3],
                            const float rotation[9], wheel_record *wheel, int mode);

// The same two tests for a caller that meets one shape with many at one pose: *placed (null:
// always place) says the shape's world centres already hold this pose, and is set once they do.
// With b_placed, b_box (or null) keeps the box of b's placed spheres from its first test at this
// pose for the next ones; it starts with ready 0. With a_placed and b_placed (two instances), a
// ready a_holds, a box known to hold a's spheres at this pose, that lies apart from b's box
// settles the test before a is placed.
struct placed_box_cache { int ready; float lo[3], hi[3]; };
int shape_vs_shape_contacts_once(shape *a, dBodyID body_a, const float position_a[3], const float rotation_a[9],
                                 int *a_placed, shape *b, dBodyID body_b, const float position_b[3],
                                 const float rotation_b[9], int *b_placed, int mode,
                                 placed_box_cache *b_box = nullptr, const placed_box_cache *a_holds = nullptr);
int shape_vs_wheel_contacts_once(shape *s, dBodyID body, const float position[3], const float rotation[9],
                                 int *placed, wheel_record *wheel, int mode);
