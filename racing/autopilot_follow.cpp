// Following the path: a target speed from the samples, a target lean from the curvature toward
// an aim point, both held by the grip of the ground, a rider ahead and a jump coming, and the
// lean error turned into counter-steering. Nothing here allocates.
//
// Every division that could meet a zero (upright, at rest, a target straight under the bike)
// has a finite stand-in of the same meaning, since the setters' clamps let NaN through.
#include "racing/autopilot.h"
#include "platform/maths.h"

#include <algorithm>
#include <cmath>

#include "bike/setters.h"
#include "bike/small_ops.h"
#include "bike/steering.h"
#include "racing/autopilot_internal.h"
#include "racing/gate_passing.h"
#include "racing/lines.h"
#include "racing/race.h"
#include "racing/race_state.h"
#include "shell/globals.h"
#include "shell/run_records.h"
#include "terrain/field.h"
#include "terrain/timing_gates.h"

using namespace autopilot_detail;

static const float straight = 1000000;   // the radius of a straight run, and the time to no jump
static const float lost_line = 20;       // ft from the path's samples about the bike: off its line
static const double queue_patience = 12; // s without an advance a robot held in a queue follows on
static const float foot_down_speed = 5;  // ft/s below which a robot rides with a foot down
static const float lying_lean = 1.1f;    // rad of lean beyond which a bike that slow lies on its side
static const float on_line = 2;          // ft off its path within which a robot rides the line's pace
static const float off_line = 6;         // ft off it from which the heading rule below holds in full
static const float steering_pace = 12;   // ft/s a bike still turns well at, under its lean command
static const float lag_heading = 0.82f;    // cos 35 deg: the most a tight turn's heading lags its path
static const float across_heading = 0.57f; // cos 55 deg: from which the heading rule holds in full on the line

static autopilot_why whys[RIDER_SLOTS] = {};
static const autopilot_why no_why = {-1, 0, 0, 0, -1, -1, -1, 0};

const autopilot_why *autopilot_last_why(const bike *b)
{
    const int s = b->rider_slot;
    return s >= 0 && s < RIDER_SLOTS ? &whys[s] : &no_why;
}

static autopilot_why *why_of(bike *b)
{
    thread_local autopilot_why spare;
    const int s = b->rider_slot;
    autopilot_why *w = s >= 0 && s < RIDER_SLOTS ? &whys[s] : &spare;
    *w = no_why;
    w->tick = tick_count;
    return w;
}

// Notes that a rule moved the target speed from `was` to `now`.
static void lowered(autopilot_why *w, int rule, float was, float now)
{
    if (now < was) w->rules |= rule;
}

static int lying_on_side(float speed, float lean) { return speed < foot_down_speed && std::fabs(lean) > lying_lean; }

int autopilot_lying_on_side(bike *b) { return lying_on_side(frame_speed(b), bike_get_lean_angle(b->bodies[BODY_FRAME])); }

static void velocity_frame_from(const float v[3], velocity_frame *out)
{
    const float vx = v[0], vy = v[1], vz = v[2];
    const float s = std::sqrt(vx * vx + vy * vy + vz * vz);
    out->up[0] = 0, out->up[1] = 1, out->up[2] = 0;
    if (!(s > 0)) {
        out->side[0] = 1, out->side[1] = 0, out->side[2] = 0;
        out->back[0] = 0, out->back[1] = 0, out->back[2] = 1;
        return;
    }
    out->side[0] = -vz / s, out->side[1] = 0, out->side[2] = vx / s;
    out->back[0] = -vx / s, out->back[1] = -vy / s, out->back[2] = -vz / s;
}

void velocity_frame_of(bike *b, velocity_frame *out)
{
    const dReal *v = dBodyGetLinearVel(b->bodies[BODY_FRAME]);
    const float u[3] = {(float)v[0], (float)v[1], (float)v[2]};
    velocity_frame_from(u, out);
}

// Another rider's, as the field holds it.
static void field_velocity_frame(int s, bike *o, velocity_frame *out)
{
    float u[3];
    field_velocity(s, o, u);
    velocity_frame_from(u, out);
}

void autopilot_speed_control(bike *b, float v, float target)
{
    if (!(b->wheels[WHEEL_REAR].depth > 0)) {
        bike_set_front_brake(b, 0);
        bike_set_rear_brake(b, 0);
        dVector3 w;
        frame_spin(b, w);
        const float pitch = (float)w[0];
        const float yf = (float)dBodyGetPosition(b->bodies[BODY_FRONT_WHEEL])[1];
        const float yr = (float)dBodyGetPosition(b->bodies[BODY_REAR_WHEEL])[1];
        if ((yr <= yf || pitch >= 0) && pitch >= -PI_F / 4) {
            bike_set_throttle(b, 0);
            // A front more than a foot high comes down under the rear brake.
            if (yr + 1 < yf && pitch >= -PI_F / 8) {
                bike_set_clutch(b, 0);
                bike_set_rear_brake(b, 1);
            } else {
                bike_set_clutch(b, 0.125f);
            }
        } else {
            // The front is low and dropping: the spinning rear wheel lifts it.
            bike_set_throttle(b, 1);
            bike_set_clutch(b, 0.125f);
        }
        return;
    }
    if (v < target - 1) {
        bike_set_throttle(b, 1);
        bike_set_front_brake(b, 0);
        bike_set_rear_brake(b, 0);
    } else if (v < target) {
        bike_set_throttle(b, target - v);
        bike_set_front_brake(b, 0);
        bike_set_rear_brake(b, 0);
    } else {
        const float brake = clampf(v - target, 0, 1);
        bike_set_throttle(b, 0);
        bike_set_front_brake(b, brake);
        bike_set_rear_brake(b, brake);
    }
    if (b->gear > 0) {
        bike_set_clutch(b, 1);
    } else {
        const float rpm = b->engine_speed * RPM_PER_RAD_S_F;
        bike_set_clutch(b, clampf((rpm - (b->info.shift_down_rpm - 1000)) / 1000, 0, 1));
    }
}

float autopilot_aim_radius(bike *b, const float aim[3], const velocity_frame *frame, float R)
{
    float p[3], d[3];
    frame_position(b, p);
    for (int k = 0; k < 3; ++k) d[k] = aim[k] - p[k];
    const double y = -dot3(d, frame->back), x = dot3(d, frame->side);
    if (!(y > 0)) return x < 0 ? -10.0f : 10.0f;
    // Push the aim point away from the circle the bike now rides, so that the new turn
    // corrects past it.
    const double cx = x - R, cy = y, cl = std::sqrt(cx * cx + cy * cy);
    double qx = R + std::fabs(R), qy = 0;   // any point of the circle when the aim is its centre
    if (cl > 0) qx = R + cx / cl * std::fabs(R), qy = cy / cl * std::fabs(R);
    double x2 = x + 2 * (x - qx);
    const double y2 = y + 2 * (y - qy);
    if (std::fabs(x2) <= 1e-6) x2 = x2 < 0 ? -1e-6 : 1e-6;
    return (float)((x2 * x2 + y2 * y2) / (2 * x2));
}

void autopilot_footprint(float corners[4][2], const float p[3], const velocity_frame *frame, float a1, float b1,
                         float a2, float b2)
{
    const float *s = frame->side, *k = frame->back;
    const float side[4] = {a1, a1, a2, a2}, back[4] = {b1, b2, b2, b1};
    for (int c = 0; c < 4; ++c) {
        corners[c][0] = p[0] + side[c] * s[0] + back[c] * k[0];
        corners[c][1] = p[2] + side[c] * s[2] + back[c] * k[2];
    }
}

// Which side of the line through a and b the point p lies on (sign of the cross product).
static float side_of(const float a[2], const float b[2], const float p[2])
{
    return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
}

// Whether every corner of q lies beyond p's edge from p0 to p1, on the side away from `inside`
// (another corner of p).
static int beyond_edge(const float p0[2], const float p1[2], const float inside[2], const float q[4][2])
{
    const float own = side_of(p0, p1, inside);
    for (int c = 0; c < 4; ++c)
        if (!(side_of(p0, p1, q[c]) * own < 0)) return 0;
    return 1;
}

// Two footprints overlap unless an edge of one has the other wholly beyond it. Testing edge k
// of the one only against edge k of the other, as the robots first did, never finds two riders
// heading the same way (their matching edges are parallel): a robot closing on the rider ahead
// in its line, or one beside it, rode on into it, and most robots' falls came of that.
int autopilot_footprints_cross(const float a[4][2], const float b[4][2])
{
    // A footprint with a corner that is not a number (a bike's state gone bad) meets nothing.
    for (int c = 0; c < 4; ++c)
        if (!std::isfinite(a[c][0] + a[c][1] + b[c][0] + b[c][1])) return 0;
    for (int k = 0; k < 4; ++k) {
        if (beyond_edge(a[k], a[(k + 1) % 4], a[(k + 2) % 4], b)) return 0;
        if (beyond_edge(b[k], b[(k + 1) % 4], b[(k + 2) % 4], a)) return 0;
    }
    return 1;
}

float autopilot_neighbour_speed(bike *b, float R, const velocity_frame *frame, float v, float S, bike *other)
{
    const float r = std::min((float)((tick_count - race_start_tick) * tick), 100.0f);
    // Keenness: none until 3 s after the start, full at 5 s, down to 0.2 at 100 s.
    const float w = clampf((r - 3) / 2, 0, 1) * clampf((120 - r) / 100, 0, 1);
    float own[3], pos[3];
    frame_position(b, own);
    const int os = other->rider_slot;
    field_position(os, other, pos);
    float q[3], dd = 0;
    for (int k = 0; k < 3; ++k) {
        dd += (pos[k] - own[k]) * (pos[k] - own[k]);
        q[k] = pos[k] - (own[k] + R * frame->side[k]);
    }
    const float d = std::sqrt(dd);
    float u[3];
    field_velocity(os, other, u);
    // The other's motion along the turn: its velocity without the part toward the turn's centre.
    float ut[3] = {u[0], u[1], u[2]};
    const float q2 = dot3(q, q);
    if (q2 > 0) {
        const float f = dot3(u, q) / q2;
        for (int k = 0; k < 3; ++k) ut[k] = u[k] - q[k] * f;
    }
    const float vo = dot3(ut, frame->back) < 0 ? std::sqrt(dot3(ut, ut)) : 0;
    const float gap = 12 + 8 * w;
    if (d >= gap && vo < S) {
        const float t = (v - vo) / 5;   // seconds to shed the difference at 5 ft/s²
        const float x = v * t - 2.5f * t * t - (vo * t + d);
        if (x > -gap) {
            S += (vo - S) * clampf((x + gap) / 3, 0, 1);
            // Held up by another rider, the run says nothing about its lines.
            for (int &id : b->recent_line_ids) id = 0;
        }
    }
    if (d < gap) return std::min(S, (1 - w / 4) * vo);
    return S;
}

// Rider o's footprint as the rider-ahead rule draws it, from the field's values.
static void field_footprint(int s, bike *o, float out[4][2], velocity_frame *of, float pos[3])
{
    field_position(s, o, pos);
    field_velocity_frame(s, o, of);
    const float at[3] = {pos[0], 0, pos[2]};
    autopilot_footprint(out, at, of, -2, -(4 + field_speed(s, o)), 2, 4);
}

// Whether rider o, by the rider-ahead rule below, has b ahead of it: their footprints overlap
// and b is further along o's heading than o is along b's. o then holds back for b, and b giving
// way to o as well left both standing: side by side or nose to tail on the start straight, the
// rider behind waited for the one ahead while that one, going second by the course order (the
// next gate's direction runs across the straight there), waited for it, until the stall handed
// both to the recovery; a knot of them stood and crept on there for 10 to 18 s.
static int holds_back_for(bike *b, bike *o)
{
    float mine[4][2], theirs[4][2], own[3], pos[3];
    velocity_frame frame, of;
    field_footprint(b->rider_slot, b, mine, &frame, own);
    field_footprint(o->rider_slot, o, theirs, &of, pos);
    if (!autopilot_footprints_cross(mine, theirs)) return 0;
    const float to[3] = {own[0] - pos[0], own[1] - pos[1], own[2] - pos[2]};
    const float from[3] = {-to[0], -to[1], -to[2]};
    return dot3(to, of.back) < dot3(from, frame.back);
}

// The nearest overlapping rider ahead of b, or null. Ahead is asked of each rider whose footprint
// overlaps: asked only of the nearest, a rider close behind (its footprint reaches forward over
// this one's) hid the riders ahead, and in the pack through the first corner robots rode on at
// 40 ft/s into a slower one 10 ft in front.
static bike *rider_ahead(bike *b, const velocity_frame *frame, float v)
{
    float own[3], mine[4][2];
    frame_position(b, own);
    const float at[3] = {own[0], 0, own[2]};
    autopilot_footprint(mine, at, frame, -2, -(4 + v), 2, 4);
    bike *best = nullptr;
    float best_d2 = 0;
    const int *slots, n = field_slots(&slots);
    for (int i = 0; i < n; ++i) {
        const int s = slots[i];
        bike *o = bike_slot_table[s];
        if (!o || o == b) continue;
        float pos[3], theirs[4][2];
        field_position(s, o, pos);
        const float dx = pos[0] - own[0], dz = pos[2] - own[2], d2 = dx * dx + dz * dz;
        // Footprints reach at most 4 + v ft from their riders: far riders cannot overlap.
        const float reach = 8 + v + field_speed(s, o) + 4;
        if (d2 > reach * reach) continue;
        if (best && !(d2 < best_d2)) continue;
        velocity_frame of;
        field_velocity_frame(s, o, &of);
        const float oat[3] = {pos[0], 0, pos[2]};
        autopilot_footprint(theirs, oat, &of, -2, -(4 + field_speed(s, o)), 2, 4);
        if (!autopilot_footprints_cross(mine, theirs)) continue;
        // Of two overlapping, the one further along the other's heading is ahead.
        const float to[3] = {pos[0] - own[0], pos[1] - own[1], pos[2] - own[2]};
        const float from[3] = {-to[0], -to[1], -to[2]};
        if (!(dot3(to, frame->back) < dot3(from, of.back))) continue;
        best = o, best_d2 = d2;
    }
    return best;
}

// A rider down on the robot's line: the rider-ahead rule sees only a bike length or so past the
// speed, too late to stop from 50 ft/s, and a robot that rode on onto a fallen bike stood on top
// of it; its rider could not get up under it, and once up the two stayed hooked for 10 s. A
// robot slows to stop short of a bike down within a lane of its path ahead, whatever the order
// of the two. It rides on once that rider is up or out of the lane; still lying there when the
// stall hands the robot to the recovery, it is ridden round at walking pace.
static const float down_lane = 4;     // ft either side of the path that a fallen bike blocks
static const float down_short = 14;   // ft between frames short of which the robot stops
static const float down_brake = 12;   // ft/s² the robot slows at for it

// How far along its path ahead (from its frame) the nearest fallen rider lies within the lane,
// or `straight` when none does. f: the bike's place on its path; fwd: its horizontal heading.
static float fallen_on_line(bike *b, float f, float v, const float X[3], const float fwd[2])
{
    const float reach = v * v / (2 * down_brake) + down_short + 4;
    const int count = path_count(b);
    float nearest = straight;
    const int *slots, n = field_slots(&slots);
    for (int r = 0; r < n; ++r) {
        const int s = slots[r];
        bike *o = bike_slot_table[s];
        if (!o || o == b) continue;
        float Y[3];
        field_position(s, o, Y);
        const float dx = Y[0] - X[0], dz = Y[2] - X[2];
        // Beside or behind it is the tangle's to sort out; far off it is no matter yet.
        if (!(dx * fwd[0] + dz * fwd[1] > 1) || dx * dx + dz * dz > (reach + down_lane) * (reach + down_lane)) continue;
        // Asked only of riders near its line: side by side, a lower slot's fall waits for its step.
        if (!field_down(b, s, o)) continue;
        float ax = X[0], az = X[2], along = 0;
        for (int j = std::max((int)std::floor(f) + 1, 0); j < count && along < std::min(reach, nearest); ++j) {
            const line_sample &p = sample(b, j);
            const float ex = p.x - ax, ez = p.z - az, l2 = ex * ex + ez * ez;
            if (!(l2 > 1e-6f)) continue;
            const float t = clampf(((Y[0] - ax) * ex + (Y[2] - az) * ez) / l2, 0, 1);
            const float lx = ax + t * ex - Y[0], lz = az + t * ez - Y[2];
            const float l = std::sqrt(l2);
            if (lx * lx + lz * lz < down_lane * down_lane) {
                nearest = std::min(nearest, along + t * l);
                break;
            }
            along += l, ax = p.x, az = p.z;
        }
    }
    return nearest;
}

// The friction coefficient of the surface tile under (x, z); 1 without ground.
static float tile_friction(float x, float z)
{
    const terrain_field *t = terrain_ptr;
    const int tile = t ? terrain_tile_nearest(t, x, z) : -1;
    return tile < 0 ? 1 : t->friction[tile][0];
}

// How far the frame at X lies from the path's segments about sample i, across the ground; the
// nearest segment's way (x, z, not of unit length) in way, when asked, and from it to X in from.
static float off_path(bike *b, int i, const float X[3], float *way = nullptr, float *from = nullptr)
{
    const int count = path_count(b);
    float best2 = straight * straight;
    for (int j = std::max(i - 4, 0); j <= std::min(i + 8, count - 1); ++j) {
        const line_sample &p = sample(b, j), &q = sample(b, j + 1);
        const float ex = q.x - p.x, ez = q.z - p.z, l2 = ex * ex + ez * ez;
        const float t = l2 > 1e-6f ? clampf(((X[0] - p.x) * ex + (X[2] - p.z) * ez) / l2, 0, 1) : 0;
        const float dx = p.x + t * ex - X[0], dz = p.z + t * ez - X[2];
        if (!(dx * dx + dz * dz < best2)) continue;
        best2 = dx * dx + dz * dz;
        if (way) way[0] = ex, way[1] = ez, from[0] = -dx, from[1] = -dz;
    }
    return std::sqrt(best2);
}

// Heading away from its line, a robot keeps the room to turn back onto it before it is lost to
// it (lost_line, which hands it to the recovery): turned back at speed v, a bike heading φ off
// the line runs on across it for r (1 - cos φ), r = v² / a. Robots run wide out of the turn after
// the first corner headed away from their line at 22-25 ft/s, 50 degrees off it, which the pace
// cut by the cosine above allowed; they were lost to their line 20 ft out and fell in the
// recovery's turn back at that speed, beyond the tuff blocks there.
static const float turn_back_accel = 12;   // ft/s² across the bike: a lean of 0.37 g
static const float turn_back_margin = 6;   // ft short of lost_line where it has turned back
// Before the start's first gate a robot on its grid place, off its line and heading along the
// straight, keeps its pace: the rule holds there from a heading start_drift away (least).
static const float start_drift = 0.26f;   // sin 15 deg
// d: the frame's distance from the path, u the nearest segment's way, o from it to the frame.
static float turn_back_pace(float d, const float u[2], const float o[2], float hx, float hz, float S, float least)
{
    const float ul = std::sqrt(u[0] * u[0] + u[1] * u[1]), hl = std::sqrt(hx * hx + hz * hz);
    if (!(ul > 1e-3f) || !(hl > 1e-3f)) return S;
    const float nx = -u[1] / ul, nz = u[0] / ul;   // across the path
    const float side = o[0] * nx + o[1] * nz, away = (hx * nx + hz * nz) / hl;
    if (!(side * away > 0) || !(std::fabs(away) > least)) return S;
    const float c = (hx * u[0] + hz * u[1]) / (hl * ul);
    const float room = lost_line - turn_back_margin - d;
    const float v = room > 0 ? std::sqrt(turn_back_accel * room / std::max(1 - c, 1e-4f)) : 0;
    return std::min(S, std::max(v, steering_pace));
}

// The pace a robot off its line holds. Its place on the path is where the plane across the bike
// meets the path, so a robot run wide and heading across its line is placed far on along it,
// at the line's exit speed: robots thrown wide in the turns after the first corner opened the
// throttle to 30 ft/s and more while still heading 60 degrees off the path, ran on over the
// bank and fell there. Off its line, a robot rides at the line's pace cut by the cosine of its
// heading against the path, and so turns back onto the line before it takes the line's speed.
// Within a couple of feet of the line a heading up to 35 degrees off is only the lag of a tight
// turn, and at walking pace the bike no longer leans into a turn: the rule fades out for both.
static float off_line_pace(bike *b, int i, const float X[3], const velocity_frame *frame, float S, int past_start)
{
    const line_sample &p = sample(b, i), &q = sample(b, i + 2);
    const float dx = q.x - p.x, dz = q.z - p.z, l = std::sqrt(dx * dx + dz * dz);
    const float hx = -frame->back[0], hz = -frame->back[2], hl = std::sqrt(hx * hx + hz * hz);
    if (!(l > 1e-3f) || !(hl > 1e-3f)) return S;
    const float c = clampf((dx * hx + dz * hz) / (l * hl), 0, 1);
    // On its line too, a heading far across it is no turn's lag: a robot that had stood in the
    // knot before the first corner, turned aside, and got going again on its line opened up to
    // the line's 40 ft/s pointing 60 degrees off it, ran 20 ft wide before it had turned back,
    // and was handed to the recovery beyond the tuff blocks outside the corner.
    // Before the first gate too: knocked aside on the start straight and heading 45 degrees
    // away from its line, a robot opened up to the straight's 40 ft/s, turned back only 60 ft
    // out, past the first corner, and wandered back to its line for 30 s.
    float u[2] = {0, 0}, o[2] = {0, 0};
    const float d = off_path(b, i, X, u, o);
    const float off = past_start ? clampf((d - on_line) / (off_line - on_line), 0, 1) : 0;
    const float w = std::max(off, clampf((lag_heading - c) / (lag_heading - across_heading), 0, 1));
    if (w > 0) S = std::min(S, std::max(S * (1 - w * (1 - c)), steering_pace));
    return turn_back_pace(d, u, o, hx, hz, S, past_start ? 0 : start_drift);
}

// θ held to what the ground at (x, z) can carry across the bike.
static float grip_limit(bike *b, float x, float z, float lean, float theta)
{
    float n[3] = {0, 1, 0};
    if (terrain_ptr && terrain_ptr->heights) terrain_normal_at(terrain_ptr, x, z, n);
    dVector3 f;
    dBodyVectorFromWorld(b->bodies[BODY_FRAME], n[0], n[1], n[2], f);
    const float phi = std::atan2((float)f[0], (float)f[1]);
    // Leaning to atan μ would use all the tyre's grip across the bike, leaving none for a bump
    // or the brakes: the front slid away under most robots that did. A robot keeps 0.4 in hand.
    const float psi = std::min(std::atan(0.6f * tile_friction(x, z)), 1.1780972f);
    return clampf(theta, lean - phi - psi, lean - phi + psi);
}

// Whether the robot rolls on along its line: at a pace it still steers well at, near the path
// about its place and heading along it. Through a turn its look-ahead sample, 60 ft on and round
// the turn, comes no nearer for 3 s at a slow queue's pace, or lies back across its heading: robots
// crawling round the turn after the first corner behind the bunched field of the first lap were
// handed to the recovery at 10 to 15 ft/s, which brakes to walking pace for a target round a turn,
// and the field behind stood and knotted behind them.
static const float rolling_pace = 8;      // ft/s
static const float rolling_off = 6;       // ft from the path at most
static const float rolling_cos = 0.71f;   // heading within 45 degrees of the path's way
static int rolling_on_line(bike *b, float v)
{
    if (!(v > rolling_pace)) return 0;
    const int count = path_count(b);
    if (count < 2) return 0;
    const int i = clampi((int)std::lround(autopilot_path_position(b)), 0, count - 1);
    float X[3], h[2], way[2] = {0, 0}, from[2] = {0, 0};
    frame_position(b, X);
    if (!frame_heading(b, h) || !(off_path(b, i, X, way, from) < rolling_off)) return 0;
    const float wl = std::sqrt(way[0] * way[0] + way[1] * way[1]);
    return wl > 1e-3f && h[0] * way[0] + h[1] * way[1] > rolling_cos * wl;
}

// Whether the robot has left the start behind: its first gate passed, or its frame well beyond
// that gate's line wide of it. Knocked wide on the start straight, robots rode on past the
// first gate outside it (one in thirty races of a field of twenty) and kept the start's rules
// until they came to the next gate: nothing handed them to the recovery, which leads a robot
// back through a gate it went past, and one rode round 40 ft outside the first corner and the
// turn after it and stood on the bank there for 18 s. Every one of them went on with that gate
// untimed.
static const float start_missed_by = 10;   // ft beyond the first gate's line
static int past_start(bike *b, const float X[3])
{
    if (b->gate_index >= 1) return 1;
    if (!lap_list || first_lap_count + normal_lap_count <= 0) return 0;
    const timing_gate *g = sequence_gate(0);
    if (!g) return 0;
    const float a = g->direction[0], c = g->direction[2], l = std::sqrt(a * a + c * c);
    return l > 0 && (X[0] - g->centre[0]) * a + (X[2] - g->centre[2]) * c > start_missed_by * l;
}

static const float start_alone = 8;   // ft from the nearest rider, before the first gate

void autopilot_follow(bike *b)
{
    int *state = b->robot_state;
    autopilot_why *why = why_of(b);
    // Held up in a moving queue, or rolling on along its line, it follows on, up to queue_patience
    // without an advance.
    const double stalled = (tick_count - state[ROBOT_LAST_ADVANCE]) * tick;
    if (stalled > 3) {
        const int queued = autopilot_held_in_queue(b);
        if (!(stalled <= queue_patience && (queued || rolling_on_line(b, frame_speed(b))))) {
            why->rules |= AUTOPILOT_WHY_STALLED;
            state[ROBOT_RECOVERY] = 3;
            return;
        }
        if (queued) why->rules |= AUTOPILOT_WHY_QUEUE;
    }
    // Toppled in a knot of slow riders, the bike on its side with the rider still aboard (no
    // fall), a robot held the throttle open with its rear wheel in the air until the stall above
    // came: 3 s, up to queue_patience behind a moving queue, and 4 to 11 s on the ground in all.
    // The recovery puts a foot down at once, which stands the bike up.
    const float v = frame_speed(b), lean = bike_get_lean_angle(b->bodies[BODY_FRAME]);
    if (lying_on_side(v, lean)) {
        state[ROBOT_RECOVERY] = 3;
        return;
    }
    bike_set_dab(b, 0);
    const int count = path_count(b);
    const float f = autopilot_path_position(b);
    const int i = clampi((int)std::lround(f), 0, count - 1);
    const float si = std::fabs(sample(b, i).speed);
    float S = si + (std::fabs(sample(b, i + 1).speed) - si) * (f - (float)i);
    why->path_speed = S;
    float X[3];
    frame_position(b, X);
    const int started = past_start(b, X);
    // Knocked far off its line by another bike, a robot following it steered for the path's
    // point abeam, crossed the line at right angles, and circled back round it 30 to 50 ft wide,
    // past the gate there. Away from the start it finds its way back as after a fall.
    // Before the first gate too, once the start's first seconds are over and no other rider is
    // close: knocked off its line in a tangle on the start straight, a robot rode on at the
    // off-line pace heading away from its line for 6 s, out onto the bank 45 ft from it.
    if (started || !autopilot_starting()) {
        float off2 = straight;
        for (int j = std::max(i - 4, 0); j <= std::min(i + 8, count - 1); ++j) {
            const float dx = sample(b, j).x - X[0], dz = sample(b, j).z - X[2];
            off2 = std::min(off2, dx * dx + dz * dz);
        }
        if (off2 > lost_line * lost_line && (started || !rider_within(b, X, start_alone))) {
            state[ROBOT_RECOVERY] = 3;
            return;
        }
    }

    // A jump ahead: two airborne samples in a row.
    int k = -1;
    for (int j = i; j < std::min(i + 20, count) - 1; ++j)
        if (sample(b, j).speed < 0 && sample(b, j + 1).speed < 0) {
            k = j;
            break;
        }
    float J = straight;
    if (k >= 0 && v > 0) {
        const line_sample &p = sample(b, i);
        const float dx = p.x - X[0], dy = p.y - X[1], dz = p.z - X[2];
        J = std::min((float)(k - i) * 0.25f + std::sqrt(dx * dx + dy * dy + dz * dz) / v, straight);
    }

    dVector3 w;
    frame_spin(b, w);
    velocity_frame frame;
    velocity_frame_of(b, &frame);

    const float load = ((float)b->wheels[WHEEL_FRONT].feedback.f1[1] + (float)b->wheels[WHEEL_REAR].feedback.f1[1]) /
                       (32 * b->total_mass);
    const float G = std::max(1.0f, load - 1);
    float Lm = PI_F / G;
    // The radius the present lean holds; upright it is a straight run.
    float R = -v * v / (32 * G * std::tan(lean));
    if (!std::isfinite(R) || std::fabs(R) > straight) R = lean > 0 ? -straight : straight;

    float was = S;
    S = off_line_pace(b, i, X, &frame, S, started);
    lowered(why, AUTOPILOT_WHY_OFF_LINE, was, S);

    bike *ahead = rider_ahead(b, &frame, v);
    was = S;
    if (ahead) S = autopilot_neighbour_speed(b, R, &frame, v, S, ahead), why->ahead = ahead->rider_slot;
    lowered(why, AUTOPILOT_WHY_AHEAD, was, S);
    // Side by side and touching, two robots rode elbow to elbow for seconds on end: the one that
    // gives way (the rider further on goes first) drops back until they are apart.
    float apart = 0;
    bike *beside = autopilot_rider_in_the_way(b, &apart);
    was = S;
    // Not to one that holds back for it, though: the two would wait for each other.
    if (beside && holds_back_for(b, beside)) beside = nullptr;
    if (beside && apart < 4) S = std::min(S, 0.875f * field_speed(beside->rider_slot, beside));
    if (beside) why->in_the_way = beside->rider_slot, why->apart = apart;
    lowered(why, AUTOPILOT_WHY_IN_THE_WAY, was, S);
    was = S;
    bike *level = autopilot_rider_alongside(b);
    if (level && holds_back_for(b, level)) level = nullptr;
    if (level) S = std::min(S, 0.875f * field_speed(level->rider_slot, level)), why->alongside = level->rider_slot;
    lowered(why, AUTOPILOT_WHY_ALONGSIDE, was, S);

    float A[3], K = lean_gain;
    if (!started) {
        path_point(b, f + 4, A);
    } else {
        // Samples nearly straight ahead: the more there are, the gentler the lean command.
        int h = 0;
        for (int j = i + 1; j <= i + 6 && j < count; ++j) {
            const line_sample &p = sample(b, j);
            const float d[3] = {p.x - X[0], 0, p.z - X[2]};
            const float fwd = -dot3(d, frame.back), lat = dot3(d, frame.side);
            if (!(fwd > 0) || std::fabs(lat) > 0.125f * fwd) break;
            ++h;
        }
        const float q = clampf((20 - (float)h) / 17, 0, 1);
        K = lean_gain * q;
        Lm *= q;
        if (J >= 2) {
            path_point(b, h > 4 && std::fabs(lean) < PI_F / 8 ? f + 3 : f + 2, A);
        } else {
            // Line up with the take-off run.
            const float bl = clampf((2 - J) * 2, 0, 1);
            const line_sample &p3 = sample(b, i + 3), &k3 = sample(b, k + 3), &k0 = sample(b, k);
            const float P3[3] = {p3.x, p3.y, p3.z};
            const float T[3] = {k3.x + X[0] - k0.x, k3.y + X[1] - k0.y, k3.z + X[2] - k0.z};
            for (int c = 0; c < 3; ++c) A[c] = P3[c] + (T[c] - P3[c]) * bl;
        }
    }

    const float Ra = autopilot_aim_radius(b, A, &frame, R);
    float theta = std::atan(-v * v / (32 * G * Ra));

    const float unlimited = theta;
    for (int j = i + 4; j >= i; --j) {
        const line_sample &p = sample(b, j);
        theta = grip_limit(b, p.x, p.z, lean, theta);
    }
    const dReal *fp = dBodyGetPosition(b->bodies[BODY_FRONT_WHEEL]);
    const dReal *fv = dBodyGetLinearVel(b->bodies[BODY_FRONT_WHEEL]);
    theta = grip_limit(b, (float)(fp[0] + 0.25 * fv[0]), (float)(fp[2] + 0.25 * fv[2]), lean, theta);
    if (theta != unlimited) {
        const float grip_pace = std::sqrt(std::tan(std::fabs(theta)) * G * std::fabs(Ra) * 32);
        lowered(why, AUTOPILOT_WHY_GRIP, S, grip_pace);
        S = std::min(S, grip_pace);
        b->robot_stamp = tick_count;
    }

    const float *cv = b->wheels[WHEEL_FRONT].contact_velocity;
    const float slide = std::sqrt(dot3(cv, cv));
    float F = clampf((16 - slide) / 16, 0, 1);

    if (v < 7.5f) {
        theta = 0;
        F = 1;
    } else if (v < 10) {
        const float h = (v - 7.5f) * 0.4f;
        theta *= h;
        F = 1 - (1 - F) * h;
    }

    if (J < 3) {
        const float j = clampf((3 - J) / 2, 0, 1);
        F += (1 - F) * j;
        S += (std::max(v, si + 2) - S) * j;
        const float m = PI_F / 2 - PI_F * 7 / 16 * j;
        theta = clampf(theta, -m, m);
        Lm += (PI_F / 8 - Lm) * clampf((3 - J) / 3, 0, 1);
    }

    // After the jump's own speed: a bike down on the landing is no place to fly onto either.
    const dReal *rot = dBodyGetRotation(b->bodies[BODY_FRAME]);
    const float hl = (float)std::hypot(rot[2], rot[10]);
    float held = straight;
    if (hl > 1e-3f) {
        const float fwd[2] = {(float)-rot[2] / hl, (float)-rot[10] / hl};
        const float fallen = fallen_on_line(b, f, v, X, fwd);
        if (fallen < straight) {
            held = fallen - down_short;
            const float stop_pace = std::sqrt(2 * down_brake * std::max(held, 0.0f));
            lowered(why, AUTOPILOT_WHY_FALLEN, S, stop_pace);
            S = std::min(S, stop_pace);
        }
    }

    float e = (theta - lean) * K;
    if ((lean >= 0 && e < 0) || (lean < 0 && e >= 0)) Lm *= 2;   // back toward upright
    e = clampf(e, -Lm, Lm);

    bike_set_full_lock_speed(b, 1);
    bike_set_restricted_lock_speed(b, 50);
    bike_set_restricted_lock(b, (1 + 4 * clampf(std::fabs(e) / PI_F, 0, 1)) * PI_F / 180);

    const float a = bike_steer_toward_angle(b, bike_get_front_slip_angle(b));
    float steer = a;
    if (b->wheels[WHEEL_FRONT].depth > 0)
        steer = a + (counter_steer(e, (float)w[2]) - a) * clampf((4 - slide) / 4, 0, 1);
    bike_set_steer(b, clampf(steer, -1, 1));

    why->target = S;
    autopilot_speed_control(b, v, S);
    // Stopped short of a fallen bike, or crawling in a queue: a foot down. With both feet up,
    // robots in a queue toppled over against each other.
    if (v < foot_down_speed) bike_set_dab(b, 1);

    const float x = F * b->input.throttle, m = b->robot_float[ROBOT_THROTTLE];
    const float throttle = (tick_count - b->robot_stamp) * tick >= 0.125 ? clampf(x, m - 1.0f / 32, 1)
                                                                          : clampf(x, 0, m + 1.0f / 32);
    b->robot_float[ROBOT_THROTTLE] = throttle;
    bike_set_throttle(b, throttle);
}
