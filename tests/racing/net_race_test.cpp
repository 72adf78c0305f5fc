// The network client against the loopback race server: the handshake to racing with two remote
// riders, every way the connection ends, messages and files both ways, and a poor connection.
#include <gtest/gtest.h>

#include <cstring>

#include "bike/bike.h"
#include "bike/bike_record.h"
#include "bike/setters.h"
#include "data/console.h"
#include "data/stream.h"
#include "net_fixture.h"
#include "platform/log_capture.h"
#include "racing/net.h"
#include "racing/net_client.h"
#include "racing/net_print.h"
#include "racing/race.h"
#include "racing/race_state.h"
#include "racing/state_history.h"
#include "shell/setup.h"

namespace {

// Counts the captured datagrams whose first byte is type. The cast to unsigned char lets types
// above 127 compare. The full-server test counts type 0 as the connects resent each second.
int count_type(const race_server &s, int type)
{
    int n = 0;
    for (const std::string &d : s.captured) n += (unsigned char)d[0] == type;
    return n;
}

TEST_F(NetRace, HandshakeToRacingWithTwoRemoteRiders)
{
    ASSERT_TRUE(racing());
    for (const char *line : {"Contacting server", "Sending client info", "Sending track acknowledgment",
                             "Sending bike acknowledgment 1", "Sending bike acknowledgment 5", "2 minutes + 3 laps"})
        EXPECT_TRUE(console_has(line)) << line;
    EXPECT_EQ(local_slot, 2);
    EXPECT_EQ(race_slot, 0);
    EXPECT_EQ(controller_kind[2], CONTROLLER_LOCAL);
    EXPECT_EQ(net_slot_info[1].participant, PARTICIPANT_REMOTE);
    EXPECT_STREQ(net_slot_info[5].name, "Remote 5");
    EXPECT_STREQ(rider_names[5], "Remote 5");

    // The bike acknowledgments report the slots in the order they were taken.
    std::vector<uint32_t> acked;
    // Resends carry the same slot at byte 13, so only a repeat of the slot just pushed is dropped.
    // For example, captured slots 1, 1, 5 give {1, 5}.
    for (const std::string &d : server.captured)
        if (d[0] == 7 && (acked.empty() || acked.back() != net_get_u32((const unsigned char *)d.data() + 13)))
            acked.push_back(net_get_u32((const unsigned char *)d.data() + 13));
    EXPECT_EQ(acked, (std::vector<uint32_t>{1, 5}));

    // Waits until the server has had 8 state records from the client and a state for slot 5 has
    // arrived, so both remote slots have bikes to check.
    ASSERT_TRUE(run_until([&] { return server.client_states >= 8 && last_state_tick[5] > 0; }, 400));
    for (int slot : {1, 5}) {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(bike_slot_table[slot]);
        EXPECT_EQ(controller_kind[slot], CONTROLLER_REMOTE);
        EXPECT_EQ(state_history[slot].stamps[state_history[slot].newest], last_state_tick[slot]);
        EXPECT_EQ(net_round_trip_ticks(slot), 5);
    }
    EXPECT_EQ(last_state_tick[2], 0);   // our own record is not taken
    // Every state the client sends is stamped with a multiple of 4, and consecutive stamps differ
    // by exactly 4, so no send was skipped or doubled.
    for (size_t i = 0; i < server.state_ticks.size(); ++i) {
        EXPECT_EQ(server.state_ticks[i] % 4, 0u);
        if (i) { EXPECT_EQ(server.state_ticks[i] - server.state_ticks[i - 1], 4u); }
    }
    EXPECT_GE(net_round_trip_ticks(2), 0);
    EXPECT_GT(server_tick, 0);
}

TEST_F(NetRace, ARiderIsUnderWayOnceHisStatesMoveHim)
{
    LogCapture log("underwaylog");
    ASSERT_TRUE(racing());
    // The made-up riders are the local rider's frame set beside him: while he stands, so do
    // they, wherever their bikes were made before their first states posed them.
    ASSERT_TRUE(run_until([] { return last_state_tick[1] > 0 && last_state_tick[5] > 0; }, 400));
    // The condition is never true, so this runs all 256 steps. It shows that riders who stand
    // still are never logged as under way.
    run_until([] { return false; }, 256);
    EXPECT_FALSE(log.has("is under way")) << log.text();

    // The local rider carried 30 ft on: the others' states follow him.
    bike *own = bike_slot_table[2];
    ASSERT_NE(own, nullptr);
    // Every body of the local bike moves 30 along x. The made-up riders' states follow it, and
    // that is what gets them logged as under way.
    for (dBodyID body : own->bodies) {
        const dReal *p = dBodyGetPosition(body);
        dBodySetPosition(body, p[0] + 30, p[1], p[2]);
    }
    ASSERT_TRUE(run_until([&] { return log.has("Rider 5 (Remote 5) is under way"); }, 400)) << log.text();
    EXPECT_TRUE(log.has("Rider 1 (Remote 1) is under way"));
}

// Each case replaces the server with a fresh one that has the same digest and track and one thing
// changed, then connects. The client must reach DISCONNECTING with that case's message, keep
// sending its disconnect until the server answers, and end with no socket, back in CONNECTING and
// with no race slot.
TEST_F(NetRace, EveryWayTheConnectionFails)
{
    struct Case {
        const char *name;
        std::function<void(race_server &)> set;
        const char *message;
    };
    const Case cases[] = {
        {"unknown track", [](race_server &s) { s.track = "nowhere"; }, "Can't find track 'nowhere'"},
        {"another digest", [](race_server &s) { s.digest[7] ^= 1; },
         "Client track modified - does not match server's track (t/a)"},
        {"another version", [](race_server &s) { s.version = 5; }, "Server version does not match client version"},
        {"wrong password", [](race_server &s) { s.password = "sesame"; }, "Wrong password"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The old server is closed before a default-built one takes its place, so its socket is
        // not left open under the new one.
        race_server_close(&server);
        race_server fresh;
        memcpy(fresh.digest, server.digest, 20);
        fresh.track = "t/a";
        server = fresh;
        c.set(server);
        ASSERT_TRUE(race_server_open(&server));
        console_clear();
        connect();
        ASSERT_TRUE(run_until([] { return net_client.client_state == CLIENT_DISCONNECTING; }, 600));
        EXPECT_TRUE(console_has(c.message));
        // Leaving: the disconnect packet until the server answers it.
        ASSERT_TRUE(run_until([] { return net_socket < 0; }, 400));
        EXPECT_TRUE(server.disconnected);
        EXPECT_TRUE(console_has("Disconnected"));
        EXPECT_FALSE(net_connecting());
        EXPECT_EQ(net_client.client_state, CLIENT_CONNECTING);
        EXPECT_EQ(race_slot, NO_RIDER);
    }
}

TEST_F(NetRace, FullServerIsAskedOnceASecond)
{
    server.full = true;
    connect();
    for (int i = 0; i < 128 * 3; ++i) step();
    EXPECT_TRUE(console_has("Server is full"));
    EXPECT_EQ(net_client.client_state, CLIENT_CONNECTING);
    // 3*128 steps span three seconds; with a full server the connect goes out at 0, 1 and 2 s and
    // never more often.
    EXPECT_EQ(count_type(server, 0), 3);   // at 0, 1 and 2 s
}

TEST_F(NetRace, RedirectBeforeTheAcceptOnly)
{
    race_server second;
    memcpy(second.digest, server.digest, 20);
    second.track = "t/a";
    ASSERT_TRUE(race_server_open(&second));
    server.redirect = "127.0.0.1:" + std::to_string(second.port);
    connect();
    // step() polls only the first server, so the second one is polled here. The 40-step cap bounds
    // the wait for CLIENT_INFO.
    for (int i = 0; i < 40 && net_client.client_state != CLIENT_INFO; ++i) {
        step();
        race_server_poll(&second, net_test_now());
    }
    EXPECT_EQ(count_type(second, 0), 1);
    EXPECT_EQ(net_client.client_state, CLIENT_INFO);
    // Accepted: a redirect now changes nothing.
    const uint32_t nonce = net_client.nonce;
    // A redirect datagram of type 25 that carries the client's own nonce, so only the state it
    // arrives in, already accepted, can make it ignored.
    std::string d = std::string(1, (char)25) + race_server_u32(nonce) + "127.0.0.1:1";
    race_server_send(&second, d, true);
    step();
    EXPECT_NE(net_client.client_state, CLIENT_CONNECTING);
    EXPECT_EQ(net_client.nonce, nonce);
    race_server_close(&second);
}

TEST_F(NetRace, RestartAndLeaving)
{
    ASSERT_TRUE(racing());
    // Type 14 carries the next race number. The wait for race 2 shows the client has taken it and
    // raced again.
    race_server_send(&server, std::string(1, (char)14) + race_server_u32(server.race + 1), true);
    ASSERT_TRUE(run_until([] { return net_client.client_state == CLIENT_RACING && net_client.race == 2; }, 600));
    EXPECT_TRUE(console_has("Sending restart"));
    EXPECT_GE(server.restarts, 1);

    // A type 16 text ends the connection as well as printing: the client goes to DISCONNECTING and
    // closes once the server has answered.
    race_server_send(&server, std::string(1, (char)16) + "Race closed", true);
    step();
    EXPECT_TRUE(console_has("Race closed"));
    EXPECT_EQ(net_client.client_state, CLIENT_DISCONNECTING);
    ASSERT_TRUE(run_until([] { return net_socket < 0; }, 400));
    EXPECT_TRUE(server.disconnected);

    console_clear();
    ASSERT_TRUE(racing());
    // A bare type 15 disconnects at once: after a single step there is no socket and no local
    // rider.
    race_server_send(&server, std::string(1, (char)15), true);
    step();
    EXPECT_TRUE(console_has("Disconnected"));
    EXPECT_EQ(net_socket, -1);
    EXPECT_EQ(local_slot, NO_RIDER);
}

TEST_F(NetRace, ChatGatesAndErosionBothWays)
{
    ASSERT_TRUE(racing());
    net_queue_message(NET_KIND_CHAT, "hello", 5);
    bike *own = bike_slot_table[2];
    bike_record_gate_time(own, 0, 321);
    bike_set_gate_index(own, 1);
    const unsigned char trail[6] = {1, 2, 3, 4, 5, 6};
    net_send_erosion(trail, 6);

    race_server_reliable(&server, NET_KIND_CHAT, "Welcome to the race");
    race_server_reliable(&server, NET_KIND_GATES,
                         race_server_u32(server.race) + race_server_u32(2) + race_server_u32(1) + race_server_u32(0) +
                             race_server_u32(400) + race_server_u32(2) + race_server_u32(0) + race_server_u32(1));
    race_server_reliable(&server, NET_KIND_COMMAND, "knockout 100 200");
    // Setting setup_changed with the number buffer set to "7" makes the client send its rider info
    // again. The check below finds "\n7\n" in it and sees the flag cleared.
    setup_changed = 1;   // the rider changed his number: his info goes out again
    setup_number.buffer[0] = '7', setup_number.buffer[1] = 0;
    // Waits for at least four reliable messages delivered to the server and for the server's own
    // queue to drain, so both directions have settled.
    ASSERT_TRUE(run_until([&] { return server.delivered.size() >= 4 && server.out.empty(); }, 800));

    ASSERT_EQ(server.chat, std::vector<std::string>{"hello"});
    ASSERT_GE(server.delivered.size(), 3u);
    // The erosion was queued at once, the gate message by the next racing tick.
    EXPECT_EQ(server.delivered[1].first, NET_KIND_ERODE);
    // The erosion goes up as a u32 of 1 followed by the six trail bytes unchanged.
    EXPECT_EQ(server.delivered[1].second, race_server_u32(1) + std::string("\1\2\3\4\5\6", 6));
    EXPECT_EQ(server.delivered[2].first, NET_KIND_GATES);
    EXPECT_EQ(server.delivered[2].second, race_server_u32(1) + race_server_u32(0) + race_server_u32(321));

    EXPECT_EQ(server.delivered[3].first, NET_KIND_RIDER_INFO);
    EXPECT_EQ(server.delivered[3].second.back(), '\0');
    EXPECT_NE(server.delivered[3].second.find("\n7\n"), std::string::npos);
    EXPECT_EQ(setup_changed, 0);

    EXPECT_TRUE(console_has("Welcome to the race"));
    EXPECT_EQ(bike_get_gate_index(bike_slot_table[1]), 1);
    EXPECT_EQ(bike_get_gate_time(bike_slot_table[1], 0), 400);
    EXPECT_EQ(bike_get_gate_index(own), 1);   // our own record is left alone
    // The command text "knockout 100 200" lands in server_rules[0] and server_rules[15].
    EXPECT_EQ(server_rules[0], 100);
    EXPECT_EQ(server_rules[15], 200);
}

// The server tells of a new rider in a remote slot mid-race (another player's game in the slot of
// one who left): he rides under his own name, number and bike, from no gate passed. Anything else
// (our own slot, a slot without a bike, another race) is not taken.
TEST_F(NetRace, ANewRiderInARemoteSlotRidesUnderHisOwnInfo)
{
    ASSERT_TRUE(racing());
    ASSERT_TRUE(run_until([] { return last_state_tick[1] > 0; }, 400));
    // This first gets slot 1 to gate index 2, so the reset to gate 0 below shows that the new
    // rider started afresh.
    race_server_reliable(&server, NET_KIND_GATES,
                         race_server_u32(server.race) + race_server_u32(2) + race_server_u32(1) + race_server_u32(0) +
                             race_server_u32(400) + race_server_u32(1) + race_server_u32(1) + race_server_u32(900));
    auto new_rider = [&](uint32_t race, uint32_t slot, const std::string &info) {
        race_server_reliable(&server, NET_KIND_RIDER_INFO, race_server_u32(race) + race_server_u32(slot) + info + '\0');
    };
    // Three infos that must be refused: one for another race, one for our own slot 2, and one for
    // slot 3, which has no bike. None may rename or create anything.
    new_rider(server.race + 1, 1, "kx125||||\n66\nEve");   // another race's
    new_rider(server.race, 2, "kx125||||\n66\nEve");       // our own slot
    new_rider(server.race, 3, "kx125||||\n66\nEve");       // no rider there
    ASSERT_TRUE(run_until([&] { return server.out.empty(); }, 800));
    ASSERT_EQ(bike_get_gate_index(bike_slot_table[1]), 2);
    EXPECT_STREQ(rider_names[1], "Remote 1");
    EXPECT_STRNE(rider_names[2], "Eve");
    EXPECT_EQ(bike_slot_table[3], nullptr);

    new_rider(server.race, 1, "kx125||||\n44\nDan");
    ASSERT_TRUE(run_until([&] { return server.out.empty(); }, 800));
    bike *b = bike_slot_table[1];
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(rider_names[1], "Dan");
    EXPECT_STREQ(bike_get_number_text(b), "44");
    EXPECT_STREQ(bike_get_model_name(b), "kx125");
    EXPECT_EQ(controller_kind[1], CONTROLLER_REMOTE);
    // A new rider has passed no gate, which shows as index 0 with gate time -1.
    EXPECT_EQ(bike_get_gate_index(b), 0);
    EXPECT_EQ(bike_get_gate_time(b, 0), -1);
    EXPECT_STREQ(net_slot_info[1].name, "Dan");
    EXPECT_STREQ(net_slot_info[1].number, "44");
    // His states pose his new bike, and his crossings count from his first gate.
    ASSERT_TRUE(run_until([] { return last_state_tick[1] > 0; }, 400));
    // Crossings for the new rider count from his first gate: gate 0 now reads the server's 2000.
    race_server_reliable(&server, NET_KIND_GATES,
                         race_server_u32(server.race) + race_server_u32(1) + race_server_u32(1) + race_server_u32(0) +
                             race_server_u32(2000));
    ASSERT_TRUE(run_until([&] { return server.out.empty(); }, 800));
    EXPECT_EQ(bike_get_gate_index(bike_slot_table[1]), 1);
    EXPECT_EQ(bike_get_gate_time(bike_slot_table[1], 0), 2000);
    EXPECT_STREQ(rider_names[5], "Remote 5");
}

// 159 riders on a bike this game does not have, through race after race: each rider's bike is
// said with the network's other per-rider lines, in their bounded room, not once a rider a race.
TEST_F(NetRace, A159RiderLineUpOfUnknownBikesIsSaidInBoundedLines)
{
    LogCapture log("unknownbikes");
    server.made_up_bike = "nosuchbike";
    server.remote_slots.clear();
    // Every slot except the client's is remote, and all of them use a bike model the game does not
    // have.
    for (uint32_t slot = 0; slot < NET_SLOTS; ++slot)
        if (slot != server.client_slot) server.remote_slots.push_back(slot);
    ASSERT_TRUE(racing());
    // Three restarts make four line-ups of RIDER_SLOTS-1 unknown bikes. Each restart waits for
    // CLIENT_RESTART before it waits for racing again.
    for (int race = 0; race < 3; ++race) {
        race_server_send(&server, std::string(1, (char)NET_RESTART) + race_server_u32(server.race + 1), true);
        ASSERT_TRUE(run_until([] { return net_client.client_state == CLIENT_RESTART; }, 200));
        ASSERT_TRUE(run_until([] { return net_client.client_state == CLIENT_RACING; }, 2000));
    }
    int bikes = 0;
    for (bike *b : bike_slot_table) bikes += b != nullptr;
    EXPECT_EQ(bikes, RIDER_SLOTS);
    // An unknown model still gets a bike; slot 7's is built as kx250f(2018).
    EXPECT_STREQ(bike_get_model_name(bike_slot_table[7]), "kx250f(2018)");
    const std::string text = log.text();
    size_t said = 0;
    // Counts every match; ++at steps past each one so the next find starts beyond it.
    for (size_t at = 0; (at = text.find("is not known here", at)) != std::string::npos; ++at) ++said;
    EXPECT_GE(said, 1u);
    // Four line-ups would give hundreds of lines if each rider were said. The network's print
    // bound keeps them to at most twice NET_PRINT_BURST.
    EXPECT_LE(said, 2u * NET_PRINT_BURST) << "of " << 4 * (RIDER_SLOTS - 1) << " riders' bikes";
    EXPECT_FALSE(log.has("bike info for"));
}

TEST_F(NetRace, FileTransferReadyAndDenied)
{
    ASSERT_TRUE(racing());
    std::string content;
    // 700 bytes of i*7, wrapped to char, so the bytes vary and a reordered or dropped chunk would
    // change the content.
    for (int i = 0; i < 700; ++i) content += (char)(i * 7);
    write("sent.bin", content);
    for (bool deny : {false, true}) {
        SCOPED_TRACE(deny);
        server.deny_files = deny;
        console_clear();
        net_outgoing_file = data_open((home + "sent.bin").c_str(), "rb");
        ASSERT_TRUE(net_outgoing_file);
        snprintf(net_outgoing_name, sizeof net_outgoing_name, "namefile sent.bin");
        net_queue_message(NET_KIND_COMMAND, "sendfile", 8);
        const size_t files = server.files.size();
        // The client clears net_outgoing_file once the transfer ends, whether it was accepted or
        // denied. The server's queue drains after that.
        ASSERT_TRUE(run_until([&] { return !net_outgoing_file && server.out.empty(); }, 1500));
        if (deny) {
            EXPECT_TRUE(console_has("Send file denied"));
            EXPECT_EQ(server.files.size(), files);
        } else {
            ASSERT_TRUE(run_until([&] { return server.files.size() > files; }, 400));
            EXPECT_EQ(server.files.back().name, "sent.bin");
            EXPECT_EQ(server.files.back().bytes, content);
        }
    }
}

TEST_F(NetRace, FixedFileMismatchRefusesToConnect)
{
    // With the fixed-file check failing, connecting is refused before anything is sent: no socket,
    // and the server captures nothing.
    fixed_files_flag = 0;
    connect();
    step();
    EXPECT_TRUE(console_has("Fixed file mismatch"));
    EXPECT_FALSE(net_connecting());
    EXPECT_EQ(net_socket, -1);
    EXPECT_TRUE(server.captured.empty());
}

TEST_F(NetRace, PoorConnectionStillRacesAndEveryMessageArrivesOnceInOrder)
{
    // 30 each of loss, duplication and reordering; the handshake and the reliable messages must
    // still get through.
    server.loss = 30;
    server.duplicate = 30;
    server.reorder = 30;
    ASSERT_TRUE(racing());
    std::vector<std::string> sent, received;
    for (int i = 0; i < 8; ++i) {
        const std::string up = "up " + std::to_string(i), down = "down " + std::to_string(i);
        net_queue_message(NET_KIND_CHAT, up.data(), (int)up.size());
        race_server_reliable(&server, NET_KIND_CHAT, down);
        sent.push_back(up);
    }
    ASSERT_TRUE(run_until([&] { return server.chat.size() >= 8 && server.out.empty(); }, 128 * 60));
    // 64 more steps give late duplicates time to arrive. The exact equality below then shows each
    // chat line was taken once and in order.
    for (int i = 0; i < 64; ++i) step();
    EXPECT_EQ(server.chat, sent);
    int seen = 0;
    // Looks 400 lines back, because the state lines printed on a poor connection can push the chat
    // lines further up the console.
    for (int i = 0; i < 8; ++i) seen += console_has("down " + std::to_string(i), 400);
    EXPECT_EQ(seen, 8);
    EXPECT_GT(last_state_tick[1], 0);
}

}   // namespace
