// Recording a demo: the head and the state packets byte for byte, a forced write, a race with
// nobody to record, the backups kept by "demo_backups", the "namedemo" rename and the packets
// the console and the network client append.
#include "demo_fixture.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

#include "bike/frame.h"
#include "bike/setters.h"
#include "data/console.h"
#include "racing/demo.h"
#include "racing/demo_play.h"
#include "racing/state_history.h"
#include "platform/log_capture.h"
#include "shell/config.h"

namespace {

struct DemoRecord : DemoField {
    // Every tick the bikes move a little, so each sampled state differs; what was packed at a
    // tick is remembered per slot.
    std::map<int, std::map<int, std::string>> packed;

    void advance(int to, bike *const *riders, const int *slots, int count, int force_at = -1)
    {
        while (tick_count < to) {
            ++tick_count;
            for (int i = 0; i < count; ++i) {
                dBodySetPosition(riders[i]->bodies[BODY_FRAME], 10 + tick_count * 0.25 + i * 5, 3, 20);
                std::uint8_t f[BIKE_FRAME_BYTES];
                bike_pack_frame(riders[i], f);
                packed[slots[i]][tick_count] = std::string((const char *)f, sizeof f);
            }
            demo_record_tick(tick_count == force_at ? 1 : 0);
        }
    }
};

TEST_F(DemoRecord, HeadAndPacketsEvery16TicksWithAForcedWrite)
{
    bike *a = rider(0, CONTROLLER_LOCAL, 10, 20);
    rider(1, CONTROLLER_REMOTE, 30, 20);   // replayed riders are not recorded offline
    bike *b = rider(2, CONTROLLER_ROBOT, 40, 20);
    strcpy(a->number_text, "7");
    strcpy(b->number_text, "123");
    strcpy(rider_names[0], "Pat");
    strcpy(rider_names[2], "Roborider");
    race_time_limit = 0, race_laps_chosen = 3, race_start_tick = 1800;
    tick_count = 0;
    demo_record_start();
    ASSERT_TRUE(demo_recording());
    bike *riders[2] = {a, b};
    const int slots[2] = {0, 2};
    advance(0, riders, slots, 2);
    demo_record_tick(1);   // the reset's first packet
    for (int i = 0; i < 2; ++i) {
        std::uint8_t f[BIKE_FRAME_BYTES];
        bike_pack_frame(riders[i], f);
        packed[slots[i]][0] = std::string((const char *)f, sizeof f);
    }
    advance(37, riders, slots, 2, 37);
    demo_record_stop();

    const std::string file = read("demos/default.rldemo");
    const std::string model = bike_get_model_name(a);
    const std::string head = "RL06 2 0 3 1800\ntiming\n" + model + "||||\n7\nPat\n\n" + model + "||||\n123\nRoborider\n\n";
    ASSERT_EQ(file.substr(0, head.size()), head);
    std::size_t rest;
    const auto packets = demo_packets(file, head.size(), &rest);
    EXPECT_EQ(rest, 0u);
    // An empty gates packet first: the riders' gates are kept. Forced at 0 (one state each), then
    // at 16 and 32 four each (4, 8, ... 32), forced at 37 (36 and 37).
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets[0].type, DEMO_GATES);
    EXPECT_EQ(packets[0].length, 0u);
    struct Want { int tick; std::vector<int> stamps; };
    const Want want[] = {{0, {0}}, {16, {4, 8, 12, 16}}, {32, {20, 24, 28, 32}}, {37, {36, 37}}};
    ASSERT_EQ(packets.size(), std::size(want) + 1);
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].tick);
        const demo_packet_view &p = packets[i + 1];
        EXPECT_EQ(p.type, DEMO_STATES);
        EXPECT_EQ(p.tick, want[i].tick);
        ASSERT_EQ(p.length, 44u * 2 * want[i].stamps.size());
        std::size_t at = 0;
        for (int ordinal = 0; ordinal < 2; ++ordinal)
            for (int stamp : want[i].stamps) {
                EXPECT_EQ((unsigned char)p.payload[at], ordinal);
                std::int32_t t;
                memcpy(&t, p.payload.data() + at + 1, 4);
                EXPECT_EQ(t, stamp);
                EXPECT_EQ(p.payload.substr(at + 5, 39), packed[slots[ordinal]][stamp]) << "ordinal " << ordinal;
                at += 44;
            }
    }
}

// Gates passed go into the recording with the tick's states, after them; a replayed rider's
// are not kept, and a gate passed just before a recording starts opens it only when it was
// passed on that very tick (the time trial's lap gate).
TEST_F(DemoRecord, GatesPassedFollowTheTicksStates)
{
    bike *a = rider(0, CONTROLLER_LOCAL, 10, 20);
    rider(1, CONTROLLER_REMOTE, 30, 20);
    bike *b = rider(2, CONTROLLER_ROBOT, 40, 20);
    bike *riders[2] = {a, b};
    const int slots[2] = {0, 2};
    race_time_limit = 0, race_laps_chosen = 1, race_start_tick = 100;
    tick_count = 40;
    demo_record_gate(0, 3, 39);   // before the recording, on another tick: dropped
    demo_record_gate(2, 5, 40);   // on the recording's first tick: kept
    demo_record_start();
    demo_record_tick(1);
    advance(44, riders, slots, 2);
    demo_record_gate(0, 0, 44), demo_record_gate(1, 7, 44), demo_record_gate(2, 6, 44);
    advance(46, riders, slots, 2);   // written with tick 45's, as the race step notes them
    ++tick_count;
    demo_record_gate(2, 7, 47);
    demo_record_tick(0);
    advance(48, riders, slots, 2, 48);
    demo_record_stop();

    const std::string file = read("demos/default.rldemo");
    const auto packets = demo_packets(file, demo_head_bytes(file, 2));
    struct Want { int type, tick; std::vector<int> gates; };   // ordinal, gate, tick per gate
    const Want want[] = {{DEMO_GATES, 40, {}},
                         {DEMO_STATES, 40, {}},
                         {DEMO_GATES, 40, {1, 5, 40}},
                         {DEMO_GATES, 45, {0, 0, 44, 1, 6, 44}},
                         {DEMO_GATES, 47, {1, 7, 47}},
                         {DEMO_STATES, 48, {}}};
    std::vector<int> types;
    for (const demo_packet_view &p : packets) types.push_back(p.type * 1000 + p.tick);
    ASSERT_EQ(packets.size(), std::size(want)) << ::testing::PrintToString(types);
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const demo_packet_view &p = packets[i];
        EXPECT_EQ(p.type, want[i].type);
        if (p.type != DEMO_GATES) continue;
        EXPECT_EQ(p.tick, want[i].tick);
        ASSERT_EQ(p.length, 9u * want[i].gates.size() / 3);
        for (std::size_t k = 0; k < want[i].gates.size() / 3; ++k) {
            std::int32_t gate, at;
            memcpy(&gate, p.payload.data() + 9 * k + 1, 4);
            memcpy(&at, p.payload.data() + 9 * k + 5, 4);
            EXPECT_EQ((unsigned char)p.payload[9 * k], want[i].gates[3 * k]);
            EXPECT_EQ(gate, want[i].gates[3 * k + 1]);
            EXPECT_EQ(at, want[i].gates[3 * k + 2]);
        }
    }
}

TEST_F(DemoRecord, NobodyToRecordWritesTheHeadAlone)
{
    rider(0, CONTROLLER_REMOTE, 10, 20);
    race_time_limit = 7680, race_laps_chosen = 1, race_start_tick = 1700;
    demo_record_start();
    for (tick_count = 0; tick_count <= 64; ++tick_count) demo_record_tick(tick_count == 64);
    demo_record_stop();
    EXPECT_EQ(read("demos/default.rldemo"), "RL06 0 7680 1 1700\ntiming\n");
}

TEST_F(DemoRecord, OfflineErosionLevelAndAppendedPackets)
{
    erode_level = 2;
    tick_count = 5;
    demo_record_start();
    demo_record_packet(DEMO_TEXT, "hello there", 11);
    tick_count = 9;
    const unsigned char trail[3] = {1, 2, 3};
    net_send_erosion(trail, 3);   // offline the trail is dug here and kept in the demo
    demo_record_stop();
    demo_record_packet(DEMO_TEXT, "after", 5);   // nothing without a recording
    const std::string file = read("demos/default.rldemo");
    const auto packets = demo_packets(file, demo_head_bytes(file, 0));
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0].type, DEMO_ERODE_LEVEL);
    EXPECT_EQ(packets[0].payload, "erode 2");
    EXPECT_EQ(packets[1].type, DEMO_TEXT);
    EXPECT_EQ(packets[1].tick, 5);
    EXPECT_EQ(packets[1].payload, "hello there");
    EXPECT_EQ(packets[2].type, DEMO_ERODE);
    EXPECT_EQ(packets[2].tick, 9);
    EXPECT_EQ(packets[2].payload, std::string("\1\2\3", 3));
}

TEST_F(DemoRecord, BackupsRotate)
{
    struct Case { int setting, kept; };
    // Out-of-range settings are clamped: below 0 none, above 100 a hundred.
    const Case cases[] = {{0, 0}, {2, 2}, {100, 100}, {-5, 0}, {1000, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        const std::string demos = home + "demos/";
        // The last race and 101 older ones, each file naming itself.
        fixture_write_file(demos + "default.rldemo", "current");
        char name[64];
        for (int k = 0; k <= 100; ++k) {
            snprintf(name, sizeof name, "default%02d.rldemo", k);
            fixture_write_file(demos + name, name);
        }
        g_config.demo_backups = c.setting;
        demo_record_start();
        demo_record_stop();
        EXPECT_EQ(read("demos/default.rldemo").substr(0, 4), "RL06");
        if (c.kept > 0) { EXPECT_EQ(read("demos/default00.rldemo"), "current"); }
        else { EXPECT_EQ(read("demos/default00.rldemo"), "default00.rldemo"); }
        for (int k = 1; k < c.kept; ++k) {
            snprintf(name, sizeof name, "default%02d.rldemo", k);
            char was[64];
            snprintf(was, sizeof was, "default%02d.rldemo", k - 1);
            ASSERT_EQ(read(std::string("demos/") + name), was) << name;
        }
        // Beyond the kept ones nothing moved.
        snprintf(name, sizeof name, "default%02d.rldemo", c.kept > 0 ? c.kept : 1);
        if (c.kept < 100) { EXPECT_EQ(read(std::string("demos/") + name), name); }
        EXPECT_EQ(read("demos/default100.rldemo"), "default100.rldemo");
    }
}

TEST_F(DemoRecord, BackupsNotThereYetAreSkippedQuietly)
{
    // The first recordings of a new player: default.rldemo and some of the backups are missing.
    LogCapture log("rotationlog");
    g_config.demo_backups = 3;
    // Each race moves the last recording to 00 and the older ones a place on, as far as they go.
    const bool there[][3] = {{false, false, false}, {true, false, false}, {true, true, false}, {true, true, true}};
    for (const auto &want : there) {
        demo_record_start();
        demo_record_stop();
        const char *names[3] = {"default00.rldemo", "default01.rldemo", "default02.rldemo"};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(fixture_file_exists(demo_path(names[k])), want[k]) << names[k];
            if (want[k]) {
                EXPECT_EQ(read(std::string("demos/") + names[k]).substr(0, 4), "RL06");
            }
        }
    }
    kubl_log_printf("end of the rotations\n");
    ASSERT_TRUE(log.has("end of the rotations"));
    EXPECT_FALSE(log.has("Can't replace")) << log.text();
}

TEST_F(DemoRecord, NamedDemoIsKeptUnderItsName)
{
    demo_record_set_name("final.rldemo");
    demo_record_start();
    demo_record_stop();
    EXPECT_EQ(read("demos/final.rldemo").substr(0, 4), "RL06");
    EXPECT_FALSE(fixture_file_exists(demo_path("default.rldemo")));
    // The name is used once.
    demo_record_start();
    demo_record_stop();
    EXPECT_TRUE(fixture_file_exists(demo_path("default.rldemo")));
}

// A write that fails (here a file size limit, as a full disk does) stops the recording with a
// console line naming the file and the error; racing goes on, and what reached the file is a
// demo whose head and whole packets read back.
TEST_F(DemoRecord, AFailedWriteStopsTheRecordingAndSaysSo)
{
    bike *a = rider(0, CONTROLLER_LOCAL, 10, 20);
    bike *b = rider(2, CONTROLLER_ROBOT, 40, 20);
    tick_count = 0;
    demo_record_start();
    ASSERT_TRUE(demo_recording());
    const long limit = 2000;
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit cut = old_limit;
    cut.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
    bike *riders[2] = {a, b};
    const int slots[2] = {0, 2};
    advance(400, riders, slots, 2);
    const bool recording = demo_recording();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(recording);
    const int newest = (g_console.write_index + CONSOLE_LINES - 1) % CONSOLE_LINES;
    EXPECT_EQ(std::string(g_console.lines[newest]),
              "Recording stopped: could not write @demos/default.rldemo (" + std::string(strerror(EFBIG)) + ")");
    demo_record_tick(1);   // nothing more, and no second line
    EXPECT_EQ((g_console.write_index + CONSOLE_LINES - 1) % CONSOLE_LINES, newest);

    const std::string file = read("demos/default.rldemo");
    EXPECT_EQ(file.size(), (std::size_t)limit);
    std::size_t rest;
    const auto packets = demo_packets(file, demo_head_bytes(file, 2), &rest);
    ASSERT_GE(packets.size(), 2u);
    EXPECT_EQ(packets.back().type, DEMO_STATES);
    EXPECT_LT(rest, (std::size_t)limit);   // the packet cut short is all that is lost
}

// Racing against a kept demo with recording on: the one being played is neither replaced by
// the backups' move (the one before it makes way) nor truncated by the new recording.
TEST_F(DemoRecord, TheDemoBeingPlayedStaysWhole)
{
    struct Case { const char *played; int backups, records; const char *want[4]; };
    const Case cases[] = {
        // The oldest of three kept: 01 makes way for 00, the played 02 stays.
        {"default02.rldemo", 3, 1, {"RL06", "current", "default00.rldemo", "default02.rldemo"}},
        // The last race's demo with no backups kept: not recorded over.
        {"default.rldemo", 0, 0, {"current", "default00.rldemo", "default01.rldemo", "default02.rldemo"}},
    };
    const char *names[4] = {"default.rldemo", "default00.rldemo", "default01.rldemo", "default02.rldemo"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.played);
        g_config.demo_backups = c.backups;
        fixture_write_file(demo_path("default.rldemo"), "current");
        for (int k = 1; k < 4; ++k) fixture_write_file(demo_path(names[k]), names[k]);
        g_play.in = data_open(demo_path(c.played).c_str(), "rb");
        ASSERT_NE(g_play.in, nullptr);
        demo_record_start();
        EXPECT_EQ(demo_recording(), c.records);
        demo_record_stop();
        data_close(g_play.in);
        g_play.in = nullptr;
        for (int k = 0; k < 4; ++k) {
            const std::string got = read(std::string("demos/") + names[k]);
            EXPECT_EQ(strcmp(c.want[k], "RL06") ? got : got.substr(0, 4), c.want[k]) << names[k];
        }
    }
}

// The home folder deleted under a recording: the writes still succeed, into a file nobody can
// reach. The recording stops at its next packet with a line saying it was lost.
TEST_F(DemoRecord, ADeletedFileIsSaidLost)
{
    bike *a = rider(0, CONTROLLER_LOCAL, 10, 20);
    tick_count = 0;
    demo_record_start();
    ASSERT_TRUE(demo_recording());
    ASSERT_EQ(unlink(demo_path("default.rldemo").c_str()), 0);
    bike *riders[1] = {a};
    const int slots[1] = {0};
    advance(32, riders, slots, 1);
    EXPECT_FALSE(demo_recording());
    const int newest = (g_console.write_index + CONSOLE_LINES - 1) % CONSOLE_LINES;
    EXPECT_EQ(std::string(g_console.lines[newest]), "Recording lost: @demos/default.rldemo was deleted while it was written");
}

}   // namespace
