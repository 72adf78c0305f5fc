// The bounds on the network's lines over long floods: a few lines however long a flood lasts,
// every line either said or counted, and a server's chat line said whatever the complaints did.
#include "racing/net_print.h"
#include "data/console.h"
#include "platform/clock.h"
#include "platform/game_constants.h"
#include "platform/log_capture.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::int64_t g_us;
std::int64_t fake_clock(void) { return g_us; }

struct NetPrint : ::testing::Test {
    void SetUp() override
    {
        g_us = 5000000;
        kubl_time_set_source(fake_clock);
        net_print_reset();
        console_clear();
    }
    void TearDown() override
    {
        net_print_reset();
        kubl_time_set_source(nullptr);
    }
    static void advance(double seconds) { g_us += (std::int64_t)(seconds * 1e6); }
};

struct console_tally {
    int  lines = 0;     // every line in the ring
    int  counts = 0;    // of them, the counts of lines left out
    long counted = 0;   // the lines those counts say were left out
    int  starting(const char *text) const
    {
        int n = 0;
        for (int i = 0; i < CONSOLE_LINES; ++i) n += !strncmp(g_console.lines[i], text, strlen(text));
        return n;
    }
};

console_tally tally(void)
{
    console_tally t;
    for (int i = 0; i < CONSOLE_LINES; ++i) {
        const char *line = g_console.lines[i];
        if (!line[0]) continue;
        ++t.lines;
        int n;
        if (sscanf(line, "(%d more ", &n) == 1 && strstr(line, " left out)")) ++t.counts, t.counted += n;
    }
    return t;
}

// Ten minutes of 20 lines every tenth of a second (120,000 lines), as a server's flood comes in
// between the client's updates, or of 20 every five seconds: a few dozen lines in all, and each
// line of the flood either said or counted, the last counts when the connection ends.
TEST_F(NetPrint, ALongFloodAddsAFewLinesAndCountsEveryOne)
{
    struct flood_case {
        const char *name;
        int         distinct;   // 0: the same line each time; else every line its own
        int         every;      // tenths of a second between two twenties
        int         most_lines;
    };
    const flood_case cases[] = {
        {"the same complaint", 0, 1, 30},
        {"the same complaint in bursts", 0, 50, 30},
        {"lines that all differ", 1, 1, 60},
    };
    for (const flood_case &c : cases) {
        SCOPED_TRACE(c.name);
        net_print_reset();
        console_clear();
        int sent = 0;
        for (int step = 0; step < 6000; ++step) {
            for (int i = 0; i < 20 && step % c.every == 0; ++i, ++sent)
                net_print(c.distinct ? ("Rider " + std::to_string(sent) + " jumps").c_str() : "Server is full\n");
            net_print_settle();
            advance(0.1);
        }
        const console_tally during = tally();
        EXPECT_GT(during.counts, 4) << "counts are said as the flood goes on";
        net_print_reset();
        const console_tally t = tally();
        EXPECT_LE(t.lines, c.most_lines);
        const int shown = t.starting(c.distinct ? "Rider " : "Server is full");
        EXPECT_EQ(shown + t.counted, sent);
    }
}

// A flood of complaints, and of one chat line repeated, takes no room from the server's next,
// different chat line: the player reads it at once.
TEST_F(NetPrint, AChatLineIsSaidAfterAFlood)
{
    for (int step = 0; step < 300; ++step) {
        for (int i = 0; i < 10; ++i) {
            net_print("Server is full\n");
            net_print(("Rider " + std::to_string(step * 10 + i) + " jumps").c_str());
            net_print_text("the same chat line");
        }
        net_print_settle();
        advance(0.1);
    }
    console_clear();
    net_print_text("flood ends");
    EXPECT_EQ(tally().starting("flood ends"), 1);
    // A server that floods with chat lines that all differ is bounded as the complaints are.
    console_clear();
    for (int i = 0; i < 100; ++i) net_print_text(("chat " + std::to_string(i)).c_str());
    EXPECT_LT(tally().starting("chat "), NET_PRINT_BURST);
}

// A line-up of 159 riders, each bike acknowledged with a line of its own, leaves the network's
// next complaint and the riders' jumps their room: after a line-up that large the wild server
// tick went unsaid.
TEST_F(NetPrint, ALineUpLeavesTheComplaintsAndJumpsTheirRoom)
{
    for (int slot = 1; slot < RIDER_SLOTS; ++slot) {
        net_print_lineup(("Sending bike acknowledgment " + std::to_string(slot) + "\n").c_str());
        if (slot % 20 == 0) net_print_settle();
        advance(0.01);
    }
    EXPECT_GE(tally().starting("Sending bike acknowledgment "), 3);
    net_print("Server tick 300000000 is ahead of its clock: not taken");
    EXPECT_EQ(tally().starting("Server tick 300000000"), 1);
    LogCapture log("lineup");
    net_log_rider("Rider 3's frames jump at 540 ft/s: taken as a teleport");
    EXPECT_TRUE(log.has("Rider 3's frames jump"));
}

}   // namespace
