// The frame loop on a real window: with no track the title view is drawn, the ticks run paced,
// and a close request ends the loop.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include "data/console.h"
#include "shell/main/frame_loop.h"
#include "shell/globals.h"
#include "shell/pacing.h"
#include "shell/main/tick.h"
#include "platform/display.h"
#include "platform/input.h"
#include "ui/ui.h"

// Each test closes its window with the game's close request; the quit flag it leaves would end
// the next load at once (the file listing stops for it), so it goes back to 0 with the window.
struct FrameLoopGl : ::testing::Test {
    void TearDown() override
    {
        if (g_display) kubl_gl_window_close(g_display);
        g_display = nullptr;
        quit_flag = 0;
        g_options.lock_fps = 0;
        g_options.warp = 0;
    }
};

TEST_F(FrameLoopGl, TitleViewDrawnUntilTheWindowIsClosed)
{
    shell_globals_reset();
    g_display = kubl_gl_window_open("Rutline test", 320, 200, 32, 0, 16, 0, 0);
    ASSERT_NE(g_display, nullptr);
    menu_state = MENU_CLOSED;
    view_mode = VIEW_ONBOARD;
    tick_loop_reset(platform_now());

    for (int i = 0; i < 4; ++i) ASSERT_EQ(frame_loop_pass(), 1);
    EXPECT_EQ(view_mode, VIEW_TITLE);
    EXPECT_GE(g_ticks.simulation_time, 4 * tick) << "each pass feeds at least one tick";

    // What the last pass drew, read inside a frame bracket of our own before anything is
    // drawn: llvmpipe keeps the back buffer's contents across a swap.
    unsigned char pixel[4] = {};
    ASSERT_NE(kubl_gl_frame_begin(g_display), nullptr);
    glReadPixels(160, 100, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    kubl_gl_frame_end(g_display);
    EXPECT_EQ(pixel[0], 0);   // the loading screen's black backdrop (no title picture here)
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);

    kubl_display_push_event_now(g_display, KUBL_CLOSE, 1);
    EXPECT_EQ(frame_loop_pass(), 1);   // the close is taken by this pass's ticks
    EXPECT_EQ(quit_flag, 1);
    EXPECT_EQ(frame_loop_pass(), 0);
}

// With a frame rate so high that most frames run no tick, a close request is still heard at the
// next frame, and the events before it stay queued for their ticks.
TEST_F(FrameLoopGl, CloseHeardInAFrameWithoutTicks)
{
    shell_globals_reset();
    g_display = kubl_gl_window_open("Rutline test", 320, 200, 32, 0, 16, 0, 0);
    ASSERT_NE(g_display, nullptr);
    menu_state = MENU_CLOSED;
    g_options.lock_fps = 10000;
    tick_loop_reset(platform_now());
    ASSERT_EQ(frame_loop_pass(), 1);   // the first pass runs the first tick
    const double ticked = g_ticks.simulation_time;

    kubl_display_push_event_now(g_display, 'a', 1);
    kubl_display_push_event_now(g_display, KUBL_CLOSE, 1);
    EXPECT_EQ(frame_loop_pass(), 1);
    EXPECT_EQ(g_ticks.simulation_time, ticked) << "no tick ran in this frame";
    EXPECT_EQ(quit_flag, 1);
    EXPECT_EQ(frame_loop_pass(), 0);
    std::uint32_t code = 0;
    int pressed = 0;
    ASSERT_EQ(kubl_event_read(g_display, &code, &pressed), 1);
    EXPECT_EQ(code, (std::uint32_t)'a');
}

// The notices' clock is the wall clock: with --warp each frame feeds a hundred ticks, and a
// notice timed by the race's time would be gone after three frames (online, catching up with
// the server, four times as fast as it is read).
TEST_F(FrameLoopGl, NoticesAreTimedByTheWallClock)
{
    shell_globals_reset();
    g_display = kubl_gl_window_open("Rutline test", 320, 200, 32, 0, 16, 0, 0);
    ASSERT_NE(g_display, nullptr);
    menu_state = MENU_CLOSED;
    g_options.warp = 1;
    tick_loop_reset(platform_now());
    const double wall = platform_now();
    ASSERT_EQ(frame_loop_pass(), 1);
    const double clock = frame_clock, fed = total_time;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(frame_loop_pass(), 1);
    const double spent = platform_now() - wall;
    EXPECT_GE(total_time - fed, 8 * 100 * tick) << "the race was fed its hundred ticks a frame";
    EXPECT_LE(frame_clock - clock, spent) << "the notices' clock ran with the race";
}

// Notices are timed by what the player sees of the race: at the title (no track here) the clock
// they run by stands, so a notice said there is still whole when the race comes into view.
TEST_F(FrameLoopGl, NoticesWaitWhileTheRaceIsOutOfView)
{
    shell_globals_reset();
    g_display = kubl_gl_window_open("Rutline test", 320, 200, 32, 0, 16, 0, 0);
    ASSERT_NE(g_display, nullptr);
    menu_state = MENU_CLOSED;
    tick_loop_reset(platform_now());
    ASSERT_EQ(frame_loop_pass(), 1);
    console_clear();
    console_print("a notice");
    const double clock = frame_clock, wall = platform_now();
    while (platform_now() - wall < 2.5) ASSERT_EQ(frame_loop_pass(), 1);
    EXPECT_EQ(view_mode, VIEW_TITLE);
    EXPECT_EQ(frame_clock, clock);
    EXPECT_EQ(g_console.visible_count, 1);
}
