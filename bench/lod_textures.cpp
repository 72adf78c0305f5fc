// Making the ground's level-of-detail texture slots when a track loads: 6 rings of 16 slots and
// 64 blocks (a 1025^2 field such as "ridgeback"), colour, normal and specular each with the
// terrain shader, at the ground texture resolutions 128 and 1024. Needs a display (Xvfb).
#include "terrain/field.h"
#include "terrain/terrain_services.h"
#include "terrain/upkeep.h"
#include "graphics/glcaps.h"
#include "data/mem.h"
#include "platform/display.h"
#include <benchmark/benchmark.h>
#include <GL/gl.h>

namespace {

display *window(void)
{
    static display *d = nullptr;
    if (!d) {
        d = kubl_gl_window_open("Rutline LOD bench", 640, 480, 24, 0, 16, 0, 0);
        if (d) gl_probe_extensions();
    }
    return d;
}

void delete_slots(terrain_field *t)
{
    for (int l = 0; l < 6; ++l)
        for (int z = 0; z < 4; ++z)
            for (int x = 0; x < 4; ++x) {
                terrain_texture_delete(t->ring_color[l][z][x]);
                terrain_texture_delete(t->ring_normal[l][z][x]);
                terrain_texture_delete(t->ring_specular[l][z][x]);
            }
    const int blocks = 1 << (2 * (t->lod_depth - 6));
    for (int i = 0; i < blocks; ++i) {
        terrain_texture_delete(t->block_color[i]);
        terrain_texture_delete(t->block_normal[i]);
        terrain_texture_delete(t->block_specular[i]);
    }
    mem_free(t->block_color);
    mem_free(t->block_request);
    t->block_color = nullptr;
    t->block_request = nullptr;
}

} // namespace

static void BM_CreateLodTextures(benchmark::State &state)
{
    if (!window()) {
        state.SkipWithError("no display");
        return;
    }
    terrain_settings.ground_mipmaps = 1;
    static terrain_field t;
    t.lod_depth = 9;
    t.grid_dim = 1025;
    t.texture_mode = 3;
    t.terrain_shader = 1;
    t.texture_size = (int)state.range(0);
    for (auto _ : state) {
        terrain_create_lod_textures(&t);
        glFinish();
        state.PauseTiming();
        delete_slots(&t);
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateLodTextures)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);
