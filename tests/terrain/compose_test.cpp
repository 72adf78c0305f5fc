// Ground composition on the processor: a small area against a picture worked out here from
// the tiles, one decal and the vertex colours, and the decal rasteriser on its own.
#include "terrain/compose.h"
#include "terrain/decal_grid.h"
#include "terrain/field.h"
#include "terrain/shading.h"
#include "terrain/terrain_fixture.h"
#include "graphics/cpu.h"
#include "graphics/image.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// An RGBA mip chain of one colour.
std::vector<unsigned char> solid_chain(int w, int h, unsigned r, unsigned g, unsigned b, unsigned a = 255)
{
    // Every four-byte group of the buffer gets the same RGBA, so whichever part of the chain is
    // sampled gives this one colour.
    std::vector<unsigned char> p(image_chain_bytes(w, h, 4));
    for (std::size_t i = 0; i < p.size(); i += 4) {
        p[i] = (unsigned char)r; p[i + 1] = (unsigned char)g; p[i + 2] = (unsigned char)b; p[i + 3] = (unsigned char)a;
    }
    return p;
}

// The fixture's tiles and decal and the reference in expected() share these colours, so changing
// one changes both sides of each comparison.
const unsigned char RED[3] = {200, 40, 40}, GREEN[3] = {30, 180, 60}, BLUE[3] = {20, 40, 220};

// A 256 ft field whose leaves (10..11, 20..21) hold a checkerboard of a red and a green tile,
// with vertex colours that vary across the area, composed at 16 x 16 texels.
struct composed_field : small_field {
    // The composer reads tile and decal pixels through raw pointers into these vectors, so the
    // fixture must outlive every compose call.
    std::vector<unsigned char> tiles[2] = {solid_chain(8, 8, RED[0], RED[1], RED[2]),
                                           solid_chain(8, 8, GREEN[0], GREEN[1], GREEN[2])};
    std::vector<unsigned char> decal_image = solid_chain(4, 4, BLUE[0], BLUE[1], BLUE[2]);

    composed_field() : small_field(7, 1.0f, [](int, int) { return 0.0f; })
    {
        // Sixteen texels over the two-leaf area give eight texels per leaf, the layout that
        // texel() and expected() assume.
        t->texture_size = 16;
        t->pixel_buffer = (unsigned char *)calloc(TERRAIN_PIXEL_BUFFER_BYTES, 1);
        // The tilemap is 128 x 128 and indexed (z << 7) + x; zero-filled, it puts tile 0 (red) on
        // every leaf.
        t->tilemap = (unsigned char *)calloc(1 << 14, 1);
        t->tile_count = 2;
        for (int i = 0; i < 2; ++i) {
            t->tile_pixels[i] = tiles[i].data();
            t->tile_widths[i] = t->tile_heights[i] = 8;
        }
        // Leaves (11, 20) and (10, 21) take tile 1, so the area's leaves run red, green over
        // green, red, matching the parity in expected().
        t->tilemap[(20 << 7) + 11] = 1;
        t->tilemap[(21 << 7) + 10] = 1;
        const int dim = t->grid_dim;
        for (int z = 0; z < dim; ++z)
            for (int x = 0; x < dim; ++x) {
                unsigned char *c = t->shading + 3 * ((long)z * dim + x);
                // x % 40 keeps red within 64..220 and z % 50 keeps blue within 103..250, so
                // nothing wraps; green stays 128, which lights by exactly one.
                c[0] = (unsigned char)(64 + 4 * (x % 40));
                c[1] = 128;
                c[2] = (unsigned char)(250 - 3 * (z % 50));
            }
        growable_array_init(&t->decals, sizeof(decal));
        for (growable_array &a : t->decal_grid) growable_array_init(&a, sizeof(int));
        for (growable_array &a : t->decal_work) growable_array_init(&a, sizeof(int));
    }
    ~composed_field()
    {
        free(t->pixel_buffer);
        free(t->tilemap);
        growable_array_free(&t->decals);
        for (growable_array &a : t->decal_grid) growable_array_free(&a);
        for (growable_array &a : t->decal_work) growable_array_free(&a);
    }
    // An opaque 1 ft square decal centred on (21, 41): texels 2..5 of the first leaf.
    void add_decal()
    {
        // Zero-filling leaves angle and sin_angle at 0, and cos_angle 1 keeps the decal unturned.
        decal d = {};
        d.x = 21; d.z = 41; d.size1 = 1; d.size2 = 1; d.cos_angle = 1;
        d.pixels = (int *)decal_image.data();
        d.width = d.height = 4;
        growable_array_append(&t->decals, &d);
        // The grid takes the index of the decal just appended, so the insert must follow the
        // append.
        decal_grid_insert(t, t->decals.count - 1);
    }
    const unsigned char *texel(int c, int r) const { return t->pixel_buffer + 3 * (r * 16 + c); }

    // The expected texel: its leaf's tile (or the decal), times twice the vertex colour
    // interpolated at the texel's corner, as colour / 128.
    void expected(int c, int r, bool with_decal, unsigned char out[3]) const
    {
        // With eight texels per leaf, (r / 8 + c / 8) & 1 is 0 on the red leaves and 1 on the
        // green ones.
        const int leaf = ((r / 8) + (c / 8)) & 1;
        const unsigned char *base = leaf ? GREEN : RED;
        // The decal replaces the tile before lighting, so it is shaded like the ground under it.
        if (with_decal && c >= 2 && c <= 5 && r >= 2 && r <= 5) base = BLUE;
        const int dim = t->grid_dim;
        // Four texels span one vertex step, and weights are in 256ths at the texel's top-left
        // corner: column 5 gives vx 21 and fx 64.
        const int vx = 20 + c / 4, vz = 40 + r / 4, fx = (c % 4) * 64, fz = (r % 4) * 64;
        auto colour = [&](int x, int z, int k) { return (unsigned)t->shading[3 * ((long)z * dim + x) + k]; };
        for (int k = 0; k < 3; ++k) {
            // The four weights sum to 65536, so sum is the interpolated colour times 2^16, at most
            // 255 * 65536.
            unsigned sum = colour(vx, vz, k) * (256 - fx) * (256 - fz) + colour(vx + 1, vz, k) * fx * (256 - fz) +
                           colour(vx, vz + 1, k) * (256 - fx) * fz + colour(vx + 1, vz + 1, k) * fx * fz;
            // Shifting by 23 divides by 2^16 and by 128: a red base of 200 under a colour of 144
            // gives 200 * 144 / 128 = 225.
            unsigned lit = (unsigned)(((unsigned long long)base[k] * sum) >> 23);
            // Colours above 128 can push past 255, e.g. 200 under 220 gives 343, which is clamped.
            out[k] = (unsigned char)(lit > 255 ? 255 : lit);
        }
    }
};

} // namespace

TEST(ComposeCpu, AreaAgainstItsReferencePicture)
{
    struct Case { const char *what; bool decal; int simd; };
    const Case cases[] = {
        {"tiles and lighting, plain rows", false, 0},
        {"with a decal, plain rows", true, 0},
        {"with a decal, SIMD rows", true, 1},
    };
    // mmx_available is global; only EXPECT checks run inside the loop, so the restore after it
    // always runs and later tests see the original value.
    const int saved = mmx_available;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture per case keeps one case's decal out of the next.
        composed_field f;
        if (c.decal) f.add_decal();
        mmx_available = c.simd;
        // The area starts at leaf (10, 20) and is two leaves wide, filling the 16 x 16 buffer.
        terrain_compose_pixels(f.t, 10, 20, 2);
        // worst is the largest channel difference over all 256 texels; allowing one covers
        // rounding between the reference's integer arithmetic and the composer's.
        int worst = 0;
        for (int r = 0; r < 16; ++r)
            for (int col = 0; col < 16; ++col) {
                unsigned char want[3];
                f.expected(col, r, c.decal, want);
                for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(f.texel(col, r)[k] - want[k]));
            }
        EXPECT_LE(worst, 1);
        EXPECT_EQ(f.t->texels_composed, c.decal ? 5 : 4);   // four tile quads and the decal found
    }
    mmx_available = saved;
}

TEST(ComposeCpu, StaleVertexColoursAreRefreshedFirst)
{
    composed_field f;
    // Vertex (22, 42) lies under the area, whose vertices run 20..24 by 40..44; its red is set to
    // a value that the refresh must overwrite.
    const long i = 42L * f.t->grid_dim + 22;
    f.t->shading[3 * i] = 1;
    bit_set(f.t->vertex_dirty, i);
    // Vertex (90, 90) lies outside the area, so it must stay dirty.
    const long outside = 90L * f.t->grid_dim + 90;
    bit_set(f.t->vertex_dirty, outside);
    terrain_compose_pixels(f.t, 10, 20, 2);
    unsigned char want[3];
    vertex_shade_color(f.t, 22, 42, want);
    EXPECT_EQ(f.t->shading[3 * i], want[0]);
    EXPECT_FALSE(bit_get(f.t->vertex_dirty, i));
    EXPECT_TRUE(bit_get(f.t->vertex_dirty, outside));   // not under this area
}

TEST(ComposeCpu, DecalsWithoutImageOrPlaceAreSkipped)
{
    composed_field f;
    // The picture with no decal is the baseline that each broken decal must leave unchanged.
    terrain_compose_pixels(f.t, 10, 20, 2);
    std::vector<unsigned char> plain(f.t->pixel_buffer, f.t->pixel_buffer + 16 * 16 * 3);
    struct Case { const char *what; float x, size1; bool image; };
    const Case cases[] = {
        {"no image", 21, 1, false},
        {"position not a number", NAN, 1, true},
        {"size zero", 21, 0, true},
        {"size beyond any float", 21, 1e38f, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Counts are cleared without freeing storage, so each case holds exactly one decal, at
        // index 0.
        f.t->decals.count = 0;
        for (growable_array &a : f.t->decal_grid) a.count = 0;
        decal d = {};
        d.x = c.x; d.z = 41; d.size1 = c.size1; d.size2 = 1; d.cos_angle = 1;
        if (c.image) {
            d.pixels = (int *)f.decal_image.data();
            d.width = d.height = 4;
        }
        growable_array_append(&f.t->decals, &d);
        decal_grid_insert(f.t, 0);
        terrain_compose_pixels(f.t, 10, 20, 2);
        EXPECT_EQ(std::vector<unsigned char>(f.t->pixel_buffer, f.t->pixel_buffer + 16 * 16 * 3), plain);
    }
}

TEST(DecalRaster, CoverageBlendAndSampling)
{
    const std::vector<unsigned char> opaque = solid_chain(2, 2, 250, 10, 10);
    const std::vector<unsigned char> half = solid_chain(2, 2, 255, 255, 255, 128);
    // The two texels differ as much as possible, so any filtering between them shows as grey.
    const std::uint32_t black_white[2] = {0xFF000000u, 0xFFFFFFFFu};   // opaque black, opaque white
    struct Case {
        const char *what;
        const std::uint32_t *pixels;
        int w, h;
        float x0, y0, x1, y1;          // an axis-aligned quad
        // du and dv step through texel coordinates per pixel: in the opaque case 0.25 spreads the
        // two texels over eight pixels.
        float du[2], dv[2];
    };
    const Case cases[] = {
        {"opaque square", (const std::uint32_t *)opaque.data(), 2, 2, 4, 4, 12, 12, {0.25f, 0}, {0, 0.25f}},
        {"half alpha", (const std::uint32_t *)half.data(), 2, 2, 0, 0, 16, 16, {0.125f, 0}, {0, 0.125f}},
        {"magnified along x only", black_white, 2, 1, 0, 0, 16, 8, {0.125f, 0}, {0, 2}},
        {"minified both ways: nearest", black_white, 2, 1, 0, 0, 16, 8, {1.5f, 0}, {0, 2}},
        {"outside the image", (const std::uint32_t *)opaque.data(), 2, 2, 20, 20, 30, 30, {0.25f, 0}, {0, 0.25f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> image(16 * 16 * 3, 100);
        // Top, left, right, bottom of the axis-aligned quad (left and top share a corner).
        const float corners[4][2] = {{c.x0, c.y0}, {c.x0, c.y1}, {c.x1, c.y0}, {c.x1, c.y1}};
        const float origin[2] = {c.x0, c.y0};
        decal_raster_span(image.data(), 16, c.pixels, c.w, c.h, corners, origin, c.du, c.dv);
        int inside = 0, between = 0, touched_outside = 0;
        for (int r = 0; r < 16; ++r)
            for (int col = 0; col < 16; ++col) {
                const std::uint8_t *p = &image[(r * 16 + col) * 3];
                // A pixel counts as inside when its centre lies strictly within the quad.
                bool in = col + 0.5f > c.x0 && col + 0.5f < c.x1 && r + 0.5f > c.y0 && r + 0.5f < c.y1;
                if (!in) touched_outside += p[0] != 100 || p[1] != 100 || p[2] != 100;
                inside += in;
                if (in && p[0] > 10 && p[0] < 245) ++between;
                if (in && c.pixels == (const std::uint32_t *)opaque.data()) { EXPECT_EQ(p[0], 250); }
                // Alpha 128 mixes white over the background: (255 * 128 + 100 * 127) / 255 gives
                // 177.
                if (in && c.pixels == (const std::uint32_t *)half.data()) { EXPECT_NEAR(p[0], (255 * 128 + 100 * 127) / 255, 1); }
            }
        EXPECT_EQ(touched_outside, 0);
        if (c.pixels == black_white) {
            // du 0.125 magnifies along x and expects bilinear greys; du 1.5 minifies both ways and
            // expects only black or white.
            if (c.du[0] < 1) { EXPECT_GT(between, 0); }   // bilinear: shades between black and white
            else { EXPECT_EQ(between, 0); }               // nearest: black or white only
        }
        // The quad from 20 to 30 lies beyond the 16-pixel buffer, so no pixel centre falls inside
        // it.
        if (c.x0 >= 16) { EXPECT_EQ(inside, 0); }
    }
}

TEST(ComposeCpu, TurnedDecalCoversItsArea)
{
    composed_field f;
    const float angles[] = {0.7853982f, 0.3f, 2.5f, -1.2f};
    for (float a : angles) {
        SCOPED_TRACE(a);
        f.t->decals.count = 0;
        for (growable_array &g : f.t->decal_grid) g.count = 0;
        decal d = {};
        // Two feet on from the area's origin at (20, 40), the centre falls on texel (8, 8).
        d.x = 22; d.z = 42; d.size1 = 2; d.size2 = 1;   // 2 x 2 ft: 64 texels at 4 texels per ft
        d.angle = a;
        d.sin_angle = std::sin(a);
        d.cos_angle = std::cos(a);
        d.pixels = (int *)f.decal_image.data();
        d.width = d.height = 4;
        growable_array_append(&f.t->decals, &d);
        decal_grid_insert(f.t, 0);
        terrain_compose_pixels(f.t, 10, 20, 2);
        int blue = 0;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) blue += f.texel(c, r)[2] > 150;
        // Turned, the square's edges cut texels partly, hence a tolerance of 8 around 64.
        EXPECT_NEAR(blue, 64, 8);
        EXPECT_GT(f.texel(8, 8)[2], 150);    // the centre
        // Texel (0, 0) lies about 10.6 texels from the centre, beyond the 5.7 that the corners of
        // a square of half-width four can reach.
        EXPECT_LT(f.texel(0, 0)[2], 150);    // a corner of the area
    }
}
