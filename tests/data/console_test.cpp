/*
 * Checks the console's ring of lines and how it relates to the log. A stored line is cut to 127
 * characters while the log keeps the whole text, and a colour escape in the text gets a reset
 * appended in the log. A note shows on screen only at debug level 1, the ring wraps after 1000
 * lines, and visible lines expire over time. Before and after each test the fixture clears the
 * console, sets message_lines to 5 and frame_clock to 0.
 */
#include <gtest/gtest.h>
#include "data/console.h"
#include "platform/command_line.h"
#include "data_fixture.h"
#include <string>

namespace {
struct ConsoleRing : testing::Test {
    void SetUp() override
    {
        console_clear();
        message_lines = 5;
        frame_clock = 0;
    }
    // Repeating SetUp keeps the changed globals from reaching other tests.
    void TearDown() override { SetUp(); }
};
} // namespace

TEST_F(ConsoleRing, StoresCutLinesAndLogsWholeText)
{
    std::string long_text = "long:" + std::string(295, 'x');
    struct Case {
        std::string text, stored, logged;
    } cases[] = {
        {long_text, long_text.substr(0, 127), long_text + "\n"},
        {"ends in newline\n", "ends in newline\n", "ends in newline\n"},
        {"\033[31mred\033[0m alert", "\033[31mred\033[0m alert", "\033[31mred\033[0m alert\033[0m\n"},
        {"\033[32mgreen line\n", "\033[32mgreen line\n", "\033[32mgreen line\n\033[0m"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        // The slot is read before printing because console_print advances write_index.
        int line = g_console.write_index;
        console_print(c.text.c_str());
        EXPECT_EQ(std::string(g_console.lines[line]), c.stored);
        EXPECT_NE(test_log_text().find("] " + c.logged), std::string::npos);
    }
}

// A note on the game's workings goes into the log only, unless the player asked for --debug:
// then it is a console line like any other, shown on the HUD.
TEST_F(ConsoleRing, NotesReachTheScreenOnlyWithDebug)
{
    const int saved = g_options.debug_level;
    for (int debug : {0, 1}) {
        SCOPED_TRACE(debug);
        console_clear();
        g_options.debug_level = debug;
        std::string text = "3 MB texture memory used, debug " + std::to_string(debug);
        console_note(text.c_str());
        EXPECT_NE(test_log_text().find("] " + text + "\n"), std::string::npos);
        // At debug 0 the note takes no slot: both counts stay 0. At debug 1 both counts become 1.
        EXPECT_EQ(g_console.visible_count, debug);
        EXPECT_EQ(g_console.write_index, debug);
    }
    g_options.debug_level = saved;
}

TEST_F(ConsoleRing, WrapsAfterAThousandLines)
{
    char text[32];
    for (int i = 1; i <= 1001; ++i) {
        snprintf(text, sizeof text, "message %d", i);
        console_print(text);
    }
    // 1001 lines in 1000 slots: "message 1001" overwrites slot 0 and write_index moves on to 1.
    EXPECT_EQ(g_console.write_index, 1);
    EXPECT_STREQ(g_console.lines[0], "message 1001");
    EXPECT_STREQ(g_console.lines[1], "message 2");
    EXPECT_STREQ(g_console.lines[999], "message 1000");
}

TEST_F(ConsoleRing, VisibleLinesExpire)
{
    // The burst is stamped at time 10. Six prints still leave only 5 visible, the limit
    // message_lines sets.
    frame_clock = 10;
    for (int i = 0; i < 6; ++i) console_print("burst");
    EXPECT_EQ(g_console.visible_count, 5);

    // Whole for 2 s after the last message, then one line every 5 s.
    struct Step { double now; int visible; } steps[] = {
        {11.9, 5}, {12.0, 5}, {12.1, 4}, {17.0, 4}, {17.2, 3}, {22.3, 2}, {27.4, 1}, {32.5, 0}, {99, 0},
    };
    for (const Step &s : steps) {
        console_expire(s.now);
        EXPECT_EQ(g_console.visible_count, s.visible) << "at " << s.now;
    }

    // With message_lines at 0, console_print returns 0 and the text goes to the log only.
    message_lines = 0;
    EXPECT_EQ(console_print("logged, never shown"), 0);
}
