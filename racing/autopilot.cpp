// The robot rider's tick: its option bits, the look-ahead index moving along the path, a new
// line appended when the path runs short, the start on the line, and following or recovering.
// A path keeps its room once it has grown, so a tick allocates nothing; a pick uses the line
// search's own scratch tables.
#include "racing/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bike/setters.h"
#include "bike/small_ops.h"
#include "bike/steering.h"
#include "data/shape.h"
#include "data/util.h"
#include "platform/log.h"
#include "racing/autopilot_internal.h"
#include "racing/gate_passing.h"
#include "racing/lines.h"
#include "racing/race.h"
#include "racing/race_state.h"
#include "shell/globals.h"
#include "terrain/statues.h"
#include "terrain/timing_gates.h"

using namespace autopilot_detail;

const personality personalities[PERSONALITIES] = {
    {"empty", 0, 0, 0.0f, 0.0f, 0.0f},
    {"hugo", 0, 0, 1.0f, 0.2f, 0.4f},
    {"dorian", 2, 1, 10.0f, 0.2f, 0.4f},
    {"ezra", 1, 0, 10.0f, 0.0f, 0.1f},
    {"tester", 3, 3, 1.0f, 0.2f, 0.4f},
};

static float race_seconds(int ticks) { return (float)(ticks * tick); }

// A uniform number in 0..1 from the game's one generator.
static float uniform(void) { return (float)((random_next() & 0x7FFFFFFFu) / 2147483648.0); }

// Rider slot s's frame offset (dx, dz) from X; 0 for an empty slot or b itself.
static int offset_of(bike *b, int s, const float X[3], float *dx, float *dz)
{
    bike *o = bike_slot_table[s];
    if (!o || o == b) return 0;
    float Y[3];
    field_position(s, o, Y);
    *dx = Y[0] - X[0], *dz = Y[2] - X[2];
    return 1;
}

void autopilot_advance(bike *b)
{
    int &index = robot_look_ahead(b);
    const int count = path_count(b);
    if (index < 0 || index >= count) return;
    const float r = robot_recovery(b) == 3 ? 30.0f : 60.0f;
    float X[3];
    frame_position(b, X);
    const line_sample &p = path(b)[index];
    const float dx = p.x - X[0], dz = p.z - X[2], d2 = dx * dx + dz * dz;
    if (!(d2 < r * r)) return;
    if (d2 > 16 && index >= 1) {
        // A sample that leads back the way the bike came waits until the bike is on it.
        const line_sample &q = path(b)[index - 1];
        const float gx = p.x - q.x, gz = p.z - q.z;
        float fwd[3];
        frame_forward(b, fwd);
        if (gx * gx + gz * gz > 1 && gx * fwd[0] + gz * fwd[2] < 0) return;
    }
    ++index;
    robot_last_advance(b) = tick_count;
    if (index >= count) index = b->line_record.count = 0;   // the path is used up
    if (robot_recovery(b) > 0) --robot_recovery(b);
}

void autopilot_append(bike *b, const learned_line *line, int first)
{
    growable_array *a = robot_path(b);
    int &index = robot_look_ahead(b);
    const int e = index - 30;
    if (e > 0) {
        const int keep = std::max(a->count - e, 0);
        if (keep > 0) memmove(a->items, path(b) + e, (size_t)keep * sizeof(line_sample));
        a->count = keep;
        index = 30;
    }
    if (a->count == 0)
        for (int k = 0; k < 5; ++k) growable_array_append(a, &line->samples[0]);
    const int B = a->count, A = std::max(B - 5, index);
    for (int k = 0; k < line->sample_count; ++k)
        if (!growable_array_append(a, &line->samples[k])) break;
    line_sample *s = path(b);
    const int N = B - A;
    if (N > 1 && A >= 0 && B < a->count && s[A].speed >= 0 && s[B].speed >= 0) {
        // A cubic Hermite from sample A to the new line's first sample, with the tangents of
        // the path on either side; from the bike itself when the path starts here.
        float P0[3], T0[3], P1[3] = {s[B].x, s[B].y, s[B].z}, T1[3];
        const line_sample &b1 = s[std::min(B + 1, a->count - 1)];
        T1[0] = (b1.x - s[B].x) * N, T1[1] = (b1.y - s[B].y) * N, T1[2] = (b1.z - s[B].z) * N;
        if (A == 0) {
            float fwd[3];
            frame_position(b, P0);
            frame_forward(b, fwd);
            for (int c = 0; c < 3; ++c) T0[c] = fwd[c] * 7.5f * (float)B;
        } else {
            const line_sample &a0 = s[A - 1];
            P0[0] = s[A].x, P0[1] = s[A].y, P0[2] = s[A].z;
            T0[0] = (s[A].x - a0.x) * N, T0[1] = (s[A].y - a0.y) * N, T0[2] = (s[A].z - a0.z) * N;
        }
        float c2[3], c3[3];
        for (int c = 0; c < 3; ++c) {
            c2[c] = 3 * (P1[c] - P0[c]) - 2 * T0[c] - T1[c];
            c3[c] = 2 * (P0[c] - P1[c]) + T0[c] + T1[c];
        }
        const float sa = s[A].speed, sb = s[B].speed, la = s[A].lean, lb = s[B].lean;
        for (int k = A + 1; k < B; ++k) {
            const float u = (float)(k - A) / (float)N;
            float *pos[3] = {&s[k].x, &s[k].y, &s[k].z};
            for (int c = 0; c < 3; ++c) *pos[c] = P0[c] + T0[c] * u + c2[c] * u * u + c3[c] * u * u * u;
            s[k].speed = std::min(s[k].speed, sa + (sb - sa) * u);
            s[k].lean = la + (lb - la) * u;
        }
    }
    if (first) {
        int k = 1;
        for (; k < a->count; ++k) {
            const float dx = s[k].x - s[0].x, dy = s[k].y - s[0].y, dz = s[k].z - s[0].z;
            if (dx * dx + dy * dy + dz * dz > 100) break;
        }
        index = k;
        robot_last_advance(b) = (int)(30 / tick);   // the first stall test comes well after the start
    }
}

int autopilot_skill(bike *b)
{
    const personality &p = personalities[clampi(b->personality, 0, PERSONALITIES - 1)];
    int lead = 0;
    if (standings_count >= 2 && standings[0].slot == b->rider_slot) {
        const int g = standings[1].gates - 1, second = standings[1].slot;
        bike *o = second >= 0 && second < RIDER_SLOTS ? bike_slot_table[second] : nullptr;
        const int a = g >= 0 ? bike_get_gate_time(b, g) : -1;
        const int c = o && g >= 0 ? bike_get_gate_time(o, g) : -1;
        if (a >= 1 && c >= 1 && c > a) lead = c - a;
    }
    return race_seconds(lead) <= p.lead_threshold ? p.skill_close : p.skill_leading;
}

// How well a line continues the path: its start on the circle the path's end is riding, its
// second sample along that circle, and not much faster than the path's end.
static float line_match(bike *b, const learned_line *l)
{
    const int count = path_count(b);
    if (count < 3) {
        if (l->sample_count < 1) return 0;
        float X[3];
        frame_position(b, X);
        const line_sample &s = l->samples[0];
        const float dx = s.x - X[0], dy = s.y - X[1], dz = s.z - X[2];
        const float m = clampf((100 - std::sqrt(dx * dx + dy * dy + dz * dz)) / 96, 0, 1);
        return 10 * m * m * m;
    }
    if (l->sample_count < 2) return 0;
    const line_sample *end = path(b) + count - 3;
    double O[2];
    line_circle_centre(end, O);
    auto radius = [&](const line_sample &s) { return (float)std::hypot(s.x - O[0], s.z - O[1]); };
    const float r = radius(end[2]), r1 = radius(l->samples[0]), r2 = radius(l->samples[1]);
    const float speed = std::fabs(end[2].speed), s1 = std::fabs(l->samples[0].speed);
    const float m = clampf((5 - std::fabs(r - r1)) * 2 / 7, 0, 1) * clampf((3 - std::fabs(r2 - r1)) / 2, 0, 1);
    return clampf((s1 + 15 - speed) / 5, 0, 1) * m * m * m;
}

int autopilot_pick_due(bike *b)
{
    // autopilot_advance moves the look-ahead on by one at most, or empties a used-up path.
    return b->personality != 0 && line_store && !b->finished && robot_look_ahead(b) + 1 >= path_count(b) - 10;
}

int autopilot_pick(bike *b)
{
    const int n = robot_next_section(b);
    const int count = path_count(b);
    if (robot_look_ahead(b) < count - 10 || !line_store || b->finished) return 0;
    autopilot_wait_turn(b);   // the lines and the standings are the tails' to change
    const int sigma = line_store_section(n);
    if (sigma < 0) return 0;
    int filled = 0;
    for (int j = 0; j < LINE_SLOTS_PER_SECTION && !filled; ++j) filled = line_slot(sigma, j)->sample_count > 0;
    if (!filled) return 0;

    const int skill = autopilot_skill(b);
    const std::int64_t *table = line_search(sigma, 8, skill);
    std::int64_t cost[LINE_SLOTS_PER_SECTION], best = 0;
    for (int j = 0; j < LINE_SLOTS_PER_SECTION; ++j) {
        cost[j] = table[j * LINE_SLOTS_PER_SECTION];
        for (int k = 1; k < LINE_SLOTS_PER_SECTION; ++k) cost[j] = std::min(cost[j], table[j * LINE_SLOTS_PER_SECTION + k]);
        best = j == 0 ? cost[j] : std::min(best, cost[j]);
    }
    const float t = race_seconds(tick_count);
    const float pull = clampf((t - 40) * 0.05f, 0, 1);
    const int chain = skill <= SKILL_EXPERT ? line_chain_id(skill, sigma) : 0;
    int chosen = 0;
    float chosen_value = 0, chosen_q = 0, chosen_m = 0;
    for (int j = 0; j < LINE_SLOTS_PER_SECTION; ++j) {
        const learned_line *l = line_slot(sigma, j);
        float q = cost[j] > 0 ? (float)((double)best / (double)cost[j]) : 1.0f;
        if (skill <= SKILL_EXPERT && chain != 0 && l->id == chain) q += (1 - q) * pull;
        if (sigma == 0) q = q * 0.2f + 0.8f;   // the start is chosen mostly by where the bike stands
        const float m = line_match(b, l);
        const float rested = race_seconds(tick_count - l->last_picked);
        const float value = q * clampf(rested / 3, 0, 1) + m;
        if (value > chosen_value) chosen = j, chosen_value = value, chosen_q = q, chosen_m = m;
        if (j == 0) chosen_q = q, chosen_m = m;
    }

    learned_line *l = line_slot(sigma, chosen);
    if (g_options.debug_level)
        kubl_log_printf("auto pilot: picking %d score = %f match = %f last_picked = %f\n", chosen, chosen_q, chosen_m,
                        race_seconds(tick_count - l->last_picked));
    l->last_picked = tick_count;
    if (l->sample_count <= 0) return 0;
    // Lines that end where this one ends are rested with it.
    const line_sample &end = l->samples[l->sample_count - 1];
    for (int j = 0; j < LINE_SLOTS_PER_SECTION; ++j) {
        learned_line *o = line_slot(sigma, j);
        if (o->sample_count <= 0) continue;
        const line_sample &e = o->samples[o->sample_count - 1];
        const float dx = e.x - end.x, dy = e.y - end.y, dz = e.z - end.z;
        if (dx * dx + dy * dy + dz * dz < 9) o->last_picked = tick_count;
    }
    b->recent_line_ids[n & 3] = l->id;
    robot_next_section(b) = n + 1;
    autopilot_append(b, l, n == 0);
    return 1;
}

// Dab down, in second gear, clutch out and both brakes on, bars straight.
static void hold(bike *b)
{
    bike_set_dab(b, 1);
    bike_set_auto_shift(b, 0);
    bike_set_clutch(b, 0);
    bike_set_front_brake(b, 1);
    bike_set_rear_brake(b, 1);
    bike_set_steer(b, 0);
    bike_set_gear(b, 1);
}

void autopilot_launch(bike *b, float x)
{
    const float c = clampf(4 * x, 0, 1);
    if (4 * x >= 0.75f) {
        bike_set_auto_shift(b, 1);
    } else {
        bike_set_auto_shift(b, 0);
        bike_set_gear(b, 1);
    }
    bike_set_throttle(b, 1);
    bike_set_dab(b, 1 - c);
    bike_set_clutch(b, c);
    bike_set_front_brake(b, 0);
    bike_set_rear_brake(b, 0);
    // Left alone on the launch, the fork swung while the front wheel was up and the bike
    // landed turning into its neighbour a few feet away: half the field went down at the gate.
    // The rider keeps the fork straight in the air and the bike upright on the ground.
    float steer = bike_steer_toward_angle(b, 0);
    if (b->wheels[WHEEL_FRONT].depth > 0) {
        dVector3 w;
        frame_spin(b, w);
        steer = clampf(counter_steer(-lean_gain * bike_get_lean_angle(b->bodies[BODY_FRAME]), (float)w[2]), -1, 1);
    }
    bike_set_steer(b, steer);
}

// A field larger than the gates starts in rows, each rider 10 ft behind another at the same
// gate. Launched at full throttle, one that got away quicker rode into the rear wheel ahead: 53
// of a 160-rider field were down 6 s after the drop. A robot behind the front row that closes on
// the rider ahead in its lane rolls off, and brakes when near.
static const float lane_half = 1.6f;     // ft to either side: half the gates' spacing
static const float launch_gap = 12;      // ft ahead within which the rider ahead is watched
static const float launch_brake = 6;     // ft ahead within which a robot closing on it brakes

// A rider standing in the lane ahead (a player held at a gate he pushed on, one stalled on the
// line) is waited for: the robot behind launched into it, slowed on the brakes with the bars at
// full lock behind it and went over on its side. It stays on the line, upright on its brakes
// with a foot down, until the rider ahead is on its way; the path follower then takes it on.
static const float launch_standing = 3;   // ft/s below which the rider ahead stands

static void launch_behind(bike *b)
{
    float X[3], h[2], dx, dz;
    frame_position(b, X);
    if (!frame_heading(b, h)) return;
    const float v = frame_speed(b);
    float nearest = launch_gap, slower = 0, theirs = 0;
    const int *slots, n = field_slots(&slots);
    for (int i = 0; i < n; ++i) {
        const int s = slots[i];
        if (!offset_of(b, s, X, &dx, &dz)) continue;
        const float ahead = dx * h[0] + dz * h[1], side = dz * h[0] - dx * h[1];
        if (!(ahead > 0 && ahead < nearest && std::fabs(side) < lane_half)) continue;
        theirs = field_speed(s, bike_slot_table[s]);
        nearest = ahead, slower = v - theirs;
    }
    if (nearest < launch_gap && theirs < launch_standing) {
        bike_set_throttle(b, 0);
        bike_set_clutch(b, 0);
        bike_set_front_brake(b, 1);
        bike_set_rear_brake(b, 1);
        bike_set_dab(b, 1);
        bike_set_steer(b, bike_steer_toward_angle(b, 0));
        return;
    }
    if (!(nearest < launch_gap) || !(slower > 0)) return;
    bike_set_throttle(b, 0);
    if (nearest < launch_brake) {
        bike_set_front_brake(b, 1);
        bike_set_rear_brake(b, 1);
    }
}

// The start on the line. 1 when the step ends here.
static int start_phase(bike *b)
{
    float &timer = b->robot_float[ROBOT_START_TIMER];
    const float t = race_seconds(tick_count), s = race_seconds(race_start_tick), W = race_seconds(race_span);
    if (timer == 0) timer = (float)((random_next() & 0x7FFFFFFFu) / 1073741824.0);
    if (t < W) {
        // Blipping the throttle: open for 0.25 to 0.75 s every 2 to 2.5 s.
        hold(b);
        if (timer < 0) {
            bike_set_throttle(b, 1);
            if (t > -timer) timer = std::min(t + 2 + 0.5f * uniform(), W);
        } else {
            bike_set_throttle(b, 0);
            if (t > timer) timer = -(t + 0.25f + 0.5f * uniform());
        }
        return 1;
    }
    if (timer <= W) timer = W + 0.125f + 0.375f * uniform();
    if (timer < s) {
        if (t < timer) {
            hold(b);
            bike_set_throttle(b, 0);
            return 1;
        }
        const personality &p = personalities[clampi(b->personality, 0, PERSONALITIES - 1)];
        timer = s + p.reaction_min + (p.reaction_max - p.reaction_min) * uniform();
    }
    if (t < timer) {
        hold(b);
        bike_set_throttle(b, 1);
        return 1;
    }
    if (t < timer + 2) {
        autopilot_launch(b, t - timer);
        if (start_row[clampi(b->rider_slot, 0, RIDER_SLOTS - 1)] > 0) launch_behind(b);
        return 1;
    }
    return 0;
}

// Two robots getting going again at walking pace, both heading for a point of the same line,
// steered into each other at full lock and stayed locked together for the rest of the race,
// each pushing the other off its way. Between two such riders the one behind gives way: it
// stops, or backs out when they touch, until the other has gone on.
static const float way_reach = 8;     // ft between frames within which another rider can be in the way
static const float way_down = 18;     // ft within which a fallen rider in the lane is ridden round (a follower stops 14 short)
static const float way_lane = 3.5f;   // ft to either side of the bike's heading that its way takes
static const float way_touch = 4;     // ft between frames within which the two bikes are tangled
static const float way_walk = 3;      // ft/s up to which a tangled rider walks backward
static const float way_wait = 19;     // s without progress after which a waiting robot is helped on
static const float tangle_help = 5;   // and one touching another bike

// How far the rider in slot s has come toward its next gate: its frame's distance past the gate
// along the gate's direction (negative before it); 0 without a next gate.
static float gate_progress(const bike *self, int s, bike *o)
{
    const int g = field_gate_index(self, s, o);
    if (!lap_list || g < 0 || (g >= first_lap_count && normal_lap_count <= 0)) return 0;
    const timing_gate *gate = sequence_gate(g);
    if (!gate) return 0;
    float X[3];
    field_position(s, o, X);
    return (X[0] - gate->centre[0]) * gate->direction[0] + (X[2] - gate->centre[2]) * gate->direction[2];
}

// Whether rider a goes before rider b where they meet: the one further along the course, by
// gates passed, then by progress toward the next gate, then the lower rider slot. Deciding by
// where each stood along the other's heading, riders with crossing headings could each wait for
// the next, a ring of two to four on the start straight that stood still to the end of the race.
// One order that every pair agrees on has a first rider, and it goes.
static int goes_first(bike *a, int s, bike *b)
{
    const int ga = field_gate_index(a, a->rider_slot, a), gb = field_gate_index(a, s, b);
    if (ga != gb) return ga > gb;
    const int sa = a->rider_slot, sb = b->rider_slot;
    const float pa = gate_progress(a, sa, a), pb = gate_progress(a, sb, b);
    if (pa != pb) return pa > pb;
    return sa < sb;
}

bike *autopilot_rider_in_the_way(bike *b, float *distance)
{
    float X[3], h[2], dx, dz;
    frame_position(b, X);
    if (!frame_heading(b, h)) return nullptr;
    bike *found = nullptr;
    float nearest = 0;
    const int *slots, n = field_slots(&slots);
    for (int i = 0; i < n; ++i) {
        const int s = slots[i];
        if (!offset_of(b, s, X, &dx, &dz)) continue;
        bike *o = bike_slot_table[s];
        const float d = std::sqrt(dx * dx + dz * dz);
        if (!(d < way_reach)) continue;
        // Where the other stands is settled first: side by side, a lower slot's finish and fall
        // wait for its step to end, and most riders near enough are not in the way at all.
        const float ahead = dx * h[0] + dz * h[1], side = dz * h[0] - dx * h[1];
        const int in_lane = ahead > 0 && std::fabs(side) < way_lane;
        if (!(d < way_touch || (ahead > -1 && std::fabs(side) < way_lane))) continue;
        // A rider who has finished stops where its path ends and never goes on: waiting for it
        // kept a robot behind it to the end of the race.
        if (field_finished(b, s, o)) continue;
        // Nor one lying tangled with it beside or behind: a fallen rider goes nowhere until it is
        // up, and the robot waiting beside it stayed within a yard of it for 7-10 s. It rides out
        // of the tangle. One lying in front of it is backed away from: ridden out of, it was
        // shoved along ahead of the robot for 7 s and could not get up.
        if (d < way_touch && !in_lane && field_down(b, s, o)) continue;
        // One lying in its lane is not ridden onto, whatever the order: a robot that rode on into
        // a bike that was down ended up on top of it, the fallen rider could not get up under it,
        // and once up the two stayed hooked for 10 s. Touching, the robot backs away from it;
        // further off it steers past (autopilot_recover). The fallen rider waits for nobody and
        // gets up on its own; once up, the order holds again.
        if (in_lane && field_down(b, s, o)) {
            if (!(d < way_touch)) continue;
        } else if (goes_first(b, s, o)) {
            continue;
        }
        if (!found || d < nearest) found = o, nearest = d;
    }
    if (found && distance) *distance = nearest;
    return found;
}

// Riders side by side in a narrowing run (the start straight's funnel, a turn taken two
// abreast) closed on each other at racing speed: 96 % of the falls of a field of 20 were bike
// against bike, most of them in the first 20 s. Of two riders a few feet apart across their
// way and level, the one that gives way (the other goes first by the order above) falls back
// behind the other; a rider standing or down is left to the rider-ahead rule.
static const float alongside_across = 5;   // ft to either side of the heading
static const float alongside_behind = 4;   // ft behind the bike's frame an alongside rider may be
static const float alongside_ahead = 8;    // and ft ahead of it
static const float alongside_moving = 10;  // ft/s below which the other is not ridden alongside

bike *autopilot_rider_alongside(bike *b)
{
    float X[3], h[2], dx, dz;
    frame_position(b, X);
    if (!frame_heading(b, h)) return nullptr;
    bike *found = nullptr;
    float nearest = 0;
    const int *slots, n = field_slots(&slots);
    for (int i = 0; i < n; ++i) {
        const int s = slots[i];
        if (!offset_of(b, s, X, &dx, &dz)) continue;
        bike *o = bike_slot_table[s];
        if (!(field_speed(s, o) > alongside_moving)) continue;
        const float ahead = dx * h[0] + dz * h[1], side = dz * h[0] - dx * h[1];
        if (!(ahead > -alongside_behind && ahead < alongside_ahead && std::fabs(side) < alongside_across)) continue;
        // Asked only of riders close by: side by side, a lower slot's answer waits for its tail.
        if (field_finished(b, s, o) || field_down(b, s, o)) continue;
        if (goes_first(b, s, o)) continue;
        const float d2 = dx * dx + dz * dz;
        if (!found || d2 < nearest) found = o, nearest = d2;
    }
    return found;
}

// A robot held up behind others in a slow queue stops advancing along its path (its next sample
// comes no nearer than 60 ft for more than 3 s) and went into recovery, heading for that sample
// at walking pace with the rest of the queue: in a field of 40 the tail of the field stood at
// the start straight's join for 40 to 80 s. Behind a rider that is upright and moving on, in its
// lane close ahead, it keeps following at the queue's pace (autopilot_follow) for a while longer.
static const float queue_reach = 15;      // ft ahead of the frame
static const float queue_moving = 1.5f;   // ft/s forward that the rider ahead keeps up
int autopilot_held_in_queue(bike *b)
{
    float X[3], h[2], dx, dz;
    frame_position(b, X);
    if (!frame_heading(b, h)) return 0;
    const int *slots, n = field_slots(&slots);
    for (int i = 0; i < n; ++i) {
        const int s = slots[i];
        if (!offset_of(b, s, X, &dx, &dz)) continue;
        const float ahead = dx * h[0] + dz * h[1], side = dz * h[0] - dx * h[1];
        if (!(ahead > 0 && ahead < queue_reach && std::fabs(side) < way_lane)) continue;
        bike *o = bike_slot_table[s];
        if (field_finished(b, s, o) || field_down(b, s, o)) continue;
        float u[3];
        field_velocity(s, o, u);
        if (u[0] * h[0] + u[2] * h[1] > queue_moving) return 1;
    }
    return 0;
}

// The way out of a tangle: the unit from the nearest bike within the tangle distance toward
// this one's frame, level; 0 with none.
static int tangle_away(bike *b, float *ux, float *uz)
{
    // Touching another bike last tick, it is hooked onto one further off too: two bikes hooked
    // 6 ft apart went on together at walking pace for 45 s.
    const float reach = b->last_bump_tick >= tick_count - 1 ? way_reach : way_touch;
    float X[3], dx, dz, best = reach * reach;
    frame_position(b, X);
    int found = 0;
    const int *slots, n = field_slots(&slots);
    for (int i = 0; i < n; ++i) {
        if (!offset_of(b, slots[i], X, &dx, &dz)) continue;
        const float d2 = dx * dx + dz * dz;
        if (!(d2 < best) || !(d2 > 1e-4f)) continue;
        const float d = std::sqrt(d2);
        best = d2, *ux = -dx / d, *uz = -dz / d, found = 1;
    }
    return found;
}

int autopilot_detail::rider_within(bike *b, const float X[3], float r)
{
    float dx, dz;
    const int *slots, n = field_slots(&slots);
    for (int i = 0; i < n; ++i)
        if (offset_of(b, slots[i], X, &dx, &dz) && dx * dx + dz * dz < r * r) return 1;
    return 0;
}

// Whether another bike's frame is within the tangle distance of this one's.
static int tangled(bike *b)
{
    float X[3];
    frame_position(b, X);
    return rider_within(b, X, way_touch);
}

// Waiting for the rider in the way: first gear, clutch out, bars straight and a foot down;
// held on the brakes, or walked backward out of a tangle.
static void give_way(bike *b, float distance)
{
    bike_set_auto_shift(b, 0);
    bike_set_gear(b, 0);
    bike_set_throttle(b, 0);
    bike_set_clutch(b, 0);
    bike_set_steer(b, 0);
    bike_set_dab(b, 1);
    // Backing out only from a standstill: a robot tangled with one that rode on leaned on it with
    // its brakes off and was carried along at its side for the rest of the lap; on the brakes it
    // drops off.
    const dReal *v = dBodyGetLinearVel(b->bodies[BODY_FRAME]);
    const int back = distance < way_touch && v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < way_walk * way_walk;
    bike_set_back_up(b, back ? 1.0f : 0.0f);
    bike_set_front_brake(b, back ? 0.0f : 1.0f);
    bike_set_rear_brake(b, back ? 0.0f : 1.0f);
}

// A robot finding its way back after a fall heads for a point of its path 30 to 60 ft on, and
// one that fell before a turn cut across it, past the turn's gate: while the next gate lies
// between the bike and that point, within 60 ft, the robot heads for the gate's centre instead.
// So does one already across the gate's line but wide of it: recovering robots swung round a
// gate 22 to 28 ft from its centre (radius 21), went on untimed and kept the gap for the race;
// back within the radius on the far side the gate is timed and the path leads on. Further off,
// up to lost_reach, only a target whose straight way crosses the gate's line wide of it is
// traded: a robot long stuck is sent on to another stretch of its path, often gates ahead, and
// one stuck after a fall at the first corner rode 60 ft wide of two gates and kept both gaps.
static const float lost_reach = 250;   // ft from the gate
static const float gate_overshoot = 8;  // ft past the gate's centre that the robot heads for
static const float gate_keep_side = 0.5f;   // of the radius, the most it keeps off the centre
static void recovery_through_gate(bike *b, line_sample *target)
{
    const int g = b->gate_index;
    if (!lap_list || g < 0 || (g >= first_lap_count && normal_lap_count <= 0)) return;
    const timing_gate *gate = sequence_gate(g);
    if (!gate) return;
    const timing_gate &t = *gate;
    float X[3];
    frame_position(b, X);
    const float before = (X[0] - t.centre[0]) * t.direction[0] + (X[2] - t.centre[2]) * t.direction[2];
    const float beyond = (target->x - t.centre[0]) * t.direction[0] + (target->z - t.centre[2]) * t.direction[2];
    const float dx = t.centre[0] - X[0], dz = t.centre[2] - X[2];
    const float d2 = dx * dx + dz * dz;
    if (!(beyond > 0) || d2 > lost_reach * lost_reach) return;
    if (before >= 0 && (d2 <= t.radius * t.radius || d2 > 60 * 60)) return;   // timed, or long past
    if (before < 0 && d2 > 60 * 60) {
        // Further off only when the way straight to the target crosses the gate's line wide of it.
        const float u = before / (before - beyond);
        const float cx = X[0] + u * (target->x - X[0]) - t.centre[0], cz = X[2] + u * (target->z - X[2]) - t.centre[2];
        if (cx * cx + cz * cz <= t.radius * t.radius) return;
    }
    // A point just past the gate's line: heading for the line itself, a robot that reached it a
    // foot short stood there for 20 s, its target beside its front wheel and its path's next
    // sample out of reach. Across the line it keeps its own side of the centre, up to half the
    // radius: every robot that fell before a gate heading for its centre met the others there,
    // and pairs stood within a yard of each other at the gate for 10 to 12 s.
    const float dl = std::sqrt(t.direction[0] * t.direction[0] + t.direction[2] * t.direction[2]);
    if (!(dl > 0)) return;
    const float ax = -t.direction[2] / dl, az = t.direction[0] / dl;   // along the gate's line
    float sx = X[0], sz = X[2];                                       // where it would cross
    if (before < 0) {
        const float u = before / (before - beyond);
        sx += u * (target->x - X[0]), sz += u * (target->z - X[2]);
    }
    const float side = clampf((sx - t.centre[0]) * ax + (sz - t.centre[2]) * az, -gate_keep_side * t.radius,
                              gate_keep_side * t.radius);
    const float past = gate_overshoot / dl;
    target->x = t.centre[0] + ax * side + t.direction[0] * past, target->y = t.centre[1] + 2;
    target->z = t.centre[2] + az * side + t.direction[2] * past;
}

// A rider down in the robot's lane 4 to 18 ft ahead: the robot heads for a point abeam of it,
// a bike's width clear on the side away from it, instead of riding onto it. Waiting for it
// stood the robots that came after in a queue nose to tail behind, for as long as it lay there.
static const float pass_clear = 8;   // ft across from the fallen frame that the robot passes
static int pass_fallen(bike *b, line_sample *target)
{
    float X[3], h[2], dx, dz;
    frame_position(b, X);
    if (!frame_heading(b, h)) return 0;
    bike *found = nullptr;
    float nearest = 0, across = 0, Y[3] = {0, 0, 0};
    const int *slots, n = field_slots(&slots);
    for (int i = 0; i < n; ++i) {
        const int s = slots[i];
        if (!offset_of(b, s, X, &dx, &dz)) continue;
        const float d2 = dx * dx + dz * dz;
        const float ahead = dx * h[0] + dz * h[1], side = dz * h[0] - dx * h[1];
        if (!(d2 >= way_touch * way_touch && d2 < way_down * way_down && ahead > 0 && std::fabs(side) < way_lane))
            continue;
        bike *o = bike_slot_table[s];
        if (!field_down(b, s, o) || (found && d2 >= nearest)) continue;
        found = o, nearest = d2, across = side;
        field_position(s, o, Y);
    }
    if (!found) return 0;
    // Away from the side it lies on; straight ahead of the bike, toward the side of the target.
    float way = -across;
    if (std::fabs(across) < 0.5f) way = (target->z - X[2]) * h[0] - (target->x - X[0]) * h[1];
    const float k = way < 0 ? -pass_clear : pass_clear;
    // (-h[1], h[0]) is the unit across the heading along which `side` is measured.
    target->x = Y[0] - h[1] * k, target->z = Y[2] + h[0] * k, target->y = Y[1];
    return 1;
}

// A robot getting going again at walking pace stood for 10 to 60 s with the throttle open and
// the bars near full lock: asked to lean toward a target off to its side, at a standstill it
// cannot lean, so the lean error held the bars over and the front wheel ploughed sideways, or
// its nose stood against a tuff block or hay bale outside a turn. Below walking pace it turns in
// place toward its target, backing off (the back-up aid yaws the bike as it walks it backward),
// whenever the target lies more than 45 degrees off its nose or a track object stands just in
// front of it; otherwise it rides off with the bars near straight until it has way on.
static const float walk_pace = 3;          // ft/s below which the robot stands
static const float walk_backing = 5;       // ft/s up to which it keeps walking backward
static const float nose_room = 2.5f;       // ft clear of an object's shape ahead of the front wheel
static const float walk_steer = 0.25f;     // the bars' travel while it pulls away
static const float stuck_after = 6;        // s without progress after which a standing robot rocks
static const int rock_period = 512;        // ticks of one rock: back, then forward
static const int rock_back = 192;          // ticks of it walking backward

// Whether a track object with a shape stands within nose_room of the front wheel, ahead of the
// frame; its side of the bike's axis (positive to the right) in *side.
static int object_at_nose(bike *b, float *side)
{
    float h[2];
    if (!frame_heading(b, h)) return 0;
    const dReal *fw = dBodyGetPosition(b->bodies[BODY_FRONT_WHEEL]);
    float X[3];
    frame_position(b, X);
    const statue *list = (const statue *)statues.items;
    for (int i = 0; i < statues.count; ++i) {
        const statue &o = list[i];
        if (!o.shape) continue;
        const float reach = shape_get_bounding_radius(o.shape) + nose_room;
        const float dx = o.x - (float)fw[0], dz = o.z - (float)fw[2];
        if (dx * dx + dz * dz > reach * reach) continue;
        const float ax = o.x - X[0], az = o.z - X[2];
        if (!(ax * h[0] + az * h[1] > 0)) continue;
        *side = -(az * h[0] - ax * h[1]);   // across the heading, positive to the right
        return 1;
    }
    return 0;
}

// A track object across the recovering robot's way to its target: run wide in a turn, a robot
// rode back toward its path at 14 ft/s straight into a tuff block outside the turn and fell
// against it four times in 15 s, its rider getting up into the block each time; and the help
// below pulls the front wheel toward the target, into whatever stands between, so a robot beside
// a block stood there until the long-stuck step. The target becomes a point beside the nearest
// such object, clear of it on the side the straight way passes it (the other side when another
// object stands there). The distance along the way to it in *distance.
static const float object_clear = 2.5f;   // ft from an object's shape to the bike's middle line
static const float object_reach = 30;     // ft along the way within which an object is ridden round

// Whether (x, z) lies within a bike's half width of a shape other than list[skip]'s: the gaps
// in a row of tuff blocks are to be ridden through.
static const float object_half_width = 1.5f;   // ft
static int object_near(float x, float z, int skip)
{
    const statue *list = (const statue *)statues.items;
    for (int i = 0; i < statues.count; ++i) {
        if (i == skip || !list[i].shape) continue;
        const float r = shape_get_bounding_radius(list[i].shape) + object_half_width;
        const float dx = list[i].x - x, dz = list[i].z - z;
        if (dx * dx + dz * dz < r * r) return 1;
    }
    return 0;
}

static int pass_object(bike *b, line_sample *target, float *distance)
{
    float X[3];
    frame_position(b, X);
    const float tx = target->x - X[0], tz = target->z - X[2], tl = std::sqrt(tx * tx + tz * tz);
    if (!(tl > 1e-3f)) return 0;
    const float ux = tx / tl, uz = tz / tl;   // along the way; (-uz, ux) across it
    const statue *list = (const statue *)statues.items;
    int found = -1;
    float nearest = 0, off = 0, clear = 0;
    for (int i = 0; i < statues.count; ++i) {
        const statue &o = list[i];
        if (!o.shape) continue;
        const float r = shape_get_bounding_radius(o.shape) + object_clear;
        const float ox = o.x - X[0], oz = o.z - X[2];
        const float along = ox * ux + oz * uz, across = oz * ux - ox * uz;
        if (!(along > 0 && along < std::min(tl + r, object_reach) && std::fabs(across) < r)) continue;
        if (found >= 0 && along >= nearest) continue;
        found = i, nearest = along, off = across, clear = r + 0.5f;
    }
    if (found < 0) return 0;
    // Abeam of the object and as far past it: heading for the point abeam, a robot that reached
    // it with the object still across its way stood there, the help pulling its front wheel onto
    // the point it stood on.
    const statue &o = list[found];
    float k = off > 0 ? -clear : clear;
    const float px = o.x + ux * clear, pz = o.z + uz * clear;
    if (object_near(px - uz * k, pz + ux * k, found) && !object_near(px + uz * k, pz - ux * k, found)) k = -k;
    target->x = px - uz * k, target->z = pz + ux * k;
    if (distance) *distance = nearest;
    return 1;
}

// Whether an object's shape stands within `reach` ft ahead of the frame along its heading, within
// object_clear of the bike's middle line: a robot turning back toward its target at 14 ft/s
// turns too wide to miss it.
static int object_ahead(bike *b, float reach)
{
    float h[2], X[3];
    if (!frame_heading(b, h)) return 0;
    frame_position(b, X);
    const statue *list = (const statue *)statues.items;
    for (int i = 0; i < statues.count; ++i) {
        const statue &o = list[i];
        if (!o.shape) continue;
        const float r = shape_get_bounding_radius(o.shape) + object_clear;
        const float ox = o.x - X[0], oz = o.z - X[2];
        const float along = ox * h[0] + oz * h[1], across = oz * h[0] - ox * h[1];
        if (along > 0 && along < reach + r && std::fabs(across) < r) return 1;
    }
    return 0;
}

// Walking backward and turning toward `turn` (positive: the nose swings right).
static void walk_back(bike *b, float turn)
{
    bike_set_back_up(b, 1);
    bike_set_throttle(b, 0);
    bike_set_clutch(b, 0);
    bike_set_front_brake(b, 0);
    bike_set_rear_brake(b, 0);
    bike_set_dab(b, 1);
    bike_set_steer(b, turn >= 0 ? 1.0f : -1.0f);
}

// Whether a helped robot is free: upright, rolling at the help's pace or more with its nose
// toward the target, no other bike touching it.
static const float free_lean = 0.35f;   // rad
static const float free_speed = 4;      // ft/s
static const float help_least = 1;      // s of help before the robot is let go
// Whether p lies within 45 degrees of the nose of a frame at X heading h.
static int within_nose(const float h[2], const float X[3], const line_sample &p)
{
    const float tx = p.x - X[0], tz = p.z - X[2];
    return tx * h[0] + tz * h[1] > std::fabs(tz * h[0] - tx * h[1]);
}

static int free_of_help(bike *b, const line_sample &p)
{
    float h[2], X[3];
    if (!frame_heading(b, h)) return 0;
    if (!(std::fabs(bike_get_lean_angle(b->bodies[BODY_FRAME])) < free_lean)) return 0;
    const dReal *v = dBodyGetLinearVel(b->bodies[BODY_FRAME]);
    if (!((float)(v[0] * h[0] + v[2] * h[1]) > free_speed)) return 0;
    frame_position(b, X);
    if (!within_nose(h, X, p)) return 0;
    return !tangled(b);
}

// Whether a recovering robot is back on its line: upright and rolling, its frame within line_back
// of one of the path's samples about its place on it, heading along the path there. Held in the
// recovery until its target lay within 14 degrees of its nose, a robot that had found its line
// again rode it at the recovery's 15 ft/s where the line asked 25 to 45, through every bend, for
// 8 to 10 s after a fall at the turn after the first corner.
static const float line_back = 4;          // ft from the path
static const float line_back_speed = 10;   // ft/s it must keep up
static const float line_back_cos = 0.87f;  // within 30 degrees of the path's way
static const float line_back_stall = 2;    // s since the path last moved on, at most
// Nor while its target lies more than 45 degrees off its nose: handed back at the apex of the
// tight turn after the first corner, the follower opened the throttle and ran wide off the line.
static int back_on_line(bike *b, int n, const line_sample &target)
{
    float h[2], X[3];
    if (!frame_heading(b, h)) return 0;
    if (!(frame_speed(b) > line_back_speed)) return 0;
    if (!(std::fabs(bike_get_lean_angle(b->bodies[BODY_FRAME])) < free_lean)) return 0;
    frame_position(b, X);
    if (!within_nose(h, X, target)) return 0;
    const int count = path_count(b);
    for (int j = std::max(n - 2, 0); j < std::min(n + 6, count - 1); ++j) {
        const line_sample &s = sample(b, j), &t = sample(b, j + 1);
        const float dx = s.x - X[0], dz = s.z - X[2];
        if (!(dx * dx + dz * dz < line_back * line_back)) continue;
        const float gx = t.x - s.x, gz = t.z - s.z, gl = std::sqrt(gx * gx + gz * gz);
        if (gl > 1e-3f && gx * h[0] + gz * h[1] > line_back_cos * gl) return 1;
    }
    return 0;
}

void autopilot_recover(bike *b)
{
    const int count = path_count(b);
    if (race_seconds(tick_count - robot_last_advance(b)) > 40) {
        // Long stuck: try another stretch of the path.
        robot_recovery(b) = 3;
        robot_look_ahead(b) = count > 0 ? ((tick_count % count) + count) % count : 0;
        robot_last_advance(b) = tick_count;
    }
    line_sample p = sample(b, robot_look_ahead(b));
    const float aim_x = p.x, aim_z = p.z;
    recovery_through_gate(b, &p);
    const int sent_to_gate = p.x != aim_x || p.z != aim_z;
    const int passing = pass_fallen(b, &p);
    const int n = (int)std::lround(autopilot_path_position(b));
    int k = -1;
    for (int j = std::max(n, 0); j < std::min(n + 20, count) - 1; ++j)
        if (sample(b, j).speed < 0 && sample(b, j + 1).speed < 0) {
            k = j;
            break;
        }
    dBodyID frame = b->bodies[BODY_FRAME];
    float apart = 0;
    const float stuck_s = race_seconds(tick_count - robot_last_advance(b));
    // The wait is bounded: a robot whose way stays blocked gets the help below like any stuck one.
    // One touching the upright bike it gives way to is helped as a tangled one is: one that had
    // ridden up onto another's rear wheel in a turn stood there backing out with its front wheel
    // in the air for the 19 s of the wait. One touching a fallen bike backs away from it for as
    // long: helped on, it shoved the fallen rider along ahead of it. So does one touching a rider
    // that is getting away at more than walking pace: helped on toward the same point, it was
    // dragged along at the other's side, the two within 3 ft for 5 to 25 s; on the brakes it drops
    // back and the other gets clear.
    if (stuck_s <= way_wait) {
        if (bike *o = autopilot_rider_in_the_way(b, &apart)) {
            if (stuck_s <= tangle_help || !(apart < way_touch) || field_down(b, o->rider_slot, o) ||
                field_speed(o->rider_slot, o) > walk_pace) {
                give_way(b, apart);
                return;
            }
        }
    }
    // Tangled with another bike that lies against it, a robot drove into it at full throttle for
    // the 19 s before help came, pinning both: tangled, help comes after 5 s.
    const int touching = tangled(b);
    const float help_after = touching ? tangle_help : way_wait;
    // Once the help has it upright and rolling toward its target, clear of other bikes, it rides
    // on by itself: pulled at walking pace all the way to its next sample, a robot freed in the
    // first second crawled 40 ft in 8 s. The clock runs on, so the long-stuck step still comes.
    if (stuck_s <= help_after || (stuck_s > help_after + help_least && free_of_help(b, p))) {
        const dReal *lv = dBodyGetLinearVel(frame);
        const float v = (float)std::sqrt(lv[0] * lv[0] + lv[1] * lv[1] + lv[2] * lv[2]);
        const float lean = bike_get_lean_angle(frame);
        // A bike leaned over at walking pace is stood up before it is ridden on: ridden on, a bike
        // on its side slid along the ground on it for seconds (the foot's push stands a bike up
        // only at a standstill), and one handed back to its path half up rode off leaned over
        // and went down again. Standing, it stays in the recovery. One touching another bike
        // is left to the tangle's own steps: held there too, pairs of robots in a field of forty
        // stayed within 3 ft of each other for up to 17 s.
        if (v < walk_backing && std::fabs(lean) > free_lean && !touching) {
            robot_recovery(b) = 3;
            give_way(b, way_touch);
            return;
        }
        // Back on its line, with no jump close ahead (rolled at the recovery's pace, not met at
        // the line's), no fallen rider to pass and no gate it is being sent back through, it
        // follows the line again. Only while its path moves on: the follower hands a robot stalled
        // for 3 s straight back, and the two would pass it to and fro with nobody riding it.
        if (stuck_s < line_back_stall && !passing && !sent_to_gate && !(k >= n && k <= n + 8) && !touching &&
            back_on_line(b, n, p)) {
            robot_recovery(b) = 0;
            autopilot_follow(b);
            return;
        }
        dVector3 w, r;
        frame_spin(b, w);
        bike_set_dab(b, 0);
        dBodyGetPosRelPoint(frame, p.x, p.y, p.z, r);
        const float rx = (float)r[0], rz = (float)r[2];
        float a = 0.5f;
        if (v < 10) {
            a = 1.0f / 6;
            bike_set_dab(b, 1);
        } else if (v < 20) {
            a = 0.5f * (1.0f / 3 + (v - 10) * 0.1f * 2 / 3);
        }
        float target = v < 10 && std::fabs(lean) > 1.0f / 6 ? 5.0f : 15.0f;
        float l;
        if (std::fabs(rx) <= -rz) l = rz < 0 ? clampf(0.5f * rx / rz, -a, a) : 0;   // straight under the bike: upright
        else l = rx >= 0 ? -a : a;
        // A point more than 45 degrees off the nose is turned onto at walking pace. Near, it lies
        // inside the turning circle at 15 ft/s: the robot rode round it 20 to 40 ft wide, past the
        // gate it headed for. Further off, a robot that turned at 15 ft/s toward a point 50 ft
        // away ran 20 ft wide of the bend there and stood against a tuff block outside it for 15 s.
        // Closing on an object ahead, it slows to turn as at walking pace.
        if (std::fabs(rx) > -rz || passing || object_ahead(b, 6 + v))
            target = 5;
        // A point behind the bike is turned onto from a standstill, walking backward with the
        // bars over: ridden round at walking pace, robots handed to the recovery at the turn after
        // the first corner circled 20 ft out onto the bank outside it and stood there for 10 s.
        if (rz > 0 && !passing) target = 0;
        if (-rz < 4 * std::fabs(rx) || (k >= n && k <= n + 8)) robot_recovery(b) = 3;
        float steer = clampf(2 * ((float)w[2] - clampf(4 * (l - lean), -4, 4)), -1, 1);
        if (v < walk_backing) {
            float side = 0;
            const int blocked = object_at_nose(b, &side);
            // Once walking backward it turns on until the target is within 15 degrees of its nose.
            const dReal *r9 = dBodyGetRotation(frame);
            const int backing = lv[0] * -r9[2] + lv[1] * -r9[6] + lv[2] * -r9[10] < -0.5;
            const int off_nose = std::fabs(rx) > (backing ? 0.27f : 1.0f) * -rz;
            // Standing with the throttle open and nothing seen in the way (a wheel against the
            // side of an object, in a rut): 1.5 s of every 4 s it walks backward, turning toward
            // the target, or each time the other way when the target is dead ahead.
            const int stuck_ticks = tick_count - robot_last_advance(b) - (int)(stuck_after / tick);
            const int rock = stuck_ticks >= 0 && stuck_ticks % rock_period < rock_back;
            if (v < walk_pace || backing) {
                if (blocked || off_nose || rock) {
                    // Toward the target; straight ahead beyond the object, away from it.
                    float turn = off_nose || !blocked ? rx : -side;
                    if (!off_nose && !blocked) turn = (stuck_ticks / rock_period) % 2 ? 1.0f : -1.0f;
                    walk_back(b, turn);
                    return;
                }
            }
            if (v < walk_pace) steer = clampf(steer, -walk_steer, walk_steer);
        }
        bike_set_steer(b, steer);
        autopilot_speed_control(b, v, target);
        return;
    }
    // Helped along: the front wheel pulled toward the target, round an object between, the frame
    // lifted by half its weight.
    pass_object(b, &p, nullptr);
    dBodyID wheel = b->bodies[BODY_FRONT_WHEEL];
    const dReal *fw = dBodyGetPosition(wheel);
    float d[3] = {p.x - (float)fw[0], p.y - (float)fw[1], p.z - (float)fw[2]};
    // Tangled, it is pulled away from the other bike as well as on: pulled straight on, one
    // hooked to a robot giving way to it dragged that one along on its brakes at its side, the
    // two within 4 ft for 10 s.
    float ux, uz;
    if (tangle_away(b, &ux, &uz)) {
        const float l = std::sqrt(dot3(d, d));
        if (l > 0) d[0] = d[0] / l + ux, d[1] /= l, d[2] = d[2] / l + uz;
    }
    const float dl = std::sqrt(dot3(d, d));
    float target[3] = {0, 0, 0};
    if (dl > 0)
        for (int c = 0; c < 3; ++c) target[c] = d[c] / dl * 5;
    body_match_velocity(wheel, 2000, target);
    dBodyAddForce(frame, 0, 16 * b->total_mass, 0);
    dJointID steering = b->joints[JOINT_STEERING];
    bike_set_steer(b, clampf((float)(-dJointGetHingeAngle(steering) - dJointGetHingeAngleRate(steering)) / 4, -1, 1));
    bike_set_dab(b, 1);
    bike_set_clutch(b, 0);
    bike_set_throttle(b, 0);
    bike_set_front_brake(b, 0);
    bike_set_rear_brake(b, 0);
}

int autopilot_starting(void) { return race_seconds(tick_count) < race_seconds(race_start_tick) + 5; }

void autopilot_step(bike *b)
{
    if (b->personality == 0) return;
    bike_set_stop_wheelies(b, 3);
    bike_set_front_brake_aid(b, 1);
    bike_set_rear_brake_aid(b, 1);
    bike_set_auto_shift(b, 1);
    bike_set_back_up(b, 0);
    autopilot_advance(b);
    autopilot_pick(b);
    if (robot_look_ahead(b) >= path_count(b)) {
        // Nothing to follow: stop and put a foot down.
        bike_set_throttle(b, 0);
        bike_set_clutch(b, 0);
        bike_set_front_brake(b, 1);
        bike_set_rear_brake(b, 1);
        bike_set_steer(b, 0);
        bike_set_dab(b, 1);
        return;
    }
    if (autopilot_starting() && start_phase(b)) return;
    if (robot_recovery(b) == 0) autopilot_follow(b);
    else autopilot_recover(b);
}

static const float roll_out_side = 9;   // ft from the middle line a finisher rolls out to

void learn_roll_out(bike *b)
{
    if (b->personality == 0) return;
    const int c = path_count(b), p = std::max((int)std::lround(autopilot_path_position(b)), 0);
    if (p >= c) return;
    // Every finisher stopped where its path ended, on the middle line at the same switch point,
    // and the next one to finish, or a rider still racing, rode into them: one fall in fourteen
    // of a field of 20 came after the flag. A finisher rolls out to one side of the track,
    // alternate finishers to alternate sides, each stopping a sample short of the one before on
    // its side.
    int before = 0;
    for (int slot = 0; slot < RIDER_SLOTS; ++slot)
        if (bike_slot_table[slot] && bike_slot_table[slot] != b && bike_slot_table[slot]->finished) ++before;
    line_sample *s = path(b);
    const int end = std::max(c - before / 2, std::min(p + 2, c));
    const float side = before % 2 ? roll_out_side : -roll_out_side;
    float prev[2] = {s[p].x, s[p].z};
    for (int k = p; k < end; ++k) {
        const line_sample &next = s[std::min(k + 1, end - 1)];
        float dx = next.x - prev[0], dz = next.z - prev[1];
        const float l = std::sqrt(dx * dx + dz * dz);
        prev[0] = s[k].x, prev[1] = s[k].z;
        if (!(l > 1e-3f)) continue;
        const float u = clampf((float)(k - p) / 4, 0, 1), o = side * u * u * (3 - 2 * u);
        s[k].x += -dz / l * o, s[k].z += dx / l * o;
    }
    b->line_record.count = end;
    // Down to a quarter of the speed by the end of the path it holds: it picks no more lines.
    for (int k = p; k < end; ++k) s[k].speed *= 0.25f + 0.75f * (float)(end - k) / (float)(end - p);
}
