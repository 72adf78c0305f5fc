// Online results from the other riders' gate crossings: what a crossing may name, who finishes
// where whenever word of the winner comes, and results that stand once final or are made
// again when a quiet rider turns out to be racing still.
#include "timing_fixture.h"

#include <string>

#include "bike/setters.h"
#include "racing/net_client.h"
#include "racing/net_protocol.h"
#include "racing/standings.h"
#include "racing/state_history.h"

namespace {

// Laps end at gates 1 (lap 1) and 4 (lap 2, the finish). Slot 0 is ours; 1 and 2 the others'.
struct NetResults : TimingField {
    bike *own = nullptr, *one = nullptr, *two = nullptr;

    void SetUp() override
    {
        TimingField::SetUp();
        net_client_reset(nullptr);
        net_client.race = 3;
        net_client.local_slot = 0;
        net_socket = 1 << 20;   // online, never read
        race_slot = 0;          // ours is in the line-up
        own = rider(0, CONTROLLER_LOCAL, 40, 60);
        one = rider(1, CONTROLLER_REMOTE, 40, 60);
        two = rider(2, CONTROLLER_REMOTE, 40, 60);
        strcpy(own->number_text, "11");
        strcpy(one->number_text, "22");
        strcpy(two->number_text, "33");
        history_clear();
        for (int s = 0; s < 3; ++s) last_state_heard[s] = last_state_tick[s] = 0;
        tick_count = 100;
    }
    void TearDown() override
    {
        net_socket = -1;
        race_slot = NET_SLOTS;
        for (int s = 0; s < 3; ++s) last_state_heard[s] = last_state_tick[s] = 0;
        net_client_reset(nullptr);
        TimingField::TearDown();
    }
    // A kind-21 message of the server: one crossing of that rider.
    static void crossing(uint32_t slot, uint32_t gate, uint32_t at_tick, uint32_t race = 3)
    {
        std::string d = std::string(1, (char)NET_RELIABLE) + std::string(4, '\0') + (char)NET_KIND_GATES;
        for (uint32_t v : {race, 1u, slot, gate, at_tick}) {
            unsigned char b[4];
            net_put_u32(b, v);
            d.append((const char *)b, 4);
        }
        net_handle_reliable((const unsigned char *)d.data(), (int)d.size());
    }
    // Our rider passes gates 0.. at those ticks, as the gate passing leaves him.
    void ride(bike *b, std::initializer_list<int> ticks)
    {
        times(b, ticks);
        b->finished = bike_get_current_lap(b) >= race_laps;
    }
    // Our tick count moves on to t with the remote riders' states still coming, or not.
    void at(int t, bool states_come)
    {
        tick_count = t;
        for (int s = 1; s < 3; ++s)
            if (states_come) last_state_heard[s] = t;
    }
    std::string results_without_date() const
    {
        std::string got = read("results.txt");
        const size_t date = got.find("|Date=");
        if (date != std::string::npos) got.erase(date + 6, got.find("\r\n") - date - 6);
        return got;
    }
    // The laps column of a rider's row in "results.txt"; -1 when he has no row.
    int laps_in_results(const char *number) const
    {
        const std::string got = read("results.txt");
        char head[16];
        snprintf(head, sizeof head, "\n%4s | ", number);
        const size_t at = got.find(head);
        if (at == std::string::npos) return -1;
        const size_t bar = got.find('|', got.find('|', at + 6) + 1);
        return atoi(got.c_str() + bar + 1);
    }
};

TEST_F(NetResults, CrossingsAreBoundedLikeEveryTick)
{
    struct Case { const char *name; uint32_t gate, at_tick, race; bool taken; };
    const Case cases[] = {
        {"the first gate", 0, 200, 3, true},
        {"the finish", 4, 900, 3, true},
        {"past the race's last gate", 5, 900, 3, false},
        {"a gate no race reaches (4 MB of times)", (1u << 20) - 1, 900, 3, false},
        {"a tick past the clock's range", 1, 0x80000000u, 3, false},
        {"the highest tick taken", 1, NET_TICK_MAX - 1, 3, true},
        {"another race", 1, 300, 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bike_set_gate_index(one, 0);
        one->finished = 0;
        crossing(1, c.gate, c.at_tick, c.race);
        EXPECT_EQ(bike_get_gate_index(one), c.taken ? (int)c.gate + 1 : 0);
        EXPECT_EQ(bike_get_gate_time(one, (int)c.gate), c.taken ? (int)c.at_tick : -1);
        EXPECT_LE(one->gate_times.count, 5);
    }
}

TEST_F(NetResults, EachRiderFinishesAtHisFirstLapEndAfterTheWinner)
{
    // Ours wins at 500. Rider 22 ends lap 1 at 450, before the winner, and lap 2 at 900.
    // Rider 33 is first through a gate after the winner's finish: his lap 1 ends at 900; his
    // game, not yet told of the winner, rode on (gates 2 and 3), which the others do not take.
    ride(own, {100, 200, 300, 400, 500});
    at(600, true);
    for (int g = 0; g < 2; ++g) crossing(1, (uint32_t)g, (uint32_t)(350 + 100 * g));
    crossing(2, 0, 700);
    EXPECT_EQ(bike_update_finished(two), 0);   // no lap completed: he rides on to its end
    for (int g = 2; g < 5; ++g) crossing(1, (uint32_t)g, (uint32_t)(500 + 100 * g));
    crossing(2, 1, 900);
    crossing(2, 2, 950);
    crossing(2, 3, 990);
    EXPECT_EQ(bike_get_gate_index(two), 2);
    at(1000, false);
    standings_update();
    ASSERT_EQ(results_final, 1);
    EXPECT_EQ(laps_in_results("11"), 2);
    EXPECT_EQ(laps_in_results("22"), 2);
    EXPECT_EQ(laps_in_results("33"), 1);
}

TEST_F(NetResults, AFinishedRaceTakesNoRestartedGame)
{
    ride(own, {100, 200, 300, 400, 500});
    at(600, true);
    for (int g = 0; g < 5; ++g) crossing(1, (uint32_t)g, (uint32_t)(110 + 100 * g));
    crossing(2, 0, 300);
    crossing(2, 1, 650);
    at(2000, false);
    standings_update();
    ASSERT_EQ(results_final, 1);
    const std::string closed = results_without_date();
    ASSERT_NE(closed.find("  22 |"), std::string::npos) << closed;

    // Rider 22's game died and came back: it rides the race again from the gate. Rider 33's
    // crossing after his finish, and one of a game of his started again.
    at(3000, true);
    crossing(1, 0, 2900);
    crossing(1, 1, 2990);
    crossing(2, 2, 2995);
    crossing(2, 0, 2999);
    EXPECT_EQ(bike_get_gate_index(one), 5);
    EXPECT_EQ(bike_get_gate_time(one, 0), 110);
    EXPECT_EQ(bike_get_gate_index(two), 2);
    EXPECT_EQ(results_final, 1);
    EXPECT_EQ(results_without_date(), closed);
}

TEST_F(NetResults, ResultsClosedWhileARiderWasQuietAreMadeAgain)
{
    // Rider 22's game hangs after his first gate; ours finishes and the race closes without
    // him. His crossings come once his game goes on: he won, at 480.
    crossing(1, 0, 150);
    ride(own, {100, 200, 300, 400, 500});
    at(900, false);
    standings_update();
    ASSERT_EQ(results_final, 1);
    EXPECT_EQ(laps_in_results("22"), -1);
    EXPECT_EQ(laps_in_results("11"), 2);

    at(1000, false);
    crossing(1, 1, 300);
    EXPECT_EQ(results_final, 0);   // racing again: his crossings come
    for (int g = 2; g < 5; ++g) crossing(1, (uint32_t)g, (uint32_t)(420 + 30 * (g - 2)));
    EXPECT_EQ(results_final, 1);
    EXPECT_EQ(laps_in_results("22"), 2);
    EXPECT_EQ(laps_in_results("11"), 2);
    const std::string got = read("results.txt");
    EXPECT_LT(got.find("\n  22 |"), got.find("\n  11 |")) << got;
}

}   // namespace
