// The race reset on generated track folders: the start tick, loading only a changed track, the
// line-up behind the start gates, the player codes, and a track that fails to load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "terrain/track_home.h"
#include "bike/engine_sound.h"
#include "bike/engine_sound_fake.h"
#include "bike/bike_create.h"
#include "bike/bike_record.h"
#include "bike/collision_passes.h"
#include "bike/physics_step.h"
#include "bike/setters.h"
#include "racing/headless_race.h"
#include "racing/lines_file.h"
#include "data/console.h"
#include <cstring>
#include "racing/race.h"
#include "racing/race_state.h"
#include "racing/udp.h"
#include "shell/globals.h"
#include "shell/setup.h"
#include "shell/run_records.h"
#include "terrain/field.h"
#include "terrain/timing_gates.h"

namespace {

struct RaceReset : TrackHome {
    int codes[RIDER_SLOTS] = {};

    void SetUp() override
    {
        TrackHome::SetUp();
        ground("t/a");
        write("t/a/desc", "Alpha\n");
        // Two start gates 20 ft apart facing -z, a third turned a quarter.
        write("t/a/timing_gates", "startinggate:\n[40 0 40] 0\n[60 0 40] 0\n[80 0 40] 0\n");
        ground("t/b");
        write("t/b/desc", "Bravo\n");
        write("t/c/terrain.hf", "not a height field");
        write("t/c/desc", "Charlie\n");
        ASSERT_GE(scan_tracks(), 1);
        race_world_open();
        bike_resources_set(&race_bare_bikes);
        setup_init();   // the player's bike, number and setup
        net_socket = -1;
        tick_count = 0;
        track_name = nullptr;
        ASSERT_TRUE(track_choice_select("t/a"));
    }

    void TearDown() override
    {
        race_world_close();
        TrackHome::TearDown();
    }

    int reset() { return reset_race(codes, {.laps = 3}); }
    const dReal *frame(int slot) { return dBodyGetPosition(bike_slot_table[slot]->bodies[BODY_FRAME]); }
};

TEST_F(RaceReset, StartTickBetween13And15Seconds)
{
    codes[0] = PARTICIPANT_PLAYER;
    for (int seed_tick : {0, 1, 77, 4000, 123456}) {
        tick_count = seed_tick;
        ASSERT_EQ(reset(), 1);
        EXPECT_GE(race_start_tick, 1664);
        EXPECT_LE(race_start_tick, 1920);
        EXPECT_EQ(tick_count, 0);
        EXPECT_EQ(erode_level, g_options.erosion_rate);
    }
}

TEST_F(RaceReset, SameTrackIsNotLoadedAgain)
{
    codes[0] = PARTICIPANT_PLAYER;
    ASSERT_EQ(reset(), 1);
    EXPECT_STREQ(track_name, "t/a");
    terrain_field *t = terrain_ptr;
    t->heights[5] = 123;   // a mark a new load would wipe
    ASSERT_EQ(reset(), 1);
    EXPECT_EQ(t->heights[5], 123);
    ASSERT_TRUE(track_choice_select("t/b"));
    ASSERT_EQ(reset(), 1);
    EXPECT_STREQ(track_name, "t/b");
    EXPECT_NE(terrain_ptr->heights[5], 123);
    terrain_ptr->heights[5] = 123;
    track_reload_requested = 1;
    ASSERT_EQ(reset(), 1);
    EXPECT_NE(terrain_ptr->heights[5], 123);
    EXPECT_EQ(track_reload_requested, 0);
}

TEST_F(RaceReset, LineUpBehindTheStartGates)
{
    for (int slot : {0, 1, 2, 3, 4, 5, 6}) codes[slot] = slot == 0 ? PARTICIPANT_PLAYER : PARTICIPANT_ROBOT;
    ASSERT_EQ(reset(), 1);
    ASSERT_EQ(start_count, 3);
    // Rider i: row i / 3 behind gate i mod 3, 10 ft a row, facing -z.
    struct Case { int slot, gate, row; };
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 0, 1}, {4, 1, 1}, {5, 2, 1}, {6, 0, 2}};
    const dReal *first = frame(0);
    const double x0 = first[0], z0 = first[2];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slot);
        ASSERT_NE(bike_slot_table[c.slot], nullptr);
        EXPECT_NEAR(frame(c.slot)[0] - x0, 20.0 * c.gate, 1e-3);
        EXPECT_NEAR(frame(c.slot)[2] - z0, 10.0 * c.row, 1e-3);
        const dReal *r = dBodyGetRotation(bike_slot_table[c.slot]->bodies[BODY_FRAME]);
        EXPECT_NEAR(r[0], 1, 1e-6);   // not turned
        EXPECT_GE(frame(c.slot)[1], 0);
    }
    // The first row stands just behind the line: within a bike's length of 40 + 0.625 ft.
    EXPECT_NEAR(z0, 40.625, 4.0);
    EXPECT_EQ(controller_kind[0], CONTROLLER_LOCAL);
    EXPECT_EQ(controller_kind[1], CONTROLLER_ROBOT);
    EXPECT_STREQ(rider_names[1], "Roborider");
    EXPECT_EQ(start_position[2], (float)frame(0)[2]);
    EXPECT_EQ(viewed_slot, 0);
}

// A track without start places (no file, or the empty one a first save from scratch writes), or
// with too little ground behind them for the field's rows, still stands every bike on the ground
// apart from the others, whatever slots the line-up uses.
TEST_F(RaceReset, BikesWithoutAStartPlaceStandApartOnTheGround)
{
    struct Case { const char *name; const char *gates; int starts; int slots[8]; };
    const Case cases[] = {
        {"no timing_gates file", nullptr, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"an empty file, slots far apart", "", 0, {0, 3, 40, 41, 90, 120, 158, 159}},
        {"one start place by the edge", "startinggate:\n[40 0 365] 0\n", 1, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.gates) write("t/b/timing_gates", c.gates);
        track_reload_requested = 1;
        ASSERT_TRUE(track_choice_select("t/b"));
        memset(codes, 0, sizeof codes);
        for (int k = 0; k < 8; ++k) codes[c.slots[k]] = k == 0 ? 1 : 2;
        console_clear();
        ASSERT_EQ(reset(), 1);
        ASSERT_EQ(start_count, c.starts);
        const float size = terrain_ptr->world_size;
        bike_bounds box[8];
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(c.slots[k]);
            bike *b = bike_slot_table[c.slots[k]];
            ASSERT_NE(b, nullptr);
            bike_bounds_of(b, &box[k]);
            const dReal *p = frame(c.slots[k]);
            EXPECT_TRUE(p[0] > 0 && p[0] < size && p[2] > 0 && p[2] < size) << p[0] << ", " << p[2];
            // Standing on the flat ground, not dropped from the sky.
            EXPECT_LT(box[k].lo[1], 0.5);
            EXPECT_GE(box[k].lo[1], -0.5);
            for (int j = 0; j < k; ++j) EXPECT_TRUE(bike_bounds_apart(&box[j], &box[k])) << "slots " << c.slots[j];
        }
        if (c.starts > 0) {
            // The two rows that fit stand behind the gate; the others are said.
            EXPECT_NEAR(frame(1)[2] - frame(0)[2], 10, 1e-3);
            int told = 0;
            for (const auto &line : g_console.lines)
                told += strstr(line, "no room on the ground behind its 1 start places for 6 riders") != nullptr;
            EXPECT_EQ(told, 1);
        }
    }
}

TEST_F(RaceReset, OnlyTheFirstPlayerStays)
{
    codes[2] = PARTICIPANT_PLAYER;
    codes[4] = PARTICIPANT_PLAYER;
    codes[5] = PARTICIPANT_NUMBERED_ROBOT + 2;
    ASSERT_EQ(reset(), 1);
    EXPECT_EQ(viewed_slot, 2);
    EXPECT_EQ(controller_kind[2], CONTROLLER_LOCAL);
    EXPECT_EQ(bike_slot_table[4], nullptr);
    EXPECT_EQ(controller_kind[4], CONTROLLER_REMOTE);
    ASSERT_NE(bike_slot_table[5], nullptr);
    EXPECT_EQ(controller_kind[5], CONTROLLER_ROBOT);
    EXPECT_STREQ(bike_slot_table[5]->number_text, "2");
    for (int slot = 0; slot < RIDER_SLOTS; ++slot)
        if (slot != 2 && slot != 5) { EXPECT_EQ(bike_slot_table[slot], nullptr) << slot; }
}

// The view (and with it the controls) starts on the player whatever slot he has: online the
// server numbers the slots, a points series puts its robots before him, New Race any gate.
// Without a player the first participant is watched.
TEST_F(RaceReset, ViewStartsOnThePlayer)
{
    struct Case { const char *name; int online; int codes[6]; int want; };
    const Case cases[] = {
        {"online, a remote rider first", 1, {PARTICIPANT_EMPTY, PARTICIPANT_REMOTE, PARTICIPANT_PLAYER}, 2},
        {"a series: robots first", 0,
         {PARTICIPANT_NUMBERED_ROBOT + 2, PARTICIPANT_NUMBERED_ROBOT + 7, PARTICIPANT_PLAYER}, 2},
        {"New Race: a robot on Gate 1, the player on Gate 5", 0,
         {PARTICIPANT_ROBOT, PARTICIPANT_EMPTY, PARTICIPANT_EMPTY, PARTICIPANT_EMPTY, PARTICIPANT_PLAYER}, 4},
        {"robots alone", 0, {PARTICIPANT_EMPTY, PARTICIPANT_ROBOT, PARTICIPANT_ROBOT}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        memset(codes, 0, sizeof codes);
        memcpy(codes, c.codes, sizeof c.codes);
        net_socket = c.online ? udp_open() : -1;
        if (c.online) { ASSERT_GE(net_socket, 0); }
        const int reset_done = reset();
        if (net_socket >= 0) udp_close(net_socket);
        net_socket = -1;
        ASSERT_EQ(reset_done, 1);
        EXPECT_EQ(viewed_slot, c.want);
        ASSERT_NE(bike_slot_table[c.want], nullptr);
        const int code = c.codes[c.want];
        EXPECT_EQ(controller_kind[c.want], code == PARTICIPANT_PLAYER   ? CONTROLLER_LOCAL
                                           : code == PARTICIPANT_REMOTE ? CONTROLLER_REMOTE
                                                                        : CONTROLLER_ROBOT);
    }
}

TEST_F(RaceReset, FailedTrackLoadFreesTheBikes)
{
    codes[0] = PARTICIPANT_PLAYER;
    codes[1] = PARTICIPANT_ROBOT;
    ASSERT_EQ(reset(), 1);
    ASSERT_TRUE(track_choice_select("t/c"));
    EXPECT_EQ(reset(), 0);
    for (bike *b : bike_slot_table) EXPECT_EQ(b, nullptr);
    EXPECT_EQ(race_track_loaded(), 0);
    ASSERT_TRUE(track_choice_select("t/a"));
    EXPECT_EQ(reset(), 1);   // and the next race loads again
}

TEST_F(RaceReset, NobodyMeansOneRobot)
{
    ASSERT_EQ(reset(), 1);
    ASSERT_NE(bike_slot_table[0], nullptr);
    EXPECT_EQ(controller_kind[0], CONTROLLER_ROBOT);
}

}   // namespace

namespace {

TEST_F(RaceReset, ParticipantCodes)
{
    codes[0] = PARTICIPANT_PLAYER;
    codes[1] = PARTICIPANT_REMOTE;   // posed from its states, not simulated
    codes[2] = PARTICIPANT_ROBOT_125;
    codes[3] = PARTICIPANT_ROBOT_250;
    codes[4] = 77;   // no code: a plain 125
    ASSERT_EQ(reset(), 1);
    bike *remote = bike_slot_table[1];
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(controller_kind[1], CONTROLLER_REMOTE);
    EXPECT_FALSE(bike_is_simulated(remote));
    EXPECT_FLOAT_EQ(bike_get_roll_damping(remote), 100);
    EXPECT_FLOAT_EQ(remote->tuning.full_lock_speed, 50);
    EXPECT_FLOAT_EQ(remote->tuning.restricted_lock_speed, 5);
    EXPECT_NEAR(remote->tuning.restricted_lock, 0.04363323f, 1e-7);
    EXPECT_TRUE(bike_is_simulated(bike_slot_table[0]));
    ASSERT_NE(bike_slot_table[2], nullptr);
    EXPECT_NE(strstr(bike_get_model_name(bike_slot_table[2]), "125"), nullptr) << bike_get_model_name(bike_slot_table[2]);
    ASSERT_NE(bike_slot_table[3], nullptr);
    EXPECT_NE(strstr(bike_get_model_name(bike_slot_table[3]), "250"), nullptr) << bike_get_model_name(bike_slot_table[3]);
    ASSERT_NE(bike_slot_table[4], nullptr);
    EXPECT_STREQ(bike_get_model_name(bike_slot_table[4]), "rm125");
}

TEST_F(RaceReset, LinesOfTheSkillAreLoadedAndSavedByTheNextReset)
{
    write("t/b/timing_gates", "checkpoints:\n4 [50 0 60] [4 0 0]\n4 [60 0 60] [4 0 0]\nfirstlap: 0\nnormallap: 1\n");
    const std::string points = "[1.000000 2.000000 3.000000] 4.000000 0.500000\n[1.500000 2.000000 9.000000] 4.500000 0.250000\n";
    write("t/b/lines_amateur", "ct03 2\n1\n2 10 20 0 30 40 0 0 0\n" + points + "0\n");
    ASSERT_TRUE(track_choice_select("t/b"));
    const int learn = g_options.learn;
    g_options.learn = 1;
    codes[0] = PARTICIPANT_PLAYER;
    ASSERT_EQ(reset_race(codes, {.laps = 3, .skill = 1}), 1);
    EXPECT_EQ(lines_skill, 1);
    ASSERT_EQ(line_store[0].sample_count, 2);
    line_store[0].tested_count = 1;
    line_store[0].section_time_sum = 12;
    line_store[0].two_section_time_sum = 25;
    // The next race is for experts: the amateurs' lines are saved, the experts' (none) loaded.
    ASSERT_EQ(reset_race(codes, {.laps = 3, .skill = 2}), 1);
    EXPECT_EQ(lines_skill, 2);
    EXPECT_EQ(line_store[0].sample_count, 0);
    EXPECT_EQ(read("t/b/lines_amateur"), "ct03 2\n1\n2 10 20 1 30 40 12 25 0\n" + points + "0\n");
    // Without learning the next reset leaves the files alone.
    g_options.learn = 0;
    ASSERT_EQ(reset_race(codes, {.laps = 3, .skill = 1}), 1);
    line_store[0].failure_count = 7;
    ASSERT_EQ(reset_race(codes, {.laps = 3, .skill = 1}), 1);
    EXPECT_EQ(read("t/b/lines_amateur"), "ct03 2\n1\n2 10 20 1 30 40 12 25 0\n" + points + "0\n");
    EXPECT_FALSE(fixture_file_exists(home + "t/b/lines_expert"));
    g_options.learn = learn;
    lines_free();
}

// A race start on a track with laps but no lines for the skill says so once when robots are to
// ride it; a player alone is not told of the robots' lines.
TEST_F(RaceReset, RobotsWithoutLinesAreSaidOnce)
{
    write("t/b/timing_gates", "checkpoints:\n4 [50 0 60] [4 0 0]\n4 [60 0 60] [4 0 0]\nfirstlap: 0\nnormallap: 1\n");
    ASSERT_TRUE(track_choice_select("t/b"));
    struct Case { const char *name; int codes[3]; int skill; int told; };
    const Case cases[] = {
        {"the player alone", {PARTICIPANT_PLAYER}, 0, 0},
        {"the player and robots", {PARTICIPANT_PLAYER, PARTICIPANT_ROBOT, PARTICIPANT_ROBOT}, 1, 1},
        {"numbered robots", {PARTICIPANT_NUMBERED_ROBOT + 2}, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        memset(codes, 0, sizeof codes);
        memcpy(codes, c.codes, sizeof c.codes);
        console_clear();
        ASSERT_EQ(reset(), 1);
        ASSERT_EQ(reset_race(codes, {.laps = 3, .skill = c.skill}), 1);
        int told = 0;
        for (const auto &line : g_console.lines) told += strncmp(line, "Robots have no lines here", 25) == 0;
        EXPECT_EQ(told, 2 * c.told) << "once per start";
    }
    lines_free();
}

// The resident memory of the test, in kB.
long resident_kb(void)
{
    long kb = -1;
    if (FILE *f = fopen("/proc/self/status", "r")) {
        char line[256];
        while (fgets(line, sizeof line, f))
            if (sscanf(line, "VmRSS: %ld", &kb) == 1) break;
        fclose(f);
    }
    return kb;
}

// "--warp" starts each race with the line-up rotated one place, so the field moves up a slot a
// race and in time every slot has held a bike with a voice. What a slot's engine sound needs is
// kept only while it has one: after the third race the memory stays where it was.
TEST_F(RaceReset, FieldMovingUpTheSlotsKeepsItsMemory)
{
    fake_sound::install();
    codes[0] = PARTICIPANT_PLAYER;
    long after_third = 0;
    for (int race = 0; race < RIDER_SLOTS; ++race) {
        ASSERT_EQ(reset(), 1);
        ASSERT_NE(engine_voices[race], nullptr);
        if (race == 2) after_third = resident_kb();
        int rotated[RIDER_SLOTS];
        for (int i = 0; i < RIDER_SLOTS; ++i) rotated[(i + 1) % RIDER_SLOTS] = codes[i];
        memcpy(codes, rotated, sizeof codes);
    }
    const long grown = resident_kb() - after_third;
    int rings = 0;
    for (const engine_sound_slot &s : engine_sound_slots) rings += s.ring != nullptr;
    EXPECT_EQ(rings, 1) << "one bike, one ring";
    race_bikes_free();
    fake_sound::uninstall();
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitiser holds freed blocks back, so resident memory says nothing";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitiser holds freed blocks back, so resident memory says nothing";
#endif
#endif
    EXPECT_LT(grown, 2048) << "kB grown over " << RIDER_SLOTS - 3 << " races";
}

}   // namespace
