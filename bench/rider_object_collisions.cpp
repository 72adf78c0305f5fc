// One rider against the default track's statues: at the start line among the start gates, and
// at every statue of the track in turn.
#include <benchmark/benchmark.h>

#include "race_bench.h"
#include "bike/bike_record.h"
#include "racing/object_grid.h"
#include "shell/run_records.h"
#include "terrain/statues.h"

static void BM_RiderObjectCollisionsAtTheStart(benchmark::State &state)
{
    if (!race_bench::open() || !race_bench::reset(0)) {
        state.SkipWithError("no default track");
        return;
    }
    bike *b = bike_slot_table[0];
    for (auto _ : state) {
        benchmark::DoNotOptimize(rider_object_collisions(b));
        // Emptying the contact group after every pass keeps the joints each pass makes from piling
        // up, so each iteration starts with an empty group.
        dJointGroupEmpty(contact_group);
    }
}
BENCHMARK(BM_RiderObjectCollisionsAtTheStart)->Unit(benchmark::kMicrosecond);

static void BM_RiderObjectCollisionsAtEachStatue(benchmark::State &state)
{
    if (!race_bench::open() || !race_bench::reset(0)) {
        state.SkipWithError("no default track");
        return;
    }
    bike *b = bike_slot_table[0];
    const statue *all = (const statue *)statues.items;
    int i = 0;
    for (auto _ : state) {
        // Placing the bike is kept out of the timing. The shift is the gap from the frame body to
        // a point 2 units off the statue in x and y, at its z. A statue at (10, 0, 50) and a frame
        // at (3, 1, 40) give a shift of (9, 1, 10).
        state.PauseTiming();
        const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
        const statue &s = all[i];
        bike_translate(b, s.x + 2 - (float)p[0], s.y + 2 - (float)p[1], s.z - (float)p[2]);
        // Steps through the statues in their list order and goes back to the first after the last.
        i = (i + 1) % statues.count;
        state.ResumeTiming();
        benchmark::DoNotOptimize(rider_object_collisions(b));
        dJointGroupEmpty(contact_group);
    }
}
BENCHMARK(BM_RiderObjectCollisionsAtEachStatue)->Unit(benchmark::kMicrosecond);
