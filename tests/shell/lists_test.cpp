/*
 * Tests for how the shell lists the data files it finds: demo recordings, points series and
 * graphics variants. Listings are built from a null-ended array of data file names, with '@'
 * marking a file in the home folder. The series fixture writes a ".series" file, and sometimes its
 * standings, into a fresh home and swaps in a fake two-track source before building. Each built
 * series is then ranked from its standings. The last tests cover bike graphics prefixes and the
 * variant lists that feed the setup choices.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "settings_home.h"
#include "shell/lists.h"
#include "shell/setup.h"
#include <string>
#include <vector>

// Only names directly under a top-level "demos/" that end in ".rldemo" are kept.
// "other/demos/d.rldemo" and "demos/notes.txt" drop out, and subfolders such as "demos/old/" are
// allowed.
TEST(DemoList, NamesUnderDemos)
{
    const char *names[] = {"demos/a.rldemo", "demos/old/b.c.rldemo", "demos/notes.txt",
                           "other/demos/d.rldemo", "demos/plain.rldemo", nullptr};
    demo_list_build(names);
    ASSERT_EQ(demo_list.count, 3);
    // Pointer equality: the list keeps the caller's strings, not copies, so the names array must
    // outlive the list.
    EXPECT_EQ(demo_list.full_names[1], names[1]);
    EXPECT_STREQ(demo_list.short_names[0], "a");
    // The short name is the last path part minus ".rldemo", so the inner dot of "b.c" stays.
    EXPECT_STREQ(demo_list.short_names[1], "b.c");
    EXPECT_STREQ(demo_list.short_names[2], "plain");
    demo_lists_free();
    const char *none[] = {"tracks/x/terrain.hf", nullptr};
    demo_list_build(none);
    EXPECT_EQ(demo_list.count, 0);
    // A build that finds nothing leaves no array at all, not an empty one.
    EXPECT_EQ(demo_list.full_names, nullptr);
}

TEST(DemoList, ARecordingFinishedDuringTheRunIsListedOnce)
{
    const char *names[] = {"demos/a.rldemo", nullptr};
    demo_list_build(names);
    // Cases run in order against one growing list, so each count includes the adds before it. The
    // '@' is dropped from the stored name, the duplicate check ignores case, a name without '@'
    // that is already listed is not added, and null is ignored.
    struct Case { const char *name; int want_count; const char *want_last; } cases[] = {
        {"@demos/default.rldemo", 2, "default"},
        {"@demos/DEFAULT.rldemo", 2, "default"},   // listed already
        {"demos/a.rldemo", 2, "default"},
        {"@timing/lastlap.rldemo", 2, "default"},  // a time-trial lap is not a demo to watch
        {"@demos/notes.txt", 2, "default"},
        {"@demos/kept/race 2.rldemo", 3, "race 2"},
        {nullptr, 3, "race 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        demo_list_add(c.name);
        ASSERT_EQ(demo_list.count, c.want_count);
        EXPECT_STREQ(demo_list.short_names[demo_list.count - 1], c.want_last);
    }
    EXPECT_STREQ(demo_list.full_names[1], "demos/default.rldemo");
    // The entry from the build still points at the caller's string after the list has grown by
    // two.
    EXPECT_EQ(demo_list.full_names[0], names[0]);
    demo_lists_free();
    // After demo_lists_free an add starts a new list rather than failing.
    demo_list_add("@demos/only.rldemo");   // to an empty list
    ASSERT_EQ(demo_list.count, 1);
    EXPECT_STREQ(demo_list.full_names[0], "demos/only.rldemo");
    demo_lists_free();
}

// Two installed tracks, so track folders map to indices: "hill" is 0 and "dunes" is 1. Any other
// folder, such as "mesa", is not installed.
static const char *const fake_tracks[] = {"hill", "dunes"};
static int fake_track_count(void) { return 2; }
static const char *fake_track_folder(int i) { return i >= 0 && i < 2 ? fake_tracks[i] : nullptr; }
static const series_track_source fake_source = {fake_track_count, fake_track_folder};

// One event as the test writes it. points and the single round-points value are padded out to 40
// numbers by series_text.
struct SeriesRace {
    std::string name, track;
    std::vector<int> points;        // by finishing position
    int closes_round;               // round points entry 0
    std::string minutes_laps = "10 3";
};

// The ".series" text: title, "N skill", race numbers, race count, then per race its name,
// track, minutes and laps, 40 points by position and 40 round points.
static std::string series_text(const std::string &title, int riders, const std::string &skill,
                               const std::vector<SeriesRace> &races)
{
    // Race numbers are 10 + i, so two riders give "10 11 " and rider 1 reads back as 11.
    std::string t = title + "\n" + std::to_string(riders) + " " + skill + "\n";
    for (int i = 0; i < riders; ++i) t += std::to_string(10 + i) + " ";
    t += "\n" + std::to_string(races.size()) + "\n";
    for (const SeriesRace &r : races) {
        t += r.name + " " + r.track + " " + r.minutes_laps + "\n";
        // Places past the given points are written as 0, so {25, 20, 15} becomes 25 20 15 followed
        // by 37 zeros.
        for (int i = 0; i < 40; ++i) t += std::to_string(i < (int)r.points.size() ? r.points[i] : 0) + " ";
        // closes_round is the first of the 40 round points and the other 39 are 0. The
        // RanksAddUpAcrossRounds cases show that 0 there closes no round and a nonzero value
        // closes one.
        t += "\n" + std::to_string(r.closes_round);
        for (int i = 1; i < 40; ++i) t += " 0";
        t += "\n";
    }
    return t;
}

class Series : public ::testing::Test {
protected:
    std::string home;
    void SetUp() override
    {
        home = settings_fresh_home("series");
        series_set_track_source(&fake_source);
    }
    void TearDown() override
    {
        series_free();
        series_set_track_source(nullptr);
    }
    // The name list also holds a series file that does not exist and a demo. Neither may show up
    // as a series, which the tests check through points_series_count == 1.
    const points_series *build(const std::string &text, const std::string &standings = "")
    {
        fixture_write_file(home + "series/cup.series", text);
        // With empty standings no file is written, so a stale one from an earlier case must be
        // removed first, as StandingsFile does.
        if (!standings.empty()) fixture_write_file(home + "series/cup.series_standings", standings);
        const char *names[] = {"series/cup.series", "series/missing.series", "demos/x.rldemo", nullptr};
        points_series_build(names);
        return points_series_count ? &points_series_list[0] : nullptr;
    }
};

TEST_F(Series, FileFormat)
{
    // The second name is quoted to check that the quotes are stripped, and its track "dunes" reads
    // back as index 1.
    const std::vector<SeriesRace> two = {{"Opener", "hill", {25, 20, 15}, 1}, {"\"Final Round\"", "dunes", {}, 1}};
    auto final_round = [&](const char *minutes_laps) {
        std::vector<SeriesRace> r = two;
        r[1].minutes_laps = minutes_laps;
        return r;
    };
    // A file that cannot be raced stays in the list, its title marked, with the reason.
    struct Case {
        const char *name;
        std::string text;
        bool        read;
        const char *title;   // or the reason, for a refused one
        int         skill;
    };
    // Limits checked here: at most 159 riders, 1000 events, 1440 minutes, 1000 laps, and points
    // within 1000000 either way. The skill reads Amateur as 1, Novice as 0, and anything unknown
    // as 2.
    const Case cases[] = {
        {"quoted title keeps its blanks", series_text("\"Summer Cup\"", 2, "Amateur", two), true, "Summer Cup", 1},
        {"a bare title is one word", series_text("Summer Cup", 2, "Amateur", two), false, "the number of riders and the skill are missing", 0},
        {"unknown skill is Expert", series_text("Cup", 2, "Legend", two), true, "Cup", 2},
        {"track not installed", series_text("Cup", 2, "Novice", {{"A", "mesa", {}, 1}}), false, "event 1's track mesa is not installed", 0},
        {"too many riders", series_text("Cup", 160, "Novice", two), false, "it has 160 riders; at most 159", 0},
        {"riders at the int's top", "Cup\n2147483647 Novice\n1\n", false, "it has 2147483647 riders; at most 159", 0},
        {"negative riders", "Cup\n-1 Novice\n1\n", false, "it has -1 riders; at most 159", 0},
        {"absurd race count", "Cup\n0 Novice\n2000000000\n", false, "it has 2000000000 events; at most 1000", 0},
        {"points cut short", "Cup\n0 Novice\n1\nA hill 10 3\n1 2 3\n", false, "event 1's points are cut short", 0},
        {"empty", "", false, "it has no title", 0},
        // An event's time limit and laps within what a race can run: a day, 1000 laps.
        {"a day and 1000 laps", series_text("Cup", 2, "Novice", final_round("1440 1000")), true, "Cup", 0},
        {"minutes beyond a day", series_text("Cup", 2, "Novice", final_round("300000 3")), false, "event 2 runs 300000 minutes and 3 laps; at most 1440 and 1000", 0},
        {"negative minutes", series_text("Cup", 2, "Novice", final_round("-1 3")), false, "event 2 runs -1 minutes and 3 laps; at most 1440 and 1000", 0},
        {"laps near the int's top", series_text("Cup", 2, "Novice", final_round("10 2147483647")), false, "event 2 runs 10 minutes and 2147483647 laps; at most 1440 and 1000", 0},
        {"negative laps", series_text("Cup", 2, "Novice", final_round("10 -1")), false, "event 2 runs 10 minutes and -1 laps; at most 1440 and 1000", 0},
        // Points within what a thousand races can add up in an int.
        {"a million points either way", series_text("Cup", 2, "Novice", {{"A", "hill", {1000000, 20, 15, -1000000}, -1000000}, two[1]}), true, "Cup", 0},
        {"first place at the int's top", series_text("Cup", 2, "Novice", {{"A", "hill", {2147483647}, 1}, two[1]}), false, "event 1 gives 2147483647 points for place 1; at most 1000000 either way", 0},
        {"points below the bound", series_text("Cup", 2, "Novice", {two[0], {"B", "dunes", {5, -1000001}, 1}}), false, "event 2 gives -1000001 points for place 2; at most 1000000 either way", 0},
        {"round points beyond the bound", series_text("Cup", 2, "Novice", {{"A", "hill", {}, 1000001}, two[1]}), false, "event 1 gives 1000001 round points for rank 1; at most 1000000 either way", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const points_series *s = build(c.text);
        ASSERT_EQ(points_series_count, 1);   // the missing file is not listed
        ASSERT_NE(s, nullptr);
        // A refused file is still listed, with empty counts and no standings file, so it can be
        // shown but not raced.
        if (!c.read) {
            ASSERT_NE(s->refused, nullptr);
            EXPECT_STREQ(s->refused, c.title);
            EXPECT_TRUE(strstr(s->title, "(cannot be raced)")) << s->title;
            EXPECT_EQ(s->race_count, 0);
            EXPECT_EQ(s->rider_count, 0);
            EXPECT_EQ(s->standings_name, nullptr);
            continue;
        }
        EXPECT_EQ(s->refused, nullptr);
        EXPECT_STREQ(s->title, c.title);
        EXPECT_EQ(s->skill, c.skill);
        EXPECT_EQ(s->rider_count, 2);
        EXPECT_EQ(s->race_numbers[1], 11);
        ASSERT_EQ(s->race_count, 2);
        EXPECT_STREQ(s->races[1].name, "Final Round");
        EXPECT_EQ(s->races[1].track, 1);
        EXPECT_EQ(s->races[0].points[2], 15);
        // The race's points array is longer than the 40 read, and the slots past them stay zero.
        EXPECT_EQ(s->races[0].points[45], 0);
        // The standings file sits beside the series file with "_standings" added and carries the
        // '@' of a home file.
        EXPECT_STREQ(s->standings_name, "@series/cup.series_standings");
        EXPECT_EQ(s->races_done, 0);
    }
}

TEST_F(Series, StandingsFile)
{
    // Three entrants (two riders and the player), three races, each closing a round.
    const std::vector<SeriesRace> races = {
        {"R1", "hill", {10, 5, 0}, 1}, {"R2", "dunes", {10, 5, 0}, 1}, {"R3", "hill", {10, 5, 0}, 1}};
    const std::string text = series_text("Cup", 2, "Novice", races);
    struct Case {
        const char *name;
        std::string standings;
        int         done;
    };
    // Each line gives every entrant's 1-based place in one race, and the races done are the
    // leading lines that read fully. "3 1" is cut short, so 2 are done. Place 9 is beyond three
    // entrants, so 1 is done. Place 0 stops at the first line.
    const Case cases[] = {
        {"two and a half races", "1 2 3\n2 1 3\n3 1\n", 2},
        {"no file", "", 0},
        {"a place beyond the field", "1 2 3\n1 2 9\n", 1},
        {"a place of zero", "0 2 3\n", 0},
        {"all races", "1 2 3\n2 1 3\n1 3 2\n", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        remove((home + "series/cup.series_standings").c_str());
        const points_series *s = build(text, c.standings);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->races_done, c.done);
        // Places are stored 0-based: the first line's "3" for entrant 2 reads back as 2.
        if (c.done >= 1) { EXPECT_EQ(s->races[0].positions[2], 2); }
    }
}

TEST_F(Series, RanksAddUpAcrossRounds)
{
    // Race 1 does not close a round; race 2 closes the first, race 3 the second.
    const std::vector<SeriesRace> races = {
        {"R1", "hill", {10, 4, 0}, 0}, {"R2", "dunes", {10, 4, 0}, 5}, {"R3", "hill", {10, 4, 0}, 5}};
    // After R2 entrants 0 and 1 both have 14: the tie goes to R2's better finisher, entrant 1.
    // After R3 the totals are 24, 14 and 4; ranking R3 alone would put entrant 2 second.
    const points_series *s = build(series_text("Cup", 2, "Novice", races), "1 2 3\n2 1 3\n1 3 2\n");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->races_done, 3);
    // ranks is indexed by entrant and holds a 0-based rank. Entrant 1 leads the 14-14 tie because
    // it won R2.
    EXPECT_EQ(s->races[1].ranks[1], 0);
    EXPECT_EQ(s->races[1].ranks[0], 1);
    EXPECT_EQ(s->races[1].ranks[2], 2);
    EXPECT_EQ(s->races[2].ranks[0], 0);   // 24: the totals carried on from the first round
    EXPECT_EQ(s->races[2].ranks[1], 1);   // 14
    EXPECT_EQ(s->races[2].ranks[2], 2);   // 4
}

// Two wins worth 2147483647 each total more than an int holds. Entrant 0 still ranks first, so the
// totals do not wrap negative.
TEST(SeriesRank, TotalsBeyondAnIntDoNotWrap)
{
    // Points put in by a caller rather than read: the double winner of the int's top still leads.
    points_series p = {};
    series_race races[2] = {};
    p.rider_count = 2;
    p.race_count = p.races_done = 2;
    p.races = races;
    for (series_race &r : races) {
        r.points[0] = 2147483647;
        r.points[1] = 1;
        // A nonzero first round point makes each race close a round, so both races are ranked.
        r.round_points[0] = 1;
        r.positions[0] = 0, r.positions[1] = 1, r.positions[2] = 2;
    }
    points_series_rank(&p);
    EXPECT_EQ(races[1].ranks[0], 0);
    EXPECT_EQ(races[1].ranks[1], 1);
    EXPECT_EQ(races[1].ranks[2], 2);
}

TEST(GraphicsVariants, BikePrefix)
{
    struct Case { const char *model, *prefix; };
    // "(" becomes "v" and ")" is dropped, and a "-" always ends the prefix, even for an empty
    // model.
    const Case cases[] = {{"crf450(2017)", "crf450v2017-"}, {"rs50yz", "rs50yz-"}, {"", "-"}};
    for (const Case &c : cases) {
        char out[64];
        bike_graphics_prefix(c.model, out, sizeof out);
        EXPECT_STREQ(out, c.prefix);
    }
    char tiny[4];
    // In a 4-byte buffer the model is cut to two characters and the "-" is still kept at the end.
    bike_graphics_prefix("crf450(2017)", tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "cr-");
}

TEST(GraphicsVariants, GatherFeedsTheSetupChoices)
{
    setup_init();
    setup_set("wheel_texture", "default");
    gather_graphics_variants();
    for (int i = 0; i < SETUP_GRAPHICS_COUNT; ++i) {
        ASSERT_GE(setup_graphics[i].item_count, 1);
        // The setup choices point straight into the variant name arrays, and each list starts with
        // "default".
        EXPECT_EQ(setup_graphics[i].items, (const char *const *)variant_names[i].items);
        EXPECT_STREQ(setup_graphics[i].items[0], "default");
    }
    EXPECT_STREQ(choice_item_text(&setup_graphics[SETUP_WHEELS]), "default");
    variant_lists_free();
    // Freeing the variant lists also empties the setup choices that pointed into them.
    EXPECT_EQ(setup_graphics[SETUP_WHEELS].item_count, 0);
}
