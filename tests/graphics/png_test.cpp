// PNG reading through data streams, the texture text, custom levels, and our two writers.
#include "graphics/png.h"
#include "graphics/image.h"
#include "data/console.h"
#include "data/mem.h"
#include "platform/log.h"
#include "fixtures/fixtures.h"
#include "graphics/image_fixtures.h"
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>
#include <cstring>
#include <zlib.h>

namespace {

// Fixture for tests that read PNGs. It writes each fixture under a temporary folder and reads it
// back into its own pixel and text buffers, and the destructor frees whatever the last read left
// behind.
struct PngRead : ::testing::Test {
    std::string dir = fixture_temp_dir("png");
    unsigned char *pixels = nullptr;
    char *text = nullptr;
    // Starting at -1 means a value only passes a check if the reader actually set it.
    int width = -1, height = -1, channels = -1;
    ~PngRead() override { mem_free(pixels); mem_free(text); }

    // Adds the name to the fixture's folder and writes the picture there. A failed write is
    // reported but does not stop the test, so the read that follows shows the failure.
    std::string write(const char *name, const png_fixture &f)
    {
        std::string path = dir + name;
        EXPECT_TRUE(png_fixture_write(path, f));
        return path;
    }
    // Frees the previous result and clears both pointers before each call. Tests can then read
    // several pictures in a row without leaking, and the null checks in BrokenFilesGiveZero see
    // only what this call left.
    int read(const std::string &path)
    {
        mem_free(pixels);
        mem_free(text);
        pixels = nullptr;
        text = nullptr;
        return image_read_png(path.c_str(), &pixels, &width, &height, &channels, &text);
    }
};

TEST_F(PngRead, ColourTypesArriveAsRgbOrRgba)
{
    // Palette index 0 gets alpha 128 from the one tRNS entry, and index 1 has none, so it comes
    // out opaque. The tRNS chunk is what makes this case four channels.
    png_fixture palette;
    palette.width = 2;
    palette.colour = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{255, 0, 0}, {0, 0, 255}};
    palette.trns = {128};
    palette.rows = {0, 1};

    png_fixture grey;
    grey.width = 2;
    grey.colour = PNG_COLOR_TYPE_GRAY;
    grey.rows = {10, 200};

    png_fixture grey2;                       // 2-bit grey: 0..3 expand to 0, 85, 170, 255
    grey2.width = 2;
    grey2.depth = 2;
    grey2.colour = PNG_COLOR_TYPE_GRAY;
    // 0x70 is the bits 01 11 0000, so the two pixels are 1 and 3, which widen to 85 and 255.
    grey2.rows = {0x70};

    png_fixture rgb16;
    rgb16.width = 1;
    rgb16.depth = 16;
    // One 16-bit RGB pixel, and only the high byte of each sample is kept: 0x12, 0x56 and 0x9A.
    rgb16.rows = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};

    struct Case { const char *name; const png_fixture &f; int channels; std::vector<uint8_t> want; };
    const Case cases[] = {
        {"palette with tRNS", palette, 4, {255, 0, 0, 128, 0, 0, 255, 255}},
        {"grey", grey, 3, {10, 10, 10, 200, 200, 200}},
        {"2-bit grey", grey2, 3, {85, 85, 85, 255, 255, 255}},
        {"16-bit RGB", rgb16, 3, {0x12, 0x56, 0x9A}},
    };
    // Every case reuses a.png, so each read must only see the file written just before it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(read(write("a.png", c.f)), 1);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(width, c.f.width);
        EXPECT_EQ(0, memcmp(pixels, c.want.data(), c.want.size()));
        EXPECT_EQ(text, nullptr);
    }
}

TEST_F(PngRead, InterlacedPicturesReadWhole)
{
    // A 9 x 7 picture does not divide evenly into the Adam7 passes, so the reader must put the
    // partial passes back together. i * 7 wraps past 255 through the byte cast.
    png_fixture f = png_fixture_rgb(9, 7, 3, {});
    f.interlace = PNG_INTERLACE_ADAM7;
    for (int i = 0; i < 9 * 7 * 3; ++i) f.rows.push_back((uint8_t)(i * 7));
    ASSERT_EQ(read(write("i.png", f)), 1);
    EXPECT_EQ(0, memcmp(pixels, f.rows.data(), f.rows.size()));
}

TEST_F(PngRead, TextChunksThenSideFile)
{
    png_fixture f = png_fixture_rgb(1, 1, 3, {1, 2, 3});
    f.text_before = {{"Comment", "[compress]"}};
    f.text_after = {{"Comment", " after"}};
    std::string path = write("t.png", f);
    fixture_write_file(path + ".info", "[numberbackground:1,0.5,0]\n");
    ASSERT_EQ(read(path), 1);
    ASSERT_NE(text, nullptr);
    // Text chunks come first in file order (the one before the image, then the one after), and the
    // side file's text follows with no separator.
    EXPECT_STREQ(text, "[compress] after[numberbackground:1,0.5,0]\n");
    EXPECT_TRUE(image_text_has(text, "[compress]"));
    EXPECT_FALSE(image_text_has(nullptr, "[compress]"));
}

// libpng alone keeps 999 text chunks and refuses a picture with more; ours reads them all, in
// file order, with the chunks after the image (compressed ones too).
TEST_F(PngRead, ThousandsOfTextChunksAreRead)
{
    png_fixture f = png_fixture_rgb(2, 1, 3, {1, 2, 3, 4, 5, 6});
    // 1500 text chunks before the image, more than the 999 the comment above gives for libpng.
    for (int i = 0; i < 1500; ++i) f.text_before.push_back({"Comment", "[" + std::to_string(i) + "]"});
    f.text_after = {{"Comment", "[zip]"}};
    f.itxt_after = {{"Comment", "[international]"}};
    ASSERT_EQ(read(write("many.png", f)), 1);
    EXPECT_EQ(width, 2);
    // Byte 3 is the red of the second pixel, so the image data survived all those chunks.
    EXPECT_EQ(pixels[3], 4);
    ASSERT_NE(text, nullptr);
    std::string all = text;
    EXPECT_EQ(all.substr(0, 6), "[0][1]");
    EXPECT_NE(all.find("[1499][zip][international]"), std::string::npos);
}

// Chunks libpng does not know are dropped however many there are, or refuse the picture when
// they are critical; a zero byte ends a chunk's text.
TEST_F(PngRead, UnknownChunksAndZeroBytes)
{
    std::string good = fixture_read_file(write("g.png", png_fixture_rgb(1, 1, 3, {7, 8, 9})));
    // Builds a raw PNG chunk: a big-endian 4-byte length, the type, the data, and a CRC-32 over
    // the type and data.
    auto chunk = [](const char *type, const std::string &data) {
        std::string body = type + data;
        uLong crc = crc32(0, (const Bytef *)body.data(), (uInt)body.size());
        std::string out;
        for (int shift = 24; shift >= 0; shift -= 8) out += (char)(data.size() >> shift & 0xFF);
        out += body;
        for (int shift = 24; shift >= 0; shift -= 8) out += (char)(crc >> shift & 0xFF);
        return out;
    };
    // 8 signature bytes, then the IHDR chunk: 4 bytes of length, 4 of type, 13 of data and 4 of
    // CRC. The new chunks go right after the header.
    const std::size_t after_header = 8 + 25;
    std::string private_chunks;
    // "prVt" starts with a lowercase letter, so PNG treats it as ancillary and the reader can skip
    // it.
    for (int i = 0; i < 1200; ++i) private_chunks += chunk("prVt", "x");
    // The 31 bytes are "Comment", a zero, "[compress]", a zero and "[mip_custom]". Only the text
    // up to the second zero may count.
    std::string comment = chunk("tEXt", std::string("Comment\0[compress]\0[mip_custom]", 31));
    std::string many = good.substr(0, after_header) + private_chunks + comment + good.substr(after_header);
    fixture_write_file(dir + "many.png", many);
    ASSERT_EQ(read(dir + "many.png"), 1);
    EXPECT_EQ(pixels[2], 9);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "[compress]");

    // "CrIt" starts with an uppercase letter, which marks a critical chunk, so the whole picture
    // is refused.
    std::string critical = good.substr(0, after_header) + chunk("CrIt", "x") + good.substr(after_header);
    fixture_write_file(dir + "critical.png", critical);
    EXPECT_EQ(read(dir + "critical.png"), 0);
}

// Text is held to 4 MiB from the chunks and 4 MiB from the side file, however much they hold
// or inflate to; reading stays linear in what is kept.
TEST_F(PngRead, LongTextIsCutAtTheChunkLimit)
{
    const std::size_t limit = 4 << 20;
    png_fixture f = png_fixture_rgb(1, 1, 3, {1, 2, 3});
    // Two 3 MiB chunks make 6 MiB. The cut at 4 MiB keeps all of the 'a' chunk and the first 1 MiB
    // of 'b', so the last byte kept is 'b'.
    f.text_after = {{"Comment", std::string(3 << 20, 'a')}, {"Comment", std::string(3 << 20, 'b')}};
    std::string path = write("long.png", f);
    std::string side(16 << 20, 'x');
    // Writing the 10 characters over the first 9 makes the side file start with "[compress]". That
    // is then expected right at offset limit, where the chunk text ends.
    side.replace(0, 9, "[compress]");
    fixture_write_file(path + ".info", side);
    ASSERT_EQ(read(path), 1);
    ASSERT_NE(text, nullptr);
    std::string all = text;
    // 4 MiB from the chunks plus 4 MiB from the 16 MiB side file.
    ASSERT_EQ(all.size(), 2 * limit);
    EXPECT_EQ(all[limit - 1], 'b');
    EXPECT_EQ(all.substr(limit, 10), "[compress]");

    // A small gzip side file that would inflate to 64 MiB.
    remove((path + ".info").c_str());
    std::string big(64 << 20, ' ');
    uLongf packed_size = compressBound((uLong)big.size());
    std::string packed(packed_size, 0);
    z_stream z = {};
    // windowBits 31 (15 + 16) asks zlib for a gzip wrapper rather than a zlib one. compressBound
    // leaves enough room for a single Z_FINISH call to end the stream.
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = (Bytef *)big.data();
    z.avail_in = (uInt)big.size();
    z.next_out = (Bytef *)packed.data();
    z.avail_out = (uInt)packed.size();
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(z.total_out);
    deflateEnd(&z);
    fixture_write_file(path + ".info.gz", packed);
    ASSERT_EQ(read(path), 1);
    // With the plain .info file removed, the text comes from inflating .info.gz. It is still cut
    // at 4 MiB although it would inflate to 64 MiB.
    EXPECT_EQ(strlen(text), 2 * limit);
}

TEST_F(PngRead, MaxAlphaKeepsThinOpaqueDetail)
{
    // One opaque texel in each 2 x 2 block of a 4 x 4 picture.
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    for (int y = 0; y < 4; y += 2)
        for (int x = 0; x < 4; x += 2) {
            uint8_t *p = &rgba[(y * 4 + x) * 4];
            p[0] = 250; p[3] = 255;
        }
    std::string path = write("thin.png", png_fixture_rgb(4, 4, 4, rgba));
    ASSERT_EQ(read(path), 1);
    // Level 0 takes 4 * 4 * 4 = 64 bytes, so offset 64 is the first texel of the 2 x 2 level.
    // Plain averaging gives it one opaque texel in four, so its alpha drops to 63.
    EXPECT_EQ(pixels[64 + 3], 63);
    fixture_write_file(path + ".info", "[mip_max_alpha]");
    ASSERT_EQ(read(path), 1);
    EXPECT_EQ(pixels[64 + 0], 250);
    EXPECT_EQ(pixels[64 + 3], 255);
    // Level 1 takes 2 * 2 * 4 = 16 bytes, so 64 + 16 is the single texel of the 1 x 1 level.
    EXPECT_EQ(pixels[64 + 16 + 3], 255);   // the 1 x 1 level too
}

TEST_F(PngRead, CustomLevelsComeFromThePicture)
{
    // 64 x 96: each texel holds its own column and row, so every copied block names its origin.
    std::vector<uint8_t> rgb(64 * 96 * 3);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t *p = &rgb[(y * 64 + x) * 3];
            p[0] = (uint8_t)x; p[1] = (uint8_t)y; p[2] = 7;
        }
    // The top 64 x 64 square is level 0. The 64 x 32 strip below it holds the smaller levels,
    // which the checks below locate.
    std::string path = write("custom.png", png_fixture_rgb(64, 96, 3, rgb));
    fixture_write_file(path + ".info", "[mip_custom]");
    ASSERT_EQ(read(path), 1);
    EXPECT_EQ(width, 64);
    // Only the top square counts as the picture's size; the strip below is not part of it.
    EXPECT_EQ(height, 64);
    const unsigned char *level1 = pixels + 64 * 64 * 3;
    const unsigned char *level2 = level1 + 32 * 32 * 3;
    const unsigned char *level3 = level2 + 16 * 16 * 3;
    EXPECT_EQ(level1[0], 0);
    // Level 1 (32 x 32) starts at column 0, row 64. Its last texel is row 64 + 31 = 95.
    EXPECT_EQ(level1[1], 64);
    EXPECT_EQ(level1[(31 * 32 + 31) * 3 + 1], 95);
    // Level 2 (16 x 16) sits beside level 1, at column 32, row 64.
    EXPECT_EQ(level2[0], 32);
    EXPECT_EQ(level2[1], 64);
    EXPECT_EQ(level3[0], 32);
    // Level 3 (8 x 8) sits under level 2, at column 32, row 64 + 16 = 80.
    EXPECT_EQ(level3[1], 80);
}

TEST_F(PngRead, CustomLevelsThatDoNotFitFallBackToTheWholePicture)
{
    struct Case { int w, h; const char *warning; };
    const Case cases[] = {
        {8, 10, "Invalid height for custom MIP map"},
        {1, 12, "Invalid custom MIP map layout"},   // level 2 would start right of a 1-wide picture
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.warning);
        std::vector<uint8_t> rgb(c.w * c.h * 3, 90);
        std::string path = write("bad.png", png_fixture_rgb(c.w, c.h, 3, rgb));
        fixture_write_file(path + ".info", "[mip_custom]");
        // Clearing the console makes the warning for this case the first line.
        console_clear();
        ASSERT_EQ(read(path), 1);
        // On a fallback the height stays the whole picture's height, not the top square's.
        EXPECT_EQ(height, c.h);
        EXPECT_NE(std::string(g_console.lines[0]).find(c.warning), std::string::npos) << g_console.lines[0];
        std::size_t bytes = image_chain_bytes(c.w, c.h, 3);
        // The last byte of the full chain for the whole picture is still the fill value, so the
        // chain was built from the whole picture and not cut short.
        EXPECT_EQ(pixels[bytes - 1], 90);   // the chain is built from the whole picture
    }
}

TEST_F(PngRead, BrokenFilesGiveZero)
{
    std::vector<uint8_t> rgb(16 * 16 * 3, 50);
    std::string good = fixture_read_file(write("g.png", png_fixture_rgb(16, 16, 3, rgb)));
    png_fixture big_text = png_fixture_rgb(16, 16, 3, rgb);
    // One 5 MiB chunk fails the whole read, while the 3 MiB chunks in LongTextIsCutAtTheChunkLimit
    // are only cut.
    big_text.text_before = {{"Comment", std::string(5 << 20, 'x')}};   // above the 4 MiB chunk limit
    std::string oversized = fixture_read_file(write("t.png", big_text));
    struct Case { const char *name; std::string bytes; };
    const Case cases[] = {
        {"empty", ""},
        {"not a png", "P6 1 1 255\nabc"},
        {"signature only", good.substr(0, 8)},
        {"cut in the image data", good.substr(0, good.size() - 20)},
        {"bad header crc", good.substr(0, 29) + "\x01" + good.substr(30)},
        {"oversized text chunk", oversized},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fixture_write_file(dir + "b.png", c.bytes);
        EXPECT_EQ(read(dir + "b.png"), 0);
        EXPECT_EQ(pixels, nullptr);
    }
    EXPECT_EQ(read(dir + "missing.png"), 0);
}

// A picture that is there but cannot be read says so in the log, with its name and the cause.
TEST_F(PngRead, FailuresNameTheFileAndTheCause)
{
    std::vector<uint8_t> rgb(16 * 16 * 3, 50);
    const std::string good = fixture_read_file(write("g.png", png_fixture_rgb(16, 16, 3, rgb)));
    // A header of 3 x 11,184,810 pixels, far past the largest side the game takes.
    std::string tall = good.substr(0, 16) + std::string("\0\0\0\3\0\xaa\xaa\xaa\x08\x02\0\0\0", 13);
    // The CRC covers IHDR's type and data: 17 bytes starting after the signature and the length
    // field.
    const uLong crc = crc32(0, (const Bytef *)tall.data() + 12, 17);
    for (int shift = 24; shift >= 0; shift -= 8) tall += (char)(crc >> shift & 0xFF);
    // Offset 33 is just past the original IHDR chunk, so everything after the new header is taken
    // unchanged.
    tall += good.substr(33);
    const std::string log = dir + "log.txt";
    setenv("KUBL_LOGFILE", log.c_str(), 1);
    // The reset happens with KUBL_LOGFILE set, so the failures below are expected to land in this
    // test's log file.
    kubl_log_reset();
    struct Case { const char *name; std::string bytes; const char *said; };
    const Case cases[] = {
        {"cut.png", good.substr(0, good.size() - 20), "the file ends early (cut short)"},
        {"tall.png", tall, "Invalid IHDR data (Image height exceeds user limit in IHDR)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fixture_write_file(dir + c.name, c.bytes);
        EXPECT_EQ(read(dir + c.name), 0);
    }
    // The log is reset again and the variable removed before the file is checked, so tests that
    // run later do not write into it.
    kubl_log_reset();
    unsetenv("KUBL_LOGFILE");
    const std::string text = fixture_read_file(log);
    for (const Case &c : cases)
        EXPECT_NE(text.find("] Can't read picture '" + dir + c.name + "': " + c.said + "\n"), std::string::npos)
            << text;
}

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> names_in(const std::string &dir)
{
    // A folder that cannot be opened gives an empty list.
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PngWrite, Grey16RoundTrips)
{
    std::string dir = fixture_temp_dir("png16");
    const int w = 5, h = 3;
    unsigned short samples[w * h];
    // For i = 0 to 14 the samples run from 1 to 61167 in steps of 4369. That spreads them over the
    // 16-bit range, so a lost high byte would show.
    for (int i = 0; i < w * h; ++i) samples[i] = (unsigned short)(i * 4369 + 1);
    ASSERT_EQ(image_write_png_grey16((dir + "terrain.png").c_str(), samples, w, h), 1);
    // The writer must leave only the finished picture in the folder, with no temporary file beside
    // it.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"terrain.png"}) << "a temporary file was left";
    unsigned short *back = nullptr;
    int bw, bh;
    ASSERT_EQ(image_read_png_grey16((dir + "terrain.png").c_str(), &back, &bw, &bh), 1);
    EXPECT_EQ(bw, w);
    EXPECT_EQ(bh, h);
    EXPECT_EQ(0, memcmp(back, samples, sizeof samples));
    mem_free(back);
}

TEST(PngWrite, EightBitAndColourPicturesReadAsGrey16)
{
    std::string dir = fixture_temp_dir("png8");
    png_fixture grey;
    grey.width = 3;
    grey.colour = PNG_COLOR_TYPE_GRAY;
    // An 8-bit sample v becomes v * 257, so 1 becomes 257 and 255 becomes 65535, the 16-bit
    // maximum.
    grey.rows = {0, 1, 255};
    // Grey 200 with alpha 9 should give 200 * 257 = 51400. The alpha is dropped and not mixed in.
    png_fixture rgba = png_fixture_rgb(1, 1, 4, {200, 200, 200, 9});
    struct Case { const char *name; const png_fixture &f; std::vector<unsigned short> want; };
    const Case cases[] = {
        {"8-bit grey widens by 257", grey, {0, 257, 65535}},
        {"RGBA loses alpha and colour", rgba, {200 * 257}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(png_fixture_write(dir + "h.png", c.f));
        unsigned short *back = nullptr;
        int bw, bh;
        ASSERT_EQ(image_read_png_grey16((dir + "h.png").c_str(), &back, &bw, &bh), 1);
        EXPECT_EQ(std::vector<unsigned short>(back, back + bw * bh), c.want);
        mem_free(back);
    }
}

TEST(PngWrite, RgbRowsGoInBottomToTopAndComeOutUpright)
{
    std::string dir = fixture_temp_dir("pngrgb");
    // A 2 x 3 frame as OpenGL reads it: the first row in memory is the bottom of the picture.
    const unsigned char frame[3 * 2 * 3] = {
        1, 1, 1, 2, 2, 2,   // bottom
        3, 3, 3, 4, 4, 4,
        5, 5, 5, 6, 6, 6,   // top
    };
    std::string path = dir + "shot.png";
    // The writer flips the rows, so the bottom row in memory becomes the last row of the file.
    ASSERT_EQ(image_write_png_rgb(path.c_str(), frame, 2, 3), 1);
    unsigned char *pixels = nullptr;
    char *text = nullptr;
    int w, h, ch;
    ASSERT_EQ(image_read_png(path.c_str(), &pixels, &w, &h, &ch, &text), 1);
    EXPECT_EQ(ch, 3);
    const unsigned char upright[18] = {5, 5, 5, 6, 6, 6, 3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2};
    EXPECT_EQ(0, memcmp(pixels, upright, sizeof upright));
    mem_free(pixels);
}

TEST(PngWrite, AFailedSaveLeavesTheOldFile)
{
    std::string dir = fixture_temp_dir("pngkeep");
    std::string path = dir + "shot.png";
    fixture_write_file(path, "old picture");
    const unsigned char frame[3] = {1, 2, 3};
    {
        // The disk takes no more than 16 bytes of the new picture, as a full one would.
        rlimit was;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
        // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of
        // ending the test process.
        void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
        rlimit small = was;
        // 16 bytes is too small for any PNG, so the write fails partway through the data.
        small.rlim_cur = 16;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int saved = image_write_png_rgb(path.c_str(), frame, 1, 1);
        // The old limit and handler come back before any expectation, so the test's own output is
        // not held to 16 bytes.
        setrlimit(RLIMIT_FSIZE, &was);
        signal(SIGXFSZ, handler);
        EXPECT_EQ(saved, 0);
    }
    EXPECT_EQ(fixture_read_file(path), "old picture");
    // A width of 0 fails as well, and it must leave the old file untouched too.
    EXPECT_EQ(image_write_png_rgb(path.c_str(), frame, 0, 1), 0);
    EXPECT_EQ(fixture_read_file(path), "old picture");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"shot.png"}) << "a temporary file was left";
}

// Two writers of one picture at once each save whole: the picture is always one of theirs.
TEST(PngWrite, TwoWritersOfOnePictureAtOnceEachSaveWhole)
{
    std::string dir = fixture_temp_dir("pngtwo");
    const std::string path = dir + "shot.png";
    const int W = 64, H = 64;
    std::vector<unsigned char> frames[2] = {std::vector<unsigned char>(W * H * 3),
                                            std::vector<unsigned char>(W * H * 3)};
    // The two frames differ in almost every byte, so a file mixed from both writers would fail the
    // row check below.
    for (int i = 0; i < W * H * 3; ++i) frames[0][(size_t)i] = (unsigned char)(i * 7), frames[1][(size_t)i] = (unsigned char)(i * 13 + 1);
    // Atomic because both threads may count a failure at the same time.
    std::atomic<int> failed{0};
    auto writer = [&](int k) {
        for (int n = 0; n < 40; ++n)
            if (image_write_png_rgb(path.c_str(), frames[k].data(), W, H) != 1) ++failed;
    };
    std::thread a(writer, 0), b(writer, 1);
    a.join();
    b.join();
    EXPECT_EQ(failed.load(), 0);
    unsigned char *pixels = nullptr;
    char *text = nullptr;
    int w = 0, h = 0, ch = 0;
    ASSERT_EQ(image_read_png(path.c_str(), &pixels, &w, &h, &ch, &text), 1);
    ASSERT_EQ(w * h * ch, W * H * 3);
    // Read upright, written bottom row first: compare row by row.
    bool ours[2] = {true, true};
    for (int k = 0; k < 2; ++k)
        for (int y = 0; y < H; ++y)
            ours[k] = ours[k] && !memcmp(pixels + (size_t)y * W * 3, frames[k].data() + (size_t)(H - 1 - y) * W * 3, W * 3);
    EXPECT_TRUE(ours[0] || ours[1]) << "the picture is a mix of the two";
    mem_free(pixels);
    mem_free(text);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"shot.png"}) << "a temporary file was left";
}

TEST(PngFont, RgbGetsOpaqueAlphaAndK6FallsBack)
{
    std::string dir = fixture_temp_dir("font");
    ASSERT_TRUE(png_fixture_write(dir + "f.png", png_fixture_rgb(2, 1, 3, {1, 2, 3, 4, 5, 6})));
    unsigned char *p = nullptr;
    int w, h;
    ASSERT_EQ(image_load_for_font((dir + "f.png").c_str(), &p, &w, &h), 1);
    // An RGB picture gets alpha 255 added to each pixel.
    const unsigned char want[8] = {1, 2, 3, 255, 4, 5, 6, 255};
    EXPECT_EQ(0, memcmp(p, want, 8));
    mem_free(p);
    fixture_write_file(dir + "f.k6", kpnm_encode({9, 9, 9}, 1, 1, 3));
    ASSERT_EQ(image_load_for_font((dir + "f.k6").c_str(), &p, &w, &h), 1);
    // The file written by kpnm_encode comes back with alpha 0, unlike the PNG's 255.
    const unsigned char k6[4] = {9, 9, 9, 0};
    EXPECT_EQ(0, memcmp(p, k6, 4));
    mem_free(p);
    fixture_write_file(dir + "f.txt", "P6 1 1 255\nabc");
    // A file that is neither kind, here a P6 header in a .txt file, gives 0.
    EXPECT_EQ(image_load_for_font((dir + "f.txt").c_str(), &p, &w, &h), 0);
}

} // namespace
