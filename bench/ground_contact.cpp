// One wheel's ground pass (contact search, joint, rolling resistance) and one frame shape's
// (12 spheres) on a rolling 1025^2 ground of half-foot cells. The contact group is emptied
// outside the timing, as the race step empties it after each world step.
#include "bench_ground.h"
#include "bike/bike.h"
#include "bike/ground_contact.h"
#include "data/shape.h"
#include "data/mem.h"
#include "shell/run_records.h"
#include "terrain/field.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>

// Builds the ground once per process and keeps it in the static, so both benchmarks share it along
// with the ODE world and contact group made below it; heights are a smooth sine-cosine swell plus
// a small step of 0 to 0.12 from (x*7+z*13)%5.
static terrain_field *bench_field(void)
{
    static terrain_field *t;
    if (t) return t;
    t = bench_ground_make(0.5f, [](int x, int z) {
        return 2.0f * std::sin(x * 0.05f) * std::cos(z * 0.04f) + 0.03f * (float)((x * 7 + z * 13) % 5);
    });
    // Ground kind 0 gets four keys at 10, 20, 30 and 40, with friction falling from 1.0 to 0.7 and
    // rolling-resistance pairs of 5 and 15.
    for (int k = 0; k < 4; ++k) {
        t->friction_key[0][k] = 10.0f * (float)(k + 1);
        t->friction[0][k] = 1.0f - 0.1f * (float)k;
        t->roll_resist_key[0][k] = 10.0f * (float)(k + 1);
        t->roll_resist[0][k][0] = 5;
        t->roll_resist[0][k][1] = 15;
    }
    dInitODE2(0);
    physics_world = dWorldCreate();
    contact_group = dJointGroupCreate(0);
    return t;
}

// Places along a diagonal, each resting a little into the ground under it.
static void place(const terrain_field *t, int k, float lift, float out[3])
{
    // k%256 makes the positions repeat every 256 iterations, within x 100 to 194.35 and z 120 to
    // 193.95; k=10 gives x 103.7, z 122.9.
    out[0] = 100.0f + 0.37f * (float)(k % 256);
    out[2] = 120.0f + 0.29f * (float)(k % 256);
    // The height is read at the point itself, so lift is measured from the ground directly below.
    out[1] = terrain_height_at(t, out[0], out[2]) + lift;
}

static void BM_wheel_terrain_collide(benchmark::State &state)
{
    terrain_field *t = bench_field();
    wheel_record w = {};
    w.body = dBodyCreate(physics_world);
    w.axle[0] = 1;
    w.radius = 1.0f;
    w.tube_radius = 0.3f;
    dBodySetLinearVel(w.body, 0, 0, 20);
    int k = 0, touched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        float p[3];
        place(t, k++, 1.2f, p);
        dBodySetPosition(w.body, p[0], p[1], p[2]);
        // Emptied outside the timing on every iteration, so the joints made by earlier passes do
        // not pile up in the group.
        dJointGroupEmpty(contact_group);
        state.ResumeTiming();
        touched += wheel_terrain_collide(t, &w, 1.0f);
    }
    dJointGroupEmpty(contact_group);
    dBodyDestroy(w.body);
    // The mean number of touches per pass, summed from each call's return.
    state.counters["touching"] = benchmark::Counter((double)touched / (double)state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_wheel_terrain_collide)->Unit(benchmark::kMicrosecond);

static void BM_shape_terrain_collide(benchmark::State &state)
{
    terrain_field *t = bench_field();
    shape *s = shape_load_instance(RL_SOURCE_DIR "/fuzz/corpus/shape_file/generic_frame.shp");
    if (!s) {
        state.SkipWithError("no frame shape");
        return;
    }
    dBodyID body = dBodyCreate(physics_world);
    // An identity rotation leaves the shape's spheres at their own offsets around p.
    const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int k = 0, touched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        float p[3];
        place(t, k++, 0.2f, p);   // the lowest spheres into the ground
        dJointGroupEmpty(contact_group);
        state.ResumeTiming();
        touched += shape_terrain_collide(s, body, p, rot, t);
    }
    // Emptied before the body goes, so the next benchmark starts with an empty group.
    dJointGroupEmpty(contact_group);
    dBodyDestroy(body);
    mem_free(s);
    state.counters["touching"] = benchmark::Counter((double)touched / (double)state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_shape_terrain_collide)->Unit(benchmark::kMicrosecond);
