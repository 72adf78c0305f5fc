// Loading, freeing and saving the ground of a track folder.
#include "terrain/terrain_io.h"
#include "terrain/decal_grid.h"
#include "terrain/field.h"
#include "terrain/ground_set.h"
#include "terrain/lighting.h"
#include "terrain/lod.h"
#include "terrain/record_lines.h"
#include "terrain/shading.h"
#include "terrain/surface.h"
#include "terrain/terrain_services.h"
#include "terrain/upkeep.h"
#include "graphics/texture.h"
#include "data/console.h"
#include "data/mem.h"
#include "data/paths.h"
#include "data/ripemd160.h"
#include "data/stream.h"
#include "platform/log.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

// Maps a 16-bit sample linearly onto the range that starts at min: sample 0 gives exactly min.
// When min is above max the heights descend as the sample grows, and the loader relies on that to
// decode a header written in that order.
float terrain_sample_height(float min, float max, unsigned sample)
{
    return (max - min) * (float)sample * 1.5259022e-05f + min;
}

// Turns a height into a 16-bit sample over [min, max], rounding by adding 0.5 before the
// truncating cast. For example, min 0, max 10 and h 5 give 5 * 0.1 * 65535 + 0.5 = 32768. Heights
// outside the range clamp to 0 or 65535.
std::uint16_t terrain_quantise_height(float h, float min, float max)
{
    if (!(max > min)) return 0;   // a flat field: 0 * infinity in the plain formula
    float v = (h - min) * (1.0f / (max - min)) * 65535.0f + 0.5f;
    // The negated test also catches a NaN height, which returns 0 instead of reaching the cast.
    if (!(v > 0.0f)) return 0;
    if (v >= 65535.0f) return 65535;
    return (std::uint16_t)v;
}

// Formats a single string argument into a 1200-byte buffer, truncating if it is longer. Callers
// bound the argument with a %.950s precision so that the format's own words still fit.
static void console_printf(const char *format, const char *arg)
{
    char message[1200];
    snprintf(message, sizeof message, format, arg);
    console_print(message);
}

static std::string join(const char *folder, const char *name)
{
    return std::string(folder) + "/" + name;
}

// Why the last terrain_load stopped, naming the file: the track loader's message says it.
static char g_load_problem[1200];

// The result is empty after a load that succeeded: terrain_load clears it, and only the failure
// paths through the note_ functions write it.
const char *terrain_load_problem(void) { return g_load_problem; }

// A required file that did not open; with its fallback, which did not open either. The plain
// case was reported by terrain_open_file already.
static void note_missing(const char *folder, const char *name, const char *fallback)
{
    std::string path = join(folder, name);
    // With a fallback, both opens were made as optional, so nothing reached the console yet and it
    // is printed below.
    if (!fallback) {
        snprintf(g_load_problem, sizeof g_load_problem, "can't open '%.950s'", path.c_str());
        return;
    }
    std::string other = join(folder, fallback);
    // Two paths capped at 500 characters each, plus the text around them, stay under the 1200-byte
    // buffer.
    snprintf(g_load_problem, sizeof g_load_problem, "can't open '%.500s' or '%.500s'", path.c_str(), other.c_str());
    char message[1200];
    snprintf(message, sizeof message, "Can't open '%.500s' or '%.500s'", path.c_str(), other.c_str());
    console_print(message);
}

static void note_damaged(const char *folder, const char *name)
{
    snprintf(g_load_problem, sizeof g_load_problem, "'%.950s' is damaged", join(folder, name).c_str());
}

// The size of the heights picture the load read (0 x 0: raw heights, or none), to tell which file
// of a mismatch is the odd one.
static int g_png_width, g_png_height;

// A shading or shadow picture of another size than the ground: the track maker needs the size
// wanted and which file to mend. When the heights picture has the picture's size too, the depth
// in terrain.hf is what is wrong, not the picture.
static void note_wrong_size(const terrain_field *t, const char *folder, const char *name, int width, int height)
{
    const std::string path = join(folder, name);
    // The heights picture matching the odd file, at a positive size, means two files agree against
    // the header's depth.
    if (g_png_width == width && g_png_height == height && width > 0) {
        int depth = -1;
        // Looks for the depth whose grid of 2^(depth+1)+1 samples fits a square picture. For a 257
        // x 257 picture, 257 = (1 << 8) + 1, which gives depth 7 if that lies within the allowed
        // range. A non-square picture, or one no depth fits, leaves the hint empty.
        for (int n = TERRAIN_MIN_DEPTH; n <= TERRAIN_MAX_DEPTH; ++n)
            if (width == height && width == (1 << (n + 1)) + 1) depth = n;
        char fits[40] = "";
        if (depth >= 0) snprintf(fits, sizeof fits, " (depth %d)", depth);
        const std::string hf = join(folder, "terrain.hf");
        snprintf(g_load_problem, sizeof g_load_problem,
                 "'%.800s' gives depth %d, a ground of %d x %d, but terrain.png and %s are %d x %d%s", hf.c_str(),
                 t->lod_depth, t->grid_dim, t->grid_dim, name, width, height, fits);
    } else {
        snprintf(g_load_problem, sizeof g_load_problem, "'%.800s' is %d x %d, the ground needs %d x %d", path.c_str(),
                 width, height, t->grid_dim, t->grid_dim);
    }
}

// Returns null when the file does not open, and reports the failure on the console only when the
// file is required. The caller closes the stream.
data_stream *terrain_open_file(const char *folder, const char *name, const char *mode, int required)
{
    std::string path = join(folder, name);
    data_stream *s = data_open(path.c_str(), mode);
    if (!s && required) console_printf("Can't open '%.950s'", path.c_str());
    return s;
}

// Zeroes the whole record, so pointers are null and counts are zero, then sets the few fields
// whose default is not zero. Both terrain_free and terrain_load start from this state.
static void reset_record(terrain_field *t)
{
    memset((void *)t, 0, sizeof *t);
    t->eye_cell_x = t->eye_cell_z = TERRAIN_NO_EYE;
    t->texture_size = 128;
}

// Releases everything a load or the editing code attached, then resets the record. terrain_load
// calls it at the start and after each failed step, so it must cope with a record that is only
// partly filled.
void terrain_free(terrain_field *t)
{
    if (t->framebuffer) terrain_framebuffer_delete(t->framebuffer);
    if (t->decals.items) {
        for (int i = 0; i < t->decals.count; ++i) mem_free(((decal *)t->decals.items)[i].name);
        growable_array_free(&t->decals);
    }
    kept_lines_free(&t->decals_kept);
    for (growable_array &a : t->decal_work) growable_array_free(&a);
    for (growable_array &a : t->decal_grid) growable_array_free(&a);
    // Ring textures are held as 6 levels of 4 x 4. The normal and specular ones exist only when
    // the terrain shader is on.
    for (int l = 0; l < 6; ++l)
        for (int z = 0; z < 4; ++z)
            for (int x = 0; x < 4; ++x) {
                terrain_texture_delete(t->ring_color[l][z][x]);
                if (t->terrain_shader) {
                    terrain_texture_delete(t->ring_normal[l][z][x]);
                    terrain_texture_delete(t->ring_specular[l][z][x]);
                }
            }
    if (t->block_color && t->lod_depth >= 6) {
        // Block textures exist from depth 6 upward, 4^(depth - 6) of them. For example, depth 8
        // gives 1 << 4 = 16.
        int blocks = 1 << (2 * (t->lod_depth - 6));
        for (int i = 0; i < blocks; ++i) {
            terrain_texture_delete(t->block_color[i]);
            if (t->terrain_shader) {
                if (t->block_normal) terrain_texture_delete(t->block_normal[i]);
                if (t->block_specular) terrain_texture_delete(t->block_specular[i]);
            }
        }
    }
    mem_free(t->block_color);   // normal and specular names share its allocation
    mem_free(t->shadows);
    mem_free(t->block_dirty);
    mem_free(t->block_request);
    // The count matches the block_count x block_count array that build_colour_blocks allocates.
    if (t->block_color_textures)
        for (int i = 0; i < t->block_count * t->block_count; ++i) terrain_texture_delete(t->block_color_textures[i]);
    mem_free(t->block_color_textures);
    mem_free(t->tilemap);
    mem_free(t->shading);
    mem_free(t->normal_image);
    mem_free(t->vertex_dirty);
    mem_free(t->normal_dirty);
    mem_free(t->heights);
    mem_free(t->lod_active);
    mem_free(t->lod_split_dist2);
    mem_free(t->lod_split_next);
    mem_free(t->pixel_buffer);
    reset_record(t);
}

static void *zeroed(std::size_t bytes)
{
    void *p = alloc_or_die(bytes);
    memset(p, 0, bytes);
    return p;
}

// Header of "terrain.hf". Depths outside 7..11 and non-finite or non-positive cell sizes (or
// non-finite heights) are refused: they would overrun the drawing's windows or the memory. So
// are values whose derived sizes are not finite (the height range, the world size, the inverse
// cell size): every height or position made from them would be NaN or infinite.
static int read_header(terrain_field *t, data_stream *s, const char *folder, float *first_out, float *second_out)
{
    int depth = 0;
    float cell = 0, first = 0, second = 0;
    // The trailing space in the format skips whitespace after the fourth number. The next byte
    // read is then the ':' of raw samples, or whatever follows a header that uses a picture.
    int got = data_scanf(s, "%d %f %f %f ", &depth, &cell, &first, &second);
    bool valid = got == 4 && depth >= TERRAIN_MIN_DEPTH && depth <= TERRAIN_MAX_DEPTH &&
                 std::isfinite(cell) && cell > 0.0f && std::isfinite(first) && std::isfinite(second);
    if (valid)
        valid = std::isfinite(second - first) && std::isfinite((float)(1 << depth) * cell * 2.0f) &&
                std::isfinite(1.0f / cell);
    if (!valid) {
        // The values are logged only when all four parsed; otherwise some of them would still be
        // the zeros set above.
        if (got == 4)
            kubl_log_printf("%.900s/terrain.hf: depth %d, cell size %g, heights %g..%g not usable\n",
                            folder, depth, cell, first, second);
        console_print("Bad height field parameters");
        console_print("Error reading heights");
        return 0;
    }
    t->lod_depth = depth;
    // grid_dim is the number of samples per side. Depth 7 gives 257 samples, and with a cell of
    // 1.0 the world is 2^7 * 1.0 * 2 = 256 across.
    t->grid_dim = (1 << (depth + 1)) + 1;
    t->cell_size = cell;
    t->tile_size = 2.0f * cell;
    t->world_size = (float)(1 << depth) * cell * 2.0f;
    t->lod_tolerance = terrain_settings.lod_tolerance;
    // Samples decode with the header's values as written; the bounds are kept ordered.
    t->height_min = first < second ? first : second;
    t->height_max = first < second ? second : first;
    // A new height set restarts the level-of-detail build from the top depth.
    t->height_generation = 1;
    t->lod_build_state = 0;
    t->lod_build_level = depth;
    *first_out = first;
    *second_out = second;
    return 1;
}

// Reads little-endian 16-bit samples in chunks of 32768, which is 65536 bytes. The digest covers
// exactly the bytes that were turned into heights.
static void read_raw_heights(terrain_field *t, data_stream *s, const char *folder, float min, float max,
                             ripemd160_ctx *digest)
{
    const long count = (long)t->grid_dim * t->grid_dim;
    unsigned char chunk[65536];
    long done = 0;
    while (done < count) {
        long want = count - done < 32768 ? count - done : 32768;
        // Dividing by 2 drops an odd trailing byte, so half a sample is never stored or hashed.
        int got = data_read(s, chunk, (int)(want * 2)) / 2;
        if (digest) ripemd160_update(digest, chunk, (std::size_t)got * 2);
        for (int i = 0; i < got; ++i)
            t->heights[done + i] = terrain_sample_height(min, max, chunk[2 * i] | (chunk[2 * i + 1] << 8));
        done += got;
        // A short read ends the loop. The missing samples are then filled with sample 0, which is
        // min.
        if (got < want) break;
    }
    if (done < count) {
        console_printf("Warning: short height data in '%.900s/terrain.hf', the rest is flat", folder);
        for (long i = done; i < count; ++i) t->heights[i] = terrain_sample_height(min, max, 0);
    }
}

// Heights come from terrain.png next to terrain.hf. When the picture does not read, the field is
// filled flat with min, and nothing is reported from here.
static void read_png_heights(terrain_field *t, const char *folder, float min, float max, ripemd160_ctx *digest)
{
    std::string name = join(folder, "terrain.png");
    std::uint16_t *samples = nullptr;
    int width = 0, height = 0;
    const int dim = t->grid_dim;
    if (!terrain_read_png_grey16(name.c_str(), &samples, &width, &height) || width <= 0 || height <= 0) {
        mem_free(samples);
        for (long i = 0; i < (long)dim * dim; ++i) t->heights[i] = min;
        return;
    }
    // The size is recorded so that note_wrong_size can tell which file of a mismatch is the odd
    // one.
    g_png_width = width, g_png_height = height;
    for (int z = 0; z < dim; ++z) {
        // A picture smaller than the grid repeats its last row and column, and a larger one is
        // cropped. For example, a picture 200 wide in a 257 grid gives columns 200..256 the value
        // of column 199.
        const std::uint16_t *row = samples + (long)(z < height ? z : height - 1) * width;
        for (int x = 0; x < dim; ++x) {
            std::uint16_t v = row[x < width ? x : width - 1];
            t->heights[(long)z * dim + x] = terrain_sample_height(min, max, v);
            if (digest) {
                // The digest is fed the same little-endian byte pairs as the raw path, so both
                // formats hash the same samples alike.
                unsigned char bytes[2] = { (unsigned char)(v & 0xFF), (unsigned char)(v >> 8) };
                ripemd160_update(digest, bytes, 2);
            }
        }
    }
    mem_free(samples);
}

// Opens terrain.hf, which is required, reads its header, then fills the heights and builds the
// full level-of-detail data. On failure it returns 0 with the reason recorded, and terrain_load
// frees whatever was allocated.
static int load_heights(terrain_field *t, const char *folder)
{
    terrain_status_reset("Loading terrain");
    data_stream *s = terrain_open_file(folder, "terrain.hf", "rb", 1);
    if (!s) {
        note_missing(folder, "terrain.hf", nullptr);
        return 0;
    }
    float min = 0, max = 0;   // as written: a minimum above the maximum decodes consistently
    if (!read_header(t, s, folder, &min, &max)) {
        data_close(s);
        note_damaged(folder, "terrain.hf");
        return 0;
    }
    const long cells = (long)t->grid_dim * t->grid_dim;
    t->lod_active = (unsigned char *)zeroed((std::size_t)bit_bytes(terrain_lod_node_count(t->lod_depth)));
    // One allocation holds two grids: the working heights, followed by loaded_heights, the copy
    // taken once reading is done.
    t->heights = (float *)alloc_or_die(sizeof(float) * 2 * cells);
    t->loaded_heights = t->heights + cells;

    terrain_status_reset("Loading heights");
    // The digest of the samples only serves the log at the highest debug level.
    ripemd160_ctx digest_state, *digest = nullptr;
    if (terrain_settings.debug_level >= 2) {
        digest = &digest_state;
        ripemd160_init(digest);
    }
    // A ':' right after the header marks raw samples in this file; any other byte means the
    // samples are in terrain.png.
    if (data_getc(s) == ':') read_raw_heights(t, s, folder, min, max, digest);
    else read_png_heights(t, folder, min, max, digest);
    if (digest) {
        ripemd160_final(digest);
        char hex[41];
        // Twenty digest bytes give 40 hex digits. Each snprintf writes two digits and a terminator
        // that the next step overwrites, so hex[41] holds the whole string.
        for (int i = 0; i < 20; ++i) snprintf(hex + 2 * i, 3, "%02x", digest->digest[i]);
        kubl_log_printf("%s\n", hex);
    }
    memcpy(t->loaded_heights, t->heights, sizeof(float) * cells);

    // The split-distance arrays must exist before terrain_build_lod runs. The unlimited budget
    // finishes the whole build now instead of spreading it over frames.
    const long nodes = terrain_lod_node_count(t->lod_depth);
    t->lod_split_dist2 = (float *)zeroed(sizeof(float) * nodes);
    t->lod_split_next = (float *)zeroed(sizeof(float) * nodes);
    terrain_build_lod(t, TERRAIN_BUDGET_UNLIMITED);
    data_close(s);
    terrain_status_done("Loading heights");
    return 1;
}

// Starts from mode 1 with the texture size capped at 256. Mode 3 is taken only when framebuffer
// objects are enabled and one is created, and then the full setting is used. Mode 2 keeps the
// capped size. For example, a setting of 512 and a request for 3 whose framebuffer fails gives
// mode 1 at 256.
static void choose_texture_mode(terrain_field *t, int requested)
{
    int size = terrain_settings.ground_texture_size;
    int capped = size < 256 ? size : 256;
    t->texture_mode = 1;
    t->texture_size = capped;
    if (requested == 3 && terrain_settings.framebuffer_objects) {
        int fb = terrain_framebuffer_create();
        if (fb) {
            t->framebuffer = fb;
            t->texture_size = size;
            t->texture_mode = 3;
        }
    } else if (requested == 2) {
        t->texture_mode = 2;
    }
    static const char *const lines[4] = {
        "", "Terrain texture rendering with TexSubImage", "Terrain texture rendering with CopyTexSubImage",
        "Terrain texture rendering with framebuffer objects",
    };
    // The mode is always 1 to 3 here, so the empty first line is never printed.
    console_note(lines[t->texture_mode]);
}

// Prefers shadingx2.ppm, stored as read, and otherwise falls back to shading.ppm, halved. Saving
// writes shading.ppm doubled with a clamp at 255 and shadingx2.ppm as held. So a shading.ppm byte
// of 200 becomes 100 in memory and is written back as 200 and 100.
static int load_shading(terrain_field *t, const char *folder)
{
    terrain_status_reset("Loading shading");
    int halve = 0;
    const char *name = "shadingx2.ppm";
    data_stream *s = terrain_open_file(folder, name, "rb", 0);
    if (!s) {
        name = "shading.ppm";
        s = terrain_open_file(folder, name, "rb", 0);
        if (!s) {
            note_missing(folder, "shadingx2.ppm", "shading.ppm");
            return 0;
        }
        halve = 1;
    }
    unsigned char *pixels = nullptr;
    int width = 0, height = 0;
    int ok = terrain_read_rgb_image(s, &pixels, &width, &height);
    data_close(s);
    if (!ok) {
        mem_free(pixels);
        console_print("Error reading shading");
        note_damaged(folder, name);
        return 0;
    }
    // The picture must have exactly grid_dim pixels per side, one per height sample.
    if (width != t->grid_dim || height != t->grid_dim) {
        mem_free(pixels);
        char message[80];
        snprintf(message, sizeof message, "Bad shading dimensions (%dx%d)", width, height);
        console_print(message);
        note_wrong_size(t, folder, name, width, height);
        return 0;
    }
    const long bytes = 3L * t->grid_dim * t->grid_dim;
    t->shading = (unsigned char *)alloc_or_die((std::size_t)bytes);
    for (long i = 0; i < bytes; ++i) t->shading[i] = halve ? pixels[i] >> 1 : pixels[i];
    mem_free(pixels);
    terrain_status_done("Loading shading");
    return 1;
}

// Shadows are optional. Bytes are held inverted as 255 minus the pixel, so a missing file gives
// all zeros, the same as an all-white picture.
static int load_shadows(terrain_field *t, const char *folder)
{
    terrain_status_reset("Loading shadows");
    const long count = (long)t->grid_dim * t->grid_dim;
    data_stream *s = terrain_open_file(folder, "shadows.pgm", "rb", 0);
    if (!s) {
        t->shadows = (unsigned char *)zeroed((std::size_t)count);
        return 1;
    }
    unsigned char *pixels = nullptr;
    int width = 0, height = 0;
    int ok = terrain_read_grey_image(s, &pixels, &width, &height);
    data_close(s);
    if (!ok) {
        mem_free(pixels);
        console_print("Error reading shadows");
        note_damaged(folder, "shadows.pgm");
        return 0;
    }
    if (width != t->grid_dim || height != t->grid_dim) {
        mem_free(pixels);
        kubl_log_printf("Bad shadow dimensions (%dx%d)\n", width, height);
        note_wrong_size(t, folder, "shadows.pgm", width, height);
        return 0;
    }
    t->shadows = (unsigned char *)alloc_or_die((std::size_t)count);
    for (long i = 0; i < count; ++i) t->shadows[i] = (unsigned char)(255 - pixels[i]);
    mem_free(pixels);
    terrain_status_done("Loading shadows");
    return 1;
}

static void log_texture_memory(const char *when)
{
    if (terrain_settings.debug_level >= 1)
        kubl_log_printf("%lu bytes texture memory used %s\n", terrain_texture_memory(), when);
}

static int load_tiles(terrain_field *t, const char *folder)
{
    terrain_status_reset("Loading tileinfo");
    // tileinfo is preferred and texturelist is the fallback. Only when both fail does the load
    // stop, with both names reported.
    if (data_stream *s = terrain_open_file(folder, "tileinfo", "rb", 0)) {
        tileinfo_parse(t, s);
        data_close(s);
    } else {
        s = terrain_open_file(folder, "texturelist", "rb", 0);
        if (!s) {
            note_missing(folder, "tileinfo", "texturelist");
            return 0;
        }
        texturelist_parse(t, s);
        data_close(s);
    }
    terrain_status_done("Loading tileinfo");
    log_texture_memory("after ground tiles loaded");

    terrain_status_reset("Loading tilemap");
    data_stream *s = terrain_open_file(folder, "tilemap", "rb", 1);
    if (!s) {
        note_missing(folder, "tilemap", nullptr);
        return 0;
    }
    // The tile map has one byte per tile, 4^depth in all; depth 7 gives 16384.
    const long count = 1L << (2 * t->lod_depth);
    t->tilemap = (unsigned char *)zeroed((std::size_t)count);
    long got = 0;
    while (got < count) {
        // Reads at most 1 MiB per call. The map was zeroed, so a short file leaves the rest as
        // tile 0.
        int n = data_read(s, t->tilemap + got, (int)(count - got < (1 << 20) ? count - got : (1 << 20)));
        if (n <= 0) break;
        got += n;
    }
    data_close(s);
    if (got < count) console_printf("Warning: short tile map in '%.900s/tilemap', the rest is tile 0", folder);
    // Indices past the last tile are clamped to it. For example, with 3 tiles an entry of 9
    // becomes 2. With no tiles at all, every entry becomes 255.
    for (long i = 0; i < count; ++i) {
        if (t->tile_count == 0) t->tilemap[i] = 255;
        else if (t->tilemap[i] > t->tile_count - 1) t->tilemap[i] = (unsigned char)(t->tile_count - 1);
    }
    terrain_status_done("Loading tilemap");
    return 1;
}

// The dirty bitmaps hold one bit per vertex. The normal image, 3 bytes per vertex, exists only
// when the terrain shader is on, and each vertex is filled through vertex_normal_bytes.
static void build_vertex_images(terrain_field *t)
{
    const long count = (long)t->grid_dim * t->grid_dim;
    t->vertex_dirty = (unsigned char *)zeroed((std::size_t)bit_bytes(count));
    if (!t->terrain_shader) return;
    t->normal_image = (unsigned char *)alloc_or_die((std::size_t)(3 * count));
    t->normal_dirty = (unsigned char *)zeroed((std::size_t)bit_bytes(count));
    terrain_status_reset("Creating terrain normals");
    for (int z = 0; z < t->grid_dim; ++z)
        for (int x = 0; x < t->grid_dim; ++x)
            vertex_normal_bytes(t, x, z, t->normal_image + 3 * ((long)z * t->grid_dim + x));
    terrain_status_done("Creating terrain normals");
}

// Gives the smallest power of two at least the remaining cells plus a 128-cell margin, capped at
// 512. For example, 256 cells from cell 0 want 384 and get 512, while 512 cells from cell 384 want
// 256 and get 256.
static int block_edge(int cells, int first_cell)
{
    int want = cells - first_cell + 128, edge = 1;
    while (edge < want && edge < 512) edge <<= 1;
    return edge;
}

// Low-detail colour blocks (texture modes 2 and 3): the per-vertex colours of 384-cell squares
// with a 64-cell margin, the shading source of GPU composition.
static void build_colour_blocks(terrain_field *t)
{
    if (t->texture_mode != 2 && t->texture_mode != 3) return;
    terrain_status_reset("Creating low detail textures");
    const int cells = 1 << (t->lod_depth + 1);
    // This is the number of 384-cell blocks per side, rounded up. 256 cells give (2 + 2) / 3 = 1,
    // and 4096 cells give (32 + 2) / 3 = 11.
    t->block_count = ((cells / 128) + 2) / 3;
    const int n = t->block_count;
    t->block_color_textures = (int *)zeroed(sizeof(int) * n * n);
    t->block_dirty = (unsigned char *)zeroed((std::size_t)bit_bytes((long)n * n));
    if (terrain_settings.debug_level >= 1)
        kubl_log_printf("%dx%d low detail textures needed for %dx%d field\n", n, n, t->grid_dim, t->grid_dim);
    int edge_x = 512;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            terrain_status_spin("Creating low detail textures");
            edge_x = block_edge(cells, 384 * c);
            int edge_z = block_edge(cells, 384 * r);
            // Rendering starts 64 cells before the block's first cell, so the margin lies on both
            // sides. It uses the shared pixel buffer, which terrain_load allocates before this
            // runs.
            terrain_render_block(t, t->pixel_buffer, 384 * c - 64, 384 * r - 64, edge_x, edge_z);
            t->block_color_textures[r * n + c] = terrain_texture_upload_rgb(t->pixel_buffer, edge_x, edge_z);
        }
    // The inverse is taken from edge_x as the final loop step left it.
    t->inv_block_texture_size = 1.0f / (float)edge_x;
    memset(t->block_dirty, 0, (std::size_t)bit_bytes((long)n * n));
    t->next_block = 0;
    terrain_status_done("Creating low detail textures");
}

static void load_decal_image(terrain_field *t, decal *d, const char *name)
{
    if (t->texture_mode == 1) {
        unsigned char *pixels = nullptr;
        if (terrain_image_load(name, &pixels, &d->width, &d->height)) d->pixels = (int *)pixels;
        return;
    }
    d->color_texture = terrain_texture_load(name);
    const char *dot = strrchr(name, '.');
    if (!t->terrain_shader || !dot) return;
    int *maps[2] = { &d->normal_texture, &d->specular_texture };
    static const char *const endings[2][2] = { {"_tnorm.png", "_tnorm.ppm"}, {"_tspec.png", "_tspec.ppm"} };
    // Misses are kept quiet while the optional maps are looked for, and the previous setting is
    // restored afterwards.
    const int quiet = texture_quiet_misses(1);
    for (int m = 0; m < 2; ++m)
        for (int e = 0; e < 2 && !*maps[m]; ++e)
            if (char *map = name_replace_suffix(name, dot, endings[m][e])) {
                *maps[m] = terrain_texture_load(map);
                mem_free(map);
            }
    texture_quiet_misses(quiet);
}

// The decals file is optional. Each record line may hold several decals, read one after another
// from start. A damaged line is kept as written, tagged with the index of the next decal, so a
// save puts it back in the same place. The lookup grid is rebuilt from every decal at the end.
void terrain_load_decals(terrain_field *t, const char *folder)
{
    data_stream *s = terrain_open_file(folder, "decals", "rb", 0);
    if (!s) return;
    terrain_status_reset("Loading decals");
    growable_array_init(&t->decals, sizeof(decal));
    for (growable_array &a : t->decal_grid) growable_array_init(&a, sizeof(int));
    for (growable_array &a : t->decal_work) growable_array_init(&a, sizeof(int));
    // The name buffer holds 1024 bytes, and %1023s leaves room for the terminator.
    static char name[1024];
    record_line line = {};
    int damaged = 0;
    while (record_line_next(s, &line)) {
        data_stream *l = record_line_open(&line);
        int start = 0, more = 1;
        while (more) {
            decal d;
            memset(&d, 0, sizeof d);
            // The %n fields give the position just after the name and the position after the
            // whitespace that follows it. They are used to check that the record ends whole and to
            // step to the next decal on the line.
            int end = -1, next = -1;
            // A non-finite number counts as damage: saved as "inf" it would not read back.
            const int sound = l && !line.too_long &&
                              data_scanf(l, " [ %f %f ] %f %f %f %1023s%n %n", &d.x, &d.z, &d.angle, &d.size1,
                                         &d.size2, name, &end, &next) == 6 &&
                              record_line_ends_whole(&line, start, end) && std::isfinite(d.x) &&
                              std::isfinite(d.z) && std::isfinite(d.angle) && std::isfinite(d.size1) &&
                              std::isfinite(d.size2);
            if (!sound) {
                // Only the first four damaged records are logged one by one; a total is logged
                // after the loop.
                if (++damaged <= 4)
                    kubl_log_printf("decals: record %d (line %d) is damaged and left out; a save keeps it as written\n",
                                    line.record, line.line_number);
                kept_lines_add_rest(&t->decals_kept, t->decals.count, &line, start);
                break;
            }
            terrain_status_spin("Loading decals");
            d.sin_angle = std::sin(d.angle);
            d.cos_angle = std::cos(d.angle);
            load_decal_image(t, &d, name);
            // Kept even when its image did not load: the composer skips it, and a save keeps it.
            size_t n = strlen(name);
            d.name = (char *)alloc_or_die(n + 1);
            memcpy(d.name, name, n + 1);
            // When the append fails, the copied name is freed and the decal is dropped.
            if (!growable_array_append(&t->decals, &d)) mem_free(d.name);
            more = record_line_step(&line, &start, next);
        }
        data_close(l);
    }
    if (damaged > 4) kubl_log_printf("decals: %d damaged records left out in all\n", damaged);
    record_line_free(&line);
    data_close(s);
    for (growable_array &a : t->decal_grid) a.count = 0;
    for (int i = 0; i < t->decals.count; ++i) decal_grid_insert(t, i);
    terrain_status_done("Loading decals");
}

// Saves write into search folder 0 only; that is where an interrupted one is put right.
static void recover_interrupted_save(const char *folder)
{
    if (folder[0] == '@' && (!search_folder(0) || path_climbs(folder + 1))) return;
    char real[512];
    if (file_save_path(folder, real, sizeof real)) ground_set_recover(real);
}

// The steps run in a fixed order. Heights set the grid size that every later file is checked
// against, the pixel buffer and texture mode must exist before shading flags and colour blocks,
// and decals come last. Any failing step frees the whole record and returns 0, leaving the reason
// in terrain_load_problem. Decals never fail the load.
int terrain_load(terrain_field *t, const char *folder, int texture_mode)
{
    terrain_free(t);
    g_load_problem[0] = 0;
    g_png_width = g_png_height = 0;
    recover_interrupted_save(folder);
    // The folder is copied, truncated to the record's buffer if need be; terrain_save later writes
    // back to it.
    snprintf(t->folder, sizeof t->folder, "%s", folder);
    if (!load_heights(t, folder)) {
        terrain_free(t);
        return 0;
    }
    t->pixel_buffer = (unsigned char *)alloc_or_die(TERRAIN_PIXEL_BUFFER_BYTES);
    choose_texture_mode(t, texture_mode);
    // This depends on the mode that choose_texture_mode chose, so it must follow that call.
    t->terrain_shader = terrain_settings.terrain_shader && track_lighting.dynamic_lighting &&
                        (t->texture_mode == 2 || t->texture_mode == 3);
    if (!load_shading(t, folder) || !load_shadows(t, folder)) {
        terrain_free(t);
        return 0;
    }
    log_texture_memory("before ground tiles loaded");
    if (!load_tiles(t, folder)) {
        terrain_free(t);
        return 0;
    }
    build_vertex_images(t);
    build_colour_blocks(t);
    log_texture_memory("after low detail ground textures");
    terrain_create_lod_textures(t);
    terrain_load_decals(t, folder);
    return 1;
}

// ---- saving ----

struct save_file {
    const char *name;
    file_save file;
    data_stream *stream;
    int ok;
};

// The file goes to "<name>.saving" beside its target; the set is renamed into place together.
static data_stream *begin_file(save_file *f, const char *folder, const char *name)
{
    f->name = name;
    f->stream = file_save_begin(&f->file, join(folder, name).c_str(), ".saving");
    f->ok = f->stream != nullptr;
    if (!f->stream) console_printf("Can't open '%.950s'", name);
    return f->stream;
}

// Returns 0 for a file never begun, and clears the stream so a second call also returns 0. Any
// failure removes the temporary file or lets file_save_close report it, and prints a console
// message.
static int end_file(save_file *f)
{
    if (!f->stream) return 0;
    f->stream = nullptr;
    if (!f->ok) {
        // A short write already failed: no need to flush what follows it.
        data_close(f->file.stream);
        f->file.stream = nullptr;
        unlink(f->file.temp);
    } else if (!file_save_close(&f->file)) {
        f->ok = 0;
    }
    if (!f->ok) console_printf("Can't write '%.950s'", f->name);
    return f->ok;
}

// Writes in pieces of at most 1 MiB and stops after the first short write.
static void write_bytes(save_file *f, const void *bytes, long count)
{
    const unsigned char *p = (const unsigned char *)bytes;
    while (count > 0 && f->ok) {
        int n = count > (1 << 20) ? (1 << 20) : (int)count;
        if (data_write(f->stream, p, n) != n) f->ok = 0;
        p += n;
        count -= n;
    }
}

// Recomputes the range from the current heights, so the samples span the full 16-bit range, and
// stores it back in the record. For example, heights from 2 to 6 turn 4 into sample 32768. The
// header is always written with min not above max.
static int write_header_and_heights(terrain_field *t, save_file *hf, save_file *png, const char *folder,
                                    std::uint16_t *samples)
{
    const long count = (long)t->grid_dim * t->grid_dim;
    float min = t->heights[0], max = t->heights[0];
    for (long i = 1; i < count; ++i) {
        if (t->heights[i] < min) min = t->heights[i];
        if (t->heights[i] > max) max = t->heights[i];
    }
    t->height_min = min;
    t->height_max = max;
    for (long i = 0; i < count; ++i) samples[i] = terrain_quantise_height(t->heights[i], min, max);

    if (!begin_file(hf, folder, "terrain.hf")) return 0;
    if (data_printf(hf->stream, "%d %f %f %f\n", t->lod_depth, t->cell_size, min, max) < 0) hf->ok = 0;
    if (!terrain_png_writer_available()) {
        // Without a PNG writer the heights follow the header as raw little-endian samples.
        data_putc(hf->stream, ':');
        unsigned char chunk[65536];
        for (long i = 0; i < count;) {
            int n = 0;
            // Fills the chunk two bytes per sample until it is full or the samples run out.
            for (; n < (int)sizeof chunk && i < count; n += 2, ++i) {
                chunk[n] = (unsigned char)(samples[i] & 0xFF);
                chunk[n + 1] = (unsigned char)(samples[i] >> 8);
            }
            write_bytes(hf, chunk, n);
        }
    }
    if (!end_file(hf)) return 0;

    // The picture is written straight to "<path>.saving", not through a stream. png->ok alone
    // marks it for the commit.
    if (!terrain_png_writer_available()) return 1;
    png->name = "terrain.png";
    png->stream = nullptr;
    png->ok = 0;
    char path[sizeof png->file.path];
    // When the real path cannot be resolved, png->ok stays 0 and the save fails.
    if (file_save_path(join(folder, "terrain.png").c_str(), path, sizeof path)) {
        snprintf(png->file.temp, sizeof png->file.temp, "%s.saving", path);
        png->ok = terrain_write_png_grey16(png->file.temp, samples, t->grid_dim, t->grid_dim);
    }
    if (!png->ok) console_print("Can't open 'terrain.png'");
    return png->ok;
}

// Writes a binary PPM of grid_dim squared pixels. With doubled set, each byte is doubled and
// clamped at 255, reversing the halving done on load.
static int write_shading(terrain_field *t, save_file *f, const char *folder, const char *name, int doubled)
{
    if (!begin_file(f, folder, name)) return 0;
    data_printf(f->stream, "P6\n%d %d\n255\n", t->grid_dim, t->grid_dim);
    const long bytes = 3L * t->grid_dim * t->grid_dim;
    unsigned char chunk[65536];
    for (long i = 0; i < bytes;) {
        int n = 0;
        for (; n < (int)sizeof chunk && i < bytes; ++n, ++i) {
            int v = doubled ? t->shading[i] * 2 : t->shading[i];
            chunk[n] = (unsigned char)(v > 255 ? 255 : v);
        }
        write_bytes(f, chunk, n);
    }
    return end_file(f);
}

// A damaged line kept from loading is written before the decal it preceded, and those after the
// last decal are written once the loop ends. A decal without a stored name falls back to the name
// of its loaded image and is skipped if it has none. A failed line sets the result to 0, but
// writing goes on.
int terrain_write_decals(const terrain_field *t, data_stream *s)
{
    int ok = 1;
    for (int i = 0; i < t->decals.count; ++i) {
        kept_lines_write(&t->decals_kept, s, i, 0);
        const decal &d = ((const decal *)t->decals.items)[i];
        const char *name = d.name;
        if (!name) name = t->texture_mode == 1 ? terrain_image_name(d.pixels) : terrain_texture_name(d.color_texture);
        if (!name) continue;
        if (data_printf(s, "[%f %f] %f %f %f %s\n", d.x, d.z, d.angle, d.size1, d.size2, name) < 0) ok = 0;
    }
    kept_lines_write(&t->decals_kept, s, t->decals.count, 1);
    return ok;
}

static int write_decals(terrain_field *t, save_file *f, const char *folder)
{
    if (!begin_file(f, folder, "decals")) return 0;
    if (!terrain_write_decals(t, f->stream)) f->ok = 0;
    return end_file(f);
}

int terrain_save(terrain_field *t)
{
    // A record with no heights has nothing loaded and is not saved.
    if (!t->heights) return 0;
    const char *folder = t->folder;
    // In the order of ground_set_names, the order the commit renames them.
    enum { PNG, SHADING, SHADINGX2, TILEMAP, DECALS, HF, FILES };
    static_assert((int)FILES == (int)GROUND_SET_FILES, "one save file per ground set file");
    save_file files[FILES];
    for (save_file &f : files) { f.name = nullptr; f.stream = nullptr; f.ok = 0; }

    char real_folder[512];
    if (!file_save_path(folder, real_folder, sizeof real_folder)) {
        console_printf("Can't open '%.950s'", "terrain.hf");
        return 0;
    }
    ground_set_recover(real_folder);   // what an interrupted earlier save left

    // The samples are needed only by the header, raw and PNG writing, which all finish before the
    // buffer is freed.
    std::uint16_t *samples = (std::uint16_t *)alloc_or_die(sizeof(std::uint16_t) * t->grid_dim * t->grid_dim);
    int ok = write_header_and_heights(t, &files[HF], &files[PNG], folder, samples);
    mem_free(samples);
    if (ok) {
        // Runs before the shading is written, so the files carry what it leaves in t->shading.
        terrain_update_shading(t);
        ok = write_shading(t, &files[SHADING], folder, "shading.ppm", 1) &&
             write_shading(t, &files[SHADINGX2], folder, "shadingx2.ppm", 0);
    }
    // The else branch also takes an earlier failure, keeping ok at 0.
    if (ok && begin_file(&files[TILEMAP], folder, "tilemap")) {
        write_bytes(&files[TILEMAP], t->tilemap, 1L << (2 * t->lod_depth));
        ok = end_file(&files[TILEMAP]);
    } else {
        ok = 0;
    }
    // A damaged line too long to keep: "decals" stays as it was rather than lose it.
    if (ok && t->decals.items && !t->decals_kept.lost) ok = write_decals(t, &files[DECALS], folder);

    // When everything succeeded, bit i marks file i for the commit's renames. Otherwise each
    // temporary file that was written is removed. A file never begun, such as decals when there
    // are none, is left out of the mask, and its old copy stays as it was.
    int written = 0;
    for (int i = 0; i < FILES; ++i) {
        if (!files[i].name || !files[i].ok) continue;
        if (ok) written |= 1 << i;
        else unlink(files[i].file.temp);
    }
    if (!ok) return 0;
    if (!ground_set_commit(real_folder, written)) {
        console_printf("Can't write '%.950s'", "terrain.hf");
        return 0;
    }
    return 1;
}
