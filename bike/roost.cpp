// Roost: each tile lists up to four emitters; kind 1 flings dirt off the tyre within an arc that
// narrows as the wheel spins up, kind 2 sprays it to both sides of the contact.
#include "bike/roost.h"
#include "platform/maths.h"

#include <algorithm>
#include <cmath>

#include "bike/bike_record.h"
#include "bike/ground_contact.h"
#include "data/util.h"
#include "shell/globals.h"
#include "shell/race_clock.h"
#include "terrain/field.h"

// Turns wheel ground contact into dirt particle requests queued in roost_outbox.
// bike_spawn_wheel_particles draws a per-call budget from the roost frequency setting and calls
// bike_roost_emit for each wheel. That call refreshes or reuses the wheel's contact and walks the
// emitters listed for the tile under it, drawing a particle count for each and passing it to spray
// or fling. Both spread their particles up to one tick along their paths and add random jitter to
// their velocities, and spawn appends requests until the outbox is full.
roost_outbox_record roost_outbox;

static void spawn(const float position[3], const float velocity[3], const roost_type *style)
{
    // Requests past ROOST_OUTBOX_MAX are dropped without notice, so count never exceeds the
    // maximum.
    if (roost_outbox.count >= ROOST_OUTBOX_MAX) return;
    roost_request &r = roost_outbox.requests[roost_outbox.count++];
    for (int k = 0; k < 3; ++k) {
        r.position[k] = position[k];
        r.velocity[k] = velocity[k];
    }
    r.style = style;
}

static float uniform(void) { return (float)(random_next() >> 8) * (1.0f / 16777216); }

// The tile of the tile-map cell nearest the point.
static int roost_tile(const terrain_field *t, const float p[3])
{
    const int tile = terrain_tile_nearest(t, p[0], p[2]);
    // A negative tile index falls back to tile 0's emitters.
    return tile < 0 ? 0 : tile;
}

static void spray(const wheel_record *w, const roost_type &e, int n)
{
    const dReal *wv = dBodyGetLinearVel(w->body);
    const float *normal = w->contact_normal;
    float v[3] = {(float)wv[0], (float)wv[1], (float)wv[2]};
    const float along = dot3(v, normal);
    // Only the part of the wheel's velocity lying in the ground plane is kept.
    for (int k = 0; k < 3; ++k) v[k] -= along * normal[k];
    const float s = std::sqrt(dot3(v, v));
    // A wheel not moving over the ground has no sides to spray to.
    if (!(s > 0)) return;
    const float t[3] = {v[0] / s, v[1] / s, v[2] / s};
    // side is normal × t, which lies in the ground plane across the direction of travel.
    const float side[3] = {normal[1] * t[2] - normal[2] * t[1], normal[2] * t[0] - normal[0] * t[2],
                           normal[0] * t[1] - normal[1] * t[0]};
    for (int i = 0; i < n; ++i) {
        // The side alternates with i, and the pattern flips each tick: on an even tick i=0 goes to
        // +side and i=1 to -side.
        const float sign = ((tick_count ^ i) & 1) ? -1.0f : 1.0f;
        float d[3], p[3], vel[3];
        // With a unit normal, (±side + normal)·s/√2 has length s and leaves the ground at 45°.
        for (int k = 0; k < 3; ++k) d[k] = (sign * side[k] + normal[k]) * s * 0.70710677f;
        // Particle i starts i/n of a tick along its path, so with n=4 the offsets are 0, ¼, ½ and
        // ¾ of a tick.
        const float ahead = (float)(i * tick / n);
        for (int k = 0; k < 3; ++k) p[k] = w->contact_point[k] + d[k] * ahead;
        const float jitter[3] = {uniform() - 0.5f, uniform() - 0.5f, uniform() - 0.5f};
        const float scale = e.vscale * uniform();
        for (int k = 0; k < 3; ++k) vel[k] = (d[k] + e.randomize * jitter[k]) * scale;
        spawn(p, vel, &e);
    }
}

// The fling arc at squared spin w2; equal spins make it a step at that spin.
static float fling_arc(const roost_type &e, float w2, float arc_limit)
{
    const float lo2 = e.slow_speed * e.slow_speed, hi2 = e.fast_speed * e.fast_speed;
    // share example: slow 10 and fast 20 give lo2 100 and hi2 400, so w2 250 gives 0.5 and an arc
    // halfway between the two angles.
    const float share = hi2 == lo2 ? (w2 > lo2 ? 1.0f : 0.0f) : std::clamp((w2 - lo2) / (hi2 - lo2), 0.0f, 1.0f);
    return std::min(e.slow_angle + (e.fast_angle - e.slow_angle) * share, arc_limit);
}

static void fling(const wheel_record *w, const roost_type &e, int n, float arc_limit)
{
    const float *slide = w->contact_velocity;
    // Written as a negated >= so that a NaN slide also emits nothing.
    if (!(std::sqrt(dot3(slide, slide)) >= e.slip_threshold)) return;
    const dReal *wv = dBodyGetLinearVel(w->body), *spin = dBodyGetAngularVel(w->body);
    const float v[3] = {(float)wv[0], (float)wv[1], (float)wv[2]};
    const float omega[3] = {(float)spin[0], (float)spin[1], (float)spin[2]};
    // A slide in the same direction as the wheel's travel uses a fixed narrow arc, and only
    // opposing slides use the spin-dependent one.
    const float arc = dot3(v, slide) >= 0 ? 0.049087387f : fling_arc(e, dot3(omega, omega), arc_limit);

    // The contact point turns with the tyre, so the dirt leaves the way the wheel spins.
    dVector3 axle;
    dBodyVectorToWorld(w->body, 1, 0, 0, axle);
    const float a[3] = {(float)axle[0], (float)axle[1], (float)axle[2]};
    const float turn = dot3(omega, a) < 0 ? -1.0f : 1.0f;
    const dReal *c = dBodyGetPosition(w->body);
    const float r[3] = {w->contact_point[0] - (float)c[0], w->contact_point[1] - (float)c[1],
                        w->contact_point[2] - (float)c[2]};
    for (int i = 0; i < n; ++i) {
        dMatrix3 m;
        // Each particle rotates the contact offset about the axle by a random angle in [0, arc),
        // in the wheel's spin direction.
        dRFromAxisAndAngle(m, axle[0], axle[1], axle[2], turn * uniform() * arc);
        float p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = (float)(c[k] + m[k * 4] * r[0] + m[k * 4 + 1] * r[1] + m[k * 4 + 2] * r[2]);
        dVector3 pv;
        // The particle takes the wheel body's velocity at its rotated point, so spin adds to its
        // launch speed.
        dBodyGetPointVel(w->body, p[0], p[1], p[2], pv);
        const float ahead = (float)(i * tick / n);
        float vel[3];
        for (int k = 0; k < 3; ++k) p[k] += (float)pv[k] * ahead;
        const float jitter[3] = {uniform() - 0.5f, uniform() - 0.5f, uniform() - 0.5f};
        for (int k = 0; k < 3; ++k) vel[k] = ((float)pv[k] + e.randomize * jitter[k]) * e.vscale;
        spawn(p, vel, &e);
    }
}

void bike_roost_emit(wheel_record *w, int reuse, int budget, float arc_limit)
{
    const terrain_field *t = terrain_ptr;
    if (!t) return;
    // With reuse, the contact stored by an earlier call is used without querying the terrain.
    if (!reuse) {
        float point[3], normal[3], depth;
        if (!wheel_terrain_contact_fx(t, w, point, normal, &depth)) {
            // Zeroing depth marks the wheel as off the ground for later readers.
            w->depth = 0;
            return;
        }
        dVector3 v;
        dBodyGetPointVel(w->body, point[0], point[1], point[2], v);
        for (int k = 0; k < 3; ++k) {
            w->contact_point[k] = point[k];
            w->contact_normal[k] = normal[k];
            w->contact_velocity[k] = (float)v[k];
        }
        w->depth = depth;
    }
    if (!(w->depth > 0)) return;

    const roost_type *emitters = t->roost[roost_tile(t, w->contact_point)];
    // The list ends at the first kind 0 or after TILE_ROOST_TYPES entries.
    for (int i = 0; i < TILE_ROOST_TYPES && emitters[i].kind != 0; ++i) {
        const roost_type &e = emitters[i];
        const float whole = std::floor(e.count);
        // A count of 2.3 gives 2 particles, plus a third with probability 0.3.
        int n = (int)whole + (uniform() < e.count - whole ? 1 : 0);
        // The budget caps each emitter separately, not the wheel's total.
        n = std::min(n, budget);
        if (n <= 0) continue;
        if (e.kind == 2) spray(w, e, n);
        else if (e.kind == 1) fling(w, e, n, arc_limit);
    }
}

void bike_spawn_wheel_particles(bike *b, int reuse)
{
    const int r = g_render.roost_frequency;
    // A frequency of 250 gives a budget of 2, plus 1 more half the time.
    const int budget = r / 100 + ((int)(random_next() % 100) < r % 100 ? 1 : 0);
    if (budget <= 0) return;
    // The front wheel's fling arc is capped narrower than the rear's full turn.
    bike_roost_emit(&b->wheels[WHEEL_FRONT], reuse, budget, 0.39269908f);
    bike_roost_emit(&b->wheels[WHEEL_REAR], reuse, budget, 2 * PI_F);
}
