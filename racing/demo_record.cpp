// Demo recording: the head, then every 16 ticks one packet of the states sampled every 4 ticks
// into the riders' histories. Each packet is flushed, so a game that dies leaves a playable demo.
#include "racing/demo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "racing/race.h"
#include "racing/race_state.h"
#include "racing/demo_play.h"
#include "racing/state_history.h"
#include "bike/setters.h"
#include "data/console.h"
#include "data/paths.h"
#include "data/stream.h"
#include "platform/log.h"
#include "shell/config.h"
#include "shell/home_lock.h"
#include "shell/lists.h"
#include "terrain/track_load.h"

static const char default_demo[] = "@demos/default.rldemo";

struct demo_recorder {
    data_stream  *out;
    std::uint32_t previous_length;
    int           is_default;                  // the file is "@demos/default.rldemo"
    int           ordinal_slots[DEMO_RIDERS_MAX];
    int           rider_count;
    char          keep_name[DEMO_NAME_MAX + 1];   // "namedemo"
    char          file_name[512];                 // as opened, for the message when a write fails
    int           write_error;                    // errno of the first write that fell short; 0 none
    int           keeps_gates;                    // the riders' gates go into the recording
};
static demo_recorder g_record;

// Gates passed and not yet written, per slot. A rider passes at most one gate a tick and the
// notes are written every tick, so a few are room enough.
enum { GATE_NOTES = 4 };
struct gate_notes {
    int gates[GATE_NOTES], ticks[GATE_NOTES];
    int count;
};
static gate_notes g_gate_notes[RIDER_SLOTS];

void demo_record_gate(int slot, int gate, int at_tick)
{
    if (slot < 0 || slot >= RIDER_SLOTS) return;
    gate_notes &n = g_gate_notes[slot];
    if (n.count >= GATE_NOTES) return;
    n.gates[n.count] = gate, n.ticks[n.count] = at_tick;
    ++n.count;
}

// Only what was passed on this very tick is kept: the gate a new recording opens with.
static void gate_notes_keep_this_tick(void)
{
    for (gate_notes &n : g_gate_notes) {
        int kept = 0;
        for (int i = 0; i < n.count; ++i)
            if (n.ticks[i] == tick_count) n.gates[kept] = n.gates[i], n.ticks[kept] = n.ticks[i], ++kept;
        n.count = kept;
    }
}

static void gate_notes_clear(void)
{
    for (gate_notes &n : g_gate_notes) n.count = 0;
}

int demo_recording(void) { return g_record.out != nullptr; }

void demo_record_set_name(const char *name)
{
    snprintf(g_record.keep_name, sizeof g_record.keep_name, "%s", name ? name : "");
}

// Offline the local and robot riders are kept; online in the line-up the remote ones too, and
// outside it everybody but the local rider (who is not racing).
static int recorded_kind(int kind)
{
    if (net_socket < 0) return kind == CONTROLLER_LOCAL || kind == CONTROLLER_ROBOT;
    if (race_lineup_absent()) return kind == CONTROLLER_REMOTE || kind == CONTROLLER_ROBOT;
    return 1;
}

static void put_u32(std::uint8_t *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = (std::uint8_t)(v >> (8 * i));
}

static void record_write(const void *bytes, int count)
{
    errno = 0;
    if (data_write(g_record.out, bytes, count) != count && !g_record.write_error) g_record.write_error = errno ? errno : EIO;
}

// Every packet is flushed. A write that failed (a full disk, a file size limit) ends the
// recording with a word and the race goes on; what reached the file stays a demo that plays to
// where it was cut.
static void record_flush(void)
{
    errno = 0;
    if (data_flush(g_record.out) == 0 && !ferror(g_record.out->file) && !g_record.write_error) {
        // A file removed under the recording (its home folder deleted) takes every write and
        // keeps none of it.
        struct stat st;
        if (fstat(fileno(g_record.out->file), &st) != 0 || st.st_nlink > 0) return;
        char line[700];
        snprintf(line, sizeof line, "Recording lost: %.500s was deleted while it was written", g_record.file_name);
        console_print(line);
        g_record.keep_name[0] = 0;   // nothing is left to keep under another name
        demo_record_stop();
        return;
    }
    const int error = g_record.write_error ? g_record.write_error : errno ? errno : EIO;
    char line[700];
    snprintf(line, sizeof line, "Recording stopped: could not write %.500s (%s)", g_record.file_name, strerror(error));
    console_print(line);
    demo_record_stop();
}

static void packet_head(int type, std::uint32_t length)
{
    std::uint8_t head[DEMO_PACKET_HEAD_BYTES];
    put_u32(head, length ^ g_record.previous_length);
    put_u32(head + 4, (std::uint32_t)tick_count);
    head[8] = (std::uint8_t)type;
    record_write(head, sizeof head);
    g_record.previous_length = length;
}

void demo_record_packet(int type, const void *payload, int length)
{
    if (!g_record.out || length < 0) return;
    packet_head(type, (std::uint32_t)length);
    record_write(payload, length);
    record_flush();
}

// A kept recording of the home folder's demos is there to be moved on.
static int backup_there(const char *name)
{
    char path[4096];
    struct stat st;
    return file_save_path(name, path, sizeof path) && stat(path, &st) == 0;
}

// The demo playing now (raced against) is the file of this name: it must be neither replaced
// nor truncated by the recording.
static int being_played(const char *name)
{
    struct stat played, st;
    char path[4096];
    return g_play.in && g_play.in->file && fstat(fileno(g_play.in->file), &played) == 0 &&
           file_save_path(name, path, sizeof path) && stat(path, &st) == 0 && st.st_dev == played.st_dev &&
           st.st_ino == played.st_ino;
}

// N kept recordings: default00 is the newest, default(N-1) the oldest; N = 0 keeps none. Until
// N races were recorded some of them are not there yet: nothing to move, and nothing to tell.
static void backups_rotate(void)
{
    int n = g_config.demo_backups;
    n = n < 0 ? 0 : n > DEMO_BACKUPS_MAX ? DEMO_BACKUPS_MAX : n;
    char from[64], to[64];
    for (int k = n - 2; k >= 0; --k) {
        snprintf(from, sizeof from, "@demos/default%02d.rldemo", k);
        snprintf(to, sizeof to, "@demos/default%02d.rldemo", k + 1);
        // The oldest one being raced against stays; the one before it makes way instead.
        if (being_played(to)) {
            kubl_log_printf("%s is being played: kept, and %s makes way for the new recording\n", to + 1, from + 1);
            continue;
        }
        if (backup_there(from) && file_replace(from, to)) demo_list_add(to);
    }
    if (n > 0 && backup_there(default_demo) && file_replace(default_demo, "@demos/default00.rldemo"))
        demo_list_add("@demos/default00.rldemo");
}

static const char *text_or_empty(const char *s) { return s ? s : ""; }

static void head_write(void)
{
    data_stream *s = g_record.out;
    g_record.rider_count = 0;
    for (int slot = 0; slot < RIDER_SLOTS; ++slot)
        if (bike_slot_table[slot] && recorded_kind(controller_kind[slot]))
            g_record.ordinal_slots[g_record.rider_count++] = slot;
    data_printf(s, "RL06 %d %d %d %d\n", g_record.rider_count, race_time_limit, race_laps_chosen, race_start_tick);
    data_printf(s, "%s\n", text_or_empty(track_name));
    for (int k = 0; k < g_record.rider_count; ++k) {
        const int slot = g_record.ordinal_slots[k];
        bike *b = bike_slot_table[slot];
        data_printf(s, "%s|%s|%s|%s|%s\n%s\n%s\n\n", text_or_empty(bike_get_model_name(b)),
                    text_or_empty(bike_get_body_texture_name(b)), text_or_empty(bike_get_bike_texture_name(b)),
                    text_or_empty(bike_get_wheel_texture_name(b)), text_or_empty(bike_get_head_texture_name(b)),
                    bike_get_number_text(b), rider_names[slot]);
    }
    g_record.previous_length = 0;
}

void demo_record_start(void)
{
    demo_record_stop();
    gate_notes_keep_this_tick();
    // Another game on this home folder records there (start-up said so): its files stay whole.
    if (!home_lock_held()) return;
    char name[512];
    if (time_trial) {
        snprintf(name, sizeof name, "@%s/lastlap.rldemo", text_or_empty(track_name));
    } else {
        backups_rotate();
        snprintf(name, sizeof name, "%s", default_demo);
    }
    if (being_played(name)) {
        kubl_log_printf("Not recording: %s is the demo being played\n", name + 1);
        return;
    }
    g_record.out = data_open(name, "wb");
    if (!g_record.out) return;
    snprintf(g_record.file_name, sizeof g_record.file_name, "%s", name);
    g_record.write_error = 0;
    g_record.is_default = !time_trial;
    // Listed on the Playback Race page from its start: picking it there ends the race, and so
    // its recording, before it is played.
    if (g_record.is_default) demo_list_add(default_demo);
    head_write();
    // Offline every recorded rider's gates are passed here and are kept; online the remote
    // riders' come from the server, and the demo's riders are timed from their states. A
    // recording of nobody stays a head alone.
    g_record.keeps_gates = net_socket < 0 && g_record.rider_count > 0;
    static const std::uint8_t none[1] = {0};
    if (g_record.keeps_gates) demo_record_packet(DEMO_GATES, none, 0);
    if (!g_record.out) return;
    // A state of this very tick that went into the recording just stopped (a time-trial lap
    // ends where the next begins) opens this one too.
    for (int k = 0; k < g_record.rider_count; ++k) {
        history_ring &h = state_history[g_record.ordinal_slots[k]];
        if (h.unrecorded == 0 && h.stamps[h.newest] == tick_count) h.unrecorded = 1;
    }
    // Offline the level comes from the command line of the recording run; the demo carries it,
    // as online demos carry the server's, so the ruts come back whatever the player runs with.
    if (net_socket < 0 && erode_level > 0) {
        char text[32];
        const int n = snprintf(text, sizeof text, "erode %d", erode_level);
        demo_record_packet(DEMO_ERODE_LEVEL, text, n);
    }
    if (g_record.out) record_flush();
}

static void states_write(int force);

// The gates passed since the last tick's packet, after its states: a ghost's clock is set by
// the first states it reads.
static void gates_write(void)
{
    int n = 0;
    for (int k = 0; k < g_record.rider_count; ++k) n += g_gate_notes[g_record.ordinal_slots[k]].count;
    if (g_record.keeps_gates && n > 0) {
        packet_head(DEMO_GATES, (std::uint32_t)(DEMO_GATE_BYTES * n));
        std::uint8_t record[DEMO_GATE_BYTES];
        for (int k = 0; k < g_record.rider_count; ++k) {
            const gate_notes &notes = g_gate_notes[g_record.ordinal_slots[k]];
            for (int i = 0; i < notes.count; ++i) {
                record[0] = (std::uint8_t)k;
                put_u32(record + 1, (std::uint32_t)notes.gates[i]);
                put_u32(record + 5, (std::uint32_t)notes.ticks[i]);
                record_write(record, sizeof record);
            }
        }
        record_flush();
    }
    gate_notes_clear();
}

void demo_record_tick(int force)
{
    if (!g_record.out) {
        gate_notes_clear();
        return;
    }
    states_write(force);
    if (g_record.out) gates_write();
}

static void states_write(int force)
{
    if (force || tick_count % 4 == 0) {
        std::uint8_t frame[BIKE_FRAME_BYTES];
        for (int slot = 0; slot < RIDER_SLOTS; ++slot) {
            bike *b = bike_slot_table[slot];
            const int kind = controller_kind[slot];
            if (!b || (kind != CONTROLLER_LOCAL && kind != CONTROLLER_ROBOT)) continue;
            bike_pack_frame(b, frame);
            add_state_to_history(slot, frame, tick_count);
        }
    }
    if (!force && tick_count % 16 != 0) return;
    int n = 0;
    for (int k = 0; k < g_record.rider_count; ++k) n += state_history[g_record.ordinal_slots[k]].unrecorded;
    if (n == 0) return;
    packet_head(DEMO_STATES, (std::uint32_t)(DEMO_RECORD_BYTES * n));
    std::uint8_t record[DEMO_RECORD_BYTES];
    for (int k = 0; k < g_record.rider_count; ++k) {
        history_ring &h = state_history[g_record.ordinal_slots[k]];
        for (int age = h.unrecorded - 1; age >= 0; --age) {
            const int i = (h.newest - age + HISTORY_LENGTH) % HISTORY_LENGTH;
            record[0] = (std::uint8_t)k;
            put_u32(record + 1, (std::uint32_t)h.stamps[i]);
            memcpy(record + 5, h.frames[i], BIKE_FRAME_BYTES);
            record_write(record, sizeof record);
        }
        h.unrecorded = 0;
    }
    record_flush();
}

void demo_record_stop(void)
{
    if (!g_record.out) return;
    data_close(g_record.out);
    g_record.out = nullptr;
    // Only the race's own recording is renamed: a time-trial lap is not the demo that was named.
    if (g_record.keep_name[0] && g_record.is_default) {
        char target[sizeof g_record.keep_name + 16];
        snprintf(target, sizeof target, "@demos/%s", g_record.keep_name);
        if (!file_replace(default_demo, target)) kubl_log_printf("The demo could not be kept as %s\n", target);
        else demo_list_add(target);   // the Playback Race page lists it at once
        g_record.keep_name[0] = 0;
    }
}
