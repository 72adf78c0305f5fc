// The robots' first lines that the track generator writes for the default tracks: every line
// of the files loads, each joins every line of the next section a little ahead of its end,
// none slows in the air, every skill's chain covers every section, and a rider following a
// chain takes every gate of the race in order.
#include "timing_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bike/setters.h"
#include "data/file_index.h"
#include "data/paths.h"
#include "racing/lines.h"
#include "racing/lines_file.h"
#include "racing/standings.h"
#include "terrain/track_load.h"

namespace {

const char *const tracks[] = {"ridgeback", "ridgeback-practice"};
const char *const files[] = {"lines_novice", "lines_amateur", "lines_expert"};

struct GeneratedLines : TimingField {
    void SetUp() override
    {
        TimingField::SetUp();
        gates = nullptr, gate_count = 0, lap_list = nullptr;
        setenv("RL_HOME", fixture_game_dir().c_str(), 1);
        search_folders_free();
        data_files_free();
        for (const char *t : tracks)
            if (!fixture_file_exists(fixture_game_dir() + t + "/lines_novice")) GTEST_SKIP() << "no generated content";
    }
    void TearDown() override
    {
        release();
        data_files_free();
        unsetenv("RL_HOME");
        TimingField::TearDown();
    }
    void use(const char *track)
    {
        release();
        track_name = track;
        load_track_gates(std::string("@") + track + "/timing_gates");
        ASSERT_TRUE(line_store);
    }
    // Calls check(a, b, where) for every line a of every section of every generated track and every
    // line b of the section after it, both with samples.
    template <class Check> void each_line_and_next(Check check)
    {
        for (const char *track : tracks) {
            SCOPED_TRACE(track);
            use(track);
            lines_load(0);
            for (int s = 0; s < line_store_sections(); ++s) {
                const int next = line_next_section(s);
                for (int i = 0; i < LINE_SLOTS_PER_SECTION; ++i)
                    for (int j = 0; j < LINE_SLOTS_PER_SECTION; ++j) {
                        const learned_line *a = line_slot(s, i), *b = line_slot(next, j);
                        if (!a->sample_count || !b->sample_count) continue;
                        check(*a, *b, "section " + std::to_string(s) + " line " + std::to_string(i) + " -> " +
                                          std::to_string(next) + " line " + std::to_string(j));
                    }
            }
        }
    }
    void release()
    {
        lines_free();
        timing_gates_free();
    }
    // Lines per section as the file lists them.
    static std::vector<int> listed(const std::string &text)
    {
        std::istringstream in(text);
        std::string word, rest;
        int sections = 0;
        in >> word >> sections;
        std::vector<int> counts;
        for (int n = 0; n < sections; ++n) {
            int lines = 0;
            in >> lines;
            counts.push_back(lines);
            for (int i = 0; i < lines; ++i) {
                int samples = 0;
                in >> samples;
                std::getline(in, rest);
                for (int k = 0; k < samples; ++k) std::getline(in, rest);
            }
        }
        return counts;
    }
    static std::vector<int> held()
    {
        std::vector<int> counts;
        for (int s = 0; s < line_store_sections(); ++s) {
            int n = 0;
            for (int i = 0; i < LINE_SLOTS_PER_SECTION; ++i) n += line_slot(s, i)->sample_count > 0;
            counts.push_back(n);
        }
        return counts;
    }
};

TEST_F(GeneratedLines, EveryLineLoadsForEverySkill)
{
    for (const char *track : tracks) {
        use(track);
        for (int skill = 0; skill < 3; ++skill) {
            SCOPED_TRACE(std::string(track) + "/" + files[skill]);
            const std::string text = fixture_read_file(fixture_game_dir() + track + "/" + files[skill]);
            const std::vector<int> want = listed(text);
            ASSERT_EQ((int)want.size(), line_store_sections());
            lines_load(skill);
            EXPECT_EQ(held(), want);
            // Section 0 starts from the start gates, the others offer a choice.
            EXPECT_EQ(want[0], start_count);
            for (int s = 1; s < line_store_sections(); ++s) EXPECT_GE(want[(size_t)s], 2) << "section " << s;
            for (int s = 0; s < line_store_sections(); ++s)
                for (int i = 0; i < LINE_SLOTS_PER_SECTION; ++i) {
                    const learned_line *l = line_slot(s, i);
                    if (!l->sample_count) continue;
                    EXPECT_EQ(l->tested_count + l->failure_count, 0);
                    EXPECT_GT(l->section_time, 0);
                    EXPECT_GT(l->two_section_time, l->section_time);
                }
        }
    }
}

TEST_F(GeneratedLines, EachLineJoinsEveryLineOfTheNextSection)
{
    each_line_and_next([](const learned_line &a, const learned_line &b, const std::string &where) {
        EXPECT_TRUE(line_joins(&a, &b)) << where;
    });
}

// The joining test looks only across the path: on a straight it passes a next line that starts
// far behind, which a robot then turns back to ride. Every next line must start a sample's ride
// or so ahead of where a line ends.
TEST_F(GeneratedLines, EachSectionStartsAheadWhereThePreviousEnds)
{
    each_line_and_next([](const learned_line &a, const learned_line &b, const std::string &where) {
        if (a.sample_count < 2) return;
        const line_sample &p = a.samples[a.sample_count - 2], &q = a.samples[a.sample_count - 1];
        const line_sample &r = b.samples[0];
        const float gap = std::hypot(r.x - q.x, r.z - q.z);
        const float ahead = (r.x - q.x) * (q.x - p.x) + (r.z - q.z) * (q.z - p.z);
        EXPECT_LT(gap, 40) << where;
        EXPECT_GE(ahead, 0) << where;
    });
}

// A bike in the air cannot brake: over three airborne samples in a row the ground covered per
// sample does not shrink. Lines that slowed in flight for the turn after a landing had the
// robots land far over their speed and run wide past the next gate.
TEST_F(GeneratedLines, NoLineSlowsInTheAir)
{
    for (const char *track : tracks) {
        SCOPED_TRACE(track);
        use(track);
        lines_load(0);
        for (int s = 0; s < line_store_sections(); ++s)
            for (int i = 0; i < LINE_SLOTS_PER_SECTION; ++i) {
                const learned_line *l = line_slot(s, i);
                for (int k = 0; k + 2 < l->sample_count; ++k) {
                    const line_sample &a = l->samples[k], &b = l->samples[k + 1], &c = l->samples[k + 2];
                    if (!(a.speed < 0 && b.speed < 0 && c.speed < 0)) continue;
                    const float before = std::hypot(b.x - a.x, b.z - a.z), after = std::hypot(c.x - b.x, c.z - b.z);
                    EXPECT_GE(after, 0.97f * before) << "section " << s << " line " << i << " sample " << k;
                }
            }
    }
}

// Forty riders start on the default track, two deep behind twenty gates, and funnel into a
// course a few bikes wide. Ridden side by side, the start lines brought them to the first switch
// point all within a few hundredths of a second, and half the field piled up on the way. The
// lines bring them there one after another instead: the nearer a line starts to the middle of
// the gates, the sooner it arrives, each at least 0.4 s after the one before. The practice loop
// starts on the loop itself, three deep behind eight gates, 270 ft from its first corner: there
// the lines were ridden abreast, all within a fifth of a second, and the field queued in the
// corner. They too come strung out, the last more than two seconds after the first (held back
// from one side, see GatesFilledFirstHaveTheLinesThatArriveFirst).
TEST_F(GeneratedLines, StartLinesReachTheFirstSwitchPointOneAfterAnother)
{
    const struct {
        const char *track;
        int gates;
        int each_after, last_after;   // ticks
        bool middle_first;
    } cases[] = {
        {"ridgeback", 20, TICKS_PER_SECOND * 2 / 5, 0, true},
        {"ridgeback-practice", 8, 0, TICKS_PER_SECOND * 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.track);
        use(c.track);
        for (int skill = 0; skill < 3; ++skill) {
            SCOPED_TRACE(files[skill]);
            lines_load(skill);
            ASSERT_EQ(start_count, c.gates);
            float mx = 0, mz = 0;
            for (int i = 0; i < start_count; ++i)
                mx += start_positions[i][0] / start_count, mz += start_positions[i][2] / start_count;
            struct arrival { float out; int ticks; };
            std::vector<arrival> lines;
            for (int i = 0; i < LINE_SLOTS_PER_SECTION; ++i) {
                const learned_line *l = line_slot(0, i);
                if (l->sample_count) lines.push_back({std::hypot(l->samples[0].x - mx, l->samples[0].z - mz), l->section_time});
            }
            ASSERT_EQ((int)lines.size(), start_count);
            std::sort(lines.begin(), lines.end(), [](const arrival &a, const arrival &b) { return a.ticks < b.ticks; });
            for (std::size_t i = 1; i < lines.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_GE(lines[i].ticks - lines[i - 1].ticks, c.each_after);
                if (c.middle_first) {
                    EXPECT_GE(lines[i].out, lines[i - 1].out - 0.5f);
                }
            }
            EXPECT_GE(lines.back().ticks - lines.front().ticks, c.last_after);
        }
    }
}

// The race fills the gates in the order the track lists them. Listed from one side, a field of
// six took the six outermost gates, whose lines are held back most, and crawled down the start
// straight: its first gate 11-16 s after the drop instead of 7-8. Listed from the middle out, the
// gates filled first are those whose lines arrive first, whatever the field's size. The
// practice loop lists its gates from one side and holds its lines back from that side.
TEST_F(GeneratedLines, GatesFilledFirstHaveTheLinesThatArriveFirst)
{
    for (const char *track : tracks) {
        SCOPED_TRACE(track);
        use(track);
        for (int skill = 0; skill < 3; ++skill) {
            SCOPED_TRACE(files[skill]);
            lines_load(skill);
            ASSERT_GE(start_count, 8);
            int before = -1;
            for (int g = 0; g < start_count; ++g) {
                SCOPED_TRACE(g);
                const learned_line *nearest = nullptr;
                float best = 1e30f;
                for (int i = 0; i < LINE_SLOTS_PER_SECTION; ++i) {
                    const learned_line *l = line_slot(0, i);
                    if (!l->sample_count) continue;
                    const float d = std::hypot(l->samples[0].x - start_positions[g][0], l->samples[0].z - start_positions[g][2]);
                    if (d < best) best = d, nearest = l;
                }
                ASSERT_TRUE(nearest);
                EXPECT_GT(nearest->section_time, before);
                before = nearest->section_time;
            }
        }
    }
}

// On one line the practice loop's first-lap field went round the turn after the first corner
// nose to tail, each robot 20 ft behind the one ahead, and the last of twenty lost up to half a
// minute there. The start lines come into it in three lanes, each wider apart than a robot's
// 4 ft view of the rider ahead: where they cross z = 235 ft on the way in, three groups of
// lines at least 5 ft apart (the joins into the next section are checked above).
TEST_F(GeneratedLines, PracticeStartLinesTakeTheTurnAfterTheFirstCornerInThreeLanes)
{
    use("ridgeback-practice");
    for (int skill = 0; skill < 3; ++skill) {
        SCOPED_TRACE(files[skill]);
        lines_load(skill);
        std::vector<float> across;
        for (int i = 0; i < LINE_SLOTS_PER_SECTION; ++i) {
            const learned_line *l = line_slot(0, i);
            for (int k = 1; k < l->sample_count; ++k) {
                const line_sample &a = l->samples[k - 1], &b = l->samples[k];
                if (a.x > 400 && a.z < 235 && b.z >= 235) {
                    across.push_back(a.x + (b.x - a.x) * (235 - a.z) / (b.z - a.z));
                    break;
                }
            }
        }
        ASSERT_EQ((int)across.size(), start_count);
        std::sort(across.begin(), across.end());
        int lanes = 1;
        for (std::size_t i = 1; i < across.size(); ++i) {
            EXPECT_TRUE(across[i] - across[i - 1] < 1.5f || across[i] - across[i - 1] > 5) << across[i - 1] << " " << across[i];
            lanes += across[i] - across[i - 1] > 5;
        }
        EXPECT_EQ(lanes, 3);
    }
}

TEST_F(GeneratedLines, ChainsFollowedTakeEveryGateInOrder)
{
    race_laps = race_laps_chosen = 10;
    bike *b = rider(0, CONTROLLER_LOCAL, 0, 0);
    for (const char *track : tracks) {
        use(track);
        for (int skill = 0; skill < 3; ++skill) {
            SCOPED_TRACE(std::string(track) + "/" + files[skill]);
            lines_load(skill);
            autopilot_analyze_lines();
            const int F = first_lap_switch_count, P = normal_lap_switch_count;
            for (int s = 0; s < F + P; ++s) ASSERT_NE(line_chain_id(skill, s), 0) << "section " << s;

            // The first lap, two laps, and the first lap section of the third.
            std::vector<int> order;
            for (int s = 0; s < F; ++s) order.push_back(s);
            for (int lap = 0; lap < 2; ++lap)
                for (int s = F; s < F + P; ++s) order.push_back(s);
            order.push_back(F);
            std::vector<line_sample> path;
            for (int s : order) {
                const learned_line *l = line_find(s, line_chain_id(skill, s));
                ASSERT_TRUE(l);
                path.insert(path.end(), l->samples, l->samples + l->sample_count);
            }

            bike_set_gate_index(b, 0);
            b->finished = 0;
            b->line_samples[0].count = b->line_samples[1].count = 0;
            standings_reset();
            tick_count = 1;
            for (size_t k = 0; k + 1 < path.size(); ++k) {
                const line_sample &p = path[k], &q = path[k + 1];
                const int steps = 1 + (int)std::hypot(q.x - p.x, q.z - p.z);
                for (int i = 0; i < steps; ++i, ++tick_count) {
                    const float t = (float)i / steps;
                    const float x = p.x + (q.x - p.x) * t, y = p.y + (q.y - p.y) * t, z = p.z + (q.z - p.z) * t;
                    dBodySetPosition(b->bodies[BODY_FRAME], x, y, z);
                    dBodySetPosition(b->bodies[BODY_FRONT_WHEEL], x, y, z);
                    autopilot_learn(b);
                }
            }
            const int want = first_lap_count + 2 * normal_lap_count;
            EXPECT_GE(bike_get_gate_index(b), want);
            int last = 0;
            for (int g = 0; g < want; ++g) {
                const int t = bike_get_gate_time(b, g);
                EXPECT_GE(t, last) << "gate " << g;
                last = t;
            }
        }
    }
}

}   // namespace
