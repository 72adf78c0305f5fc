// The robot race report's totals: a robot the finish caught a lap down is not a finisher.
#include "tools/race_totals.h"
#include <gtest/gtest.h>

// Each rider is written as {flag, laps, end tick}, with -1 for no end tick; an expected -1 means
// no winner, no last end or no lapped ratio.
TEST(RaceTotals, LappedRobotsAreCountedApart)
{
    using race_totals::rider;
    struct Case {
        const char *name;
        std::vector<rider> riders;
        // The winner is a rider index: "the last gate missed" expects 1, because rider 0 has no
        // end tick.
        int laps, finished, lapped, winner, last_end;
        // In "one a lap down", 2.4 equals (1300 - 100) ticks for one lap over (1100 - 100) ticks
        // for two.
        double slowest_lapped_x;
    };
    // The gate drops at tick 100; two laps.
    const Case cases[] = {
        {"all the distance", {{true, 2, 1100}, {true, 2, 1400}, {true, 2, 1200}}, 2, 3, 0, 0, 1400, -1},
        {"one a lap down", {{true, 2, 1100}, {true, 1, 1300}, {true, 2, 1200}}, 2, 2, 1, 0, 1200, 2.4},
        {"lapped and riding on", {{true, 2, 1100}, {false, 1, 700}, {false, 0, -1}}, 2, 1, 0, 0, 1100, -1},
        {"the last gate missed", {{true, 2, -1}, {true, 2, 1300}}, 2, 2, 0, 1, 1300, -1},
        {"nobody finished", {{false, 1, 700}}, 2, 0, 0, -1, -1, -1},
        {"no winner, one lapped", {{true, 1, 700}}, 2, 0, 1, -1, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The third argument is the gate's drop tick.
        const race_totals::totals t = race_totals::tally(c.riders, c.laps, 100);
        EXPECT_EQ(t.finished, c.finished);
        EXPECT_EQ(t.lapped, c.lapped);
        EXPECT_EQ(t.winner, c.winner);
        EXPECT_EQ(t.last_end, c.last_end);
        EXPECT_NEAR(t.slowest_lapped_x, c.slowest_lapped_x, 1e-9);
    }
}
