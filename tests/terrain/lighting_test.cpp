/*
 * Tests the lighting loader by writing text to a temporary file, loading it with lighting_load,
 * and then reading the global track_lighting record, the flare_sources list and the console. Every
 * load replaces most fields, so a file without a key gets that key's default, and out-of-range or
 * malformed numbers fall back to defaults or clamps. The fog colour is different: it keeps the
 * value from the previous load. Flare sources build up as a list, and the tests that fill it end
 * with lighting_free.
 */
#include "fixtures/fixtures.h"
#include "terrain/lighting.h"
#include "data/console.h"
#include <gtest/gtest.h>
#include <string>

// The last line about the numbers and words of the file: the pictures it names are not in the
// test's data folder, and their warnings are another matter's.
static std::string last_console_line()
{
    // Walks back through the console ring buffer from write_index, so back = 1 is the newest line;
    // with write_index 0 it reads slot CONSOLE_LINES - 1. It returns "" when every slot starts
    // with the missing-texture warning.
    for (int back = 1; back <= CONSOLE_LINES; ++back) {
        std::string line = g_console.lines[(g_console.write_index + CONSOLE_LINES - back) % CONSOLE_LINES];
        // rfind with position 0 checks only for a prefix, so this is true for any line that does
        // not start with the warning.
        if (line.rfind("Warning: missing texture file ", 0) != 0) return line;
    }
    return "";
}

// Every call overwrites the same file in the same folder, so each load sees only this call's text.
static void load(const std::string &text)
{
    std::string dir = fixture_temp_dir("lighting");
    fixture_write_file(dir + "lighting", text);
    lighting_load((dir + "lighting").c_str());
}

TEST(Lighting, ValuesAndClamps)
{
    // The leading tab, trailing spaces and CRLF ending show that surrounding whitespace and a
    // carriage return are accepted.
    load("sun_vector [ 0 3 4 ]\n"
         "\tsun_color [0.9 0.8 0.7]  \n"
         "ambient [0.1 0.2 0.3]\r\n"
         "near_plane 0\n"
         "far_plane 0.1\n"
         "dynamic_lighting 2\n"
         "fog [0.5 0.6 0.7] 0.01\n");
    const lighting_record &l = track_lighting;
    // [0 3 4] has length 5, so the stored vector is normalised to (0, 0.6, 0.8).
    EXPECT_FLOAT_EQ(l.sun_vector[0], 0.0f);
    EXPECT_FLOAT_EQ(l.sun_vector[1], 0.6f);
    EXPECT_FLOAT_EQ(l.sun_vector[2], 0.8f);
    EXPECT_FLOAT_EQ(l.sun_color[2], 0.7f);
    EXPECT_FLOAT_EQ(l.ambient[2], 0.3f);
    EXPECT_FLOAT_EQ(l.global_ambient[0], 0.2f);
    // A near plane of 0 is raised to exactly 1/1024, so the test compares it exactly.
    EXPECT_EQ(l.near_plane, 1.0f / 1024.0f);
    EXPECT_FLOAT_EQ(l.far_plane, 0.1f);
    // A value of 2 is clamped to 1.
    EXPECT_EQ(l.dynamic_lighting, 1);
    EXPECT_FLOAT_EQ(l.fog_color[1], 0.6f);
    EXPECT_FLOAT_EQ(l.fog_density, 0.01f);

    struct Case { const char *text; float near_plane, far_plane; int dynamic; };
    // The first row shows the top limits: a near plane of 2 drops to 0.875 and a far plane of
    // 5000000 drops to 1048576. In the second row, the far plane of 0.1 is lifted to the default
    // near plane of 0.25. The third row shows the defaults when no number parses (near 0.25, far
    // 5000); a non-numeric or negative dynamic_lighting becomes 0.
    const Case cases[] = {
        {"near_plane 2\nfar_plane 5000000\n", 0.875f, 1048576.0f, 0},
        {"far_plane 0.1\ndynamic_lighting -1\n", 0.25f, 0.25f, 0},
        {"dynamic_lighting word\n", 0.25f, 5000.0f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        load(c.text);
        EXPECT_EQ(l.near_plane, c.near_plane);
        EXPECT_EQ(l.far_plane, c.far_plane);
        EXPECT_EQ(l.dynamic_lighting, c.dynamic);
        // None of these texts has a fog line, so the density resets to 0 on each load.
        EXPECT_EQ(l.fog_density, 0.0f);
        EXPECT_FLOAT_EQ(l.fog_color[1], 0.6f);   // the colour carries over from the last track
    }
}

TEST(Lighting, ZeroSunPointsUpAndNoFileKeepsDefaults)
{
    // A zero-length sun vector cannot be normalised, so it becomes straight up.
    load("sun_vector [0 0 0]\n");
    EXPECT_EQ(track_lighting.sun_vector[0], 0.0f);
    EXPECT_EQ(track_lighting.sun_vector[1], 1.0f);
    EXPECT_EQ(track_lighting.sun_vector[2], 0.0f);

    // A missing file still resets the record: the up vector from the previous load is replaced by
    // the defaults.
    lighting_load((fixture_temp_dir("lighting") + "missing").c_str());
    for (int c = 0; c < 3; ++c) EXPECT_EQ(track_lighting.sun_vector[c], 1.0f);   // not normalised
    EXPECT_EQ(track_lighting.ambient[0], 0.5f);
}

// The first unknown keyword ends the reading, so later lines are ignored even if they are valid. A
// blank line is reported as the identifier '\n', and a bare keyword is reported with its newline.
// A whitespace-only last line gives no message. A fog line with no density is skipped silently and
// reading continues.
TEST(Lighting, UnknownKeywordsStopTheReading)
{
    struct Case { const char *text; const char *message; float ambient; };
    const Case cases[] = {
        {"ambient [0.1 0.1 0.1]\nambeint [0.3 0.3 0.3]\nambient [0.9 0.9 0.9]\n",
         "Error reading lighting: Unknown identifier 'ambeint'\n", 0.1f},
        {"ambient [0.1 0.1 0.1]\n\nambient [0.9 0.9 0.9]\n",
         "Error reading lighting: Unknown identifier '\n'\n", 0.1f},
        {"ambient [0.2 0.2 0.2]\nambient\nambient [0.9 0.9 0.9]\n",
         "Error reading lighting: Unknown identifier 'ambient\n'\n", 0.2f},
        {"ambient [0.3 0.3 0.3]\n   \t", nullptr, 0.3f},   // a blank last line without a break
        {"fog [0.1 0.2 0.3]\nambient [0.4 0.4 0.4]\n", nullptr, 0.4f},   // three numbers: no fog
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Clearing the console first means an empty last line shows that this load printed
        // nothing.
        console_clear();
        load(c.text);
        EXPECT_FLOAT_EQ(track_lighting.ambient[0], c.ambient);
        EXPECT_EQ(last_console_line(), c.message ? c.message : "");
    }
    // The last case is the fog line without a density, so the density stays 0.
    EXPECT_EQ(track_lighting.fog_density, 0.0f);
}

TEST(Lighting, FlareSources)
{
    // Each flare_element is held until a flare_point (is_direction 0) or flare_vector
    // (is_direction 1) closes a source. Here the vector follows the point directly, so the second
    // source has no elements. The trailing element has no closing line and is dropped, which
    // leaves two sources.
    load("flare_element [1 2] [0.5 0.5 0.5] 3 @flare1.png\n"
         "flare_element [3 4] [1 1 1] 2 @flare2.png\n"
         "flare_point [10 20 30]\n"
         "flare_vector [0 1 0]\n"
         "flare_element [5 5] [1 1 1] 1 @lost.png\n");
    ASSERT_EQ(flare_sources.count, 2);
    const flare_source *f = (const flare_source *)flare_sources.items;
    EXPECT_EQ(f[0].is_direction, 0);
    EXPECT_EQ(f[0].element_count, 2);
    EXPECT_EQ(f[0].point[2], 30.0f);
    // This is the second element's offset, [3 4].
    EXPECT_EQ(f[0].element_offset[1][1], 4.0f);
    EXPECT_EQ(f[0].element_size[0], 3.0f);
    EXPECT_EQ(f[1].is_direction, 1);
    EXPECT_EQ(f[1].element_count, 0);
    // A source with no elements still reports a first size of 1.
    EXPECT_EQ(f[1].element_size[0], 1.0f);

    // Nine elements before one point show the cap: only 8 are kept.
    std::string nine;
    for (int i = 0; i < 9; ++i) nine += "flare_element [0 0] [1 1 1] 1 @f.png\n";
    load(nine + "flare_point [0 0 0]\n");
    ASSERT_EQ(flare_sources.count, 1);
    EXPECT_EQ(((const flare_source *)flare_sources.items)[0].element_count, 8);
    lighting_free();
}

// The bounds are inclusive, as the last case shows. Only the offending number reverts to its
// default; the other numbers on the same line are kept, and reading continues to the next line.
TEST(Lighting, NumbersOutOfRangeKeepTheDefault)
{
    // Each number beyond its range is named with its line; the value it would replace stays.
    struct Case {
        const char *name, *text, *message;
        // These are the expected values after loading; each one is either the number from the text
        // or the default it falls back to.
        float       sun_color, ambient, fog_density, size, offset, color, point;
    };
    const Case cases[] = {
        {"a flare the size of the sky", "ambient [0.1 0.1 0.1]\nflare_element [ 0 0.55 ] [ 0.5 0.6 0.9 ] 1e30 @f.png\nflare_vector [0 1 0]\n",
         "lighting line 2: flare_element size 1e+30 is outside 0 to 4; the default is kept\n", 1, 0.1f, 0, 1, 0.55f, 0.5f, 1},
        {"a negative size", "flare_element [0 0] [1 1 1] -2 @f.png\nflare_vector [0 1 0]\n",
         "lighting line 1: flare_element size -2 is outside 0 to 4; the default is kept\n", 1, 0.5f, 0, 1, 0, 1, 1},
        {"an offset far off the frame", "flare_element [0 9] [1 1 1] 2 @f.png\nflare_vector [0 1 0]\n",
         "lighting line 1: flare_element offset 9 is outside -8 to 8; the default is kept\n", 1, 0.5f, 0, 2, 0, 1, 1},
        {"a flare colour burning white", "flare_element [0 1] [90 1 1] 2 @f.png\nflare_vector [0 1 0]\n",
         "lighting line 1: flare_element colour 90 is outside 0 to 4; the default is kept\n", 1, 0.5f, 0, 2, 1, 1, 1},
        {"a flare past the far plane's reach", "flare_element [0 1] [1 1 1] 2 @f.png\nflare_point [0 1e9 0]\n",
         "lighting line 2: flare_point position 1e+09 is outside -1e+07 to 1e+07; the default is kept\n", 1, 0.5f, 0, 2, 1, 1, 0},
        {"a sun brighter than white", "sun_color [0.5 50 0.5]\nambient [0.3 0.3 0.3]\n",
         "lighting line 1: sun_color colour 50 is outside 0 to 4; the default is kept\n", 1, 0.3f, 0, 1, 0, 1, 1},
        {"negative ambient", "ambient [-1 0 0]\n",
         "lighting line 1: ambient colour -1 is outside 0 to 4; the default is kept\n", 1, 0.5f, 0, 1, 0, 1, 1},
        {"fog as thick as a wall", "fog [0.5 0.5 0.5] 40\n",
         "lighting line 1: fog density 40 is outside 0 to 1; the default is kept\n", 1, 0.5f, 0, 1, 0, 1, 1},
        {"a sun beyond a float", "sun_color [0.5 0.5 0.5]\nsun_vector [1e40 1 0]\n",
         "lighting line 2: sun_vector number inf is outside -1e+06 to 1e+06; the default is kept\n", 0.5f, 0.5f, 0, 1, 0, 1, 1},
        {"bounds themselves are kept", "sun_color [4 0 4]\nfog [0 0 0] 1\nflare_element [-8 8] [0 4 0] 4 @f.png\nflare_vector [0 1 0]\n",
         nullptr, 4, 0.5f, 1, 4, 8, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        console_clear();
        load(c.text);
        const lighting_record &l = track_lighting;
        EXPECT_EQ(l.sun_color[0], c.sun_color);
        EXPECT_EQ(l.ambient[0], c.ambient);
        EXPECT_EQ(l.fog_density, c.fog_density);
        // In every case the sun vector stays within [-1, 1], whether it was normalised or left at
        // the default (1, 1, 1).
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(l.sun_vector[i] >= -1 && l.sun_vector[i] <= 1);
        if (c.message) { EXPECT_EQ(last_console_line(), c.message); }
        // The flare fields are checked only when exactly one source was closed.
        if (flare_sources.count == 1) {
            const flare_source &f = ((const flare_source *)flare_sources.items)[0];
            ASSERT_EQ(f.element_count, 1);
            EXPECT_EQ(f.element_size[0], c.size);
            EXPECT_EQ(f.element_offset[0][1], c.offset);
            EXPECT_EQ(f.element_color[0][0], c.color);
            EXPECT_EQ(f.point[1], c.point);
        }
    }
    lighting_free();
}
