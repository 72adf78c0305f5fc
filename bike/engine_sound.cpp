// Engine sound: per rider slot a ring of synthesised signal, fed each frame with what the
// stream voice will play next. Firing events come at a rate set by the engine speed; each one
// restarts four sample players on the table cells around the speed and load, and a comb of up
// to 16 delayed echoes of the ring colours the sound like a pipe.
#include "bike/engine_sound.h"
#include "bike/bike.h"
#include "bike/braap.h"
#include "bike/drivetrain.h"
#include "bike/setters.h"
#include "bike/sound_table.h"
#include "data/mem.h"
#include "data/stream.h"
#include "platform/audio.h"
#include "shell/rider_slots.h"
#include "graphics/listener.h"
#include "shell/run_records.h"
#include "platform/maths.h"
#include <cmath>
#include <cstdio>
#include <cstring>

// Each entry is held as void* and cast to voice* wherever it is used; engine_sound_load_block
// frees any voice already here before it stores a new one.
void *engine_voices[RIDER_SLOTS];
engine_sound_slot engine_sound_slots[RIDER_SLOTS];

namespace {

// Used both for the pipe echo distances in engine_sound_compute_pipe and for the Doppler ratio in
// engine_sound_synthesise.
const float SPEED_OF_SOUND = 1140.63f;   // ft/s
const float RATE_HZ = 44100;
// 4410 samples is a tenth of a second at 44100 Hz.
const int   LEAD = 4410;                 // samples the writer keeps ahead of the player
// One whole firing period in the 24-bit fixed-point phase; phase_increment scales an event rate in
// Hz against the sample rate by this.
const std::int64_t PHASE_ONE = 1 << 24;

data_stream *real_open(const char *name, const char *mode) { return data_open(name, mode); }
void  real_close(data_stream *s) { data_close(s); }
// A null result (no audio device) is what engine_sound_load_block takes as "no voice", and the
// slot then keeps no ring.
voice *real_create(int length, const unsigned char *data)
{
    return g_audio ? kubl_sound_create(g_audio, length, data, 0) : nullptr;
}
// The voice starts at volume 0, so it stays silent until engine_sound_synthesise sets a level.
void real_start(voice *v)
{
    kubl_sound_set_loop(v, 1);
    kubl_sound_set_volume(v, 0);
    kubl_sound_play(v);
}
void real_rate(voice *v, int rate) { kubl_sound_set_rate(v, rate); }
void real_volume(voice *v, int volume) { kubl_sound_set_volume(v, volume); }
void real_pan(voice *v, int pan) { kubl_sound_set_pan(v, pan); }

// Positional initialiser: the order must stay open, close, create, free_voice, start, position,
// write, set_rate, set_volume, set_pan, as engine_sound_io declares them.
const engine_sound_io g_real_io = {real_open,  real_close, real_create,         kubl_sound_free, real_start,
                                   kubl_stream_position, kubl_stream_write, real_rate, real_volume, real_pan};
const engine_sound_io *g_io = &g_real_io;

enum { BLOCK_FOUR_STROKE, BLOCK_TWO_STROKE, BLOCK_FIFTY, BLOCKS };
// Filled once by make_blocks, which g_blocks_made guards; engine_sound_tables_free clears that
// flag so the built-in tables are made again.
engine_sound_params g_blocks[BLOCKS];
bool  g_blocks_made;
float g_waves[4][1024];   // four-stroke quiet, loud; two-stroke quiet, loud
// One frame's 8-bit output; due is capped at ENGINE_SOUND_MAX_DUE before any byte is written here.
unsigned char g_bytes[ENGINE_SOUND_MAX_DUE];

// x runs 0..1 over one firing event: a rectified sine, offset and halved, plus two sine cycles
// that fade linearly to nothing at x = 0.25.
float four_stroke(float x)
{
    float w = (std::fabs(std::sin(3 * PI_F * x + 0.5246f)) - 0.5f) * 0.5f;
    if (x < 0.25f) w += std::sin(16 * PI_F * x) * (1 - 4 * x);
    return w;
}

// One sine cycle over the first quarter of the event, fading linearly, then silence for the rest.
float two_stroke(float x)
{
    return x < 0.25f ? std::sin(8 * PI_F * x) * (1 - 4 * x) : 0.0f;
}

// A one-row, two-column table: column value 0 holds the quiet wave and 1 the loud one, each a
// single event of 1024 samples. The name is copied, so the caller's string need not outlive the
// table.
sound_table *builtin_table(const char *name, const float *quiet, const float *loud)
{
    sound_table *t = (sound_table *)alloc_or_die(sizeof(sound_table));
    memset(t, 0, sizeof *t);
    std::size_t n = strlen(name) + 1;
    t->name = (char *)alloc_or_die(n);
    memcpy(t->name, name, n);
    t->rows = 1, t->columns = 2;
    t->entries = (sound_table_entry *)alloc_or_die(2 * sizeof(sound_table_entry));
    memset(t->entries, 0, 2 * sizeof(sound_table_entry));
    const float *waves[2] = {quiet, loud};
    for (int c = 0; c < 2; ++c) {
        sound_table_entry &e = t->entries[c];
        e.samples = waves[c], e.sample_count = 1024, e.events = 1, e.column_value = (float)c;
    }
    sound_table_add(t);
    return t;
}

void make_block(engine_sound_params *p, sound_table *table, float events, float low, float high,
                float blend, float length, float reflection, float gain)
{
    // Zeroing first leaves every field the arguments do not set at 0, including bias[0].
    memset(p, 0, sizeof *p);
    p->table = table;
    p->events_per_rev = events;
    p->lowtorque = low, p->hightorque = high;
    p->throttle_blend[0] = blend, p->throttle_blend[1] = 1;
    p->minrpm = 1000;
    // The pipe uses all 16 bands.
    engine_sound_compute_pipe(length, reflection, gain, 0, 15, p);
    // One bias of 0 and one scale of 1, so each event fires at the interpolated rpm unchanged.
    p->bias_count = p->scale_count = 1;
    p->scale[0] = 1;
}

void make_blocks(void)
{
    if (g_blocks_made) return;
    for (int k = 0; k < 1024; ++k) {
        // Dividing by 1023 puts both ends, x = 0 and x = 1, into the table.
        float x = (float)k / 1023;
        g_waves[1][k] = four_stroke(x), g_waves[0][k] = g_waves[1][k] * 0.25f;
        g_waves[3][k] = two_stroke(x), g_waves[2][k] = g_waves[3][k] * 0.25f;
    }
    sound_table *four = builtin_table("default_four_stroke", g_waves[0], g_waves[1]);
    sound_table *two = builtin_table("default_two_stroke", g_waves[2], g_waves[3]);
    make_block(&g_blocks[BLOCK_FOUR_STROKE], four, 0.5f, -2.5f, 2.5f, 0.5f, 5, 0.9182072f, -0.85f);
    make_block(&g_blocks[BLOCK_TWO_STROKE], two, 1, -3.5f, 3.5f, 0.75f, 1.75f, 0.3f, -0.75f);
    // The fifty shares the two-stroke table but reaches full load at 1.5 instead of 3.5, a torque
    // span of 5 rather than 7.
    make_block(&g_blocks[BLOCK_FIFTY], two, 1, -3.5f, 1.5f, 0.75f, 1.75f, 0.3f, -0.75f);
    g_blocks_made = true;
}

// Null gives four-stroke, "50" gives the fifty, and any other name ending in 'f' ("250f", "450f")
// gives four-stroke; everything else, such as "125", gives two-stroke.
int class_block(const char *engine_class)
{
    if (!engine_class) return BLOCK_FOUR_STROKE;
    if (!strcmp(engine_class, "50")) return BLOCK_FIFTY;
    std::size_t n = strlen(engine_class);
    if (n && engine_class[n - 1] == 'f') return BLOCK_FOUR_STROKE;
    return BLOCK_TWO_STROKE;
}

// The sound file for a name: its extension replaced, else cut at its last '-'; null when
// neither opens (or there is no '-').
data_stream *open_for_name(const char *name)
{
    // The stem is capped at 1024 characters, so the stem, ".braap" and the terminator always fit.
    char path[1100];
    const char *slash = strrchr(name, '/');
    const char *dot = strrchr(name, '.');
    int stem = (int)strlen(name);
    // A dot counts only after the last slash. For example, "skins/crf-red.png" tries
    // "skins/crf-red.braap" first and then "skins/crf.braap".
    if (dot && (!slash || dot > slash)) stem = (int)(dot - name);
    snprintf(path, sizeof path, "%.*s.braap", stem > 1024 ? 1024 : stem, name);
    if (data_stream *in = g_io->open(path, "rb")) return in;
    const char *dash = strrchr(name, '-');
    if (!dash) return nullptr;
    stem = (int)(dash - name);
    snprintf(path, sizeof path, "%.*s.braap", stem > 1024 ? 1024 : stem, name);
    return g_io->open(path, "rb");
}

int true_mod(std::int64_t a, int m)
{
    // % truncates toward zero, so for example -3 % 5 is -3; adding m gives 2. m must be positive.
    int r = (int)(a % m);
    return r < 0 ? r + m : r;
}

// The first value above x, and the blend between the two entries around it.
void bracket(const sound_table *t, bool rows, float x, int *lo, int *hi, float *u)
{
    const int n = rows ? t->rows : t->columns;
    auto value = [&](int i) {
        return rows ? t->entries[i * t->columns].row_value : t->entries[i].column_value;
    };
    // The scan assumes ascending values. For example, with row values 1000, 3000, 5000 and x =
    // 2000, i stops at 1, giving lo 0, hi 1 and u 0.5. If x is below every value, lo and hi are
    // both 0; if x is above every value, both are n - 1.
    int i = 0;
    while (i < n && !(value(i) > x)) ++i;
    *lo = i - 1 < 0 ? 0 : (i - 1 > n - 1 ? n - 1 : i - 1);
    *hi = i > n - 1 ? n - 1 : i;
    float span = value(*hi) - value(*lo);
    // A span that is not positive (equal or descending neighbours) puts all the weight on hi.
    float f = *lo == *hi || !(span > 0) ? 1.0f : (x - value(*lo)) / span;
    *u = f < 0 ? 0 : (f > 1 ? 1 : f);
}

void start_cells(engine_sound_slot *s, float rpm, float load)
{
    const sound_table *t = s->params.table;
    if (!t || !t->entries) return;
    int a, b, lo, hi;
    float u, w;
    bracket(t, true, rpm, &a, &b, &u);
    bracket(t, false, load, &lo, &hi, &w);
    const int rows[4] = {a, b, a, b}, columns[4] = {lo, lo, hi, hi};
    // A bilinear blend: the four weights sum to 1 and pair with the rows/columns order above.
    const float weights[4] = {(1 - u) * (1 - w), u * (1 - w), (1 - u) * w, u * w};
    for (int k = 0; k < 4; ++k) {
        const sound_table_entry &e = t->entries[rows[k] * t->columns + columns[k]];
        engine_table_voice &v = s->voices[k];
        std::int64_t event = s->event_counter;
        // A remap list chooses which of the cell's events plays, cycling with the event counter.
        if (e.remap_count) event = e.remap[s->event_counter % (std::uint32_t)e.remap_count];
        const double seg = (double)e.sample_count / e.events;
        v.samples = e.samples;
        v.sample_count = e.sample_count;
        v.weight = weights[k];
        // The player starts at the beginning of the chosen event's segment, in 10-bit fixed point.
        // With 1024 samples and 1 event, seg is 1024 and the start is 0.
        v.position = (std::int64_t)(seg * true_mod(event, e.events)) * 1024;
        // One segment plays across one firing period. For example, at 50 Hz with seg 1024, the
        // step is 50/44100 × 1024 × 1024 ≈ 1188, about 1.16 samples per output sample.
        v.step = (std::int64_t)(s->firing_rate / RATE_HZ * seg * 1024);
    }
}

std::int64_t phase_increment(float rate)
{
    // At a rate of 44100 the increment is exactly PHASE_ONE: one event per sample.
    return (std::int64_t)std::llround((double)rate / RATE_HZ * PHASE_ONE);
}

}   // namespace

void engine_sound_set_io(const engine_sound_io *io) { g_io = io ? io : &g_real_io; }
const engine_sound_io *engine_sound_get_io(void) { return g_io; }

void engine_sound_compute_pipe(float length, float reflection, float gain, int first_band, int last_band,
                               engine_sound_params *p)
{
    // Only bands first_band..last_band, clamped to 0..15, are written; the others keep their
    // values.
    const int f = first_band < 0 ? 0 : (first_band > 15 ? 15 : first_band);
    const int e = last_band < f ? f : (last_band > 15 ? 15 : last_band);
    const float m = length < reflection ? length : reflection;
    const int n = e - f;
    for (int i = f; i <= e; ++i) {
        const float t = (float)(i - f);
        const float ratio = n ? t / n : 0;
        // Successive bands shorten by up to m = min(length, reflection). Built-in four-stroke:
        // band 0 is 5 ft and band 15 is 5 − 16 × 0.918/16 ≈ 4.08 ft. Every band gets an equal
        // share of the gain, gain/(n + 1).
        const float l = n ? length - (t + ratio * ratio) * m / (n + 1) : length;
        const float g = n ? gain / (n + 1) : gain;
        // An echo reaches back 0..32767 samples: longer pipes would wrap, negative ones read ahead.
        double distance = std::trunc(2.0 * RATE_HZ * l / SPEED_OF_SOUND);
        // Example: 5 ft gives trunc(88200 × 5 / 1140.63) = 386 samples, so the delay is 32382 and
        // the mask reads ring[w − 386].
        bool finite = std::isfinite(distance) && std::isfinite(g);
        if (!finite || distance < 0) distance = 0;
        // The cap keeps the delay at 1 or more, so an echo at most reads the oldest sample, never
        // the one being written.
        if (distance > ENGINE_SOUND_RING - 1) distance = ENGINE_SOUND_RING - 1;
        p->pipe_delay[i] = ENGINE_SOUND_RING - (int)distance;
        p->pipe_gain[i] = finite ? g : 0;
    }
}

data_stream *braap_open_default(const char *engine_class)
{
    static const char *const names[][2] = {{"50", "@default50.braap"},
                                           {"125", "@default125.braap"},
                                           {"250f", "@default250f.braap"},
                                           {"250", "@default250.braap"},
                                           {"450f", "@default450f.braap"}};
    if (!engine_class) return nullptr;
    // Only an exact match opens a file; "450", for instance, gets null.
    for (const auto &row : names)
        if (!strcmp(engine_class, row[0])) return g_io->open(row[1], "rb");
    return nullptr;
}

void engine_sound_load_block(int slot, const char *engine_class, const char *texture_name, const char *sound_file)
{
    if (slot < 0 || slot >= RIDER_SLOTS) return;
    make_blocks();
    engine_sound_slot *s = &engine_sound_slots[slot];

    if (engine_voices[slot]) g_io->free_voice((voice *)engine_voices[slot]);
    // 128 is the middle of the unsigned 8-bit range.
    static unsigned char silence[ENGINE_SOUND_RING];
    memset(silence, 128, sizeof silence);
    voice *v = g_io->create(ENGINE_SOUND_RING, silence);
    if (v) g_io->start(v);
    engine_voices[slot] = v;
    // Only a voice plays the ring; without one (no audio) the slot keeps none.
    if (v && !s->ring) s->ring = (float *)alloc_or_die(ENGINE_SOUND_RING * sizeof *s->ring);
    if (!v) {
        mem_free(s->ring);
        s->ring = nullptr;
    }
    // Clearing the ring stops the previous bike's echoes from sounding through the comb.
    if (s->ring) memset(s->ring, 0, ENGINE_SOUND_RING * sizeof *s->ring);
    s->firing_rate = 10;
    s->output_gain = 1;
    s->last_rpm = 1000;
    s->write_position = 11025;
    s->phase = 0;
    s->event_counter = 0;

    // The class block is copied in first, and any .braap file read below fills params on top of
    // it.
    s->params = g_blocks[class_block(engine_class)];
    // An explicit sound file takes the place of the texture name; if neither gives a file, the
    // class default is tried.
    const char *name = sound_file ? sound_file : texture_name;
    data_stream *in = name ? open_for_name(name) : nullptr;
    if (!in) in = braap_open_default(engine_class);
    if (in) {
        braap_read(in, &s->params);
        g_io->close(in);
    }
    // At least one scale and one bias are kept, so the modulo by these counts in
    // engine_sound_synthesise never divides by zero.
    if (s->params.scale_count == 0) s->params.scale_count = 1, s->params.scale[0] = 1;
    if (s->params.bias_count == 0) s->params.bias_count = 1, s->params.bias[0] = 0;

    const sound_table *t = s->params.table;
    for (engine_table_voice &tv : s->voices) {
        // Each player is reset with weight 0, so nothing sounds until start_cells runs at the
        // first event.
        tv = engine_table_voice{};
        if (t && t->entries) tv.samples = t->entries[0].samples, tv.sample_count = t->entries[0].sample_count;
    }
}

void engine_sound_free(int slot)
{
    if (slot < 0 || slot >= RIDER_SLOTS) return;
    if (engine_voices[slot]) g_io->free_voice((voice *)engine_voices[slot]);
    engine_voices[slot] = nullptr;
    engine_sound_slot &s = engine_sound_slots[slot];
    mem_free(s.ring);
    s.ring = nullptr;
}

void engine_sound_load(int slot)
{
    if (slot < 0 || slot >= RIDER_SLOTS) return;
    bike *b = bike_slot_table[slot];
    // With no bike, the null class gives the four-stroke block and no file is looked up.
    engine_sound_load_block(slot, b ? bike_get_engine_class(b) : nullptr, b ? bike_get_bike_texture_name(b) : nullptr,
                            nullptr);
}

void engine_sound_synthesise(int slot, float rpm, float torque, const float frame_position[3],
                             const float frame_velocity[3], float volume)
{
    voice *v = slot >= 0 && slot < RIDER_SLOTS ? (voice *)engine_voices[slot] : nullptr;
    if (!v || !engine_sound_slots[slot].ring) return;
    engine_sound_slot *s = &engine_sound_slots[slot];
    engine_sound_params &p = s->params;

    // Samples from the write position up to LEAD past the play position. For example, position
    // 1000, write 5000: 1000 − 5000 + 4410 = 410. When the writer is already further ahead, the
    // value wraps to near 32768 and the cap limits it to 8820.
    int due = true_mod((std::int64_t)g_io->position(v) - s->write_position + LEAD, ENGINE_SOUND_RING);
    if (due > ENGINE_SOUND_MAX_DUE) due = ENGINE_SOUND_MAX_DUE;

    float load;
    const float span = p.hightorque - p.lowtorque;
    // Example: the built-in four-stroke maps torque 0 between −2.5 and 2.5 to a load of 0.5.
    if (span != 0) load = (torque - p.lowtorque) / span;
    else load = torque > p.lowtorque ? 1.0f : 0.0f;   // equal bounds: a step at lowtorque
    load = load > 0 ? (load < 1 ? load : 1) : 0;
    // Each event's rpm is interpolated between last frame's rpm and this one, by how far into the
    // frame's samples it falls.
    const float r0 = s->last_rpm, r1 = rpm;
    std::int64_t increment = phase_increment(s->firing_rate);

    const int first = s->write_position;
    for (int k = 0; k < due; ++k) {
        const int w = s->write_position;
        float sum = 0;
        for (int band = 0; band < ENGINE_SOUND_BANDS; ++band)
            if (p.pipe_gain[band] != 0)
                sum += p.pipe_gain[band] * s->ring[(w + p.pipe_delay[band]) & (ENGINE_SOUND_RING - 1)];
        for (engine_table_voice &tv : s->voices) {
            const std::int64_t at = tv.position >> 10;
            // A player past the end of its cell adds nothing until start_cells restarts it.
            if (tv.samples && at >= 0 && at < tv.sample_count) sum += tv.weight * tv.samples[at];
            tv.position += tv.step;
        }
        // Bounding the stored sum keeps the comb's feedback from growing without limit.
        s->ring[w] = sum < -16 ? -16 : (sum > 16 ? 16 : sum);

        s->phase += increment;
        // Subtracting keeps the remainder, so event timing carries over from one event to the
        // next.
        if (s->phase > PHASE_ONE) {
            s->phase -= PHASE_ONE;
            const std::uint32_t e = s->event_counter;
            // Scale and bias cycle with the event counter, each with its own count as the period.
            float r = p.scale[e % (std::uint32_t)p.scale_count] *
                      (p.bias[e % (std::uint32_t)p.bias_count] + r0 + (float)k / due * (r1 - r0));
            // The negated test also replaces NaN with minrpm.
            if (!(r >= p.minrpm)) r = p.minrpm;
            s->event_counter = e + 1;
            // Held to what one event per sample can play, and to a floor the ear hears as idle.
            float rate = r * p.events_per_rev / 60;
            if (!(rate >= 5)) rate = 5;
            // Example: 6000 rpm on a four-stroke gives 6000 × 0.5 / 60 = 50 events a second.
            if (rate > RATE_HZ) rate = RATE_HZ;
            s->firing_rate = rate;
            increment = phase_increment(rate);
            // This must come after firing_rate is set, because start_cells uses it for each
            // player's step.
            start_cells(s, r, load);
        }
        s->write_position = (w + 1) & (ENGINE_SOUND_RING - 1);
    }
    s->last_rpm = rpm;

    if (due > 0) {
        for (int k = 0; k < due; ++k) {
            // −1..1 maps to 0..254; larger values from the ±16 range are clipped to 0..255.
            float b = std::round(s->ring[(first + k) & (ENGINE_SOUND_RING - 1)] * 127 + 127);
            g_bytes[k] = (unsigned char)(b < 0 ? 0 : (b > 255 ? 255 : b));
        }
        g_io->write(v, due, g_bytes, first);
    }

    float d[3], d2 = 0;
    // d points from the bike to the listener.
    for (int k = 0; k < 3; ++k) d[k] = listener[k] - frame_position[k], d2 += d[k] * d[k];
    const float distance = std::sqrt(d2);
    double ratio = 1;
    float pan = 0;
    // Within 1/32 ft, no direction can be found, so there is no Doppler shift and no pan.
    if (d2 >= 1.0f / 1024) {
        float n[3], lv = 0, fv = 0, right = 0;
        for (int k = 0; k < 3; ++k) {
            n[k] = d[k] / distance;
            lv += listener_velocity[k] * n[k];
            fv += frame_velocity[k] * n[k];
            right += n[k] * listener_rotation[k * 3];
        }
        // A bike moving toward the listener has fv > 0, so b < 1 and the ratio rises above 1; a
        // listener moving away lowers a.
        const double a = 1 - lv / SPEED_OF_SOUND, b = 1 - fv / SPEED_OF_SOUND;
        ratio = a <= 8 * b ? a / b : 0.125;
        // The pan uses the first column of listener_rotation (elements 0, 3, 6).
        pan = std::round(-right * 32767);
    }
    double rate = RATE_HZ * ratio;
    // NaN gives 44100; any other rate below 100 gives 100.
    if (!(rate >= 100)) rate = std::isnan(rate) ? RATE_HZ : 100;
    if (rate > 1000000) rate = 1000000;
    g_io->set_rate(v, (int)rate);

    // The divisor is 1 within 1 ft and grows by 1 for every further 48 ft; at 97 ft it is 3,
    // giving a third of the level.
    float g = (distance - 1) / 48 + 1;
    if (!(g >= 1)) g = 1;
    float level = volume * s->output_gain * 32767 / g;
    // This also maps NaN to 0.
    if (!(level >= 0)) level = 0;
    if (level > 32767) level = 32767;
    g_io->set_volume(v, (int)level);
    g_io->set_pan(v, (int)(pan < -32768 ? -32768 : (pan > 32767 ? 32767 : pan)));
}

void engine_sound_update(int slot, float volume)
{
    if (slot < 0 || slot >= RIDER_SLOTS || !engine_voices[slot] || !bike_slot_table[slot]) return;
    bike *b = bike_slot_table[slot];
    const dReal *at = dBodyGetPosition(bike_get_frame_body(b));
    const dReal *vel = dBodyGetLinearVel(bike_get_frame_body(b));
    const float position[3] = {(float)at[0], (float)at[1], (float)at[2]};
    const float velocity[3] = {(float)vel[0], (float)vel[1], (float)vel[2]};
    // The torque comes from bike_engine_torque, so it reflects the throttle and any limit that
    // function applies.
    engine_sound_synthesise(slot, bike_get_rpm(b), bike_engine_torque(b), position, velocity, volume);
}

void engine_sound_tables_free(void)
{
    // The blocks and the slots point into the tables: forget them with the tables.
    for (engine_sound_slot &s : engine_sound_slots) {
        s.params.table = nullptr;
        for (engine_table_voice &v : s.voices) v = engine_table_voice{};
    }
    // Only after every pointer into the tables is dropped; clearing g_blocks_made makes the next
    // load rebuild the built-in tables.
    sound_table_cache_free();
    g_blocks_made = false;
}

void engine_sound_table_list_free(void) { sound_sample_cache_free(); }
