// The texture manager and the capability probe in a real OpenGL context.
#include "graphics/texture.h"
#include "graphics/glcaps.h"
#include "graphics/image.h"
#include "graphics/missing_files.h"
#include "data/console.h"
#include "data/file_index.h"
#include "data/mem.h"
#include "data/paths.h"
#include "fixtures/fixtures.h"
#include "graphics/image_fixtures.h"
#include "platform/display.h"
#include "graphics/render_options.h"
#include "platform/command_line.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <random>

// Mesa and the desktop bus libraries keep allocations to the end of the process; the leak
// checker would count them against the texture code.
extern "C" const char *__asan_default_options(void)
{
    // The sanitizer runtime reads these options before main, so leak detection is off for every
    // test in this binary, not only the texture ones.
    return "detect_leaks=0";
}

namespace {

// Set once in GlEnvironment::SetUp; the white fallback texture and the archive in the deep alias
// test are both written under it.
std::string g_data;   // the data folder, where "@" names are found

// One window with its OpenGL context for the whole run; the data folder is a fresh temporary
// one holding the white texture every failed alias falls back to.
struct GlEnvironment : ::testing::Environment {
    display *window = nullptr;
    void SetUp() override
    {
        std::string home = fixture_temp_dir("texhome");
        g_data = fixture_temp_dir("texdata");
        // Both folders are pointed at fresh temporary ones before any texture lookup, so no user
        // or installed data can be found by the tests.
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("RL_HOME", g_data.c_str(), 1);
        search_folders_free();
        fixture_write_file(g_data + "colors/white.png", "");
        // This replaces the empty file just written at the same path; the fallback is a single RGB
        // texel of 255, 255, 255.
        png_fixture_write(g_data + "colors/white.png", png_fixture_rgb(1, 1, 3, {255, 255, 255}));
        // A current OpenGL context is needed before gl_probe_extensions and before every texture
        // call in the tests, so the window is opened first.
        window = kubl_gl_window_open("Rutline textures", 64, 64, 24, 0, 16, 0, 0);
        ASSERT_NE(window, nullptr);
        gl_probe_extensions();
    }
    void TearDown() override
    {
        // Closed only if SetUp got a window; a failed assertion in SetUp leaves it null.
        if (window) kubl_gl_window_close(window);
    }
};

// Registered during static initialisation, so gtest runs SetUp once before the first test and
// TearDown after the last; gtest owns the environment from here on.
const auto *g_env = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

// Returns w * h * channels bytes, each the low byte of one generator draw. A given seed gives the
// same picture on every run, and different seeds give different files different pixels.
std::vector<uint8_t> noise(int w, int h, int channels, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> p(w * h * channels);
    for (auto &b : p) b = (uint8_t)rng();
    return p;
}

// Binds the texture, reads one per-level parameter such as width or compressed size, and unbinds
// again so no test leaves a texture bound. The result stays -1 if the query reports an error.
int level_size(unsigned id, int level, GLenum what)
{
    GLint v = -1;
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
}

// Scans all CONSOLE_LINES slots and counts each line that contains text anywhere. A message on
// several lines counts once per line, which the missing-file test relies on to count names.
int console_count(const std::string &text)
{
    int n = 0;
    for (int i = 0; i < CONSOLE_LINES; ++i)
        if (std::string(g_console.lines[i]).find(text) != std::string::npos) n++;
    return n;
}

bool console_has(const std::string &text) { return console_count(text) > 0; }

struct Textures : ::testing::Test {
    // Fixture files are named by appending directly to this path, as in dir + "TITLE.PNG".
    std::string dir = fixture_temp_dir("tex");
    void SetUp() override
    {
        // Purging with 1 frees permanent textures too, as the generation test shows. Generation,
        // byte counter, detail, compression and debug level are then reset so one test's settings
        // do not reach the next.
        texture_purge(1);
        resource_generation = 0;
        render_stats.texture_bytes = 0;
        g_render.model_texture_detail = 0;
        g_render.texture_compression = 1;
        g_options.debug_level = 0;
        console_clear();
    }
    void TearDown() override { texture_purge(1); }
    // A failed write is recorded as a test failure, but the path is still returned, so the
    // texture_load that follows fails visibly too.
    std::string png(const char *name, int w, int h, int channels, const std::vector<uint8_t> &p)
    {
        std::string path = dir + name;
        EXPECT_TRUE(png_fixture_write(path, png_fixture_rgb(w, h, channels, p)));
        return path;
    }
};

// The probe must have replaced the "NULL" placeholder strings with the driver's own. Function
// pointers are checked only where the matching capability flag reports the extension.
TEST(GlProbe, ReadsTheRealDriver)
{
    EXPECT_STRNE(gl_caps.vendor, "NULL");
    EXPECT_STRNE(gl_caps.renderer, "NULL");
    EXPECT_GE(gl_caps.major, 1);
    if (gl_caps.multitexture) {
        EXPECT_GT(gl_caps.texture_units, 1);
        EXPECT_NE(gl_ext.glActiveTextureARB, nullptr);
    }
    if (gl_caps.framebuffer_object) { EXPECT_NE(gl_ext.glGenFramebuffersEXT, nullptr); }
}

TEST_F(Textures, CachedByNameWithFullDetailAndCaseFallback)
{
    std::string path = png("Title.png", 8, 8, 3, noise(8, 8, 3, 1));
    unsigned id = texture_load(("!" + path).c_str());
    ASSERT_NE(id, 0u);
    // The name comes back without the "!" prefix, so the cache key is the bare path and the plain
    // load below finds the same id.
    EXPECT_EQ(texture_find_by_id(id, nullptr), path);
    EXPECT_EQ(texture_load(path.c_str()), id);
    EXPECT_FALSE(console_has("case mismatch"));
    std::string other_case = dir + "TITLE.PNG";
    // The same file asked for in other letter case resolves to the cached texture, and the warning
    // quotes the name as it was asked.
    EXPECT_EQ(texture_load(other_case.c_str()), id);
    EXPECT_TRUE(console_has("Warning: case mismatch on '" + other_case + "'"));
    // A missing file is a warning for everyone; the developer's line of every failed open is
    // for --debug only.
    EXPECT_EQ(texture_load((dir + "missing.png").c_str()), 0u);
    EXPECT_TRUE(console_has("Warning: missing texture file " + dir + "missing.png"));
    EXPECT_FALSE(console_has("Can't open texture"));
    // At debug level 1 the same miss also prints the developer line.
    g_options.debug_level = 1;
    EXPECT_EQ(texture_load((dir + "missing.png").c_str()), 0u);
    EXPECT_TRUE(console_has("Can't open texture \"" + dir + "missing.png\""));
}

// Optional maps are probed quietly; a probed file that exists and names a missing one is a
// fault of the track's and is reported.
TEST_F(Textures, QuietProbesReportOnlyWhatAFileNames)
{
    // wheel_norm.png exists as a LINK file whose target is missing, while wheel_spec.png does not
    // exist at all.
    fixture_write_file(dir + "wheel_norm.png", "LINK " + dir + "gone.png");
    // The call returns the previous setting. It is restored below, where the returned 1 shows
    // quiet mode was still on.
    const int was = texture_quiet_misses(1);
    EXPECT_EQ(texture_load((dir + "wheel_spec.png").c_str()), 0u);
    EXPECT_EQ(texture_load((dir + "wheel_norm.png").c_str()), 0u);
    EXPECT_EQ(texture_quiet_misses(was), 1);
    EXPECT_FALSE(console_has("wheel_spec.png"));
    EXPECT_TRUE(console_has("Warning: missing texture file " + dir + "gone.png"));
}

// A track naming many missing pictures: inside its load the first few are named and the rest
// counted into one total, a name asked again being one file; the next load names its own first
// few again. Outside a load a missing picture is named once however often it is asked for.
TEST_F(Textures, MissingFilesAFewPerLoadThenATotal)
{
    const std::string total = "Warning: 10 texture files named by track 'flat' are missing in all";
    struct Case { int missing, named; bool total; };
    // Per load: 2 missing names are all named with no total, while 10 names give 4 named lines and
    // one total. The third load repeats the second's names, which shows the limit starts afresh
    // each load.
    const Case loads[] = {{2, 2, false}, {10, 4, true}, {10, 4, true}};
    for (const Case &c : loads) {
        SCOPED_TRACE(c.missing);
        console_clear();
        missing_files_open();
        for (int i = 0; i < c.missing; ++i) {
            const std::string name = dir + "gone" + std::to_string(i) + ".png";
            // Each name is asked for three times but counts as one file, so the total reads 10,
            // not 30.
            for (int asked = 0; asked < 3; ++asked) EXPECT_EQ(texture_load(name.c_str()), 0u);
        }
        missing_files_close("track 'flat'");
        EXPECT_EQ(console_count("Warning: missing texture file " + dir + "gone"), c.named);
        EXPECT_EQ(console_count(total), c.total ? 1 : 0);
        // Only the one total line ends in " in all", so no second summary is printed.
        EXPECT_EQ(console_count(" in all"), c.total ? 1 : 0);
    }
    console_clear();
    // A hundred frames outside an open and close pair still name menu.png only once.
    for (int frame = 0; frame < 100; ++frame) EXPECT_EQ(texture_load((dir + "menu.png").c_str()), 0u);
    EXPECT_EQ(console_count("Warning: missing texture file " + dir + "menu.png"), 1);
}

TEST_F(Textures, WrapFollowsTheName)
{
    // The suffix before the extension picks the wrap for each axis: -repeat sets both, -hrepeat
    // only S, -vrepeat only T, and none clamps both to the edge.
    struct Case { const char *name; GLint s, t; };
    const Case cases[] = {
        {"a-repeat.png", GL_REPEAT, GL_REPEAT},
        {"a-hrepeat.png", GL_REPEAT, GL_CLAMP_TO_EDGE},
        {"a-vrepeat.png", GL_CLAMP_TO_EDGE, GL_REPEAT},
        {"a.png", GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        unsigned id = texture_load(png(c.name, 4, 4, 4, noise(4, 4, 4, 2)).c_str());
        ASSERT_NE(id, 0u);
        GLint s = 0, t = 0;
        glBindTexture(GL_TEXTURE_2D, id);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(t, c.t);
    }
}

TEST_F(Textures, SizesAreFittedAndReduced)
{
    struct Case { const char *name; int w, h, detail; bool flat; int want_w, want_h; const char *message; };
    // The wanted sizes trace the loader's choices: 640x480 becomes 512x256 and 1024x768 becomes
    // 512x512, both with a warning. Detail 2 halves 1024x512 twice to 256x128. The flat pictures
    // shrink to 16 on each axis that was longer, and an axis of 1 stays 1.
    const Case cases[] = {
        {"a.png", 640, 480, 0, false, 512, 256, "Warning: Non power of 2 texture '"},
        {"b.png", 1024, 768, 0, false, 512, 512, "Warning: Non power of 2 texture '"},
        {"c.png", 1024, 512, 2, false, 256, 128, nullptr},
        {"d.png", 256, 256, 0, true, 16, 16, " reduced to 16x16 (originally 256x256)"},
        {"e.png", 1, 64, 0, true, 1, 16, " reduced to 1x16 (originally 1x64)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        console_clear();
        g_render.model_texture_detail = c.detail;
        // Flat pictures hold the value 77 in every byte; these are the cases expected to report a
        // reduction.
        std::vector<uint8_t> p = c.flat ? std::vector<uint8_t>(c.w * c.h * 3, 77) : noise(c.w, c.h, 3, 3);
        unsigned id = texture_load(png(c.name, c.w, c.h, 3, p).c_str());
        ASSERT_NE(id, 0u);
        EXPECT_EQ(level_size(id, 0, GL_TEXTURE_WIDTH), c.want_w);
        EXPECT_EQ(level_size(id, 0, GL_TEXTURE_HEIGHT), c.want_h);
        // On failure the first console line is printed, to show what was logged instead.
        if (c.message) { EXPECT_TRUE(console_has(c.message)) << g_console.lines[0]; }
    }
}

TEST_F(Textures, CounterAndCompression)
{
    // A 4 x 4 K6 texture: (16 + 4 + 1) x 3 bytes, never compressed.
    std::string k6 = dir + "k.k6";
    fixture_write_file(k6, kpnm_encode(noise(4, 4, 3, 4), 4, 4, 3));
    g_render.texture_compression = 2;
    unsigned id = texture_load(k6.c_str());
    ASSERT_NE(id, 0u);
    // The count covers the 4x4, 2x2 and 1x1 levels.
    EXPECT_EQ(render_stats.texture_bytes, 63u);
    // A compressed flag of 0 on level 0 shows the K6 upload stayed uncompressed even with setting
    // 2.
    EXPECT_EQ(level_size(id, 0, GL_TEXTURE_COMPRESSED), 0);
    // A PNG with setting 2 asks for compression; the count is what the driver reports either way.
    unsigned before = render_stats.texture_bytes;
    unsigned pid = texture_load(png("c.png", 64, 64, 4, noise(64, 64, 4, 5)).c_str());
    ASSERT_NE(pid, 0u);
    // The expected count sums seven levels, from 64 down to 1. A compressed level adds the
    // driver's compressed size; an uncompressed one adds s * s * 4, for example 16384 for level 0.
    unsigned want = 0;
    for (int level = 0, s = 64; s >= 1; ++level, s /= 2)
        want += level_size(pid, level, GL_TEXTURE_COMPRESSED)
                    ? (unsigned)level_size(pid, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE)
                    : (unsigned)(s * s * 4);
    EXPECT_EQ(render_stats.texture_bytes - before, want);
    // The internal format is checked only above GL 1. There the driver has either compressed the
    // level or stored it as plain or generic compressed RGBA.
    if (gl_caps.major > 1) {
        GLint format = 0;
        glBindTexture(GL_TEXTURE_2D, pid);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_TRUE(level_size(pid, 0, GL_TEXTURE_COMPRESSED) || format == GL_RGBA || format == GL_COMPRESSED_RGBA)
            << std::hex << format;
    }
}

TEST_F(Textures, LinksResolveAndLoopsEndOnWhite)
{
    std::string target = png("target.png", 2, 2, 3, noise(2, 2, 3, 6));
    // The spaces around the target and the trailing newline must be trimmed for the link to
    // resolve.
    fixture_write_file(dir + "alias", "LINK  " + target + " \n");
    fixture_write_file(dir + "self", "LINK " + dir + "self");
    fixture_write_file(dir + "loop-a", "LINK " + dir + "loop-b");
    fixture_write_file(dir + "loop-b", "LINK " + dir + "loop-a");
    fixture_write_file(dir + "dangling", "LINK " + dir + "nothing.png");

    unsigned id = texture_load((dir + "alias").c_str());
    ASSERT_NE(id, 0u);
    EXPECT_EQ(texture_find_by_id(id, nullptr), target);
    // A second load of the alias gives the same id, so the resolved link is cached.
    EXPECT_EQ(texture_load((dir + "alias").c_str()), id);

    unsigned white = texture_load("@colors/white.png");
    ASSERT_NE(white, 0u);
    // A self link, and either side of a two-file loop, resolves to the white texture instead of
    // failing.
    EXPECT_EQ(texture_load((dir + "self").c_str()), white);
    EXPECT_EQ(texture_load((dir + "loop-a").c_str()), white);
    EXPECT_EQ(texture_load((dir + "loop-b").c_str()), white);
    // A dangling link first returns 0 because its target is missing; the next load of the same
    // name returns white.
    EXPECT_EQ(texture_load((dir + "dangling").c_str()), 0u);
    EXPECT_EQ(texture_load((dir + "dangling").c_str()), white);
}

TEST_F(Textures, GenerationsPurgeWhatOnlyTheOldTrackUsed)
{
    // Loaded at generation 0, which the checks below treat as permanent.
    unsigned kept = texture_load(png("hud.png", 4, 4, 3, noise(4, 4, 3, 7)).c_str());
    resource_generation = 1;
    unsigned old_only = texture_load(png("old.png", 4, 4, 3, noise(4, 4, 3, 8)).c_str());
    unsigned both = texture_load(png("both.png", 4, 4, 3, noise(4, 4, 3, 9)).c_str());
    unsigned char *px;
    int w, h;
    // An image loaded by name during generation 1 is purged together with the textures.
    ASSERT_EQ(image_load_by_name(png("tile.png", 4, 4, 3, noise(4, 4, 3, 10)).c_str(), &px, &w, &h), 1);

    resource_generation = 2;
    // The counter is zeroed so that reusing both.png in generation 2 can be seen counted again.
    render_stats.texture_bytes = 0;
    EXPECT_EQ(texture_load((dir + "both.png").c_str()), both);
    EXPECT_EQ(render_stats.texture_bytes, (16u + 4 + 1) * 3);   // counted again
    EXPECT_EQ(texture_load((dir + "hud.png").c_str()), kept);
    EXPECT_EQ(render_stats.texture_bytes, (16u + 4 + 1) * 3);   // permanent: not re-counted
    // Entries not used in the current generation are freed. hud.png from generation 0 and
    // both.png, reused at 2, survive; old.png and tile.png, used only at 1, go.
    texture_purge(0);
    EXPECT_TRUE(glIsTexture(kept));
    EXPECT_TRUE(glIsTexture(both));
    EXPECT_FALSE(glIsTexture(old_only));
    EXPECT_EQ(texture_find_by_id(old_only, nullptr), nullptr);
    EXPECT_EQ(image_find_by_pixels(px, nullptr), nullptr);

    // Purging with 1 frees everything, permanent textures included.
    texture_purge(1);
    EXPECT_FALSE(glIsTexture(kept));
    EXPECT_FALSE(glIsTexture(both));
    EXPECT_NE(texture_load((dir + "hud.png").c_str()), 0u);   // the tables come back on use
}

TEST_F(Textures, ImagesByNameAreRgbaAndShared)
{
    std::string k6 = dir + "tile.k6";
    // A 2x1 RGB picture, which image_load_by_name returns as RGBA with alpha 255.
    fixture_write_file(k6, kpnm_encode({1, 2, 3, 4, 5, 6}, 2, 1, 3));
    unsigned char *p = nullptr, *again = nullptr;
    int w, h;
    ASSERT_EQ(image_load_by_name(("!" + k6).c_str(), &p, &w, &h), 1);
    EXPECT_EQ(w, 2);
    // After the 2x1 level comes the 1x1 level, the average of the two texels: (1+4)/2 = 2, (2+5)/2
    // = 3, (3+6)/2 = 4.
    const unsigned char want[12] = {1, 2, 3, 255, 4, 5, 6, 255, 2, 3, 4, 255};
    EXPECT_EQ(0, memcmp(p, want, sizeof want));
    ASSERT_EQ(image_load_by_name(k6.c_str(), &again, &w, &h), 1);
    // The plain name finds the same pixel pointer, so the "!" prefix does not make a second cache
    // entry.
    EXPECT_EQ(again, p);
    int index = -1;
    EXPECT_EQ(image_find_by_pixels(p, &index), k6);
    // It is the first entry in the image table.
    EXPECT_EQ(index, 0);

    // Detail level 1 drops the top level of a large picture, never below 16384 pixels.
    g_render.model_texture_detail = 1;
    ASSERT_EQ(image_load_by_name(png("big.png", 256, 256, 3, noise(256, 256, 3, 11)).c_str(), &p, &w, &h), 1);
    // 256x256 is 65536 pixels, and one level down is 128x128 = 16384. The 128x128 picture is
    // already at 16384 and keeps its size.
    EXPECT_EQ(w, 128);
    ASSERT_EQ(image_load_by_name(png("small.png", 128, 128, 3, noise(128, 128, 3, 12)).c_str(), &p, &w, &h), 1);
    EXPECT_EQ(w, 128);
}

TEST_F(Textures, AnimationsStepThroughTheirSequence)
{
    // Frames: red, green (inline K7), blue (a PNG file); sequence 2 0 1, 4 ticks a step, looping.
    std::vector<uint8_t> red(4 * 4 * 4), green(4 * 4 * 4);
    for (int i = 0; i < 16; ++i) {
        red[i * 4] = 255; red[i * 4 + 3] = 255;
        green[i * 4 + 1] = 255; green[i * 4 + 3] = 255;
    }
    std::vector<uint8_t> blue(4 * 4 * 4);
    for (int i = 0; i < 16; ++i) { blue[i * 4 + 2] = 255; blue[i * 4 + 3] = 255; }
    std::string blue_png = png("blue.png", 4, 4, 4, blue);
    // Each K7 frame is the encoder's output after its first three bytes, with a "K7" line put in
    // front; the third frame is named by path as a PNG.
    std::string seq = "ANIM1\n3 3 4 1\n2 0 1\nK7\n" + kpnm_encode(red, 4, 4, 4).substr(3) + "K7\n" +
                      kpnm_encode(green, 4, 4, 4).substr(3) + "PNG " + blue_png + "\n";
    fixture_write_file(dir + "flag.seq", seq);
    unsigned id = texture_load((dir + "flag.seq").c_str());
    ASSERT_NE(id, 0u);
    // 4x4 is a power of two, so no size warning may appear.
    EXPECT_FALSE(console_has("Non power of 2"));

    ASSERT_EQ(level_size(id, 0, GL_TEXTURE_WIDTH), 4);   // what the read below has room for
    ASSERT_EQ(level_size(id, 0, GL_TEXTURE_HEIGHT), 4);
    auto texel = [&]() {
        unsigned char px[4 * 4 * 4];
        glBindTexture(GL_TEXTURE_2D, id);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glBindTexture(GL_TEXTURE_2D, 0);
        return std::vector<int>{px[0], px[1], px[2]};
    };
    // Before any update, the first sequence entry shows: frame 2, blue.
    EXPECT_EQ(texel(), (std::vector<int>{0, 0, 255}));
    // Tick 4 is one step of 4 ticks, to frame 0 (red); tick 8 moves to frame 1 (green); tick 12
    // wraps round.
    texture_anim_update(4);
    EXPECT_EQ(texel(), (std::vector<int>{255, 0, 0}));
    texture_anim_update(8);
    EXPECT_EQ(texel(), (std::vector<int>{0, 255, 0}));
    texture_anim_update(12);   // loops round to the first entry
    EXPECT_EQ(texel(), (std::vector<int>{0, 0, 255}));
    // While paused, the texture stays blue at tick 16.
    texture_anim_pause(id);
    texture_anim_update(16);
    EXPECT_EQ(texel(), (std::vector<int>{0, 0, 255}));
    // Restarted at tick 100, tick 104 is one step on, from blue to red.
    texture_anim_start(id, 100);
    texture_anim_update(104);
    EXPECT_EQ(texel(), (std::vector<int>{255, 0, 0}));
}

TEST_F(Textures, BrokenAnimationsAreRefused)
{
    // Both frames have every byte set to 9; only their sizes differ, 2x2 and 4x4, for the size
    // mismatch case.
    std::string k7_2x2 = "K7\n" + kpnm_encode(std::vector<uint8_t>(16, 9), 2, 2, 4).substr(3);
    std::string k7_4x4 = "K7\n" + kpnm_encode(std::vector<uint8_t>(64, 9), 4, 4, 4).substr(3);
    struct Case { const char *name; std::string body; const char *message; };
    const Case cases[] = {
        {"sizes", "2 2 1 0 0 1 " + k7_2x2 + k7_4x4, "Width/height mismatch reading .seq"},
        {"frame word", "1 1 1 0 0 GIF", "Error reading .seq frame 0"},
        {"no png name", "1 1 1 0 0 PNG", "EOF while reading .seq"},
        {"unreadable png", "1 1 1 0 0 PNG /nonexistent.png\n", "Can't read /nonexistent.png"},
        {"frame time 0", "1 1 0 0 0 " + k7_2x2, "Bad .seq header"},
        {"huge count", "1 100000000 1 0 0 " + k7_2x2, "Bad .seq header"},
        {"entry out of range", "2 1 1 0 0 1 " + k7_2x2, "Error reading .seq sequence"},
        {"negative entry", "1 1 1 0 -1 " + k7_2x2, "Error reading .seq sequence"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        console_clear();
        // Each body follows the ANIM1 word with space-separated fields instead of the newlines
        // used above, so the parser has to read through either separator to reach each error.
        fixture_write_file(dir + "bad.seq", "ANIM1 " + c.body);
        // Every broken file loads as 0 and logs its own message.
        EXPECT_EQ(texture_load((dir + "bad.seq").c_str()), 0u);
        EXPECT_TRUE(console_has(c.message)) << g_console.lines[0];
    }
}

// Whether a texture is opaque all over decides whether a part drawn with it may skip blending:
// one texel short of full alpha on any level, an animation, or a name deleted and given to a
// texture made some other way must each count as not opaque.
TEST_F(Textures, OpaqueOnlyWhenEveryTexelIsFull)
{
    std::vector<uint8_t> rgba(8 * 8 * 4, 255);
    std::vector<uint8_t> chain(image_chain_bytes(8, 8, 4), 255);
    std::vector<uint8_t> last_level_clear = chain;
    last_level_clear.back() = 0;   // the 1 x 1 level's alpha
    std::vector<uint8_t> one_short = rgba;
    // Row 5, column 3: byte (8 * 5 + 3) * 4 + 3 = 175 is that texel's alpha.
    one_short[(8 * 5 + 3) * 4 + 3] = 254;
    struct Case { const char *name; unsigned id; int opaque; };
    const Case cases[] = {
        {"rgb", texture_upload_nomip(noise(8, 8, 3, 1).data(), 8, 8, 3), 1},
        {"rgba full", texture_upload_nomip(rgba.data(), 8, 8, 4), 1},
        {"rgba chain full", texture_upload(chain.data(), 8, 8, 4), 1},
        {"last level clear", texture_upload(last_level_clear.data(), 8, 8, 4), 0},
        {"one texel short", texture_upload_nomip(one_short.data(), 8, 8, 4), 0},
        {"text", texture_from_text("7", 16, 8, (const unsigned char *)"\xff\xff\xff",
                                   (const unsigned char *)"\0\0\0"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.id, 0u);
        EXPECT_EQ(texture_is_opaque(c.id), c.opaque);
    }
    // Id 0 is never opaque.
    EXPECT_EQ(texture_is_opaque(0), 0);

    // A name freed and taken again by a texture that never went through the upload.
    texture_delete(cases[0].id);
    GLuint again = 0;
    glGenTextures(1, &again);
    EXPECT_EQ(texture_is_opaque(again), 0);
    glDeleteTextures(1, &again);
    // The rest are freed through the manager; index 0 was deleted above.
    for (std::size_t i = 1; i < sizeof cases / sizeof cases[0]; ++i) texture_delete(cases[i].id);

    // An animation's frames may differ in alpha; its first frame here is opaque.
    std::vector<uint8_t> red(4 * 4 * 4, 255);
    fixture_write_file(dir + "opaque.seq", "ANIM1\n1 1 4 1\n0\nK7\n" + kpnm_encode(red, 4, 4, 4).substr(3));
    const unsigned anim = texture_load((dir + "opaque.seq").c_str());
    ASSERT_NE(anim, 0u);
    EXPECT_EQ(texture_is_opaque(anim), 0);
}

TEST_F(Textures, TextTexturesHaveATransparentEdge)
{
    const unsigned char full[3] = {200, 100, 0}, zero[3] = {0, 0, 0};
    unsigned id = texture_from_text("12", 16, 8, full, zero);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(level_size(id, 0, GL_TEXTURE_WIDTH), 16);
    ASSERT_EQ(level_size(id, 0, GL_TEXTURE_HEIGHT), 8);
    unsigned char px[16 * 8 * 4];
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The corner texels are white with alpha 0. The texel at row 3, column 5 carries the full
    // colour, also with alpha 0.
    const unsigned char edge[4] = {255, 255, 255, 0}, inside[4] = {200, 100, 0, 0};
    EXPECT_EQ(0, memcmp(px, edge, 4));
    EXPECT_EQ(0, memcmp(px + (16 * 8 - 1) * 4, edge, 4));
    EXPECT_EQ(0, memcmp(px + (16 * 3 + 5) * 4, inside, 4));
    EXPECT_EQ(texture_find_by_id(id, nullptr), nullptr);   // owned by the caller
    GLuint name = id;
    // Freed with GL directly, since the manager keeps no entry for this texture.
    glDeleteTextures(1, &name);
}

} // namespace

// A chain of thousands of aliases in an archive ends on the white texture, like a loop, instead
// of one texture_load per link on the stack.
TEST_F(Textures, DeepAliasChainsEndOnWhite)
{
    const int links = 20000;
    std::string header, body;
    // Member chain/i holds "LINK @chain/i+1". The header lists each member's size and name on its
    // own line, and "-" ends the header before the bodies, which follow in the same order.
    for (int i = 0; i < links; ++i) {
        std::string member = "LINK @chain/" + std::to_string(i + 1);
        header += std::to_string(member.size()) + " chain/" + std::to_string(i) + "\n";
        body += member;
    }
    std::string target = png("end.png", 2, 2, 3, noise(2, 2, 3, 21));
    std::string last = "LINK " + target;
    // The last member, chain/20000, links to the real PNG.
    header += std::to_string(last.size()) + " chain/" + std::to_string(links) + "\n-\n";
    fixture_write_file(g_data + "chain.saf", header + body + last);
    // Cached data files are dropped and names indexed again so the new archive is found.
    data_files_free();
    file_index_names();

    unsigned white = texture_load("@colors/white.png");
    ASSERT_NE(white, 0u);
    // From its start, the chain is longer than the resolver follows, so it ends on white like a
    // loop.
    EXPECT_EQ(texture_load("@chain/0"), white);
    EXPECT_EQ(texture_load("@chain/0"), white);   // the aliases stay on white
    // Link 19990 is ten steps from the end, so it resolves to the same texture as the PNG loaded
    // directly.
    EXPECT_EQ(texture_load(("@chain/" + std::to_string(links - 10)).c_str()), texture_load(target.c_str()));
    // The archive is removed and data files freed so later tests see none of it.
    remove((g_data + "chain.saf").c_str());
    data_files_free();
}

// An animation that is not square replaces every level of its texture, the 1 x 1 one included.
TEST_F(Textures, NonSquareAnimationsUpdateEveryLevel)
{
    // Builds a 4x2 frame whose texels all have red r, green g, blue 0 and alpha 255.
    auto frame = [](unsigned char r, unsigned char g) {
        std::vector<uint8_t> p(4 * 2 * 4);
        for (int i = 0; i < 8; ++i) { p[i * 4] = r; p[i * 4 + 1] = g; p[i * 4 + 3] = 255; }
        return "K7\n" + kpnm_encode(p, 4, 2, 4).substr(3);
    };
    // Two frames, red then green, with sequence 0 1 and one tick a step.
    fixture_write_file(dir + "wide.seq", "ANIM1\n2 2 1 1\n0 1\n" + frame(255, 0) + frame(0, 255));
    unsigned id = texture_load((dir + "wide.seq").c_str());
    ASSERT_NE(id, 0u);
    // Tick 1 steps to the green frame.
    texture_anim_update(1);
    glBindTexture(GL_TEXTURE_2D, id);
    // Levels 4x2, 2x1 and 1x1 must each now show green, the smallest included.
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(level_size(id, level, GL_TEXTURE_WIDTH), level == 0 ? 4 : level == 1 ? 2 : 1);
        ASSERT_LE(level_size(id, level, GL_TEXTURE_HEIGHT), 2);
        unsigned char px[4 * 2 * 4] = {};
        glBindTexture(GL_TEXTURE_2D, id);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(px[0], 0);
        EXPECT_EQ(px[1], 255);
    }
}
