// A recording without its gate records, as an online recording is (and as every recording of an
// older game was): eight robots race two laps of the practice track, their recording is written
// again without its gate packets, and the replay times their gates from the states alone: each
// within a tick of the race's, and hardly any off at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bike/setters.h"
#include "bike/bike.h"
#include "data/paths.h"
#include "demo_fixture.h"
#include "fixtures/fixtures.h"
#include "racing/demo.h"
#include "racing/headless_race.h"
#include "racing/race.h"
#include "racing/race_state.h"
#include "racing/standings.h"
#include "shell/config.h"

namespace {

std::vector<std::vector<int>> gate_times(int riders)
{
    std::vector<std::vector<int>> all;
    for (int slot = 0; slot < riders; ++slot) {
        std::vector<int> t;
        bike *b = bike_slot_table[slot];
        for (int g = 0; b && g < bike_get_gate_index(b); ++g) t.push_back(bike_get_gate_time(b, g));
        all.push_back(t);
    }
    return all;
}

// The file as written, with every gate packet left out and the chain of lengths made again.
std::string without_gates(const std::string &file, int riders)
{
    const std::size_t head = demo_head_bytes(file, riders);
    std::size_t rest = 0;
    const std::vector<demo_packet_view> packets = demo_packets(file, head, &rest);
    demo_chain chain;
    for (const demo_packet_view &p : packets)
        if (p.type != DEMO_GATES) chain.packet(p.type, p.tick, p.payload);
    return file.substr(0, head) + chain.bytes;
}

TEST(DemoOldFormat, EightRobotsTwoLapsReplayedFromTheirStates)
{
    if (!fixture_file_exists(fixture_game_dir() + "ridgeback-practice/lines_novice")) GTEST_SKIP() << "no generated lines";
    std::string home;
    ASSERT_TRUE(headless_race_open("ridgeback-practice", "demooldformat", &home));
    g_config.demo_backups = 0;
    enum { ROBOTS = 8 };
    int codes[RIDER_SLOTS] = {};
    for (int i = 0; i < ROBOTS; ++i) codes[i] = PARTICIPANT_ROBOT;
    ASSERT_EQ(reset_race(codes, {.record = 1, .laps = 2}), 1);
    const int bound = race_start_tick + 600 * 128;
    while (!results_final && tick_count < bound) race_step();
    ASSERT_TRUE(results_final);
    const auto raced = gate_times(ROBOTS);
    const int end = tick_count;
    demo_record_stop();

    char path[4096];
    ASSERT_TRUE(file_save_path("@demos/default.rldemo", path, sizeof path));
    const std::string recorded = fixture_read_file(path);
    const std::string stripped = without_gates(recorded, ROBOTS);
    ASSERT_LT(stripped.size(), recorded.size()) << "the recording kept no gates";
    fixture_write_file(path, stripped);

    for (int &c : codes) c = 0;
    demo_play_set_name("@demos/default.rldemo");
    ASSERT_EQ(reset_race(codes, {.playback = 1, .laps = 2}), 1);
    ASSERT_EQ(demo_play_keeps_gates(), 0);
    while (tick_count < end + 256 && !results_final) race_step();
    // The states are kept every 4 ticks: between two of them the replay poses the bike on the
    // straight path from one to the other, and a crossing near the middle of a tick can come out
    // on the tick before or after the race's. Never further, and seldom (the README's figure:
    // 2 of these 128).
    const auto replayed = gate_times(ROBOTS);
    int total = 0, off = 0;
    std::string where;
    for (int r = 0; r < ROBOTS; ++r) {
        ASSERT_EQ(replayed[r].size(), raced[r].size()) << "rider " << r;
        for (std::size_t g = 0; g < raced[r].size(); ++g) {
            ++total;
            const int d = replayed[r][g] - raced[r][g];
            if (d == 0) continue;
            ++off;
            where += " rider " + std::to_string(r) + " gate " + std::to_string(g) + ": " + std::to_string(d) + ";";
            EXPECT_LE(std::abs(d), 1) << "rider " << r << " gate " << g;
        }
    }
    EXPECT_LE(off * 20, total) << off << " of " << total << " gate times off:" << where;
    demo_play_close();
    demo_play_set_name(nullptr);
    headless_race_close();
}

}   // namespace
