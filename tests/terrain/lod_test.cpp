/*
 * Tests terrain_build_lod, which fills lod_split_dist2 with a squared split distance for each
 * node, stored level by level from lod_level_offset. With a budget it returns 0 until the build
 * finishes over repeated calls. The tests check that budgeted and unlimited builds give identical
 * results, that an edit made during a build is rebuilt afterwards, the ordering between nodes that
 * the drawing needs, how height error widens split distances, and how the cell invalidation calls
 * set request stamps.
 */
#include "terrain_fixture.h"
#include "terrain/erosion_brush.h"
#include "terrain/lod.h"
#include "terrain/terrain_services.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

// Copies every node of every level, so two pyramids compare exactly, value for value.
static std::vector<float> pyramid(const small_field &f)
{
    long n = terrain_lod_node_count(f.t->lod_depth);
    return std::vector<float>(f.t->lod_split_dist2, f.t->lod_split_dist2 + n);
}

TEST(TerrainLod, BudgetedBuildEqualsUnlimited)
{
    small_field whole(7, 1.0f, bumpy);
    ASSERT_EQ(terrain_build_lod(whole.t, TERRAIN_BUDGET_UNLIMITED), 1);
    for (int budget : {1, 37, 8000}) {
        small_field parts(7, 1.0f, bumpy);
        // Counts the calls until the build returns 1. Budgets 1 and 37 must need more than 1000
        // calls and 8000 more than 10, which shows the budget really splits the work.
        int calls = 1;
        while (!terrain_build_lod(parts.t, budget)) calls++;
        EXPECT_GT(calls, budget == 8000 ? 10 : 1000) << budget;
        EXPECT_EQ(pyramid(parts), pyramid(whole)) << budget;
    }
    // Nothing changed since: done at once.
    EXPECT_EQ(terrain_build_lod(whole.t, 1), 1);
}

TEST(TerrainLod, ChangeDuringABuildFinishesThenRebuilds)
{
    small_field f(7, 1.0f, bumpy);
    // A budget of 5000 cannot finish a depth-7 build, so the dig lands in the middle of the build.
    ASSERT_EQ(terrain_build_lod(f.t, 5000), 0);
    terrain_erode_dig(f.t, 40.0f, 40.0f, 6.0f, 3.0f);   // generation 2 while building 1
    while (!terrain_build_lod(f.t, 5000)) {}
    // The build in progress finishes for the generation it started (state 1) before the edit is
    // picked up.
    EXPECT_EQ(f.t->lod_build_state, 1);
    while (!terrain_build_lod(f.t, 5000)) {}
    EXPECT_EQ(f.t->lod_build_state, 2);

    small_field fresh(7, 1.0f, bumpy);
    terrain_erode_dig(fresh.t, 40.0f, 40.0f, 6.0f, 3.0f);
    terrain_build_lod(fresh.t, TERRAIN_BUDGET_UNLIMITED);
    // After the second run, the result matches a field that was dug before any build.
    EXPECT_EQ(pyramid(f), pyramid(fresh));
}

// The drawing relies on these: a node splits no later than its children, and well before any
// neighbouring finer node does.
TEST(TerrainLod, NodesCoverChildrenAndNeighbours)
{
    // The unary + turns each captureless lambda into a plain function pointer, so the flat and
    // bumpy heights share one type in the list.
    for (auto height : {+[](int, int) { return 0.0f; }, +[](int x, int z) { return bumpy(x, z); }}) {
        small_field f(7, 1.0f, height);
        terrain_build_lod(f.t, TERRAIN_BUDGET_UNLIMITED);
        const int N = 7;
        for (int i = 0; i < N; ++i) {
            const float *lvl = f.t->lod_split_dist2 + lod_level_offset[i];
            const float *kids = f.t->lod_split_dist2 + lod_level_offset[i + 1];
            const int n = 1 << i, n2 = 2 * n;
            // The required gap halves at each finer level because of the ldexp by -i.
            const float gap = std::ldexp(f.t->world_size, -i) * 3.1622777f * 0.50048828125f;
            for (int z = 0; z < n; ++z)
                for (int x = 0; x < n; ++x) {
                    float v = lvl[z * n + x];
                    // dx and dz from -1 to 2 cover a 4x4 block of children: the node's own 2x2
                    // children plus one ring of neighbours. The ring's corners are skipped, and
                    // indices outside the level are skipped too.
                    for (int dz = -1; dz <= 2; ++dz)
                        for (int dx = -1; dx <= 2; ++dx) {
                            int cx = 2 * x + dx, cz = 2 * z + dz;
                            if (cx < 0 || cz < 0 || cx >= n2 || cz >= n2) continue;
                            bool inside = dx >= 0 && dx <= 1 && dz >= 0 && dz <= 1;
                            bool corner = (dx == -1 || dx == 2) && (dz == -1 || dz == 2);
                            if (corner) continue;
                            float k = kids[cz * n2 + cx];
                            if (inside) { ASSERT_GE(v, k); }
                            else { ASSERT_GE(std::sqrt(v) * 1.0001f, std::sqrt(k) + gap); }
                        }
                }
        }
        // Finest level of a flat field: just the node's half-diagonal.
        float r = f.t->world_size * 0.70710678f * std::ldexp(1.0f, -N);
        // height(3, 5) is zero only for the flat lambda. Node 77 is just one node of the 128x128
        // finest level.
        if (height(3, 5) == 0.0f) { EXPECT_EQ(f.t->lod_split_dist2[lod_level_offset[N] + 77], r * r); }
    }
}

TEST(TerrainLod, HeightErrorWidensTheSplitDistance)
{
    // A spike at the centre of finest node (5, 9): its error is the spike's height.
    small_field f(7, 1.0f, [](int x, int z) { return x == 11 && z == 19 ? 2.0f : 0.0f; });
    terrain_build_lod(f.t, TERRAIN_BUDGET_UNLIMITED);
    float r = f.t->world_size * 0.70710678f * std::ldexp(1.0f, -7);
    // The spike sits at sample (11, 19), which is 2*5+1 and 2*9+1. Its height divided by
    // lod_tolerance is added to the base radius before squaring.
    float own = 2.0f / f.t->lod_tolerance + r;
    EXPECT_EQ(f.t->lod_split_dist2[lod_level_offset[7] + 9 * 128 + 5], own * own);
    // Node (40, 40) is far from the spike, so it keeps the flat value.
    EXPECT_EQ(f.t->lod_split_dist2[lod_level_offset[7] + 40 * 128 + 40], r * r);
}

TEST(TerrainLod, MarkingChangedCells)
{
    small_field f(8, 1.0f, [](int, int) { return 0.0f; });   // 512 cells: 4 x 4 blocks of 128
    f.t->block_request = (int *)calloc(16, sizeof(int));
    f.t->draw_stamp = 9;
    f.t->block_request[5] = 3;   // pending: keeps its older stamp
    terrain_settings.ground_texture_detail = 6;
    // Rows 130 to 140 lie in block row 1 (cells 128 to 255), and the x range is clamped to the
    // field, so blocks 4 to 7 are stamped. Block 5 is the exception: it keeps its pending 3.
    terrain_invalidate_cells(f.t, -5, 130, 100000, 140);
    const int want[16] = {0, 0, 0, 0, 9, 3, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(f.t->block_request[i], want[i]) << i;

    terrain_invalidate_cells(f.t, -5, -5, 100000, 100000);
    for (int i = 0; i < 16; ++i) EXPECT_NE(f.t->block_request[i], 0) << i;

    // Rings: with the eye unknown every window sits at the origin; level 5 slots are 64 cells.
    terrain_settings.ground_texture_detail = 5;
    f.t->draw_stamp = 11;
    // The range ends on x = 64, which is the boundary between the first two 64-cell slots, so both
    // slots are stamped.
    terrain_mark_dirty(f.t, 64, 0, 64, 0);
    EXPECT_EQ(f.t->ring_request[5][0][0], 11);   // edges touching count
    EXPECT_EQ(f.t->ring_request[5][0][1], 11);
    EXPECT_EQ(f.t->ring_request[5][0][2], 0);
    EXPECT_EQ(f.t->ring_request[5][1][0], 0);
    terrain_settings.ground_texture_detail = 0;

    // GPU modes mark 384-cell colour blocks.
    f.t->texture_mode = 2;
    f.t->block_count = 2;
    f.t->block_dirty = (unsigned char *)calloc(1, 1);
    // Cells 383 and 384 straddle the boundary at 384, so bits 0 and 1 of the one-byte mask are
    // set.
    terrain_invalidate_cells(f.t, 383, 0, 384, 10);
    EXPECT_EQ(f.t->block_dirty[0], 0x3);
}
