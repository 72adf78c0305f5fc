// The per-tick collision passes of a bike: ground, objects and other bikes.
#include "bike/collision_passes.h"
#include "platform/game_constants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "bike/bike_record.h"
#include "bike/crash_start.h"
#include "data/shape.h"
#include "bike/shape_contacts.h"
#include "bike/ground_contact.h"
#include "platform/worker_pool.h"
#include "shell/race_clock.h"
#include "terrain/field.h"

int first_bump_tick = -1;
long bike_pairs_joined;

static const float UPSIDE_DOWN_CRASH_FPS = 5.0f;
static const float OBJECT_CRASH_FPS = 20.0f;
static const float BUMP_VICTIM_FPS = 5.0f;
static const float BUMP_HITTER_FPS = 10.0f;
// The part tests round positions to float (ft about 1e-4 on the largest fields); apart by more
// than this, none of them can report a touch.
static const double BOUNDS_MARGIN = 1.0 / 64;

struct body_pose {
    float position[3];
    float rotation[9];
};

static void pose_of(dBodyID body, body_pose *pose)
{
    const dReal *p = dBodyGetPosition(body);
    const dReal *r = dBodyGetRotation(body);   // 3 rows of 4
    for (int i = 0; i < 3; ++i) {
        pose->position[i] = (float)p[i];
        for (int j = 0; j < 3; ++j) pose->rotation[i * 3 + j] = (float)r[i * 4 + j];
    }
}

static float body_speed(dBodyID body)
{
    const dReal *v = dBodyGetLinearVel(body);
    return (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

static int may_crash(const bike *b) { return b->crash_counter < 1 && b->bump_timer >= 0; }

static int part_on_ground(shape *s, dBodyID body)
{
    if (!s) return 0;
    body_pose pose;
    pose_of(body, &pose);
    return shape_terrain_collide(s, body, pose.position, pose.rotation, terrain_ptr);
}

int bike_terrain_collide(bike *b)
{
    if (!terrain_ptr) return 0;
    const bike_handles &h = b->handles;
    int wheels = wheel_terrain_collide(terrain_ptr, &b->wheels[WHEEL_FRONT], 1.0f);
    wheels |= wheel_terrain_collide(terrain_ptr, &b->wheels[WHEEL_REAR], 1.0f);
    wheels |= part_on_ground(h.frame_shape, b->bodies[BODY_FRAME]);
    int parts = part_on_ground(h.fork_upper_shape, b->bodies[BODY_FORK_UPPER]);
    parts |= part_on_ground(h.fork_lower_shape, b->bodies[BODY_FORK_LOWER]);
    parts |= part_on_ground(h.swingarm_shape, b->bodies[BODY_SWINGARM]);
    dBodyID rider = b->bodies[BODY_RIDER];
    if (part_on_ground(h.rider_shape, rider)) {
        parts |= 1;
        const dReal *r = dBodyGetRotation(rider);
        if (r[5] < 0 && body_speed(rider) > UPSIDE_DOWN_CRASH_FPS && may_crash(b))
            bike_crash_start(b);
    }
    if (parts && !b->mishap_flag) b->mishap_flag = 1;
    return wheels | parts;
}

// What one bike's parts are known to hold while another shape (or bike) is tested against them:
// each body's pose once read, and, when `once` is set, whether the part's shape already holds
// its pose in its world centres, so that it is placed once rather than for every other part.
struct parts_state {
    body_pose pose[BIKE_BODIES];
    int       posed[BIKE_BODIES];
    int       placed[BIKE_BODIES];
    int       once;
};

static const body_pose &part_pose(bike *b, parts_state *st, int body)
{
    if (!st->posed[body]) {
        pose_of(b->bodies[body], &st->pose[body]);
        st->posed[body] = 1;
    }
    return st->pose[body];
}

// A box as centre and half sides; `ok` 0 when there is none, and then it rules nothing out.
struct held_box { float centre[3], half[3]; int ok; };

// A bike's parts boxed once a tick for the pass over pairs: each part's shape at its body's pose
// (the wheels' own shapes included) and the reach of each tyre about its wheel's centre. Bodies
// do not move within the passes, and the boxes sit together, so a pair is mostly settled
// without reading either bike's bodies or shapes.
struct bike_boxes {
    held_box part[BIKE_BODIES];
    held_box tyre[2];
};

// Room for the rounding of a tyre's tube centre, placed R from the wheel's centre in float.
static const float TYRE_BOX_SLACK = 1.0f / 64;

// Every body with a shape of its own, the wheels' included.
static const struct { shape *bike_handles::*s; int body; } shaped_bodies[] = {
    {&bike_handles::front_wheel_shape, BODY_FRONT_WHEEL}, {&bike_handles::rear_wheel_shape, BODY_REAR_WHEEL},
    {&bike_handles::frame_shape, BODY_FRAME}, {&bike_handles::fork_upper_shape, BODY_FORK_UPPER},
    {&bike_handles::fork_lower_shape, BODY_FORK_LOWER}, {&bike_handles::swingarm_shape, BODY_SWINGARM},
    {&bike_handles::rider_shape, BODY_RIDER},
};

static void bike_boxes_of(const bike *b, bike_boxes *out)
{
    for (held_box &x : out->part) x.ok = 0;
    for (const auto &part : shaped_bodies) {
        shape *s = b->handles.*part.s;
        if (!s) continue;
        body_pose pose;
        pose_of(b->bodies[part.body], &pose);
        held_box &x = out->part[part.body];
        x.ok = shape_place_bounds(s, pose.position, pose.rotation, x.centre, x.half);
    }
    // The wheel test places tube spheres of radius r at R from the centre, as shape_vs_wheel
    // takes the centre: in float.
    for (int w = 0; w < 2; ++w) {
        const wheel_record &wheel = b->wheels[w];
        const dReal *c = dBodyGetPosition(wheel.body);
        held_box &x = out->tyre[w];
        const float reach = wheel.radius + wheel.tube_radius + TYRE_BOX_SLACK;
        for (int k = 0; k < 3; ++k) x.centre[k] = (float)c[k], x.half[k] = reach;
        x.ok = std::isfinite(x.centre[0] + x.centre[1] + x.centre[2] + reach);
    }
}

// Whether two boxes lie apart on some axis. Each holds its spheres with room for rounding, so
// spheres in boxes apart stay farther apart than their radii: no sphere test between them can
// report a touch. A missing box is apart from nothing.
static int held_boxes_apart(const held_box &x, const held_box &y)
{
    if (!x.ok || !y.ok) return 0;
    for (int k = 0; k < 3; ++k)
        if (x.centre[k] + x.half[k] < y.centre[k] - y.half[k] || x.centre[k] - x.half[k] > y.centre[k] + y.half[k])
            return 1;
    return 0;
}

// A held box as low and high corners, for the shape test; not ready when there is none. The
// corners round by far less than the room the box keeps for the placing's rounding.
static placed_box_cache held_as_placed(const held_box &x)
{
    placed_box_cache out = {};
    out.ready = x.ok;
    for (int k = 0; k < 3; ++k) out.lo[k] = x.centre[k] - x.half[k], out.hi[k] = x.centre[k] + x.half[k];
    return out;
}

// With b_boxes (b's boxes this tick) and other_held (the other shape's), a test whose two boxes
// lie apart is left out: it would have found no touch and made nothing.
// b_shapes, when given, stands for b->handles' shapes (the same shapes, placed elsewhere).
static int collide_with_parts(bike *b, parts_state *st, shape *other, dBodyID other_body,
                              const float position[3], const float rotation[9], int *other_placed, int mode,
                              int fork_only_test, placed_box_cache *other_box = nullptr,
                              const bike_boxes *b_boxes = nullptr, const held_box *other_held = nullptr,
                              const bike_handles *b_shapes = nullptr)
{
    if (!other) return 0;
    const int boxed = b_boxes && other_held;
    int front_mode = fork_only_test ? -1 : mode;
    int flags = 0;
    if (!(boxed && held_boxes_apart(*other_held, b_boxes->tyre[WHEEL_FRONT])) &&
        shape_vs_wheel_contacts_once(other, other_body, position, rotation, other_placed,
                                     &b->wheels[WHEEL_FRONT], front_mode))
        flags |= HIT_FRONT_WHEEL;
    if (!(boxed && held_boxes_apart(*other_held, b_boxes->tyre[WHEEL_REAR])) &&
        shape_vs_wheel_contacts_once(other, other_body, position, rotation, other_placed,
                                     &b->wheels[WHEEL_REAR], mode))
        flags |= HIT_REAR_WHEEL;

    const bike_handles &h = b_shapes ? *b_shapes : b->handles;
    struct part { shape *s; int body, flag, mode; };
    const part parts[] = {
        {h.frame_shape, BODY_FRAME, HIT_FRAME, mode},
        {h.fork_upper_shape, BODY_FORK_UPPER, HIT_FORK_UPPER, front_mode},
        {h.fork_lower_shape, BODY_FORK_LOWER, HIT_FORK_LOWER, front_mode},
        {h.swingarm_shape, BODY_SWINGARM, HIT_SWINGARM, mode},
        {h.rider_shape, BODY_RIDER, HIT_RIDER, mode},
    };
    for (const part &p : parts) {
        if (!p.s || (boxed && held_boxes_apart(*other_held, b_boxes->part[p.body]))) continue;
        const body_pose &pose = part_pose(b, st, p.body);
        placed_box_cache holds = {};
        if (boxed) holds = held_as_placed(b_boxes->part[p.body]);
        if (shape_vs_shape_contacts_once(p.s, b->bodies[p.body], pose.position, pose.rotation,
                                         st->once ? &st->placed[p.body] : nullptr, other, other_body, position,
                                         rotation, other_placed, p.mode, other_box, &holds))
            flags |= p.flag;
    }
    return flags;
}

int bike_collide_shape(bike *b, shape *other, dBodyID other_body, const float position[3],
                       const float rotation[9], int mode, int fork_only_test)
{
    parts_state st = {};
    return collide_with_parts(b, &st, other, other_body, position, rotation, nullptr, mode, fork_only_test);
}

int bike_collide_object(bike *b, shape *object, dBodyID object_body, const float position[3],
                        const float rotation[9])
{
    int flags = bike_collide_shape(b, object, object_body, position, rotation, 0, 0);
    if ((flags & HIT_RIDER) && b->crash_counter == 0) {
        const dReal *v = dBodyGetLinearVel(b->bodies[BODY_RIDER]);
        double rel[3] = {v[0], v[1], v[2]};
        if (object_body) {
            const dReal *o = dBodyGetLinearVel(object_body);
            for (int i = 0; i < 3; ++i) rel[i] -= o[i];
        }
        double speed = std::sqrt(rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2]);
        if (speed > OBJECT_CRASH_FPS && may_crash(b)) bike_crash_start(b);
    }
    return flags;
}

// A's front parts that hit; the bits B's flags use for the same parts.
static const int FRONT_PARTS = HIT_FRONT_WHEEL | HIT_FORK_LOWER;

// The bike that ran into the other: its timer goes up, the victim's negative timer deeper.
static void bump_from_behind(bike *hitter, bike *victim)
{
    if (victim->crash_counter > 0) return;
    if (body_speed(victim->bodies[BODY_FRAME]) < BUMP_VICTIM_FPS) return;
    if (body_speed(hitter->bodies[BODY_FRAME]) >= BUMP_HITTER_FPS && hitter->bump_timer < 192)
        hitter->bump_timer = 192;
    if (victim->bump_timer < 0 && victim->bump_timer > -640) victim->bump_timer = -640;
}

static void bounds_add(bike_bounds *out, dBodyID body, double reach)
{
    const dReal *p = dBodyGetPosition(body);
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(p[k])) {
            out->lo[k] = out->hi[k] = NAN;   // stays so: no comparison with NaN replaces it
            continue;
        }
        out->lo[k] = p[k] - reach < out->lo[k] ? p[k] - reach : out->lo[k];
        out->hi[k] = p[k] + reach > out->hi[k] ? p[k] + reach : out->hi[k];
    }
}

void bike_bounds_of(const bike *b, bike_bounds *out)
{
    // A non-finite position spoils the box, which then meets everything (see bike_bounds_apart).
    for (int k = 0; k < 3; ++k) out->lo[k] = INFINITY, out->hi[k] = -INFINITY;
    for (const auto &part : shaped_bodies)
        if (shape *s = b->handles.*part.s) bounds_add(out, b->bodies[part.body], s->bounding_radius);
    for (const wheel_record &w : b->wheels) bounds_add(out, w.body, (double)w.radius + w.tube_radius);
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(out->lo[k]) || !std::isfinite(out->hi[k])) out->lo[k] = out->hi[k] = NAN;
}

int bike_bounds_apart(const bike_bounds *a, const bike_bounds *b)
{
    for (int k = 0; k < 3; ++k)
        if (a->lo[k] > b->hi[k] + BOUNDS_MARGIN || b->lo[k] > a->hi[k] + BOUNDS_MARGIN) return 1;
    return 0;
}

int bike_bounds_miss_sphere(const bike_bounds *a, const float centre[3], float radius)
{
    for (int k = 0; k < 3; ++k)
        if (a->lo[k] > (double)centre[k] + radius + BOUNDS_MARGIN ||
            (double)centre[k] - radius > a->hi[k] + BOUNDS_MARGIN)
            return 1;
    return 0;
}

// 1 when no shape instance serves two parts of the two bikes.
static int distinct_shapes(const bike *a, const bike *b)
{
    const shape *all[14];
    int n = 0;
    for (const bike *x : {a, b}) {
        const bike_handles &h = x->handles;
        for (const shape *s : {h.frame_shape, h.front_wheel_shape, h.rear_wheel_shape, h.fork_upper_shape,
                               h.fork_lower_shape, h.swingarm_shape, h.rider_shape})
            if (s) all[n++] = s;
    }
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (all[i] == all[j]) return 0;
    return 1;
}

// Whether the box lies apart from every box of b's tested parts (both tyres, and each body part
// with a shape).
static int clear_of_bike(const held_box &x, const bike *b, const bike_boxes &bx)
{
    if (!held_boxes_apart(x, bx.tyre[WHEEL_FRONT]) || !held_boxes_apart(x, bx.tyre[WHEEL_REAR])) return 0;
    const bike_handles &h = b->handles;
    const struct { shape *s; int body; } parts[] = {
        {h.frame_shape, BODY_FRAME}, {h.fork_upper_shape, BODY_FORK_UPPER}, {h.fork_lower_shape, BODY_FORK_LOWER},
        {h.swingarm_shape, BODY_SWINGARM}, {h.rider_shape, BODY_RIDER},
    };
    for (const auto &part : parts)
        if (part.s && !held_boxes_apart(x, bx.part[part.body])) return 0;
    return 1;
}

// Stand-ins for the two bikes' shapes on this thread; a shape serving two parts gets one
// stand-in, so it is placed over as the shape itself would be.
static void stand_ins(const bike *a, const bike *b, bike_handles *as, bike_handles *bs)
{
    *as = a->handles, *bs = b->handles;
    const shape *from[14];
    shape *to[14];
    int n = 0;
    for (bike_handles *h : {as, bs})
        for (const auto &part : shaped_bodies) {
            shape *&s = h->*part.s;
            if (!s) continue;
            int k = 0;
            while (k < n && from[k] != s) ++k;
            if (k == n) from[n] = s, to[n] = shape_stand_in(n, s), ++n;
            s = to[k];
        }
}

// The touches of A's parts with B's, made with mode, or only found (SHAPE_CONTACT_FIND) on
// stand-ins of both bikes' shapes; B's box already taken (bodies do not move within the passes),
// and both bikes' part boxes when the caller has them. Returns the flags of B's parts touched;
// *front, A's front parts that touched.
static int touch_bikes(bike *a, bike *b, const bike_bounds &bb, int fork_only_test, int mode, int *front,
                       const bike_boxes *a_boxes = nullptr, const bike_boxes *b_boxes = nullptr)
{
    struct part { shape *bike_handles::*s; int body, flag, pass_fork; };
    static const part parts[] = {
        {&bike_handles::front_wheel_shape, BODY_FRONT_WHEEL, HIT_FRONT_WHEEL, 0},
        {&bike_handles::rear_wheel_shape, BODY_REAR_WHEEL, HIT_REAR_WHEEL, 1},
        {&bike_handles::frame_shape, BODY_FRAME, HIT_FRAME, 1},
        {&bike_handles::fork_upper_shape, BODY_FORK_UPPER, HIT_FORK_UPPER, 0},
        {&bike_handles::fork_lower_shape, BODY_FORK_LOWER, HIT_FORK_LOWER, 0},
        {&bike_handles::swingarm_shape, BODY_SWINGARM, HIT_SWINGARM, 1},
        {&bike_handles::rider_shape, BODY_RIDER, HIT_RIDER, 1},
    };
    // B's poses are read once for all of A's parts, and each shape is placed once, unless two
    // parts share a shape instance (each would then need placing again for its own pose). Most
    // pairs whose bikes' boxes meet have no part near the other bike: that is settled first.
    parts_state st;
    int started = 0;
    int touched = 0;
    *front = 0;
    const int boxed = a_boxes && b_boxes, finding = mode == SHAPE_CONTACT_FIND;
    const bike_handles *as = &a->handles, *bs = &b->handles;
    bike_handles a_stand_ins, b_stand_ins;
    for (const part &p : parts) {
        shape *s = a->handles.*p.s;
        if (!s) continue;
        if (boxed && clear_of_bike(a_boxes->part[p.body], b, *b_boxes)) continue;
        body_pose pose;
        pose_of(a->bodies[p.body], &pose);
        // A part clear of B's whole box meets none of B's parts.
        if (bike_bounds_miss_sphere(&bb, pose.position, s->bounding_radius)) continue;
        if (!started) {
            st = {};
            st.once = distinct_shapes(a, b);
            started = 1;
            if (finding) {
                stand_ins(a, b, &a_stand_ins, &b_stand_ins);
                as = &a_stand_ins, bs = &b_stand_ins;
            }
        }
        int placed = 0;
        placed_box_cache box = {};
        int hit = collide_with_parts(b, &st, as->*p.s, a->bodies[p.body], pose.position, pose.rotation,
                                     st.once ? &placed : nullptr, mode, p.pass_fork ? fork_only_test : 0, &box,
                                     boxed ? b_boxes : nullptr, boxed ? &a_boxes->part[p.body] : nullptr,
                                     finding ? bs : nullptr);
        touched |= hit;
        if (hit) *front |= p.flag & FRONT_PARTS;
    }
    return touched;
}

// The contact mode of a pair: a pair of which either bike touched another this tick pushes apart
// directly.
static int pair_mode(const bike *a, const bike *b)
{
    return (a->last_bump_tick == tick_count || b->last_bump_tick == tick_count) ? 1 : 0;
}

// Two bikes can hook together, a part of one caught among the other's: touching on nearly every
// tick, they go on as one. Two robots so hooked went on together for 40 s, one dragged along on
// its brakes at the other's side, wide of the course; neither the riders nor the robots' help
// could part them. A pair hooked for hook_limit is let through each other until their boxes part.
static const int hook_gap = TICKS_PER_SECOND / 4;    // ticks between touches that still hold a hook
static const int hook_limit = 6 * TICKS_PER_SECOND;  // ticks of a hook before the two are let through

static void note_hook(bike *x, const bike *y)
{
    const int slot = y->rider_slot + 1;
    if (x->hook_slot != slot || tick_count - x->hook_last > hook_gap) x->hook_slot = slot, x->hook_from = tick_count;
    x->hook_last = tick_count;
}

// Whether the meeting pair is let through each other this tick. The pair is kept apart from the
// hooks: let through, neither bike touches the other, and a touch of a third bike must not end it
// with the two still inside each other.
static int let_through(bike *a, bike *b)
{
    const int sa = a->rider_slot + 1, sb = b->rider_slot + 1;
    if (a->through_slot == sb && b->through_slot == sa) {
        if (a->through_seen >= tick_count - 1) {
            a->through_seen = b->through_seen = tick_count;
            return 1;
        }
        // Their boxes parted: they meet as any two bikes again, and a new hook starts afresh.
        a->through_slot = b->through_slot = 0;
        if (a->hook_slot == sb) a->hook_slot = 0;
        if (b->hook_slot == sa) b->hook_slot = 0;
        return 0;
    }
    if (a->hook_slot != sb || b->hook_slot != sa) return 0;
    if (tick_count - a->hook_last > hook_gap || a->hook_last - a->hook_from < hook_limit) return 0;
    a->through_slot = sb, b->through_slot = sa;
    a->through_seen = b->through_seen = tick_count;
    return 1;
}

// After the touches of A with B: the count of joined pairs, the bump timers and the marks of the
// bump.
static int settle_bump(bike *a, bike *b, int touched, int front, int mode)
{
    if (!touched) return 0;
    if (mode == 0) ++bike_pairs_joined;

    if (front & touched) {
        if (body_speed(a->bodies[BODY_FRAME]) >= BUMP_HITTER_FPS && a->bump_timer < 128)
            a->bump_timer = 128;
        if (body_speed(b->bodies[BODY_FRAME]) >= BUMP_HITTER_FPS && b->bump_timer < 128)
            b->bump_timer = 128;
    } else if (front) {
        bump_from_behind(a, b);
    } else if (touched & FRONT_PARTS) {
        bump_from_behind(b, a);
    }
    note_hook(a, b);
    note_hook(b, a);
    for (bike *x : {a, b}) {
        x->last_bump_tick = tick_count;
        memset(x->recent_line_ids, 0, sizeof x->recent_line_ids);
    }
    if (first_bump_tick == -1) first_bump_tick = tick_count;
    return touched;
}

// Set around the contacts between two bikes: they push each other apart without dragging along,
// and each bike stays a system of its own.
static void between_bikes(int on)
{
    shape_contact_friction_scale = on ? 0.0f : 1.0f;
    shape_contact_per_body = on;
}

// bike_collide_bikes with B's box already taken, and with both bikes' part boxes when the caller
// has them.
static int collide_bikes_bounded(bike *a, bike *b, const bike_bounds &bb, int fork_only_test,
                                 const bike_boxes *a_boxes = nullptr, const bike_boxes *b_boxes = nullptr)
{
    const int mode = pair_mode(a, b);
    int front;
    between_bikes(1);
    const int touched = touch_bikes(a, b, bb, fork_only_test, mode, &front, a_boxes, b_boxes);
    between_bikes(0);
    return settle_bump(a, b, touched, front, mode);
}

int bike_collide_bikes(bike *a, bike *b, int fork_only_test)
{
    // Most pairs are far apart: one box test each instead of 49 part tests.
    bike_bounds ba, bb;
    bike_bounds_of(a, &ba);
    bike_bounds_of(b, &bb);
    if (bike_bounds_apart(&ba, &bb)) return 0;
    return collide_bikes_bounded(a, b, bb, fork_only_test);
}

// The pairs of list whose boxes meet, as i * LIST_MAX + j with i < j: a sweep along x over the
// boxes sorted by their low x ends, so that far-apart bikes cost no pair test (a box whose x is
// not a number is paired with every other, as bike_bounds_apart would). Returns the count.
static const int LIST_MAX = RIDER_SLOTS;

static int meeting_pairs(const bike_bounds *bounds, int count, int *pairs)
{
    static short by_x[LIST_MAX], unsorted[LIST_MAX];
    int sorted_count = 0, unsorted_count = 0, pair_count = 0;
    for (int i = 0; i < count; ++i) {
        if (std::isnan(bounds[i].lo[0]) || std::isnan(bounds[i].hi[0])) unsorted[unsorted_count++] = (short)i;
        else by_x[sorted_count++] = (short)i;
    }
    std::sort(by_x, by_x + sorted_count, [bounds](short a, short b) {
        return bounds[a].lo[0] < bounds[b].lo[0] || (bounds[a].lo[0] == bounds[b].lo[0] && a < b);
    });
    auto add = [&](int i, int j) {
        if (!bike_bounds_apart(&bounds[i], &bounds[j])) pairs[pair_count++] = i < j ? i * LIST_MAX + j : j * LIST_MAX + i;
    };
    for (int p = 0; p < sorted_count; ++p) {
        const int i = by_x[p];
        // Past the first low end beyond this box's high end (and the margin), every box is apart.
        for (int q = p + 1; q < sorted_count && !(bounds[by_x[q]].lo[0] > bounds[i].hi[0] + BOUNDS_MARGIN); ++q)
            add(i, by_x[q]);
    }
    for (int u = 0; u < unsorted_count; ++u) {
        for (int p = 0; p < sorted_count; ++p) add(unsorted[u], by_x[p]);
        for (int v = u + 1; v < unsorted_count; ++v) add(unsorted[u], unsorted[v]);
    }
    return pair_count;
}

// The list pass's plan: the list, and its meeting pairs in the order of the double loop over the
// list (a pair's bump decides the next pair's mode). The bikes' boxes are measured into places
// of their own (at[i] is list[i]'s), each bike in a pair boxed part by part. Bodies do not move
// between the plan and the pairs' passes.
struct pairs_plan {
    bike       *list[LIST_MAX];
    int         at[LIST_MAX];
    bike_bounds bounds[LIST_MAX];       // in list order, for the sweep
    bike_bounds measured[LIST_MAX];     // by place
    bike_boxes  boxes[LIST_MAX];        // by place
    int         pairs[LIST_MAX * (LIST_MAX - 1) / 2];
    int         pair_count;
};
static pairs_plan g_plan;

static void plan_pairs(bike *const *list, int count, const int *at)
{
    pairs_plan &p = g_plan;
    for (int i = 0; i < count; ++i) {
        p.list[i] = list[i];
        p.at[i] = at ? at[i] : i;
        if (at) p.bounds[i] = p.measured[at[i]];
        else bike_bounds_of(list[i], &p.bounds[i]);
    }
    p.pair_count = meeting_pairs(p.bounds, count, p.pairs);
    std::sort(p.pairs, p.pairs + p.pair_count);
    int kept = 0;
    for (int k = 0; k < p.pair_count; ++k)
        if (!let_through(list[p.pairs[k] / LIST_MAX], list[p.pairs[k] % LIST_MAX])) p.pairs[kept++] = p.pairs[k];
    p.pair_count = kept;
    if (at) return;   // every bike boxed already
    // Boxed only when some pair meets, and then each bike once, whatever pairs it is in.
    static int boxed[LIST_MAX];
    for (int i = 0; i < count; ++i) boxed[i] = 0;
    for (int k = 0; k < p.pair_count; ++k)
        for (int x : {p.pairs[k] / LIST_MAX, p.pairs[k] % LIST_MAX})
            if (!boxed[x]) bike_boxes_of(list[x], &p.boxes[x]), boxed[x] = 1;
}

void bike_collide_list(bike *const *list, int count)
{
    if (count > LIST_MAX) {
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j) bike_collide_bikes(list[i], list[j], 0);
        return;
    }
    plan_pairs(list, count, nullptr);
    const pairs_plan &p = g_plan;
    for (int k = 0; k < p.pair_count; ++k) {
        const int i = p.pairs[k] / LIST_MAX, j = p.pairs[k] % LIST_MAX;
        collide_bikes_bounded(p.list[i], p.list[j], p.bounds[j], 0, &p.boxes[i], &p.boxes[j]);
    }
}

// What a pair's finding left: where its touches lie on which thread's tape, and its flags.
// Written once by the finder at the end of a job of many microseconds: neighbours on other
// threads sharing a line cost nothing worth a line each.
struct pair_found {
    int thread, begin, end, touched, front;
};
static pair_found g_found[LIST_MAX * (LIST_MAX - 1) / 2];

void bike_pairs_measure(const bike *b, int at)
{
    bike_bounds_of(b, &g_plan.measured[at]);
    bike_boxes_of(b, &g_plan.boxes[at]);
}

int bike_pairs_plan(bike *const *list, int count, const int *at)
{
    if (count > LIST_MAX) return -1;
    plan_pairs(list, count, at);
    shape_contacts_tapes_clear();
    return g_plan.pair_count;
}

void bike_pair_find(int k)
{
    const pairs_plan &p = g_plan;
    const int i = p.pairs[k] / LIST_MAX, j = p.pairs[k] % LIST_MAX;
    pair_found &f = g_found[k];
    f.thread = worker_pool_thread_index();
    f.begin = shape_contacts_tape_end();
    f.touched = touch_bikes(p.list[i], p.list[j], p.bounds[j], 0, SHAPE_CONTACT_FIND, &f.front, &p.boxes[p.at[i]],
                            &p.boxes[p.at[j]]);
    f.end = shape_contacts_tape_end();
}

// The pairs with touches to make, each listed under both its bikes' places in the plan's order,
// with the mode it was settled with. Making leaves the modes and bumps alone, and the bumps read
// nothing making changes, so all pairs are settled first.
static int g_mode[LIST_MAX * (LIST_MAX - 1) / 2];
static int g_place_first[LIST_MAX + 1], g_place_pairs[LIST_MAX * (LIST_MAX - 1)];
static int g_makers[LIST_MAX], g_maker_count;

static int pairs_settle(void)
{
    const pairs_plan &p = g_plan;
    const int count = p.pair_count;
    static int per_place[LIST_MAX];
    for (int i = 0; i < LIST_MAX; ++i) per_place[i] = 0;
    for (int k = 0; k < count; ++k) {
        const int i = p.pairs[k] / LIST_MAX, j = p.pairs[k] % LIST_MAX;
        const pair_found &f = g_found[k];
        g_mode[k] = pair_mode(p.list[i], p.list[j]);
        if (f.end > f.begin) ++per_place[i], ++per_place[j];
        settle_bump(p.list[i], p.list[j], f.touched, f.front, g_mode[k]);
    }
    g_maker_count = 0;
    g_place_first[0] = 0;
    for (int i = 0; i < LIST_MAX; ++i) {
        g_place_first[i + 1] = g_place_first[i] + per_place[i];
        if (per_place[i] > 0) g_makers[g_maker_count++] = i;
        per_place[i] = g_place_first[i];
    }
    for (int k = 0; k < count; ++k) {
        if (!(g_found[k].end > g_found[k].begin)) continue;
        g_place_pairs[per_place[p.pairs[k] / LIST_MAX]++] = k;
        g_place_pairs[per_place[p.pairs[k] % LIST_MAX]++] = k;
    }
    return g_maker_count;
}

static void pairs_make_bike(void *, int n)
{
    const pairs_plan &p = g_plan;
    const int place = g_makers[n];
    const bike *b = p.list[place];
    for (int e = g_place_first[place]; e < g_place_first[place + 1]; ++e) {
        const pair_found &f = g_found[g_place_pairs[e]];
        shape_contacts_make_for(b, f.thread, f.begin, f.end, g_mode[g_place_pairs[e]]);
    }
}

void bike_pairs_make(void)
{
    pairs_settle();
    between_bikes(1);
    for (int k = 0; k < g_plan.pair_count; ++k) {
        const pair_found &f = g_found[k];
        if (f.end > f.begin) shape_contacts_make(f.thread, f.begin, f.end, g_mode[k]);
    }
    between_bikes(0);
}

// Fewer bikes than this make their share on the calling thread: waking the workers costs more.
enum { MAKERS_SIDE_BY_SIDE_MIN = 4 };

void bike_pairs_make_apart(void)
{
    const int makers = pairs_settle();
    between_bikes(1);
    if (makers >= MAKERS_SIDE_BY_SIDE_MIN) worker_pool_run(makers, pairs_make_bike, nullptr);
    else
        for (int n = 0; n < makers; ++n) pairs_make_bike(nullptr, n);
    between_bikes(0);
}
