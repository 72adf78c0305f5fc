// A robot's tick outside the follower: the look-ahead index moving along the path, lines
// appended and blended in, the start on the line, the roll-out after the finish, the
// "empty" personality that leaves its bike alone, and a recovering robot giving way.
#include "autopilot_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bike/bike.h"
#include "bike/bike_create.h"
#include "bike/collision_passes.h"
#include "bike/dab.h"
#include "bike/physics_step.h"
#include "bike/setters.h"
#include "bike/small_ops.h"
#include "bike/world_step.h"
#include "data/util.h"
#include "racing/gate_passing.h"
#include "shell/globals.h"
#include "shell/run_records.h"

namespace {

// Two robots at rest at one place facing -z, b in slot 3 and o in slot 5, both past gate 0 of a
// lap whose next gate lies 100 ft ahead of them along -z.
struct robots_before_a_gate {
    bike *b, *o;
    float X[3];   // b's frame
    timing_gate gate;
    int laps[3] = {0, 0, 0};
    explicit robots_before_a_gate(RobotField &f) : b(f.robot(3, 1, 60, 60)), o(f.robot(5, 1, 60, 60))
    {
        const dReal *at = dBodyGetPosition(b->bodies[BODY_FRAME]);
        for (int k = 0; k < 3; ++k) X[k] = (float)at[k];
        gate = {{X[0], X[1], X[2] - 100}, {0, 0, -1}, 20, 0};
        gates = &gate, gate_count = 1;
        lap_list = laps, first_lap_count = 3, normal_lap_count = 0;
        b->gate_index = o->gate_index = 1;
    }
    ~robots_before_a_gate()
    {
        gates = nullptr, gate_count = 0;
        lap_list = nullptr, first_lap_count = 0;
    }
    // o's frame at (dx, 0, dz) from b's at that velocity, turned as b's.
    void place_other(float dx, float dz, const float v[3]) const
    {
        const float p[3] = {X[0] + dx, X[1], X[2] + dz};
        RobotField::pose(o, p, v);
        dBodySetRotation(o->bodies[BODY_FRAME], dBodyGetRotation(b->bodies[BODY_FRAME]));
    }
};

TEST_F(RobotField, Advance)
{
    struct Case {
        const char *what;
        float ahead;          // ft along -z from the frame to the look-ahead sample
        float previous;       // ft along -z of the sample before it
        int index;            // look-ahead index (the sample at `previous` is index - 1)
        int recovery;
        int want_index, want_recovery;
    };
    const Case cases[] = {
        {"within 60 ft", 50, 45, 1, 0, 2, 0},
        {"beyond 60 ft", 70, 65, 1, 0, 1, 0},
        {"recovering: within 30 ft", 25, 20, 1, 3, 2, 2},
        {"recovering: beyond 30 ft", 40, 35, 1, 3, 1, 3},
        {"recovering with count 2: 60 ft again", 40, 35, 1, 2, 2, 1},
        {"a step back toward the bike waits", 10, 20, 1, 0, 1, 0},
        {"a step back, but the bike is on it", 3, 13, 1, 0, 2, 0},
        {"a step back of under a foot", 10, 10.5f, 1, 0, 2, 0},
        {"a step back from the first sample", 10, 20, 0, 0, 1, 0},
    };
    bike *b = robot(0, 1, 0, 0);
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const float x = (float)p[0], y = (float)p[1], z = (float)p[2];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<line_sample> s(4, line_sample{x, y, z - 200, 20, 0});
        s[c.index].z = z - c.ahead;
        if (c.index > 0) s[c.index - 1].z = z - c.previous;
        set_path(b, s, c.index);
        b->robot_state[ROBOT_RECOVERY] = c.recovery;
        b->robot_state[ROBOT_LAST_ADVANCE] = 7;
        autopilot_advance(b);
        EXPECT_EQ(b->robot_state[ROBOT_LOOK_AHEAD], c.want_index);
        EXPECT_EQ(b->robot_state[ROBOT_RECOVERY], c.want_recovery);
        EXPECT_EQ(b->robot_state[ROBOT_LAST_ADVANCE], c.want_index != c.index ? tick_count : 7);
    }

    // One sample per tick however many are near; the last one empties the path.
    set_path(b, std::vector<line_sample>(3, line_sample{x, y, z - 5, 20, 0}), 0);
    autopilot_advance(b);
    EXPECT_EQ(b->robot_state[ROBOT_LOOK_AHEAD], 1);
    autopilot_advance(b);
    autopilot_advance(b);
    EXPECT_EQ(b->robot_state[ROBOT_LOOK_AHEAD], 0);
    EXPECT_EQ(b->line_record.count, 0);
}

// A line whose first sample lies off to the side of where the path ends.
learned_line side_line(std::vector<line_sample> &s)
{
    s = straight_samples(12, 6, 2, -60, 4, 30);
    for (size_t k = 0; k < s.size(); ++k) s[k].lean = 0.2f;
    learned_line l = {};
    l.samples = s.data();
    l.sample_count = (int)s.size();
    l.id = 9;
    return l;
}

TEST_F(RobotField, AppendTrimsAndBlends)
{
    bike *b = robot(0, 1, 0, 0);
    // 50 samples along -z from z = 140, 2 ft apart, speed 40; the look-ahead index at 40.
    set_path(b, straight_samples(50, 0, 2, 140, 2, 40), 40);
    std::vector<line_sample> s;
    const learned_line line = side_line(s);
    autopilot_append(b, &line, 0);

    // 10 samples trimmed, the index at 30; A = 35 (five back from the end), B = 40.
    ASSERT_EQ(b->line_record.count, 40 + 12);
    EXPECT_EQ(b->robot_state[ROBOT_LOOK_AHEAD], 30);
    const line_sample *p = (const line_sample *)b->line_record.items;
    EXPECT_FLOAT_EQ(p[0].z, 140 - 2 * 10);
    EXPECT_FLOAT_EQ(p[35].z, 140 - 2 * 45);   // A kept
    EXPECT_FLOAT_EQ(p[35].x, 0);
    for (int k = 0; k < 12; ++k) {            // the line's samples from B on, as recorded
        EXPECT_FLOAT_EQ(p[40 + k].x, s[k].x);
        EXPECT_FLOAT_EQ(p[40 + k].z, s[k].z);
    }
    for (int k = 36; k < 40; ++k) {
        SCOPED_TRACE(k);
        const float u = (float)(k - 35) / 5;
        EXPECT_LE(p[k].speed, 40 + (30 - 40) * u + 1e-4f);   // at most the linear blend
        EXPECT_NEAR(p[k].lean, 0.2f * u, 1e-6);                // lean linear
        EXPECT_GT(p[k].x, p[k - 1].x);                          // moving over to the line
        EXPECT_LT(p[k].z, p[k - 1].z);
    }

    // An airborne end is not blended: the samples stay as they were.
    set_path(b, straight_samples(50, 0, 2, 140, 2, 40), 40);
    ((line_sample *)b->line_record.items)[45].speed = -40;
    autopilot_append(b, &line, 0);
    p = (const line_sample *)b->line_record.items;
    for (int k = 36; k < 40; ++k) EXPECT_FLOAT_EQ(p[k].x, 0) << k;
}

TEST_F(RobotField, FirstAppendStartsAtTheBike)
{
    bike *b = robot(0, 1, 0, 0);
    const float at[3] = {0, 2, 0}, still[3] = {0, 0, 0};
    pose(b, at, still);
    set_path(b, {}, 0);
    std::vector<line_sample> s;
    const learned_line line = side_line(s);   // starts 60 ft ahead, 6 ft to the right
    autopilot_append(b, &line, 1);

    ASSERT_EQ(b->line_record.count, 5 + 12);
    const line_sample *p = (const line_sample *)b->line_record.items;
    EXPECT_FLOAT_EQ(p[0].z, s[0].z);   // the first sample five times, the first one kept
    EXPECT_FLOAT_EQ(p[5].z, s[0].z);
    // Between, a curve leaving the bike along its forward axis.
    EXPECT_LT(p[1].z, 0);
    EXPECT_GT(p[1].z, p[2].z);
    EXPECT_GE(p[1].x, 0);
    EXPECT_LE(p[1].x, 6);
    // The look-ahead index on the first sample more than 10 ft from sample 0, the stall clock
    // at 30 s.
    int want = 1;
    while (want < 17 && std::hypot(p[want].x - p[0].x, p[want].z - p[0].z) <= 10) ++want;
    EXPECT_EQ(b->robot_state[ROBOT_LOOK_AHEAD], want);
    EXPECT_EQ(b->robot_state[ROBOT_LAST_ADVANCE], 3840);
}

TEST_F(RobotField, EmptyPersonalityLeavesTheBikeAlone)
{
    bike *b = robot(0, 0, 0, 0);
    set_path(b, straight_samples(20, 0, 2, -10, 4, 20), 0);
    b->input = {0.3f, 0.4f, 0.5f, 0.6f, 0.1f, 0.2f, 0, 0.7f, -0.2f};
    b->option_flags = 0;
    const bike_inputs before = b->input;
    const int state[4] = {b->robot_state[0], b->robot_state[1], b->robot_state[2], b->robot_state[3]};
    for (int k = 0; k < 256; ++k, ++tick_count) autopilot_step(b);
    EXPECT_EQ(memcmp(&before, &b->input, sizeof before), 0);
    EXPECT_EQ(b->option_flags, 0);
    EXPECT_EQ(memcmp(state, b->robot_state, sizeof state), 0);
    EXPECT_EQ(b->line_record.count, 20);
}

// Eight robots on the line from the race reset: "ezra" lets the clutch in 0 to 0.1 s after the
// drop, the others 0.2 to 0.4 s; before 5 s they blip the throttle with the brakes on.
TEST_F(RobotField, StartTimeline)
{
    const int count = 8;
    bike *robots[count];
    for (int i = 0; i < count; ++i) {
        // Paths start 80 ft ahead: the look-ahead index stays put on the line.
        robots[i] = robot(i, i % 2 ? 3 : 1, 20 + 8 * (float)i, 60);
        set_path(robots[i], straight_samples(40, 20 + 8 * (float)i, 2, -20, 4, 30), 0);
    }
    random_seed(77);
    tick_count = 0;
    race_start_tick = 13 * 128;
    int launch[count], blips[count], held_before[count];
    for (int i = 0; i < count; ++i) launch[i] = -1, blips[i] = 0, held_before[i] = 1;
    float last_throttle[count] = {};
    while (tick_count < race_start_tick + 128) {
        for (int i = 0; i < count; ++i) {
            bike *b = robots[i];
            autopilot_step(b);
            const bike_inputs &in = b->input;
            if (tick_count < race_start_tick) {
                // Holding: dab, brakes, clutch out, second gear.
                held_before[i] &= in.dab == 1 && in.front_brake == 1 && in.rear_brake == 1 && in.clutch == 0 &&
                                  b->gear == 1 && in.steer == 0;
                if (tick_count < 5 * 128 && in.throttle > 0 && last_throttle[i] == 0) ++blips[i];
            }
            if (launch[i] < 0 && in.clutch > 0) launch[i] = tick_count;
            last_throttle[i] = in.throttle;
        }
        h->tick();
    }
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(held_before[i]);
        EXPECT_GE(blips[i], 1);
        ASSERT_GE(launch[i], 0);
        const double reaction = (launch[i] - race_start_tick) * tick;
        if (i % 2) {   // "ezra"
            EXPECT_GE(reaction, 0.0);
            EXPECT_LE(reaction, 0.1 + 1.0 / 128);
        } else {
            EXPECT_GE(reaction, 0.2);
            EXPECT_LE(reaction, 0.4 + 1.0 / 128);
        }
        // The clutch is fully in a quarter of a second after the launch, the dab lifted.
        EXPECT_EQ(robots[i]->input.clutch, 1);
    }
}

TEST_F(RobotField, LaunchLetsTheClutchIn)
{
    struct Case { float seconds, clutch, dab; int auto_shift; };
    const Case cases[] = {{0, 0, 1, 0}, {0.1f, 0.4f, 0.6f, 0}, {0.1875f, 0.75f, 0.25f, 1}, {0.5f, 1, 0, 1}};
    bike *b = robot(0, 1, 0, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        autopilot_launch(b, c.seconds);
        EXPECT_NEAR(b->input.clutch, c.clutch, 1e-5);
        EXPECT_NEAR(b->input.dab, c.dab, 1e-5);
        EXPECT_EQ(bike_get_auto_shift(b), c.auto_shift);
        EXPECT_EQ(b->input.throttle, 1);
        EXPECT_EQ(b->input.front_brake + b->input.rear_brake, 0);
    }
}

// The whole bike rolled by `lean` about the frame body's forward axis (-z here), at rest but
// for the frame rolling at roll_rate.
void roll_bike(bike *b, float lean, float roll_rate)
{
    float snap[BIKE_SNAPSHOT_FLOATS];
    bike_snapshot(b, snap);
    const dReal *c = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const float cx = (float)c[0], cy = (float)c[1], cs = std::cos(lean), sn = std::sin(lean);
    const float rw = std::cos(lean / 2), rz = std::sin(lean / 2);
    for (int i = 0; i < BIKE_BODIES; ++i) {
        float *p = snap + 7 * i, *q = p + 3;
        const float x = p[0] - cx, y = p[1] - cy;
        p[0] = cx + x * cs - y * sn, p[1] = cy + x * sn + y * cs;
        // (rw, 0, 0, rz) times q.
        const float w = q[0], qx = q[1], qy = q[2], qz = q[3];
        q[0] = rw * w - rz * qz, q[1] = rw * qx - rz * qy, q[2] = rw * qy + rz * qx, q[3] = rw * qz + rz * w;
    }
    bike_restore_snapshot(b, snap);
    for (int i = 0; i < BIKE_BODIES; ++i) {
        dBodySetLinearVel(b->bodies[i], 0, 0, 0);
        dBodySetAngularVel(b->bodies[i], 0, 0, 0);
    }
    dVector3 w;
    dBodyVectorToWorld(b->bodies[BODY_FRAME], 0, 0, roll_rate, w);
    dBodySetAngularVel(b->bodies[BODY_FRAME], w[0], w[1], w[2]);
}

// On the launch the rider steers the bike back upright while the front wheel is down: leaning
// one way (up tilting toward -x is a positive lean) it counter-steers the same way, fully
// once the roll back toward upright is 0.125 rad/s short of twice the lean; nothing within
// that. In the air the lean steers nothing: the fork, straight at rest, stays so.
TEST_F(RobotField, LaunchKeepsTheBikeUpright)
{
    struct Case {
        const char *what;
        float lean, roll_rate, front_depth;
        float steer_min, steer_max;
    };
    const Case cases[] = {
        {"leaning left", 0.2f, 0, 0.1f, 1, 1},
        {"leaning right", -0.2f, 0, 0.1f, -1, -1},
        {"nearly upright", 0.02f, 0, 0.1f, 0, 0},
        {"leaning left, already rolling back", 0.2f, -0.4f, 0.1f, 0, 0},
        {"leaning left, in the air", 0.2f, 0, 0, -0.01f, 0.01f},
        {"leaning right, in the air", -0.2f, 0, 0, -0.01f, 0.01f},
    };
    bike *b = robot(0, 1, 0, 0);
    float snap[BIKE_SNAPSHOT_FLOATS];
    bike_snapshot(b, snap);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bike_restore_snapshot(b, snap);
        roll_bike(b, c.lean, c.roll_rate);
        ASSERT_NEAR(bike_get_lean_angle(b->bodies[BODY_FRAME]), c.lean, 1e-4);
        b->wheels[WHEEL_FRONT].depth = c.front_depth;
        autopilot_launch(b, 1);
        EXPECT_GE(b->input.steer, c.steer_min);
        EXPECT_LE(b->input.steer, c.steer_max);
    }
}

TEST_F(RobotField, RollOutAfterTheFinish)
{
    bike *b = robot(0, 1, 0, 0);
    const dReal *at = dBodyGetPosition(b->bodies[BODY_FRAME]);
    // The bike stands between samples 9 and 10 of a path along -z.
    set_path(b, straight_samples(30, (float)at[0], (float)at[1], (float)at[2] + 38, 4, 40), 20);
    learn_roll_out(b);
    const line_sample *p = (const line_sample *)b->line_record.items;
    int first = -1;
    for (int k = 0; k < 30; ++k)
        if (p[k].speed < 40 && first < 0) first = k;
    ASSERT_GE(first, 10);   // the sample at the bike keeps its speed
    ASSERT_LE(first, 12);
    for (int k = 0; k < first; ++k) EXPECT_EQ(p[k].speed, 40) << k;
    for (int k = first; k < 30; ++k) EXPECT_LT(p[k].speed, p[k - 1].speed) << k;
    EXPECT_NEAR(p[29].speed, 40 * (0.25f + 0.75f / (float)(30 - (first - 1))), 1e-3);

    // Past the path's end, or not a robot: nothing changes.
    set_path(b, straight_samples(30, (float)at[0], (float)at[1], (float)at[2] + 200, 4, 40), 30);
    learn_roll_out(b);
    p = (const line_sample *)b->line_record.items;
    for (int k = 0; k < 30; ++k) EXPECT_EQ(p[k].speed, 40) << k;
    set_path(b, straight_samples(30, (float)at[0], (float)at[1], (float)at[2] + 38, 4, 40), 20);
    b->personality = 0;
    learn_roll_out(b);
    for (int k = 0; k < 30; ++k) EXPECT_EQ(p[k].speed, 40) << k;
}

// Finishers roll out off the middle line, alternately to either side, each stopping a sample
// short of the one before it on its side: all stopping at the path's end, the next finisher
// rode into them.
TEST_F(RobotField, FinishersRollOutToTheSides)
{
    bike *b = robot(0, 1, 0, 0);
    std::vector<bike *> done;
    for (int k = 0; k < 3; ++k) done.push_back(robot(1 + k, 1, 40 + 10 * (float)k, 40));
    const dReal *at = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const float x = (float)at[0];
    struct Case { int finished_before; float side; int count; } cases[] = {{0, -9, 30}, {1, 9, 30}, {2, -9, 29}, {3, 9, 29}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.finished_before);
        for (int k = 0; k < 3; ++k) done[(size_t)k]->finished = k < c.finished_before;
        set_path(b, straight_samples(30, x, (float)at[1], (float)at[2] + 38, 4, 40), 20);
        learn_roll_out(b);
        const line_sample *p = (const line_sample *)b->line_record.items;
        ASSERT_EQ(b->line_record.count, c.count);
        EXPECT_FLOAT_EQ(p[5].x, x);   // behind the bike: as it was
        for (int k = 16; k < c.count; ++k) EXPECT_NEAR(p[k].x, x + c.side, 1e-3) << k;
        EXPECT_LT(p[c.count - 1].speed, 40 * 0.3f);
    }
}

// A robot riding level with another a few feet across falls back behind it when the other goes
// first (further along the course, then the lower slot); not behind one standing, down or
// finished, nor one far across or behind.
TEST_F(RobotField, FallsBackBehindRiderAlongside)
{
    const robots_before_a_gate t(*this);
    bike *b = t.b, *o = t.o;
    struct {
        const char *name;
        float dx, dz, speed;   // the other's frame from this one's (both face -z), its speed
        int slot;
        bool falls_back;
        int finished = 0, crash = 0;
    } cases[] = {
        {"level, lower slot", 3, 0, 40, 1, true},
        {"level, higher slot", 3, 0, 40, 5, false},
        {"a little ahead", -4, -5, 40, 5, true},
        {"a little behind", 4, 3, 40, 1, false},
        {"far behind", 3, 5, 40, 1, false},
        {"far across", 7, 0, 40, 1, false},
        {"standing", 3, 0, 0, 1, false},
        {"down", 3, 0, 40, 1, false, 0, 300},
        {"finished", 3, 0, 40, 1, false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        o->rider_slot = c.slot;
        o->finished = c.finished;
        o->crash_counter = c.crash;
        const float v[3] = {0, 0, -c.speed};
        t.place_other(c.dx, c.dz, v);
        EXPECT_EQ(autopilot_rider_alongside(b) == o, c.falls_back);
    }
}

}   // namespace

namespace {

// The foot's turn on the spot aims along the robot's own path: 4 samples past the nearest.
TEST_F(RobotField, AimPointOnOwnPath)
{
    bike *b = robot(0, 1, 0, 0);
    const dReal *at = dBodyGetPosition(b->bodies[BODY_FRAME]);
    set_path(b, straight_samples(10, (float)at[0] + 3, (float)at[1], (float)at[2] + 9, 4, 20), 6);
    float aim[3];
    bike_aim_point(b, 0, aim);
    EXPECT_FLOAT_EQ(aim[2], (float)at[2] + 9 - 4 * (2 + 4));   // nearest is sample 2
    EXPECT_FLOAT_EQ(aim[0], (float)at[0] + 3);
    // Near the end it holds the last sample.
    set_path(b, straight_samples(4, (float)at[0], (float)at[1], (float)at[2] + 4, 4, 20), 3);
    bike_aim_point(b, 0, aim);
    EXPECT_FLOAT_EQ(aim[2], (float)at[2] + 4 - 4 * 3);
}

}   // namespace

namespace {

// Who a recovering robot gives way to: another rider in its way (ahead in its lane, or tangled
// close by) that is further along the course: more gates passed, then further toward the next
// gate (100 ft ahead along -z here), then the lower rider slot.
TEST_F(RobotField, RiderInTheWay)
{
    const robots_before_a_gate t(*this);
    bike *b = t.b, *o = t.o;
    const float still[3] = {0, 0, 0};
    struct {
        const char *name;
        float dx, dz;   // the other's frame from this one's (both face -z)
        int slot;       // the other's rider slot
        bool waits;
        int finished = 0;   // the other's finished flag
        int crash = 0;      // the other's crash counter: above 0 while its rider is down
        int gates = 0;      // gates the other has passed more than this one
    } cases[] = {
        {"ahead in the lane", 1, -6, 5, true},
        {"ahead beside the lane", 4.5f, -6, 5, false},
        {"beyond reach", 0, -9, 5, false},
        {"behind in the lane", 0, 6, 5, false},
        {"level, higher slot beside", 3, 0, 5, false},
        {"level, lower slot beside", 3, 0, 1, true},
        {"tangled, a little behind", 3.5f, 1.5f, 5, false},
        {"tangled, a little ahead", 3.5f, -1.5f, 5, true},
        // A finisher stops where its path ends and stays: waiting for it kept a robot there to
        // the end of the race.
        {"finished, ahead in the lane", 1, -6, 5, false, 1},
        {"finished, tangled a little ahead", 3.5f, -1.5f, 5, false, 1},
        // A fallen rider goes nowhere until it is up: tangled with it, the robot rides out, but
        // never through one lying in front of it, whatever the order; one lying further ahead in
        // the lane is ridden round, not waited for.
        {"fallen, tangled a little ahead", 3.5f, -1.5f, 5, false, 0, 300},
        {"fallen, tangled in front", 0.5f, -3, 5, true, 0, 300},
        {"fallen, tangled in front, a gate behind", 0.5f, -3, 5, true, 0, 300, -1},
        {"fallen, ahead in the lane", 1, -6, 5, false, 0, 300},
        // Gates passed count before where the two stand.
        {"ahead in the lane, a gate behind", 1, -6, 5, false, 0, 0, -1},
        {"tangled a little behind, a gate on", 3.5f, 1.5f, 5, true, 0, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        o->rider_slot = c.slot;
        o->finished = c.finished;
        o->crash_counter = c.crash;
        o->gate_index = b->gate_index + c.gates;
        t.place_other(c.dx, c.dz, still);
        float d = -1;
        EXPECT_EQ(autopilot_rider_in_the_way(b, &d) == o, c.waits);
        if (c.waits) {
            EXPECT_NEAR(d, std::hypot(c.dx, c.dz), 1e-3);
        }
    }
}

// A robot held up behind another in a slow queue goes more than 3 s without its path moving on.
// Sent into recovery for it, the robots of a queue each headed at walking pace for a sample of
// the same line, and in a field of 40 they crawled together, touching, for 10 to 25 s at the
// start straight's join. Behind a rider in its lane that moves on it keeps following, for a
// while; behind one standing, fallen or gone nowhere for long it goes into recovery as before.
TEST_F(RobotField, HeldInAMovingQueueItKeepsFollowing)
{
    const robots_before_a_gate t(*this);
    bike *b = t.b, *o = t.o;
    set_path(b, straight_samples(40, t.X[0], t.X[1], t.X[2] - 4, 4, 30), 15);   // 60 ft on
    struct Case { const char *what; float dx, dz, speed, stalled; int crash; bool recovers; };
    const Case cases[] = {
        {"behind one riding on at 4 ft/s", 0.5f, -7, 4, 4, 0, false},
        {"behind one standing", 0.5f, -7, 0, 4, 0, true},
        {"behind one riding on, stalled long", 0.5f, -7, 4, 13, 0, true},
        {"beside the lane of one riding on", 5, -7, 4, 4, 0, true},
        {"behind one down, sliding on", 0.5f, -7, 4, 4, 300, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const float v[3] = {0, 0, -c.speed};   // along the robots' heading
        t.place_other(c.dx, c.dz, v);
        o->crash_counter = c.crash;
        b->robot_state[ROBOT_RECOVERY] = 0;
        b->robot_state[ROBOT_LAST_ADVANCE] = tick_count - (int)(c.stalled * 128);
        autopilot_follow(b);
        EXPECT_EQ(b->robot_state[ROBOT_RECOVERY] != 0, c.recovers);
    }
}

// Round a turn, a robot's look-ahead sample 60 ft on can come no nearer for 3 s while the robot
// rolls on along its line at a slow queue's pace. Handed to the recovery for it at 10 to 15 ft/s,
// robots braked to walking pace in the turn after the first corner, and the bunched field of the
// first lap stood behind them. Rolling on along its line it keeps following; standing, run off its
// line or gone nowhere for long it goes into recovery as before.
TEST_F(RobotField, RollingOnItsLineItKeepsFollowing)
{
    const robots_before_a_gate t(*this);
    bike *b = t.b;
    const float still[3] = {0, 0, 0};
    t.place_other(40, 40, still);   // nobody in its way
    struct Case { const char *what; float off, speed, stalled; bool recovers; };
    const Case cases[] = {
        {"rolling on its line at 12 ft/s", 0, 12, 4, false},
        {"rolling 3 ft off its line", 3, 12, 4, false},
        {"standing on its line", 0, 0, 4, true},
        {"crawling on its line at 5 ft/s", 0, 5, 4, true},
        {"rolling 10 ft off its line", 10, 12, 4, true},
        {"rolling on its line, stalled long", 0, 12, 13, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_path(b, straight_samples(40, t.X[0] + c.off, t.X[1], t.X[2] + 40, 4, 30), 25);   // 60 ft on
        const float v[3] = {0, 0, -c.speed};   // along its heading
        pose(b, t.X, v);
        b->robot_state[ROBOT_RECOVERY] = 0;
        b->robot_state[ROBOT_LAST_ADVANCE] = tick_count - (int)(c.stalled * 128);
        autopilot_follow(b);
        EXPECT_EQ(b->robot_state[ROBOT_RECOVERY] != 0, c.recovers);
    }
}

// A recovering robot touching an upright rider that goes first. Helped on after 5 s toward the
// point both were heading for, as any tangled robot is, it was dragged along at the side of one
// riding away at walking pace: pairs stayed within 3 ft of each other for 5 to 9 s on the
// practice loop and up to 25 s in a field of 40. While the other rides away it waits on the
// brakes, or walks backward out of the tangle from a standstill; one standing against it it is
// still helped out after 5 s, and no wait outlasts the 19 s after which every stuck robot is
// helped.
TEST_F(RobotField, TouchingOneThatRidesAwayItDropsBack)
{
    const robots_before_a_gate t(*this);
    bike *b = t.b, *o = t.o;
    set_path(b, straight_samples(40, t.X[0], t.X[1], t.X[2] - 40, 4, 15), 0);
    struct Case { const char *what; float speed, waited; float back_up; };
    const Case cases[] = {
        {"riding away, stuck past the tangle help", 6, 5.5f, 1},
        {"riding away, stuck long", 6, 19.5f, 0},
        {"standing, stuck past the tangle help", 0, 5.5f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const float v[3] = {0, 0, -c.speed};
        t.place_other(3.5f, -1.5f, v);   // tangled, a little ahead: it goes first
        ASSERT_TRUE(autopilot_rider_in_the_way(b, nullptr) == o);
        b->robot_state[ROBOT_RECOVERY] = 3;
        b->robot_state[ROBOT_LAST_ADVANCE] = tick_count - (int)(c.waited * 128);
        bike_set_back_up(b, 0);
        autopilot_recover(b);
        EXPECT_EQ(b->input.back_up, c.back_up);
        EXPECT_EQ(b->input.front_brake, 0);   // walking backward, or helped on
        EXPECT_EQ(b->input.throttle, 0);
    }
}

// The robots read the field as the world step left it. A race reads each rider as its world's
// step ends; the take reads every rider that was not read so (a rider in the shared world):
// read from an older take, a rider who had come into the robot's lane was not seen there.
TEST_F(RobotField, TakeReadsTheRidersTheWorldStepDidNot)
{
    const robots_before_a_gate t(*this);
    bike *b = t.b, *o = t.o;
    const float still[3] = {0, 0, 0};
    t.place_other(40, 0, still);
    autopilot_field_take();
    EXPECT_EQ(autopilot_rider_in_the_way(b, nullptr), nullptr);
    autopilot_field_drop();

    t.place_other(1, -6, still);   // ahead in its lane
    for (int read_by_step : {0, 1}) {
        SCOPED_TRACE(read_by_step);
        autopilot_field_begin(0);
        autopilot_field_take_rider(b);
        if (read_by_step) autopilot_field_take_rider(o);
        autopilot_field_take();
        EXPECT_EQ(autopilot_rider_in_the_way(b, nullptr), o);
        autopilot_field_drop();
    }
}

// Three or four robots getting going again in a ring, each facing the next a few feet ahead,
// their headings crossing. Deciding by where each stood along the other's heading, every one of
// them waited for the one in front of it for good; one order of the whole field lets the first
// of them go, and then the rest.
TEST_F(RobotField, RingOfWaitingRobotsGetsGoing)
{
    const float pi_f = 3.14159265f;
    for (int n : {3, 4}) {
        SCOPED_TRACE(n);
        std::vector<bike *> ring;
        const float R = 6 / (2 * std::sin(pi_f / (float)n));   // corners 6 ft apart
        for (int k = 0; k < n; ++k) {
            const float a = 2 * pi_f * (float)k / (float)n, a1 = 2 * pi_f * (float)(k + 1) / (float)n;
            const float c = n == 3 ? 30.0f : 90.0f;   // the rings apart from each other
            const float x = c + R * std::cos(a), z = c + R * std::sin(a);
            const float fx = std::cos(a1) - std::cos(a), fz = std::sin(a1) - std::sin(a);
            bike *b = robot(k, 1, 0, 0);
            bike_rotate(b, 0, 1, 0, std::atan2(-fx, -fz));   // the bike faces -z
            bike_translate(b, x, 0, z);
            ring.push_back(b);
        }
        h->run(128);   // settle on the ground
        race_start_tick = tick_count - 128 * 60;
        float start[4][2];
        for (int k = 0; k < n; ++k) {
            bike *b = ring[(size_t)k];
            const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
            const dReal *r = dBodyGetRotation(b->bodies[BODY_FRAME]);
            const float l = (float)std::hypot(r[2], r[10]), fx = (float)-r[2] / l, fz = (float)-r[10] / l;
            std::vector<line_sample> s;   // straight on, past the next robot
            for (int j = 0; j < 40; ++j) {
                const float d = 40 + 4 * (float)j;
                s.push_back({(float)p[0] + fx * d, (float)p[1], (float)p[2] + fz * d, 15, 0});
            }
            set_path(b, s, 0);
            b->robot_state[ROBOT_RECOVERY] = 3;
            b->robot_state[ROBOT_LAST_ADVANCE] = tick_count;
            start[k][0] = (float)p[0], start[k][1] = (float)p[2];
        }
        bike *all[4] = {};
        for (int k = 0; k < n; ++k) all[k] = ring[(size_t)k];
        int moved_at[4] = {-1, -1, -1, -1};
        for (int t = 0; t < 128 * 8 && std::count(moved_at, moved_at + n, -1) > 0; ++t) {
            field_tick(all, n, n);
            for (int k = 0; k < n; ++k) {
                const dReal *p = dBodyGetPosition(all[k]->bodies[BODY_FRAME]);
                if (moved_at[k] < 0 && std::hypot(p[0] - start[k][0], p[2] - start[k][1]) > 4) moved_at[k] = t;
            }
        }
        for (int k = 0; k < n; ++k) EXPECT_GE(moved_at[k], 0) << "robot " << k << " stood";
        for (int k = 0; k < n; ++k) bike_slot_table[k] = nullptr;
    }
}

// A robot whose way stays blocked waits on the brakes, but no longer than a stuck robot goes
// unhelped: then it is pushed on toward its path with the brakes off. One touching the bike it
// waits for (its front wheel up on the other's rear wheel in a turn, backing out and getting
// nowhere) is helped as soon as any tangled robot is, after 5 s.
TEST_F(RobotField, WaitingIsBounded)
{
    struct Case { float waited; float brake, back_up; };
    struct Other { const char *what; int slot; float x, z; std::vector<Case> cases; };
    const Other others[] = {
        {"standing in its lane 6 ft ahead", 1, 60, 54, {{1, 1, 0}, {18.9f, 1, 0}, {19.5f, 0, 0}, {39, 0, 0}}},
        {"touching it at its side", 2, 63, 60, {{1, 0, 1}, {4.9f, 0, 1}, {5.5f, 0, 0}, {39, 0, 0}}},
    };
    for (const Other &other : others) {
        SCOPED_TRACE(other.what);
        bike *b = robot(3, 1, 60, 60);
        bike *o = robot(other.slot, 0, other.x, other.z);   // a lower slot: it goes first
        h->run(128);
        const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
        set_path(b, straight_samples(40, (float)p[0], (float)p[1], (float)p[2] - 40, 4, 15), 0);
        b->robot_state[ROBOT_RECOVERY] = 3;
        ASSERT_TRUE(autopilot_rider_in_the_way(b, nullptr) == o);
        for (const Case &c : other.cases) {
            SCOPED_TRACE(c.waited);
            b->robot_state[ROBOT_LAST_ADVANCE] = tick_count - (int)(c.waited * 128);
            bike_set_back_up(b, 0);
            autopilot_recover(b);
            EXPECT_EQ(b->input.front_brake, c.brake);
            EXPECT_EQ(b->input.rear_brake, c.brake);
            EXPECT_EQ(b->input.back_up, c.back_up);
            EXPECT_EQ(b->input.dab, 1);
        }
        bike_slot_table[other.slot] = nullptr;
    }
}

// A stuck robot the help has set rolling, upright and toward its target, rides on by itself
// (throttle open) instead of being pulled at walking pace to its next sample; standing, rolling
// away from its target or helped for less than a second it is still helped (throttle shut).
TEST_F(RobotField, HelpLetsGoOfARollingRobot)
{
    bike *b = robot(3, 1, 60, 60);
    h->run(128);
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const float at[3] = {(float)p[0], (float)p[1], (float)p[2]};
    set_path(b, straight_samples(40, at[0], at[1], at[2] - 40, 4, 15), 0);
    struct Case { const char *what; float waited, speed; bool helped; };
    const Case cases[] = {
        {"rolling on", 25, 6, false},
        {"standing", 25, 0, true},
        {"rolling backward", 25, -6, true},
        {"just helped", 19.5f, 6, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const float v[3] = {0, 0, -c.speed};   // the bike faces -z
        pose(b, at, v);
        b->robot_state[ROBOT_RECOVERY] = 3;
        b->robot_state[ROBOT_LAST_ADVANCE] = tick_count - (int)(c.waited * 128);
        autopilot_recover(b);
        EXPECT_EQ(b->input.throttle == 0, c.helped) << "throttle " << b->input.throttle;
    }
}

// A stuck robot helped out of a tangle is pulled away from the bike it touches as well as on
// toward its path: pulled straight on, one hooked to a robot that gave way to it dragged that one
// along on its brakes at its side, the two within 4 ft for 10 s, and both lost their lap. So is
// one in touch with a bike further off (two hooked 6 ft apart went on together for 45 s).
TEST_F(RobotField, HelpPullsOutOfATangle)
{
    const robots_before_a_gate t(*this);
    bike *b = t.b;
    set_path(b, straight_samples(40, t.X[0], t.X[1], t.X[2] - 40, 4, 15), 0);
    // away: the pull's side, -1 toward -x; bumped: it touched a bike last tick
    struct Case { const char *what; float dx, dz; int away; bool bumped; };
    const Case cases[] = {
        {"touching at its right", 3, 0, -1, false},
        {"touching at its left, a little behind", -3, 1.5f, 1, false},
        {"6 ft off at its side", 6, 0, 0, false},
        {"hooked 6 ft off at its side", 6, 0, -1, true},
        {"hooked, the nearest 10 ft off", 10, 0, 0, true},
    };
    const dBodyID wheel = b->bodies[BODY_FRONT_WHEEL];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const float still[3] = {0, 0, 0};
        t.place_other(c.dx, c.dz, still);
        b->last_bump_tick = c.bumped ? tick_count - 1 : -1;
        b->robot_state[ROBOT_RECOVERY] = 3;
        b->robot_state[ROBOT_LAST_ADVANCE] = tick_count - 25 * 128;   // helped, tangled or not
        dBodySetForce(wheel, 0, 0, 0);
        autopilot_recover(b);
        const dReal *f = dBodyGetForce(wheel);
        EXPECT_LT(f[2], 0) << "pulled on toward its path";
        if (c.away == 0) EXPECT_LT(std::fabs(f[0]), 0.2 * std::fabs(f[2]));
        else EXPECT_GT(c.away * f[0], 0.5 * std::fabs(f[2]));
    }
}

// A robot finding its way back turns at walking pace toward a point more than 45 degrees off its
// nose, however far off: turning at 15 ft/s toward a point 50 ft off, one ran 20 ft wide of the
// bend there into a tuff block outside it and stood against it for 15 s. Toward a point behind it
// it stops, to turn from a standstill: ridden round at walking pace, robots circled 20 ft out onto
// the bank outside a turn and stood there.
TEST_F(RobotField, RecoveryTurnsAtWalkingPaceTowardAPointOffItsNose)
{
    bike *b = robot(3, 1, 60, 60);
    h->run(64);   // settle on the ground
    const dReal *at = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const float X[3] = {(float)at[0], (float)at[1], (float)at[2]};
    // The point from the frame (the bike heads -z); slows: it brakes toward walking pace.
    struct Case { const char *what; float dx, dz, speed; bool slows; };
    const Case cases[] = {
        {"20 ft off at its side", 20, 0, 12, true},
        {"46 ft off at its side, a little behind", 45, 10, 12, true},
        {"60 ft off, 60 degrees off its nose", -52, -30, 12, true},
        {"50 ft ahead, 20 degrees off its nose", 17, -47, 12, false},
        {"60 degrees off its nose, at 4 ft/s", -52, -30, 4, false},
        {"behind it, at 4 ft/s", 10, 30, 4, true},
        {"at its side, a little behind, at 4 ft/s", 45, 10, 4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const float v[3] = {0, 0, -c.speed};
        pose(b, X, v);
        set_path(b, straight_samples(40, X[0] + c.dx, X[1], X[2] + c.dz, 4, 15), 0);
        b->robot_state[ROBOT_RECOVERY] = 3;
        b->robot_state[ROBOT_LAST_ADVANCE] = tick_count;
        b->input = {};
        autopilot_recover(b);
        EXPECT_EQ(b->input.throttle == 0, c.slows) << "throttle " << b->input.throttle;
        EXPECT_EQ(b->input.front_brake > 0, c.slows) << "front brake " << b->input.front_brake;
    }
}

// Two robots getting going again side by side, the right one turned in toward the left, each
// heading for a stretch of path past the other's side. Left to push, they rode on welded
// together, shoving each other off their ways; the one that waits lets them part at once.
TEST_F(RobotField, RecoveringSideBySideTheyPart)
{
    bike *a = robot(0, 1, 60, 110), *c = robot(1, 1, 0, 0);
    bike_rotate(c, 0, 1, 0, 0.5f);
    bike_translate(c, 62.5f, 0, 110);
    h->run(128);   // settle on the ground
    race_start_tick = tick_count - 128 * 60;
    auto head_for = [&](bike *b, float x) {
        const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
        std::vector<line_sample> s;
        for (int k = 0; k < 40; ++k) s.push_back({x, (float)p[1], (float)p[2] - 40 - 4 * (float)k, 15, 0});
        set_path(b, s, 0);
        b->robot_state[ROBOT_RECOVERY] = 3;
        b->robot_state[ROBOT_LAST_ADVANCE] = tick_count;
    };
    head_for(a, 80);
    head_for(c, 43);
    bike *both[2] = {a, c};
    int close = 0, longest = 0;
    for (int t = 0; t < 128 * 30; ++t) {
        field_tick(both, 2, 2);
        const dReal *p = dBodyGetPosition(a->bodies[BODY_FRAME]), *q = dBodyGetPosition(c->bodies[BODY_FRAME]);
        close = std::hypot(p[0] - q[0], p[2] - q[2]) < 3 ? close + 1 : 0;
        longest = std::max(longest, close);
    }
    EXPECT_LT(longest, 128 * 2) << "ticks within 3 ft";
    for (bike *b : both) EXPECT_EQ(b->line_record.count, 0) << "the path was not ridden to its end";
}

}   // namespace

namespace {

// Pairs of robots in one gate's lane, 10 ft apart, launched and ridden for 4 s, the pairs 40 ft
// apart side by side. The one behind is quick off the line ("ezra", 0 to 0.1 s); the one ahead
// either slow ("hugo", 0.2 to 0.4 s) or standing on the line (the "empty" personality, as a
// stalled bike). Placed in the second row, the one behind holds back off the rear wheel ahead,
// and gets going; counted as the front row (as a field no larger than the gates starts) it
// rides into the bike left standing.
TEST_F(RobotField, SecondRowHoldsBackOnTheLaunch)
{
    struct Case { const char *what; int ahead_personality, row; float nearest_min, nearest_max, moved_min; };
    const Case cases[] = {
        {"second row behind a slow starter", 1, 1, 3.5f, 10, 40},
        {"second row behind a standing bike", 0, 1, 3.5f, 10, 0},
        {"front row behind a standing bike", 0, 0, 0, 3, 0},
    };
    const int n = (int)(sizeof cases / sizeof cases[0]);
    bike *all[2 * n];
    for (int k = 0; k < n; ++k) {
        all[2 * k] = robot(2 * k, cases[k].ahead_personality, 60 + 40 * (float)k, 110);
        all[2 * k + 1] = robot(2 * k + 1, 3, 60 + 40 * (float)k, 120);
    }
    h->run(128);   // settle on the ground
    for (int k = 0; k < 2 * n; ++k) {
        const dReal *p = dBodyGetPosition(all[k]->bodies[BODY_FRAME]);
        set_path(all[k], straight_samples(60, (float)p[0], (float)p[1], 100, 4, 40), 1);
        start_row[k] = k % 2 ? cases[k / 2].row : 0;
    }
    random_seed(5);
    race_start_tick = tick_count + 6 * 128;
    float nearest[n], z0[n], moved[n];
    for (int k = 0; k < n; ++k) {
        nearest[k] = 1e9f, moved[k] = 0;
        z0[k] = (float)dBodyGetPosition(all[2 * k + 1]->bodies[BODY_FRAME])[2];
    }
    while (tick_count < race_start_tick + 4 * 128) {
        field_tick(all, 2 * n, 2 * n);
        for (int k = 0; k < n; ++k) {
            const dReal *p = dBodyGetPosition(all[2 * k]->bodies[BODY_FRAME]),
                        *q = dBodyGetPosition(all[2 * k + 1]->bodies[BODY_FRAME]);
            nearest[k] = std::min(nearest[k], (float)std::hypot(p[0] - q[0], p[2] - q[2]));
            moved[k] = z0[k] - (float)q[2];
        }
    }
    for (int k = 0; k < 2 * n; ++k) start_row[k] = 0;
    for (int k = 0; k < n; ++k) {
        SCOPED_TRACE(cases[k].what);
        EXPECT_GE(nearest[k], cases[k].nearest_min);
        EXPECT_LE(nearest[k], cases[k].nearest_max);
        EXPECT_GE(moved[k], cases[k].moved_min);
    }
}

}   // namespace
