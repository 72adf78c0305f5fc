// One frame of the world from on board the player's bike on the practice track's start line, at
// 800 x 600 with the game's own textures, models and settings (the reference picture's scene):
// the frame time, and what the scene drew as counters. Run under a display; skipped without one.
#include "bench_game.h"
#include "bench_temp.h"
#include "bike/bike.h"
#include "data/paths.h"
#include "graphics/texture.h"
#include "platform/display.h"
#include "platform/game_constants.h"
#include "racing/race.h"
#include "racing/race_headless.h"
#include "shell/config.h"
#include "shell/globals.h"
#include "shell/main/program_ops.h"
#include "shell/main/startup.h"
#include "shell/run_records.h"
#include "shell/track_list.h"
#include "ui/ground_view.h"
#include "ui/ui.h"
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <ode/ode.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The game's start-up, cut to what the scene needs, and a race of the player and five robots.
bool race_open(void)
{
    char tmpl[] = "/tmp/rl_bench_scene_XXXXXX";
    if (!bench_mkdtemp(tmpl)) return false;
    setenv("XDG_DATA_HOME", tmpl, 1);
    setenv("RL_HOME", bench_game_folder().c_str(), 1);
    search_folders_free();
    startup_settings_default();
    startup_render_options();
    display *d = kubl_gl_window_open("Rutline bench", 800, 600, 32, 0, 16, 0, 0);
    if (!d || !kubl_gl_frame_begin(d)) return false;
    startup_gl_setup();
    growable_array_init(&camera_keyframes, 36);
    growable_array_init(&track_cameras, 36);
    race_world_open();
    frame_width = 800;
    frame_height = 600;
    if (!scan_tracks() || !track_choice_select("ridgeback-practice")) return false;
    static int codes[RIDER_SLOTS];
    for (int i = 0; i < RIDER_SLOTS; ++i)
        codes[i] = i == 0 ? PARTICIPANT_PLAYER : i <= 5 ? PARTICIPANT_ROBOT : PARTICIPANT_EMPTY;
    return reset_race(codes, {.laps = 3}) && bike_slot_table[0];
}

void BM_SceneFrameOnboard(benchmark::State &state)
{
    static const bool opened = race_open();
    if (!opened) {
        state.SkipWithError("no display or no generated practice track");
        return;
    }
    bike *b = bike_slot_table[0];
    // The ground composes its textures over the first frames; those are not what a race sees.
    for (int i = 0; i < 120; ++i) onboard_view_draw(b, 0);
    glFinish();
    for (auto _ : state) {
        set_projection(800, 600, 110);
        onboard_view_draw(b, 0);
        glFinish();
    }
    state.counters["texture_binds"] = render_stats.texture_binds;
    state.counters["billboards"] = render_stats.billboards;
    state.counters["triangles"] = render_stats.model_triangles;
    state.counters["programs"] = render_stats.program_switches;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SceneFrameOnboard)->Unit(benchmark::kMillisecond)->UseRealTime();

}   // namespace
