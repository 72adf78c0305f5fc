// Audio capture through the readback driver, and the screenshot numbering rule.
#include <gtest/gtest.h>
#include "fixtures/fixtures.h"
#include "shell/capture.h"
#include "data/console.h"
#include "shell/globals.h"
#include "shell/run_records.h"
#include "shell/main/tick.h"
#include "platform/audio.h"
#include "racing/race.h"
#include "ui/ui.h"
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include <vector>

TEST(CaptureAudio, OneBlockPerTick)
{
    std::string path = fixture_temp_dir("capture") + "sound.raw";
    g_audio = kubl_audio_open_readback(nullptr, 88320, 690);
    ASSERT_NE(g_audio, nullptr);
    ASSERT_EQ(capture_audio_open(path.c_str()), 1);
    std::vector<unsigned char> full(5000, 255);
    voice *v = kubl_sound_create(g_audio, (int)full.size(), full.data(), 0);
    kubl_sound_set_pan(v, -0x8000);
    kubl_sound_play(v);
    for (int tick = 0; tick < 3; ++tick) capture_audio_tick();
    kubl_sound_free(v);
    kubl_audio_close(g_audio);
    g_audio = nullptr;
    capture_audio_close();

    std::string bytes = fixture_read_file(path);
    ASSERT_EQ(bytes.size(), 3u * 1380);
    // 5000 bytes cover the first 5000 samples: left full scale, right silent; then silence.
    for (size_t k = 0; k < bytes.size() / 2; ++k) {
        ASSERT_EQ((unsigned char)bytes[2 * k], k < 5000 ? 250 : 128) << k;
        ASSERT_EQ((unsigned char)bytes[2 * k + 1], 128) << k;
    }
}

// Ticks that do not run the race step take no block: with no track loaded the tick loop
// falls back to the title view.
TEST(CaptureAudio, NoBlockWithoutRaceStep)
{
    shell_globals_reset();
    menu_state = MENU_CLOSED;
    std::string path = fixture_temp_dir("capture") + "idle.raw";
    g_options.record_audio = path.c_str();
    g_audio = kubl_audio_open_readback(nullptr, 88320, 690);
    ASSERT_EQ(capture_audio_open(path.c_str()), 1);
    int before = tick_count;
    for (int i = 0; i < 4; ++i) tick_run(1.0 + i / 128.0, 1.0 + i / 128.0);
    kubl_audio_close(g_audio);
    g_audio = nullptr;
    capture_audio_close();
    g_options.record_audio = nullptr;
    EXPECT_EQ(tick_count, before);
    EXPECT_EQ(fixture_read_file(path).size(), 0u);
}

// A capture file that stops taking data (here at a file size limit, as `ulimit -f` sets) ends the
// capture with a line naming it and the cause, once; later ticks write nothing and the close has
// nothing left.
TEST(CaptureAudio, StopsWithALineWhenTheFileTakesNoMore)
{
    console_clear();
    const std::string path = fixture_temp_dir("capturelimit") + "sound.raw";
    g_audio = kubl_audio_open_readback(nullptr, 88320, 690);
    ASSERT_NE(g_audio, nullptr);
    ASSERT_EQ(capture_audio_open(path.c_str()), 1);
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    void (*xfsz)(int) = signal(SIGXFSZ, SIG_IGN);   // the write fails with EFBIG instead
    rlimit small = was;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int tick = 0; tick < 64; ++tick) capture_audio_tick();
    capture_audio_close();
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, xfsz);
    kubl_audio_close(g_audio);
    g_audio = nullptr;
    const std::string said = "Sound capture stopped: could not write " + path + " (" + std::string(strerror(EFBIG)) + ")";
    int count = 0;
    for (const auto &line : g_console.lines) count += said == line;
    EXPECT_EQ(count, 1) << "no line \"" << said << "\"";
    EXPECT_LE(fixture_read_file(path).size(), 4096u);
}

// The sound may go to a named pipe (a player's encoder reading it). When the reader goes away the
// write fails with EPIPE: the capture stops with a line saying so, and the broken pipe's signal,
// which would end the game, is not left to end it.
TEST(CaptureAudio, PipeWhoseReaderLeaves)
{
    console_clear();
    const std::string path = fixture_temp_dir("capturepipe") + "sound.fifo";
    unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // With nobody reading yet the open is refused at once, not waited on.
    EXPECT_EQ(capture_audio_open(path.c_str()), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    g_audio = kubl_audio_open_readback(nullptr, 88320, 690);
    ASSERT_NE(g_audio, nullptr);
    const int opened = capture_audio_open(path.c_str());
    close(reader);
    if (opened) {
        for (int tick = 0; tick < 256; ++tick) capture_audio_tick();
        capture_audio_close();
    }
    kubl_audio_close(g_audio);
    g_audio = nullptr;
    ASSERT_EQ(opened, 1) << "a named pipe was refused for the sound capture";
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    const std::string said = "Sound capture stopped: could not write " + path + " (" + std::string(strerror(EPIPE)) + ")";
    int count = 0;
    for (const auto &line : g_console.lines) count += said == line;
    EXPECT_EQ(count, 1) << "no line \"" << said << "\"";
}

TEST(CaptureAudio, MissingStreamOrDriver)
{
    std::string blocker = fixture_temp_dir("capture") + "a-file";
    fixture_write_file(blocker, "");
    EXPECT_EQ(capture_audio_open((blocker + "/sound.raw").c_str()), 0);
    capture_audio_tick();   // no driver, no stream: nothing happens
    capture_audio_close();
}

TEST(Screenshot, HighestNumberInNames)
{
    struct Case { std::vector<const char *> names; int want; };
    const Case cases[] = {
        {{nullptr}, 0},
        {{"screenshot007.png", "screenshot3.ppm", nullptr}, 7},
        {{"screenshot12.jpg", "tracks/screenshot99.png", "screenshots.txt", nullptr}, 12},
        {{"screenshot-5.png", "Screenshot40.png", nullptr}, 0},
        {{"screenshot99999999999999999999.png", nullptr}, 999999999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(screenshot_highest_number(c.names.data()), c.want);
    }
    EXPECT_EQ(screenshot_highest_number(nullptr), 0);
}
