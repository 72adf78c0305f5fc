// Long rides on flat ground judged by the lean: every catalogue model held at full throttle in a
// straight line on its own defaults, and a steer input held through a turn with arcade off, at a
// held speed and with the throttle left open.
//
// The full straight-line table is 80 models × 5 seeds × 40 s and wants a Release build:
//   RL_RIDE_FULL=1 build-rel/tests/test_bike --gtest_filter='RideStability.*'
// Without RL_RIDE_FULL a model or two of each engine class ride it once; the turn table always
// rides whole. Each seed sets ODE's generator and a knock about the roll axis as the bike nears
// its top speed, so that the dense solver, which draws no random numbers, still meets five
// different rides.
#include "ride_harness.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bike/catalogue.h"
#include "bike/setters.h"
#include "bike/small_ops.h"
#include "racing/race.h"
#include "shell/setup.h"
#include <gtest/gtest.h>

namespace {

const float mph = 1.4666667f;   // ft/s

float flat(int, int) { return 0; }

bool full_tables() { return getenv("RL_RIDE_FULL") != nullptr; }

// The top speed the catalogue gives each class (its gearing at the rev limit).
float row_top_mph(const bike_info &b)
{
    if (strstr(b.name, "350sxf")) return 100;
    static const struct {
        const char *engine_class;
        float mph;
    } rows[] = {{"450f", 100}, {"250f", 85}, {"250", 90}, {"125", 78}, {"50", 60}};
    for (const auto &r : rows)
        if (strcmp(b.engine_class, r.engine_class) == 0) return r.mph;
    return 0;
}

float lean(bike *b) { return bike_get_lean_angle(b->bodies[BODY_FRAME]); }

// Rolls the whole bike at rate (rad/s) about its long axis through the ground under the frame,
// as a push from the side would: every body turns and moves as one.
void knock(bike *b, float rate)
{
    dVector3 w;
    dBodyVectorToWorld(b->bodies[BODY_FRAME], 0, 0, rate, w);
    const dReal *f = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const dReal pivot[3] = {f[0], 0, f[2]};
    for (dBodyID body : b->bodies) {
        const dReal *a = dBodyGetAngularVel(body), *v = dBodyGetLinearVel(body), *p = dBodyGetPosition(body);
        const dReal r[3] = {p[0] - pivot[0], p[1] - pivot[1], p[2] - pivot[2]};
        dBodySetAngularVel(body, a[0] + w[0], a[1] + w[1], a[2] + w[2]);
        dBodySetLinearVel(body, v[0] + w[1] * r[2] - w[2] * r[1], v[1] + w[2] * r[0] - w[0] * r[2],
                          v[2] + w[0] * r[1] - w[1] * r[0]);
    }
}

struct straight_ride {
    float worst_lean = 0, top_mph = 0;
    int crashes = 0;
    bool finite = true;
};

const float knocks[5] = {0, 0.5f, -0.5f, 1.0f, -1.0f};   // rad/s, by seed

// Full throttle, steer 0, on the model's own defaults with automatic shifting and dabbing.
straight_ride ride_straight(const char *model, int seed, int seconds)
{
    ride_harness h(9, 2.0f, flat);
    dRandSetSeed((unsigned long)seed);
    bike *b = h.add(model, 1024, 1900);
    bike_set_auto_shift(b, 1);
    bike_set_auto_dab(b, 1);
    const float knock_at = 0.9f * row_top_mph(b->info) * mph;
    bool knocked = false;
    straight_ride r;
    h.run(128 * seconds, [&](int) {
        bike_set_throttle(b, 1);
        bike_set_steer(b, 0);
        const float v = ride_forward_speed(b);
        if (!knocked && v > knock_at) knock(b, knocks[(seed - 1) % 5]), knocked = true;
        r.worst_lean = std::fmax(r.worst_lean, std::fabs(lean(b)));
        r.top_mph = std::fmax(r.top_mph, v / mph);
        r.finite = r.finite && ride_finite(b);
    });
    r.crashes = b->crash_count;
    return r;
}

std::vector<std::string> straight_models()
{
    std::vector<std::string> names;
    if (full_tables()) {
        for (int i = 0; i < bike_catalogue_count; ++i) names.push_back(bike_catalogue[i].name);
    } else {
        // The three 450s that used to weave at 100 mph, then one of each other class.
        for (const char *n : {"450sxf(2018)", "yz450f(2018)", "kx450f(2013)", "350sxf(2017)", "yz250f(2017)",
                              "cr250(2007)", "kx125", "rs50cr"})
            names.push_back(n);
    }
    return names;
}

TEST(RideStability, FullThrottleStraightOnOwnDefaults)
{
    const int seeds = full_tables() ? 5 : 1, seconds = 40;
    for (const std::string &model : straight_models())
        for (int seed = 1; seed <= seeds; ++seed) {
            const bike_info *info = bike_info_find(model.c_str());
            ASSERT_NE(info, nullptr) << model;
            const straight_ride r = ride_straight(model.c_str(), seed, seconds);
            const float row = row_top_mph(*info);
            if (full_tables())
                printf("%-14s seed %d: worst lean %.4f rad, top %.1f mph (row %.0f), crashes %d\n", model.c_str(),
                       seed, r.worst_lean, r.top_mph, row, r.crashes);
            SCOPED_TRACE(testing::Message() << model << " seed " << seed);
            EXPECT_LT(r.worst_lean, 0.3f) << "never down";
            EXPECT_NEAR(r.top_mph, row, 0.08f * row);
            EXPECT_EQ(r.crashes, 0);
            EXPECT_TRUE(r.finite);
        }
}

// With arcade off, on the player's setup: its direct steering of 1/8 leaves most of the input to
// the lean it asks for (a quarter turn of lean at full input). On the bike's own defaults (direct
// steering 1) the input is a torque on the bars, and held it leans the bike on without settling
// (ride_scenarios_test.cpp).
struct turn_ride {
    float mean = 0, spread = 0;    // lean over the last 3 s of the 6 held
    float worst = 0;               // |lean| while held
    float righted_in = -1;         // seconds after release until |lean| < 0.1, -1 never (3 s)
    int crashes = 0;
    bool finite = true;
};

turn_ride ride_turn(const char *model, float speed_mph, float steer)
{
    ride_harness h(9, 2.0f, flat);
    bike *b = h.add(model, 1024, 1024);
    setup_init();
    setup_select_bike(model);
    EXPECT_EQ(apply_setup(b), 1);
    bike_set_arcade(b, 0);
    h.run(128);
    const float v = speed_mph * mph;
    for (int i = 0; i < 128 * 20 && ride_forward_speed(b) < v; ++i) {
        bike_set_throttle(b, 1);
        h.tick();
    }
    turn_ride r;
    float lo = 10, hi = -10, sum = 0;
    int n = 0;
    h.run(128 * 9, [&](int i) {
        bike_set_throttle(b, std::fmin(std::fmax((v - ride_forward_speed(b)) * 0.25f, 0), 1));
        bike_set_steer(b, i < 128 * 6 ? steer : 0);
        const float l = lean(b);
        if (i < 128 * 6) r.worst = std::fmax(r.worst, std::fabs(l));
        if (i >= 128 * 3 && i < 128 * 6) lo = std::fmin(lo, l), hi = std::fmax(hi, l), sum += l, n += 1;
        if (i >= 128 * 6 && r.righted_in < 0 && std::fabs(l) < 0.1f) r.righted_in = (i - 128 * 6) / 128.0f;
        r.finite = r.finite && ride_finite(b);
    });
    r.mean = sum / n;
    r.spread = std::fmax(hi - r.mean, r.mean - lo);
    r.crashes = b->crash_count;
    return r;
}

TEST(RideStability, HeldSteerTurnsSteadilyAndLetsGo)
{
    for (const char *model : {"450sxf(2018)", "yz250f(2017)", "kx125", "rs50cr"})
        for (float speed : {30.0f, 45.0f})
            for (float steer : {-1.0f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << model << " at " << speed << " mph, steer " << steer);
                const turn_ride r = ride_turn(model, speed, steer);
                if (full_tables())
                    printf("%-14s %2.0f mph steer %+.0f: lean %.3f ± %.3f rad, worst %.3f, righted in %.2f s\n",
                           model, speed, steer, r.mean, r.spread, r.worst, r.righted_in);
                EXPECT_LT(r.spread, 0.05f) << "a steady lean over the last 3 s";
                EXPECT_GT(std::fabs(r.mean), 0.3f) << "it turns";
                EXPECT_GT(-steer * r.mean, 0) << "leaning to the side steered";
                EXPECT_LT(r.worst, 1.2f) << "never down";
                EXPECT_GE(r.righted_in, 0) << "upright within 3 s of letting go";
                EXPECT_EQ(r.crashes, 0);
                EXPECT_TRUE(r.finite);
            }
}

}   // namespace

namespace {

// The same turn with the throttle held open, as a player keeps it: from the entry speed the bike
// gathers speed through the turn. The lean is watched for running away past what the input
// asks, and the rear tyre's sliding at the contact, across the frame and along it, tells
// whether the tyre let go first.
struct open_turn {
    float down_s = -1;            // seconds into the turn when |lean| passed 1.2 rad; -1 never (6 s)
    float mph_then = 0;           // speed then (or at the end)
    float lean_1s = 0;            // lean after 1 s held
    float rear_side = 0, rear_along = 0, front_side = 0;   // ft/s sliding, the most before down
    int crashes = 0;
};

// A surface of the default track: its tile's friction at the first and last keys, and its
// rolling resistance.
struct surface {
    const char *name;
    float friction[2], roll[2];
};
const surface dirt = {"dirt", {1.00f, 0.92f}, {5, 15}};

open_turn ride_open_turn(const char *model, float speed_mph, float steer, const surface &ground = dirt)
{
    ride_harness h(9, 2.0f, flat);
    terrain_field *t = h.ground.t;
    t->friction[0][0] = ground.friction[0], t->friction[0][1] = ground.friction[1];
    t->roll_resist[0][0][0] = ground.roll[0], t->roll_resist[0][0][1] = ground.roll[1];
    bike *b = h.add(model, 1024, 1024);
    setup_init();
    setup_select_bike(model);
    EXPECT_EQ(apply_setup(b), 1);
    bike_set_arcade(b, 0);
    h.run(128);
    const float v = speed_mph * mph;
    for (int i = 0; i < 128 * 20 && ride_forward_speed(b) < v; ++i) {
        bike_set_throttle(b, 1);
        h.tick();
    }
    open_turn r;
    h.run(128 * 6, [&](int i) {
        bike_set_throttle(b, 1);
        bike_set_steer(b, steer);
        if (r.down_s >= 0) return;
        const float l = lean(b);
        if (i == 128) r.lean_1s = l;
        const dReal *R = dBodyGetRotation(b->bodies[BODY_FRAME]);
        const float fwd[3] = {(float)-R[2], (float)-R[6], (float)-R[10]}, side[3] = {(float)R[0], (float)R[4], (float)R[8]};
        auto slide = [&](int w, const float *axis) {
            const float *c = b->wheels[w].contact_velocity;
            return b->wheels[w].depth > 0 ? std::fabs(c[0] * axis[0] + c[1] * axis[1] + c[2] * axis[2]) : 0.0f;
        };
        r.rear_side = std::fmax(r.rear_side, slide(WHEEL_REAR, side));
        r.rear_along = std::fmax(r.rear_along, slide(WHEEL_REAR, fwd));
        r.front_side = std::fmax(r.front_side, slide(WHEEL_FRONT, side));
        r.mph_then = ride_forward_speed(b) / mph;
        if (std::fabs(l) > 1.2f || b->crash_count > 0) r.down_s = (float)i / 128;
    });
    r.crashes = b->crash_count;
    return r;
}

// Held open, every model holds the lean it is asked for while the speed climbs; only the 450
// from 45 mph goes down, 3.5 to 5.3 s in at 82 to 91 mph, and its front tyre slides sideways
// at 32 to 40 ft/s before it does: the tyre lets go, as a real one would at that speed and
// lean. A lean that ran away with both tyres holding would be the steering's fault.
TEST(RideStability, HeldThrottleTurnTable)
{
    for (const char *model : {"450sxf(2018)", "yz250f(2017)", "kx125", "rs50cr"})
        for (float speed : {30.0f, 45.0f})
            for (float steer : {-1.0f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << model << " at " << speed << " mph, steer " << steer);
                const open_turn r = ride_open_turn(model, speed, steer);
                if (full_tables())
                    printf("%-14s %2.0f mph steer %+.0f open: down at %.2f s, %.1f mph then, lean at 1 s %.3f, "
                           "rear slide side %.2f along %.2f, front side %.2f ft/s\n",
                           model, speed, steer, r.down_s, r.mph_then, r.lean_1s, r.rear_side, r.rear_along,
                           r.front_side);
                EXPECT_NEAR(-steer * r.lean_1s, 0.6f, 0.05f) << "the asked lean, held";
                if (r.down_s >= 0) {
                    EXPECT_GT(r.mph_then, 75) << "down only once the speed has run up";
                    EXPECT_GT(std::fmax(r.front_side, r.rear_side), 10) << "down only with a tyre sliding";
                }
            }
}

// The same turn on the track's other surfaces. Every model leans as asked at first; on grass
// (friction 0.78 falling to 0.68) the 0.6 rad asked wants about tan 0.6 = 0.68 of the tyres'
// grip, and every model goes down 2.8 to 4.3 s in, at 52 to 65 mph; on sand (0.82 to 0.76) the
// 450 and, turning one way, the 125. Each goes down with a tyre sliding sideways at 5 to 11
// ft/s: the tyre lets go, the steering does not lean it over. The figures are in the README.
TEST(RideStability, HeldThrottleTurnBySurface)
{
    const surface grounds[] = {dirt, {"grass", {0.78f, 0.68f}, {7, 20}}, {"sand", {0.82f, 0.76f}, {12, 34}}};
    for (const surface &ground : grounds) {
        for (const char *model : {"450sxf(2018)", "yz250f(2017)", "kx125", "rs50cr"}) {
            for (float steer : {-1.0f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << model << " on " << ground.name << ", steer " << steer);
                const open_turn r = ride_open_turn(model, 45, steer, ground);
                if (full_tables())
                    printf("%-6s %-14s 45 mph steer %+.0f open: down at %.2f s, %.1f mph then, lean at 1 s %.3f, "
                           "rear slide side %.2f along %.2f, front side %.2f ft/s\n",
                           ground.name, model, steer, r.down_s, r.mph_then, r.lean_1s, r.rear_side, r.rear_along,
                           r.front_side);
                EXPECT_NEAR(-steer * r.lean_1s, 0.6f, 0.05f) << "the asked lean, held";
                if (r.down_s >= 0) {
                    EXPECT_GT(std::fmax(r.front_side, r.rear_side), 4) << "down only with a tyre sliding";
                }
            }
        }
    }
}

}   // namespace
