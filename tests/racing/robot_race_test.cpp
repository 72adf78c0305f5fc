// Robots racing on the generated default track with its generated lines, headless: eight ride a
// lap and all finish, and a robot put far off its path, facing away, finds its way back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bike/bike_create.h"
#include "bike/bike_record.h"
#include "bike/setters.h"
#include "data/shape.h"
#include "bike/small_ops.h"
#include "data/file_index.h"
#include "data/mem.h"
#include "data/paths.h"
#include "fixtures/fixtures.h"
#include "racing/headless_race.h"
#include "racing/autopilot.h"
#include "racing/lines.h"
#include "racing/race.h"
#include "racing/race_state.h"
#include "racing/standings.h"
#include "shell/globals.h"
#include "shell/setup.h"
#include "shell/run_records.h"
#include "terrain/field.h"
#include "terrain/statues.h"
#include "terrain/timing_gates.h"
#include "shell/track_list.h"
#include "terrain/track_load.h"

namespace {


struct RobotRace : ::testing::Test {
    std::string home;
    bool opened = false;

    void SetUp() override
    {
        if (!fixture_file_exists(fixture_game_dir() + "ridgeback/lines_novice")) GTEST_SKIP() << "no generated lines";
        opened = true;
        ASSERT_TRUE(headless_race_open("ridgeback", "robotrace", &home));
    }

    void TearDown() override
    {
        if (!opened) return;
        headless_race_close();
    }

    // A race of `robots` robots in the first slots over `laps` laps.
    void start(int robots, int laps)
    {
        int codes[RIDER_SLOTS] = {};
        for (int i = 0; i < robots; ++i) codes[i] = PARTICIPANT_ROBOT;
        ASSERT_EQ(reset_race(codes, {.laps = laps}), 1);
        for (int i = 0; i < robots; ++i) ASSERT_NE(bike_slot_table[i], nullptr);
        ASSERT_NE(line_store, nullptr);
    }
};

// Every body turned half round about the frame's vertical axis and moved by (dx, dz), standing
// on the ground there, at rest.
void turn_and_move(bike *b, float dx, float dz)
{
    float snap[BIKE_SNAPSHOT_FLOATS];
    bike_snapshot(b, snap);
    const dReal *c = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const float cx = (float)c[0], cz = (float)c[2];
    const float lift = bike_terrain_height(terrain_ptr, cx + dx, cz + dz) - bike_terrain_height(terrain_ptr, cx, cz) + 0.5f;
    for (int i = 0; i < BIKE_BODIES; ++i) {
        float *p = snap + 7 * i, *q = p + 3;
        p[0] = 2 * cx - p[0] + dx, p[2] = 2 * cz - p[2] + dz, p[1] += lift;
        // Half a turn about y: (0, 1, 0, 0) times q.
        const float w = q[0], x = q[1], y = q[2], z = q[3];
        q[0] = -y, q[1] = z, q[2] = w, q[3] = -x;
    }
    bike_restore_snapshot(b, snap);
    for (int i = 0; i < BIKE_BODIES; ++i) {
        dBodySetLinearVel(b->bodies[i], 0, 0, 0);
        dBodySetAngularVel(b->bodies[i], 0, 0, 0);
    }
}

// The horizontal distance from the frame to the robot's path.
float path_distance(bike *b)
{
    const int n = b->line_record.count;
    const line_sample *s = (const line_sample *)b->line_record.items;
    const dReal *x = dBodyGetPosition(b->bodies[BODY_FRAME]);
    float best = 1e30f;
    for (int k = 0; k + 1 < n; ++k) {
        const float dx = s[k + 1].x - s[k].x, dz = s[k + 1].z - s[k].z, l2 = dx * dx + dz * dz;
        float u = l2 > 0 ? (((float)x[0] - s[k].x) * dx + ((float)x[2] - s[k].z) * dz) / l2 : 0;
        u = u < 0 ? 0 : u > 1 ? 1 : u;
        best = std::min(best, std::hypot((float)x[0] - s[k].x - u * dx, (float)x[2] - s[k].z - u * dz));
    }
    return best;
}

TEST_F(RobotRace, EightRobotsRideOneLap)
{
    start(8, 1);
    // A robot that misses the finish gate rides another lap: fifteen minutes for the field.
    const int bound = race_start_tick + 900 * 128;
    while (!results_final && tick_count < bound) race_step();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bike_slot_table[i]->finished, 1) << "gates " << bike_slot_table[i]->gate_index;
    }
    ASSERT_EQ(results_final, 1);
    std::istringstream file(fixture_read_file(home + "Rutline/results.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0].rfind("Time=0.00|Laps=1|Track=ridgeback|", 0), 0u) << lines[0];
    for (int i = 0; i < 8; ++i) {
        const std::string number = bike_get_number_text(bike_slot_table[i]);
        int found = 0;
        for (size_t k = 2; k < lines.size(); ++k) found += lines[k].find(" " + number + " |") != std::string::npos;
        EXPECT_EQ(found, 1) << number;
    }
    printf("lap of eight robots: %.1f s of racing\n", (tick_count - race_start_tick) * tick);
}

TEST_F(RobotRace, BackFromFiftyFeetOff)
{
    start(1, 3);
    bike *b = bike_slot_table[0];
    while (tick_count < race_start_tick + 20 * 128) race_step();
    ASSERT_GT(b->gate_index, 0);
    ASSERT_GT(b->line_record.count, 0);

    // 50 ft across the path from where the robot is, on the side where the ground is nearer
    // its level, facing back the way it came.
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const dReal *v = dBodyGetLinearVel(b->bodies[BODY_FRAME]);
    const float sp = std::hypot((float)v[0], (float)v[2]);
    ASSERT_GT(sp, 1.0f);
    const float sx = -(float)v[2] / sp * 50, sz = (float)v[0] / sp * 50;
    const float here = bike_terrain_height(terrain_ptr, (float)p[0], (float)p[2]);
    const float side = std::fabs(bike_terrain_height(terrain_ptr, (float)p[0] + sx, (float)p[2] + sz) - here) <=
                               std::fabs(bike_terrain_height(terrain_ptr, (float)p[0] - sx, (float)p[2] - sz) - here)
                           ? 1.0f
                           : -1.0f;
    turn_and_move(b, side * sx, side * sz);
    const int gate = b->gate_index;
    ASSERT_GT(path_distance(b), 40.0f);

    // Back within 4 ft of its path, and through the next gate, within two minutes. A robot that
    // rejoins its line at the gate itself is on it a tick or two after the gate counts it.
    int back = 0;
    const int bound = tick_count + 120 * 128;
    while (b->gate_index <= gate && tick_count < bound) {
        race_step();
        back |= path_distance(b) < 4;
    }
    const int through = tick_count;
    for (int t = 0; t < 128 && !back; ++t) {
        race_step();
        back |= path_distance(b) < 4;
    }
    EXPECT_TRUE(back);
    EXPECT_GT(b->gate_index, gate);
    printf("back through gate %d after %.1f s\n", gate, (through - (race_start_tick + 20 * 128)) * tick);
}

}   // namespace

// A player who holds the throttle at gate 1 from before the drop drives into the gate and holds
// it up: he stands there while the field leaves. The robot behind him in the second row, and
// every other robot, rides round him or waits; none goes down in the 5 s after the drop.
TEST_F(RobotRace, SecondRowLeavesPastAPlayerHeldAtTheGate)
{
    const int gates = 20;   // the track's start gates: the 21st rider starts behind the first
    int codes[RIDER_SLOTS] = {};
    codes[0] = PARTICIPANT_PLAYER;   // at gate 1
    for (int i = 1; i <= gates; ++i) codes[i] = PARTICIPANT_ROBOT;
    ASSERT_EQ(reset_race(codes, {.laps = 1}), 1);
    ASSERT_EQ(start_count, gates);
    bike *player = bike_slot_table[0], *behind = bike_slot_table[start_count];
    ASSERT_NE(player, nullptr);
    ASSERT_NE(behind, nullptr);
    ASSERT_EQ(start_row[start_count], 1);
    const int end = race_start_tick + 5 * 128;
    int falls[RIDER_SLOTS] = {}, was_down[RIDER_SLOTS] = {};
    while (tick_count < end) {
        if (tick_count >= race_start_tick - 128) {
            bike_set_throttle(player, 1);
            bike_set_clutch(player, 1);
        }
        race_step();
        for (int s = 1; s <= start_count; ++s) {
            const int down = bike_slot_table[s]->crash_counter > 0;
            if (tick_count > race_start_tick) falls[s] += down && !was_down[s];
            was_down[s] = down;
        }
    }
    // The player stood at the gate all along: the case this is about.
    const dReal *p = dBodyGetPosition(player->bodies[BODY_FRAME]);
    EXPECT_LT(std::hypot(p[0] - start_position[0], p[2] - start_position[2]), 6.0);
    for (int s = 1; s <= start_count; ++s) EXPECT_EQ(falls[s], 0) << "robot in slot " << s;
    const dReal *q = dBodyGetPosition(behind->bodies[BODY_FRAME]);
    printf("robot behind the player: %.1f ft from its place after 5 s\n",
           std::hypot(q[0] - p[0], q[2] - p[2]));
}

namespace {

// Every body turned by `turn` rad about the vertical through the frame (positive turns the nose
// toward -x from -z) and moved by (dx, dz), standing on the ground there, at rest.
void turn_by_and_move(bike *b, float turn, float dx, float dz)
{
    float snap[BIKE_SNAPSHOT_FLOATS];
    bike_snapshot(b, snap);
    const dReal *c = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const float cx = (float)c[0], cz = (float)c[2];
    const float lift = bike_terrain_height(terrain_ptr, cx + dx, cz + dz) - bike_terrain_height(terrain_ptr, cx, cz) + 0.5f;
    const float co = std::cos(turn), si = std::sin(turn), hw = std::cos(turn / 2), hy = std::sin(turn / 2);
    for (int i = 0; i < BIKE_BODIES; ++i) {
        float *p = snap + 7 * i, *q = p + 3;
        const float rx = p[0] - cx, rz = p[2] - cz;
        p[0] = cx + co * rx + si * rz + dx, p[2] = cz - si * rx + co * rz + dz, p[1] += lift;
        // (cos t/2, 0, sin t/2, 0) times q.
        const float w = q[0], x = q[1], y = q[2], z = q[3];
        q[0] = hw * w - hy * y, q[1] = hw * x + hy * z, q[2] = hw * y + hy * w, q[3] = hw * z - hy * x;
    }
    bike_restore_snapshot(b, snap);
    for (int i = 0; i < BIKE_BODIES; ++i) {
        dBodySetLinearVel(b->bodies[i], 0, 0, 0);
        dBodySetAngularVel(b->bodies[i], 0, 0, 0);
    }
}

}   // namespace

namespace {

// The tuff block nearest the robot's path ahead of its look-ahead sample; -1 for none. *at: that
// sample, *distance: how far it is from the block.
int tuff_block_by_path(bike *b, int *at, float *distance)
{
    const line_sample *s = (const line_sample *)b->line_record.items;
    const statue *list = (const statue *)statues.items;
    int block = -1;
    *distance = 1e30f;
    for (int k = robot_look_ahead(b); k < b->line_record.count; ++k)
        for (int i = 0; i < statues.count; ++i) {
            if (!list[i].shape || !list[i].shape_name || !strstr(list[i].shape_name, "tuffblock")) continue;
            const float d = std::hypot(list[i].x - s[k].x, list[i].z - s[k].z);
            if (d < *distance) *distance = d, block = i, *at = k;
        }
    return block;
}

// Puts the robot at rest at (x, z) heading along (hx, hz), in its recovery with look-ahead sample
// `at` and `stuck_s` without progress.
void put_recovering(bike *b, float x, float z, float hx, float hz, int at, float stuck_s)
{
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const dReal *r = dBodyGetRotation(b->bodies[BODY_FRAME]);
    const float heading = std::atan2((float)-r[2], (float)-r[10]), wanted = std::atan2(hx, hz);
    turn_by_and_move(b, wanted - heading, x - (float)p[0], z - (float)p[2]);
    robot_recovery(b) = 3;
    robot_look_ahead(b) = at;
    robot_last_advance(b) = tick_count - (int)(stuck_s * 128);
}

}   // namespace

// A robot that has run wide in a turn, past the tuff blocks outside it, with its path beyond a
// block, gets going again. Standing with its nose against it before the recovery's help comes
// (19 s without progress), it backs off, turns and rides round: pushing on toward its path with
// the bars at full lock, it stood at the block. Standing beside it when the help comes, the help
// leads it round: pulled straight toward its path, the front wheel went into the block and the
// rider fell.
TEST_F(RobotRace, TuffBlockBetweenARobotAndItsPath)
{
    const struct {
        const char *name;
        float out_ft;    // from the block, on the side away from the path
        float turn_deg;  // the heading turned from facing the block, the front wheel kept abeam of it
        float stuck_s;   // without progress when put there
    } cases[] = {{"nose against it", 5, 0, 4}, {"beside it, helped", 3.5f, 90, 20}, {"beside it, helped", 3.5f, -90, 20}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.turn_deg);
        start(1, 3);
        bike *b = bike_slot_table[0];
        while (tick_count < race_start_tick + 20 * 128) race_step();
        ASSERT_GT(b->line_record.count, 0);
        int at = -1;
        float best = 0;
        const int block = tuff_block_by_path(b, &at, &best);
        ASSERT_GE(block, 0) << "no tuff block by the path";
        const statue &o = ((const statue *)statues.items)[block];
        const line_sample &s = ((const line_sample *)b->line_record.items)[at];
        const float ux = (s.x - o.x) / best, uz = (s.z - o.z) / best;
        const float a = c.turn_deg * 3.14159265f / 180, hx = std::cos(a) * ux - std::sin(a) * uz,
                    hz = std::cos(a) * uz + std::sin(a) * ux, back = std::fabs(std::sin(a)) * 2;
        put_recovering(b, o.x - ux * c.out_ft - hx * back, o.z - uz * c.out_ft - hz * back, hx, hz, at, c.stuck_s);
        float away = 0;
        for (const int end = tick_count + 13 * 128; tick_count < end;) {
            race_step();
            const dReal *f = dBodyGetPosition(b->bodies[BODY_FRAME]);
            away = std::max(away, (float)std::hypot(f[0] - o.x, f[2] - o.z));
            ASSERT_EQ(b->crash_counter, 0) << "went down by the block";
        }
        EXPECT_GT(away, 15.0f) << "still at the block";
        printf("%s (%.0f degrees): away from the block %.1f ft at most in 13 s\n", c.name, c.turn_deg, away);
    }
}

// A robot finding its way back from outside a turn, a tuff block straight between it and the
// point of its path it heads for, rides at the recovery's pace only until the block comes near:
// it closes on it at walking pace. Without the slowing it came within 2 ft of the block's middle
// at 13 to 15 ft/s, too fast to turn or stop short of it.
TEST_F(RobotRace, RecoveringRobotSlowsForATuffBlockAhead)
{
    start(1, 3);
    bike *b = bike_slot_table[0];
    while (tick_count < race_start_tick + 20 * 128) race_step();
    ASSERT_GT(b->line_record.count, 0);
    // A tuff block and a point of the path 35 to 45 ft beyond it, far from every gate (a robot
    // before a gate heads for the gate instead), so that the robot put 25 ft the other side of
    // the block still heads for that point when it reaches the block (one within 30 ft hands it
    // the next).
    const line_sample *path = (const line_sample *)b->line_record.items;
    const statue *list = (const statue *)statues.items;
    const float out_ft = 25;
    int block = -1, target = -1;
    float ux = 0, uz = 0;
    for (int i = 0; i < statues.count && block < 0; ++i) {
        if (!list[i].shape || !list[i].shape_name || !strstr(list[i].shape_name, "tuffblock")) continue;
        for (int k = robot_look_ahead(b); k < b->line_record.count && block < 0; ++k) {
            const float l = std::hypot(path[k].x - list[i].x, path[k].z - list[i].z);
            if (!(l > 35 && l < 45)) continue;
            const float x = (path[k].x - list[i].x) / l, z = (path[k].z - list[i].z) / l;
            const float sx = list[i].x - x * out_ft, sz = list[i].z - z * out_ft;
            bool clear = true;
            for (int g = 0; g < gate_count; ++g)
                clear = clear && std::hypot(gates[g].centre[0] - sx, gates[g].centre[2] - sz) > 90;
            if (clear) block = i, target = k, ux = x, uz = z;
        }
    }
    ASSERT_GE(block, 0) << "no tuff block away from the gates";
    const statue &o = list[block];
    put_recovering(b, o.x - ux * out_ft, o.z - uz * out_ft, ux, uz, target, 0);
    const float near_ft = shape_get_bounding_radius(o.shape) + 8;   // the frame stands ~5 ft off with the wheel at it
    float fastest = 0, nearest = 1e30f;
    for (const int end = tick_count + 8 * 128; tick_count < end;) {
        race_step();
        const dReal *f = dBodyGetPosition(b->bodies[BODY_FRAME]);
        const float d = (float)std::hypot(f[0] - o.x, f[2] - o.z);
        nearest = std::min(nearest, d);
        if (d < near_ft) {
            const dReal *v = dBodyGetLinearVel(b->bodies[BODY_FRAME]);
            fastest = std::max(fastest, (float)std::hypot(v[0], v[2]));
        }
    }
    ASSERT_LT(nearest, near_ft) << "never came near the block: " << nearest;
    EXPECT_LT(fastest, 8.0f) << "closed on the block at the recovery's pace";
    printf("nearest the block %.1f ft, at %.1f ft/s at most within %.1f ft\n", nearest, fastest, near_ft);
}
