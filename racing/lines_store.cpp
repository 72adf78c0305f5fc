// The learned-lines store: how lines are rated, which gives way to a new one, how a robot's
// runs count, how lines of consecutive sections join, and the chain search.
#include "racing/lines.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "data/mem.h"
#include "platform/log.h"
#include "shell/globals.h"
#include "terrain/timing_gates.h"

// Slots per section; line_slot finds a section's lines at section * SLOTS + slot in one flat
// array.
enum { SLOTS = LINE_SLOTS_PER_SECTION };

// Returns 0 when there is no store, so every loop bounded by this count does nothing before the
// store exists.
int line_store_sections(void)
{
    if (!line_store) return 0;
    return first_lap_switch_count + normal_lap_switch_count;
}

// Maps a running section count to a store section. First-lap sections map to themselves, and later
// ones wrap within the normal lap. For example, with f = 3 and p = 4, running 9 gives 3 + (6 % 4)
// = 5. Past the first lap with no normal-lap sections, the result is -1.
int line_store_section(int running)
{
    const int f = first_lap_switch_count, p = normal_lap_switch_count;
    if (!line_store || running < 0) return -1;
    if (running < f) return running;
    return p > 0 ? f + (running - f) % p : -1;
}

// The last section wraps to the normal lap's first section, never back to section 0. With 3
// first-lap and 4 normal sections (7 in all), section 6 is followed by 3, and section 2 by 3.
int line_next_section(int section)
{
    return section + 1 < line_store_sections() ? section + 1 : first_lap_switch_count;
}

// There is no range check here; callers pass a section below line_store_sections() and a slot
// below SLOTS.
learned_line *line_slot(int section, int slot) { return &line_store[section * SLOTS + slot]; }

// The samples are freed before the record is overwritten, so the pointer is never lost while still
// owned. The record is then set to one fixed empty value.
void line_slot_clear(learned_line *l)
{
    mem_free(l->samples);
    *l = {nullptr, 0, LINE_TIME_NONE, LINE_TIME_NONE, 0, LINE_TIME_NONE, LINE_TIME_NONE, 0, 0, 0, 0, 0};
}

// Reads the line id that autopilot_analyze_lines wrote for this skill and section: one row of
// line_store_sections() ids per skill, three rows. It returns 0 when there are no rows or the
// arguments are out of range.
int line_chain_id(int skill, int section)
{
    const int sections = line_store_sections();
    if (!line_section_arrays || skill < 0 || skill > 2 || section < 0 || section >= sections) return 0;
    return line_section_arrays[skill * sections + section];
}

// Id 0 is refused at once, so a chain entry of 0 never finds a slot. Otherwise this is a linear
// scan of the section's slots.
learned_line *line_find(int section, int id)
{
    if (id == 0 || section < 0 || section >= line_store_sections()) return nullptr;
    for (int i = 0; i < SLOTS; ++i)
        if (line_slot(section, i)->id == id) return line_slot(section, i);
    return nullptr;
}

// Sums and scalings of tick counts are done wide, then brought back to an int: a result out of
// range sticks at the end of the range instead of wrapping.
static int saturate_to_int(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v; }

// A tested line is rated by its mean two-section time plus the penalty scaled by the share of runs
// that failed. For example, a sum of 2000 over 4 tests with 1 failure gives 500 + PENALTY * 1 / 5.
// An untested line gets its recorded two-section time times 5/4, so 400 becomes 500, plus the
// whole penalty if it has failed at all.
int line_expected_time(const learned_line *l)
{
    if (l->tested_count > 0)
        return saturate_to_int((long long)l->two_section_time_sum / l->tested_count +
                         (long long)LINE_PENALTY_TICKS * l->failure_count / (l->tested_count + l->failure_count));
    return saturate_to_int((long long)l->two_section_time * 5 / 4 + (l->failure_count > 0 ? LINE_PENALTY_TICKS : 0));
}

// Squared distance, so callers compare it against squared thresholds: 4 means 2 units, and 1/256
// means 1/16.
static float distance2(const line_sample &a, const line_sample &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Picks the held line to evict: the one with the highest value, where value is line_expected_time.
// A line whose first sample has no other line's first sample within 2 units keeps only 3/4 of its
// value, so lines that start somewhere unique are less likely to go. Returns -1 when the section
// holds no line, or when every held line is protected.
int line_replacement_choice(int section)
{
    int value[SLOTS], proven = 0;
    for (int i = 0; i < SLOTS; ++i) {
        const learned_line *l = line_slot(section, i);
        if (l->sample_count <= 0) continue;
        // value[] is only written for held slots; both loops skip empty ones, so unset entries are
        // never read.
        value[i] = line_expected_time(l);
        int alone = 1;
        for (int j = 0; j < SLOTS && alone; ++j) {
            const learned_line *o = line_slot(section, j);
            if (j != i && o->sample_count > 0 && distance2(o->samples[0], l->samples[0]) < 4) alone = 0;
        }
        if (alone) value[i] = saturate_to_int((long long)value[i] * 3 / 4);
        if (l->tested_count > l->failure_count) ++proven;
    }
    int choice = -1;
    for (int i = 0; i < SLOTS; ++i) {
        const learned_line *l = line_slot(section, i);
        if (l->sample_count <= 0) continue;
        // Proven lines (more tests than failures) are protected while there are 22 or fewer of
        // them; past that, any line may be picked.
        if (proven <= 22 && l->tested_count > l->failure_count) continue;
        // The strict > keeps the lowest slot index on ties.
        if (choice < 0 || value[i] > value[choice]) choice = i;
    }
    return choice;
}

// A duplicate has the same sample count, and every sample is within 1/16 in speed and within 1/16
// in position.
static int same_line(const learned_line *l, const line_sample *samples, int count)
{
    if (l->sample_count != count) return 0;
    for (int i = 0; i < count; ++i)
        if (std::fabs(l->samples[i].speed - samples[i].speed) > 1.0f / 16 ||
            distance2(l->samples[i], samples[i]) > 1.0f / 256)
            return 0;
    return 1;
}

// Returns the slot the new line went into, or -1. A line is refused when the section is out of
// range, the run was empty or spoiled, it duplicates a held line, or the slot it would take rates
// better than this line would. An empty slot is preferred to evicting.
int line_accept(int section, const line_sample *samples, int count, int spoiled, int section_time,
                int two_section_time)
{
    if (section < 0 || section >= line_store_sections()) return -1;
    if (count <= 0 || spoiled) {
        kubl_log_printf("auto pilot: %d canceled\n", section);
        return -1;
    }
    int target = -1;
    for (int i = 0; i < SLOTS; ++i) {
        const learned_line *l = line_slot(section, i);
        if (same_line(l, samples, count)) {
            kubl_log_printf("auto pilot: %d rejected (duplicate)\n", section);
            return -1;
        }
        if (target < 0 && l->sample_count <= 0) target = i;
    }
    if (target < 0) target = line_replacement_choice(section);
    learned_line *l = target >= 0 ? line_slot(section, target) : nullptr;
    // The newcomer is scaled by the same 5/4 that line_expected_time gives untested lines, so it
    // is compared like with like. For example, a held line rated 500 gives way to a new
    // two-section time of 400, since 500 >= 500, but not to 401.
    if (!l || line_expected_time(l) < saturate_to_int((long long)two_section_time * 5 / 4)) {
        kubl_log_printf("auto pilot: %d rejected (too slow)\n", section);
        return -1;
    }
    if (g_options.debug_level) {
        const double mean = l->tested_count > 0 ? (double)l->section_time_sum / l->tested_count * tick : 0;
        const double mean2 = l->tested_count > 0 ? (double)l->two_section_time_sum / l->tested_count * tick : 0;
        kubl_log_printf("auto pilot: evicting %d (times: %.2f %.2f tested (%d %d): %.2f %.2f repl: %f %f)\n",
                        section, l->section_time * tick, l->two_section_time * tick, l->tested_count,
                        l->failure_count, mean, mean2, section_time * tick, two_section_time * tick);
    }
    // The slot is cleared first so its old samples are freed before the copy replaces them; the
    // store owns its own copy of the samples.
    line_slot_clear(l);
    l->samples = (line_sample *)alloc_or_die(sizeof(line_sample) * count);
    memcpy(l->samples, samples, sizeof(line_sample) * count);
    l->sample_count = count;
    l->section_time = section_time;
    l->two_section_time = two_section_time;
    // A fresh id from the shared counter, so chains still holding the evicted line's id no longer
    // reach this slot through line_find.
    l->id = ++line_id_counter;
    return target;
}

// Records one completed run. The best times keep the minimum, and the sums saturate instead of
// wrapping. An unknown id or section is ignored.
void line_credit(int section, int id, int section_time, int two_section_time)
{
    learned_line *l = line_find(section, id);
    if (!l) return;
    ++l->tested_count;
    if (section_time < l->best_section_time) l->best_section_time = section_time;
    if (two_section_time < l->best_two_section_time) l->best_two_section_time = two_section_time;
    l->section_time_sum = saturate_to_int((long long)l->section_time_sum + section_time);
    l->two_section_time_sum = saturate_to_int((long long)l->two_section_time_sum + two_section_time);
}

void line_fail(int section, int id)
{
    learned_line *l = line_find(section, id);
    if (l) ++l->failure_count;
}

// The cost while exploring grows with the bit length of tests + 4 * failures, so untried lines
// cost 0 and are tried first. For example, 3 tests and 1 failure give 7, which is 3 bits, so the
// cost is 7000. More than 5 runs with failures above four times the tests gives 100000.
int line_exploring_cost(const learned_line *l)
{
    const long long t = l->tested_count, x = l->failure_count;
    if (t + x > 5 && x > 4 * t) return 100000;
    unsigned long long runs = (unsigned long long)(t + 4 * x > 0 ? t + 4 * x : 0);
    int digits = 0;
    for (; runs; runs >>= 1) ++digits;
    return digits == 0 ? 0 : (digits + 4) * 1000;
}

int line_cost(const learned_line *l, int skill)
{
    if (skill == SKILL_EXPLORING) return line_exploring_cost(l);
    // Any other skill is clamped into the novice to expert range before it indexes weight[].
    skill = skill < SKILL_NOVICE ? SKILL_NOVICE : skill > SKILL_EXPERT ? SKILL_EXPERT : skill;
    // Before any division: a line that is not tested enough has no mean to divide out.
    if (l->tested_count < (skill == SKILL_EXPERT ? 1 : 5)) return LINE_UNTESTED_COST;
    static const float weight[3] = {1.0f, 1.1428572f, 4.0f};
    const long long runs = (long long)l->tested_count + l->failure_count;
    // The failure rate is multiplied by the skill's weight and capped at 1. With weight 4, a 25%
    // failure rate already costs the whole penalty.
    float m = runs > 0 ? (float)l->failure_count / (float)runs * weight[skill] : 0;
    m = m < 0 ? 0 : m > 1 ? 1 : m;
    return saturate_to_int(l->section_time_sum / l->tested_count + (long long)(m * (float)LINE_PENALTY_TICKS));
}

// Finds the centre in the x-z plane of the circle through three samples: the crossing point of the
// perpendicular bisectors of the two steps. The second step is halved; that changes only the
// length of its normal, not its direction.
void line_circle_centre(const line_sample *s, double centre[2])
{
    const double dx1 = (double)s[1].x - s[0].x, dz1 = (double)s[1].z - s[0].z;
    const double hx2 = ((double)s[2].x - s[1].x) / 2, hz2 = ((double)s[2].z - s[1].z) / 2;
    const double mx1 = ((double)s[0].x + s[1].x) / 2, mz1 = ((double)s[0].z + s[1].z) / 2;
    const double mx2 = s[1].x + hx2, mz2 = s[1].z + hz2;
    // The bisectors run along the steps' perpendiculars (dz, -dx); they cross where
    // m1 + t n1 = m2 + u n2.
    const double n1x = dz1, n1z = -dx1, n2x = hz2, n2z = -hx2;
    const double cross = n1x * n2z - n1z * n2x;
    // For three nearly collinear samples, the centre is put far out along the first bisector. The
    // radius then becomes huge and the end acts as a straight line.
    if (std::fabs(cross) <= 1e-6) {
        centre[0] = mx1 + 1000000.0 * n1x;
        centre[1] = mz1 + 1000000.0 * n1z;
        return;
    }
    // Solves m1 + t n1 = m2 + u n2 for t with 2D cross products, eliminating u.
    const double t = ((mx2 - mx1) * n2z - (mz2 - mz1) * n2x) / cross;
    centre[0] = mx1 + t * n1x;
    centre[1] = mz1 + t * n1z;
}

static double horizontal_distance(const double c[2], const line_sample &s)
{
    return std::hypot(s.x - c[0], s.z - c[1]);
}

// What the joining test needs of a line's end: its circle and its last speed.
struct line_end {
    // 0 when the line has too few samples for a circle; end_joins then refuses every join.
    int ok;
    double centre[2], r;
    float speed;
};

// Uses the last three samples. The radius is measured to the very last one.
static line_end end_of(const learned_line *a)
{
    line_end e = {0, {0, 0}, 0, 0};
    if (a->sample_count < 3 || !a->samples) return e;
    const line_sample *end = a->samples + a->sample_count - 3;
    line_circle_centre(end, e.centre);
    e.r = horizontal_distance(e.centre, end[2]);
    e.speed = std::fabs(end[2].speed);
    e.ok = 1;
    return e;
}

// Line b joins end e when three tests hold. First, e's speed is at most 15 above b's first speed.
// Second, b's first sample lies within 2.5 of e's circle; for r = 20, its distance from the centre
// must be 17.5 to 22.5. Third, b's first two samples lie within 2 of the same distance from the
// centre, so b starts roughly along that circle.
static int end_joins(const line_end &e, const learned_line *b)
{
    if (!e.ok || b->sample_count < 2 || !b->samples) return 0;
    if (e.speed > std::fabs(b->samples[0].speed) + 15) return 0;
    const double dx = b->samples[0].x - e.centre[0], dz = b->samples[0].z - e.centre[1], d = dx * dx + dz * dz;
    // The inner radius is clamped at 0, so for a circle smaller than 2.5 the ring becomes a disc.
    const double inner = e.r - 2.5 > 0 ? e.r - 2.5 : 0;
    if (d < inner * inner || d > (e.r + 2.5) * (e.r + 2.5)) return 0;
    return std::fabs(horizontal_distance(e.centre, b->samples[0]) - horizontal_distance(e.centre, b->samples[1])) <= 2;
}

int line_joins(const learned_line *a, const learned_line *b) { return end_joins(end_of(a), b); }

// ---- The chain search ----
// Scratch kept between searches: the robots search at every pick.
static std::int64_t g_table[2][SLOTS * SLOTS];
// Which of the two tables holds the latest step.
static int g_current;
// Grown only, never shrunk. Row 0 is not used, because line_search_back refuses step 0.
static unsigned char *g_back;   // per step, SLOTS x SLOTS
static int g_back_steps;
// g_join[k][j] is 1 when line k of the current section joins line j of the next.
static unsigned char g_join[SLOTS][SLOTS];
static unsigned char g_joining[SLOTS][SLOTS];   // per line j of the next section: the k that join it, in order
static int g_joining_count[SLOTS];
// Cost of each line of the current section for the skill being searched.
static std::int64_t g_cost[SLOTS];

// Fills the costs and join matrix for the section and the one after it. It then inverts the matrix
// into per-j lists in increasing k, so the search visits only the lines that join.
static void section_joins_and_costs(int section, int skill)
{
    const int next = line_next_section(section);
    for (int k = 0; k < SLOTS; ++k) {
        const learned_line *a = line_slot(section, k);
        g_cost[k] = line_cost(a, skill);
        const line_end e = end_of(a);
        for (int j = 0; j < SLOTS; ++j) g_join[k][j] = (unsigned char)end_joins(e, line_slot(next, j));
    }
    for (int j = 0; j < SLOTS; ++j) {
        g_joining_count[j] = 0;
        for (int k = 0; k < SLOTS; ++k)
            if (g_join[k][j]) g_joining[j][g_joining_count[j]++] = (unsigned char)k;
    }
}

// The search runs over count sections. Entry [s][j] of the returned table is the least summed cost
// of a chain that starts with line s, passes through each section, and ends before line j of the
// section after the last. j's own cost is not counted. Unreachable entries are LINE_NO_JOIN.
const std::int64_t *line_search(int section, int count, int skill)
{
    if (count < 1) count = 1;
    if (count > g_back_steps) {
        mem_free(g_back);
        g_back = (unsigned char *)alloc_or_die((size_t)count * SLOTS * SLOTS);
        g_back_steps = count;
    }
    std::int64_t *t = g_table[0];
    g_current = 0;
    section_joins_and_costs(section, skill);
    for (int i = 0; i < SLOTS; ++i)
        for (int j = 0; j < SLOTS; ++j) t[i * SLOTS + j] = g_join[i][j] ? g_cost[i] : (std::int64_t)LINE_NO_JOIN;
    for (int step = 1; step < count; ++step) {
        section = line_next_section(section);
        section_joins_and_costs(section, skill);
        const std::int64_t *from = g_table[g_current];
        std::int64_t *to = g_table[g_current ^ 1];
        unsigned char *back = g_back + (size_t)step * SLOTS * SLOTS;
        for (int s = 0; s < SLOTS; ++s) {
            const std::int64_t *row = from + s * SLOTS;
            for (int j = 0; j < SLOTS; ++j) {
                std::int64_t best = LINE_NO_JOIN;
                int arg = LINE_BACK_NONE;
                for (int n = 0; n < g_joining_count[j]; ++n) {
                    const int k = g_joining[j][n];
                    // row[k] already ends at k, so adding k's cost extends the chain through k to
                    // j.
                    const std::int64_t v = row[k] + g_cost[k];
                    // The first joining k is always taken, and after that only a strictly lower
                    // sum. Ties keep the lowest k.
                    if (arg == LINE_BACK_NONE || v < best) best = v, arg = k;
                }
                // With no line joining j, the entry stays LINE_NO_JOIN and the backpointer stays
                // LINE_BACK_NONE.
                to[s * SLOTS + j] = best;
                back[s * SLOTS + j] = (unsigned char)arg;
            }
        }
        g_current ^= 1;
    }
    // Points into static scratch; the next search overwrites it.
    return g_table[g_current];
}

// Returns the line of step's section that the best chain from start to end came through, or
// LINE_BACK_NONE.
int line_search_back(int step, int start, int end)
{
    if (step < 1 || step >= g_back_steps || start < 0 || start >= SLOTS || end < 0 || end >= SLOTS)
        return LINE_BACK_NONE;
    return g_back[(size_t)step * SLOTS * SLOTS + start * SLOTS + end];
}

// Writes the chain of a search of count sections from section, starting with line start and
// ending before line end of the section after them.
static void write_chain(int *chain, int section, int count, int start, int end)
{
    // Sections of one search follow each other without wrapping: the first lap, or one lap.
    int line = end;
    // Walks backwards from end. The line of section + n is the backpointer of step n toward the
    // line found one section later. For example, with count 3, step 2 gives section + 2's line,
    // and then step 1 gives section + 1's line. Once a step has no backpointer, all earlier
    // entries get 0.
    for (int n = count - 1; n >= 1; --n) {
        if (line != LINE_BACK_NONE) line = line_search_back(n, start, line);
        chain[section + n] = line == LINE_BACK_NONE ? 0 : line_slot(section + n, line)->id;
    }
    chain[section] = line_slot(section, start)->id;
}

// For each skill, one normal lap is chosen and then a first lap that leads into it. The results
// are written into that skill's row of chain ids.
void autopilot_analyze_lines(void)
{
    const int sections = line_store_sections();
    const int f = first_lap_switch_count, p = normal_lap_switch_count;
    if (sections <= 0 || !line_section_arrays || f < 1 || p < 1) return;
    for (int skill = SKILL_NOVICE; skill <= SKILL_EXPERT; ++skill) {
        int *chain = line_section_arrays + skill * sections;
        // The normal lap's last section wraps back to its first, so diagonal entry [i][i] is a
        // closed lap that starts and ends on line i. The cheapest such lap wins, with ties going
        // to the lowest i.
        const std::int64_t *t = line_search(f, p, skill);
        int lap = 0;
        for (int i = 1; i < SLOTS; ++i)
            if (t[i * SLOTS + i] < t[lap * SLOTS + lap]) lap = i;
        const std::int64_t lap_cost = t[lap * SLOTS + lap];
        write_chain(chain, f, p, lap, lap);

        // The first lap ends before section f, so its chain must end before the normal lap's
        // chosen line. That makes the first lap run into it.
        t = line_search(0, f, skill);
        int first = 0;
        for (int w = 1; w < SLOTS; ++w)
            if (t[w * SLOTS + lap] < t[first * SLOTS + lap]) first = w;
        const std::int64_t first_cost = t[first * SLOTS + lap];
        write_chain(chain, 0, f, first, lap);
        if (g_options.debug_level) {
            kubl_log_printf("First lap: %f\n", (double)first_cost * tick);
            kubl_log_printf("Normal lap: %f\n", (double)lap_cost * tick);
        }
    }
}

// ---- Thinning crowded sections ----
int segment_side_test(const line_sample *p, const line_sample *q, const line_sample *a, const line_sample *b)
{
    const float dx = q->x - p->x, dz = q->z - p->z;
    const float ca = dx * (a->z - p->z) - dz * (a->x - p->x);
    const float cb = dx * (b->z - p->z) - dz * (b->x - p->x);
    return (ca >= 0) != (cb >= 0);
}

struct box { float x0, z0, x1, z1; };

// Needs at least one sample. The box spans x and z only.
static box line_box(const learned_line *l)
{
    box b = {l->samples[0].x, l->samples[0].z, l->samples[0].x, l->samples[0].z};
    for (int i = 1; i < l->sample_count; ++i) {
        const line_sample &s = l->samples[i];
        b.x0 = s.x < b.x0 ? s.x : b.x0, b.x1 = s.x > b.x1 ? s.x : b.x1;
        b.z0 = s.z < b.z0 ? s.z : b.z0, b.z1 = s.z > b.z1 ? s.z : b.z1;
    }
    return b;
}

// Segments that separate each other's ends touch, so lines whose boxes (with a margin for
// rounding) are apart cannot cross.
static int boxes_apart(const box &a, const box &b)
{
    const float m = 0.01f;
    return a.x1 + m < b.x0 || b.x1 + m < a.x0 || a.z1 + m < b.z0 || b.z1 + m < a.z0;
}

// Each segment's ends lie on opposite sides of the other's line.
static int segments_cross(const line_sample *p, const line_sample *q, const line_sample *a, const line_sample *b)
{
    return segment_side_test(p, q, a, b) && segment_side_test(a, b, p, q);
}

// The whole-line boxes are checked first. Then every segment pair is tested, skipping pairs whose
// own boxes are apart.
int lines_cross(const learned_line *a, const learned_line *b)
{
    if (a->sample_count < 2 || b->sample_count < 2 || !a->samples || !b->samples) return 0;
    if (boxes_apart(line_box(a), line_box(b))) return 0;
    for (int i = 0; i + 1 < a->sample_count; ++i) {
        const line_sample *p = &a->samples[i], *q = p + 1;
        const box seg = {p->x < q->x ? p->x : q->x, p->z < q->z ? p->z : q->z, p->x < q->x ? q->x : p->x,
                         p->z < q->z ? q->z : p->z};
        for (int j = 0; j + 1 < b->sample_count; ++j) {
            const line_sample *c = &b->samples[j], *d = c + 1;
            const box other = {c->x < d->x ? c->x : d->x, c->z < d->z ? c->z : d->z, c->x < d->x ? d->x : c->x,
                               c->z < d->z ? d->z : c->z};
            if (!boxes_apart(seg, other) && segments_cross(p, q, c, d)) return 1;
        }
    }
    return 0;
}

// Whether line b should be removed before line a when both cross as many others: tested
// before untested, the slower mean tested two-section time stays, else the slower record.
static int removes_before(const learned_line *b, const learned_line *a)
{
    // Compares the means without dividing: b goes first when b's sum / b's tests < a's sum / a's
    // tests. For example, b with 1000/4 = 250 against a with 900/3 = 300 gives 3000 < 3600, so b
    // goes first.
    if (b->tested_count > 0 && a->tested_count <= 0) return 1;
    if (b->tested_count > 0 && a->tested_count > 0)
        return (long long)b->two_section_time_sum * a->tested_count < (long long)a->two_section_time_sum * b->tested_count;
    if (b->tested_count <= 0 && a->tested_count <= 0) return b->two_section_time < a->two_section_time;
    return 0;
}

// Runs only when the section holds 44 or more lines. The crossing matrix is built once; a removed
// line's row and column are then zeroed, so the counts stay current without being rebuilt.
static void thin_section(int section)
{
    auto lines_held = [section]() {
        int n = 0;
        for (int i = 0; i < SLOTS; ++i) n += line_slot(section, i)->sample_count > 0;
        return n;
    };
    if (lines_held() < 44) return;
    static unsigned char crosses[SLOTS][SLOTS];
    for (int i = 0; i < SLOTS; ++i) {
        crosses[i][i] = 0;
        for (int j = i + 1; j < SLOTS; ++j)
            crosses[i][j] = crosses[j][i] = (unsigned char)lines_cross(line_slot(section, i), line_slot(section, j));
    }
    // Each pass clears the held line that crosses the most others, plus the line
    // line_replacement_choice picks. Each pass therefore drops one or two lines until fewer than
    // 44 remain.
    while (lines_held() >= 44) {
        int choice = -1, most = -1;
        for (int i = 0; i < SLOTS; ++i) {
            const learned_line *l = line_slot(section, i);
            if (l->sample_count <= 0) continue;
            int n = 0;
            for (int j = 0; j < SLOTS; ++j) n += crosses[i][j];
            // most starts at -1, so the first held line is always taken before removes_before ever
            // compares against choice.
            if (n > most || (n == most && removes_before(l, line_slot(section, choice)))) choice = i, most = n;
        }
        line_slot_clear(line_slot(section, choice));
        for (int j = 0; j < SLOTS; ++j) crosses[choice][j] = crosses[j][choice] = 0;
        const int replaced = line_replacement_choice(section);
        if (replaced >= 0) {
            line_slot_clear(line_slot(section, replaced));
            for (int j = 0; j < SLOTS; ++j) crosses[replaced][j] = crosses[j][replaced] = 0;
        }
    }
}

void line_store_thin(void)
{
    // Thins every section of both laps in turn.
    for (int s = 0; s < line_store_sections(); ++s) thin_section(s);
}
