// rl_hostile_server: a race server that tries what a damaged or hostile one could, for the
// whole-program test. It stops by itself: when the client leaves, or after its time is up.
//   rl_hostile_server --track FOLDER --log FOLDER
// Prints "port N" once it listens on 127.0.0.1. In turn, each step once the client has raced on
// from the one before:
//   1. the handshake announces 159 riders and a race of 2147483647 laps;
//   2. clock datagrams with server tick 300,000,000 and 2^30 - 1, one echoing tick 0x80000000,
//      and a chat line of terminal escapes, a carriage return and bytes 1-255;
//   3. eight seconds of the riders' states: one rider on the client's own bike, the others on
//      it too, jumping up and down the field from frame to frame;
//   4. a restart into a race of 4294967295 laps and as many ticks of time limit;
//   5. the chat line "hostile server done".
// server.log in the log folder gets one line per step.
//   rl_hostile_server --track FOLDER --log FOLDER --flood COUNT
// instead floods the racing client with COUNT datagrams between the chat lines "flood begins" and
// "flood ends", a hundred at a time, each hundred once the client has sent a state since the one
// before (so the socket's queue never overflows and the client reads them all): datagrams too
// long to take, ones of unknown or short heads, and ones each of which the client would say a
// line for if it said every one ("Server is full", a wild server tick, a chat line repeated, a
// rider jumping across the field).
//   rl_hostile_server --track FOLDER --log FOLDER --resets COUNT [--bike NAME]
// instead restarts the race COUNT times, each once the client has raced on, with the 159 riders
// on a bike of that name (one the client may not know) posed on the client's own, writing "reset K" to server.log at each,
// then "resets done" and the chat line "hostile server done".
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "../race_server.h"
#include "data/shape.h"
#include "platform/clock.h"
#include "racing/net_protocol.h"
#include "terrain/statues.h"
#include "shell/track_list.h"
#include "terrain/track_load.h"
#include "shell/main/hooks.h"

static volatile sig_atomic_t g_stop;
static void stop(int) { g_stop = 1; }

static unsigned no_texture(const char *) { return 0; }
static km_model *no_model(const char *) { return nullptr; }

static double now_seconds(void)
{
    int s, us;
    kubl_time_now(&s, &us);
    return s + us * 1e-6;
}

static void note(const std::string &folder, const char *line)
{
    if (FILE *f = fopen((folder + "/server.log").c_str(), "a")) {
        fprintf(f, "%s\n", line);
        fclose(f);
    }
}

static std::string clock_datagram(const race_server &s, uint32_t tick, uint32_t echoed)
{
    return std::string(1, (char)10) + race_server_u32(s.race) + race_server_u32(tick) + race_server_u32(echoed);
}

static void send_wild_clocks(race_server *s)
{
    race_server_send(s, clock_datagram(*s, 300000000u, 0), true);
    race_server_send(s, clock_datagram(*s, (1u << 30) - 1, 0), true);
    race_server_send(s, clock_datagram(*s, s->tick + 1, 0x80000000u), true);
}

// The states of every remote slot, as many datagrams as the client's 1023 bytes take (or only the
// first datagrams of them).
static void send_states(race_server *s, const std::vector<uint32_t> &riders, int round, size_t datagrams = 1000,
                        bool jump = true)
{
    const size_t per = (NET_DATAGRAM_MAX - NET_STATES_HEAD) / NET_STATE_RECORD;
    for (size_t first = 0; first < riders.size() && first < datagrams * per; first += per) {
        std::string records;
        uint32_t count = 0;
        for (size_t i = first; i < riders.size() && i < first + per; ++i, ++count) {
            const uint32_t slot = riders[i];
            uint8_t frame[39];
            memcpy(frame, s->client_frame, 39);
            if (i != 0 && jump) {
                // Up to the top of the field and down to its floor, turn about.
                const uint32_t y = (round + slot) % 2 ? 0xFFFFFFu : 0;
                frame[3] = (uint8_t)y, frame[4] = (uint8_t)(y >> 8), frame[5] = (uint8_t)(y >> 16);
            }
            records += (char)slot;
            records += (char)0;
            records += (char)5;
            records += (char)0;
            records += race_server_u32(s->tick);
            records.append((const char *)frame, 39);
        }
        race_server_send(s,
                         std::string(1, (char)11) + race_server_u32(s->race) + race_server_u32(s->tick) +
                             race_server_u32(s->echo_tick) + race_server_u32(count) + records,
                         true);
    }
}

// A hundred datagrams of the flood; round counts them.
static void send_flood_round(race_server *s, const std::vector<uint32_t> &riders, int round)
{
    static const char chat[] = "flood chat: the same line again";
    for (int i = 0; i < 100; ++i) {
        const int kind = i % 10;
        const uint32_t draw = (uint32_t)(round * 100 + i) * 2654435761u;
        if (kind < 3) {
            race_server_send(s, std::string(1, (char)NET_FULL), true);
        } else if (kind == 3) {
            // Too long to take: just over the client's buffer, or as long as a datagram can be.
            const size_t length = i == 3 && round % 10 == 0 ? 65000 : NET_BUFFER + draw % 1000;
            race_server_send(s, std::string(1, (char)NET_FULL) + std::string(length - 1, 'x'), true);
        } else if (kind == 4) {
            // A head no type has, or none at all.
            race_server_send(s, std::string(draw % 40, (char)(26 + draw % 230)), true);
        } else if (kind == 5) {
            // Known heads cut short: a clock, states counting far more records than follow, an ack.
            static const std::string cuts[] = {
                std::string(1, (char)NET_CLOCK) + race_server_u32(s->race),
                std::string(1, (char)NET_STATES) + race_server_u32(s->race) + race_server_u32(s->tick) +
                    race_server_u32(0) + race_server_u32(0xFFFFFFFFu) + "\x01",
                std::string(1, (char)NET_ACK) + "\x01",
                std::string(1, (char)NET_RELIABLE) + "\x01\x02",
            };
            race_server_send(s, cuts[draw % 4], true);
        } else if (kind == 6) {
            race_server_send(s, clock_datagram(*s, 300000000u, 0), true);
        } else if (kind == 7) {
            // A valid chat line, the same each time, each one a new reliable message. Queued as
            // well as sent at once, so one the client did not get comes again.
            race_server_reliable(s, 19, std::string(chat) + '\0');
            race_server_send(s, s->out.back(), true);
        } else if (kind == 8) {
            send_states(s, riders, round * 10 + i, 1);
        } else {
            // Answers to a connection the client is not making.
            race_server_send(s, std::string(1, (char)NET_ACCEPTED) + race_server_u32(1) + race_server_u32(2) +
                                     race_server_u32(NET_SERVER_VERSION), true);
        }
    }
}

int main(int argc, char **argv)
{
    hooks_install();
    race_server s;
    int flood = 0, resets = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--track") s.track = value;
        else if (key == "--log") s.log_folder = value;
        else if (key == "--flood") flood = atoi(value.c_str());
        else if (key == "--resets") resets = atoi(value.c_str());
        else if (key == "--bike") s.made_up_bike = value;
        else {
            fprintf(stderr, "rl_hostile_server: unknown option %s\n", key.c_str());
            return 2;
        }
    }
    if (s.track.empty() || s.log_folder.empty()) {
        fprintf(stderr, "usage: rl_hostile_server --track FOLDER --log FOLDER [--flood COUNT]\n");
        return 2;
    }
    static const track_resource_loaders loaders = {no_texture, no_model, shape_load_instance};
    track_resources_set(&loaders);
    if (!scan_tracks() || track_list_find(s.track.c_str()) < 0) {
        fprintf(stderr, "rl_hostile_server: no track %s\n", s.track.c_str());
        return 1;
    }
    track_name = s.track.c_str();
    if (!load_track()) {
        fprintf(stderr, "rl_hostile_server: cannot load %s\n", s.track.c_str());
        return 1;
    }
    memcpy(s.digest, track_digest, sizeof s.digest);
    s.time_limit = 0;
    s.laps = 0x7FFFFFFFu;
    s.remote_slots.clear();
    for (uint32_t slot = 0; slot < NET_SLOTS; ++slot)
        if (slot != s.client_slot) s.remote_slots.push_back(slot);
    if (!race_server_open(&s)) {
        fprintf(stderr, "rl_hostile_server: cannot listen\n");
        return 1;
    }
    signal(SIGTERM, stop);
    signal(SIGINT, stop);
    printf("port %d\n", s.port);
    fflush(stdout);

    const double started = now_seconds();
    int step = 1, states_at_step = 0, round = 0;
    double posing_since = 0, last_posing = 0, last_restart = 0;
    uint32_t restart_race = 0;
    const std::vector<uint32_t> riders = s.remote_slots;
    int sent = 0;
    double round_at = 0, flood_end = 0;
    while (!g_stop && !s.disconnected && now_seconds() - started < (flood ? 900 : 300)) {
        const double now = now_seconds();
        race_server_poll(&s, now);
        // The server's own state datagrams would be too long for 159 riders: this loop sends them,
        // and a restart announces none.
        if (s.ready) s.remote_slots.clear();
        const bool raced_on = s.ready && s.client_states >= states_at_step + 16;
        if (resets) {
            // The riders ride on the client's own bike all the while.
            if (s.ready && s.client_states > 0 && now - last_posing >= 1.0 / 32) {
                last_posing = now;
                send_states(&s, riders, round++, 1000, false);
            }
            // A restart is asked until the client restarts (datagrams get lost on a busy client);
            // the next once it has raced on after that.
            if (step <= resets && raced_on && s.restarts < step) {
                if (now - last_restart >= 0.5) {
                    last_restart = now;
                    if (restart_race <= s.race) {
                        restart_race = s.race + 1;
                        note(s.log_folder, ("reset " + std::to_string(step)).c_str());
                    }
                    race_server_send(&s, std::string(1, (char)14) + race_server_u32(restart_race), true);
                }
            } else if (step <= resets && s.restarts >= step) {
                ++step;
                states_at_step = s.client_states;
            } else if (step == resets + 1 && raced_on) {
                note(s.log_folder, "resets done");
                race_server_reliable(&s, 19, std::string("hostile server done") + '\0');
                step = resets + 2;
            }
        } else if (flood) {
            if (step == 1 && raced_on) {
                race_server_reliable(&s, 19, std::string("flood begins") + '\0');
                step = 2;
            } else if (step == 2 && s.out.empty()) {
                note(s.log_folder, "flood begins");
                step = 3;
            } else if (step == 3 && (sent == 0 || s.client_states > states_at_step || now - round_at > 5)) {
                if (sent < flood) {
                    send_flood_round(&s, riders, round++);
                    sent += 100;
                    states_at_step = s.client_states, round_at = now;
                } else {
                    note(s.log_folder, ("flood sent " + std::to_string(sent) + " datagrams").c_str());
                    flood_end = now;
                    step = 4;
                }
            } else if (step == 4 && s.out.empty() && now - flood_end >= 1.5) {
                // A second and a half on, so the chat line comes after the flood's last datagrams
                // wherever the client is in its update (the counts still to be said come when
                // their time comes, or when the client leaves).
                race_server_reliable(&s, 19, std::string("flood ends") + '\0');
                step = 5;
            } else if (step == 5 && s.out.empty()) {
                note(s.log_folder, "flood ends");
                step = 6;
            }
        } else if (step == 1 && raced_on) {
            note(s.log_folder, "laps 2147483647 and 159 riders");
            send_wild_clocks(&s);
            std::string chat = "\x1b[2J\x1b[31mboo\rforged\n";
            for (int c = 1; c < 256; ++c) chat += (char)c;
            race_server_reliable(&s, 19, chat + '\0');
            note(s.log_folder, "clock, echo and chat");
            step = 2, states_at_step = s.client_states;
        } else if (step == 2 && raced_on) {
            if (posing_since == 0) posing_since = now;
            if (now - last_posing >= 1.0 / 32) {
                last_posing = now;
                send_states(&s, riders, round++);
                if (round % 32 == 0) send_wild_clocks(&s);   // again, should the first be lost
            }
            // Eight seconds, and as long as the client took to race four seconds of its own
            // meanwhile (a state every fourth tick): a busy client poses the riders too.
            if (now - posing_since >= 8 && s.client_states >= states_at_step + 128) {
                note(s.log_folder, "riders posed on the client");
                s.laps = s.time_limit = 0xFFFFFFFFu;
                restart_race = s.race + 1;
                step = 3;
            }
        } else if (step == 3 && s.restarts == 0) {
            // Datagrams get lost on a busy client: asked again until it restarts.
            if (now - last_restart >= 0.5) {
                last_restart = now;
                race_server_send(&s, std::string(1, (char)14) + race_server_u32(restart_race), true);
            }
            states_at_step = s.client_states;
        } else if (step == 3 && raced_on) {
            note(s.log_folder, "restart into 4294967295 laps and time limit");
            race_server_reliable(&s, 19, std::string("hostile server done") + '\0');
            step = 4;
        }
        usleep(2000);
    }
    note(s.log_folder, s.disconnected ? "client left" : "stopped");
    race_server_close(&s);
    return 0;
}
