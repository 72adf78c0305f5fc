/*
 * Tests the drivetrain step and the engine torque on a RigTest rig: the torque curve with its
 * wheelie cut, automatic shifting, clutch engagement and its wind-up limit, the wrap of the engine
 * angle, a long spin-up run with the frame held, and the brake limits with their aids. The helpers
 * turn an rpm into engine_speed and multiply primary ratio, gear ratio and final drive into the
 * overall gearing. Dividing engine_speed by that gearing gives the rear axle rate at which engine
 * and wheel turn together. Most tests are tables of cases, where each case poses the rig, calls
 * one step and reads joints, torques or fields back.
 */
#include "bike/drivetrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rig_test.h"
#include "racing/race.h"
#include "shell/globals.h"
#include "shell/run_records.h"
#include "platform/maths.h"

namespace {

const float pi = 3.14159265358979f;

class Drivetrain : public RigTest {
protected:
    // engine_speed is kept in rad/s, so the rpm is divided by RPM_PER_RAD_S_F; bike_get_rpm
    // reverses this, as EngineTorque checks in each case.
    void set_rpm(float rpm) { b->engine_speed = rpm / RPM_PER_RAD_S_F; }
    float gearing() const
    {
        // The overall reduction from engine to rear wheel for the current gear. A rear axle spun
        // at engine_speed / gearing() has no speed difference to the engine, which several tests
        // use to leave only the wind-up term in the clutch.
        return b->info.primary_ratio * b->info.gear_ratios[b->gear] * b->final_drive;
    }
    float rear_rate() const { return (float)dJointGetHingeAngleRate(b->joints[JOINT_REAR_AXLE]); }
    float rear_angle() const { return (float)dJointGetHingeAngle(b->joints[JOINT_REAR_AXLE]); }
    // The clutch torque passed to the rear wheel in the last step (its accumulator is -τ on x).
    float clutch_torque() const { return -(float)dBodyGetTorque(b->bodies[BODY_REAR_WHEEL])[0]; }
};

// Fixes the sign convention the other tests rely on: a positive spin from rig_spin_rear reads as a
// positive hinge rate on the rear axle.
TEST_F(Drivetrain, RearAxleRatePositiveRollingForward)
{
    rig_spin_rear(&r, 12);
    EXPECT_NEAR(rear_rate(), 12, 1e-5);
}

TEST_F(Drivetrain, EngineTorque)
{
    struct Case {
        const char *what;
        float rpm, throttle;
        int mode;                   // stop-wheelies mode
        bool front_down, rear_down;
        float pitch_rate;           // frame angular velocity about its x axis
        float want;
    };
    // Speeds past either end of the curve read the end point: 30000 and 24500 both give -160, and
    // -700 gives the first point. Modes 1 and 3 cut the drive torque to 0 only with the front
    // wheel up, the rear down and the frame pitching down no faster than somewhere between -0.03
    // and -0.05 rad/s. Engine braking (-3 with the throttle closed) survives the cut.
    const Case cases[] = {
        {"beyond the last point", 30000, 1, 0, true, true, 0, -160},
        {"last point exactly", 24500, 1, 0, true, true, 0, -160},
        {"negative speed reads the first point", -700, 1, 0, true, true, 0, 10},
        {"closed throttle at rest", 0, 0, 0, true, true, 0, 2},
        {"engine braking above idle", 5000, 0, 0, true, true, 0, -3},
        {"between points, half throttle", 1250, 0.5f, 0, true, true, 0, 6.9375f},
        {"wheelie cut", 5000, 1, 1, false, true, 0, 0},
        {"cut keeps engine braking", 5000, 0, 1, false, true, 0, -3},
        {"cut by mode 3 too", 5000, 1, 3, false, true, 0, 0},
        {"mode 2 alone does not cut", 5000, 1, 2, false, true, 0, 22.5f},
        {"front wheel down", 5000, 1, 1, true, true, 0, 22.5f},
        {"rear wheel up as well", 5000, 1, 1, false, false, 0, 22.5f},
        {"already coming down", 5000, 1, 1, false, true, -0.05f, 22.5f},
        {"slowly pitching down still cut", 5000, 1, 1, false, true, -0.03f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_rpm(c.rpm);
        b->input.throttle = c.throttle;
        // Bit 0 is always set and the stop-wheelies mode is shifted up by one bit, so mode 3 gives
        // the flags 7.
        b->option_flags = (unsigned char)(OPTION_BIT0 | c.mode << 1);
        rig_wheel_contact(&r, WHEEL_FRONT, c.front_down, 0);
        rig_wheel_contact(&r, WHEEL_REAR, c.rear_down, 0);
        dBodySetAngularVel(b->bodies[BODY_FRAME], c.pitch_rate, 0, 0);
        EXPECT_NEAR(bike_engine_torque(b), c.want, 1e-3);
        // The tolerance grows with |rpm| to absorb the float round trip through engine_speed; the
        // fixed 1e-3 covers the zero and small speeds.
        EXPECT_NEAR(bike_get_rpm(b), c.rpm, std::fabs(c.rpm) * 1e-6f + 1e-3f);
    }
}

TEST_F(Drivetrain, AutomaticShift)
{
    struct Case {
        const char *what;
        int gear;
        float rate;                 // rear axle, rad/s
        int tick;
        bool auto_shift, compressed, rear_down;
        float rear_slip;            // contact point speed, ft/s
        bool four_gears;
        int want;
        // Defaults to 1, so only the last case changes the first gear ratio.
        float first_scale = 1;      // first gear's ratio times this
    };
    // First gear: 80 rad/s is 13831 rpm (up); third gear at 10 rad/s is 1210 rpm (down); 200
    // rad/s is above the shift-up speed in every gear. Second gear at 40 rad/s is 5764 rpm, below
    // the 6000 down point: first would turn 6916, or 13831 with its ratio doubled, past the
    // 10500 up point, where the next check would shift straight back.
    const Case cases[] = {
        {"up at a multiple of 32", 0, 80, 128, true, true, false, 0, false, 1},
        {"not between", 0, 80, 129, true, true, false, 0, false, 0},
        {"down", 2, 10, 64, true, true, false, 0, false, 1},
        {"off", 0, 80, 128, false, true, false, 0, false, 0},
        {"swingarm extended", 0, 80, 128, true, false, false, 0, false, 0},
        {"rear wheel spinning", 0, 80, 128, true, true, true, 2.5f, false, 0},
        {"rear wheel gripping", 0, 80, 128, true, true, true, 2, false, 1},
        {"from fifth on a five-speed", 4, 200, 128, true, true, false, 0, false, 4},
        {"from fourth on a four-speed", 3, 200, 128, true, true, false, 0, true, 3},
        {"from first down", 0, 1, 128, true, true, false, 0, false, 0},
        {"down into first", 1, 40, 64, true, true, false, 0, false, 0},
        {"held where first would pass the up point", 1, 40, 64, true, true, false, 0, false, 1, 2},
    };
    // Kept so that each case scales the original first ratio, not the value the previous case left
    // behind.
    const float first = b->info.gear_ratios[0];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rig_rest(&r);
        b->gear = c.gear;
        // A zero fifth ratio makes a four-speed box: the four-speed case then stays in fourth at
        // 200 rad/s, while the five-speed case stays in fifth.
        b->info.gear_ratios[4] = c.four_gears ? 0 : 1;
        b->info.gear_ratios[0] = first * c.first_scale;
        rig_spin_rear(&r, c.rate);
        // -0.1 counts as a compressed swingarm; at 0 (extended) the shift is held back.
        rig_pose_swingarm(&r, c.compressed ? -0.1f : 0);
        // A rear contact slip of 2 ft/s still counts as gripping and allows the shift, while 2.5
        // counts as spinning and blocks it.
        rig_wheel_contact(&r, WHEEL_REAR, c.rear_down, c.rear_slip);
        b->option_flags = (unsigned char)(OPTION_BIT0 | (c.auto_shift ? OPTION_AUTO_SHIFT : 0));
        // Shifts are only checked on ticks that are a multiple of 32: 128 and 64 qualify, 129 does
        // not.
        tick_count = c.tick;
        bike_drivetrain_step(b);
        EXPECT_EQ(b->gear, c.want);
    }
}

// Ticks 97 to 191 hold two multiples of 32, 128 and 160. At 80 rad/s first (13831 rpm) and second
// (11527) are past the 10500 up point while third (9681) is not, so the bike shifts twice and ends
// in gear index 2.
TEST_F(Drivetrain, AutomaticShiftsAtMostEvery32Ticks)
{
    // |= keeps the fixture's other option bits.
    b->option_flags |= OPTION_AUTO_SHIFT;
    rig_pose_swingarm(&r, -0.1f);
    std::vector<int> shifts;
    for (tick_count = 97; tick_count < 192; ++tick_count) {
        rig_spin_rear(&r, 80);   // first 13831 rpm, second 11527, third 9681
        int gear = b->gear;
        bike_drivetrain_step(b);
        if (b->gear != gear) shifts.push_back(tick_count);
    }
    EXPECT_EQ(shifts, (std::vector<int>{128, 160}));
    EXPECT_EQ(b->gear, 2);
}

// The engagement c comes from the engine speed and the clutch input. Below auto_clutch_rpms (2500)
// the clutch opens while the engine drives (positive wind-up) but follows the input while the
// wheel drives. At 3500 the ramp gives 0.5, and the lower of ramp and input applies (0.3 against
// 0.5). At 4600 the input alone applies.
TEST_F(Drivetrain, ClutchEngagement)
{
    // The wheel turns with the engine (no damping torque), so τ = c² × spring × wind-up.
    struct Case {
        const char *what;
        float rpm, input, windup, want_c;
    };
    const Case cases[] = {
        {"below auto-clutch, engine drives: open", 1000, 1, 0.1f, 0},
        {"below auto-clutch, wheel drives: the input", 1000, 1, -0.1f, 1},
        {"below auto-clutch, wheel drives, half input", 1000, 0.5f, -0.1f, 0.5f},
        {"slipping in, engine drives", 3500, 1, 0.1f, 0.5f},
        {"slipping in, the input is less", 3500, 0.3f, 0.1f, 0.3f},
        {"above the ramp: the input", 4600, 0.8f, 0.1f, 0.8f},
        {"pulled in", 9000, 0, 0.1f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rig_rest(&r);
        clear_accumulators();
        // Set in each case, because the ramp cases depend on this threshold.
        b->tuning.auto_clutch_rpms = 2500;
        b->input.clutch = c.input;
        set_rpm(c.rpm);
        // Spinning the wheel at the engine's own rate removes any speed difference, so only the
        // spring term stays.
        rig_spin_rear(&r, b->engine_speed / gearing());
        // Wind-up is the engine angle minus the rear wheel angle; a positive value means the
        // engine leads and drives the wheel.
        b->engine_angle = rear_angle() + c.windup;
        bike_drivetrain_step(b);
        // For example, the case slipping in at 3500 rpm with wind-up 0.1 gives 0.5² × spring × 0.1
        // = 0.025 × spring.
        float want = c.want_c * c.want_c * b->info.clutch_spring * c.windup;
        EXPECT_NEAR(clutch_torque(), want, 0.02f);
        // Equal and opposite on the frame.
        EXPECT_NEAR(dBodyGetTorque(b->bodies[BODY_FRAME])[0], want, 0.02f);
    }
}

// The wind-up limit scales with engagement: π/4 when fully engaged at 9000 rpm, π/8 when half
// engaged at 3500. With the clutch open or pulled in, the engine angle snaps to the wheel and no
// clutch torque is left.
TEST_F(Drivetrain, WindUpLimit)
{
    struct Case {
        const char *what;
        float rpm, input, windup, want_windup;   // before the engine's own advance
    };
    const Case cases[] = {
        {"engaged, cut to π/4", 9000, 1, 1.0f, pi / 4},
        {"engaged, cut to -π/4", 9000, 1, -1.0f, -pi / 4},
        {"half engaged, cut to π/8", 3500, 1, 0.5f, pi / 8},
        {"within the limit", 9000, 1, 0.5f, 0.5f},
        {"open: follows the wheel", 2000, 1, 0.3f, 0},
        {"pulled in: follows the wheel", 9000, 0, -0.6f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rig_rest(&r);
        clear_accumulators();
        b->input.throttle = 0;
        b->input.clutch = c.input;
        set_rpm(c.rpm);
        rig_spin_rear(&r, 3);
        b->engine_angle = rear_angle() + c.windup;
        bike_drivetrain_step(b);
        // The engine angle also advances by tick × engine_speed / gearing during the step, so that
        // advance is taken off to isolate the clamped wind-up.
        float advance = (float)tick * b->engine_speed / gearing();
        EXPECT_NEAR(b->engine_angle - advance - rear_angle(), c.want_windup, 1e-5);
        // With zero wind-up the clutch must pass exactly no torque, not just a small one.
        if (c.want_windup == 0) { EXPECT_EQ(clutch_torque(), 0); }
    }
}

TEST_F(Drivetrain, EngineAngleStaysWithinHalfTurn)
{
    // The rear wheel turned to 3 rad: an engaged engine at 14000 rpm passes π in this tick.
    dMatrix3 rot;
    // Tries +3 and -3 rad about x and keeps whichever reads as a hinge angle of +3, since the sign
    // of the reading depends on the hinge axis.
    for (float sign : {1.0f, -1.0f}) {
        dRFromAxisAndAngle(rot, 1, 0, 0, sign * 3.0f);
        dBodySetRotation(b->bodies[BODY_REAR_WHEEL], rot);
        if (std::fabs(rear_angle() - 3.0f) < 1e-4f) break;
    }
    ASSERT_NEAR(rear_angle(), 3.0f, 1e-4f);
    set_rpm(14000);
    rig_spin_rear(&r, b->engine_speed / gearing());
    // Starts with no wind-up, so only the engine's own advance moves the angle.
    b->engine_angle = rear_angle();
    bike_drivetrain_step(b);
    float advance = (float)tick * b->engine_speed / gearing();
    EXPECT_GT(3.0f + advance, pi);
    // The engine angle is held within a half turn by taking 2π off once it passes π.
    EXPECT_NEAR(b->engine_angle, 3.0f + advance - 2 * pi, 1e-4f);

    // An infinite engine speed ends the step instead of turning the angle back forever.
    b->engine_speed = INFINITY;
    // The test passes if the step returns at all; SUCCEED only marks that.
    b->engine_angle = 0;
    bike_drivetrain_step(b);
    SUCCEED();
}

// With the frame held by the world, first gear and full throttle spin the rear wheel up until
// the engine reaches the speed where its torque runs out; the rear brake then stops the wheel.
// Held in the air the light wheel rings against the clutch spring from tick to tick, so the
// speeds are averaged over the last 32 ticks.
TEST_F(Drivetrain, SpinUpAndBrakeWithTheFrameHeld)
{
    // A fixed joint to the world holds the frame, so all the engine's work goes into the rear
    // wheel.
    dJointID hold = dJointCreateFixed(physics_world, nullptr);
    dJointAttach(hold, b->bodies[BODY_FRAME], nullptr);
    dJointSetFixed(hold);
    b->input.throttle = 1;
    b->input.clutch = 1;
    double engine = 0, wheel = 0;
    // The speeds are summed over the last 32 of 512 ticks (k from 480 to 511), each term divided
    // by 32 to give the mean.
    for (int k = 0; k < 512; ++k) {
        ++tick_count;
        bike_drivetrain_step(b);
        rig_world_step(&r);
        if (k >= 480) {
            engine += bike_get_rpm(b) / 32;
            // The wheel rate times the gearing is turned into rpm, so it can be compared directly
            // with the engine.
            wheel += gearing() * rear_rate() * RPM_PER_RAD_S_F / 32;
        }
    }
    const float top = 14500;   // the open-throttle curve crosses 0 here
    EXPECT_NEAR(engine, top, 0.03f * top);
    EXPECT_NEAR(wheel, engine, 0.02f * top);

    b->input.throttle = 0;
    // With the clutch input at 0 the clutch is pulled in (c = 0, as in ClutchEngagement), so the
    // engine no longer drives the wheel against the brake.
    b->input.clutch = 0;
    b->input.rear_brake = 1;
    for (int k = 0; k < 64; ++k) {
        ++tick_count;
        bike_drivetrain_step(b);
        rig_world_step(&r);
    }
    EXPECT_NEAR(rear_rate(), 0, 0.1f);
    dJointDestroy(hold);
}

// Full input gives 300 on the front axle and 200 on the rear, scaled by the input (0.5 gives 150
// and 0.25 gives 50). Front antilock releases above 2 ft/s of slip and rear antilock releases at
// 3, but only for a wheel that is down. Stoppie release (modes 2 and 3) drops the front brake only
// with the front wheel down and the rear up.
TEST_F(Drivetrain, BrakesAndTheirAids)
{
    struct Case {
        const char *what;
        int flags;
        bool front_down;
        float front_slip;
        bool rear_down;
        float rear_slip, front_input, rear_input, want_front, want_rear;
    };
    const int front_abs = OPTION_FRONT_ANTILOCK, rear_abs = OPTION_REAR_ANTILOCK;
    // Shifted by one bit, like the stop-wheelies mode in EngineTorque.
    const int release = 2 << 1;   // stop-wheelies mode 2
    const Case cases[] = {
        {"plain", 0, true, 5, true, 5, 1, 1, 300, 200},
        {"half", 0, true, 0, true, 0, 0.5f, 0.25f, 150, 50},
        {"front antilock, sliding", front_abs, true, 2.5f, true, 5, 1, 1, 0, 200},
        {"front antilock, gripping", front_abs, true, 2, true, 5, 1, 1, 300, 200},
        {"front antilock, in the air", front_abs, false, 5, true, 5, 1, 1, 300, 200},
        {"rear antilock, sliding", rear_abs, true, 5, true, 3, 1, 1, 300, 0},
        {"rear antilock, in the air", rear_abs, true, 5, false, 3, 1, 1, 300, 200},
        {"stoppie release, rear up", release, true, 0, false, 0, 1, 1, 0, 200},
        {"stoppie release, both down", release, true, 0, true, 0, 1, 1, 300, 200},
        {"stoppie release, both up", release, false, 0, false, 0, 1, 1, 300, 200},
        {"mode 3 releases too", 3 << 1, true, 0, false, 0, 1, 1, 0, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        b->option_flags = (unsigned char)(OPTION_BIT0 | c.flags);
        rig_wheel_contact(&r, WHEEL_FRONT, c.front_down, c.front_slip);
        rig_wheel_contact(&r, WHEEL_REAR, c.rear_down, c.rear_slip);
        b->input.front_brake = c.front_input;
        b->input.rear_brake = c.rear_input;
        bike_drivetrain_step(b);
        // The hinge's FMax is the brake force limit, and the target velocity of 0 makes the axle
        // motor act as a brake.
        EXPECT_FLOAT_EQ(dJointGetHingeParam(b->joints[JOINT_FRONT_AXLE], dParamFMax), c.want_front);
        EXPECT_FLOAT_EQ(dJointGetHingeParam(b->joints[JOINT_REAR_AXLE], dParamFMax), c.want_rear);
        EXPECT_EQ(dJointGetHingeParam(b->joints[JOINT_FRONT_AXLE], dParamVel), 0);
        EXPECT_EQ(dJointGetHingeParam(b->joints[JOINT_REAR_AXLE], dParamVel), 0);
    }
}

}  // namespace
