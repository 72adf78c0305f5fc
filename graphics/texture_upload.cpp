// Turning mip chains into OpenGL textures: power-of-two fitting, detail levels, the
// redundant-detail test, wrap, filters, border colour and compression.
#include "graphics/texture.h"
#include "graphics/font.h"
#include "graphics/glcaps.h"
#include "graphics/image.h"
#include "data/console.h"
#include "data/mem.h"
#include <GL/gl.h>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

// Only texture_bytes is added to here, once for each uploaded level.
render_stats_record render_stats;

// By texture name; names stay small, and one past this is simply never opaque.
static std::vector<unsigned char> g_opaque;
// Caps how far g_opaque may grow; a name at or above this is never recorded, so texture_is_opaque
// reports 0 for it.
static const unsigned opaque_name_limit = 1u << 20;

void texture_opaque_note(unsigned id, int opaque)
{
    // Name 0 is never a texture, so it is ignored.
    if (!id || id >= opaque_name_limit) return;
    if (id >= g_opaque.size()) {
        // An entry the table lacks already reads as 0, so clearing one never grows the vector.
        if (!opaque) return;
        g_opaque.resize(id + 1, 0);
    }
    g_opaque[id] = (unsigned char)opaque;
}

int texture_is_opaque(unsigned id) { return id < g_opaque.size() && g_opaque[id]; }

void texture_delete(unsigned id)
{
    if (!id) return;
    // The flag is cleared first because OpenGL may hand this name to another texture, which must
    // not inherit the old flag.
    texture_opaque_note(id, 0);
    GLuint name = id;
    glDeleteTextures(1, &name);
}

// Reads the fourth byte of each texel, so it is called only for 4-channel levels.
static int alpha_full(const unsigned char *pixels, std::size_t texels)
{
    for (std::size_t i = 0; i < texels; ++i)
        if (pixels[i * 4 + 3] != 255) return 0;
    return 1;
}

static int is_power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Largest power of two not above n: 300 gives 256 and 256 stays 256. n of 1 or less gives 1.
static int power_of_two_not_above(int n)
{
    int p = 1;
    while (p <= n / 2) p *= 2;
    return p;
}

// Strictly below n: 256 gives 128, 300 gives 256, and 2 or less gives 1.
static int power_of_two_below(int n) { return n <= 2 ? 1 : power_of_two_not_above(n - 1); }

// A new chain of new_w x new_h sampled nearest from level 0 of pixels.
static unsigned char *resample_nearest(const unsigned char *pixels, int width, int height,
                                       int channels, int new_w, int new_h)
{
    // Sized for the whole mip chain; only level 0 is sampled here, and image_build_mips fills the
    // rest from it.
    unsigned char *out = (unsigned char *)alloc_or_die(image_chain_bytes(new_w, new_h, channels));
    unsigned char *o = out;
    for (int y = 0; y < new_h; ++y) {
        // The long long product keeps y * height from overflowing int. With height 300 and new_h
        // 256, row 255 reads source row 255 * 300 / 256 = 298.
        const unsigned char *row = pixels + (std::size_t)(y * (long long)height / new_h) * width * channels;
        for (int x = 0; x < new_w; ++x, o += channels)
            memcpy(o, row + (std::size_t)(x * (long long)width / new_w) * channels, channels);
    }
    image_build_mips(out, new_w, new_h, channels, 0);
    return out;
}

// Edge colour of an RGB picture: the fullest bin of an 8 x 8 x 8 histogram over the top and
// bottom rows and the left and right columns (corners counted twice).
static void edge_colour(const unsigned char *pixels, int width, int height, float out[4])
{
    static int bins[512];
    memset(bins, 0, sizeof bins);
    auto count = [&](int x, int y) {
        const unsigned char *p = pixels + ((std::size_t)y * width + x) * 3;
        // Each channel maps to 0-7 by * 7 / 255, so 0-36 give 0 and only 255 reaches 7. (255, 128,
        // 0) lands in bin 7 * 64 + 3 * 8 + 0 = 472.
        bins[(p[0] * 7 / 255) * 64 + (p[1] * 7 / 255) * 8 + p[2] * 7 / 255]++;
    };
    for (int x = 0; x < width; ++x) { count(x, 0); count(x, height - 1); }
    for (int y = 0; y < height; ++y) { count(0, y); count(width - 1, y); }
    // On a tie the lower bin index wins.
    int best = 0;
    for (int i = 1; i < 512; ++i)
        if (bins[i] > bins[best]) best = i;
    // Bin 472 decodes to 7/7, 3/7 and 0/7, which is 1.0, about 0.43 and 0.
    out[0] = (best / 64) / 7.0f;
    out[1] = (best / 8 % 8) / 7.0f;
    out[2] = (best % 8) / 7.0f;
    out[3] = 0;
}

// When non-null, texture_upload_gl returns its result and makes no OpenGL call, so no opacity is
// noted either.
static texture_upload_fn g_upload_stand_in;

void texture_set_upload(texture_upload_fn upload) { g_upload_stand_in = upload; }

unsigned texture_upload_gl(const unsigned char *pixels, int width, int height, int channels, int options)
{
    if (g_upload_stand_in) return g_upload_stand_in(pixels, width, height, channels, options);
    GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
    GLenum internal = format;
    // Compression is requested only when TEXTURE_COMPRESS is set and the GL major version is above
    // 1.
    int compress = (options & TEXTURE_COMPRESS) && gl_caps.major > 1;
    if (compress) internal = channels == 4 ? GL_COMPRESSED_RGBA : GL_COMPRESSED_RGB;

    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, options & TEXTURE_REPEAT_S ? GL_REPEAT : GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, options & TEXTURE_REPEAT_T ? GL_REPEAT : GL_CLAMP);
    // Drains up to 32 pending errors, so that the check after the edge-clamp calls sees only what
    // those calls raised.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {}
    if (!(options & TEXTURE_REPEAT_S)) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    if (!(options & TEXTURE_REPEAT_T)) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A driver that rejects GL_CLAMP_TO_EDGE leaves the GL_CLAMP set above on the clamped axes.
    int no_edge_clamp = glGetError() != GL_NO_ERROR;
    // Without edge clamping a magnified edge mixes in the border, whose alpha is 0.
    int opaque = !no_edge_clamp || ((options & TEXTURE_REPEAT_S) && (options & TEXTURE_REPEAT_T));
    // Without edge clamping, sampling is nearest; with it, sampling is linear within a level and
    // nearest between levels.
    GLint min_filter = no_edge_clamp ? (options & TEXTURE_NO_MIPS ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                     : (options & TEXTURE_NO_MIPS ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    float border[4] = {0, 0, 0, 0};
    // Only RGB pictures get their edge colour as the border; RGBA keeps transparent black. The
    // border alpha is 0 in both cases.
    if (channels == 3) edge_colour(pixels, width, height, border);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);

    // Our chains have no row padding, whatever the frame code left the unpack alignment at.
    GLint alignment = 4;
    // The old alignment is restored after the loop. An RGB row 2 texels wide is 6 bytes, which an
    // alignment of 4 would misread as padded to 8.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int w = width, h = height;
    // Levels lie back to back in the chain. Each pass uploads one level and then steps past its
    // bytes to the next.
    for (int level = 0;; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, (GLint)internal, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
        // Only RGBA is scanned, because RGB has no alpha. Once a level fails, later levels are not
        // scanned.
        if (opaque && channels == 4) opaque = alpha_full(pixels, (std::size_t)w * h);
        unsigned bytes = (unsigned)w * h * channels;
        if (compress) {
            // A driver may keep a generic compressed format uncompressed; then it has no
            // compressed size to report.
            GLint compressed = 0, size = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED, &compressed);
            if (compressed) {
                glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
                bytes = (unsigned)size;
            }
        }
        render_stats.texture_bytes += bytes;
        // TEXTURE_NO_MIPS uploads level 0 alone. Otherwise the loop stops after the 1 x 1 level.
        if ((options & TEXTURE_NO_MIPS) || (w == 1 && h == 1)) break;
        pixels += (std::size_t)w * h * channels;
        image_next_level(&w, &h);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The opacity is recorded under the new name for texture_is_opaque.
    texture_opaque_note(id, opaque);
    return id;
}

unsigned texture_upload(const unsigned char *pixels, int width, int height, int channels)
{
    return texture_upload_gl(pixels, width, height, channels, 0);
}

unsigned texture_upload_nomip(const unsigned char *pixels, int width, int height, int channels)
{
    return texture_upload_gl(pixels, width, height, channels, TEXTURE_NO_MIPS);
}

// 1 when every pixel of the level is within 4 of its prediction from the next level: weights
// 3/4 and 1/4 towards the nearer of two neighbouring texels, horizontally and then vertically.
static int next_level_reproduces(const unsigned char *level, int width, int height, int channels)
{
    // The caller ensures that a next level follows this one in memory.
    const unsigned char *next = level + (std::size_t)width * height * channels;
    int nw = width, nh = height;
    image_next_level(&nw, &nh);
    for (int y = 0; y < height; ++y) {
        // Picks the two next-level rows around y. Row 0 gets (0, 0), so edges clamp. Row 3 gets
        // rows 1 and 2 and, being odd, weights row 1 by 3/4.
        int top = (y + 1) / 2 - 1 < 0 ? 0 : (y + 1) / 2 - 1;
        int bottom = (y + 1) / 2 < nh - 1 ? (y + 1) / 2 : nh - 1;
        for (int x = 0; x < width; ++x) {
            int left = (x + 1) / 2 - 1 < 0 ? 0 : (x + 1) / 2 - 1;
            int right = (x + 1) / 2 < nw - 1 ? (x + 1) / 2 : nw - 1;
            const unsigned char *tl = next + ((std::size_t)top * nw + left) * channels;
            const unsigned char *tr = next + ((std::size_t)top * nw + right) * channels;
            const unsigned char *bl = next + ((std::size_t)bottom * nw + left) * channels;
            const unsigned char *br = next + ((std::size_t)bottom * nw + right) * channels;
            const unsigned char *p = level + ((std::size_t)y * width + x) * channels;
            for (int c = 0; c < channels; ++c) {
                int upper = x & 1 ? (3 * tl[c] + tr[c]) >> 2 : (tl[c] + 3 * tr[c]) >> 2;
                int lower = x & 1 ? (3 * bl[c] + br[c]) >> 2 : (bl[c] + 3 * br[c]) >> 2;
                int guess = y & 1 ? (3 * upper + lower) >> 2 : (upper + 3 * lower) >> 2;
                int diff = p[c] - guess;
                // One channel of one texel off by more than 4 rejects the whole level.
                if (diff > 4 || diff < -4) return 0;
            }
        }
    }
    return 1;
}

unsigned texture_prepare(const unsigned char *pixels, int width, int height, int channels,
                         int levels_to_drop, int options, const char *name)
{
    // When only one side is off, both still go below: 256 x 300 becomes 128 x 256. The recursion
    // then sees powers of two and reaches the code below once.
    if (!is_power_of_two(width) || !is_power_of_two(height)) {
        int nw = power_of_two_below(width), nh = power_of_two_below(height);
        unsigned char *fitted = resample_nearest(pixels, width, height, channels, nw, nh);
        unsigned id = texture_prepare(fitted, nw, nh, channels, levels_to_drop, options, name);
        // Only the fitted copy is freed; the caller's pixels stay theirs.
        mem_free(fitted);
        return id;
    }
    int w = width, h = height;
    // Detail drops stop as soon as either side is 128 or less, so such a texture is never reduced
    // for detail.
    for (; levels_to_drop > 0 && w > 128 && h > 128; --levels_to_drop) {
        pixels += (std::size_t)w * h * channels;
        image_next_level(&w, &h);
    }
    // entry_w and entry_h are the size this call received, before detail drops.
    int entry_w = width, entry_h = height, skipped = 0;
    // Skipping continues while either side exceeds 16, so a level no larger than 16 x 16 is always
    // uploaded.
    while ((w > 16 || h > 16) && next_level_reproduces(pixels, w, h, channels)) {
        pixels += (std::size_t)w * h * channels;
        image_next_level(&w, &h);
        skipped++;
    }
    // The console line is printed only for skipped redundant levels, not for detail drops alone.
    if (skipped && name) {
        char line[160];
        // %.64s bounds the name so the line fits the buffer.
        snprintf(line, sizeof line, "%.64s reduced to %dx%d (originally %dx%d)", name, w, h, entry_w, entry_h);
        console_print(line);
    }
    return texture_upload_gl(pixels, w, h, channels, options);
}

void image_fit_levels(unsigned char **pixels, int *width, int *height, int channels,
                      int pixel_limit, int levels_to_drop)
{
    int w = *width, h = *height;
    if (!is_power_of_two(w) || !is_power_of_two(h)) {
        // Unlike texture_prepare, sides that are already powers of two stay as they are. 300 x 200
        // becomes 256 x 128.
        int nw = power_of_two_not_above(w), nh = power_of_two_not_above(h);
        unsigned char *fitted = resample_nearest(*pixels, w, h, channels, nw, nh);
        mem_free(*pixels);
        *pixels = fitted;
        w = nw;
        h = nh;
    }
    // A pixel_limit of 0 or less means no limit.
    long long limit = pixel_limit > 0 ? pixel_limit : LLONG_MAX;
    const unsigned char *base = *pixels;
    int skipped = 0;
    // A level of 16384 pixels or fewer, such as 128 x 128, is never dropped, even with drops still
    // requested or the limit exceeded.
    while ((levels_to_drop > 0 || (long long)w * h > limit) && (long long)w * h > 16384) {
        base += (std::size_t)w * h * channels;
        image_next_level(&w, &h);
        if (levels_to_drop > 0) levels_to_drop--;
        skipped++;
    }
    // The remaining tail of the chain is copied to a fresh buffer so that *pixels starts at the
    // new level 0 and can be freed normally.
    if (skipped) {
        std::size_t bytes = image_chain_bytes(w, h, channels);
        unsigned char *copy = (unsigned char *)alloc_or_die(bytes);
        memcpy(copy, base, bytes);
        mem_free(*pixels);
        *pixels = copy;
    }
    *width = w;
    *height = h;
}

unsigned texture_from_text(const char *text, int width, int height,
                           const unsigned char *colour_full, const unsigned char *colour_zero)
{
    // Sizes image_size_ok rejects yield 0, the same as a failed texture.
    if (!image_size_ok(width, height)) return 0;
    unsigned char *pixels = (unsigned char *)alloc_or_die(image_chain_bytes(width, height, 4));
    std::size_t area = (std::size_t)width * height;
    // The plate starts white and fully transparent.
    for (std::size_t i = 0; i < area; ++i) {
        unsigned char *p = pixels + i * 4;
        p[0] = p[1] = p[2] = 255;
        p[3] = 0;
    }
    // Black digits: level 0 keeps 255 where there is no text, so colour_zero colours the digits.
    text_raster_to_image(pixels, width, height, 0, 0, 0, 1, text);
    // Channel 255 becomes colour_full and 0 becomes colour_zero. With red 0 and 200, a channel of
    // 128 gives 0 + 200 * 128 / 255, which is 100. Alpha is left as it is.
    for (std::size_t i = 0; i < area; ++i)
        for (int c = 0; c < 3; ++c) {
            unsigned char *p = pixels + i * 4 + c;
            *p = (unsigned char)(int)(colour_zero[c] + (colour_full[c] - colour_zero[c]) * (*p / 255.0f));
        }
    // The mips are built from the coloured level 0 before any edge is cleared.
    image_build_mips(pixels, width, height, 4, 0);
    // The edge of every level stays transparent so the plate does not bleed when filtered.
    unsigned char *level = pixels;
    int w = width, h = height;
    // The 2 x 2 and 1 x 1 levels are all edge, so they end up fully transparent.
    for (;;) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (y == 0 || y == h - 1 || x == 0 || x == w - 1) {
                    unsigned char *p = level + ((std::size_t)y * w + x) * 4;
                    p[0] = p[1] = p[2] = 255;
                    p[3] = 0;
                }
        if (w == 1 && h == 1) break;
        level += (std::size_t)w * h * 4;
        image_next_level(&w, &h);
    }
    // The edge alpha is 0, so the upload never marks this texture opaque. The options are 0, so it
    // clamps and is mipmapped.
    unsigned id = texture_upload_gl(pixels, width, height, 4, 0);
    mem_free(pixels);
    return id;
}
