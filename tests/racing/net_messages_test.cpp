// The server's reliable messages and command texts as the client takes them: erosion for our
// race only, the "erode" strength rule, the hide thresholds and the no-arcade rule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/console.h"
#include "racing/net_client.h"
#include "racing/demo.h"
#include "racing/net_menu.h"
#include "racing/race.h"
#include "racing/race_state.h"
#include "terrain/erosion.h"

namespace {

bool last_line_is(const char *text)
{
    return std::string(g_console.lines[(g_console.write_index + CONSOLE_LINES - 1) % CONSOLE_LINES]) == text;
}

struct NetMessages : ::testing::Test {
    void SetUp() override
    {
        net_client_reset(nullptr);
        net_client.race = 3;
        erode_queue_reset();
        console_clear();
    }
    void TearDown() override
    {
        net_client_reset(nullptr);
        erode_queue_reset();
        erode_level = 0;
    }
};

TEST_F(NetMessages, ErosionOnlyForOurRace)
{
    for (uint32_t race : {4u, 3u}) {
        std::string d = std::string(1, (char)17) + std::string(4, '\0') + (char)NET_KIND_ERODE;
        unsigned char id[4];
        net_put_u32(id, race);
        d.append((const char *)id, 4);
        d += '\1';                       // one point
        d.append(16, '\x10');
        net_handle_reliable((const unsigned char *)d.c_str(), (int)d.size());
        EXPECT_EQ(erode_queue.queue_count, race == 3 ? 1 : 0) << race;
    }
}

TEST_F(NetMessages, ServerCommands)
{
    struct Case {
        const char *text;
        int level_before, level_after;
        const char *printed;   // the console's last line, or null when nothing was printed
    };
    const Case cases[] = {
        {"erode 3 0", -1, 0, nullptr},       // no strength yet: only set to 0
        {"erode 3 512", -1, 512, nullptr},
        {"erode 3 2147483647", -1, DEMO_ERODE_MAX, nullptr},   // no stronger than a demo's
        {"erode 3 102401", 0, DEMO_ERODE_MAX, nullptr},
        {"erode 3 102400", 0, 102400, nullptr},
        {"erode 3 0", 200, 0, nullptr},
        {"erode 4 512", 7, 7, nullptr},      // another race
        {"erode 3", 7, 7, "Malformed erode command received"},
        {"erodex", 7, 7, "Malformed erode command received"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        console_clear();
        erode_level = c.level_before;
        net_server_command(c.text);
        EXPECT_EQ(erode_level, c.level_after);
        if (c.printed) { EXPECT_TRUE(last_line_is(c.printed)); }
        else { EXPECT_TRUE(last_line_is("")); }
    }

    net_server_command("off_course_bias 4.5");
    net_server_command("off_course_scale nan");
    net_server_command("off_course_scale inf");
    EXPECT_FLOAT_EQ(off_course_bias, 4.5f);
    EXPECT_FLOAT_EQ(off_course_scale, 1.5f);

    EXPECT_EQ(net_no_arcade_rule(), 0);
    net_server_command("no_arcade please");   // only the whole text counts
    EXPECT_EQ(net_no_arcade_rule(), 0);
    net_server_command("no_arcade");
    EXPECT_EQ(net_no_arcade_rule(), 1);
    net_client_reset(nullptr);
    EXPECT_EQ(net_no_arcade_rule(), 0);
    EXPECT_FLOAT_EQ(off_course_bias, 10.0f);
}

}   // namespace

// What the Multiplayer page says of the connection: the player sees it with the page open,
// where the HUD's messages are not drawn.
TEST_F(NetMessages, MultiplayerPageStateLine)
{
    struct Case { int socket, state; double quiet; const char *want; } cases[] = {
        {-1, CLIENT_CONNECTING, 0, ""},
        {7, CLIENT_CONNECTING, 1, "Contacting server"},
        {7, CLIENT_CONNECTING, NET_SILENCE_SECONDS + 1, "No answer from localhost:19800 - still trying"},
        {7, CLIENT_RACING, 1, "Connected"},
        {7, CLIENT_READY, 12.5, "Server silent for 12 seconds"},
        {7, CLIENT_DISCONNECTING, 0, "Disconnecting"},
    };
    const int saved_socket = net_socket;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        snprintf(net_client.connect_address, sizeof net_client.connect_address, "localhost:19800");
        net_socket = c.socket;
        net_client.client_state = c.state;
        net_client.last_heard = net_now() - c.quiet;
        char text[160];
        menu_net_state_text(text, (int)sizeof text);
        EXPECT_STREQ(text, c.want);
    }
    net_socket = saved_socket;
}

// A reconnect starts from a fresh record: whatever the last connection learnt is gone, however
// the record grows; only the fake lag and loss, taken from the options, stay.
TEST_F(NetMessages, ResetForgetsTheConnectionAndKeepsTheConfiguration)
{
    net_set_fake(0.25, 10);
    net_client.connection = 9;
    net_client.highest_server_tick = 500;
    net_client.sync_tick = 400;
    net_client.sync_time = 12.5;
    net_client.server_digest[0] = 0xAB;
    net_client.last_info_slot = 4;
    net_client.no_arcade = 1;
    net_client.send_ready = 1;
    net_client.next_part_time = 99;
    net_client.value = 13;
    net_client_reset("127.0.0.1");
    EXPECT_STREQ(net_client.connect_address, "127.0.0.1");
    EXPECT_EQ(net_client.client_state, CLIENT_CONNECTING);
    EXPECT_EQ(net_client.race, 0u);
    EXPECT_EQ(net_client.connection, 0u);
    EXPECT_EQ(net_client.highest_server_tick, 0u);
    EXPECT_EQ(net_client.sync_tick, 0u);
    EXPECT_EQ(net_client.sync_time, 0);
    EXPECT_EQ(net_client.server_digest[0], 0);
    EXPECT_EQ(net_client.local_slot, (uint32_t)NET_SLOTS);
    EXPECT_EQ(net_client.last_info_slot, (uint32_t)NET_SLOTS);
    EXPECT_EQ(net_client.no_arcade, 0);
    EXPECT_EQ(net_client.send_ready, 0);
    EXPECT_EQ(net_client.next_part_time, 0);
    EXPECT_EQ(net_client.value, 0u);
    EXPECT_EQ(net_client.fake_lag, 0.25);
    EXPECT_EQ(net_client.fake_loss, 10);
    net_set_fake(0, 0);
}
