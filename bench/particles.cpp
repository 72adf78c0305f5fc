// Flying dirt: every particle of the full pool moved one tick, those that land launched again.
#include <benchmark/benchmark.h>

#include "race_bench.h"
#include "racing/particles.h"
#include "terrain/field.h"
#include "terrain/surface.h"

// Spawns until particle_spawn returns null to fill the pool; each tick then refills it outside the
// timing, so every update runs over a full pool.
static void BM_ParticlesUpdateFullPool(benchmark::State &state)
{
    if (!race_bench::open() || !race_bench::reset(0)) {
        state.SkipWithError("no default track");
        return;
    }
    roost_type style = {};
    style.kind = 1, style.size = 0.25f, style.grow = 4, style.drag = 0.5f, style.a = 255;
    const float middle = terrain_ptr->world_size / 2;
    auto launch = [&](int k) {
        // Launch points form rows 50 wide at height 200 near the middle; k=123 gives offsets (23,
        // 2) and velocity (1, 20, 1).
        const float at[3] = {middle + (float)(k % 50), 200, middle + (float)(k / 50)};
        const float velocity[3] = {(float)(k % 7) - 3, 20, (float)(k % 5) - 2};
        return particle_spawn(at, velocity, &style) != nullptr;
    };
    for (int k = 0; launch(k); ++k) {}
    int k = 0;
    for (auto _ : state) {
        particles_update();
        state.PauseTiming();
        while (launch(k)) ++k;   // keep the pool full
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * PARTICLE_POOL);
}
BENCHMARK(BM_ParticlesUpdateFullPool)->Unit(benchmark::kMicrosecond);
