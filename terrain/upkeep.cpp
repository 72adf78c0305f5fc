// The composer's texture slots (placeholders until composed), the low-detail colour blocks that
// carry the per-vertex shading to the GPU composer, and the per-frame terrain upkeep.
#include "terrain/upkeep.h"
#include "terrain/field.h"
#include "terrain/lod.h"
#include "terrain/shading.h"
#include "terrain/terrain_services.h"
#include "graphics/glcaps.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "data/mem.h"
#include "platform/maths.h"
#include <climits>
#include <cstring>

// A placeholder's picture with its mip chain: squares of square_size texels, black and
// brightness. Null when the field has no texture size. The caller frees it.
static unsigned char *placeholder_pixels(int T, int square_size, int brightness)
{
    if (T <= 0) return nullptr;
    // A square size below 1 is raised to 1, since the texel's square index divides by it.
    if (square_size < 1) square_size = 1;
    // The buffer is sized by image_chain_bytes for the whole chain at 3 bytes a texel, not only
    // the T x T of level 0 written by the loop below.
    unsigned char *pixels = (unsigned char *)alloc_or_die(image_chain_bytes(T, T, 3));
    for (int v = 0; v < T; ++v)
        for (int u = 0; u < T; ++u) {
            // Checkerboard: the parities of the two square indices are XORed. With square_size 64,
            // texel (70, 10) lies in squares (1, 0), 1 ^ 0 = 1, so it is 255; texel (10, 10) lies
            // in (0, 0) and is 0.
            int value = ((u / square_size) ^ (v / square_size)) & 1 ? 255 : 0;
            unsigned char *p = pixels + ((std::size_t)v * T + u) * 3;
            // White is scaled to brightness and black stays 0. With brightness 212 a white texel
            // becomes 255 * 212 / 255 = 212.
            p[0] = p[1] = p[2] = (unsigned char)(value * brightness / 255);
        }
    // Only level 0 is drawn by hand; the smaller levels are built from it.
    image_build_mips_rgb(pixels, T, T);
    return pixels;
}

static int placeholder_upload(terrain_field *t, const unsigned char *pixels)
{
    // No picture (a field without a texture size) gives id 0, which the slots keep as their empty
    // value.
    if (!pixels) return 0;
    const int T = t->texture_size;
    unsigned id = texture_upload(pixels, T, T, 3);
    // A failed upload is passed on as 0 as well.
    if (!id) return 0;
    glBindTexture(GL_TEXTURE_2D, id);
    GLint min_filter = GL_NEAREST;
    if (terrain_settings.ground_mipmaps) {
        // With ground mipmaps the minifying filter reads the chain built in placeholder_pixels;
        // without them only level 0 is sampled, nearest.
        min_filter = GL_LINEAR_MIPMAP_NEAREST;
        // Copies into level 0 regenerate the others by themselves where the driver can.
        if (t->texture_mode == 2 && gl_caps.generate_mipmap) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    // Unbinding keeps later texture calls from changing this one.
    glBindTexture(GL_TEXTURE_2D, 0);
    return (int)id;
}

int terrain_placeholder_texture(terrain_field *t, int square_size, int brightness)
{
    // Here the picture is made for a single upload and freed at once; terrain_create_lod_textures
    // shares one picture over many uploads instead.
    unsigned char *pixels = placeholder_pixels(t->texture_size, square_size, brightness);
    const int id = placeholder_upload(t, pixels);
    mem_free(pixels);
    return id;
}

int terrain_create_lod_textures(terrain_field *t)
{
    terrain_status_reset("Creating LOD textures");
    // Every slot of a level starts as the same picture, and so does every block: each picture
    // is made once and uploaded as often as it is wanted. At 1024 x 1024 making it anew for
    // each of the 480 textures of a 1025^2 field was most of the track's load.
    const int shader = t->terrain_shader;
    // Six levels, each with a 4 x 4 ring of slots.
    for (int L = 0; L < 6; ++L) {
        terrain_status_spin("Creating LOD textures");
        // Each level halves the square size and is darker: L 0 gives squares of 64 at (1530 - 0) /
        // 6 = 255, L 1 gives 32 at 1275 / 6 = 212, L 5 gives 2 at 255 / 6 = 42.
        const int square = 64 >> L, brightness = (1530 - 255 * L) / 6;
        unsigned char *pixels = placeholder_pixels(t->texture_size, square, brightness);
        for (int z = 0; z < 4; ++z)
            for (int x = 0; x < 4; ++x) {
                t->ring_color[L][z][x] = placeholder_upload(t, pixels);
                // Normal and specular slots get textures only with the terrain shader; otherwise
                // they hold 0.
                t->ring_normal[L][z][x] = shader ? placeholder_upload(t, pixels) : 0;
                t->ring_specular[L][z][x] = shader ? placeholder_upload(t, pixels) : 0;
                // Nothing is marked ready or asked for, so every slot still counts as showing only
                // its placeholder.
                t->ring_ready[L][z][x] = 0;
                t->ring_request[L][z][x] = 0;
            }
        mem_free(pixels);
    }
    // Blocks are 4^(lod_depth - 6): lod_depth 10 gives 1 << 8 = 256.
    const int blocks = 1 << (2 * (t->lod_depth - 6));
    const int arrays = shader ? 3 : 1;
    // One allocation holds up to three arrays back to back; block_normal and block_specular point
    // into it, so the allocation belongs to block_color.
    t->block_color = (int *)alloc_or_die(sizeof(int) * (std::size_t)blocks * arrays);
    t->block_normal = shader ? t->block_color + blocks : nullptr;
    t->block_specular = shader ? t->block_color + 2 * blocks : nullptr;
    // Brightness 0 makes both squares black (value * 0 / 255), so every block starts plain black
    // whatever the square size.
    unsigned char *pixels = placeholder_pixels(t->texture_size, 16, 0);
    for (int i = 0; i < blocks; ++i) {
        terrain_status_spin("Creating LOD textures");
        t->block_color[i] = placeholder_upload(t, pixels);
        if (shader) {
            t->block_normal[i] = placeholder_upload(t, pixels);
            t->block_specular[i] = placeholder_upload(t, pixels);
        }
    }
    mem_free(pixels);
    t->block_request = (int *)alloc_or_die(sizeof(int) * (std::size_t)blocks);
    // -1 in every block's request slot.
    for (int i = 0; i < blocks; ++i) t->block_request[i] = -1;
    terrain_status_done("Creating LOD textures");
    return 1;
}

void terrain_render_block(terrain_field *t, unsigned char *pixels, int x0, int z0, int width, int height)
{
    // Coordinates are clamped to the grid, so a block that overhangs the field repeats its edge
    // vertices; with x0 = -64 the first 64 columns all copy vertex column 0.
    const int last = t->grid_dim - 1;
    for (int v = 0; v < height; ++v)
        for (int u = 0; u < width; ++u) {
            int x = x0 + u, z = z0 + v;
            x = x < 0 ? 0 : x > last ? last : x;
            z = z < 0 ? 0 : z > last ? last : z;
            long i = (long)z * t->grid_dim + x;
            // Output rows are packed tightly, width * 3 bytes each, with no padding.
            unsigned char *out = pixels + 3 * ((long)v * width + u);
            if (t->terrain_shader && t->normal_image) {
                // A dirty vertex is recomputed just before it is copied and its bit cleared, so it
                // is computed once until it is marked dirty again.
                if (t->normal_dirty && bit_get(t->normal_dirty, i)) {
                    vertex_normal_bytes(t, x, z, t->normal_image + 3 * i);
                    bit_clear(t->normal_dirty, i);
                }
                memcpy(out, t->normal_image + 3 * i, 3);
            } else {
                if (t->vertex_dirty && bit_get(t->vertex_dirty, i)) {
                    vertex_shade_color(t, x, z, t->shading + 3 * i);
                    bit_clear(t->vertex_dirty, i);
                }
                memcpy(out, t->shading + 3 * i, 3);
            }
        }
}

int terrain_block_edge(int cells, int first_cell)
{
    // The edge is the smallest power of two at least want, capped at 512 (a 384-cell square plus
    // 64 cells each side). With cells 2048: first_cell 0 asks 2176 and gets 512; first_cell 1920
    // asks 256 and gets 256.
    int want = cells - first_cell + 128, edge = 1;
    while (edge < want && edge < 512) edge <<= 1;
    return edge;
}

// Everything composed from a colour block's square is asked for again.
static void request_under_block(terrain_field *t, int c, int r)
{
    terrain_request_compose(t, 384 * c, 384 * r, 384 * c + 384, 384 * r + 384);
}

void terrain_refresh_blocks(terrain_field *t, int budget)
{
    if (t->texture_mode == 1 || !t->block_dirty || !t->block_color_textures || t->block_count <= 0) return;
    const int n = t->block_count, total = n * n, cells = 1 << (t->lod_depth + 1);
    // A budget of 0 means no limit; the budget counts blocks redrawn, not blocks examined.
    int left = budget == 0 ? INT_MAX : budget;
    GLint alignment = 4;
    bool uploaded = false;
    // next_block is kept in the field, so each call resumes the round where the last one stopped;
    // a call examines each block at most once.
    for (int examined = 0; examined < total && left > 0; ++examined) {
        const int b = t->next_block;
        t->next_block = b + 1 < total ? b + 1 : 0;
        if (!bit_get(t->block_dirty, b)) continue;
        bit_clear(t->block_dirty, b);
        --left;
        // Blocks are numbered row by row: with n 6, block 13 is column 1, row 2.
        const int c = b % n, r = b / n;
        request_under_block(t, c, r);
        const int width = terrain_block_edge(cells, 384 * c), height = terrain_block_edge(cells, 384 * r);
        // Drawing starts 64 cells before the block's square, giving the margin that
        // terrain_block_edge makes room for.
        terrain_render_block(t, t->pixel_buffer, 384 * c - 64, 384 * r - 64, width, height);
        // The unpack alignment is saved once, before the first upload, and set to 1 because the
        // buffer's rows are tightly packed.
        if (!uploaded) {
            glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            uploaded = true;
        }
        glBindTexture(GL_TEXTURE_2D, (GLuint)t->block_color_textures[b]);
        // Only the width x height corner is replaced; a smaller edge block leaves the rest of the
        // texture as it was.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, t->pixel_buffer);
    }
    // Restored only if it was changed; the bind is cleared in either case.
    if (uploaded) glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void terrain_update(terrain_field *t)
{
    if (!t || !t->heights) return;   // no race ground (the title view)
    // One frame's share of work: a LOD budget of 8000 and one colour block.
    terrain_build_lod(t, 8000);
    terrain_refresh_blocks(t, 1);
}

void terrain_update_all(terrain_field *t)
{
    if (!t || !t->heights) return;
    // The LOD is built with no budget, while the blocks still advance one per call.
    terrain_build_lod(t, TERRAIN_BUDGET_UNLIMITED);
    terrain_refresh_blocks(t, 1);
    t->eye_cell_x = TERRAIN_NO_EYE;
}
