/*
 * Exercises the bike's setters, option bits, suspension and mass setup, sprocket and gear
 * shifting, autopilot personality, gate times, lap arithmetic and finish rules, each on a bike
 * from the BikeWorld fixture's make(). The race tests run under BikeRace, which fills the global
 * race state (first and normal lap gate counts, lap count, start tick, track name) before each
 * test and clears it and bike_slot_table afterwards. Gate progress is fed as recorded gate times
 * followed by a gate index, and the finish checks compare each rider's lap-end times with the
 * winner's tick at the last gate.
 */
#include "bike_fixture.h"
#include "bike/setters.h"
#include "racing/race.h"
#include "terrain/timing_gates.h"
#include "terrain/track_load.h"
#include <cmath>
#include <vector>

// Upper bound expected from the roll limit angle setter, and a quarter of it for the restricted
// lock.
static const float pi = 3.14159265358979f;

TEST_F(BikeWorld, SettersClampToTheirRanges)
{
    bike *b = make();
    // Plain function pointers, so captureless lambdas that read a field convert to get_fn and sit
    // in the same table as the bike_get_ functions.
    typedef void (*set_fn)(bike *, float);
    typedef float (*get_fn)(bike *);
    struct Case { const char *name; set_fn set; float value; get_fn get; float want; };
    // Each row sets one value and reads back the clamped result: throttle 1.5 becomes 1 and NaN
    // becomes 0; slow damping factor 0 rises to its floor of 1; land falloff 1 drops to 0.5; max
    // dab speed 1 rises to 7; restricted lock 1 drops to pi/4.
    const Case cases[] = {
        {"throttle high", bike_set_throttle, 1.5f, [](bike *x) { return x->input.throttle; }, 1},
        {"throttle nan", bike_set_throttle, NAN, [](bike *x) { return x->input.throttle; }, 0},
        {"clutch low", bike_set_clutch, -1, [](bike *x) { return x->input.clutch; }, 0},
        {"front brake", bike_set_front_brake, 0.5f, [](bike *x) { return x->input.front_brake; }, 0.5f},
        {"rear brake", bike_set_rear_brake, 3, [](bike *x) { return x->input.rear_brake; }, 1},
        {"steer", bike_set_steer, -4, [](bike *x) { return x->input.steer; }, -1},
        {"dab", bike_set_dab, 2, [](bike *x) { return x->input.dab; }, 1},
        {"back up", bike_set_back_up, 0.25f, [](bike *x) { return x->input.back_up; }, 0.25f},
        {"lean", bike_set_lean, -2, [](bike *x) { return x->input.lean; }, -1},
        {"roll damping", bike_set_roll_damping, 101, bike_get_roll_damping, 100},
        {"leveling", bike_set_leveling, -5, bike_get_leveling, 0},
        {"roll limit factor", bike_set_roll_limit_factor, 65, bike_get_roll_limit_factor, 64},
        {"roll limit angle", bike_set_roll_limit_angle, 4, bike_get_roll_limit_angle, pi},
        {"steering damping", bike_set_steering_damping, 50, bike_get_steering_damping, 50},
        {"steering strength", bike_set_steering_strength, 200, bike_get_steering_strength, 100},
        {"max steering force", bike_set_max_steering_force, 2000, bike_get_max_steering_force, 1000},
        {"direct steering", bike_set_direct_steering, 1.5f, bike_get_direct_steering, 1},
        {"slow damping speed", bike_set_slow_damping_speed, -1, bike_get_slow_damping_speed, 0},
        {"slow damping factor", bike_set_slow_damping_factor, 0, bike_get_slow_damping_factor, 1},
        {"land falloff", bike_set_land_damping_falloff, 1, [](bike *x) { return x->tuning.land_damping_falloff; }, 0.5f},
        {"land factor", bike_set_land_damping_factor, 0, [](bike *x) { return x->tuning.land_damping_factor; }, 1},
        {"auto clutch", bike_set_auto_clutch_rpms, 6000, [](bike *x) { return x->tuning.auto_clutch_rpms; }, 5000},
        {"front brake torque", bike_set_brake_torque, 600, [](bike *x) { return x->tuning.front_brake_torque; }, 500},
        {"rear brake torque", bike_set_rear_brake_torque, -1, [](bike *x) { return x->tuning.rear_brake_torque; }, 0},
        {"max dab speed", bike_set_max_dab_speed, 1, [](bike *x) { return x->tuning.max_dab_speed_fps; }, 7},
        {"full lock speed", bike_set_full_lock_speed, 0, [](bike *x) { return x->tuning.full_lock_speed; }, 1},
        {"restricted lock speed", bike_set_restricted_lock_speed, 101, [](bike *x) { return x->tuning.restricted_lock_speed; }, 100},
        {"restricted lock", bike_set_restricted_lock, 1, [](bike *x) { return x->tuning.restricted_lock; }, pi / 4},
    };
    for (const Case &c : cases) {
        // Names the failing row in the gtest output, since every row runs on the same bike.
        SCOPED_TRACE(c.name);
        c.set(b, c.value);
        EXPECT_FLOAT_EQ(c.get(b), c.want);
    }

    // While the rider is down, throttle, dab, back-up and lean store 0; the others still act.
    b->crash_counter = 5;
    set_fn zeroed[] = {bike_set_throttle, bike_set_dab, bike_set_back_up, bike_set_lean};
    for (set_fn f : zeroed) f(b, 1);
    EXPECT_EQ(b->input.throttle, 0);
    EXPECT_EQ(b->input.dab, 0);
    EXPECT_EQ(b->input.back_up, 0);
    EXPECT_EQ(b->input.lean, 0);
    bike_set_front_brake(b, 1);
    EXPECT_EQ(b->input.front_brake, 1);
    bike_destroy(b);
}

// Checks the constructor's defaults, then that the option setters, suspension setups, rider
// springs and mass distribution write only their own fields.
TEST_F(BikeWorld, DefaultsAndOptionBits)
{
    bike *b = make();
    // 141 is 128 + 8 + 4 + 1; the arcade flag is not among these bits, as its later check against
    // option_flags2 shows.
    EXPECT_EQ(b->option_flags, 141);
    EXPECT_EQ(bike_get_option_bit0(b), 1);
    EXPECT_EQ(bike_get_stop_wheelies(b), 2);
    EXPECT_EQ(bike_get_front_brake_aid(b), 1);
    EXPECT_EQ(bike_get_rear_brake_aid(b), 0);
    EXPECT_EQ(bike_get_auto_shift(b), 0);
    EXPECT_EQ(bike_get_auto_dab(b), 0);
    EXPECT_EQ(bike_get_auto_align(b), 1);
    EXPECT_EQ(bike_get_arcade(b), 0);
    EXPECT_FLOAT_EQ(b->tuning.roll_damping, 60);
    EXPECT_FLOAT_EQ(b->tuning.restricted_lock, 0.0872665f);
    EXPECT_FLOAT_EQ(b->tuning.max_dab_speed_fps, 30);
    // Fork (1, 0, 1, 0, 0.5, 0.5, 0); shock 2 x bases, rebound offset 1 x its base.
    EXPECT_FLOAT_EQ(b->fork.compression, 60);
    EXPECT_FLOAT_EQ(b->fork.slow_compression, 0);
    // A spring argument of 0.5 lands midway between the two bases; the setup call below with 2
    // lands on the upper base.
    EXPECT_FLOAT_EQ(b->fork.spring_rate, (376.3026f + 913.8778f) / 2);
    EXPECT_FLOAT_EQ(b->fork.oil_level, 0.4167f);
    EXPECT_FLOAT_EQ(b->shock.compression, 1600);
    EXPECT_FLOAT_EQ(b->shock.rebound, 1300);
    EXPECT_FLOAT_EQ(b->shock.slow_rebound, 150);
    EXPECT_FLOAT_EQ(b->shock.preload, 0.3333f / 2);
    EXPECT_FLOAT_EQ(b->rider_vertical_damping, 0.75f);

    // Each option setter keeps only its own bits: the low bit(s) of its argument.
    bike_set_stop_wheelies(b, 7);
    // 7 keeps only its low two bits, 3.
    EXPECT_EQ(bike_get_stop_wheelies(b), 3);
    bike_set_stop_wheelies(b, 0);
    bike_set_auto_shift(b, 3);
    bike_set_auto_dab(b, 2);
    bike_set_front_brake_aid(b, 0);
    bike_set_rear_brake_aid(b, 1);
    bike_set_option_bit0(b, 0);
    bike_set_arcade(b, 5);
    // Expected after the calls above; auto_align, left at its default 1, is still set, while
    // arcade 5 goes to option_flags2 as 1.
    EXPECT_EQ(b->option_flags, 128 + 32 + 16);
    EXPECT_EQ(b->option_flags2, 1);

    bike_set_spring_setup(b, 10, -3, 0, 2, 2, -1, 1);
    EXPECT_FLOAT_EQ(b->fork.compression, 240);
    EXPECT_FLOAT_EQ(b->fork.slow_compression, -60);
    EXPECT_FLOAT_EQ(b->fork.rebound, 8);
    EXPECT_FLOAT_EQ(b->fork.slow_rebound, 30);
    // A spring argument of 2 saturates at the upper base, 913.8778.
    EXPECT_FLOAT_EQ(b->fork.spring_rate, 913.8778f);
    EXPECT_FLOAT_EQ(b->fork.preload, 0);
    EXPECT_FLOAT_EQ(b->fork.oil_level, 0.25f);
    bike_set_shock_setup(b, 1, 1, 1, -1, 0, 1);
    EXPECT_FLOAT_EQ(b->shock.slow_compression, 200);
    EXPECT_FLOAT_EQ(b->shock.slow_rebound, -150);
    EXPECT_FLOAT_EQ(b->shock.spring_rate, 2486.2852f);
    bike_set_rider_springs(b, 2, -1);
    bike_set_rider_dampers(b, 0.5f, 9);
    // The rider spring and damper arguments are held to 0..1: 2 gives 1, -1 gives 0 and 9 gives 1.
    EXPECT_EQ(b->rider_vertical_spring, 1);
    EXPECT_EQ(b->rider_forward_spring, 0);
    EXPECT_EQ(b->rider_forward_damping, 1);

    // Mass distribution moves rider mass onto the frame and back; the total stays.
    bike_set_mass_distribution(b, 0.9f);
    dMass frame, rider;
    dBodyGetMass(b->bodies[BODY_FRAME], &frame);
    dBodyGetMass(b->bodies[BODY_RIDER], &rider);
    // At 0.9 the rider keeps half of its 5.46875 mass, and the sum stays 4.735 + 5.46875 =
    // 10.20375.
    EXPECT_NEAR(rider.mass, 0.5 * 5.46875, 1e-5);
    EXPECT_NEAR(frame.mass + rider.mass, 4.735 + 5.46875, 1e-5);
    bike_destroy(b);
}

TEST_F(BikeWorld, SprocketsAndShifting)
{
    bike *b = make();
    struct Case { float front, rear; float want; };
    // final_drive is rear over front teeth from 48/13; offsets of -3 and 3 give 11 and 50 teeth,
    // just as -2 and 2 give 15 and 46 the other way, so they are held to ±2; 0.5 changes nothing.
    const Case cases[] = {
        {0, 0, 48.0f / 13}, {-3, 3, 50.0f / 11}, {2, -2, 46.0f / 15}, {0.5f, 0.5f, 48.0f / 13},
    };
    for (const Case &c : cases) {
        bike_set_sprockets(b, c.front, c.rear);
        EXPECT_FLOAT_EQ(b->final_drive, c.want) << c.front << " " << c.rear;
    }
    b->info.front_teeth = 2;
    b->info.rear_teeth = 1;
    bike_set_sprockets(b, 0, 0);   // fewer than 3 teeth count as 3
    // Both counts rise to 3, so 3/3 = 1.
    EXPECT_FLOAT_EQ(b->final_drive, 1);

    // A held input shifts once; a five-speed model (sixth ratio -1) tops out at index 4.
    for (int tick = 0; tick < 50; ++tick) bike_shift_gear(b, 1);
    // A shift fires only when the input differs from the one before, so fifty ticks of 1 move up
    // one gear.
    EXPECT_EQ(b->gear, 1);
    // Ten releases and presses give ten upward edges, stopped at the top index 4.
    for (int i = 0; i < 10; ++i) {
        bike_shift_gear(b, 0);
        bike_shift_gear(b, 1);
    }
    EXPECT_EQ(b->gear, 4);
    bike_shift_gear(b, 0);
    bike_shift_gear(b, 2);   // outside -1..1: ignored, and not remembered
    // Since 2 was not stored, the previous input is still 0, so -1 is a new edge and drops to 3.
    bike_shift_gear(b, -1);
    EXPECT_EQ(b->gear, 3);
    // With the rider down, a fresh upward edge leaves the gear at 3.
    b->crash_counter = 1;
    bike_shift_gear(b, 0);
    bike_shift_gear(b, 1);
    EXPECT_EQ(b->gear, 3);
    bike_set_gear(b, 9);
    // 9 is held to the top gear, 4.
    EXPECT_EQ(bike_get_gear(b), 4);
    b->info.gear_ratios[1] = 0;
    bike_set_gear(b, 1);
    // A zero ratio at index 1 leaves gear 0 after asking for gear 1.
    EXPECT_EQ(bike_get_gear(b), 0);
    bike_destroy(b);
}

TEST_F(BikeWorld, Personality)
{
    bike *b = make();
    struct Case { const char *name; int want; };
    // Names match case-sensitively ("Tester" gives 1), and unknown names, "empty" and null all
    // give 1.
    const Case cases[] = {{"tester", 4}, {"hugo", 1}, {"dorian", 2}, {"ezra", 3}, {"empty", 1}, {"Tester", 1}, {nullptr, 1}};
    for (const Case &c : cases) {
        b->personality = 0;
        bike_set_autopilot_personality(b, c.name);
        EXPECT_EQ(b->personality, c.want) << (c.name ? c.name : "(null)");
    }
    bike_destroy(b);
}

// A race of F = 3 first-lap gates and P = 2 per further lap, 3 laps.
class BikeRace : public BikeWorld {
protected:
    void SetUp() override
    {
        // Base setup first, then the globals the race functions read.
        BikeWorld::SetUp();
        first_lap_count = 3;
        normal_lap_count = 2;
        race_laps = 3;
        race_start_tick = 100;
        track_name = "race";
        standings_count = 0;
    }
    void TearDown() override
    {
        first_lap_count = normal_lap_count = 0;
        race_laps = 0;
        race_start_tick = 0;
        track_name = nullptr;
        standings_count = 0;
        // Clears every slot so no later test finds a destroyed bike through the table.
        for (bike *&slot : bike_slot_table) slot = nullptr;
        BikeWorld::TearDown();
    }
    static void pass(bike *b, int gates, int first_tick, int step)
    {
        // Gate g is timed at first_tick + g * step, then the gate index moves past the last gate
        // recorded.
        for (int g = 0; g < gates; ++g) bike_record_gate_time(b, g, first_tick + g * step);
        bike_set_gate_index(b, gates);
    }
};

TEST_F(BikeRace, GateTimes)
{
    bike *b = make();
    // Negative, unrecorded and far out-of-range indexes all read as -1.
    for (int n : {-1, 0, 5, 1 << 20}) EXPECT_EQ(bike_get_gate_time(b, n), -1);
    bike_record_gate_time(b, 5, 900);
    // Recording gate 5 grows the list to 6 entries, and the skipped ones read -1.
    EXPECT_EQ(b->gate_times.count, 6);
    for (int n = 0; n < 5; ++n) EXPECT_EQ(bike_get_gate_time(b, n), -1);
    EXPECT_EQ(bike_get_gate_time(b, 5), 900);
    bike_record_gate_time(b, 2, 800);
    EXPECT_EQ(bike_get_gate_time(b, 2), 800);
    // A packet's absurd index neither grows the list nor writes.
    bike_record_gate_time(b, 1 << 20, 1);
    bike_record_gate_time(b, -3, 1);
    EXPECT_EQ(b->gate_times.count, 6);

    b->gate_index = 6;
    b->finished = 1;
    b->mishap_flag = 1;
    // Moving back clears finished and mishap_flag and drops the times from the new index on, while
    // earlier times stay.
    bike_set_gate_index(b, 3);
    EXPECT_EQ(b->finished, 0);
    EXPECT_EQ(b->mishap_flag, 0);
    EXPECT_EQ(bike_get_gate_index(b), 3);
    EXPECT_EQ(bike_get_gate_time(b, 2), 800);
    EXPECT_EQ(bike_get_gate_time(b, 5), -1);
    bike_set_gate_index(b, -1);   // refused
    EXPECT_EQ(bike_get_gate_index(b), 3);
    b->finished = 1;
    bike_set_gate_index(b, 4);    // forward keeps the finish
    EXPECT_EQ(b->finished, 1);
    bike_destroy(b);
}

TEST_F(BikeRace, LapsAndLapTimes)
{
    bike *b = make();
    struct Case { int gate_index; int lap, lap_gate; };
    // The first lap holds gates 0..2; later, lap = 1 + (i - 3) / 2 and lap gate = (i - 3) % 2 + 1,
    // so index 8 gives lap 1 + 5/2 = 3 and lap gate 5 % 2 + 1 = 2.
    const Case cases[] = {{0, 0, 0}, {2, 0, 2}, {3, 1, 1}, {4, 1, 2}, {5, 2, 1}, {8, 3, 2}};
    for (const Case &c : cases) {
        b->gate_index = c.gate_index;
        EXPECT_EQ(bike_get_current_lap(b), c.lap) << c.gate_index;
        EXPECT_EQ(bike_get_lap_gate(b), c.lap_gate) << c.gate_index;
    }
    // Gates 0..6 at 200, 300, ..., 800: laps end at gates 2 (400), 4 (600) and 6 (800).
    pass(b, 7, 200, 100);
    EXPECT_EQ(bike_get_current_lap(b), 3);
    // Lap times are ticks over 128: lap 1 runs from the start tick 100 to gate 2 at 400, 300
    // ticks; lap 2 runs from 400 to 600.
    EXPECT_FLOAT_EQ(bike_get_lap_time(b, 1), 300 / 128.0f);
    EXPECT_FLOAT_EQ(bike_get_lap_time(b, 2), 200 / 128.0f);
    EXPECT_FLOAT_EQ(bike_get_lap_time(b, 3), 200 / 128.0f);
    // -1 asks for the latest completed lap; 4 (not yet run) and 0 give 0.
    EXPECT_FLOAT_EQ(bike_get_lap_time(b, -1), 200 / 128.0f);
    EXPECT_FLOAT_EQ(bike_get_lap_time(b, 4), 0);
    EXPECT_FLOAT_EQ(bike_get_lap_time(b, 0), 0);
    bike_set_gate_index(b, 5);
    // At gate index 5 the latest completed lap is still lap 2, ending at gate 4.
    EXPECT_FLOAT_EQ(bike_get_lap_time(b, -1), 200 / 128.0f);
    b->gate_times.count = 0;
    bike_record_gate_time(b, 4, 600);   // lap 2's start gate missing
    EXPECT_FLOAT_EQ(bike_get_lap_time(b, 2), 0);

    normal_lap_count = 0;   // laps not counted: lap gate is the gate index
    EXPECT_EQ(bike_get_current_lap(b), 0);
    EXPECT_EQ(bike_get_lap_gate(b), 5);
    first_lap_count = 0;    // lap 1 would end at gate -1: a missing time, not a read before the list
    normal_lap_count = 2;
    b->gate_index = 2;
    EXPECT_FLOAT_EQ(bike_get_lap_time(b, 1), 0);
    // With no track name, lap, lap gate and lap time all read 0.
    track_name = nullptr;
    EXPECT_EQ(bike_get_current_lap(b), 0);
    EXPECT_EQ(bike_get_lap_gate(b), 0);
    EXPECT_FLOAT_EQ(bike_get_lap_time(b, 1), 0);
    bike_destroy(b);
}

TEST_F(BikeRace, FinishedAtTheFirstLapEndAfterTheLeader)
{
    // The last gate of the last lap is L = 3 + 2 x 2 - 1 = 6.
    bike *leader = make(), *rider = make();
    bike_slot_table[0] = leader;
    bike_slot_table[1] = rider;
    // The leader's standings entry shows 6 gates passed, one short of passing L.
    standings[0] = standings_entry{0, 6, 0};
    standings_count = 2;
    pass(leader, 6, 200, 100);
    EXPECT_EQ(bike_update_finished(rider), 0);   // the leader has not passed L

    pass(leader, 7, 200, 100);                   // leader at L at tick 800
    // The standings now count gate L as passed.
    standings[0].gates = 7;
    EXPECT_EQ(bike_update_finished(leader), 1);
    EXPECT_EQ(leader->finished, 1);

    // This rider's lap ends, gate 2 at 500 and gate 4 at 700, both come before the winner's 800.
    pass(rider, 5, 300, 100);                    // lap 2 completed at gate 4, tick 700 < 800
    EXPECT_EQ(bike_update_finished(rider), 0);
    // Retimed from 500: gate 4 at 900 is the first lap end at or after 800.
    pass(rider, 6, 500, 100);                    // gate 5 is no lap end; gate 4 at 900 >= 800
    EXPECT_EQ(bike_update_finished(rider), 1);
    EXPECT_EQ(bike_update_finished(rider), 1);

    bike *late = make();
    // Gate 0 at 5000 is past the winner's tick but is not a lap end.
    pass(late, 1, 5000, 100);                    // no lap completed: racing on to his first lap end
    EXPECT_EQ(bike_update_finished(late), 0);
    // Gate 2, at 5200, ends the first lap.
    pass(late, 3, 5000, 100);
    EXPECT_EQ(bike_update_finished(late), 1);
    track_name = nullptr;
    late->finished = 0;
    // Without a track name no finish is reported.
    EXPECT_EQ(bike_update_finished(late), 0);
    bike_destroy(late);
    bike_destroy(leader);
    bike_destroy(rider);
}

TEST_F(BikeRace, FinishGateIsTheFirstLapEndAtOrAfterTheWinner)
{
    // Laps end at gates 2, 4 and 6 (L). The winner passes L at 800; another rider at L later
    // does not move the winner's tick, one earlier does.
    bike *winner = make(), *other = make(), *b = make();
    bike_slot_table[0] = winner;
    bike_slot_table[1] = other;
    bike_slot_table[2] = b;
    pass(winner, 7, 200, 100);
    pass(other, 7, 300, 100);
    // The winning tick is the earliest time any bike in the table reached gate 6: 800 against 900.
    EXPECT_EQ(bike_winning_tick(), 800);
    EXPECT_EQ(bike_finish_gate(winner), 6);
    EXPECT_EQ(bike_finish_gate(other), 6);

    struct Case { const char *name; std::vector<int> times; int flag, want; };
    const Case cases[] = {
        {"no lap completed, through a gate after the winner", {5000}, 0, -1},
        {"lap 1 ends before the winner, lap 2 after", {500, 600, 700, 800, 900}, 0, 4},
        {"rode on past the finish unaware of it", {500, 600, 700, 800, 900, 1000, 1100}, 0, 4},
        {"a lap end at the winner's very tick", {600, 700, 800}, 0, 2},
        {"mid lap 2, lap 1 before the winner", {500, 600, 700, 750}, 0, -1},
        {"a lap end missing: the next one", {500, 600, -1, 850, 900}, 0, 4},
        {"finished by his own rule: his latest lap end", {100, 150, 200, 250}, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting to gate 0 drops the previous case's times, which are then rewritten from index
        // 0.
        bike_set_gate_index(b, 0);
        for (int g = 0; g < (int)c.times.size(); ++g) bike_record_gate_time(b, g, c.times[(size_t)g]);
        // Set directly so the finished flag below is not cleared by bike_set_gate_index.
        b->gate_index = (int)c.times.size();
        b->finished = c.flag;
        EXPECT_EQ(bike_finish_gate(b), c.want);
        EXPECT_EQ(bike_update_finished(b), c.want >= 0);
    }
    // Word of an earlier finish comes late: the rider's finish moves to the first lap end after it.
    bike_set_gate_index(b, 0);
    b->finished = 0;
    for (int g = 0; g < 5; ++g) bike_record_gate_time(b, g, 500 + 100 * g);   // lap ends 700, 900
    b->gate_index = 5;
    EXPECT_EQ(bike_finish_gate(b), 4);
    // Other's gate 6 time moves to 650, earlier than the winner's 800.
    bike_record_gate_time(other, 6, 650);
    EXPECT_EQ(bike_winning_tick(), 650);
    // The first lap end at or after 650 is gate 2, at 700.
    EXPECT_EQ(bike_finish_gate(b), 2);
    for (int s = 0; s < 3; ++s) bike_slot_table[s] = nullptr;
    bike_destroy(winner);
    bike_destroy(other);
    bike_destroy(b);
}

TEST_F(BikeRace, LapCountsNoGateListHoldsFinishNobody)
{
    // Laps come from demos and servers: a last gate beyond any bike's list is never reached, and
    // its arithmetic stays in range.
    bike *leader = make();
    bike_slot_table[0] = leader;
    pass(leader, 9, 200, 100);
    // A standings entry claiming two billion gates.
    standings[0] = standings_entry{0, 2000000000, 0};
    standings_count = 1;
    struct Case { int laps, want; };
    // Three laps put L at 6, which the leader's nine gates reach; the huge and negative lap counts
    // give 0.
    const Case cases[] = {{3, 1}, {1000000, 0}, {INT_MAX, 0}, {INT_MAX / 2, 0}, {-5, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.laps);
        race_laps = c.laps;
        leader->finished = 0;
        EXPECT_EQ(bike_update_finished(leader), c.want);
    }
    bike_slot_table[0] = nullptr;
    standings_count = 0;
    bike_destroy(leader);
}

TEST_F(BikeRace, PlainGatesAndNumbers)
{
    // Entries 0..2 form the first lap and 3..4 the repeating normal lap; the entries 100001 and
    // 100004 are not counted.
    int entries[] = {0, 100001, 2, 3, 100004};   // first lap 3 entries, normal lap 2
    lap_list = entries;
    struct Case { int n, want; };
    // 9 gates are the first lap's 2 plain gates plus one from each of the next two normal laps (3,
    // 100004), 5 in all.
    const Case cases[] = {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {5, 3}, {9, 5}};
    for (const Case &c : cases) EXPECT_EQ(race_count_plain_gates(c.n), c.want) << c.n;
    normal_lap_count = 0;   // no further laps: nothing past the first counts
    EXPECT_EQ(race_count_plain_gates(9), 2);
    lap_list = nullptr;
    EXPECT_EQ(race_count_plain_gates(9), 0);

    EXPECT_EQ(demo_packet_size(4), 26);
    EXPECT_EQ(demo_packet_size(5), 39);
    EXPECT_EQ(demo_packet_size(6), 0);

    // The number text comes from the bike held in bike_slot_table; empty, negative and NO_RIDER
    // slots give null.
    bike *b = make("42");
    bike_slot_table[7] = b;
    EXPECT_STREQ(rider_number_text(7), "42");
    EXPECT_EQ(rider_number_text(8), nullptr);
    EXPECT_EQ(rider_number_text(-1), nullptr);
    EXPECT_EQ(rider_number_text(NO_RIDER), nullptr);
    bike_destroy(b);
}

TEST_F(BikeWorld, SpeedAlongTheFrameAndMishap)
{
    bike *b = make();
    dBodySetLinearVel(b->bodies[BODY_FRAME], 0, 3, -10);   // forward is -z at rest
    // Only the -z component counts: 10 ft/s × 3600 / 5280 = 6.8181818 mph, and the y velocity of 3
    // is ignored.
    EXPECT_NEAR(bike_get_speed_mph(b), 6.8181818f, 1e-5f);
    bike_rotate(b, 0, 1, 0, (float)M_PI / 2);              // now facing -x
    dBodySetLinearVel(b->bodies[BODY_FRAME], 10, 0, 0);
    // Facing -x, motion toward +x reads as backwards.
    EXPECT_NEAR(bike_get_speed_mph(b), -6.8181818f, 1e-5f);
    EXPECT_FLOAT_EQ(bike_info_max_rpm(b), 12000);
    EXPECT_STREQ(bike_get_model_name(b), "450sxf(2018)");
    EXPECT_STREQ(bike_get_engine_class(b), "450f");

    EXPECT_EQ(bike_has_mishap(b), 0);
    b->mishap_flag = 1;
    EXPECT_EQ(bike_has_mishap(b), 1);
    b->finished = 1;
    // A mishap is reported only while the bike is not finished.
    EXPECT_EQ(bike_has_mishap(b), 0);
    bike_destroy(b);
}
