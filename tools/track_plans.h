// tools/track_plans.h — the plans of the default tracks and the course each plan gives; the
// generator builds the tracks from them and the content tests ride the same courses.
#pragma once
#include "tools/track_course.h"
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace gen {

// How the robots' first lines ride a track.
struct lines_pace {
    double turn_grip = 25;      // ft/s² of sideways acceleration in the turns, about 0.8 g
    // ft/s over rhythm rollers. At 34 a robot took off from every roller and landed with a roll
    // that its lean could not catch on the next one: most of its falls were there.
    double rhythm_speed = 26;
    double whoops_speed = 42;   // ft/s over whoops
    // How far the start lines string the field out before it funnels into the course (0: they
    // ride abreast). The start lines are ranked from the middle outward, one side then the other,
    // and the k-th of n is held to TOP_SPEED / (1 + start_stagger * k / (n - 1)) down the start
    // straight, so the field reaches the narrowing nose to tail instead of many abreast.
    double start_stagger = 0;
    // The start positions of a staggered start are listed, and the lines held back, from the
    // middle outward; else from one side, in the order an unstaggered start lists them.
    bool stagger_from_middle = true;
    // Lanes across the first section's last turns (0: none). The start lines merge into the
    // course's middle, and a field of twenty on one line went through the turns after the start
    // nose to tail, each robot held 20 ft behind the one ahead: the last of the field lost up to
    // half a minute there on the first lap. Each start line opens into the lane on its own side
    // of the straight, start_lane to either side of the middle, start_lane_open before the
    // section's end (over 50 ft), and closes onto the middle again over start_lane_close,
    // 20 ft before the switch point, where every line of the next section starts.
    double start_lane = 0;          // ft
    double start_lane_open = 0;     // ft before the section's end
    double start_lane_close = 0;    // ft
};

enum { LINES_NOVICE, LINES_AMATEUR, LINES_EXPERT };

// How a rider of that level rides the lines the plan gives (the expert's): a novice leans less
// in the turns and rolls the rhythm rollers and whoops slower; the jumps are still taken at the
// speed that lands them, since slower would drop a bike into a double's gap.
inline lines_pace skill_pace(const lines_pace &expert, int level)
{
    lines_pace p = expert;
    const double k = level == LINES_NOVICE ? 0.7 : level == LINES_AMATEUR ? 0.85 : 1.0;
    p.turn_grip = expert.turn_grip * k;
    p.rhythm_speed = expert.rhythm_speed * std::sqrt(k);
    p.whoops_speed = expert.whoops_speed * std::sqrt(k);
    return p;
}

struct track_plan {
    const char *folder;
    const char *long_name;
    int depth;             // grid_dim = 2^(depth+1) + 1
    double cell;           // ft
    course_spec course;
    ground_spec land;
    double finish_at[2];   // world x, z near which the finish line crosses the loop
    double join_at[2];     // and near which the start straight joins it
    int start_count, trees;
    std::uint32_t seed;
    double sun_ahead_degrees;   // a low sun this high straight ahead of the start; 0: the usual sun
    lines_pace lines;          // how the robots' lines ride
};

// Points in a 2048-unit plan, scaled onto the world.
inline std::vector<double> scaled(std::initializer_list<double> plan, double k)
{
    std::vector<double> v;
    for (double p : plan) v.push_back(p * k);
    return v;
}

inline track_plan main_track()
{
    const double k = 0.75;   // plan units to feet: a 1536 ft world
    track_plan t;
    t.folder = "ridgeback";
    t.long_name = "Ridgeback MX";
    t.depth = 9;
    t.cell = 1.5;
    t.course.loop_points = scaled({300, 300, 900, 260, 1500, 300, 1760, 420, 1800, 700, 1600, 820, 1100, 780,
                                   700, 820, 560, 1000, 700, 1180, 1200, 1150, 1650, 1150, 1800, 1350, 1750, 1650,
                                   1450, 1780, 1100, 1700, 800, 1780, 450, 1780, 260, 1550, 300, 1200},
                                  k);
    t.course.spur_points = scaled({340, 520, 620, 505, 900, 470, 1100, 400}, k);
    t.course.spur_join_s = 0;   // set from the geometry below
    t.course.half_width = 12;
    t.course.spur_start_half_width = 36;
    t.course.corner_reach = 85;
    t.course.finish_s = 0;      // likewise
    t.course.sand_from = t.course.sand_to = -1;
    t.course.wanted = {FEAT_DOUBLE, FEAT_RHYTHM, FEAT_TABLETOP, FEAT_WHOOPS, FEAT_STEPUP, FEAT_TABLETOP, FEAT_DOUBLE,
                       FEAT_RHYTHM};
    t.land = {11, 34, 420, 45};
    t.finish_at[0] = 300 * k, t.finish_at[1] = 760 * k;
    t.join_at[0] = 1300 * k, t.join_at[1] = 282 * k;
    t.start_count = 20;
    t.trees = 420;
    t.seed = 2024;
    t.sun_ahead_degrees = 0;
    // A robot leans to about 0.55 g at most (atan 0.6 mu on dirt), keeping the rest of the tyre's
    // grip in hand, and takes a moment to lean in. Lines turning at 0.8 g ran it wide here, off
    // line into the jumps after the turns and past a gate on more than half its laps; at 0.6 g
    // it still left the bend before the second double, and fell more on the way round.
    t.lines.turn_grip = 16;
    t.lines.start_stagger = 2.0;
    // The tuff blocks stand as on the practice loop, further out with gaps between them: a robot
    // run wide in a turn came back into the wall of them on the bank outside it and stood
    // against it for half a minute.
    t.course.objects_out = 11;
    t.course.blocks_every = 9;
    return t;
}

inline track_plan practice_track()
{
    const double k = 0.25;   // a 512 ft world
    track_plan t;
    t.folder = "ridgeback-practice";
    t.long_name = "Ridgeback Practice";
    t.depth = 7;
    t.cell = 2.0;
    // The hairpin on the right side is a half circle of 40 ft radius drawn with a point every 30
    // degrees: one sharp point there made a turn of a few feet that no bike can follow, and
    // riders ran wide past its gate and lost their way. The first corner is an arc of 45 ft
    // radius and the turn back after the hairpin a half circle of 39 ft, likewise: each drawn
    // as one point, the curve turned through it within 16 ft. There half the falls of a field
    // of 20 came, a pile-up at the first corner in the first lap and riders run wide off the
    // other on their own, and nearly every robot a lap down lost its lap in one or the other.
    t.course.loop_points = scaled({260, 420, 1560, 420, 1650, 444, 1716, 510, 1740, 600, 1660, 1010, 1240, 1010,
                                   1160, 1031, 1101, 1090, 1080, 1170, 1101, 1250, 1160, 1309, 1240, 1330, 1540, 1330,
                                   1618, 1351, 1674, 1408, 1695, 1485, 1674, 1562, 1618, 1619, 1540, 1640, 260, 1640},
                                  k);
    t.course.half_width = 11;
    // The riders start on the finish straight, which runs 270 ft from the start line to its corner
    // (the west side and the first corner stand 30 ft further out than the rest of the loop's
    // sides, the finish 30 ft further back): a newcomer who only holds the throttle open covers
    // about 230 ft in his first 5 s. The straight and the first turn are wider, as a start
    // straight is: eight gates at 3.2 ft span 22.4 ft, more than the 22 ft of the loop, and riders
    // who went straight on from an outer place ran off its edge. The wide part runs on through
    // the turn into the hairpin straight, where the field still arrives bunched: at 34 ft wide to
    // the first corner only, robots queued there and in the next turn, and one in three hundred
    // of a field of twenty lost a lap.
    t.course.spur_start_half_width = 19;
    t.course.loop_start_reach = 450;
    t.course.loop_gates = 8;   // as before the loop grew: with a 9th, a switch point of the lines
                               // came out of the hairpin, and the robots fell there
    t.course.corner_reach = 70;   // turns wide enough that a robot does not all but stop and topple in them
    // A robot run wide in a turn, or finding its way back after a fall, stood against the tuff
    // blocks outside it for up to a minute: 6.5 ft beyond the edge, one every 3.4 ft, they made a
    // wall it could not turn in front of, nor come back through once it had gone round its end.
    // Here they stand further out, with gaps a bike passes through.
    t.course.leg_ratio = 3;
    t.course.objects_out = 11;
    t.course.blocks_every = 9;
    // The field arrives at the first corner and the turn after it bunched, and a robot pushed
    // wide there, or coming back from a fall, rode behind the blocks and bales 30 ft out and
    // stood against them for 10-20 s, lost among them. Outside the widened start the run-off
    // is left open, and the robots find their way back over the grass.
    t.course.open_wide_start = true;
    // The robots' lines all meet at a switch point. Evenly spaced, the second one stood 30 ft
    // before the turn after the first corner, where the field of the first lap still comes
    // bunched and brakes for the turn: the three lines ran as one through it, and robots queued
    // and knotted there. It stands on past the turn, on the straight after it.
    t.course.loop_gate_shift = {0, 0, 110};
    t.course.spur_join_s = 0;
    t.course.finish_s = 0;
    t.course.sand_from = t.course.sand_to = -1;
    // A table-top, not a double, on the short last straight: a rider who cannot reach the
    // double's speed out of the turn before it drops into its gap nose first; a table he rolls.
    t.course.wanted = {FEAT_TABLETOP, FEAT_RHYTHM, FEAT_TABLETOP};
    // A taller bank: a clear run across the loop reaches it at 60 mph, and at 40 ft a bike running
    // at the west bank from 360 ft in, where the loop comes within 55 ft of it, rode over the top.
    t.land = {12, 6, 160, 12, 50, 12};
    t.finish_at[0] = 580 * k, t.finish_at[1] = 420 * k;
    t.join_at[0] = t.join_at[1] = 0;
    t.start_count = 8;
    t.trees = 40;
    t.seed = 77;
    t.sun_ahead_degrees = 14;   // riders leave the line into the sun
    // Twenty riders start three deep behind the eight gates, 270 ft from the first corner: ridden
    // abreast, the lines brought them all to it within a fifth of a second and they queued
    // there. Held back gate by gate they arrive strung out. The gates keep their order from one
    // side: a newcomer riding alone still starts from the outermost.
    t.lines.start_stagger = 2.0;
    t.lines.stagger_from_middle = false;
    // The lanes run from the first corner's exit through the turn after it: three abreast, the
    // field of the first lap goes round it in a third of the time.
    t.lines.start_lane = 6;
    t.lines.start_lane_open = 170;
    t.lines.start_lane_close = 30;
    return t;
}

// Loop distance of the sample closest to (x, z).
inline double loop_s_near(const std::vector<course_sample> &loop, double x, double z)
{
    double best = 1e30, s = 0;
    for (const course_sample &k : loop) {
        double d = std::hypot(k.x - x, k.z - z);
        if (d < best) best = d, s = k.s;
    }
    return s;
}

// The course of a plan. Where the start straight joins and where the finish line sits follow
// from the plan's points; they are written into the plan, which the course points at.
inline course track_course(track_plan &plan)
{
    std::vector<course_sample> plain_loop =
        sample_curve(loop_curve_points(plan.course), true, 0);
    plan.course.finish_s = loop_s_near(plain_loop, plan.finish_at[0], plan.finish_at[1]);
    if (!plan.course.spur_points.empty()) plan.course.spur_join_s = loop_s_near(plain_loop, plan.join_at[0], plan.join_at[1]);
    return build_course(plan.course);
}

}   // namespace gen
