/*
 * Runs the command-line parser over tables of argument lists and checks its exit code, its stderr
 * messages and the values it leaves. parse prepends a program name, resets the option globals,
 * hands copies of the option and render structs to options_parse and captures stderr around the
 * call. A result of -1 lets start-up go on, 1 is an error exit and 0 a clean stop, as --help and
 * --open-home give. Besides the structs, the checks read globals the parser writes directly, such
 * as erode_level, xres, g_config, mmx_available and the server-name history, so config_init runs
 * before each case.
 */
#include <gtest/gtest.h>
#include "shell/config.h"
#include "shell/options.h"
#include "graphics/cpu.h"
#include "racing/race.h"
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// result and err are options_parse's return and everything it printed to stderr; o and r are the
// structs it filled, open_home its out flag.
struct Parsed {
    int            result;
    std::string    err;
    shell_options  o;
    render_options r;
    int            open_home;
};

static Parsed parse(std::vector<const char *> args)
{
    // The program name goes first so the parser sees a real argv, with the first option at index
    // 1.
    args.insert(args.begin(), "rutline");
    Parsed p;
    shell_options_reset();
    p.o = g_options;
    p.o.rotate_lineup = 3;   // stands for values start-up already had
    p.r = render_options{};
    p.r.terrain_detail = 0.0025f;
    p.r.model_lod_scale = 1;
    // Messages are compared whole, trailing newline included, so stderr is captured only around
    // the parse.
    testing::internal::CaptureStderr();
    p.result = options_parse((int)args.size(), (char *const *)args.data(), &p.o, &p.r, &p.open_home);
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

TEST(Options, ValuesMessagesAndExitCodes)
{
    struct Case {
        std::vector<const char *> args;
        int                       result;    // -1 goes on with start-up
        const char               *err;
        std::function<void(const Parsed &)> check;
    };
    // For --erode, --detail, --lock-fps, --pause-at and --chase-center a bad or missing value is
    // an error exit; for --depth, --height and --rotate-lineup bad text is ignored, and a missing
    // value on such options only warns and keeps the default. Out-of-range numbers are clamped:
    // --roostfrequency 5000 gives 1000, --fake-loss 150 gives 100, --fake-lag 5000 ms gives 1 s,
    // --lod-scale 0 gives 0.000001. --lock-fps takes -5, 0, 1, 30 and 10000 but refuses 0.001,
    // 10001, 1e30 and infinities.
    const Case cases[] = {
        {{"--erode", "2.5"}, -1, "", [](auto &p) { EXPECT_EQ(p.o.erosion_rate, 2560); }},
        {{"--erode=2.5"}, -1, "", [](auto &p) { EXPECT_EQ(p.o.erosion_rate, 2560); }},
        {{"--erode", "500"}, -1, "", [](auto &p) {
             // 2.5 gives 2560, so the rate is the value times 1024; 500 gives 102400, that is 100
             // times 1024, and the same number lands in erode_level.
             EXPECT_EQ(p.o.erosion_rate, 102400);
             EXPECT_EQ(erode_level, 102400);
         }},
        {{"--erode", "x"}, 1, "Bad arg for --erode\n", nullptr},
        {{"--erode"}, 1, "Bad arg for --erode\n", nullptr},
        // Options whose bad text is no error keep their value when it is missing.
        {{"--track"}, -1, "--track has no value; keeping its default\n",
         [](auto &p) { EXPECT_EQ(p.o.track, nullptr); }},
        {{"--bikes"}, -1, "--bikes has no value; keeping its default\n", nullptr},
        {{"--debug", "--draw-fps"}, -1, "--draw-fps has no value; keeping its default\n", [](auto &p) {
             // --draw-fps comes last with no word after it, so it warns and keeps 0 while the
             // --debug before it still counts.
             EXPECT_EQ(g_config.draw_fps, 0);
             EXPECT_EQ(p.o.debug_level, 1);
         }},
        {{"--rotate-lineup"}, -1, "--rotate-lineup has no value; keeping its default\n",
         [](auto &p) { EXPECT_EQ(p.o.rotate_lineup, 3); }},
        {{"--connect"}, -1, "--connect has no value; keeping its default\n",
         [](auto &p) { EXPECT_EQ(p.o.connect, nullptr); }},
        {{"--texture-detail", "9"}, -1, "", [](auto &p) {
             // One value sets both texture details, held at 4; alone, --ground-texture-detail -3
             // is held at 0.
             EXPECT_EQ(p.r.model_texture_detail, 4);
             EXPECT_EQ(p.r.ground_texture_detail, 4);
         }},
        {{"--texture-detail=x"}, 1, "Bad arg for --texture-detail\n", nullptr},
        {{"--ground-texture-detail", "-3"}, -1, "", [](auto &p) { EXPECT_EQ(p.r.ground_texture_detail, 0); }},
        {{"--roostfrequency", "5000"}, -1, "", [](auto &p) { EXPECT_EQ(p.r.roost_frequency, 1000); }},
        {{"--detail", "0.5"}, -1, "", [](auto &p) { EXPECT_EQ(p.r.terrain_detail, 0.5f); }},
        {{"--detail", "fine"}, 1, "Bad arg for --detail\n", nullptr},
        {{"--max-detail-distance", "100"}, -1, "", [](auto &p) {
             EXPECT_EQ(p.o.max_detail_distance, 100.0);
             // A second distance is derived from the first: 105 for 100.
             EXPECT_EQ(p.o.max_detail_distance2, 105.0);
         }},
        {{"--lod-scale", "0"}, -1, "", [](auto &p) { EXPECT_EQ(p.r.model_lod_scale, 0.000001f); }},
        {{"--lod-bias", "nan"}, 1, "Bad arg for --lod-bias\n", nullptr},
        {{"--pause-at", "384,38784"}, -1, "", [](auto &p) {
             // The list is comma-separated and ascending; "9,9", "5,", "-1", a number past int
             // range and seventeen entries are all refused.
             ASSERT_EQ(p.o.pause_at_count, 2);
             EXPECT_EQ(p.o.pause_at[0], 384);
             EXPECT_EQ(p.o.pause_at[1], 38784);
         }},
        {{"--pause-at", "9,9"}, 1, "Bad arg for --pause-at\n", nullptr},     // not ascending
        {{"--pause-at", "5,"}, 1, "Bad arg for --pause-at\n", nullptr},
        {{"--pause-at", "-1"}, 1, "Bad arg for --pause-at\n", nullptr},
        {{"--pause-at", "99999999999"}, 1, "Bad arg for --pause-at\n", nullptr},
        {{"--pause-at", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"}, 1, "Bad arg for --pause-at\n", nullptr},
        {{"--pause-at"}, 1, "Bad arg for --pause-at\n", nullptr},
        {{"--lock-fps", "30"}, -1, "", [](auto &p) { EXPECT_EQ(p.o.lock_fps, 30.0); }},
        {{"--lock-fps", "-5"}, -1, "", [](auto &p) { EXPECT_EQ(p.o.lock_fps, -5.0); }},   // off
        {{"--lock-fps", "10000"}, -1, "", [](auto &p) { EXPECT_EQ(p.o.lock_fps, 10000.0); }},
        {{"--lock-fps", "inf"}, 1, "Bad arg for --lock-fps\n", nullptr},
        {{"--lock-fps", "-inf"}, 1, "Bad arg for --lock-fps\n", nullptr},
        {{"--lock-fps", "1e30"}, 1, "Bad arg for --lock-fps\n", nullptr},
        {{"--lock-fps", "10001"}, 1, "Bad arg for --lock-fps\n", nullptr},
        {{"--lock-fps", "0.001"}, 1, "Bad arg for --lock-fps\n", nullptr},   // one frame in 1000 s
        {{"--lock-fps", "1"}, -1, "", [](auto &p) { EXPECT_EQ(p.o.lock_fps, 1.0); }},
        {{"--lock-fps", "0"}, -1, "", [](auto &p) { EXPECT_EQ(p.o.lock_fps, 0.0); }},
        {{"--fake-lag", "250"}, -1, "", [](auto &p) { EXPECT_NEAR(p.o.fake_lag, 0.25, 1e-7); }},
        {{"--fake-lag", "5000"}, -1, "", [](auto &p) { EXPECT_EQ(p.o.fake_lag, 1.0); }},
        {{"--fake-loss", "150"}, -1, "", [](auto &p) { EXPECT_EQ(p.o.fake_loss, 100); }},
        {{"--fake-loss", "some"}, 1, "Bad arg for --fake-loss\n", nullptr},
        {{"--rotate-lineup", "abc"}, -1, "", [](auto &p) { EXPECT_EQ(p.o.rotate_lineup, 3); }},
        {{"--rotate-lineup", "2"}, -1, "", [](auto &p) { EXPECT_EQ(p.o.rotate_lineup, 2); }},
        {{"--depth", "abc", "--zdepth", "24"}, -1, "", [](auto &p) {
             // Bad text for --depth is no error: depth stays 0 while the next option still parses.
             EXPECT_EQ(p.o.depth_bits, 0);
             EXPECT_EQ(p.o.zdepth_bits, 24);
         }},
        {{"--width=800", "--height", "tall"}, -1, "", [](auto &) {
             // --width= sets xres directly; the bad --height leaves yres at 480.
             EXPECT_EQ(xres, 800);
             EXPECT_EQ(yres, 480);
         }},
        {{"--draw-fps", "1", "--draw-render-stats=2"}, -1, "", [](auto &p) {
             EXPECT_EQ(g_config.draw_fps, 1);
             EXPECT_EQ(p.o.draw_render_stats, 2);
         }},
        {{"--chase-center", "1,2"}, 1, "Bad arg for --chase-center\n", nullptr},
        {{"--chase-center", "nan,nan,nan"}, 1, "Bad arg for --chase-center\n", nullptr},
        {{"--chase-center", "1,inf,2"}, 1, "Bad arg for --chase-center\n", nullptr},
        {{"--chase-center", "1,2,1e39"}, 1, "Bad arg for --chase-center\n", nullptr},
        {{"--chase-center=1,2.5,-3"}, -1, "", [](auto &p) {
             // Exactly three finite floats are taken; two numbers, nan, inf and 1e39, which
             // overflows a float, are refused.
             EXPECT_EQ(p.o.chase_center[0], 1.0f);
             EXPECT_EQ(p.o.chase_center[1], 2.5f);
             EXPECT_EQ(p.o.chase_center[2], -3.0f);
         }},
        {{"--bikes", "3"}, -1, "--bikes doesn't do anything anymore\n", nullptr},
        {{"--record-audio", "out.raw", "--record-video"}, -1, "", [](auto &p) {
             // --record-audio takes the next word; --record-video takes none and sets 1.
             EXPECT_STREQ(p.o.record_audio, "out.raw");
             EXPECT_EQ(p.o.record_video, 1);
         }},
        {{"--learn", "--nolearn", "--super-debug", "--warp"}, -1, "", [](auto &p) {
             // Flags apply in order: --nolearn after --learn wins, and --super-debug sets debug
             // level 2.
             EXPECT_EQ(p.o.learn, 0);
             EXPECT_EQ(p.o.debug_level, 2);
             EXPECT_EQ(p.o.warp, 1);
         }},
        {{"--track", "--debug"}, -1, "", [](auto &p) {   // a value is the next word, whatever it is
             EXPECT_STREQ(p.o.track, "--debug");
             EXPECT_EQ(p.o.debug_level, 0);
         }},
        {{"race.rldemo"}, -1, "", [](auto &p) { EXPECT_STREQ(p.o.startup_demo, "race.rldemo"); }},
        {{"--", "-odd.rldemo"}, -1, "", [](auto &p) { EXPECT_STREQ(p.o.startup_demo, "-odd.rldemo"); }},
        {{"--fugly", "--"}, -1, "", [](auto &p) {
             // "--" ends the options and at most one word may follow it as the demo; a bare "--"
             // sets none, and "--debug" after it is taken as a file name.
             EXPECT_EQ(p.o.fugly, 1);
             EXPECT_EQ(p.o.startup_demo, nullptr);
         }},
        {{"--", "--debug"}, -1, "", [](auto &p) {
             EXPECT_STREQ(p.o.startup_demo, "--debug");
             EXPECT_EQ(p.o.debug_level, 0);
         }},
        {{"a.rldemo", "b.rldemo"}, 1, "Too many files!\n", nullptr},
        {{"--", "a", "-b"}, 1, "Too many files!\n", nullptr},
        {{"--bogus"}, 1, "bad option '--bogus'\n", nullptr},
        {{"-"}, 1, "bad option '-'\n", nullptr},
        {{"--Debug"}, 1, "bad option '--Debug'\n", nullptr},
        {{"--debug=1"}, 1, "bad option '--debug=1'\n", nullptr},
        {{"--debug", "--open-home", "--bogus"}, 0, "", [](auto &p) { EXPECT_EQ(p.open_home, 1); }},
    };
    for (const Case &c : cases) {
        std::string trace;
        for (const char *a : c.args) trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        // Each case starts from fresh config globals, since several options write into them.
        config_init();
        Parsed p = parse(c.args);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.err, c.err);
        if (c.check) c.check(p);
    }
}

TEST(Options, NoMmxClearsTheFlag)
{
    // Set first so the clearing can be seen.
    mmx_available = 1;
    EXPECT_EQ(parse({"--nommx"}).result, -1);
    EXPECT_EQ(mmx_available, 0);
}

TEST(Options, ConnectFillsTheServerHistory)
{
    config_init();
    // The history is filled with h0 upward and given a non-default index, to see how --connect
    // shifts and resets them.
    for (int i = 0; i < SERVER_HISTORY_COUNT; ++i) snprintf(server_name_history[i], SERVER_HISTORY_BYTES, "h%d", i);
    server_name_history_index = 4;

    // The "rutline:" prefix is stripped; the rest becomes the connect target, the server-name
    // field and the newest history entry, the others shift down one with entry 15 ending as h14,
    // and the index becomes -1.
    Parsed p = parse({"--connect", "rutline:race.example:19800"});
    EXPECT_EQ(p.result, -1);
    EXPECT_STREQ(p.o.connect, "race.example:19800");
    EXPECT_STREQ(config_server_name.buffer, "race.example:19800");
    EXPECT_STREQ(server_name_history[0], "race.example:19800");
    EXPECT_STREQ(server_name_history[1], "h0");
    EXPECT_STREQ(server_name_history[15], "h14");   // the oldest fell off
    EXPECT_EQ(server_name_history_index, -1);

    server_name_history_index = 2;
    // A name equal to the newest entry is not added twice and leaves the index alone.
    parse({"--connect=race.example:19800"});         // already the newest: no shift
    EXPECT_STREQ(server_name_history[1], "h0");
    EXPECT_EQ(server_name_history_index, 2);

    parse({"--connect="});                           // empty: the history stays
    EXPECT_STREQ(server_name_history[0], "race.example:19800");
}

// Every option --help lists is one the parser takes (with a value where it shows one), so the
// list cannot name an option that is gone or spell one wrong; --help itself prints and ends.
TEST(Options, HelpListsOptionsTheParserTakes)
{
    // --help prints the option list to stdout and ends the parse with 0 before --bogus can fail
    // it; open_home stays 0.
    testing::internal::CaptureStdout();
    Parsed help = parse({"--debug", "--help", "--bogus"});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(help.result, 0);
    EXPECT_EQ(help.open_home, 0);
    EXPECT_EQ(help.err, "");

    std::istringstream lines(out);
    std::string line;
    int listed = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, value;
        words >> name;
        // Only lines starting with an option are checked; --help and --open-home are skipped
        // because they end the parse with 0 instead of -1.
        if (name.rfind("--", 0) != 0 || name == "--help" || name == "--open-home") continue;
        std::string rest = line.substr(line.find(name) + name.size());
        // a value is shown as one word a single space after the name; the text follows wider
        if (rest.size() > 1 && rest[0] == ' ' && rest[1] != ' ') words >> value;
        SCOPED_TRACE(line);
        std::vector<const char *> args{name.c_str()};
        // A value shown as X,Y,Z gets three numbers; any other shown value gets "1".
        const char *given = value == "X,Y,Z" ? "1,2,3" : "1";
        if (!value.empty()) args.push_back(given);
        // Each listed option is parsed alone on fresh globals.
        config_init();
        mmx_available = 1;
        Parsed p = parse(args);
        EXPECT_EQ(p.result, -1) << p.err;
        ++listed;
    }
    // More than 40 options must have passed, so an empty or unreadable list fails.
    EXPECT_GT(listed, 40);
}
