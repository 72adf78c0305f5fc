// racing/autopilot_internal.h — what the robot's driving files share: the path as an array, its
// samples with indices held to the path, and small arithmetic.
#pragma once
#include <cmath>

#include "bike/bike_record.h"
#include "racing/race.h"
#include "platform/maths.h"

namespace autopilot_detail {

inline void frame_position(bike *b, float out[3])
{
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    out[0] = (float)p[0], out[1] = (float)p[1], out[2] = (float)p[2];
}

inline float frame_speed(bike *b)
{
    const dReal *v = dBodyGetLinearVel(b->bodies[BODY_FRAME]);
    return (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The frame's forward axis in world terms (the bike faces -z in its own coordinates).
inline void frame_forward(bike *b, float out[3])
{
    const dReal *r = dBodyGetRotation(b->bodies[BODY_FRAME]);
    out[0] = (float)-r[2], out[1] = (float)-r[6], out[2] = (float)-r[10];
}

// The horizontal unit heading of the frame; 0 when the frame stands on its nose or tail.
inline int frame_heading(bike *b, float out[2])
{
    float f[3];
    frame_forward(b, f);
    const float l = std::sqrt(f[0] * f[0] + f[2] * f[2]);
    if (!(l > 1e-3f)) return 0;
    out[0] = f[0] / l, out[1] = f[2] / l;
    return 1;
}

// Rider o's frame position, speed and velocity, as autopilot_field_take read them when it is
// the rider of slot s, else from its bodies. Side by side, another rider's bodies sit in the
// cache of the thread that stepped its world: a robot reading them for every rider near it paid
// a miss for each.
void field_position(int s, bike *o, float out[3]);
float field_speed(int s, bike *o);
void field_velocity(int s, bike *o, float out[3]);
// The slots a scan of other riders visits, ascending: those holding a rider when
// autopilot_field_take ran this tick (no rider joins or leaves within the robots' steps), else
// all 160. Slots may still be empty.
int field_slots(const int **slots);
// Another rider's finish, fall (crash counter above 0) and gate index as the robot self reads
// them: within self's step while the riders step side by side, as one thread stepping the riders
// in slot order would see them; as they stand otherwise. s is o's slot, as the scans have it: o's
// own record is not read for it.
int field_finished(const bike *self, int s, bike *o);
int field_down(const bike *self, int s, bike *o);
int field_gate_index(const bike *self, int s, bike *o);

// Whether another rider's frame is within r ft of X (level).
int rider_within(bike *b, const float X[3], float r);

inline line_sample *path(bike *b) { return (line_sample *)b->line_record.items; }
inline int path_count(const bike *b) { return b->line_record.count; }

// Sample i of a non-empty path, i held to 0 .. count - 1.
inline const line_sample &sample(bike *b, int i) { return path(b)[clampi(i, 0, path_count(b) - 1)]; }

// The path's position at a fractional index, between neighbouring samples.
inline void path_point(bike *b, float f, float out[3])
{
    const int n = path_count(b);
    if (!(f > 0)) f = 0;
    if (f > (float)(n - 1)) f = (float)(n - 1);
    const int i = (int)f;
    const float w = f - (float)i;
    const line_sample &a = sample(b, i), &c = sample(b, i + 1);
    out[0] = a.x + (c.x - a.x) * w;
    out[1] = a.y + (c.y - a.y) * w;
    out[2] = a.z + (c.z - a.z) * w;
}

// The frame's angular velocity in its own coordinates: x pitch (positive raises the front),
// z roll.
inline void frame_spin(bike *b, dVector3 out)
{
    const dReal *w = dBodyGetAngularVel(b->bodies[BODY_FRAME]);
    dBodyVectorFromWorld(b->bodies[BODY_FRAME], w[0], w[1], w[2], out);
}

// The lean command's gain, per radian of lean error. At twice this our bikes weave on the
// straights (the command asks for more roll than the few degrees of steering lock at speed
// give) and the weave grows under braking until the bike falls.
constexpr float lean_gain = 2;

// The counter-steer that turns the roll rate wz toward the commanded rate e: none within
// 0.125 rad/s of it, then 4 per rad/s of steer input (not yet held to -1..1).
inline float counter_steer(float e, float wz)
{
    const float d = clampf(e - wz, -0.125f, 0.125f);
    return 4 * (wz - (e - d));
}

}   // namespace autopilot_detail
