// The level-of-detail pyramid, rebuilt bottom-up under a work budget so that the per-frame upkeep
// can spread a rebuild over many frames while drawing keeps using the last complete pyramid.
#include "terrain/lod.h"
#include "terrain/draw.h"
#include "terrain/field.h"
#include "terrain/terrain_services.h"
#include "platform/maths.h"
#include <cmath>

// Nodes over all levels 0..depth, 4^0 + ... + 4^depth = (4^(depth+1) - 1) / 3; integer division of
// 4 * 4^depth by 3 drops the same third. Depth 2: 64 / 3 = 21 = 1 + 4 + 16.
long terrain_lod_node_count(int depth) { return (4L << (2 * depth)) / 3; }

// The two triangles of a node: right-angle corner P, then the corner along x and the one
// along z. The split alternates like the height field's own checkerboard.
struct lod_triangle { int px, pz, dx, dz; };

// Nodes whose x and z have the same parity are cut along one diagonal, the others along the other;
// phase 0 takes a corner at x0, phase 1 the opposite corner at x1, with dx and dz pointing into
// the node.
static lod_triangle node_triangle(int x, int z, int phase, int x0, int z0, int x1, int z1)
{
    if ((x & 1) == (z & 1))
        return phase == 0 ? lod_triangle{x0, z0, 1, 1} : lod_triangle{x1, z1, -1, -1};
    return phase == 0 ? lod_triangle{x0, z1, 1, -1} : lod_triangle{x1, z0, -1, 1};
}

// The eight cells bordering the 2x2 block of children at (cx, cz) in a level n cells wide, two on
// each side; those outside the level are skipped, and the result is never below 0.
static float max_outside_neighbour(const float *level, int n, int cx, int cz)
{
    static const int offsets[8][2] = {
        {0, -1}, {1, -1}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {-1, 1}, {-1, 0},
    };
    float j = 0.0f;
    for (const auto &o : offsets) {
        int x = cx + o[0], z = cz + o[1];
        if (x < 0 || z < 0 || x >= n || z >= n) continue;
        float v = level[(long)z * n + x];
        if (v > j) j = v;
    }
    return j;
}

int terrain_build_lod(terrain_field *t, int budget)
{
    // A state of zero or more is the generation the finished pyramid was built from; a negative
    // one marks a build under way, which carries on from the saved cursor.
    if (t->lod_build_state >= 0) {
        if (t->lod_build_state == t->height_generation) return 1;
        t->lod_build_state = -t->height_generation;
    }
    const bool unlimited = budget == TERRAIN_BUDGET_UNLIMITED;
    t->lod_build_budget = budget;
    const int N = t->lod_depth, dim = t->grid_dim;
    const float *heights = t->heights;
    float *next = t->lod_split_next;

    // Levels go from the finest (N) up to the root, so every child value in next is written before
    // its parent reads it; level, z, x, phase, row and the partial error live in t, so a call that
    // runs out of budget resumes exactly there.
    while (t->lod_build_level >= 0) {
        // n nodes per side, each s cells wide: depth 3 gives n = 8, s = 2 at level 3 and n = 1, s
        // = 16 at level 0.
        const int i = t->lod_build_level, n = 1 << i, s = 1 << (N + 1 - i);
        const float radius = t->world_size * 0.70710678f * std::ldexp(1.0f, -i);
        const float neighbour_gap = std::ldexp(t->world_size, -i) * 3.1622777f * 0.50048828125f;
        for (; t->lod_build_z < n; t->lod_build_z++, t->lod_build_x = 0) {
            const int z = t->lod_build_z;
            for (; t->lod_build_x < n; t->lod_build_x++) {
                const int x = t->lod_build_x;
                const int x0 = x * s, z0 = z * s, x1 = x0 + s, z1 = z0 + s;
                for (; t->lod_build_phase < 2; t->lod_build_phase++, t->lod_build_row = 0) {
                    lod_triangle tri = node_triangle(x, z, t->lod_build_phase, x0, z0, x1, z1);
                    // The plane through the right-angle corner and the corners s cells away along
                    // dx and dz, as a height plus a slope per cell.
                    const float hp = heights[(long)tri.pz * dim + tri.px];
                    const float slope_x = (heights[(long)tri.pz * dim + tri.px + tri.dx * s] - hp) / (float)s;
                    const float slope_z = (heights[(long)(tri.pz + tri.dz * s) * dim + tri.px] - hp) / (float)s;
                    if (!unlimited) t->lod_build_budget -= 10;
                    float error = t->lod_build_error;
                    // Row m lies m cells from the corner along dz and holds s - m + 1 points, so
                    // the rows cover the triangle with its hypotenuse; error keeps the largest
                    // distance from the plane.
                    for (int m = t->lod_build_row; m <= s; ++m) {
                        const float *row = heights + (long)(tri.pz + tri.dz * m) * dim + tri.px;
                        const float base = hp + slope_z * (float)m;
                        for (int k = 0; k <= s - m; ++k) {
                            float e = std::fabs(row[tri.dx * k] - (base + slope_x * (float)k));
                            if (e > error) error = e;
                        }
                        t->lod_build_error = error;
                        if (!unlimited) {
                            t->lod_build_budget -= s - m - 1;
                            if (t->lod_build_budget < 0) {
                                // Row m is already folded into lod_build_error, so the resumed
                                // call starts at the next one.
                                t->lod_build_row = m + 1;
                                return 0;
                            }
                        }
                    }
                }
                // Squared split distance from the triangle error in tolerances plus the node
                // radius: error 2, tolerance 0.5 and radius 10 give own 14 and value 196.
                float own = t->lod_build_error / t->lod_tolerance + radius;
                float value = own * own;
                // A parent's value is at least each child's value and the square of the largest
                // outside neighbour's distance plus neighbour_gap, so its split distance is never
                // shorter than theirs.
                if (i < N) {
                    const float *children = next + lod_level_offset[i + 1];
                    const int n2 = n * 2, cx = 2 * x, cz = 2 * z;
                    float k = std::sqrt(max_outside_neighbour(children, n2, cx, cz)) + neighbour_gap;
                    float h = k * k;
                    const float c[4] = {
                        children[(long)cz * n2 + cx], children[(long)cz * n2 + cx + 1],
                        children[(long)(cz + 1) * n2 + cx], children[(long)(cz + 1) * n2 + cx + 1],
                    };
                    for (float v : c)
                        if (v > h) h = v;
                    if (h > value) value = h;
                }
                // Written into next, not lod_split_dist2, so drawing keeps reading the last
                // complete pyramid.
                next[lod_level_offset[i] + (long)z * n + x] = value;
                t->lod_build_phase = 0;
                t->lod_build_row = 0;
                t->lod_build_error = 0.0f;
            }
        }
        t->lod_build_z = 0;
        t->lod_build_level--;
    }

    // The finished buffer becomes lod_split_dist2 and the old one is reused by the next rebuild;
    // negating the state turns the build marker back into its generation.
    float *done = t->lod_split_next;
    t->lod_split_next = t->lod_split_dist2;
    t->lod_split_dist2 = done;
    t->lod_build_state = -t->lod_build_state;
    t->lod_build_level = N;
    t->lod_build_x = t->lod_build_z = 0;
    return 1;
}

// Blocks are 128 cells wide (x >> 7), 2^(N-6) per side; ring level L is a 4x4 set of squares
// 2^(L+1) cells wide placed by the eye cell, levels running from the detail setting (at least 0)
// to 5. Only a request still at 0 takes draw_stamp, so an older request keeps its stamp.
void terrain_request_compose(terrain_field *t, int x0, int z0, int x1, int z1)
{
    const int N = t->lod_depth;
    // Only a field made for drawing has the block list, and only it is at least a block wide.
    const int blocks = t->block_request && N >= 6 ? 1 << (N - 6) : 0;
    if (blocks > 0)
        for (int bz = clampi(z0 >> 7, 0, blocks - 1); bz <= clampi(z1 >> 7, 0, blocks - 1); ++bz)
            for (int bx = clampi(x0 >> 7, 0, blocks - 1); bx <= clampi(x1 >> 7, 0, blocks - 1); ++bx)
                if (t->block_request[bz * blocks + bx] == 0) t->block_request[bz * blocks + bx] = t->draw_stamp;

    const int detail = terrain_settings.ground_texture_detail;
    if (detail >= 6) return;
    for (int L = detail < 0 ? 0 : detail; L <= 5; ++L) {
        const int ox = terrain_ring_origin(t->eye_cell_x, L, N), oz = terrain_ring_origin(t->eye_cell_z, L, N);
        for (int sz = 0; sz < 4; ++sz)
            for (int sx = 0; sx < 4; ++sx) {
                const long cx0 = (long)(ox + sx) << (L + 1), cx1 = (long)(ox + sx + 1) << (L + 1);
                const long cz0 = (long)(oz + sz) << (L + 1), cz1 = (long)(oz + sz + 1) << (L + 1);
                if (cx1 < x0 || cx0 > x1 || cz1 < z0 || cz0 > z1) continue;
                if (t->ring_request[L][sz][sx] == 0) t->ring_request[L][sz][sx] = t->draw_stamp;
            }
    }
}

void terrain_mark_dirty(terrain_field *t, int x0, int z0, int x1, int z1)
{
    // Texture mode 1 composes on request; the other modes mark a block_count by block_count grid
    // of 384-cell blocks, with the rectangle clamped to the last block.
    if (t->texture_mode == 1) {
        terrain_request_compose(t, x0, z0, x1, z1);
        return;
    }
    if (!t->block_dirty || t->block_count <= 0) return;
    const int last = t->block_count - 1;
    int c0 = clampi(x0 / 384, 0, last), c1 = clampi(x1 / 384, 0, last);
    int r0 = clampi(z0 / 384, 0, last), r1 = clampi(z1 / 384, 0, last);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) bit_set(t->block_dirty, (long)r * t->block_count + c);
}

void terrain_invalidate_cells(terrain_field *t, int x0, int z0, int x1, int z1)
{
    const int hi = t->grid_dim - 1;
    terrain_mark_dirty(t, clampi(x0, 0, hi), clampi(z0, 0, hi), clampi(x1, 0, hi), clampi(z1, 0, hi));
}
