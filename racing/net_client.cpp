// The network client's per-tick step: connect on demand, receive and dispatch the server's
// datagrams, send the packet of the current state, re-send reliable messages and file parts.
#include "racing/net_client.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bike/bike.h"
#include "bike/frame.h"
#include "bike/setters.h"
#include "data/console.h"
#include "data/mem.h"
#include "data/stream.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "racing/net.h"
#include "racing/net_print.h"
#include "racing/net_reliable.h"
#include "racing/race.h"
#include "racing/race_state.h"
#include "shell/globals.h"
#include "shell/setup.h"
#include "shell/menu_page.h"

// -1 means no socket; sending and receiving check this before touching the network.
int  net_socket = -1;
int  server_tick;
// NET_SLOTS means this client is not in a race.
int  race_slot = NET_SLOTS;
data_stream *net_outgoing_file;
char         net_outgoing_name[1024];

// NET_SLOTS marks "no slot" for both the local slot and the last rider-info slot.
net_client_record net_client = [] {
    net_client_record c{};
    c.local_slot = NET_SLOTS;
    c.last_info_slot = NET_SLOTS;
    return c;
}();
// Allocated the first time a fake lag or loss is set; it is kept for later connections.
net_fake_entry *net_fake_queue;
// Sized like udp_error_text, so the whole text is copied with one memcpy.
static char g_receive_error[sizeof udp_error_text];   // why the last receive stopped, "" when idle

double net_now(void) { return platform_now(); }

// Resetting head and count drops any datagrams still waiting in the fake queue.
void net_set_fake(double lag_seconds, int loss_percent)
{
    net_client.fake_lag = lag_seconds;
    net_client.fake_loss = loss_percent;
    net_client.fake_head = net_client.fake_count = 0;
    if ((lag_seconds != 0 || loss_percent != 0) && !net_fake_queue)
        net_fake_queue = (net_fake_entry *)alloc_or_die(sizeof(net_fake_entry) * NET_FAKE_QUEUE);
}

// A generator of the client's own: the loss draw must span 0..32767 whatever rand() gives.
static int own_draw(void)
{
    // A linear congruential step. Bits 16 to 30 give 0 to 32767.
    net_client.fake_random = net_client.fake_random * 1103515245u + 12345u;
    return (int)(net_client.fake_random >> 16 & 0x7FFF);
}
static int (*g_loss_draw)(void) = own_draw;
// A null argument brings back the client's own generator.
void net_set_loss_draw(int (*draw)(void)) { g_loss_draw = draw ? draw : own_draw; }

// A null address empties it, so net_connecting reports 0 and net_update does nothing.
void net_set_connect_address(const char *address)
{
    snprintf(net_client.connect_address, sizeof net_client.connect_address, "%s", address ? address : "");
    net_print_reset();   // a new connection's lines repeat nothing of the last one's
}

int net_connecting(void) { return net_client.connect_address[0] != 0; }

// Returns 0 for a slot out of range.
int net_round_trip_ticks(int slot) { return slot >= 0 && slot < NET_SLOTS ? net_slot_info[slot].ping_ticks : 0; }

// Returns -1 when there is no socket. A send error is shown on the console when the UDP layer left
// a reason.
static int send_datagram(const unsigned char *bytes, int length)
{
    if (net_socket < 0) return -1;
    const int sent = udp_send(net_socket, bytes, length, &net_client.server);
    if (sent < 0 && udp_error_text[0]) {
        char line[160];
        snprintf(line, sizeof line, "sendto error (%.100s)", udp_error_text);
        console_print(line);
    }
    return sent;
}

static void print(const char *text) { net_print(text); }

void net_client_reset(const char *next_address)
{
    udp_close(net_socket);
    net_socket = -1;
    // A fresh record, so nothing one connection learnt outlives it; only the configuration
    // carries over: the fake lag and loss (from the options) and the loss draw's generator.
    const net_client_record was = net_client;
    // The slot fields are set to NET_SLOTS again below, because the value-initialized record
    // leaves them 0, which would look like a real slot.
    net_client = net_client_record{};
    net_client.fake_lag = was.fake_lag;
    net_client.fake_loss = was.fake_loss;
    net_client.fake_random = was.fake_random;
    net_set_connect_address(next_address);
    net_client.client_state = CLIENT_CONNECTING;
    net_client.local_slot = NET_SLOTS;
    net_client.last_info_slot = NET_SLOTS;
    local_slot = NET_SLOTS;
    race_slot = NET_SLOTS;
    server_tick = 0;
    setup_changed = 0;
    off_course_bias = 10.0f;
    off_course_scale = 1.5f;
    net_reliable_clear();
    net_reliable_set_header(NET_SLOTS, 0);
}

// The disconnect is sent once and not retried; the reset then clears the address, so net_update
// stops.
void net_disconnect(void)
{
    if (net_socket >= 0) {
        unsigned char out[NET_DISCONNECT_BYTES];
        send_datagram(out, net_write_disconnect(out, net_client.local_slot, net_client.connection));
    }
    net_client_reset(nullptr);
}

// The queued reliable message with kind and body, cut to the 480 bytes a message holds.
void net_queue_message(int kind, const void *body, int length, const void *more, int more_length)
{
    if (net_socket < 0) {
        print("Not connected to server");
        return;
    }
    net_msg_node *m = net_msg_new();
    // The kind goes in first. Body and then more follow, each cut to the room left below
    // NET_MSG_LIMIT, so a long body can leave nothing for more.
    m->payload[m->length++] = (unsigned char)kind;
    for (int part = 0; part < 2; ++part) {
        const void *bytes = part ? more : body;
        int n = part ? more_length : length;
        if (!bytes || n <= 0) continue;
        if (n > NET_MSG_LIMIT - m->length) n = NET_MSG_LIMIT - m->length;
        memcpy(m->payload + m->length, bytes, (size_t)n);
        m->length += n;
    }
}

int net_no_arcade_rule(void) { return net_client.no_arcade; }

// Said once a connection, not with every retry: the Multiplayer page and the silence line tell
// how the wait goes on.
static int net_send_connect(void)
{
    unsigned char out[NET_CONNECT_BYTES];
    // Returns 0 when the send fails. contact_told is reset only by net_client_reset, so the line
    // is printed once per connection.
    if (send_datagram(out, net_write_connect(out, g_options.password && g_options.password[0], net_client.nonce)) < 0) return 0;
    if (!net_client.contact_told) print("Contacting server\n");
    net_client.contact_told = 1;
    return 1;
}

static int net_send_client_info(void)
{
    unsigned char out[NET_CLIENT_INFO_HEAD + NET_RIDER_INFO_MAX + 1];
    unsigned char proof[4];
    char text[NET_RIDER_INFO_MAX + 1];
    // The password proof is bound to the connection value, so it is computed again for each send.
    net_password_proof(g_options.password, net_client.connection, proof);
    const int n = rider_info_format(text, NET_RIDER_INFO_MAX + 1);
    // Cleared before sending, because this info already carries the current rider setup;
    // racing_work then has nothing new to queue.
    setup_changed = 0;
    if (send_datagram(out, net_write_client_info(out, net_client.local_slot, net_client.connection, proof,
                                                 net_client.nonce, text, n)) < 0)
        return 0;
    print("Sending client info\n");
    return 1;
}

static void net_send_race(int type, const char *message)
{
    unsigned char out[NET_RACE_BYTES];
    if (send_datagram(out, net_write_race(out, type, net_client.local_slot, net_client.connection, net_client.race)) >= 0 &&
        message)
        print(message);
}

static void net_send_bike_ack(void)
{
    unsigned char out[NET_BIKE_ACK_BYTES];
    // Acknowledges the last rider-info slot received; the line goes to the lineup print, not the
    // console.
    if (send_datagram(out, net_write_bike_ack(out, net_client.local_slot, net_client.connection, net_client.race,
                                              net_client.last_info_slot)) < 0)
        return;
    char line[64];
    snprintf(line, sizeof line, "Sending bike acknowledgment %d\n", (int)net_client.last_info_slot);
    net_print_lineup(line);
}

static bike *own_bike(void)
{
    return net_client.local_slot < NET_SLOTS ? bike_slot_table[net_client.local_slot] : nullptr;
}

static void net_send_state(void)
{
    // Sent on every fourth tick, and only while racing with a local slot and a bike.
    if (tick_count % 4 != 0 || race_slot == NET_SLOTS || net_client.local_slot == NET_SLOTS) return;
    bike *b = own_bike();
    if (!b) return;
    unsigned char frame[BIKE_FRAME_BYTES];
    bike_pack_frame(b, frame);
    unsigned char out[NET_STATE_BYTES];
    send_datagram(out, net_write_state(out, net_client.local_slot, net_client.connection, net_client.race,
                                       net_client.highest_server_tick, (uint32_t)tick_count, frame));
}

static void racing_work(void)
{
    bike *b = own_bike();
    if (b && race_slot != NET_SLOTS) {
        const int gates = bike_get_gate_index(b);
        // A gate message is queued only when the gate index changes. It carries the race, the
        // index of the last gate passed, and that gate's time.
        if (gates != net_client.last_gate_sent) {
            net_client.last_gate_sent = gates;
            if (gates > 0) {
                unsigned char body[12];
                net_put_u32(body, net_client.race);
                net_put_u32(body + 4, (uint32_t)(gates - 1));
                net_put_u32(body + 8, (uint32_t)bike_get_gate_time(b, gates - 1));
                net_queue_message(NET_KIND_GATES, body, 12);
            }
        }
    }
    net_send_state();
    // The rider info is held back while the player is still on the chooser or setup pages; it is
    // queued once they leave.
    if (setup_changed && menu_state != MENU_PAGE_CHOOSER && menu_state != MENU_PAGE_BIKE_SETUP) {
        setup_changed = 0;
        char text[NET_MSG_LIMIT];
        const int n = rider_info_format(text, NET_MSG_LIMIT - NET_MSG_HEADER - 1);
        // The length includes the terminating nul. The size limit leaves room for the message
        // header and the kind byte.
        net_queue_message(NET_KIND_RIDER_INFO, text, n + 1);
    }
}

static void send_state_packet(double now)
{
    // Racing work runs on every call. Each other state sends at most once a second;
    // last_state_send paces the retries.
    if (net_client.client_state != CLIENT_RACING && now - net_client.last_state_send < 1.0) return;
    net_client.last_state_send = now;
    switch (net_client.client_state) {
    case CLIENT_CONNECTING: net_send_connect(); break;
    case CLIENT_INFO: net_send_client_info(); break;
    case CLIENT_TRACK_ACK: net_send_race(NET_TRACK_ACK, "Sending track acknowledgment\n"); break;
    case CLIENT_BIKE_ACK: net_send_bike_ack(); break;
    case CLIENT_READY: net_send_race(NET_READY, nullptr); break;
    case CLIENT_RACING: racing_work(); break;
    case CLIENT_RESTART: net_send_race(NET_RESTART, "Sending restart\n"); break;
    case CLIENT_DISCONNECTING: {
        unsigned char out[NET_DISCONNECT_BYTES];
        if (send_datagram(out, net_write_disconnect(out, net_client.local_slot, net_client.connection)) >= 0)
            print("Disconnecting\n");
        break;
    }
    }
}

static int connect_now(double now)
{
    // On any failure the address is cleared, so later updates do nothing until a new address is
    // set.
    if (!fixed_files_flag) {
        print("Fixed file mismatch\n");
        net_set_connect_address(nullptr);
        return 0;
    }
    if (!udp_resolve(&net_client.server, net_client.connect_address, NET_PORT)) {
        print("Can't resolve address\n");
        net_set_connect_address(nullptr);
        return 0;
    }
    net_socket = udp_open();
    if (net_socket < 0) {
        print("Can't create socket\n");
        net_set_connect_address(nullptr);
        return 0;
    }
    net_client.client_state = CLIENT_CONNECTING;
    net_set_fake(g_options.fake_lag, g_options.fake_loss);
    int s, us;
    kubl_time_now(&s, &us);
    // The nonce is the clock's microseconds after one step of the same generator as own_draw.
    net_client.nonce = (uint32_t)us * 1103515245u + 12345u;
    net_client.last_state_send = now;
    net_client.last_heard = now;
    net_client.silence_next = 0;
    net_send_connect();
    return 1;
}

// A datagram too large for the buffer is skipped and reading goes on; how many, logged at most
// once a second (a server could send nothing else).
static void oversize_skipped(double now)
{
    // Static across calls: skipped counts the datagrams dropped since the last log line.
    static double said_at = -1e9;
    static int skipped;
    ++skipped;
    if (now - said_at < 1.0) return;
    char line[96];
    snprintf(line, sizeof line, "Skipped %d datagram%s of %d bytes or more from the network", skipped,
             skipped == 1 ? "" : "s", NET_BUFFER);
    net_log(line);
    said_at = now;
    skipped = 0;
}

// Datagrams wait in the fake queue for the lag, and some are lost. 1 with a datagram to
// dispatch in out.
static int fake_receive(double now, unsigned char *out, int *length, net_address *from)
{
    // Reads from the socket into the queue until it is full or the socket reports an error. When
    // the queue is full, datagrams stay in the socket for later.
    while (net_client.fake_count < NET_FAKE_QUEUE) {
        net_fake_entry &e = net_fake_queue[(net_client.fake_head + net_client.fake_count) % NET_FAKE_QUEUE];
        e.time = now;
        e.length = udp_receive(net_socket, e.bytes, NET_BUFFER, &e.from);
        if (e.length == UDP_OVERSIZE) {
            oversize_skipped(now);
            continue;
        }
        if (e.length < 0) {
            memcpy(g_receive_error, udp_error_text, sizeof g_receive_error);
            break;
        }
        // Loss 10 drops draws below 3270 of 32768, about 10%.
        if (g_loss_draw() < net_client.fake_loss * 327) continue;
        ++net_client.fake_count;
    }
    if (net_client.fake_count == 0) return 0;
    net_fake_entry &oldest = net_fake_queue[net_client.fake_head];
    // Releases only the oldest datagram, and only once it has waited longer than the lag.
    // net_update calls again for the next one.
    if (oldest.time + net_client.fake_lag >= now) return 0;
    memcpy(out, oldest.bytes, (size_t)oldest.length + 1);
    *length = oldest.length;
    *from = oldest.from;
    net_client.fake_head = (net_client.fake_head + 1) % NET_FAKE_QUEUE;
    --net_client.fake_count;
    return 1;
}

static void send_file_part(double now)
{
    // A part is sent at most every 0.25 s. It is 256 bytes read from the file and queued as a
    // "sendpart -" command.
    if (!net_client.send_ready || !net_outgoing_file || now < net_client.next_part_time) return;
    net_client.next_part_time = now + 0.25;
    unsigned char part[256];
    const int n = data_read(net_outgoing_file, part, sizeof part);
    if (n > 0) {
        static const char head[] = "sendpart -";
        net_queue_message(NET_KIND_COMMAND, head, (int)sizeof head - 1, part, n);
        return;
    }
    // At end of file (or a failed read), the file is closed and its name is queued as the closing
    // command.
    data_close(net_outgoing_file);
    net_outgoing_file = nullptr;
    net_client.send_ready = 0;
    net_queue_message(NET_KIND_COMMAND, net_outgoing_name, (int)strnlen(net_outgoing_name, sizeof net_outgoing_name));
    net_outgoing_name[0] = 0;
}

static void heard(double now)
{
    // The recovery line is printed only after a silence line was shown; silence_next is non-zero
    // only then.
    if (net_client.silence_next != 0) print("Server answers again");
    net_client.last_heard = now;
    net_client.silence_next = 0;
}

// The connect and every state go on being sent as before; the player is told why nothing happens.
static void tell_silence(double now)
{
    const double quiet = now - net_client.last_heard;
    // The first line comes after NET_SILENCE_SECONDS of quiet, then one every NET_SILENCE_REPEAT.
    if (quiet < NET_SILENCE_SECONDS || now < net_client.silence_next) return;
    net_client.silence_next = now + NET_SILENCE_REPEAT;
    char line[200];
    if (net_client.client_state == CLIENT_CONNECTING)
        snprintf(line, sizeof line, "No answer from %.100s - still trying", net_client.connect_address);
    else
        snprintf(line, sizeof line, "Server silent for %d seconds", (int)quiet);
    print(line);
}

// The log tells once per race that a remote rider's bike, posed from its states, is under way:
// 20 ft from where its first state put it. Until a race step has posed it, the bike still
// stands where it was made, which is no place it rode from.
static void watch_riders(void)
{
    if (net_client.client_state != CLIENT_RACING) return;
    for (int slot = 0; slot < NET_SLOTS; ++slot) {
        net_slot_record &r = net_slot_info[slot];
        bike *b = bike_slot_table[slot];
        // seen goes from 0 to 1 to 2. Riders already reported, riders not remote, and riders with
        // no state yet are skipped.
        if (r.seen == 2 || r.participant != PARTICIPANT_REMOTE || !b || controller_kind[slot] != CONTROLLER_REMOTE ||
            last_state_tick[slot] <= 0)
            continue;
        const dReal *p = dBodyGetPosition(bike_get_frame_body(b));
        if (!r.seen) {
            // The first sight waits one tick, so the position is taken after a race step has posed
            // the bike.
            if (!r.posed_from) r.posed_from = tick_count + 1;
            if (tick_count < r.posed_from) continue;
            for (int k = 0; k < 3; ++k) r.seen_at[k] = (float)p[k];
            r.seen = 1;
            continue;
        }
        const double dx = p[0] - r.seen_at[0], dy = p[1] - r.seen_at[1], dz = p[2] - r.seen_at[2];
        // 400 is 20 squared, compared against the squared distance.
        if (dx * dx + dy * dy + dz * dz < 400) continue;
        r.seen = 2;
        kubl_log_printf("Rider %d (%s) is under way\n", slot, r.name ? r.name : "");
    }
}

void net_update(void)
{
    if (!net_client.connect_address[0]) return;
    const double now = net_now();
    if (net_socket < 0 && !connect_now(now)) return;
    // Once the server's tick is known, it is advanced locally once per update.
    if (server_tick > 0) ++server_tick;

    const int faking = net_client.fake_lag != 0 || net_client.fake_loss != 0;
    unsigned char datagram[NET_BUFFER];
    net_address from;
    g_receive_error[0] = 0;
    for (;;) {
        int length;
        if (faking) {
            if (!fake_receive(now, datagram, &length, &from)) break;
        } else {
            length = udp_receive(net_socket, datagram, NET_BUFFER, &from);
            if (length == UDP_OVERSIZE) {
                oversize_skipped(now);
                continue;
            }
            if (length < 0) {
                memcpy(g_receive_error, udp_error_text, sizeof g_receive_error);
                break;
            }
        }
        // Only the server we resolved speaks to us; anyone else is not listened to.
        if (!udp_address_equal(&from, &net_client.server)) continue;
        heard(now);
        net_dispatch(datagram, length);
        // Dispatch can reset the connection, closing the socket. The loop stops at once so nothing
        // more is read from it.
        if (net_socket < 0) return;
        // A datagram's handling may take long (the race reset loads the track): the server is
        // not silent while we are busy with what it said.
        net_client.last_heard = net_now();
    }
    // Printed after the loop, so a receive error is shown once per update.
    if (g_receive_error[0]) print(g_receive_error);
    net_print_settle();
    if (net_socket < 0) return;
    tell_silence(now);

    send_file_part(now);
    // At most one reliable message is re-sent per update.
    if (net_msg_node *m = net_reliable_due(now)) send_datagram(m->payload, m->length);
    send_state_packet(now);
    // Runs after sending, so it sees bikes as the received states posed them.
    watch_riders();
}
