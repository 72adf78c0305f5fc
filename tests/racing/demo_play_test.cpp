// Playing a demo back: a recording comes back into the state history, the older versions'
// raw frames, text and erosion packets, and demo files made to hurt: every damaged case of the
// reader in one table, and a demo cut at every offset.
#include "demo_fixture.h"

#include <cstring>
#include <vector>

#include "bike/frame.h"
#include "bike/setters.h"
#include "data/console.h"
#include "data/file_index.h"
#include "racing/demo.h"
#include "racing/demo_play.h"
#include "terrain/erosion.h"
#include "racing/state_history.h"

namespace {

// Byte i is seed * 7 + i kept to its low eight bits, so nearby seeds give different frames; 39 is
// the frame length a record carries.
std::string frame_bytes(int seed, int size = 39)
{
    std::string f;
    for (int i = 0; i < size; ++i) f += (char)(seed * 7 + i);
    return f;
}

// The newest stored stamp and frame of a slot at a tick; "" when none.
std::string stored(int slot, int t)
{
    // Matches on the stamp alone and returns the first entry of the ring that holds it.
    const history_ring &h = state_history[slot];
    for (int i = 0; i < HISTORY_LENGTH; ++i)
        if (h.stamps[i] == t) return std::string((const char *)h.frames[i], BIKE_FRAME_BYTES);
    return "";
}

int stored_count(int slot)
{
    int n = 0;
    // An entry counts as stored when its stamp is zero or more.
    for (std::int32_t s : state_history[slot].stamps) n += s >= 0;
    return n;
}

struct DemoPlay : DemoField {
    // With no name set, playback opens this file, @demos/default.rldemo, as the refusal messages
    // below show.
    void write_demo(const std::string &bytes) { fixture_write_file(demo_path("default.rldemo"), bytes); }
    int open() { return demo_play_open(); }
    // Ordinal k plays into slot k + 1, a replayed rider.
    void map(int riders)
    {
        for (int k = 0; k < riders; ++k) {
            demo_play_map(k, k + 1);
            // The slot is also marked remote, as the first test does by hand after taking its
            // riders.
            controller_kind[k + 1] = CONTROLLER_REMOTE;
        }
    }
};

// Two riders, time limit 0, 3 laps and start tick 1800. The second rider's record has an extra
// line before its blank one, and demo_head_bytes must step over it.
const char head2[] = "RL06 2 0 3 1800\ntiming\nrm125|||| \n7\nPat\n\nrm125||||\n123\nRoborider\nextra line\n\n";

TEST_F(DemoPlay, RecordingComesBackIntoTheHistory)
{
    bike *a = rider(0, CONTROLLER_LOCAL, 10, 20);
    bike *b = rider(2, CONTROLLER_ROBOT, 40, 20);
    strcpy(a->number_text, "7");
    strcpy(rider_names[0], "Pat");
    tick_count = 100;
    // Recording begins at tick 100, and each tick is packed before demo_record_tick runs, so
    // at_tick holds exactly what the recorder saw; only tick 100 forces a write.
    demo_record_start();
    std::string at_tick[2][200];
    for (; tick_count < 180; ++tick_count) {
        dBodySetPosition(a->bodies[BODY_FRAME], 10 + tick_count * 0.1, 3, 20);
        dBodySetPosition(b->bodies[BODY_FRAME], 40, 3, 20 + tick_count * 0.1);
        for (int i = 0; i < 2; ++i) {
            std::uint8_t f[BIKE_FRAME_BYTES];
            bike_pack_frame(i ? b : a, f);
            at_tick[i][tick_count] = std::string((const char *)f, sizeof f);
        }
        demo_record_tick(tick_count == 100);
    }
    demo_record_stop();
    // Emptying the slots and the history leaves playback as the only source of anything stored()
    // finds.
    for (int slot = 0; slot < 3; ++slot) bike_slot_table[slot] = nullptr;
    history_clear();

    tick_count = 0;
    race_laps_chosen = race_start_tick = 0;
    ASSERT_EQ(open(), 1);
    EXPECT_STREQ(demo_play_track(), "timing");
    EXPECT_EQ(demo_play_rider_count(), 2);
    EXPECT_EQ(demo_play_format(), 6);
    EXPECT_EQ(race_start_tick, 0);   // the recording's
    const char *model, *number, *textures[4], *name;
    // Successive takes hand out the head's riders in order: slot 5 gets the first, slot 6 the
    // second, and a third take fails because the head names two riders.
    ASSERT_EQ(demo_play_take_rider(5, &model, &number, textures, &name), 1);
    EXPECT_STREQ(number, "7");
    EXPECT_STREQ(name, "Pat");
    EXPECT_STREQ(model, bike_get_model_name(a));
    for (const char *t : textures) EXPECT_EQ(t, nullptr);
    ASSERT_EQ(demo_play_take_rider(6, &model, &number, textures, &name), 1);
    EXPECT_EQ(demo_play_take_rider(7, &model, &number, textures, &name), 0);
    controller_kind[5] = controller_kind[6] = CONTROLLER_REMOTE;

    demo_play_tick();
    EXPECT_EQ(tick_count, 100);   // the first packet's tick
    for (int t = 101; t < 180; ++t) {
        tick_count = t;
        demo_play_tick();
    }
    // States are kept every fourth tick starting at 100, so ticks 100, 104, ... 176 are compared.
    for (int t = 100; t < 180; t += 4) {
        SCOPED_TRACE(t);
        EXPECT_EQ(stored(5, t), at_tick[0][t]);
        EXPECT_EQ(stored(6, t), at_tick[1][t]);
    }
}

// Versions 4 and 5 have no packet chain. Each rider's head record is only a model line and a
// number line, and each tick is one raw frame per rider: 26 bytes in version 4, 39 in version 5.
TEST_F(DemoPlay, OlderVersionsCarryRawFrames)
{
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        const int size = version == 4 ? 26 : 39;
        std::string file = "RL" + std::to_string(version) + " 2 0 3 1500\ntiming\nkx250f||||\n12\nrm125||||\n34\n";
        for (int t = 0; t < 20; ++t)
            for (int k = 0; k < 2; ++k) file += frame_bytes(t * 2 + k, size);
        write_demo(file);
        history_clear();
        ASSERT_EQ(open(), 1);
        const char *model, *number, *textures[4], *name;
        ASSERT_EQ(demo_play_take_rider(1, &model, &number, textures, &name), 1);
        EXPECT_STREQ(model, "kx250f(2008)");   // the older name of the model
        EXPECT_STREQ(number, "12");
        // The older head has no name line, so the name comes back empty.
        EXPECT_STREQ(name, "");
        demo_play_map(1, 2);
        controller_kind[1] = controller_kind[2] = CONTROLLER_REMOTE;
        EXPECT_EQ(demo_play_format(), version);
        tick_count = 50;
        demo_play_tick();   // the first frames belong to now, eight ticks ahead are read
        for (int t = 0; t <= 8; ++t)
            for (int k = 0; k < 2; ++k) {
                std::string want = frame_bytes(t * 2 + k, size);
                // Version 4's shorter frames are stored padded with zero bytes up to 39.
                want.resize(39, '\0');
                ASSERT_EQ(stored(1 + k, 50 + t), want) << t;
            }
        // Tick 50 plus eight ahead ends at 58, so tick 59 has not been read yet.
        EXPECT_EQ(stored(1, 59), "");
        // A second forward: the frames of tick 12 are at the head + 12 x 2 riders x size.
        ASSERT_EQ(demo_play_seek(12), 1);
        history_clear();
        tick_count = 12;
        demo_play_tick();
        // In version 4, tick 12 starts 12 x 2 x 26 = 624 bytes after the head. Slot 2 holds
        // ordinal 1, which was written with seed 12 * 2 + 1.
        std::string want = frame_bytes(12 * 2 + 1, size);
        want.resize(39, '\0');
        EXPECT_EQ(stored(2, 12), want);
        demo_play_close();
    }
}

TEST_F(DemoPlay, TextAndErosionPackets)
{
    demo_chain c;
    c.packet(DEMO_TEXT, 10, "Nice pass");
    c.packet(DEMO_ERODE_LEVEL, 11, "erode 300");
    c.packet(DEMO_TEXT, 12, std::string(3000, 'x'));   // longer than a line: cut, then passed over
    c.packet(9, 13, "unknown type");
    c.packet(DEMO_ERODE_LEVEL, 14, "erode 999999");
    // With zero riders the head is only its two lines, and the chain follows at once.
    write_demo(std::string("RL06 0 0 3 100\ntiming\n") + c.bytes);
    console_clear();
    ASSERT_EQ(open(), 1);
    tick_count = 0;
    erode_level = 0;
    demo_play_tick();
    // Adding CONSOLE_LINES before the modulo keeps the index non-negative when write_index is 0.
    const int newest = (g_console.write_index + CONSOLE_LINES - 1) % CONSOLE_LINES;
    // The line before the newest is the first text. So the erosion-level packet added no console
    // line between the two texts, and neither the unknown packet nor the last erosion packet added
    // one after the long text.
    EXPECT_EQ(std::string(g_console.lines[(newest + CONSOLE_LINES - 1) % CONSOLE_LINES]), "Nice pass");
    EXPECT_EQ(std::string(g_console.lines[newest]).substr(0, 10), "xxxxxxxxxx");
    // The strongest erosion the command line gives: more from a file is cut to it.
    EXPECT_EQ(erode_level, 102400);
}

// Damaged demos: each row a file and what playback makes of it.
TEST_F(DemoPlay, DamagedFiles)
{
    const std::string frame = frame_bytes(3);
    // One rider, whose record ends in the blank line that closes it.
    const std::string good_head = "RL06 1 0 3 100\ntiming\nrm125||||\n5\nA\n\n";
    // Joins 44-byte records of the same frame, each carrying its own ordinal and tick.
    auto states = [&](std::initializer_list<std::pair<int, int>> records) {
        std::string p;
        for (auto [ordinal, t] : records) p += demo_chain::record(ordinal, t, (const std::uint8_t *)frame.data());
        return p;
    };
    struct Case {
        const char *what;
        std::string file;
        int opens;
        std::vector<int> stamps;   // stored in slot 1 after playing
    };
    demo_chain ok;
    ok.packet(DEMO_STATES, 16, states({{0, 4}, {0, 8}}));
    demo_chain wrong_ordinal;
    // Ordinals 1 and 200 lie past the single rider and are dropped, while the record for ordinal 0
    // in the same packet is kept.
    wrong_ordinal.packet(DEMO_STATES, 16, states({{1, 4}, {200, 6}, {0, 8}}));
    // The packet at tick -5 is dropped along with its record. In the next packet, stamps -1 and
    // 2^30 + 1 are dropped and only 12 is kept.
    demo_chain bad_ticks;
    bad_ticks.packet(DEMO_STATES, -5, states({{0, 2}}));
    bad_ticks.packet(DEMO_STATES, 16, states({{0, -1}, {0, (1 << 30) + 1}, {0, 12}}));
    demo_chain past_end;
    past_end.packet(DEMO_STATES, 16, states({{0, 4}}));
    // The stored word is 44000 ^ 44, since multiplication binds first. XORed with the previous
    // length 44 it reads as 44000, far past the end, so the packet at tick 32 never plays.
    past_end.packet_raw_length(44 * 1000 ^ 44, 32, DEMO_STATES, states({{0, 20}}));
    demo_chain not_whole;
    // 47 bytes is not a whole number of 44-byte records, so the packet is dropped, record at 4 and
    // all. The chain still finds the next packet, whose record is at 24.
    not_whole.packet(DEMO_STATES, 16, states({{0, 4}}) + "abc");
    not_whole.packet(DEMO_STATES, 32, states({{0, 24}}));
    const Case cases[] = {
        {"good", good_head + ok.bytes, 1, {4, 8}},
        {"161 riders", "RL06 161 0 3 100\ntiming\n", 0, {}},
        {"negative riders", "RL06 -1 0 3 100\ntiming\n", 0, {}},
        {"negative time limit", "RL06 0 -1 3 100\ntiming\n", 0, {}},
        {"negative laps", "RL06 0 0 -3 100\ntiming\n", 0, {}},
        {"negative start", "RL06 0 0 3 -100\ntiming\n", 0, {}},
        // Values the race's sums would overflow: refused at the head, the largest sound ones kept.
        {"laps near the int's top", "RL06 0 0 2147483647 100\ntiming\n", 0, {}},
        {"1001 laps", "RL06 0 0 1001 100\ntiming\n", 0, {}},
        {"time limit near the int's top", "RL06 0 2147483647 3 100\ntiming\n", 0, {}},
        {"start tick near the int's top", "RL06 0 0 3 2147483000\ntiming\n", 0, {}},
        {"largest laps, limit and start", "RL06 0 1073741824 1000 1073741824\ntiming\n", 1, {}},
        {"version 7", "RL07 0 0 3 100\ntiming\n", 0, {}},
        {"version 3", "RL03 0 0 3 100\ntiming\n", 0, {}},
        {"two values", "RL06 0\ntiming\n", 0, {}},
        {"no start tick", "RL06 0 0\ntiming\n", 1, {}},
        {"track not installed", "RL06 0 0 3 100\n../../etc\n", 0, {}},
        {"track line without newline", "RL06 0 0 3 100\ntiming", 0, {}},
        {"ends in a rider block", "RL06 1 0 3 100\ntiming\nrm125||||\n5\nA\n", 0, {}},
        {"ordinal beyond the riders", good_head + wrong_ordinal.bytes, 1, {8}},
        {"ticks out of range", good_head + bad_ticks.bytes, 1, {12}},
        {"length past the end", good_head + past_end.bytes, 1, {4}},
        {"length not whole records", good_head + not_whole.bytes, 1, {24}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_demo(c.file);
        history_clear();
        console_clear();
        ASSERT_EQ(open(), c.opens);
        // A refused file leaves a "Can't play" line and neither a track nor any riders behind.
        if (!c.opens) {
            const int newest = (g_console.write_index + CONSOLE_LINES - 1) % CONSOLE_LINES;
            EXPECT_EQ(std::string(g_console.lines[newest]).substr(0, 11), "Can't play ");
            EXPECT_EQ(demo_play_track(), nullptr);
            EXPECT_EQ(demo_play_rider_count(), 0);
            continue;
        }
        map(1);
        tick_count = 0;
        // Four play ticks from tick 0 are enough here, because every chain in the table ends by
        // tick 32.
        for (int k = 0; k < 4; ++k) demo_play_tick();
        std::vector<int> got;
        for (int t = 0; t < 100; ++t)
            if (!stored(1, t).empty()) got.push_back(t);
        EXPECT_EQ(got, c.stamps);
        // Back to the start, and it plays the same again.
        ASSERT_EQ(demo_play_seek(0), 1);
        history_clear();
        tick_count = 0;
        demo_play_tick();
        // One tick after the seek brings back as many stamps as the first playthrough found.
        EXPECT_EQ(stored_count(1), (int)c.stamps.size());
        demo_play_close();
    }
}

TEST_F(DemoPlay, AChosenDemoThatIsNoFileIsTold)
{
    write_demo("RL06 0 0\ntiming\n");   // the folder is there, as a file named like it is not
    // Both the demos folder itself and a missing file inside it are refused with the same
    // no-such-file reason.
    const std::string names[] = {home + "demos", home + "demos/missing.rldemo"};
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        console_clear();
        demo_play_set_name(name.c_str());
        EXPECT_EQ(open(), 0);
        const int newest = (g_console.write_index + CONSOLE_LINES - 1) % CONSOLE_LINES;
        EXPECT_EQ(std::string(g_console.lines[newest]), "Can't play " + name + ": no such file");
    }
    demo_play_set_name(nullptr);
}

// A refused demo says why: a sound file of a track this game lacks is not called damaged.
TEST_F(DemoPlay, TheRefusalGivesItsReason)
{
    // The second row's track name holds an escape byte, and the message shows it as \x1b rather
    // than sending the byte to the console.
    struct Case {
        const char *file, *want;
    } cases[] = {
        {"RL06 0 0 3 100\nanother-place\n", "Can't play @demos/default.rldemo: its track \"another-place\" is not installed"},
        {"RL06 0 0 3 100\nbad\033[31m\n", "Can't play @demos/default.rldemo: its track \"bad\\x1b[31m\" is not installed"},
        {"RL07 0 0 3 100\ntiming\n", "Can't play @demos/default.rldemo: not a demo this game reads"},
        {"RL06 1 0 3 100\ntiming\nrm125||||\n", "Can't play @demos/default.rldemo: not a demo this game reads"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        write_demo(c.file);
        console_clear();
        EXPECT_EQ(open(), 0);
        const int newest = (g_console.write_index + CONSOLE_LINES - 1) % CONSOLE_LINES;
        EXPECT_EQ(std::string(g_console.lines[newest]), c.want);
    }
}

TEST_F(DemoPlay, TheStartTickDefaultsTo14Seconds)
{
    write_demo("RL06 0 0\ntiming\n");
    // The preset 5 is overwritten. A head without a start tick gives 1792, which is 14 x 128:
    // fourteen seconds at 128 ticks a second.
    race_start_tick = 5;
    ASSERT_EQ(open(), 1);
    EXPECT_EQ(race_start_tick, 1792);
}

TEST_F(DemoPlay, WalkBackStopsAtTheHead)
{
    const std::string frame = frame_bytes(1);
    demo_chain c;
    // Three packets at ticks 16, 32 and 48, each holding a single record.
    for (int t = 16; t <= 48; t += 16) c.packet(DEMO_STATES, t, demo_chain::record(0, t, (const std::uint8_t *)frame.data()));
    write_demo(std::string("RL06 1 0 3 100\ntiming\nrm125||||\n5\nA\n\n") + c.bytes);
    ASSERT_EQ(open(), 1);
    map(1);
    tick_count = 0;
    demo_play_tick();
    // One tick reads all three packets. Each is a 9-byte packet head plus one 44-byte record, 53
    // bytes in all.
    EXPECT_EQ(g_play.packet_position, g_play.head_end + 3 * 53);
    // A length that would step back into the head (a chain damaged in memory or on disk): the
    // walk ends at the first packet instead of reading the head as one.
    g_play.previous_length = 100000;
    ASSERT_EQ(demo_play_seek(0), 1);
    // The seek lands on the first packet and resets the previous length to 0, the value
    // demo_packets also starts from.
    EXPECT_EQ(g_play.packet_position, g_play.head_end);
    EXPECT_EQ(g_play.previous_length, 0u);
    history_clear();
    demo_play_tick();
    EXPECT_FALSE(stored(1, 16).empty());
    EXPECT_FALSE(stored(1, 48).empty());
}

TEST_F(DemoPlay, OldDemoSeekBeyondFourGigabytesEndsTheSkip)
{
    // 160 riders, the most a head accepts, each with empty model and number lines; no frames
    // follow.
    write_demo("RL5 160 0 3 100\ntiming\n" + std::string(160 * 2, '\n'));
    ASSERT_EQ(open(), 1);
    // Tick 2^30 x 160 riders x 39 bytes is about 6.7 x 10^12 bytes, past four gigabytes, so that
    // seek fails. A seek to tick 1 still succeeds even though the file ends at the head.
    EXPECT_EQ(demo_play_seek(1 << 30), 0);
    EXPECT_EQ(demo_play_seek(1), 1);
}

TEST_F(DemoPlay, TexturesOnlyWhenInstalled)
{
    fixture_write_file(home + "rider_body-red.png", "png");
    data_files_free();
    write_demo("RL06 1 0 3 100\ntiming\nrm125|@rider_body-red.png|@../../secret|@wheels-none.png|@rider_body-red.png\n5\nA\n\n");
    // Of the four texture fields, only the first, which names the file written above, comes back;
    // the other three come back null.
    ASSERT_EQ(open(), 1);
    const char *model, *number, *textures[4], *name;
    ASSERT_EQ(demo_play_take_rider(1, &model, &number, textures, &name), 1);
    EXPECT_STREQ(textures[0], "@rider_body-red.png");
    EXPECT_EQ(textures[1], nullptr);   // a body texture is no helmet
    EXPECT_EQ(textures[2], nullptr);
    EXPECT_EQ(textures[3], nullptr);
    data_files_free();
}

TEST_F(DemoPlay, CutAtEveryOffset)
{
    const std::string frame = frame_bytes(2);
    demo_chain c;
    std::vector<std::size_t> states_end;   // where each tick's states packet ends in the chain
    for (int t = 16; t <= 96; t += 16) {
        std::string p;
        // Rider 1's stamp lags 4 ticks behind rider 0's, so the two slots are checked at different
        // ticks.
        for (int k = 0; k < 2; ++k) p += demo_chain::record(k, t - 4 * k, (const std::uint8_t *)frame.data());
        c.packet(DEMO_STATES, t, p);
        states_end.push_back(c.bytes.size());
        c.packet(DEMO_TEXT, t, "chat");
        // A text packet and an erosion packet follow each tick's states, so the cuts fall inside
        // packets of every type.
        c.packet(DEMO_ERODE, t, std::string(20, '\x11'));
    }
    const std::string head = head2;
    const std::string whole = head + c.bytes;
    // head2's extra line must be stepped over for the chain to start exactly where it was
    // appended.
    ASSERT_EQ(demo_head_bytes(whole, 2), head.size());
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        write_demo(whole.substr(0, cut));
        history_clear();
        const int opened = open();
        // A whole head opens, however little of the chain follows it.
        if (cut >= head.size()) { ASSERT_EQ(opened, 1); }
        if (!opened) continue;
        map(2);
        // Steps of 8 from 0 to 112 pass every packet tick up to 96.
        for (tick_count = 0; tick_count < 120; tick_count += 8) demo_play_tick();
        // Every packet the cut left whole played, with its frames as recorded; nothing of the
        // cut one did.
        int whole_packets = 0;
        for (std::size_t i = 0; i < states_end.size(); ++i) {
            const int t = 16 + 16 * (int)i;
            // A packet counts only when its last byte lies within the cut.
            const bool kept = head.size() + states_end[i] <= cut;
            whole_packets += kept;
            EXPECT_EQ(stored(1, t), kept ? frame : "") << "tick " << t;
            EXPECT_EQ(stored(2, t - 4), kept ? frame : "") << "tick " << t - 4;
        }
        EXPECT_EQ(stored_count(1), whole_packets);
        EXPECT_EQ(stored_count(2), whole_packets);
        // Seeking forward and then back on a cut file must still succeed.
        EXPECT_EQ(demo_play_seek(40), 1);
        demo_play_tick();
        EXPECT_EQ(demo_play_seek(0), 1);
        demo_play_tick();
        demo_play_close();
    }
    erode_queue_reset();
}

}   // namespace
