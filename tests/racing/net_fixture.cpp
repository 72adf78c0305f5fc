/*
 * Builds the looped-back race each network test starts from: a fake microsecond clock, a one-track
 * home with track t/a loaded, and a race server open on the loopback. Time moves only when a test
 * moves it. step() pumps the client, runs a race tick once the server's ticks have begun and a
 * track is loaded, then lets the server answer at the new fake time. run_until() and racing()
 * repeat that step until a condition holds. TearDown resets the client before closing the server,
 * and closes the world last.
 */
#include "net_fixture.h"
#include "racing/net_print.h"

#include <cstring>

#include "bike/bike_create.h"
#include "bike/bike_record.h"
#include "data/console.h"
#include "platform/clock.h"
#include "racing/headless_race.h"
#include "racing/net_client.h"
#include "racing/net_reliable.h"
#include "racing/race.h"
#include "racing/race_state.h"
#include "shell/globals.h"
#include "shell/setup.h"
#include "shell/run_records.h"
#include "terrain/field.h"

namespace {

// Fake clock in microseconds; SetUp starts it at 1e9 and step() and advance() are the only things
// that move it.
std::int64_t g_us;
std::int64_t fake_clock(void) { return g_us; }

}   // namespace

double net_test_now(void) { return g_us * 1e-6; }

// Walks the console ring backwards from the slot before write_index, wrapping through
// CONSOLE_LINES, and matches text as a prefix with its one trailing newline dropped, so
// "Disconnected" and "Disconnected\n" both match the line "Disconnected\n".
bool console_has(const std::string &text, int last)
{
    std::string want = text;
    if (!want.empty() && want.back() == '\n') want.pop_back();
    for (int i = 1; i <= last; ++i) {
        const char *line = g_console.lines[(g_console.write_index - i + CONSOLE_LINES) % CONSOLE_LINES];
        if (!strncmp(line, want.c_str(), want.size())) return true;
    }
    return false;
}

void NetRace::SetUp()
{
    TrackHome::SetUp();
    net_print_reset();
    ground("t/a");
    write("t/a/desc", "Alpha\n");
    write("t/a/timing_gates", "startinggate:\n[40 0 40] 0\n[60 0 40] 0\n[80 0 40] 0\n"
                              "checkpoints:\n4 [200 0 200] [4 0 0]\n4 [240 0 200] [4 0 0]\n"
                              "firstlap:\n0 1\nnormallap:\n0 1\n");
    ASSERT_GE(scan_tracks(), 1);
    race_world_open();
    bike_resources_set(&race_bare_bikes);
    setup_init();
    console_clear();
    // The clock is set and handed to the timer before the server opens, so every time stamp the
    // client and server take comes from g_us.
    g_us = 1000000000;
    kubl_time_set_source(fake_clock);
    net_socket = -1;
    tick_count = 0;
    track_name = nullptr;
    ASSERT_TRUE(track_choice_select("t/a"));
    // The server names the track with the digest the loader gives it.
    ASSERT_TRUE(load("t/a"));
    memcpy(server.digest, track_digest, 20);
    server.track = "t/a";
    server.time_limit = 11520;
    fixed_files_flag = 1;
    g_options.fake_lag = 0;
    g_options.fake_loss = 0;
    g_options.password = nullptr;
    ASSERT_TRUE(race_server_open(&server));
}

void NetRace::TearDown()
{
    // The client is reset before the server closes, so no pending send is left addressed to a port
    // that is gone.
    net_client_reset(nullptr);
    net_slot_info_clear();
    race_server_close(&server);
    kubl_time_set_source(nullptr);
    race_world_close();
    TrackHome::TearDown();
}

void NetRace::connect()
{
    const std::string address = "127.0.0.1:" + std::to_string(server.port);
    net_set_connect_address(address.c_str());
}

void NetRace::advance(double seconds) { g_us += (std::int64_t)(seconds * 1e6); }

void NetRace::step()
{
    net_update();
    if (server_tick > 0 && race_track_loaded()) race_step();
    race_server_poll(&server, net_test_now());
    // 7813 µs is 1e6/128 rounded up, so each step moves the clock by about 1/128 s.
    g_us += 7813;
    ++steps;
}

bool NetRace::run_until(const std::function<bool()> &done, int max_ticks)
{
    for (int i = 0; i < max_ticks; ++i) {
        if (done()) return true;
        step();
    }
    // The condition is checked once more after the last step, so a condition met on that final
    // step still counts.
    return done();
}

bool NetRace::racing()
{
    connect();
    return run_until([] { return net_client.client_state == CLIENT_RACING; });
}
