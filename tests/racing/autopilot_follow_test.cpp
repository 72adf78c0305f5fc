// The path follower's parts on a bike posed by hand: speed control, the aim radius, footprints,
// the rider ahead, and finite outputs where the formulas divide by zero.
#include "autopilot_fixture.h"

#include <algorithm>
#include <cmath>

#include "bike/bike.h"
#include "bike/bike_create.h"
#include "bike/collision_passes.h"
#include "bike/physics_step.h"
#include "bike/setters.h"
#include "bike/small_ops.h"
#include "bike/world_step.h"
#include "shell/globals.h"
#include "shell/run_records.h"
#include "bike/ride_harness.h"
#include "terrain/timing_gates.h"
#include "platform/maths.h"

namespace {

// A robot in slot 0 of a flat ride at (x, z), settled on the ground when asked.
bike *robot_in_slot_0(ride_harness &h, float x, float z, bool settle)
{
    bike *b = h.add(nullptr, x, z);
    b->personality = 1;
    b->rider_slot = 0;
    bike_slot_table[0] = b;
    if (settle) h.run(64);
    return b;
}

// The robot's path from here on, its start over and its last advance now, heading for a gate.
void on_path_after_start(bike *b, const std::vector<line_sample> &s, int gate_index = 1)
{
    RobotField::set_path(b, s, 1);
    b->gate_index = gate_index;
    race_start_tick = tick_count - 128 * 10;
    b->robot_state[ROBOT_LAST_ADVANCE] = tick_count;
}

// One following step from a clean slate: following, its path just moved on, no control held.
void follow_once(bike *b)
{
    b->robot_state[ROBOT_LAST_ADVANCE] = tick_count;
    b->robot_state[ROBOT_RECOVERY] = 0;
    b->input = {};
    autopilot_follow(b);
}

// One following step of a robot at `at` riding at 30 ft/s, turned from -z by heading (rad,
// positive toward +x), beside a straight path at 34 ft/s side ft to its +x, with the gate index
// given; the bike is turned back after.
void follow_across(bike *b, const float at[3], float side, float heading, int gate)
{
    const float moving[3] = {30 * std::sin(heading), 0, -30 * std::cos(heading)};
    bike_translate(b, -at[0], 0, -at[2]);
    bike_rotate(b, 0, 1, 0, -heading);
    bike_translate(b, at[0], 0, at[2]);
    RobotField::pose(b, at, moving);
    RobotField::set_path(b, straight_samples(40, at[0] + side, at[1], at[2] + 40, 7.5f, 34), 8);
    b->gate_index = gate;
    follow_once(b);
    bike_translate(b, -at[0], 0, -at[2]);
    bike_rotate(b, 0, 1, 0, heading);
    bike_translate(b, at[0], 0, at[2]);
}

}   // namespace

namespace {

TEST_F(RobotField, SpeedControl)
{
    struct Case {
        const char *what;
        float rear_depth, front_rise, pitch_rate;   // front wheel height over the rear (ft), rad/s
        float v, target;
        int gear;
        float rpm;
        float throttle, clutch, front_brake, rear_brake;
    };
    const float down = bike_catalogue[0].shift_down_rpm;
    const Case cases[] = {
        {"half a foot per second below", 0.1f, 0, 0, 19.5f, 20, 2, 0, 0.5f, 1, 0, 0},
        {"well below", 0.1f, 0, 0, 5, 20, 2, 0, 1, 1, 0, 0},
        {"half a foot per second above", 0.1f, 0, 0, 20.5f, 20, 2, 0, 0, 1, 0.5f, 0.5f},
        {"well above", 0.1f, 0, 0, 30, 20, 2, 0, 0, 1, 1, 1},
        {"first gear, slow engine", 0.1f, 0, 0, 5, 20, 0, down - 1500, 1, 0, 0, 0},
        {"first gear, engine picking up", 0.1f, 0, 0, 5, 20, 0, down - 500, 1, 0.5f, 0, 0},
        {"first gear, engine up", 0.1f, 0, 0, 5, 20, 0, down + 10, 1, 1, 0, 0},
        {"airborne, front a foot and a half up", 0, 1.5f, 0, 30, 20, 2, 0, 0, 0, 0, 1},
        {"airborne, level", 0, 0, 0, 30, 20, 2, 0, 0, 0.125f, 0, 0},
        {"airborne, front up but pitching down", 0, 1.5f, -0.5f, 30, 20, 2, 0, 0, 0.125f, 0, 0},
        {"airborne, front low and dropping", 0, -0.5f, -0.3f, 30, 20, 2, 0, 1, 0.125f, 0, 0},
        {"airborne, dropping fast", 0, 0, -1.0f, 30, 20, 2, 0, 1, 0.125f, 0, 0},
    };
    bike *b = robot(0, 1, 0, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        b->wheels[WHEEL_REAR].depth = c.rear_depth;
        const dReal *rear = dBodyGetPosition(b->bodies[BODY_REAR_WHEEL]);
        const dReal *front = dBodyGetPosition(b->bodies[BODY_FRONT_WHEEL]);
        dBodySetPosition(b->bodies[BODY_FRONT_WHEEL], front[0], rear[1] + c.front_rise, front[2]);
        dBodySetAngularVel(b->bodies[BODY_FRAME], c.pitch_rate, 0, 0);   // the frame is unrotated
        b->gear = c.gear;
        b->engine_speed = c.rpm / RPM_PER_RAD_S_F;
        b->input = {};
        b->input.front_brake = b->input.rear_brake = 0.77f;   // must be overwritten
        autopilot_speed_control(b, c.v, c.target);
        EXPECT_NEAR(b->input.throttle, c.throttle, 1e-4);
        EXPECT_NEAR(b->input.clutch, c.clutch, 1e-4);
        EXPECT_NEAR(b->input.front_brake, c.front_brake, 1e-4);
        EXPECT_NEAR(b->input.rear_brake, c.rear_brake, 1e-4);
    }
}

TEST_F(RobotField, AimRadius)
{
    struct Case {
        const char *what;
        float x, z;    // aim point; the bike is at the origin riding -z, right is +x
        float R;       // the radius the present lean holds
        float want, tolerance;
    };
    const Case cases[] = {
        {"behind, to the left", -5, 10, 1e6f, -10, 0},
        {"behind, to the right", 5, 10, 1e6f, 10, 0},
        {"beside, straight across", 0, 0, 1e6f, 10, 0},
        // Riding straight: the point is pushed out to three times its offset, (15² + 20²) / 30.
        {"ahead to the right", 5, -20, 1e6f, 20.8333f, 1e-3f},
        {"ahead to the left", -5, -20, 1e6f, -20.8333f, 1e-3f},
        // Turning about the bike itself, a point dead ahead keeps no offset: the 1e-6 floor,
        // positive, gives (30²) / 2e-6.
        {"dead ahead of a zero radius", 0, -10, 0, 4.5e8f, 1e4f},
        // Already on the circle of the present turn: the aim is not pushed.
        {"on the present circle", 10, -10, 10, 10, 1e-3f},
    };
    bike *b = robot(0, 1, 0, 0);
    const float at[3] = {0, 2, 0}, v[3] = {0, 0, -20};
    pose(b, at, v);
    velocity_frame frame;
    velocity_frame_of(b, &frame);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const float aim[3] = {c.x, 2, c.z};
        const float r = autopilot_aim_radius(b, aim, &frame, c.R);
        EXPECT_TRUE(std::isfinite(r));
        EXPECT_NEAR(r, c.want, c.tolerance);
    }
}

TEST(AutopilotFootprint, CornersAndCrossing)
{
    // Riding -z: side +x, back +z. Riding +x: side +z, back -x.
    const velocity_frame north = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const velocity_frame east = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
    const float p[3] = {10, 3, 20};
    float c[4][2];
    autopilot_footprint(c, p, &north, -2, -10, 2, 4);
    const float want_north[4][2] = {{8, 10}, {8, 24}, {12, 24}, {12, 10}};
    autopilot_footprint(c, p, &north, -2, -10, 2, 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(c[k][0], want_north[k][0]) << k;
        EXPECT_FLOAT_EQ(c[k][1], want_north[k][1]) << k;
    }
    float e[4][2];
    autopilot_footprint(e, p, &east, -2, -10, 2, 4);
    const float want_east[4][2] = {{20, 18}, {6, 18}, {6, 22}, {20, 22}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(e[k][0], want_east[k][0]) << k;
        EXPECT_FLOAT_EQ(e[k][1], want_east[k][1]) << k;
    }

    // Footprints of 4 x 14 ft, ours riding north from (10, 20) as above, against another's.
    struct Case { const char *what; float x, z; const velocity_frame *heading; int overlap; };
    const Case cases[] = {
        {"crossing in front: its long sides cut ours", 10, 10, &east, 1},
        {"20 ft off to the side", 30, 10, &east, 0},
        {"in our line 8 ft ahead, the same way", 10, 12, &north, 1},
        {"beside us, 3 ft across, the same way", 13, 20, &north, 1},
        {"beside us, 5 ft across, the same way", 15, 20, &north, 0},
        {"in our line 16 ft ahead, the same way", 10, 4, &north, 0},
        {"wholly inside ours, across", 10, 14, &east, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const float at[3] = {k.x, 0, k.z};
        float other[4][2];
        autopilot_footprint(other, at, k.heading, -2, -10, 2, 4);
        EXPECT_EQ(autopilot_footprints_cross(c, other), k.overlap);
        EXPECT_EQ(autopilot_footprints_cross(other, c), k.overlap);
    }
    float bad[4][2];
    const float nowhere[3] = {NAN, 0, 20};
    autopilot_footprint(bad, nowhere, &north, -2, -10, 2, 4);
    EXPECT_FALSE(autopilot_footprints_cross(c, bad));
}

TEST_F(RobotField, NeighbourSpeed)
{
    struct Case {
        const char *what;
        float since_start;      // seconds
        float gap;              // ft ahead, along -z
        float v, vo, target;    // own speed, the other's (negative: coming back), the target
        float want;
        bool cleared;           // recent line ids cleared
    };
    const Case cases[] = {
        {"close, before keenness", 0, 10, 30, 20, 30, 20, false},
        {"close, keen", 5, 10, 30, 20, 30, 15, false},
        {"close, keenness fading at 100 s", 100, 10, 30, 20, 30, 19, false},
        {"close, coming back", 0, 10, 30, -20, 30, 0, false},
        {"far enough to brake", 0, 25, 30, 20, 30, 30, false},
        {"braking leaves 1 ft less than the gap", 0, 21, 30, 20, 30, 30 - 10 / 3.0f, true},
        {"braking leaves 3 ft less than the gap", 0, 19, 30, 20, 30, 20, true},
        {"ahead and faster", 0, 15, 30, 40, 30, 30, false},
    };
    bike *b = robot(0, 1, 0, 0), *o = robot(1, 1, 0, -20);
    race_start_tick = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tick_count = race_start_tick + (int)std::lround(c.since_start * 128);
        const float p0[3] = {0, 2, 0}, v0[3] = {0, 0, -c.v};
        const float p1[3] = {0, 2, -c.gap}, v1[3] = {0, 0, -c.vo};
        pose(b, p0, v0);
        pose(o, p1, v1);
        for (int &id : b->recent_line_ids) id = 7;
        velocity_frame frame;
        velocity_frame_of(b, &frame);
        EXPECT_NEAR(autopilot_neighbour_speed(b, 1e6f, &frame, c.v, c.target, o), c.want, 1e-2);
        EXPECT_EQ(b->recent_line_ids[0] == 0, c.cleared);
    }

    // The other standing at the centre of the turn: its speed counts whole, and finitely.
    const float p0[3] = {0, 2, 0}, v0[3] = {0, 0, -30}, p1[3] = {5, 2, 0}, v1[3] = {0, 0, -8};
    pose(b, p0, v0);
    pose(o, p1, v1);
    tick_count = race_start_tick;
    velocity_frame frame;
    velocity_frame_of(b, &frame);
    EXPECT_NEAR(autopilot_neighbour_speed(b, 5, &frame, 30, 30, o), 8, 1e-4);

    // Turning left about (-20, 0): a rider moving straight out from the centre has no speed
    // along the turn.
    const float p2[3] = {0, 2, -10}, v2[3] = {20 / 2.2360680f, 0, -10 / 2.2360680f};
    pose(o, p2, v2);
    EXPECT_NEAR(autopilot_neighbour_speed(b, -20, &frame, 30, 30, o), 0, 1e-3);
}

// A robot at 40 ft/s on its line brakes for a slower rider in its lane ahead, also with another
// close behind it, whose footprint reaches forward over the robot's own: taken for the nearest
// overlapping rider and found not to be ahead, that one hid the rider in front, and robots in
// the pack rode on into it.
TEST_F(RobotField, BrakesForTheRiderAheadWithOneCloseBehind)
{
    struct Case {
        const char *what;
        bool slower_ahead, close_behind;
        bool brakes;
    };
    const Case cases[] = {
        {"alone", false, false, false},
        {"slower rider 15 ft ahead", true, false, true},
        {"slower rider ahead, another 5 ft behind", true, true, true},
        {"only another 5 ft behind", false, true, false},
    };
    bike *b = robot(0, 1, 0, 0), *ahead = robot(1, 1, 40, 0), *behind = robot(2, 1, -40, 0);
    h->run(64);   // settle on the ground
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const float at[3] = {(float)p[0], (float)p[1], (float)p[2]};
    b->gate_index = 1;
    race_start_tick = tick_count - 128 * 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const float v[3] = {0, 0, -40}, slow[3] = {0, 0, -10};
        const float in_front[3] = {at[0], at[1], at[2] - 15}, far_off[3] = {at[0] + 200, at[1], at[2]};
        const float close_behind[3] = {at[0], at[1], at[2] + 5}, far_back[3] = {at[0] - 200, at[1], at[2]};
        pose(b, at, v);
        pose(ahead, c.slower_ahead ? in_front : far_off, slow);
        pose(behind, c.close_behind ? close_behind : far_back, v);
        set_path(b, straight_samples(40, at[0], at[1], at[2] + 8, 4, 50), 10);
        follow_once(b);
        EXPECT_EQ(b->robot_state[ROBOT_RECOVERY], 0);
        EXPECT_EQ(b->input.front_brake > 0.5f, c.brakes) << "front brake " << b->input.front_brake;
    }
}

// Two robots touching, one in front of the other or a little ahead beside it, where the course
// order puts the one behind first (the next gate's direction runs across their way, as at the
// end of the start straight, and the one behind has the lower slot). The one behind holds back
// for the one ahead of it; the one ahead rides on rather than giving way to the one behind: the
// two each waited for the other, came to a stand, and crept on in the recovery.
TEST_F(RobotField, OfTwoTouchingTheOneAheadRidesOn)
{
    struct Case {
        const char *what;
        float dx, dz;          // the other's frame from the first's, both heading -z
        bool first_brakes, other_brakes;
    };
    const Case cases[] = {
        {"the other in front", 0, -3.8f, true, false},
        {"the other beside, a little ahead", -3.5f, -1.5f, true, false},
        // Behind, the one going second still gives way.
        {"the other beside, a little behind", -3.5f, 1.5f, false, true},
    };
    bike *b = robot(3, 1, 0, 0), *o = robot(5, 1, 40, 0);
    h->run(64);   // settle on the ground
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const float at[3] = {(float)p[0], (float)p[1], (float)p[2]};
    timing_gate gate = {{at[0], at[1], at[2] - 100}, {1, 0, 0}, 20, 0};
    int laps[3] = {0, 0, 0};
    gates = &gate, gate_count = 1;
    lap_list = laps, first_lap_count = 3, normal_lap_count = 0;
    b->gate_index = o->gate_index = 1;
    race_start_tick = tick_count - 128 * 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const float v[3] = {0, 0, -20}, there[3] = {at[0] + c.dx, at[1], at[2] + c.dz};
        pose(b, at, v);
        pose(o, there, v);
        set_path(b, straight_samples(40, at[0], at[1], at[2] + 8, 4, 30), 10);
        set_path(o, straight_samples(40, there[0], there[1], there[2] + 8, 4, 30), 10);
        for (bike *r : {b, o}) {
            follow_once(r);
            EXPECT_EQ(r->robot_state[ROBOT_RECOVERY], 0);
        }
        EXPECT_EQ(b->input.front_brake > 0.5f, c.first_brakes) << "first's front brake " << b->input.front_brake;
        EXPECT_EQ(o->input.front_brake > 0.5f, c.other_brakes) << "other's front brake " << o->input.front_brake;
    }
    gates = nullptr, gate_count = 0;
    lap_list = nullptr, first_lap_count = 0;
}

// Divisions by zero of the formulas give finite inputs to the bike: upright at rest with a jump
// ahead, and a recovery target straight under the frame.
TEST_F(RobotField, FiniteAtRestAndUnderTheBike)
{
    bike *b = robot(0, 1, 0, 0);
    h->run(64);   // settle on the ground
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    std::vector<line_sample> s = straight_samples(20, (float)p[0], (float)p[1], (float)p[2], 4, 20);
    s[3].speed = s[4].speed = -20;
    set_path(b, s, 10);
    const float at[3] = {(float)p[0], (float)p[1], (float)p[2]}, still[3] = {0, 0, 0};
    pose(b, at, still);
    dBodySetAngularVel(b->bodies[BODY_FRAME], 0, 0, 0);
    b->robot_state[ROBOT_LAST_ADVANCE] = tick_count;
    autopilot_follow(b);
    const float *in = &b->input.throttle;
    for (int k = 0; k < 9; ++k) EXPECT_TRUE(std::isfinite(in[k])) << "input " << k;
    EXPECT_EQ(b->robot_state[ROBOT_RECOVERY], 0);

    set_path(b, std::vector<line_sample>(20, line_sample{at[0], at[1], at[2], 10, 0}), 5);
    b->robot_state[ROBOT_RECOVERY] = 3;
    autopilot_recover(b);
    for (int k = 0; k < 9; ++k) EXPECT_TRUE(std::isfinite(in[k])) << "input " << k;
}

}   // namespace

namespace {

// The distance (x, z) from p to the polyline of the path.
float path_distance(bike *b, const float p[3])
{
    const line_sample *s = (const line_sample *)b->line_record.items;
    float best = 1e30f;
    for (int k = 0; k + 1 < b->line_record.count; ++k) {
        const float ax = s[k].x, az = s[k].z, dx = s[k + 1].x - ax, dz = s[k + 1].z - az;
        const float l2 = dx * dx + dz * dz;
        float u = l2 > 0 ? ((p[0] - ax) * dx + (p[2] - az) * dz) / l2 : 0;
        u = u < 0 ? 0 : u > 1 ? 1 : u;
        best = std::min(best, std::hypot(p[0] - ax - u * dx, p[2] - az - u * dz));
    }
    return best;
}

// On flat ground a robot pulls away, rides a straight, a quarter turn of 300 ft radius to the
// left and another straight at the path's 30 ft/s, staying within 4 ft of it without falling.
TEST(AutopilotRide, FollowsTurnsOnFlatGround)
{
    ride_harness h(7, 4.0f, [](int, int) { return 0.0f; });
    bike *b = robot_in_slot_0(h, 100, 900, false);
    std::vector<line_sample> s;
    float x = 100, z = 900 - 8, heading = 0;   // heading 0 along -z, positive to the left
    // A sample every quarter second at the path's speed, as lines are recorded.
    auto add = [&](float length, float radius, float speed) {
        const float step = speed / 4;
        for (float d = 0; d < length; d += step) {
            s.push_back({x, 2.2f, z, speed, 0});
            if (radius != 0) heading += step / radius;
            x -= step * std::sin(heading), z -= step * std::cos(heading);
        }
    };
    add(150, 0, 30);
    add(3.14159f / 2 * 300, 300, 30);
    add(200, 0, 30);
    on_path_after_start(b, s);
    float worst = 0;
    int ticks = 0;
    while (b->line_record.count > 0 && ticks < 128 * 60) {
        autopilot_step(b);
        h.tick();
        ++ticks;
        const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
        const float at[3] = {(float)p[0], (float)p[1], (float)p[2]};
        if (ticks > 128 * 4 && b->line_record.count > 0) worst = std::max(worst, path_distance(b, at));
    }
    bike_slot_table[0] = nullptr;
    EXPECT_EQ(b->crash_count, 0);
    EXPECT_EQ(b->line_record.count, 0) << "the path was not ridden to its end";
    EXPECT_LT(worst, 4.0f);   // the reach within which a run counts as on its line
}

}   // namespace

namespace {

// A robot finding its way back heads for a point beside and behind it, as when its path leads
// back the way it faces. At the recovery's usual 15 ft/s the point lay inside the bike's turning
// circle and the robot rode round it, 20 to 40 ft wide, past the gate it was heading for.
TEST(AutopilotRide, RecoveryTurnsOntoAPointBesideIt)
{
    struct placement { const char *name; float side; };
    const placement cases[] = {{"to the right", 1}, {"to the left", -1}};
    for (const placement &c : cases) {
        SCOPED_TRACE(c.name);
        ride_harness h(7, 4.0f, [](int, int) { return 0.0f; });
        bike *b = robot_in_slot_0(h, 200, 600, true);
        // The path starts 10 ft to the side and 6 ft behind, and runs back the way the bike faces.
        std::vector<line_sample> s;
        for (int k = 0; k < 60; ++k) s.push_back({200 + 10 * c.side, 2.2f, 606.0f + 4 * (float)k, 15, 0});
        on_path_after_start(b, s);
        b->robot_state[ROBOT_RECOVERY] = 3;
        float widest = 0;
        int ticks = 0;
        while (b->robot_state[ROBOT_LOOK_AHEAD] < 3 && ticks < 128 * 15) {
            autopilot_step(b);
            h.tick();
            ++ticks;
            const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
            widest = std::max(widest, (float)std::hypot(p[0] - s[1].x, p[2] - s[1].z));
        }
        bike_slot_table[0] = nullptr;
        EXPECT_GE(b->robot_state[ROBOT_LOOK_AHEAD], 3) << "never came onto its path";
        EXPECT_LT(widest, 25.0f) << "rode round the point instead of onto it";
        EXPECT_EQ(b->crash_count, 0);
    }
}

}   // namespace

namespace {

// Toppled in a slow knot of riders, the bike on its side with the rider still aboard, a robot
// held its throttle open with the rear wheel in the air until the stall handed it to the
// recovery 3 s on, and the queue behind it stood; ridden on at walking pace, the bike slid along
// on its side. It stands the bike up with a foot down, then rides on without going down again.
TEST(AutopilotRide, ToppledWithTheRiderAboardItStandsUpAndRidesOn)
{
    const float sides[] = {1.3f, -1.3f};
    for (float roll : sides) {
        SCOPED_TRACE(roll);
        ride_harness h(7, 4.0f, [](int, int) { return 0.0f; });
        bike *b = robot_in_slot_0(h, 200, 600, false);
        // On its side: rolled about the line between its wheels, dropped from a foot up.
        bike_translate(b, -200, 0, -600);
        bike_rotate(b, 0, 0, 1, roll);
        bike_translate(b, 200, 1, 600);
        h.run(128);
        ASSERT_TRUE(autopilot_lying_on_side(b)) << "lean " << bike_get_lean_angle(b->bodies[BODY_FRAME]);
        ASSERT_EQ(b->crash_count, 0) << "the rider came off: not the case here";
        std::vector<line_sample> s;
        for (int k = 0; k < 80; ++k) s.push_back({200, 2.2f, 590.0f - 4 * (float)k, 15, 0});
        on_path_after_start(b, s);
        int ticks = 0, away = -1, down_again = 0;
        while (ticks < 128 * 8 && (away < 0 || ticks < away + 128 * 3)) {
            autopilot_step(b);
            h.tick();
            ++ticks;
            const float lean = std::fabs(bike_get_lean_angle(b->bodies[BODY_FRAME]));
            if (away < 0 && lean < 0.35f && ride_forward_speed(b) > 5) away = ticks;
            if (away >= 0 && lean > 1.1f) down_again = 1;
        }
        bike_slot_table[0] = nullptr;
        ASSERT_GE(away, 0) << "never got upright and going";
        EXPECT_LT(away * tick, 4.0) << "upright and going only after " << away * tick << " s";
        EXPECT_FALSE(down_again);
        EXPECT_EQ(b->crash_count, 0);
    }
}

}   // namespace

namespace {

// A robot following its path hands over to the recovery when it is far off its line (knocked
// off by another bike), but not when it is merely wide, nor in the start's first seconds, nor
// before the first gate with another rider beside it. Knocked wide of the first gate and on
// past its line, it has left the start behind.
TEST_F(RobotField, FarOffItsLineItFindsItsWayBack)
{
    // first_gate: how far the first gate's line lies behind the bike (negative: ahead of it);
    // its centre is on the path. since_start: s since the gate dropped. beside: ft to another
    // rider across the bike (0: none near).
    struct Case {
        const char *what;
        float side;
        int gate_index;
        float first_gate, since_start, beside;
        int recovering;
    };
    const Case cases[] = {
        {"on its line", 0, 1, 0, 10, 0, 0},
        {"wide of it", 12, 1, 0, 10, 0, 0},
        {"knocked far off it", 30, 1, 0, 10, 0, 1},
        {"far off it in the start's first seconds", 30, 0, -40, 2, 0, 0},
        {"far off it before the first gate, a rider beside it", 30, 0, -40, 10, 5, 0},
        {"far off it before the first gate, alone", 30, 0, -40, 10, 0, 1},
        {"far off it just over the first gate's line", 30, 0, 5, 2, 0, 0},
        {"far off it, past the first gate wide of it", 30, 0, 20, 2, 0, 1},
    };
    bike *b = robot(0, 1, 0, 0);
    bike *other = robot(1, 1, 500, 0);
    h->run(64);   // settle on the ground
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const float at[3] = {(float)p[0], (float)p[1], (float)p[2]}, moving[3] = {0, 0, -30};
    timing_gate gate = {{0, at[1], 0}, {0, 0, -1}, 21, 0};
    int laps[2] = {0, 0};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pose(b, at, moving);
        const float there[3] = {at[0] + (c.beside > 0 ? -c.beside : 500), at[1], at[2]};
        pose(other, there, moving);
        set_path(b, straight_samples(40, at[0] + c.side, at[1], at[2] + 40, 7.5f, 30), 8);
        gate.centre[0] = at[0] + c.side, gate.centre[2] = at[2] + c.first_gate;
        gates = &gate, gate_count = 1;
        lap_list = laps, first_lap_count = 2, normal_lap_count = 0;
        race_start_tick = tick_count - (int)std::lround(c.since_start * 128);
        b->gate_index = c.gate_index;
        b->robot_state[ROBOT_RECOVERY] = 0;
        b->robot_state[ROBOT_LAST_ADVANCE] = tick_count;
        autopilot_follow(b);
        gates = nullptr, gate_count = 0;
        lap_list = nullptr, first_lap_count = 0;
        EXPECT_EQ(b->robot_state[ROBOT_RECOVERY] != 0, c.recovering != 0);
    }
}

}   // namespace

namespace {

// Wide of its line and heading away from it, a robot is placed far on along its path (where the
// plane across the bike meets it), where the line runs faster than the robot can turn back
// onto it: it rode on at the line's speed, wider still, over the bank. Off its line it slows,
// whichever way it heads across it; on its line it keeps the line's pace, unless it heads
// further across the line than a turn's lag (one got going again from the knot before the first
// corner pointing 60 degrees off its line, at the line's 40 ft/s, and ran 20 ft wide), and so
// before the first gate too.
TEST_F(RobotField, OffItsLineHeadingAcrossItSlows)
{
    // ft to the path, rad off it (positive toward it); least and most: ft/s of the target.
    struct Case { const char *what; float side, heading; int gate, slows; float least, most; };
    const Case cases[] = {
        {"on its line", 0, 0, 1, 0, 34, 34},
        {"on its line, heading 60 degrees across it", 0, 1.05f, 1, 1, 12, 20},
        {"on its line before the first gate, heading 60 degrees across it", 0, -1.05f, 0, 1, 12, 20},
        {"wide of it, heading away from it", 8, -1.0f, 1, 1, 12, 13},
        {"wide of it, heading across it toward it", 8, 1.0f, 1, 1, 12, 20},
        // Heading away, it keeps the room to turn back before it is lost to the line 20 ft out:
        // run wide out of a turn at 22-25 ft/s, heading 50 degrees away, robots were handed to the
        // recovery there and fell turning back at that speed. Heading back toward the line, the
        // heading alone cuts the pace; lagging a turn close to the line, nothing does.
        {"10 ft wide, heading 30 degrees away", 10, -0.52f, 1, 1, 12, 21},
        {"10 ft wide, heading 30 degrees back toward it", 10, 0.52f, 1, 1, 27, 30},
        {"16 ft wide, heading 15 degrees away", 16, -0.26f, 1, 1, 12, 12.5f},
        {"2 ft wide, lagging 10 degrees", 2, -0.17f, 1, 0, 0, 34},
        // Before the first gate as well, but not on a grid place off the line, heading along the
        // straight or drifting a little: knocked aside at the start and heading 45 degrees away,
        // one ran to the straight's 40 ft/s and came back to its line 30 s later.
        {"10 ft wide before the first gate, heading 45 degrees away", 10, -0.79f, 0, 1, 12, 13},
        {"16 ft wide before the first gate, heading along it", 16, 0, 0, 0, 0, 34},
        {"16 ft wide before the first gate, drifting 10 degrees away", 16, -0.17f, 0, 0, 0, 34},
    };
    bike *b = robot(0, 1, 0, 0);
    h->run(64);   // settle on the ground
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const float at[3] = {(float)p[0], (float)p[1], (float)p[2]};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        follow_across(b, at, c.side, c.heading, c.gate);
        ASSERT_EQ(b->robot_state[ROBOT_RECOVERY], 0);
        const autopilot_why *why = autopilot_last_why(b);
        EXPECT_EQ((why->rules & AUTOPILOT_WHY_OFF_LINE) != 0, c.slows != 0) << "rules " << why->rules;
        EXPECT_GE(why->target, c.least - 0.1f) << "rules " << why->rules;
        EXPECT_LE(why->target, c.most + 0.1f) << "rules " << why->rules;
        if (c.slows) {
            EXPECT_GT(b->input.front_brake, 0);
        }
    }
}

// A robot getting going again on its own line rides the line at its pace, not the recovery's:
// held in the recovery while its next point lay off its nose, through a run of bends it rode at
// 15 ft/s where the line asked 26. A jump close ahead is still rolled at the recovery's pace.
TEST(AutopilotRide, BackOnItsLineItRidesAtTheLinesPace)
{
    struct Case { const char *what; bool jump; };
    const Case cases[] = {{"on its line", false}, {"on its line, a jump ahead", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ride_harness h(7, 4.0f, [](int, int) { return 0.0f; });
        bike *b = robot_in_slot_0(h, 100, 900, true);
        // Bends of 45 ft radius, a quarter turn each, one way then the other, at 26 ft/s; a
        // sample every quarter second, as lines are recorded.
        std::vector<line_sample> s;
        float x = 100, z = 900, heading = 0;   // heading 0 along -z, positive to the left
        const float speed = 26, step = speed / 4;
        for (int bend = 0; bend < 6; ++bend)
            for (float d = 0; d < 3.14159f / 2 * 45; d += step) {
                s.push_back({x, 2.2f, z, speed, 0});
                heading += (bend % 2 ? -step : step) / 45;
                x -= step * std::sin(heading), z -= step * std::cos(heading);
            }
        const int jump_end = 8;   // samples 4 to 7 are in the air
        if (c.jump)
            for (int k = 4; k < jump_end; ++k) s[(std::size_t)k].speed = -speed;
        on_path_after_start(b, s);
        b->robot_state[ROBOT_RECOVERY] = 3;
        int ticks = 0, back = -1;
        float pace = 0, along_at_back = 0;   // pace: mean forward speed from 2 to 3.5 s
        while (ticks < 128 * 6 && b->line_record.count > 0) {
            autopilot_step(b);
            h.tick();
            ++ticks;
            if (back < 0 && b->robot_state[ROBOT_RECOVERY] == 0) back = ticks, along_at_back = autopilot_path_position(b);
            if (ticks > 128 * 2 && ticks <= 128 * 7 / 2) pace += ride_forward_speed(b) / (128 * 3 / 2);
        }
        bike_slot_table[0] = nullptr;
        EXPECT_EQ(b->crash_count, 0);
        if (c.jump) {
            EXPECT_TRUE(back < 0 || along_at_back >= (float)jump_end - 2) << "handed back before the jump";
            continue;
        }
        ASSERT_GE(back, 0) << "never handed back to the line";
        EXPECT_LT(back * tick, 2.0) << "handed back only after " << back * tick << " s";
        EXPECT_GT(pace, 21.0f) << "still at the recovery's pace";
    }
}

// On its line, moving, the recovery hands the robot back to the follower at once, unless its
// target lies well off its nose: handed back at the apex of a tight turn, the follower opened
// the throttle and ran wide off the line.
TEST_F(RobotField, OnItsLineTheRecoveryHandsBack)
{
    struct Case { const char *what; float turn_x; int recovering; };   // ft across per sample after the 4th
    const Case cases[] = {{"a straight ahead", 0, 0}, {"a tight turn ahead", 5, 3}};
    bike *b = robot(0, 1, 0, 0);
    h->run(64);   // settle on the ground
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const float at[3] = {(float)p[0], (float)p[1], (float)p[2]}, moving[3] = {0, 0, -15};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pose(b, at, moving);
        std::vector<line_sample> s = straight_samples(20, at[0], at[1], at[2] + 4, 4, 20);
        for (int k = 4; k < 20; ++k) {
            s[(std::size_t)k].x = at[0] + c.turn_x * (float)(k - 3);
            if (c.turn_x != 0) s[(std::size_t)k].z = s[3].z - 1;
        }
        set_path(b, s, 9);   // its target 30 ft on
        b->gate_index = 1;
        b->robot_state[ROBOT_RECOVERY] = 3;
        b->robot_state[ROBOT_LAST_ADVANCE] = tick_count;
        autopilot_recover(b);
        EXPECT_EQ(b->robot_state[ROBOT_RECOVERY], c.recovering);
    }
}

// The robot in slot 0 ridden on the path for up to `seconds` with the gate as its race's only
// one, its gate index given: whether its front wheel passed the gate (radius 21, facing -z).
bool rides_through_gate(ride_harness &h, bike *b, timing_gate gate, const std::vector<line_sample> &s,
                        int gate_index, float seconds)
{
    int laps[3] = {0, 0, 0};
    gates = &gate, gate_count = 1;
    lap_list = laps, first_lap_count = 3, normal_lap_count = 0;
    on_path_after_start(b, s, gate_index);
    bool through = false;
    for (int ticks = 0; ticks < 128 * seconds && !through; ++ticks) {
        autopilot_step(b);
        h.tick();
        const dReal *w = dBodyGetPosition(b->bodies[BODY_FRONT_WHEEL]);
        const float dx = (float)w[0] - gate.centre[0], dz = (float)w[2] - gate.centre[2];
        through = dx * dx + dz * dz <= 21 * 21 && -dz >= 0;
    }
    gates = nullptr, gate_count = 0;
    lap_list = nullptr, first_lap_count = 0;
    bike_slot_table[0] = nullptr;
    return through;
}

// A recovering robot wide of its next gate goes through it: riding on along its path it went by
// untimed, and the gap stayed for the race. Just across the gate's line it comes back; far off
// (sent on to a stretch of path beyond the gate) it heads for the gate first.
TEST(AutopilotRide, RecoveryWideOfItsGateComesBackThroughIt)
{
    struct placement {
        const char *name;
        float side, line;   // the gate's centre from the frame
        float path;         // where the path starts, ahead of the frame
    };
    const placement cases[] = {
        {"across the line, gate to the left", -24, 10, 10},
        {"across the line, gate to the right", 24, 10, 10},
        {"far off, before the line", 80, -30, 50},
    };
    for (const placement &c : cases) {
        SCOPED_TRACE(c.name);
        ride_harness h(7, 4.0f, [](int, int) { return 0.0f; });
        bike *b = robot_in_slot_0(h, 200, 600, true);
        // The path runs on straight ahead, past the gate.
        std::vector<line_sample> s;
        for (int k = 0; k < 60; ++k) s.push_back({200, 2.2f, 600 - c.path - 4 * (float)k, 15, 0});
        b->robot_state[ROBOT_RECOVERY] = 3;
        const timing_gate gate = {{200 + c.side, 2, 600 + c.line}, {0, 0, -1}, 21, 0};
        EXPECT_TRUE(rides_through_gate(h, b, gate, s, 0, 10)) << "rode on wide of the gate";
        EXPECT_EQ(b->crash_count, 0);
    }
}

// Knocked 40 ft wide of its line just before the first gate, a robot rides on past the gate's
// line outside it, is handed to the recovery there and comes back through the gate: kept on the
// start's rules, robots rode on with the gate untimed, one round the outside of the next two
// turns.
TEST(AutopilotRide, KnockedWideOfTheFirstGateItComesBackThroughIt)
{
    ride_harness h(7, 4.0f, [](int, int) { return 0.0f; });
    bike *b = robot_in_slot_0(h, 240, 600, true);
    // The path runs straight on through the gate's centre, 40 ft to the robot's left.
    std::vector<line_sample> s;
    for (int k = 0; k < 80; ++k) s.push_back({200, 2.2f, 590 - 4 * (float)k, 15, 0});
    const timing_gate gate = {{200, 2, 595}, {0, 0, -1}, 21, 0};
    EXPECT_TRUE(rides_through_gate(h, b, gate, s, 0, 15)) << "rode on with the first gate untimed";
    EXPECT_EQ(b->crash_count, 0);
}

}   // namespace

namespace {

// Recovering robots before a gate, their way crossing it to one side of the centre, go through
// on that side: all heading for the centre, robots that fell before a gate met there and stood
// within a yard of each other for 10 to 12 s.
TEST(AutopilotRide, RecoveryBeforeItsGateKeepsItsSide)
{
    for (const float side : {-8.0f, 8.0f}) {
        SCOPED_TRACE(side);
        ride_harness h(7, 4.0f, [](int, int) { return 0.0f; });
        bike *b = robot_in_slot_0(h, 200, 600, true);
        // The gate 30 ft ahead, its centre off to the side; the path straight on through it.
        timing_gate gate = {{200 - side, 2, 570}, {0, 0, -21}, 21, 0};
        int laps[3] = {0, 0, 0};
        gates = &gate, gate_count = 1;
        lap_list = laps, first_lap_count = 3, normal_lap_count = 0;
        std::vector<line_sample> s;
        for (int k = 0; k < 60; ++k) s.push_back({200, 2.2f, 590 - 4 * (float)k, 15, 0});
        RobotField::set_path(b, s, 10);   // heading for a point 20 ft past the gate
        b->gate_index = 0;
        race_start_tick = tick_count - 128 * 10;   // the start is over
        b->robot_state[ROBOT_LAST_ADVANCE] = tick_count;
        b->robot_state[ROBOT_RECOVERY] = 3;
        float crossed = 1e9f;
        for (int ticks = 0; ticks < 128 * 10 && crossed > 1e8f; ++ticks) {
            autopilot_step(b);
            h.tick();
            const dReal *f = dBodyGetPosition(b->bodies[BODY_FRAME]);
            if ((float)f[2] <= gate.centre[2]) crossed = (float)f[0] - gate.centre[0];
        }
        gates = nullptr, gate_count = 0;
        lap_list = nullptr, first_lap_count = 0;
        bike_slot_table[0] = nullptr;
        ASSERT_LT(crossed, 1e8f) << "never reached the gate's line";
        // Its own side, within the gate, not the centre.
        EXPECT_GT(crossed * (side > 0 ? 1 : -1), 4.0f);
        EXPECT_LT(std::fabs(crossed), 21.0f);
        EXPECT_EQ(b->crash_count, 0);
    }
}

}   // namespace

namespace {

// A robot at 50 ft/s coming up on a bike lying on the ground. The rider-ahead rule saw it a bike
// length past the speed, too late to stop: the robot rode on onto it and stood on top of it, and
// the fallen rider could not get up under it. On its line, the robot stops short of it and then
// rides round it at walking pace, never touching it; a bike lying beside the line is ridden by.
TEST(AutopilotRide, StopsShortOfABikeDownOnItsLineAndRidesRound)
{
    struct placement { const char *name; float across; bool stops; };
    const placement cases[] = {{"on its line", 1, true}, {"beside its line", 10, false}};
    for (const placement &c : cases) {
        SCOPED_TRACE(c.name);
        ride_harness h(7, 4.0f, [](int, int) { return 0.0f; });
        bike *b = h.add(nullptr, 100, 950);
        bike *o = h.add(nullptr, 0, 0);
        bike_rotate(o, 0, 0, 1, 1.45f);   // on its side
        bike_translate(o, 100 + c.across, 1, 450);
        b->personality = 1, o->personality = 0;
        b->rider_slot = 0, o->rider_slot = 1;
        bike_slot_table[0] = b, bike_slot_table[1] = o;
        bike *both[2] = {b, o};
        h.run(128);   // settle on the ground
        o->crash_counter = 512 + 128 * 60;   // down for the whole run
        std::vector<line_sample> s;
        for (int k = 0; k < 64; ++k) s.push_back({100, 2.2f, 942 - 12.5f * (float)k, 50, 0});
        on_path_after_start(b, s);
        const int bumped = b->last_bump_tick;
        float nearest = 1e9f, fastest = 0;
        bool stopped = false;
        for (int t = 0; t < 128 * 30 && b->line_record.count > 0; ++t) {
            field_tick(both, 2, 1);
            const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]), *q = dBodyGetPosition(o->bodies[BODY_FRAME]);
            nearest = std::min(nearest, (float)std::hypot(p[0] - q[0], p[2] - q[2]));
            fastest = std::max(fastest, ride_speed(b));
            stopped = stopped || (fastest > 40 && ride_speed(b) < 1);
        }
        bike_slot_table[0] = bike_slot_table[1] = nullptr;
        EXPECT_GT(fastest, 40) << "never got up to speed";
        EXPECT_EQ(stopped, c.stops);
        EXPECT_EQ(b->last_bump_tick, bumped) << "rode into it, nearest " << nearest << " ft";
        EXPECT_GT(nearest, 4) << "ft between frames";
        EXPECT_EQ(b->crash_count, 0);
        EXPECT_EQ(b->line_record.count, 0) << "the path was not ridden to its end";
    }
}

}   // namespace
