// The loopback server's group of two clients, spoken to with bare datagrams: a client that leaves
// (saying so, or falling silent) and connects again from its host under its name keeps its slot,
// and the other is told its rider left and is back; another rider's game in that slot is a new
// rider there, whose info the other is sent. Chat goes from each client to the others.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "race_server.h"
#include "racing/net_protocol.h"

namespace {

// A game's socket as the server sees it: its own port on the loopback.
struct Peer {
    int sock = -1;
    std::uint32_t slot = NET_SLOTS, connection = 0;
    explicit Peer(int port)
    {
        sock = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(sock, (sockaddr *)&a, sizeof a);
        a.sin_port = htons((std::uint16_t)port);
        connect(sock, (sockaddr *)&a, sizeof a);
    }
    ~Peer() { close(sock); }
    void send_bytes(const std::string &d) { send(sock, d.data(), d.size(), 0); }
    std::string hdr() const { return race_server_u32(slot) + race_server_u32(connection); }
    std::vector<std::string> inbox;
    std::set<std::uint32_t> delivered;   // reliable sequence numbers taken
    // Everything waiting into the inbox, the reliable messages acknowledged as a game does.
    void take()
    {
        char b[2048];
        for (ssize_t n; (n = recv(sock, b, sizeof b, MSG_DONTWAIT)) > 0;) {
            if (b[0] == 17 && n >= 6) {
                send_bytes(std::string(1, (char)18) + hdr() + std::string(b + 1, 4));
                if (!delivered.insert(net_get_u32((const unsigned char *)b + 1)).second) continue;   // sent again
            }
            inbox.emplace_back(b, (size_t)n);
        }
    }
    // The bodies of the reliable messages of that kind.
    std::vector<std::string> reliable(int kind) const
    {
        std::vector<std::string> bodies;
        for (const std::string &d : inbox)
            if (d[0] == 17 && d.size() > 6 && d[5] == kind) bodies.push_back(d.substr(6));
        return bodies;
    }
    std::vector<std::string> chat() const
    {
        std::vector<std::string> lines;
        for (const std::string &d : inbox)
            if (d[0] == 17 && d.size() > 6 && d[5] == 19) lines.push_back(d.substr(6));
        return lines;
    }
};

struct ServerGroup : ::testing::Test {
    race_server_group g;
    double now = 1;

    void SetUp() override
    {
        g.clients = 2;
        g.base.track = "flat";
        ASSERT_EQ(race_server_group_open(&g), 1);
    }
    void TearDown() override { race_server_group_close(&g); }
    void poll(Peer *first)
    {
        usleep(2000);
        race_server_group_poll(&g, now += 0.6);
        usleep(2000);
        first->take();
    }
    // Connect and client info with that name; the slot the server gives.
    void join(Peer *p, const char *name, Peer *first)
    {
        std::string c(21, '\0');
        const std::uint32_t nonce = 1234;
        memcpy(&c[13], race_server_u32(nonce).data(), 4);
        p->send_bytes(c);
        poll(first);
        p->take();
        for (const std::string &d : p->inbox)
            if (d[0] == 2 && d.size() == 13) {
                p->slot = net_get_u32((const unsigned char *)d.data() + 1);
                p->connection = net_get_u32((const unsigned char *)d.data() + 5);
            }
        ASSERT_NE(p->slot, 160u);
        unsigned char proof[4];
        net_password_proof("", p->connection, proof);
        std::string info = std::string(1, (char)3) + p->hdr() + std::string((const char *)proof, 4) + std::string(4, '\0') +
                           race_server_u32(nonce) + std::string(20, '\0') + "rm125||||\n7\n" + name;
        p->send_bytes(info);
        poll(first);
    }
};

TEST_F(ServerGroup, AReturningClientKeepsItsSlotAndTheOtherIsTold)
{
    Peer ann(g.port), bob(g.port);
    join(&ann, "Ann", &ann);
    join(&bob, "Bob", &ann);
    ASSERT_NE(ann.slot, bob.slot);
    EXPECT_TRUE(ann.chat().empty());

    bob.send_bytes(std::string(1, (char)15) + bob.hdr());
    poll(&ann);
    poll(&ann);
    EXPECT_EQ(ann.chat(), std::vector<std::string>{"Bob left the race"});

    // Bob's game again: a new socket, so a new port on the same host.
    Peer again(g.port);
    join(&again, "Bob", &ann);
    poll(&ann);
    EXPECT_EQ(again.slot, bob.slot);
    EXPECT_EQ(g.servers.size(), 2u);
    EXPECT_EQ(ann.chat(), (std::vector<std::string>{"Bob left the race", "Bob is back in the race"}));
}

// A game killed mid-race says nothing: its silence is its leaving. A new game from its host is
// not answered while the quiet one may still speak, then takes its slot once it is gone.
TEST_F(ServerGroup, ASilentClientIsGoneAndItsNewGameTakesItsSlot)
{
    Peer ann(g.port), bob(g.port);
    join(&ann, "Ann", &ann);
    join(&bob, "Bob", &ann);
    auto ann_talks = [&] {
        ann.send_bytes(std::string(1, (char)18) + ann.hdr() + race_server_u32(999));
        poll(&ann);
    };
    for (int i = 0; i < 3; ++i) ann_talks();
    Peer again(g.port);
    again.send_bytes(std::string(21, '\0'));
    ann_talks();
    again.take();
    EXPECT_TRUE(again.inbox.empty());   // Bob's game may yet speak: not answered
    EXPECT_EQ(g.servers.size(), 2u);
    EXPECT_TRUE(ann.chat().empty());

    for (int i = 0; i < 10 && ann.chat().empty(); ++i) ann_talks();
    EXPECT_EQ(ann.chat(), std::vector<std::string>{"Bob left the race"});
    join(&again, "Bob", &ann);
    ann_talks();
    EXPECT_EQ(again.slot, bob.slot);
    EXPECT_EQ(g.servers.size(), 2u);
    EXPECT_EQ(ann.chat(), (std::vector<std::string>{"Bob left the race", "Bob is back in the race"}));
}

// A game that hung past the time-out and speaks again from its own address goes on in its slot.
TEST_F(ServerGroup, AClientHeardAgainAfterItsTimeOutIsBack)
{
    Peer ann(g.port), bob(g.port);
    join(&ann, "Ann", &ann);
    join(&bob, "Bob", &ann);
    for (int i = 0; i < 12 && ann.chat().empty(); ++i) {
        ann.send_bytes(std::string(1, (char)18) + ann.hdr() + race_server_u32(999));
        poll(&ann);
    }
    ASSERT_EQ(ann.chat(), std::vector<std::string>{"Bob left the race"});
    ASSERT_TRUE(g.servers[1].disconnected);
    bob.send_bytes(std::string(1, (char)18) + bob.hdr() + race_server_u32(999));
    poll(&ann);
    poll(&ann);
    EXPECT_FALSE(g.servers[1].disconnected);
    EXPECT_EQ(g.servers.size(), 2u);
    EXPECT_EQ(ann.chat(), (std::vector<std::string>{"Bob left the race", "Bob is back in the race"}));
}

// Whether a game in the slot of one who left is that rider back goes by his name as well as his
// host: another rider there is a new rider, and the other game is sent his rider info for the
// slot (race, slot, text), so it does not score him under the name of the one who left.
TEST_F(ServerGroup, ASlotIsGivenBackByNameAndHost)
{
    struct Case {
        const char *name, *told;
        bool new_rider;
    };
    const Case cases[] = {{"Bob", "Bob is back in the race", false}, {"Dan", "Dan joined the race", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        race_server_group_close(&g);
        g = race_server_group{};
        g.clients = 2;
        g.base.track = "flat";
        ASSERT_EQ(race_server_group_open(&g), 1);
        Peer ann(g.port), bob(g.port);
        join(&ann, "Ann", &ann);
        join(&bob, "Bob", &ann);
        bob.send_bytes(std::string(1, (char)15) + bob.hdr());
        poll(&ann);
        poll(&ann);
        Peer again(g.port);
        join(&again, c.name, &ann);
        poll(&ann);
        EXPECT_EQ(again.slot, bob.slot);
        EXPECT_EQ(ann.chat(), (std::vector<std::string>{"Bob left the race", c.told}));
        const std::vector<std::string> infos = ann.reliable(3);
        if (c.new_rider) {
            ASSERT_EQ(infos.size(), 1u);
            EXPECT_EQ(infos[0], race_server_u32(g.base.race) + race_server_u32(bob.slot) + "rm125||||\n7\n" + c.name +
                                    std::string(1, '\0'));
        } else {
            EXPECT_TRUE(infos.empty());
        }
        again.take();
        EXPECT_TRUE(again.reliable(3).empty());   // his own game knows who he is
    }
}

// A chat line from one game goes to the other, said by its rider, and not back to its own.
TEST_F(ServerGroup, ChatGoesToTheOthers)
{
    Peer ann(g.port), bob(g.port);
    join(&ann, "Ann", &ann);
    join(&bob, "Bob", &ann);
    ann.send_bytes(std::string(1, (char)17) + ann.hdr() + race_server_u32(0) + std::string(1, (char)19) + "hello there");
    poll(&ann);
    poll(&ann);
    bob.take();
    EXPECT_EQ(bob.chat(), std::vector<std::string>{"Ann: hello there"});
    EXPECT_TRUE(ann.chat().empty());
}

}   // namespace
