// The teleport line of replayed riders: not for the step from a rider's first state (it has
// nothing before it to compare with), then a few per rider and race, each rider on its own.
#include "demo_fixture.h"
#include "platform/log_capture.h"

#include <cstring>
#include <regex>

#include "bike/frame.h"
#include "data/console.h"
#include "racing/net_print.h"
#include "racing/state_history.h"

namespace {

struct TeleportLine : DemoField {
    // A state of the rider at x, stored for tick t, and the rider posed at t.
    void state(bike *b, int slot, int t, float x)
    {
        dBodySetPosition(b->bodies[BODY_FRAME], x, 3, 20);
        std::uint8_t f[BIKE_FRAME_BYTES];
        bike_pack_frame(b, f);
        add_state_to_history(slot, f, t);
        history_pose_rider(slot, t);
    }
};

int lines(const std::string &text, const std::string &pattern)
{
    const std::regex re(pattern);
    return (int)std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
}

TEST_F(TeleportLine, NotForTheFirstStateThenAFewPerRiderAndRace)
{
    LogCapture log("teleport");
    net_print_reset();   // the lines are bounded with the network's; earlier tests used some
    bike *a = rider(1, CONTROLLER_REMOTE, 10, 20);
    bike *b = rider(2, CONTROLLER_REMOTE, 40, 20);
    a->simulated_weight = b->simulated_weight = 0;
    history_clear();
    // Each rider joins somewhere else and its next state is at the gate, 190 ft on in a tick.
    state(a, 1, 100, 10);
    state(a, 1, 101, 200);
    state(b, 2, 100, 40);
    state(b, 2, 101, 230);
    EXPECT_EQ(lines(log.text(), "frames jump"), 0) << log.text();
    // Then rider 1 jumps back and forth, rider 2 once.
    for (int t = 102; t < 112; ++t) state(a, 1, t, t % 2 ? 200 : 10);
    state(b, 2, 102, 40);
    const std::string text = log.text();
    EXPECT_EQ(lines(text, "Rider 1's frames jump at [0-9]+ ft/s: taken as a teleport\n"), 3) << text;
    EXPECT_EQ(lines(text, "Rider 1: later teleports in this race are not logged\n"), 1) << text;
    EXPECT_EQ(lines(text, "Rider 2's frames jump at [0-9]+ ft/s: taken as a teleport\n"), 1) << text;
    // A new race counts afresh.
    history_clear();
    state(a, 1, 200, 10);
    state(a, 1, 201, 200);
    state(a, 1, 202, 10);
    EXPECT_EQ(lines(log.text(), "Rider 1's frames jump"), 4);
    // Race after race of jumps (a field of them) leaves the network's next complaint its room.
    for (int race = 0; race < 8; ++race) {
        history_clear();
        for (int t = 300 + race * 20; t < 310 + race * 20; ++t) state(a, 1, t, t % 2 ? 200 : 10);
    }
    console_clear();
    net_print("Server is full\n");
    int said = 0;
    for (int i = 0; i < CONSOLE_LINES; ++i) said += !strncmp(g_console.lines[i], "Server is full", 14);
    EXPECT_EQ(said, 1);
}

}   // namespace
