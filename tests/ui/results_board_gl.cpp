// The results board of a full field at 1280 x 720, drawn by the game's own overlays from the
// riders' bike records and read back: forty riders home stay clear of the pit board's corner,
// every row is shown, and the final board matches its reference picture beside the tests
// (tests/ui/references/results_board_40.png; RL_REMAKE_REFERENCE=1 writes it anew).
#include <gtest/gtest.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bike/bike_record.h"
#include "bike/setters.h"
#include "data/console.h"
#include "data/paths.h"
#include "fixtures/fixtures.h"
#include "graphics/font.h"
#include "platform/display.h"
#include "racing/final_record.h"
#include "racing/race_state.h"
#include "racing/standings.h"
#include "borrowed_race.h"
#include "reference_picture.h"
#include "shell/globals.h"
#include "terrain/timing_gates.h"
#include "terrain/track_load.h"
#include "ui/hud.h"
#include "ui/ui.h"

namespace {

const int W = 1280, H = 720, RIDERS = 40;

struct ResultsBoardGl : ::testing::Test {
    const borrowed_race kept;   // first in, last out: put back after TearDown
    display *d = nullptr;
    bike riders[RIDERS] = {};
    int sequence[5] = {0, 1, 2, 3, 4};

    void SetUp() override
    {
        setenv("XDG_DATA_HOME", (fixture_temp_dir("boardgl") + "xdg").c_str(), 1);
        setenv("RL_HOME", fixture_game_dir().c_str(), 1);
        search_folders_free();
        d = kubl_gl_window_open("Rutline board", W, H, 0, 8, 16, 0, 0);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(kubl_gl_frame_begin(d), nullptr);
        fonts_load();
        ASSERT_NE(font_main()->texture, 0u);
        frame_width = W;
        frame_height = H;
        console_clear();
        menu_state = MENU_CLOSED;
        // Two laps: a first lap of 2 gates, then laps of 3. Rider k is home 0.3 s after the one
        // before him; every fifth missed a gate and pays a second for it.
        lap_list = sequence, first_lap_count = 2, normal_lap_count = 3;
        track_name = "board";
        race_start_tick = 128;
        race_laps = 2;
        for (int k = 0; k < RIDERS; ++k) {
            bike *b = &riders[k];
            growable_array_init(&b->gate_times, sizeof(int));
            for (int g = 0; g < 5; ++g) bike_record_gate_time(b, g, 1000 + (600 + k % 3) * g + 38 * k);
            if (k % 5 == 4) bike_record_gate_time(b, 3, -1);
            b->gate_index = 5;
            b->finished = 1;
            snprintf(b->number_text, sizeof b->number_text, "%d", 100 + 7 * k);
            bike_slot_table[k] = b;
            standings[k] = {k, 5, bike_get_gate_time(b, 4)};
            results[k] = {k, 5, bike_get_gate_time(b, 4) + (k % 5 == 4 ? 128 : 0)};
        }
        std::sort(results, results + RIDERS, [](const standings_entry &a, const standings_entry &b) {
            return compare_standings(&a, &b) < 0;
        });
        standings_count = RIDERS;
    }
    void TearDown() override
    {
        for (int k = 0; k < RIDERS; ++k) {
            growable_array_free(&riders[k].gate_times);
            bike_slot_table[k] = nullptr;
        }
        standings_count = 0;
        results_final = 0;
        lap_list = nullptr, first_lap_count = normal_lap_count = 0;
        track_name = nullptr;
        if (d) {
            kubl_gl_frame_end(d);
            fonts_free();
            kubl_gl_window_close(d);
        }
        search_folders_free();
    }
    // The race's overlays over a plain grey-green frame, as the game draws them after the scene.
    std::vector<unsigned char> draw(int viewed)
    {
        set_projection(W, H, 70);
        glClearColor(0.3f, 0.4f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        hud_draw_overlays(viewed);
        return frame_read(W, H);
    }
};

// Pixels in a box given from the top left that are not the frame's plain background.
int drawn_in(const std::vector<unsigned char> &rgb, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char *p = &rgb[((size_t)(H - 1 - y) * W + x) * 3];
            n += std::abs(p[0] - 77) > 6 || std::abs(p[1] - 102) > 6 || std::abs(p[2] - 77) > 6;
        }
    return n;
}

TEST_F(ResultsBoardGl, FortyFinishersStayClearOfThePitBoard)
{
    // The pit board's picture in the bottom-left corner: 0.6227 of the half height wide, its
    // top 0.8125 of that up from the foot of the view.
    const int pit_right = (int)(0.6227179f * H / 2) + 1, pit_top = H - (int)(0.8125f * 0.6227179f * H / 2) - 1;
    for (int final = 0; final < 2; ++final) {
        SCOPED_TRACE(final ? "final" : "unofficial");
        results_final = final;
        if (final) final_record_take();
        const std::vector<unsigned char> rgb = draw(17);
        EXPECT_EQ(drawn_in(rgb, 0, pit_top, pit_right, H), 0) << "the board runs into the pit board";
        // Every rider is on the board: the last rows lie right of the first column's.
        EXPECT_GT(drawn_in(rgb, 0, 0, 200, 40), 2000) << "no title and heads";
        EXPECT_GT(drawn_in(rgb, 300, 60, 550, pit_top), 10000) << "no second column of rows";
        if (final) expect_reference_picture(rgb, W, H, "results_board_40");
    }
}

}   // namespace
