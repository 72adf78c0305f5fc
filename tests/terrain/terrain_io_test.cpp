/*
 * Exercises terrain loading and saving against generated track folders. Each test builds a folder
 * through track_folder, loads it into one zero-filled terrain_field with terrain_load, and then
 * checks one of two things: the heights, tile map, shading, shadows and decals, or the console
 * line and load problem that a bad folder produces. terrain_save writes to the folder named in the
 * field, so a test may load, edit through terrain_set_height or the arrays, save and load again.
 * Crash safety of a save is checked by swapping the file_rename hook for one that kills a forked
 * child or fails at a chosen rename, then loading the folder in the parent.
 */
#include "track_fixture.h"
#include "terrain/field.h"
#include "terrain/terrain_io.h"
#include "terrain/shading.h"
#include "data/console.h"
#include "data/mem.h"
#include "data/paths.h"
#include <gtest/gtest.h>
#include "platform/command_line.h"
#include <cmath>
#include <cstdlib>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct TerrainIo : testing::Test {
    // Zero-filled so that TearDown's terrain_free can run even when no load succeeded; tests load
    // into this one field repeatedly and rely on each load replacing what the previous one left.
    terrain_field *t = (terrain_field *)calloc(1, sizeof(terrain_field));
    void TearDown() override
    {
        terrain_free(t);
        free(t);
    }
    // Row-major lookup where z picks the row of grid_dim vertices; the index is widened to long
    // before the multiply.
    float h(int x, int z) const { return t->heights[(long)z * t->grid_dim + x]; }
    // Matches a whole console line exactly, not a substring, so each expected message must be
    // spelled in full.
    bool console_said(const std::string &text) const
    {
        for (const auto &line : g_console.lines)
            if (text == line) return true;
        return false;
    }
};

TEST_F(TerrainIo, RawHeightsDecodeAndNeverReadThePng)
{
    track_folder f(7);
    // A distinct 16-bit sample per vertex, masked into 0..65535, so a wrong index or a wrong
    // decode shows up.
    auto raw = f.samples([](int x, int z) { return (x * 977 + z * 131) & 0xFFFF; });
    // The header ends in CR LF and a blank line, which the parser has to accept.
    f.minimal(raw, "7 1.5 -2 6\r\n\n");
    // A heights picture of all 65535 would put every height at the maximum 6; the checks below
    // show that the raw samples in terrain.hf win over it.
    f.png(f.samples([](int, int) { return 65535; }), f.dim, f.dim);
    ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
    EXPECT_EQ(t->grid_dim, 257);
    // Depth 7 gives 2^7 + 1 = 257 vertices, so 256 cells of 1.5 make 384; the tile size is 384 /
    // 128 = 3.
    EXPECT_EQ(t->world_size, 384.0f);
    EXPECT_EQ(t->tile_size, 3.0f);
    for (int z = 0; z < f.dim; z += 7)
        for (int x = 0; x < f.dim; x += 5)
            ASSERT_EQ(h(x, z), 8.0f * (float)raw[(size_t)z * f.dim + x] * 1.5259022e-05f - 2.0f);
    // loaded_heights holds the heights as they were read, separate from the editable array.
    EXPECT_EQ(t->loaded_heights[1000], t->heights[1000]);
    EXPECT_EQ(t->lod_build_state, 1);
    EXPECT_EQ(t->eye_cell_x, TERRAIN_NO_EYE);
    EXPECT_EQ(t->tile_count, 3);
    // Shading 100 and shadows 0 are what the minimal folder yields; with no decals file, no decal
    // list is allocated.
    EXPECT_EQ(t->shading[77], 100);
    EXPECT_EQ(t->shadows[77], 0);
    EXPECT_EQ(t->decals.items, nullptr);
}

TEST_F(TerrainIo, HeightsFromThePng)
{
    track_folder f(7);
    // No raw samples and a header with a trailing space but no newline, so the heights come from
    // terrain.png or, without it, stay flat.
    f.minimal({}, "7 2 10 20 ");
    f.header("7 2 10 20 ");
    // Missing: flat at the minimum.
    ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
    EXPECT_EQ(h(100, 200), 10.0f);
    EXPECT_EQ(h(256, 256), 10.0f);

    // Two columns wide: the last column repeats over the width.
    std::vector<std::uint16_t> two = {0, 65535, 0, 0};
    // Row 0 is 0 then 65535 and row 1 is all zero; over the range 10..20 that gives 10, 20 on the
    // first row and 10, 10 on the second.
    f.png(two, 2, 2);
    ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
    EXPECT_EQ(h(0, 0), 10.0f);
    EXPECT_FLOAT_EQ(h(1, 0), 20.0f);
    // x = 200 lies past the picture's two columns and takes column 1's value.
    EXPECT_FLOAT_EQ(h(200, 0), 20.0f);
    EXPECT_EQ(h(200, 1), 10.0f);
    // Row 1 is zero, so rows 1 through 256 all sit at the minimum 10.
    EXPECT_EQ(h(200, 256), 10.0f);
}

TEST_F(TerrainIo, BadHeadersLeaveTheFieldEmpty)
{
    // Rejected in turn: depths 6 and 12, a zero or negative cell size, a cell size or maximum that
    // overflows to infinity, a missing field, a word for the depth, and an empty header.
    const char *headers[] = {
        "6 1 0 1\n", "12 1 0 1\n", "7 0 0 1\n", "7 -1 0 1\n", "7 1e39 0 1\n", "7 1 0 1e39\n",
        "7 1 0\n", "seven 1 0 1\n", "",
        // finite numbers whose range, world size or inverse cell size is not
        "7 1.5 -3e38 3e38\n", "7 1e37 0 1\n", "7 1e-40 0 1\n",
    };
    for (const char *hf : headers) {
        SCOPED_TRACE(hf);
        track_folder f(7);
        f.minimal({}, hf);
        f.header(hf);
        // Cleared so that the message checked is the one this header produced.
        console_clear();
        EXPECT_EQ(terrain_load(t, f.dir.c_str(), 1), 0);
        // A rejected header allocates nothing, and the field stays empty.
        EXPECT_EQ(t->heights, nullptr);
        EXPECT_EQ(t->lod_active, nullptr);
        EXPECT_TRUE(console_said("Bad height field parameters"));
    }
    // A folder with no terrain.hf fails to open, and the message names the full path.
    track_folder none(7);
    console_clear();
    EXPECT_EQ(terrain_load(t, none.dir.c_str(), 1), 0);
    EXPECT_TRUE(console_said("Can't open '" + none.dir + "/terrain.hf'"));
}

// A damaged decal (a number that is not finite, a word, a cut, a zero byte) is that decal alone:
// the rest load, and a save writes it back as it stood.
TEST_F(TerrainIo, ADamagedDecalIsThatDecalAlone)
{
    // Each record fails a different way: an infinite coordinate or number, a word where a number
    // goes, a missing name, a leading word, or a NUL before the name; the length 19 keeps the NUL
    // inside the last string.
    const std::string records[] = {
        "[1e39 2] 0 1 1 @b.png", "[1 -1e39] 0 1 1 @b.png", "[1 2] 1e39 1 1 @b.png",
        "[1 2] 0 1e39 1 @b.png", "[1 2] 0 1 -1e39 @b.png", "[1 2] 0 one 1 @b.png", "[1 2] 0 1 1",
        "more [1 2] 0 1 1 @b.png", std::string("[1 2] 0 1 1 \0@b.png", 19),
    };
    // Written in the six-decimal form the saver produces, so a save can reproduce the whole text
    // byte for byte.
    const std::string a = "[10.000000 20.000000] 0.500000 2.000000 3.000000 @a.png\n",
                      c = "[30.000000 40.000000] 0.000000 1.000000 1.000000 @c.png\n";
    for (const std::string &bad : records) {
        SCOPED_TRACE(bad);
        track_folder f(7);
        f.minimal({});
        // The damaged record sits between two good ones, which shows that parsing resumes after
        // it.
        const std::string text = a + bad + "\n" + c;
        f.write("decals", text);
        ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
        ASSERT_EQ(t->decals.count, 2);
        EXPECT_STREQ(((const decal *)t->decals.items)[0].name, "@a.png");
        EXPECT_STREQ(((const decal *)t->decals.items)[1].name, "@c.png");
        ASSERT_EQ(terrain_save(t), 1);
        // The unparsed record goes back verbatim in its place, so a save does not drop it.
        EXPECT_EQ(fixture_read_file(f.path("decals")), text);
        // A second load of the saved file still finds both good decals, with a's last number 3 as
        // size2.
        ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
        ASSERT_EQ(t->decals.count, 2);
        EXPECT_EQ(((const decal *)t->decals.items)[0].size2, 3.0f);
    }
}

// Decals are separated by white space: two on a line both load, and a word after them is kept
// for the save on a line of its own.
TEST_F(TerrainIo, DecalsSharingALine)
{
    track_folder f(7);
    f.minimal({});
    f.write("decals", "[1 2] 0 1 1 @a.png [3 4] 0 1 1 @b.png\t[5 6] 0 1 1 @c.png more\n");
    ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
    ASSERT_EQ(t->decals.count, 3);
    EXPECT_STREQ(((const decal *)t->decals.items)[2].name, "@c.png");
    EXPECT_EQ(((const decal *)t->decals.items)[1].x, 3.0f);
    ASSERT_EQ(terrain_save(t), 1);
    EXPECT_EQ(fixture_read_file(f.path("decals")),
              "[1.000000 2.000000] 0.000000 1.000000 1.000000 @a.png\n"
              "[3.000000 4.000000] 0.000000 1.000000 1.000000 @b.png\n"
              "[5.000000 6.000000] 0.000000 1.000000 1.000000 @c.png\nmore\n");
}

TEST_F(TerrainIo, MinimumAboveMaximumDecodesAsWritten)
{
    track_folder f(7);
    // Sample 0 at x = 0 and 65535 elsewhere, under a header whose minimum 5 is above its maximum
    // -3.
    f.minimal(f.samples([](int x, int) { return x == 0 ? 0 : 65535; }), "7 1 5 -3\n");
    ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
    // Sample 0 decodes to the first bound 5 and 65535 to the second bound -3, so the bounds are
    // not swapped before decoding.
    EXPECT_EQ(h(0, 0), 5.0f);
    EXPECT_FLOAT_EQ(h(1, 0), -3.0f);
    // height_min and height_max still report the ordered bounds.
    EXPECT_EQ(t->height_min, -3.0f);
    EXPECT_EQ(t->height_max, 5.0f);
}

TEST_F(TerrainIo, ShortSectionsAreZeroFilled)
{
    track_folder f(7);
    auto raw = f.samples([](int, int) { return 40000; });
    // Only the first 1000 of the 257 x 257 samples remain, so the rest of the grid has no data.
    raw.resize(1000);
    f.minimal(raw);
    // 100 entries of tile 2, short of the 128 x 128 = 16384 entries the map holds.
    f.tilemap(2, 100);
    console_clear();
    ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
    EXPECT_NE(h(999 % 257, 999 / 257), -2.0f);
    // Sample 999 still holds 40000, while sample 1000 and every later one are zero-filled and
    // decode to the header's minimum -2.
    EXPECT_EQ(h(1000 % 257, 1000 / 257), -2.0f);
    EXPECT_EQ(h(256, 256), -2.0f);
    EXPECT_EQ(t->tilemap[99], 2);
    EXPECT_EQ(t->tilemap[100], 0);
    // 16383 is the last entry of the 128 x 128 map.
    EXPECT_EQ(t->tilemap[16383], 0);
    EXPECT_TRUE(console_said("Warning: short height data in '" + f.dir + "/terrain.hf', the rest is flat"));
    EXPECT_TRUE(console_said("Warning: short tile map in '" + f.dir + "/tilemap', the rest is tile 0"));
}

TEST_F(TerrainIo, TileMapIsClippedToTheTiles)
{
    track_folder f(7);
    f.minimal(f.samples([](int, int) { return 0; }));
    // Tile 200 everywhere, beyond the folder's three tiles, is stored as 2, the last tile.
    f.tilemap(200);
    ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
    EXPECT_EQ(t->tilemap[5000], 2);
    f.write("tileinfo", "texture a.png\n");   // no addtile: no tile at all
    ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
    EXPECT_EQ(t->tile_count, 0);
    // With no tiles at all, every entry becomes 255.
    EXPECT_EQ(t->tilemap[0], 255);
    // Even tile 0 is out of range when there are no tiles, so it also reads 255.
    f.tilemap(0);
    ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
    EXPECT_EQ(t->tilemap[0], 255);
}

TEST_F(TerrainIo, ShadingAndShadowImages)
{
    track_folder f(7);
    f.minimal(f.samples([](int, int) { return 0; }));
    // shadingx2.ppm is read in preference, so it is removed here to make shading.ppm the image
    // that loads.
    unlink(f.path("shadingx2.ppm").c_str());
    f.ppm("shading.ppm", f.dim, f.dim, 201);
    f.pgm("shadows.pgm", f.dim, f.dim, 55);
    ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
    // 201 halves to 100 in integer arithmetic; index 3 * 300 + 1 is the second byte of pixel 300.
    EXPECT_EQ(t->shading[3 * 300 + 1], 100);   // halved
    // 55 is inverted to 255 - 55 = 200.
    EXPECT_EQ(t->shadows[300], 200);           // inverted

    struct Case { const char *file; int width; const char *message; };
    const Case cases[] = {
        {"shadingx2.ppm", 256, "Bad shading dimensions (256x257)"},
        {"shadows.pgm", 258, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Both images are rewritten at the right size each round, so only the case's file is
        // wrong.
        f.ppm("shadingx2.ppm", f.dim, f.dim, 9);
        f.pgm("shadows.pgm", f.dim, f.dim, 0);
        // Character 7 is 'x' in "shadingx2.ppm" and '.' in "shadows.pgm", which picks the writer
        // for each format.
        if (c.file[7] == 'x') f.ppm(c.file, c.width, f.dim, 9);
        else f.pgm(c.file, c.width, f.dim, 9);
        console_clear();
        // A wrongly sized image fails the whole load and leaves no heights.
        EXPECT_EQ(terrain_load(t, f.dir.c_str(), 1), 0);
        EXPECT_EQ(t->heights, nullptr);
        if (c.message) { EXPECT_TRUE(console_said(c.message)); }
    }
    f.ppm("shadingx2.ppm", f.dim, f.dim, 9);
    // A PGM holding only its magic line is truncated, a read error rather than a size mismatch.
    f.write("shadows.pgm", "P5\n");
    console_clear();
    EXPECT_EQ(terrain_load(t, f.dir.c_str(), 1), 0);
    EXPECT_TRUE(console_said("Error reading shadows"));
}

// A picture of another size than the ground names the size wanted and the file to mend; when the
// heights picture agrees with it, the depth in terrain.hf is the odd one out.
TEST_F(TerrainIo, WrongSizedPicturesNameTheFileToMend)
{
    struct Case { const char *hf, *file; int width; bool heights_png; const char *problem; };
    const Case cases[] = {
        {"7 1 0 1\n", "shadingx2.ppm", 129, false, "'DIR/shadingx2.ppm' is 129 x 129, the ground needs 257 x 257"},
        {"7 1 0 1\n", "shadows.pgm", 129, true, "'DIR/shadows.pgm' is 129 x 129, the ground needs 257 x 257"},
        {"8 1 0 1\n", "shadingx2.ppm", 257, true,
         "'DIR/terrain.hf' gives depth 8, a ground of 513 x 513, but terrain.png and shadingx2.ppm are 257 x 257 "
         "(depth 7)"},
        // Without a heights picture nothing says which of the two is right.
        {"8 1 0 1\n", "shadingx2.ppm", 257, false, "'DIR/shadingx2.ppm' is 257 x 257, the ground needs 513 x 513"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.hf) + c.file);
        track_folder f(7);
        f.minimal({}, c.hf);
        f.header(c.hf);
        // When a matching terrain.png is present, the pictures outvote the header's depth and the
        // message blames terrain.hf.
        if (c.heights_png) f.png(f.samples([](int, int) { return 100; }), f.dim, f.dim);
        if (c.file[7] == 'x') f.ppm(c.file, c.width, c.width, 9);
        else f.pgm(c.file, c.width, c.width, 9);
        EXPECT_EQ(terrain_load(t, f.dir.c_str(), 1), 0);
        std::string want = c.problem;
        // The expected text uses DIR/ for the temporary folder, which is substituted here.
        want.replace(want.find("DIR/"), 4, f.dir + "/");
        EXPECT_EQ(terrain_load_problem(), want);
    }
}

TEST_F(TerrainIo, SaveAndLoadRoundTrip)
{
    // Depth 8 gives 513 x 513 vertices, which checks the save at a second grid size.
    for (int depth : {7, 8}) {
        SCOPED_TRACE(depth);
        track_folder f(depth);
        f.minimal(f.samples([](int x, int z) { return (x * 37 + z * 11) % 60000; }));
        f.write("decals", "[10 20] 0.5 2 3 @gone.png\n[30 40.5] 0 1 1 @skid.png\n");
        ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
        ASSERT_EQ(t->decals.count, 2);   // images did not load: kept all the same

        // Edits widen the range beyond the header's; saving re-derives it.
        for (int i = 0; i < 50; ++i) terrain_set_height(t, i * 3, i * 5, 0.37f * i - 9.0f);
        t->tilemap[7] = 2;
        const long n = (long)t->grid_dim * t->grid_dim;
        std::vector<float> edited(t->heights, t->heights + n);
        ASSERT_EQ(terrain_save(t), 1);
        // A finished save leaves no terrain.hf.saving behind.
        EXPECT_FALSE(fixture_file_exists(f.path("terrain.hf.saving")));
        EXPECT_TRUE(fixture_file_exists(f.path("terrain.png")));
        // The inline ':' section is gone: the saved terrain.hf holds only the header, and the
        // heights go to terrain.png.
        EXPECT_EQ(fixture_read_file(f.path("terrain.hf")).find(':'), std::string::npos);
        float min = t->height_min, max = t->height_max;
        EXPECT_EQ(min, -9.0f);

        ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
        // One 16-bit step over the re-derived range; a round trip is off by at most half a step,
        // plus float slack.
        float step = (max - min) / 65535.0f;
        for (long i = 0; i < n; ++i) ASSERT_NEAR(t->heights[i], edited[i], step * 0.5f + 1e-5f) << i;
        EXPECT_EQ(t->tilemap[7], 2);
        EXPECT_EQ(t->shading[3 * 500], 100);   // the as-held image is read back first
        ASSERT_EQ(t->decals.count, 2);
        const decal *d = (const decal *)t->decals.items;
        EXPECT_STREQ(d[0].name, "@gone.png");
        EXPECT_EQ(d[1].z, 40.5f);
        // Shading 100 is written doubled, as 200, into shading.ppm, the inverse of the halving on
        // load.
        EXPECT_EQ(fixture_read_file(f.path("shading.ppm")).back(), (char)200);   // doubled
    }
}

TEST_F(TerrainIo, FlatFieldSavesZeros)
{
    track_folder f(7);
    // The minimum equals the maximum, a range of zero.
    f.minimal(f.samples([](int, int) { return 30000; }), "7 1 4 4\n");
    ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
    ASSERT_EQ(terrain_save(t), 1);
    unsigned short *samples = nullptr;
    int w = 0, hgt = 0;
    ASSERT_EQ(image_read_png_grey16(f.path("terrain.png").c_str(), &samples, &w, &hgt), 1);
    // With no range, every sample is written as 0, and on reload it decodes to the minimum 4.
    for (int i = 0; i < w * hgt; ++i) ASSERT_EQ(samples[i], 0);
    mem_free(samples);
    ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
    EXPECT_EQ(h(100, 100), 4.0f);
    EXPECT_FALSE(fixture_file_exists(f.path("decals")));   // none loaded: none written
}

TEST_F(TerrainIo, FailedSaveKeepsEveryOldFile)
{
    track_folder f(7);
    f.minimal(f.samples([](int, int) { return 1; }));
    ASSERT_EQ(terrain_load(t, f.dir.c_str(), 1), 1);
    const std::string old_hf = fixture_read_file(f.path("terrain.hf"));
    const std::string old_shading = fixture_read_file(f.path("shadingx2.ppm"));
    // A directory at the temporary name makes opening it as a file fail.
    mkdir(f.path("tilemap.saving").c_str(), 0777);   // the tile map cannot be written
    // An edit, so the save has new heights to write.
    terrain_set_height(t, 3, 3, 50.0f);
    console_clear();
    EXPECT_EQ(terrain_save(t), 0);
    EXPECT_TRUE(console_said("Can't open 'tilemap'"));
    EXPECT_EQ(fixture_read_file(f.path("terrain.hf")), old_hf);
    EXPECT_EQ(fixture_read_file(f.path("shadingx2.ppm")), old_shading);
    // terrain.png, which this folder never had, is not created, and no temporary file remains.
    EXPECT_FALSE(fixture_file_exists(f.path("terrain.png")));
    EXPECT_FALSE(fixture_file_exists(f.path("terrain.hf.saving")));
    EXPECT_FALSE(fixture_file_exists(f.path("shading.ppm.saving")));
}

// The ground as a load sees it: heights, tile map and colours.
static std::vector<float> ground_of(const terrain_field *t)
{
    // The tile map is 2^depth entries per side, so 1 << (2 * depth) in all; every 97th shading
    // byte samples the colours without copying them all.
    const long n = (long)t->grid_dim * t->grid_dim;
    std::vector<float> g(t->heights, t->heights + n);
    for (long i = 0; i < 1L << (2 * t->lod_depth); ++i) g.push_back(t->tilemap[i]);
    for (long i = 0; i < 3 * n; i += 97) g.push_back(t->shading[i]);
    return g;
}

static int renames_left;
static int killing_rename(const char *from, const char *to)
{
    // renames_left counts down: when it is set to k, the process is killed just before rename k,
    // counting from 0.
    if (renames_left-- == 0) raise(SIGKILL);
    return rename(from, to);
}
static int failing_rename(const char *from, const char *to)
{
    if (renames_left-- == 0) {
        // Counts the same way, but the chosen rename fails with EIO, and once the count is
        // negative the later calls rename as normal.
        errno = EIO;
        return -1;
    }
    return rename(from, to);
}

// The ground files are replaced as one set: whenever a save dies (SIGKILL before each rename
// in turn) or a rename fails, the folder loads as exactly the old ground or exactly the new
// one, and nothing of the save is left behind once it has loaded.
TEST_F(TerrainIo, SaveReplacesTheGroundAsOneSet)
{
    // The old ground, in the files a save writes.
    track_folder first(7);
    first.minimal(first.samples([](int x, int z) { return (x * 41 + z * 7) % 50000; }));
    first.write("decals", "[10 20] 0.5 2 3 @skid.png\n");
    ASSERT_EQ(terrain_load(t, first.dir.c_str(), 1), 1);
    // Saved once first, so that old_files hold exactly the set of files terrain_save writes.
    ASSERT_EQ(terrain_save(t), 1);
    std::vector<std::pair<const char *, std::string>> old_files;
    for (const char *name : {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tileinfo", "tilemap", "decals"})
        old_files.push_back({name, fixture_read_file(first.path(name))});
    // Reloaded so that old_ground is taken as a load sees the saved files, after quantisation.
    ASSERT_EQ(terrain_load(t, first.dir.c_str(), 1), 1);
    const std::vector<float> old_ground = ground_of(t);

    // New heights far outside the old range: under the old header they would decode to heights
    // of neither ground. Each case saves them over a fresh copy of the old folder.
    for (int i = 0; i < 40; ++i) terrain_set_height(t, i * 5, i * 3, 30.0f + i);
    t->tilemap[9] = 2;
    terrain_update_shading(t);   // as the save does, so that this process holds what it writes
    // 97 * 40 is one of the bytes ground_of samples, so this shading change shows in the
    // comparison.
    t->shading[97 * 40] = 7;
    const std::vector<float> edited = ground_of(t);
    terrain_field *loaded = (terrain_field *)calloc(1, sizeof(terrain_field));

    struct Case { bool kill; int rename; };   // the rename (0: the marker's) that dies or fails
    std::vector<Case> cases;
    // Killed before each of renames 0 to 7, where 7 lies past the last rename.
    for (int k = 0; k <= 7; ++k) cases.push_back({true, k});
    // Fails at the marker's rename, at the next one, and at a late one.
    for (int k : {0, 1, 6}) cases.push_back({false, k});
    bool saw_old = false, saw_new = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.kill ? "killed" : "failed") << " at rename " << c.rename);
        track_folder f(7);
        for (const auto &file : old_files) f.write(file.first, file.second);
        // Points the field at the fresh copy, the folder terrain_save writes to.
        snprintf(t->folder, sizeof t->folder, "%s", f.dir.c_str());
        renames_left = c.rename;
        int finished = 0;
        if (c.kill) {
            // The save runs in a child so that SIGKILL ends only the child, and the killing hook
            // is set only there.
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                file_rename = killing_rename;
                _exit(terrain_save(t) == 1 ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // finished means the child's save returned 1; otherwise the child must have been
            // killed.
            finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            EXPECT_TRUE(finished || WIFSIGNALED(status));
        } else {
            file_rename = failing_rename;
            finished = terrain_save(t);
            // The default rename is restored before the load below.
            file_rename = rename;
            EXPECT_EQ(finished, 0);
        }

        // The load has to repair any half-done save before it shows either ground.
        ASSERT_EQ(terrain_load(loaded, f.dir.c_str(), 1), 1);
        const std::vector<float> got = ground_of(loaded);
        if (got == old_ground) {
            saw_old = true;
            EXPECT_FALSE(finished) << "a finished save loads as the old ground";
        } else {
            saw_new = true;
            EXPECT_TRUE(c.kill) << "a failed save loads as the new ground";
            ASSERT_EQ(got.size(), edited.size());
            // The tolerance covers the 16-bit quantisation of the saved heights.
            for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], edited[i], 0.0006f) << "neither ground at " << i;
        }
        for (const char *left : {"terrain.commit", "terrain.rollback", "terrain.commit.tmp", "terrain.hf.saving",
                                 "terrain.png.saving", "decals.saving", "terrain.hf.old", "tilemap.old"})
            EXPECT_FALSE(fixture_file_exists(f.path(left))) << left;
        if (c.kill && c.rename == 7) { EXPECT_TRUE(finished); }   // past the last rename
    }
    terrain_free(loaded);
    free(loaded);
    EXPECT_TRUE(saw_old);
    EXPECT_TRUE(saw_new);
}

TEST_F(TerrainIo, TextureModesAndColourBlocks)
{
    track_folder f(8);
    f.minimal(f.samples([](int, int) { return 0; }));
    struct Case { int requested, mode; const char *line; int blocks; float inv_edge; };
    const Case cases[] = {
        {1, 1, "Terrain texture rendering with TexSubImage", 0, 0.0f},
        {2, 2, "Terrain texture rendering with CopyTexSubImage", 2, 1.0f / 256},
        {3, 1, "Terrain texture rendering with TexSubImage", 0, 0.0f},   // no framebuffer objects
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.requested);
        console_clear();
        // Restored right after the load so that other tests see the old level.
        const int saved_debug = g_options.debug_level;
        g_options.debug_level = 1;   // the line is a note, on the console with --debug only
        ASSERT_EQ(terrain_load(t, f.dir.c_str(), c.requested), 1);
        g_options.debug_level = saved_debug;
        EXPECT_EQ(t->texture_mode, c.mode);
        EXPECT_TRUE(console_said(c.line));
        // Only mode 2 uses colour blocks: two of them, with an inverse edge of 1/256.
        EXPECT_EQ(t->block_count, c.blocks);
        EXPECT_EQ(t->inv_block_texture_size, c.inv_edge);
        // The texture edge stays at 256 or less in every mode.
        EXPECT_LE(t->texture_size, 256);
    }
}
