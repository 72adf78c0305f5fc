// The robots' learned-lines files in a temporary home: what a save writes back, the clamps on
// what is read, a file of another track layout, and a save that cannot finish.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "terrain/track_home.h"
#include "racing/lines_file.h"
#include "racing/race.h"
#include "shell/globals.h"
#include "terrain/timing_gates.h"
#include "terrain/lines_stamp.h"
#include "data/console.h"
#include "data/ripemd160.h"
#include "racing/lines.h"

namespace {

// A track of three gates: a first lap of one section, laps of two.
struct LinesFile : TrackHome {
    int saved_learn = 0;

    void SetUp() override
    {
        TrackHome::SetUp();
        ground("t");
        write("t/timing_gates", "checkpoints:\n4 [50 0 60] [4 0 0]\n4 [60 0 60] [4 0 0]\n4 [70 0 60] [4 0 0]\n"
                                "firstlap: 0\nnormallap: 1 2\n");
        ASSERT_EQ(load("t"), 1);
        ASSERT_NE(line_store, nullptr);
        ASSERT_EQ(first_lap_switch_count + normal_lap_switch_count, 3);
        saved_learn = g_options.learn;
        g_options.learn = 1;
    }
    void TearDown() override
    {
        lines_free();
        g_options.learn = saved_learn;
        file_rename = rename;
        TrackHome::TearDown();
    }

    const learned_line &slot(int section, int i) const { return line_store[section * LINE_SLOTS_PER_SECTION + i]; }
    // Lines holding samples per section.
    std::vector<int> used() const
    {
        std::vector<int> n(3, 0);
        for (int s = 0; s < 3; ++s)
            for (int i = 0; i < LINE_SLOTS_PER_SECTION; ++i) n[(size_t)s] += slot(s, i).sample_count > 0;
        return n;
    }
};

const char *const point = "[1.500000 2.250000 -3.000000] 31.000000 -0.125000\n";

std::string points(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += point;
    return s;
}

TEST_F(LinesFile, SaveWritesBackWhatWasReadOnlyWhenLearning)
{
    const std::string file = "ct03 3\n2\n3 900 1800 12 850 1700 10400 20800 3\n" + points(3) +
                             "2 700 1500 0 1000000 1000000 0 0 1\n"
                             "[14.500000 2.200000 35.000000] -32.500000 0.000000\n"
                             "[-0.000001 0.000000 1234.567871] 33.000000 -0.050000\n"
                             "0\n1\n2 800 1600 5 790 1590 4000 8000 0\n" + points(2);
    write("t/lines_novice", file);
    lines_load(0);
    EXPECT_EQ(used(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(lines_current(), 1);
    lines_save();
    EXPECT_EQ(read("t/lines_novice"), file);

    // Without learning nothing is written: the spaced-out file stays as it is.
    const std::string spaced = "ct03 3 1\n  2 10 20 0 30 40 0 0 0\n" + points(2) + "0 0\n";
    write("t/lines_amateur", spaced);
    lines_load(1);
    EXPECT_EQ(used(), (std::vector<int>{1, 0, 0}));
    g_options.learn = 0;
    lines_save();
    EXPECT_EQ(read("t/lines_amateur"), spaced);
    g_options.learn = 1;
    lines_save();
    EXPECT_EQ(read("t/lines_amateur"), "ct03 3\n1\n2 10 20 0 30 40 0 0 0\n" + points(2) + "0\n0\n");
}

TEST_F(LinesFile, HighSumsAndCountsAreHalvedKeepingTheMean)
{
    struct Case {
        const char *name, *numbers;   // the eight integers after the sample count
        int tested, failures, two_sum;   // after reading
    };
    const Case cases[] = {
        {"a tested count above 65535", "1000 1000 70000 10 10 7000000 14000000 0", 35000, 0, 7000000},
        // The tests halve with the failures: one test halves to none.
        {"a failure count above 65535", "1000 1000 3 10 10 300 600 131072", 0, 32768, 0},
        {"sums above the cap without tests", "1000 1000 0 10 10 200000000 300000000 5", 0, 0, 100000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write("t/lines_novice", std::string("ct03 3\n1\n2 ") + c.numbers + "\n" + points(2) + "0\n0\n");
        lines_load(0);
        const learned_line &l = slot(0, 0);
        ASSERT_EQ(l.sample_count, 2);
        EXPECT_EQ(l.tested_count, c.tested);
        EXPECT_EQ(l.failure_count, c.failures);
        EXPECT_EQ(l.two_section_time_sum, c.two_sum);
        EXPECT_LE(l.section_time_sum, 100000000);
    }
}

TEST_F(LinesFile, FirstTimeSumAboveTheCapKeepsItsMeanPerTest)
{
    // 1000 tests of a mean 250000 ticks: halved to 250 tests with the same mean.
    write("t/lines_novice", "ct03 3\n1\n2 10 20 1000 10 20 120000000 250000000 6\n" + points(2) + "0\n0\n");
    lines_load(0);
    const learned_line &l = slot(0, 0);
    EXPECT_LT(l.tested_count, 1000);
    EXPECT_GT(l.tested_count, 0);
    EXPECT_EQ(l.two_section_time_sum / l.tested_count, 250000);
    EXPECT_EQ(l.section_time_sum / l.tested_count, 120000);
    EXPECT_LE(l.two_section_time_sum, 100000000);
    EXPECT_EQ(l.failure_count, 1);   // halved with each halving of the tests: 6, 3, 1
}

TEST_F(LinesFile, AnotherSectionCountLoadsNothing)
{
    struct Case { const char *head; int want; };
    const Case cases[] = {{"ct03 2\n", LINES_OTHER_SECTIONS}, {"ct03 4\n", LINES_OTHER_SECTIONS},
                          {"ct03 -1\n", LINES_OTHER_SECTIONS}, {"ct02 3\n", LINES_EMPTY}, {"", LINES_EMPTY}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.head);
        const std::string file = std::string(c.head) + "1\n2 10 20 0 30 40 0 0 0\n" + points(2) + "0\n0\n0\n";
        write("t/lines_expert", file);
        EXPECT_EQ(lines_load(2), c.want);
        EXPECT_EQ(used(), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(lines_current(), 1);   // the level is held: a learning race saves its own lines
        // Nothing was learned: the lines of the other lap list stay for the track maker.
        lines_save();
        EXPECT_EQ(read("t/lines_expert"), file);
    }
}

// A learning race that learned no line leaves no file behind: a file of empty sections would
// hide from the next race that the robots have no lines.
TEST_F(LinesFile, SaveWithNoLineLearnedWritesNoFile)
{
    EXPECT_EQ(lines_load(0), LINES_NONE);
    lines_save();
    EXPECT_EQ(fopen((home + "t/lines_novice").c_str(), "rb"), nullptr);
    // One line learned is a file.
    const line_sample samples[3] = {{50, 0, 60, 30, 0}, {55, 0, 60, 30, 0}, {60, 0, 60, 30, 0}};
    ASSERT_EQ(line_accept(1, samples, 3, 0, 300, 600), 0);
    lines_save();
    EXPECT_EQ(lines_load(0), LINES_LOADED);
    EXPECT_EQ(used(), (std::vector<int>{0, 1, 0}));
}

TEST_F(LinesFile, OutsideInputIsMended)
{
    struct Case {
        const char *name;
        std::string file;
        std::vector<int> want_used;
    };
    const Case cases[] = {
        {"negative counts and sums read as 0", "ct03 3\n1\n2 -5 -7 1 -1 -1 -100 -300 -1\n" + points(2) + "0\n0\n", {1, 0, 0}},
        {"a huge point count stops at the first short read",
         "ct03 3\n1\n2000000000 1 1 1 1 1 1 1 1\n" + points(3) + "1\n2 1 1 0 1 1 0 0 0\n" + points(2) + "0\n", {0, 0, 0}},
        {"a line with a non-finite number is dropped, the next one kept",
         "ct03 3\n2\n2 1 1 0 1 1 0 0 0\n[1e39 1 1] 1 1\n" + std::string(point) + "2 1 1 0 1 1 0 0 0\n" + points(2) +
             "1\n1 1 1 0 1 1 0 0 0\n[1 2 3] -1e39 0\n0\n",
         {1, 0, 0}},
        {"a line that does not parse ends the reading",
         "ct03 3\n3\n2 1 1 0 1 1 0 0 0\n" + points(2) + "2 1 1\n" + points(2) + "2 1 1 0 1 1 0 0 0\n" + points(2) +
             "1\n2 1 1 0 1 1 0 0 0\n" + points(2) + "0\n",
         {1, 0, 0}},
        {"a point list cut short leaves the slot empty", "ct03 3\n1\n3 1 1 0 1 1 0 0 0\n" + points(2), {0, 0, 0}},
        {"lines past the 45th slot are read and dropped", [] {
             std::string f = "ct03 3\n47\n";
             for (int i = 0; i < 47; ++i) f += "1 1 1 0 1 1 0 0 0\n" + points(1);
             return f + "1\n1 1 1 0 1 1 0 0 0\n" + points(1) + "0\n";
         }(), {45, 1, 0}},
        {"a line of no points takes no slot's samples", "ct03 3\n2\n0 1 1 0 1 1 0 0 0\n1 1 1 0 1 1 0 0 0\n" + points(1) + "0\n0\n", {1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write("t/lines_novice", c.file);
        lines_load(0);
        EXPECT_EQ(used(), c.want_used);
        for (int s = 0; s < 3; ++s)
            for (int i = 0; i < LINE_SLOTS_PER_SECTION; ++i) {
                const learned_line &l = slot(s, i);
                const int fields[] = {l.section_time, l.two_section_time, l.tested_count, l.best_section_time,
                                      l.best_two_section_time, l.section_time_sum, l.two_section_time_sum, l.failure_count};
                for (int f : fields) EXPECT_GE(f, 0);
                EXPECT_EQ(l.samples != nullptr, l.sample_count > 0);
                EXPECT_EQ(l.id != 0, l.sample_count > 0);
            }
    }
    // Tested once with a negative failure count: the expected time's divisor stays 1.
    write("t/lines_novice", "ct03 3\n1\n2 5 7 1 1 1 9 11 -1\n" + points(2) + "0\n0\n");
    lines_load(0);
    EXPECT_EQ(slot(0, 0).tested_count + slot(0, 0).failure_count, 1);
}

TEST_F(LinesFile, FreeEmptiesTheStoreAndForgetsTheLevel)
{
    write("t/lines_novice", "ct03 3\n1\n2 10 20 3 30 40 50 60 1\n" + points(2) + "0\n1\n1 1 1 0 1 1 0 0 0\n" + points(1));
    lines_load(0);
    const int first_id = slot(0, 0).id;
    EXPECT_GT(first_id, 0);
    EXPECT_GT(slot(2, 0).id, first_id);
    lines_free();
    EXPECT_EQ(lines_current(), 0);
    const learned_line &l = slot(0, 0);
    EXPECT_EQ(l.samples, nullptr);
    EXPECT_EQ(l.sample_count, 0);
    EXPECT_EQ(l.section_time, 1000000);
    EXPECT_EQ(l.two_section_time, 1000000);
    EXPECT_EQ(l.best_section_time, 1000000);
    EXPECT_EQ(l.best_two_section_time, 1000000);
    EXPECT_EQ(l.tested_count + l.section_time_sum + l.two_section_time_sum + l.failure_count + l.id, 0);
    // With no level held a save writes nothing over the file.
    lines_save();
    EXPECT_EQ(read("t/lines_novice"), "ct03 3\n1\n2 10 20 3 30 40 50 60 1\n" + points(2) + "0\n1\n1 1 1 0 1 1 0 0 0\n" + points(1));
}

// The line the console holds newest; empty when nothing was said since the clear.
std::string said()
{
    if (g_console.write_index == 0) return "";
    return g_console.lines[g_console.write_index - 1];
}

// A line of N samples along z = 60 from x0 to x1.
std::string line_along(int n, float x0, float x1)
{
    std::string s = std::to_string(n) + " 900 1800 0 1000000 1000000 0 0 0\n";
    for (int i = 0; i < n; ++i) {
        char p[96];
        snprintf(p, sizeof p, "[%f 0.000000 60.000000] 30.000000 0.000000\n", (double)(x0 + (x1 - x0) * (float)i / (float)(n - 1)));
        s += p;
    }
    return s;
}

// Every section's line: one line of N samples along z = 60 from x0 to x1 in each.
std::string lines_file(int n, float x0, float x1)
{
    const std::string l = line_along(n, x0, x1);
    return "ct03 3\n1\n" + l + "1\n" + l + "1\n" + l;
}

// What a track maker hears when robots are to ride: no lines, lines of another lap list, a
// section without a line, lines older than the ground, a checkpoint no line comes near. Each is
// one line, lines that fit say nothing, and what leaves the robots standing is kept as the
// reason they stand.
TEST_F(LinesFile, WhatATrackMakerIsTold)
{
    // The third gate stands well down the straight.
    write("t/timing_gates", "checkpoints:\n4 [50 0 60] [4 0 0]\n4 [60 0 60] [4 0 0]\n4 [150 0 60] [4 0 0]\n"
                            "firstlap: 0\nnormallap: 1 2\n");
    ASSERT_EQ(load("t"), 1);
    const std::string through = lines_file(8, 45, 155), l = line_along(8, 45, 155);
    struct Case {
        const char *name;
        const char *lines_file;
        std::string lines;
        bool stamped;
        int loaded;
        const char *told;
        bool stands;
    };
    const Case cases[] = {
        {"no file", nullptr, "", false, LINES_NONE,
         "Robots have no lines here (no 'lines_novice'): start the game with --learn and ride clean laps through every gate", true},
        {"an empty file", "t/lines_novice", "", false, LINES_EMPTY,
         "Robots have no lines here ('lines_novice' holds none): start the game with --learn and ride clean laps through every gate", true},
        {"sections of no line", "t/lines_novice", "ct03 3\n0\n0\n0\n", false, LINES_EMPTY,
         "Robots have no lines here ('lines_novice' holds none): start the game with --learn and ride clean laps through every gate", true},
        {"lines of another section count", "t/lines_novice", "ct03 2\n1\n" + l + "1\n" + l, false, LINES_OTHER_SECTIONS,
         "Robot lines 'lines_novice' are for 2 sections, the laps now have 3: teach them anew (--learn)", true},
        {"a section without a line", "t/lines_novice", "ct03 3\n1\n" + l + "0\n1\n" + l, false, LINES_LOADED,
         "Robot lines 'lines_novice' hold none for section 2 of 3: robots stop there; teach them with --learn", true},
        {"lines through every gate", "t/lines_novice", through, false, LINES_LOADED, "", false},
        {"a checkpoint off the lines", "t/lines_novice", lines_file(8, 45, 75), false, LINES_LOADED,
         "Warning: checkpoint 2 is 75 ft from every robot line: robots will miss it", false},
        {"lines from before an edit", "t/lines_novice", through, true, LINES_LOADED,
         "Robot lines 'lines_novice' were learned before the ground was edited: teach them anew (--learn)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        remove((home + "t/lines_novice").c_str());
        remove((home + "t/ground_edits").c_str());
        if (c.lines_file) write(c.lines_file, c.lines);
        if (c.stamped) { ASSERT_EQ(lines_stamp_write(), 1); }
        console_clear();
        const int loaded = lines_load(0);
        EXPECT_EQ(loaded, c.loaded);
        lines_report(0, loaded);
        EXPECT_EQ(said(), c.told);
        EXPECT_LE(g_console.write_index, 1);
        EXPECT_EQ(std::string(robots_stand_reason()), c.stands ? c.told : "");
    }
    // Lines learned again after the edit have other samples: they are not stale.
    write("t/lines_novice", lines_file(9, 45, 155));
    console_clear();
    lines_report(0, lines_load(0));
    EXPECT_EQ(said(), "");
}

// The stale-lines note ends with a line learned anew, not with a learning race that only
// rewrote the counters of the lines it rode; a stamp of the whole file's bytes, as saves wrote
// them before, still names an unchanged file.
TEST_F(LinesFile, StaleNoteEndsOnlyWithALineLearnedAnew)
{
    const std::string file = lines_file(8, 45, 75);
    write("t/lines_novice", file);
    ASSERT_EQ(lines_stamp_write(), 1);
    ASSERT_EQ(lines_load(0), LINES_LOADED);
    line_credit(0, slot(0, 0).id, 700, 1400);
    line_fail(1, slot(1, 0).id);
    lines_save();
    ASSERT_NE(read("t/lines_novice"), file);
    EXPECT_EQ(lines_stamp_stale("lines_novice"), 1);

    const line_sample samples[3] = {{50, 0, 61, 30, 0}, {55, 0, 61, 30, 0}, {60, 0, 61, 30, 0}};
    ASSERT_GE(line_accept(2, samples, 3, 0, 300, 600), 0);
    lines_save();
    EXPECT_EQ(lines_stamp_stale("lines_novice"), 0);

    ripemd160_ctx ctx;
    ripemd160_init(&ctx);
    ripemd160_update(&ctx, file.data(), file.size());
    ripemd160_final(&ctx);
    char hex[41];
    for (int i = 0; i < 20; ++i) snprintf(hex + 2 * i, 3, "%02x", ctx.digest[i]);
    write("t/ground_edits", std::string("lines_novice ") + hex + "\n");
    EXPECT_EQ(lines_stamp_stale("lines_novice"), 0);
    write("t/lines_novice", file);
    EXPECT_EQ(lines_stamp_stale("lines_novice"), 1);
}

// What the timing gates lack for a race is said at its start; what leaves the robots standing
// is kept as the reason.
TEST_F(LinesFile, WhatTheGatesLackIsSaid)
{
    const std::string start = "startinggate:\n[50 0 40] 0\n";
    const std::string gates = "checkpoints:\n4 [50 0 60] [4 0 0]\n4 [60 0 60] [4 0 0]\n4 [70 0 60] [4 0 0]\n";
    struct Case { const char *name; std::string file; const char *told; bool stands; };
    const Case cases[] = {
        {"an empty file", "", "'timing_gates' holds no gates: riders start side by side mid-ground and robots stand; "
                              "add starts, checkpoints and laps", true},
        {"starts and gates, no laps", start + gates,
         "'timing_gates' holds no checkpoints or no laps: no lap is timed and robots stand; add them", true},
        {"no start places", gates + "firstlap: 0\nnormallap: 1 2\n",
         "'timing_gates' holds no start places: riders start side by side mid-ground; add a startinggate section",
         false},
        {"laps listed the other way round", start + gates + "firstlap: 2\nnormallap: 1 0\n",
         "'timing_gates' lists the laps against the gates' directions: robots cannot ride them; list them the other way "
         "round", true},
        {"laps the gates' way", start + gates + "firstlap: 0\nnormallap: 1 2\n", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write("t/timing_gates", c.file);
        ASSERT_EQ(load("t"), 1);
        console_clear();
        lines_load(0);
        EXPECT_EQ(race_gates_report(), c.told[0] != 0);
        EXPECT_EQ(said(), c.told);
        EXPECT_EQ(std::string(robots_stand_reason()), c.stands ? c.told : "");
    }
}

// A track without a lap list holds no lines and says nothing of them.
TEST_F(LinesFile, NoLapListNoWord)
{
    write("t/timing_gates", "checkpoints:\n4 [50 0 60] [4 0 0]\n");
    ASSERT_EQ(load("t"), 1);
    console_clear();
    const int loaded = lines_load(0);
    EXPECT_EQ(loaded, -1);
    lines_report(0, loaded);
    EXPECT_EQ(g_console.write_index, 0);
}

int failing_rename(const char *, const char *) { return -1; }

TEST_F(LinesFile, SaveThatCannotFinishKeepsTheOldFile)
{
    const std::string file = "ct03 3\n1\n2 10 20 0 30 40 0 0 0\n" + points(2) + "0\n0\n";
    write("t/lines_novice", file);
    lines_load(0);
    line_store[0].section_time = 11;
    file_rename = failing_rename;
    lines_save();
    file_rename = rename;
    EXPECT_EQ(read("t/lines_novice"), file);
    lines_save();
    EXPECT_EQ(read("t/lines_novice"), "ct03 3\n1\n2 11 20 0 30 40 0 0 0\n" + points(2) + "0\n0\n");
}

}   // namespace
