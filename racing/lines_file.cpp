// The robots' learned-lines files: loading into the line store and saving it back.
//
// The file is outside input (a player may edit it, a crash may cut it short), so the reader
// trusts none of it: every count and time is clamped, samples go into an array that grows as
// they are read (never one sized by the count the file claims), a line holding a number that
// is not finite is dropped, and the first line that does not parse ends the reading.
#include "racing/lines_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "racing/race.h"
#include "racing/race_state.h"
#include "data/console.h"
#include "data/mem.h"
#include "data/stream.h"
#include "shell/globals.h"
#include "terrain/lines_stamp.h"
#include "terrain/timing_gates.h"
#include "terrain/track_files.h"

int lines_skill = -1;

static const char *const file_names[3] = {"lines_novice", "lines_amateur", "lines_expert"};

enum { SUM_CAP = 100000000, COUNT_CAP = 65535 };

static int section_count(void)
{
    return line_store ? first_lap_switch_count + normal_lap_switch_count : 0;
}

static void slot_clear(learned_line *l)
{
    mem_free(l->samples);
    *l = learned_line{nullptr, 0, 1000000, 1000000, 0, 1000000, 1000000, 0, 0, 0, 0, 0};
}

static int at_least_zero(int v) { return v < 0 ? 0 : v; }

// Halves the tested and failure counts of a line whose sums or counts ran high, keeping the mean
// tested times, then caps what is left.
static void counters_clamp(learned_line *l)
{
    for (int i = 0; i < 16; ++i) {
        if (l->two_section_time_sum <= SUM_CAP && l->tested_count <= COUNT_CAP && l->failure_count <= COUNT_CAP) break;
        if (l->tested_count != 0) {
            const int h = l->tested_count / 2;
            l->section_time_sum = h * (l->section_time_sum / l->tested_count);
            l->two_section_time_sum = h * (l->two_section_time_sum / l->tested_count);
            l->tested_count = h;
        }
        l->failure_count /= 2;
    }
    if (l->section_time_sum > SUM_CAP) l->section_time_sum = SUM_CAP;
    if (l->two_section_time_sum > SUM_CAP) l->two_section_time_sum = SUM_CAP;
    if (l->tested_count > COUNT_CAP) l->tested_count = COUNT_CAP;
    if (l->failure_count > COUNT_CAP) l->failure_count = COUNT_CAP;
}

int lines_read_line(data_stream *s, learned_line *slot)
{
    int v[9];
    if (data_scanf(s, " %d %d %d %d %d %d %d %d %d ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]) != 9)
        return 0;
    for (int &x : v) x = at_least_zero(x);
    // Times are capped like the sums, so that the store's sums of them and x 5 / 4 stay in range.
    for (int i = 1; i <= 5; ++i)
        if (v[i] > SUM_CAP) v[i] = SUM_CAP;

    line_sample *samples = nullptr;
    int count = 0, capacity = 0, finite = 1;
    for (int read = 0; read < v[0]; ++read) {
        line_sample p;
        if (data_scanf(s, " [ %f %f %f ] %f %f ", &p.x, &p.y, &p.z, &p.speed, &p.lean) != 5) {
            mem_free(samples);
            return 0;
        }
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.speed) ||
            !std::isfinite(p.lean))
            finite = 0;
        if (!slot || !finite) continue;
        if (count == capacity) {
            capacity = capacity ? 2 * capacity : 64;
            void *grown = mem_resize(samples, sizeof(line_sample) * (std::size_t)capacity);
            if (!grown) mem_out_of_memory();
            samples = (line_sample *)grown;
        }
        samples[count++] = p;
    }
    if (!slot) return 1;
    slot_clear(slot);
    if (!finite || count == 0) {
        mem_free(samples);
        return 1;
    }
    slot->samples = samples;
    slot->sample_count = count;
    slot->section_time = v[1];
    slot->two_section_time = v[2];
    slot->tested_count = v[3];
    slot->best_section_time = v[4];
    slot->best_two_section_time = v[5];
    slot->section_time_sum = v[6];
    slot->two_section_time_sum = v[7];
    slot->failure_count = v[8];
    counters_clamp(slot);
    slot->id = ++line_id_counter;
    return 1;
}

// The file's section count when it differs from the track's (its lines were learned for
// another lap list and cannot be used), else 0.
static int read_sections(data_stream *s, int sections)
{
    int in_file;
    if (data_scanf(s, "ct03 %d ", &in_file) != 1) return 0;
    if (in_file != sections) return in_file > 0 ? in_file : -1;
    for (int n = 0; n < sections; ++n) {
        int lines;
        if (data_scanf(s, " %d ", &lines) != 1) return 0;
        for (int i = 0; i < lines; ++i) {
            learned_line *slot = i < LINE_SLOTS_PER_SECTION ? &line_store[n * LINE_SLOTS_PER_SECTION + i] : nullptr;
            if (!lines_read_line(s, slot)) return 0;
        }
    }
    return 0;
}

static int g_file_sections;   // the section count of the file another lap list learned
static char g_stand_reason[CONSOLE_LINE_BYTES];

// A robot that has no line to follow stands at the gate: the first reason is kept for whoever
// runs robots without a screen, and each is said on the console.
static void stand_reason_say(const char *reason)
{
    if (!g_stand_reason[0]) snprintf(g_stand_reason, sizeof g_stand_reason, "%s", reason);
    console_print(reason);
}

const char *robots_stand_reason(void) { return g_stand_reason; }

static int lines_held(void)
{
    const int slots = section_count() * LINE_SLOTS_PER_SECTION;
    int n = 0;
    for (int i = 0; i < slots; ++i) n += line_store[i].sample_count > 0;
    return n;
}

int lines_load(int skill)
{
    lines_free();
    g_stand_reason[0] = 0;
    if (skill < 0 || skill > 2) return LINES_NO_LAPS;
    lines_skill = skill;
    const int sections = section_count();
    if (sections == 0) return LINES_NO_LAPS;
    data_stream *s = track_file_open(file_names[skill]);
    if (!s) return LINES_NONE;
    g_file_sections = read_sections(s, sections);
    data_close(s);
    if (g_file_sections != 0) return LINES_OTHER_SECTIONS;
    return lines_held() > 0 ? LINES_LOADED : LINES_EMPTY;
}

// Squared distance in x/z from point p to the segment a..b.
static float segment_distance2(const float *p, const line_sample &a, const line_sample &b)
{
    const float dx = b.x - a.x, dz = b.z - a.z, px = p[0] - a.x, pz = p[2] - a.z;
    const float len2 = dx * dx + dz * dz;
    float u = len2 > 0 ? (px * dx + pz * dz) / len2 : 0;
    u = u < 0 ? 0 : u > 1 ? 1 : u;
    const float ex = px - u * dx, ez = pz - u * dz;
    return ex * ex + ez * ez;
}

float lines_gate_distance(int gate)
{
    if (gate < 0 || gate >= gate_count) return -1;
    const timing_gate &g = gates[gate];
    float best = -1;
    const int slots = section_count() * LINE_SLOTS_PER_SECTION;
    for (int i = 0; i < slots; ++i) {
        const learned_line &l = line_store[i];
        for (int k = 0; k < l.sample_count; ++k) {
            const float d = segment_distance2(g.centre, l.samples[k], l.samples[k + 1 < l.sample_count ? k + 1 : k]);
            if (best < 0 || d < best) best = d;
        }
    }
    return best < 0 ? -1 : std::sqrt(best);
}

void lines_report(int skill, int loaded)
{
    if (skill < 0 || skill > 2 || loaded < 0) return;
    char line[CONSOLE_LINE_BYTES];
    if (loaded == LINES_NONE || loaded == LINES_EMPTY) {
        if (loaded == LINES_NONE)
            snprintf(line, sizeof line, "Robots have no lines here (no '%s'): start the game with --learn and ride clean laps through every gate",
                     file_names[skill]);
        else
            snprintf(line, sizeof line, "Robots have no lines here ('%s' holds none): start the game with --learn and ride clean laps through every gate",
                     file_names[skill]);
        stand_reason_say(line);
        return;
    }
    if (loaded == LINES_OTHER_SECTIONS) {
        // Switch points set or cleared since: the old lines' sections no longer are the track's.
        if (g_file_sections > 0)
            snprintf(line, sizeof line,
                     "Robot lines '%s' are for %d sections, the laps now have %d: teach them anew (--learn)",
                     file_names[skill], g_file_sections, section_count());
        else
            snprintf(line, sizeof line, "Robot lines '%s' name no sections: teach them anew (--learn)", file_names[skill]);
        stand_reason_say(line);
        return;
    }
    // A section with no line stops every robot where it begins.
    for (int n = 0; n < section_count(); ++n) {
        int held = 0;
        for (int i = 0; i < LINE_SLOTS_PER_SECTION; ++i) held += line_store[n * LINE_SLOTS_PER_SECTION + i].sample_count > 0;
        if (held) continue;
        snprintf(line, sizeof line, "Robot lines '%s' hold none for section %d of %d: robots stop there; teach them with --learn",
                 file_names[skill], n + 1, section_count());
        stand_reason_say(line);
        break;
    }
    if (lines_stamp_stale(file_names[skill])) {
        snprintf(line, sizeof line, "Robot lines '%s' were learned before the ground was edited: teach them anew (--learn)",
                 file_names[skill]);
        console_print(line);
    }
    // A checkpoint no line comes near (moved off the course in the editor): every robot misses it.
    char far[96] = "";
    int count = 0, first_far = -1;
    float first_distance = 0;
    for (int gate = 0; gate < gate_count; ++gate) {
        int used = 0;
        for (int i = 0; i < first_lap_count + normal_lap_count; ++i) used |= lap_list[i] % 100000 == gate;
        const float d = used ? lines_gate_distance(gate) : -1;
        if (d < 0 || d <= gates[gate].radius + (float)GATE_FAR_FT) continue;
        if (count++ == 0) first_far = gate, first_distance = d;
        const std::size_t n = strlen(far);
        if (n + 12 < sizeof far) snprintf(far + n, sizeof far - n, "%s%d", n ? ", " : "", gate);
    }
    if (count == 1)
        snprintf(line, sizeof line, "Warning: checkpoint %d is %.0f ft from every robot line: robots will miss it",
                 first_far, (double)first_distance);
    else if (count > 1)
        snprintf(line, sizeof line, "Warning: checkpoints %.40s are far from every robot line: robots will miss them", far);
    if (count) console_print(line);
}

// Entries of the lap lists whose gate is reached from its far side, coming from the entry
// before: the gate's direction points the way a lap is ridden through it. Counted over the
// first lap and one later lap (the later lap from its last entry); pairs of one gate do not count.
static void laps_against_gates(int *against, int *pairs)
{
    *against = *pairs = 0;
    const int f = first_lap_count, p = normal_lap_count;
    auto pair = [&](int from, int to) {
        const int a = from % LAP_NO_SWITCH, b = to % LAP_NO_SWITCH;
        if (a == b || a < 0 || b < 0 || a >= gate_count || b >= gate_count) return;
        const timing_gate &g = gates[b];
        const float dx = g.centre[0] - gates[a].centre[0], dz = g.centre[2] - gates[a].centre[2];
        ++*pairs;
        *against += dx * g.direction[0] + dz * g.direction[2] < 0;
    };
    for (int k = 1; k < f; ++k) pair(lap_list[k - 1], lap_list[k]);
    if (f > 0 && p > 0) pair(lap_list[f - 1], lap_list[f]);
    for (int k = 1; k < p; ++k) pair(lap_list[f + k - 1], lap_list[f + k]);
    if (p > 1) pair(lap_list[f + p - 1], lap_list[f]);
}

int race_gates_report(void)
{
    const int laps = gate_count > 0 && lap_list && first_lap_count > 0 && normal_lap_count > 0;
    if (!laps && start_count == 0)
        stand_reason_say("'timing_gates' holds no gates: riders start side by side mid-ground and robots stand; add starts, checkpoints and laps");
    else if (!laps)
        stand_reason_say("'timing_gates' holds no checkpoints or no laps: no lap is timed and robots stand; add them");
    else if (start_count == 0)
        console_print("'timing_gates' holds no start places: riders start side by side mid-ground; add a startinggate section");
    if (!laps || start_count == 0) return 1;
    int against, pairs;
    laps_against_gates(&against, &pairs);
    // A hairpin may come at its gate from behind; most of the lap doing so is a lap listed the
    // other way round.
    if (pairs == 0 || 2 * against <= pairs) return 0;
    stand_reason_say("'timing_gates' lists the laps against the gates' directions: robots cannot ride them; list them the other way round");
    return 1;
}

int lines_current(void) { return lines_skill >= 0; }

void lines_save(void)
{
    const int sections = section_count();
    if (!g_options.learn || !race_track_loaded() || lines_skill < 0 || sections == 0) return;
    // An empty store writes nothing: a file of empty sections would stand for lines the robots
    // do not have, and would overwrite lines of another lap list that were never loaded.
    if (lines_held() == 0) return;
    track_save save;
    data_stream *s = track_save_begin(&save, file_names[lines_skill]);
    if (!s) return;
    data_printf(s, "ct03 %d\n", sections);
    for (int n = 0; n < sections; ++n) {
        const learned_line *section = &line_store[n * LINE_SLOTS_PER_SECTION];
        int used = 0;
        for (int i = 0; i < LINE_SLOTS_PER_SECTION; ++i) used += section[i].sample_count > 0;
        data_printf(s, "%d\n", used);
        for (int i = 0; i < LINE_SLOTS_PER_SECTION; ++i) {
            const learned_line &l = section[i];
            if (l.sample_count <= 0) continue;
            data_printf(s, "%d %d %d %d %d %d %d %d %d\n", l.sample_count, l.section_time, l.two_section_time,
                        l.tested_count, l.best_section_time, l.best_two_section_time, l.section_time_sum,
                        l.two_section_time_sum, l.failure_count);
            for (int k = 0; k < l.sample_count; ++k) {
                const line_sample &p = l.samples[k];
                data_printf(s, "[%f %f %f] %f %f\n", (double)p.x, (double)p.y, (double)p.z, (double)p.speed,
                            (double)p.lean);
            }
        }
    }
    track_save_commit(&save);
}

void lines_free(void)
{
    const int slots = section_count() * LINE_SLOTS_PER_SECTION;
    for (int i = 0; i < slots; ++i) slot_clear(&line_store[i]);
    lines_skill = -1;
}
