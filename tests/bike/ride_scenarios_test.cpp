// Scripted rides on generated ground, judged as a rider would: the bike settles, pulls away and
// shifts, stops, turns, jumps, crashes and gets going again, and stands on a slope with a foot
// down. Every ride is made for the default bike, a 450 and a 50, on the bike's own defaults with
// the two aids a new rider keeps on; some also with the player's default setup (arcade).
#include "ride_harness.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "bike/drivetrain.h"
#include "bike/physics_step.h"
#include "bike/setters.h"
#include "bike/small_ops.h"
#include "racing/race.h"
#include "shell/globals.h"
#include "shell/setup.h"
#include "platform/maths.h"
#include <gtest/gtest.h>

namespace {

const float pi = 3.14159265358979f;
const float mph = 1.4666667f;   // ft/s
const char *const models[] = {"yz250f(2017)", "450sxf(2018)", "rs50cr"};

enum setup_kind { AIDS, PLAYER };

struct ride {
    std::unique_ptr<ride_harness> h;
    bike *b;
    bool finite = true;

    ride(const char *model, setup_kind setup, const std::function<float(int, int)> &height, float x = 1024,
         float z = 1900, float cell = 2.0f)
        : h(new ride_harness(9, cell, height))
    {
        b = h->add(model, x, z);
        if (setup == PLAYER) {
            setup_init();
            setup_select_bike(model);
            EXPECT_EQ(apply_setup(b), 1);
            EXPECT_EQ(bike_get_arcade(b), 1);
        } else {
            bike_set_auto_dab(b, 1);
            bike_set_auto_shift(b, 1);
        }
    }
    void run(int ticks, const std::function<void(int)> &each = nullptr)
    {
        h->run(ticks, [&](int i) {
            if (each) each(i);
            finite = finite && ride_finite(b);
        });
    }
    float lean() { return bike_get_lean_angle(b->bodies[BODY_FRAME]); }
    const dReal *position() { return dBodyGetPosition(b->bodies[BODY_FRAME]); }
    // Heading of the frame's forward axis about +y (0 along -z, positive turning left).
    float heading()
    {
        dVector3 f;
        dBodyVectorToWorld(b->bodies[BODY_FRAME], 0, 0, -1, f);
        return std::atan2(-(float)f[0], -(float)f[2]);
    }
    // Full throttle until the forward speed reaches v (ft/s); false when it never does.
    bool speed_up(float v, int limit = 128 * 20)
    {
        for (int i = 0; i < limit; ++i) {
            if (ride_forward_speed(b) >= v) return true;
            bike_set_throttle(b, 1);
            run(1);
        }
        return false;
    }
    // Throttle to hold the forward speed near v.
    void hold_speed(float v) { bike_set_throttle(b, std::fmin(std::fmax((v - ride_forward_speed(b)) * 0.25f, 0), 1)); }
};

float flat(int, int) { return 0; }

// The model's speed at its rev limit in its highest gear, rolling on the rear tyre.
float top_speed(bike *b)
{
    int top = 0;
    for (int g = 0; g < BIKE_GEARS; ++g)
        if (b->info.gear_ratios[g] > 0) top = g;
    const float ratio = b->info.primary_ratio * b->info.gear_ratios[top] * b->final_drive;
    const float rolling = b->info.rear_wheel.radius + b->info.rear_wheel.tube_radius;
    return b->info.third_rpm / RPM_PER_RAD_S_F / ratio * rolling;
}

TEST(RideScenarios, Settle)
{
    for (const char *model : models)
        for (setup_kind setup : {AIDS, PLAYER}) {
            SCOPED_TRACE(testing::Message() << model << (setup == AIDS ? " aids" : " player"));
            ride r(model, setup, flat);
            const float travel = r.b->info.fork_travel, arm = r.b->info.swingarm_angle_max;
            int still_at = -1;
            r.run(256, [&](int i) {
                if (still_at < 0 && i > 16 && ride_speed(r.b) < 0.25f) still_at = i;
                if (still_at >= 0 && ride_speed(r.b) >= 0.25f) still_at = -1;
            });
            EXPECT_GE(still_at, 0) << "standing still within 2 s";
            const float fork = (float)dJointGetSliderPosition(r.b->joints[JOINT_FORK_SLIDER]);
            const float angle = (float)dJointGetHingeAngle(r.b->joints[JOINT_SWINGARM]);
            EXPECT_LT(fork, -0.02f * travel);
            EXPECT_GT(fork, -0.9f * travel);
            EXPECT_LT(angle, -0.02f * arm);
            EXPECT_GT(angle, -0.9f * arm);
            EXPECT_LT(std::fabs(r.lean()), 0.05f);
            EXPECT_EQ(r.b->crash_counter, 0);
            EXPECT_EQ(r.b->mishap_flag, 0) << "the start is still ahead";
            EXPECT_TRUE(r.finite);
        }
}

void accelerate_and_shift(const char *model, setup_kind setup)
{
    SCOPED_TRACE(testing::Message() << model << (setup == AIDS ? " aids" : " player"));
    ride r(model, setup, flat);
    r.run(128);
    int gear = r.b->gear, last_shift = -1000, shifts = 0;
    float rpm = 0, worst_lean = 0;
    r.run(128 * 12, [&](int i) {
        bike_set_throttle(r.b, 1);
        if (r.b->gear != gear) {
            EXPECT_EQ(r.b->gear, gear + 1) << "one gear at a time, upward";
            EXPECT_GE(i - last_shift, 32);
            gear = r.b->gear, last_shift = i, shifts += 1;
        }
        rpm = std::fmax(rpm, bike_get_rpm(r.b));
        worst_lean = std::fmax(worst_lean, std::fabs(r.lean()));
    });
    EXPECT_GE(shifts, 2);
    EXPECT_LE(rpm, r.b->info.third_rpm + 1000);
    EXPECT_LT(worst_lean, 0.1f);
    EXPECT_GT(ride_forward_speed(r.b), 0.8f * top_speed(r.b));
    EXPECT_EQ(r.b->crash_counter, 0);
    EXPECT_TRUE(r.finite);
}

TEST(RideScenarios, AccelerateAndShift)
{
    for (const char *model : {models[0], models[1]})
        for (setup_kind setup : {AIDS, PLAYER}) accelerate_and_shift(model, setup);
}

// The 50's first gear is 1.55 times its second while its shift points are only 12000 / 9400 =
// 1.28 apart: up-shifted at 12000 rpm it lands at 7760, below the down-shift point, and must not
// hunt between the two.
TEST(RideScenarios, AccelerateAndShiftFifty)
{
    for (setup_kind setup : {AIDS, PLAYER}) accelerate_and_shift(models[2], setup);
}

TEST(RideScenarios, BrakeFromFortyMph)
{
    for (const char *model : models) {
        SCOPED_TRACE(model);
        ride r(model, AIDS, flat);
        bike_set_front_brake_aid(r.b, 1);
        bike_set_rear_brake_aid(r.b, 1);
        r.run(128);
        ASSERT_TRUE(r.speed_up(40 * mph));
        const float x0 = (float)r.position()[0], heading0 = r.heading();
        float worst_lean = 0;
        int stopped = -1;
        r.run(128 * 8, [&](int i) {
            bike_set_throttle(r.b, 0);
            bike_set_front_brake(r.b, 1);
            bike_set_rear_brake(r.b, 1);
            worst_lean = std::fmax(worst_lean, std::fabs(r.lean()));
            if (stopped < 0 && ride_speed(r.b) < 1) stopped = i;
        });
        EXPECT_GE(stopped, 0);
        EXPECT_LT(stopped, 128 * 5) << "40 mph to a stop within 5 s";
        EXPECT_LT(std::fabs((float)r.position()[0] - x0), 5.0f) << "straight";
        EXPECT_LT(std::fabs(r.heading() - heading0), 0.15f);
        EXPECT_LT(worst_lean, 0.2f) << "upright";
        EXPECT_EQ(r.b->crash_counter, 0);
        EXPECT_TRUE(r.finite);
    }
}

void lean_turn(const char *model, setup_kind setup, float input = 0.3f)
{
    SCOPED_TRACE(testing::Message() << model << (setup == AIDS ? " aids" : " player"));
    float rates[2], leans[2];
    for (int side = 0; side < 2; ++side) {
        const float steer = side == 0 ? input : -input;
        ride r(model, setup, flat, 1024, 1024);
        r.run(128);
        ASSERT_TRUE(r.speed_up(30 * mph));
        float turned = 0, lean = 0, worst = 0;
        float last = r.heading();
        r.run(128 * 4, [&](int i) {
            r.hold_speed(30 * mph);
            bike_set_steer(r.b, steer);
            float now = r.heading(), d = now - last;
            d = std::remainder(d, 2 * pi);
            last = now;
            worst = std::fmax(worst, std::fabs(r.lean()));
            if (i >= 128 * 2) turned += d, lean += r.lean();
        });
        rates[side] = turned / 2;   // rad/s over the last two seconds
        leans[side] = lean / 256;
        EXPECT_GT(std::fabs(rates[side]), 0.1f) << "it turns";
        EXPECT_GT(rates[side] * leans[side], 0) << "leaning into the turn";
        EXPECT_LT(worst, 1.0f) << "without falling";
        EXPECT_EQ(r.b->crash_counter, 0);
        EXPECT_TRUE(r.finite);
    }
    EXPECT_LT(rates[0] * rates[1], 0) << "the opposite input turns the other way";
    EXPECT_NEAR(std::fabs(rates[1]) / std::fabs(rates[0]), 1, 0.05f);
}

TEST(RideScenarios, LeanIntoASteadyTurn)
{
    for (const char *model : models) lean_turn(model, PLAYER);
}

// On the bike's own defaults (direct steering 1) the input is a torque on the bars held against
// the levelling (20 × lean), and the tyre's width steers a leaning bike out of its turn by about
// 13 × lean: a held 0.1 at 30 mph leans the 450 on slowly (0.4 rad after 4 s, 0.6 after 6) with
// no lean at which it settles. The turn that settles is the lean the indirect steering asks for
// (ride_stability_test.cpp); here the input turns the bike the way it leans, evenly both ways.
TEST(RideScenarios, LeanIntoASteadyTurnOwnDefaults)
{
    for (const char *model : models) lean_turn(model, AIDS, 0.1f);
}

// On the bike's own defaults the steer input works against the roll damping: at speed a steady
// input rolls the bike at about steering strength × steer / roll damping rad/s (75 / 60 at full
// input), the way the input leans; with no input a roll started by a knock is caught and the bike
// comes back up within 6 s, at 15 to 45 mph alike. A flipped sign, a rate taken per tick or about
// the wrong axis fails the input rows; a damper on the bars that also works on the bike's own yaw
// steers it out of the turn the knock starts and fails the knocks from 15 to 45 mph.
TEST(RideScenarios, RollResponseOnOwnDefaults)
{
    struct Case {
        const char *what;
        float mph, kick, steer;
    };
    const Case cases[] = {
        {"knocked left, no input", 30, 1.0f, 0},
        {"knocked right, no input", 30, -1.0f, 0},
        {"knocked hard left at 15 mph", 15, 2.0f, 0},
        {"knocked hard right at 30 mph", 30, -2.0f, 0},
        {"knocked hard left at 45 mph", 45, 2.0f, 0},
        {"steer -0.5: leans left", 30, 0, -0.5f},
        {"steer +0.5: leans right", 30, 0, 0.5f},
    };
    for (const char *model : models)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << model << ": " << c.what);
            ride r(model, AIDS, flat, 1024, 1024);
            r.run(128);
            ASSERT_TRUE(r.speed_up(c.mph * mph));
            if (c.kick != 0) {
                dVector3 w;
                dBodyVectorToWorld(r.b->bodies[BODY_FRAME], 0, 0, c.kick, w);
                for (dBodyID body : r.b->bodies) dBodySetAngularVel(body, w[0], w[1], w[2]);
            }
            const float lean0 = r.lean();
            float worst = 0;
            int t = 0;
            r.run(c.steer != 0 ? 48 : 128 * 6, [&](int) {
                r.hold_speed(c.mph * mph);
                bike_set_steer(r.b, c.steer);
                worst = std::fmax(worst, std::fabs(r.lean()));
                t += 1;
            });
            if (c.steer != 0) {
                // Over the first 3/8 s, past the bars' own swing.
                const float rate = (r.lean() - lean0) / (48 / 128.0f);
                const float want = -r.b->tuning.steering_strength * c.steer / r.b->tuning.roll_damping;
                EXPECT_NEAR(rate, want, 0.25f * std::fabs(want)) << "rolls the way the input leans";
            } else {
                EXPECT_LT(worst, 0.6f) << "caught before it is down";
                EXPECT_LT(std::fabs(r.lean()), 0.5f * worst) << "and coming back up, not holding the lean";
                EXPECT_LT(std::fabs(r.lean()), 0.1f);
            }
            EXPECT_EQ(r.b->crash_counter, 0);
            EXPECT_TRUE(r.finite);
        }
}

// Flat, then a kicker rising 4 ft over 16 ft ending at a sheer lip, then flat again.
float kicker(int, int z)
{
    const float wz = z * 2.0f;
    if (wz > 1500 || wz < 1484) return 0;
    return (1500 - wz) / 4;
}

TEST(RideScenarios, JumpAndLand)
{
    for (const char *model : models) {
        SCOPED_TRACE(model);
        ride r(model, AIDS, kicker, 1024, 1750);
        r.run(128);
        const int fall0 = r.b->fall_start_tick, land0 = r.b->landing_tick;
        int airborne = 0, landed_at = -1;
        r.run(128 * 12, [&](int i) {
            if ((float)r.position()[2] > 1520) r.hold_speed(40);
            else bike_set_throttle(r.b, 0.3f);
            const bool air = r.b->wheels[0].depth <= 0 && r.b->wheels[1].depth <= 0;
            if (air) airborne += 1;
            if (airborne > 16 && !air && landed_at < 0) landed_at = i;
        });
        EXPECT_GT(airborne, 32) << "it flies";
        EXPECT_GE(landed_at, 0);
        EXPECT_GT(r.b->fall_start_tick, fall0);
        EXPECT_GT(r.b->landing_tick, land0);
        EXPECT_GT(r.b->landing_tick, r.b->fall_start_tick);
        EXPECT_GT(ride_forward_speed(r.b), 15) << "and rides on";
        EXPECT_LT(std::fabs(r.lean()), 0.3f);
        EXPECT_EQ(r.b->crash_count, 0);
        EXPECT_TRUE(r.finite);
    }
}

// A 3-ft step up across the whole field, on half-foot cells so its face is nearly sheer. Hit at
// 60 ft/s it throws every rider; at 45 the 450's rider can stay on.
float step_up(int, int z) { return z * 0.5f < 300 ? 3.0f : 0.0f; }

TEST(RideScenarios, CrashAndRecover)
{
    for (const char *model : models) {
        SCOPED_TRACE(model);
        ride r(model, AIDS, step_up, 256, 480, 0.5f);
        r.run(128);
        int crashed_at = -1, reattached_at = -1;
        bool inputs_zero = true, falls_only_slow = true;
        bike *b = r.b;
        for (int i = 0; i < 128 * 30 && reattached_at < 0; ++i) {
            if (crashed_at < 0) {
                r.hold_speed(60);
                r.run(1);
                if (b->crash_counter > 0) crashed_at = i;
                continue;
            }
            bike_set_throttle(b, 1);
            bike_set_dab(b, 1);
            bike_set_back_up(b, 1);
            bike_set_lean(b, 1);
            inputs_zero = inputs_zero && b->input.throttle == 0 && b->input.dab == 0 && b->input.back_up == 0 &&
                          b->input.lean == 0;
            const int before = b->crash_counter;
            r.run(1);
            // The step reads the rider's speed as the world step left it, as it stands now.
            const dReal *v = dBodyGetLinearVel(b->bodies[BODY_RIDER]);
            const bool slow = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) < 2;
            if ((b->crash_counter < before) != slow) falls_only_slow = false;
            if (b->crash_counter == 0) reattached_at = i;
        }
        ASSERT_GE(crashed_at, 0) << "the step throws the rider";
        EXPECT_TRUE(inputs_zero);
        EXPECT_TRUE(falls_only_slow);
        ASSERT_GE(reattached_at, 0);
        EXPECT_EQ(dJointGetBody(r.b->joints[JOINT_RIDER], 0), r.b->bodies[BODY_RIDER]);

        // Righted with the foot, then off with the throttle (away from the step if it can). The
        // foot rolls the bike up at π/8 rad/s: from lying on its side that takes about 4 s.
        r.run(128 * 6, [&](int) { bike_set_dab(r.b, 1); });
        EXPECT_LT(std::fabs(r.lean()), 0.15f) << "righted";
        int off = -1;
        for (int i = 0; i < 128 * 3 && off < 0; ++i) {
            bike_set_throttle(r.b, 0.6f);
            r.run(1);
            if (ride_speed(r.b) > 10) off = i;
        }
        EXPECT_GE(off, 0) << "rides off";
        EXPECT_LT(std::fabs(r.lean()), 0.5f);
        EXPECT_EQ(r.b->crash_counter, 0);
        EXPECT_TRUE(r.finite);
    }
}

// Falling 0.15 ft per ft toward +x.
float side_slope(int x, int) { return 300 - x * 2.0f * 0.15f; }

TEST(RideScenarios, DabAtRestOnASideSlope)
{
    for (const char *model : models) {
        SCOPED_TRACE(model);
        ride r(model, AIDS, side_slope);
        r.run(64);
        const float x0 = (float)r.position()[0], z0 = (float)r.position()[2];
        float worst = 0, foot = 1;
        r.run(128 * 10, [&](int i) {
            if (i > 128) {
                worst = std::fmax(worst, std::fabs(r.lean()));
                foot = std::fmin(foot, r.b->input.foot_down);
            }
        });
        EXPECT_LT(worst, 0.3f) << "upright";
        EXPECT_GT(foot, 0.5f) << "foot down";
        EXPECT_LT(std::hypot((float)r.position()[0] - x0, (float)r.position()[2] - z0), 1.0f) << "brakes holding";
        EXPECT_EQ(r.b->crash_counter, 0);
        EXPECT_TRUE(r.finite);
    }
}

}   // namespace
