// Drawing text with the main font through vertex arrays, and rastering digits into images for
// number plates.
#include "graphics/font.h"
#include <GL/gl.h>
#include <cmath>
#include <cstring>

// Two triangles per quad over its corners 0 1 2 3; the same for every batch.
static const unsigned *glyph_indices(void)
{
    // Built on the first call and reused for every batch: quad q uses indices 6q..6q+5 over its
    // vertices 4q..4q+3, so the table covers a full batch of GLYPH_BATCH quads.
    static unsigned indices[GLYPH_BATCH * 6];
    static int ready;
    if (!ready) {
        for (unsigned q = 0; q < GLYPH_BATCH; ++q) {
            // Corners 0 1 2 and 0 2 3 are top left, bottom left, bottom right, then top left,
            // bottom right, top right, in the corner order glyph_batch lays out.
            static const unsigned corner[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; ++k) indices[q * 6 + k] = q * 4 + corner[k];
        }
        ready = 1;
    }
    return indices;
}

void draw_glyph_arrays(int count, const float *vertices, const float *texcoords,
                       const unsigned *indices, const float *colours)
{
    // Points the fixed-function arrays at the caller's buffers and turns the three client states
    // on only for this draw, leaving them off afterwards; count must not exceed the quads the
    // index array covers.
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
    glColorPointer(4, GL_FLOAT, 0, colours);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_INT, indices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

static void batch_draw(const glyph_batch *batch, void *)
{
    // The sink text_build_quads calls for each full batch and then for the remainder; the context
    // pointer is not used.
    draw_glyph_arrays(batch->count, batch->vertices, batch->texcoords, glyph_indices(), batch->colours);
}

static int only_blanks(const char *text)
{
    // Space and the control bytes from tab through carriage return count as blank; an empty text
    // is blank too, so nothing is drawn for it.
    for (; *text; ++text)
        if (!(*text == ' ' || (*text >= '\t' && *text <= '\r'))) return 0;
    return 1;
}

void draw_text(float r, float g, float b, float a, const char *text, int flags)
{
    const font *f = font_main();
    // Nothing is drawn for a null or blank text, or when the main font has no texture; past this
    // point blending and texturing stay enabled after the call.
    if (!text || only_blanks(text) || !f->texture) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, f->texture);
    glyph_batch batch;   // on the stack: text drawing allocates nothing
    text_build_quads(f, r, g, b, a, text, flags, &batch, batch_draw, nullptr);
}

void draw_text_color(float r, float g, float b, float a, const char *text)
{
    draw_text(r, g, b, a, text, TEXT_NORMAL);
}

void draw_text_shadowed(float r, float g, float b, float a, const char *text)
{
    glPushMatrix();
    // The shadow goes first so the text covers it: the same text in black at half the caller's
    // alpha, shifted 1/16 of a line height in x and minus that in y, drawn with TEXT_SHADOW_PASS
    // (shadow plus caller colour). The push and pop keep the shift out of the main pass.
    glTranslatef(1.0f / 16, -1.0f / 16, 0);
    draw_text(0, 0, 0, a / 2, text, TEXT_SHADOW_PASS);
    glPopMatrix();
    draw_text(r, g, b, a, text, TEXT_NORMAL);
}

void draw_text_centered(float r, float g, float b, float a, float left, float right, const char *text)
{
    glPushMatrix();
    // Centres the last line's width between left and right: left 2, right 12 and a width of 4
    // translate by 2 + (10 - 4) / 2 = 5.
    glTranslatef(left + (right - left - text_width(text)) / 2, 0, 0);
    draw_text(r, g, b, a, text, TEXT_NORMAL);
    glPopMatrix();
}

void draw_text_centered_shadowed(float r, float g, float b, float a, float left, float right,
                                 const char *text)
{
    glPushMatrix();
    glTranslatef(left + (right - left - text_width(text)) / 2, 0, 0);
    draw_text_shadowed(r, g, b, a, text);
    glPopMatrix();
}

void draw_text_right_shadowed(float r, float g, float b, float a, float right, const char *text)
{
    glPushMatrix();
    // Shifts left by the last line's width, so that line ends at right.
    glTranslatef(right - text_width(text), 0, 0);
    draw_text_shadowed(r, g, b, a, text);
    glPopMatrix();
}

// A glyph's cell in whole pixels of the font image. The rectangle holds x / width as a float,
// so the product is rounded back rather than truncated (47 / 100 * 100 is 46.99...).
struct pixel_cell {
    int x, y, w, h;
};

static pixel_cell cell_of(const font *f, unsigned char c)
{
    const float *r = f->rects[c];
    // Each edge is rounded on its own, so a cell's width is the difference of two rounded edges.
    int x0 = (int)std::lround(r[0] * f->width), x1 = (int)std::lround(r[2] * f->width);
    int y0 = (int)std::lround(r[1] * f->height), y1 = (int)std::lround(r[3] * f->height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Width is the sum of the glyph cells and height the tallest cell, in font pixels; escape
// sequences take no room, and characters outside the font add empty cells since their rectangles
// are all 0.
static void measure(const font *f, const char *text, int *width, int *height)
{
    *width = *height = 0;
    for (const char *p = text; *p;) {
        if (*p == 27) {
            p = text_skip_escape(p);
            continue;
        }
        pixel_cell cell = cell_of(f, (unsigned char)*p++);
        *width += cell.w;
        if (cell.h > *height) *height = cell.h;
    }
}

void text_raster_to_image(unsigned char *pixels, int width, int height, float r, float g, float b,
                          float a, const char *text)
{
    const font *f = font_numbers();
    // Only the digit fonts keep pixels; without them the image is left as it is.
    if (!f->pixels) return;
    int text_w, text_h;
    measure(f, text, &text_w, &text_h);
    // The condensed digits are used only when the text is wider than 9/8 of the image and that
    // font has pixels: a 64-pixel image switches above 72 pixels.
    if (text_w > width * 9 / 8 && font_numbers_condensed()->pixels) {
        f = font_numbers_condensed();
        measure(f, text, &text_w, &text_h);
    }
    const float colour[4] = {r, g, b, a};
    // Integer centring: 64 wide with a 40-pixel text starts at 32 - 20 = 12; a start left of 0 is
    // allowed and clipped pixel by pixel below.
    int x = width / 2 - text_w / 2;
    const int y = height / 2 - text_h / 2;
    for (const char *p = text; *p;) {
        if (*p == 27) {
            p = text_skip_escape(p);
            continue;
        }
        pixel_cell cell = cell_of(f, (unsigned char)*p++);
        for (int row = 0; row < cell.h; ++row) {
            int sy = cell.y + row, dy = y + row;
            // Rows and columns outside either the font image or the target are skipped; only the
            // first level of the font's chain is read.
            if (sy < 0 || sy >= f->height || dy < 0 || dy >= height) continue;
            for (int col = 0; col < cell.w; ++col) {
                int sx = cell.x + col, dx = x + col;
                if (sx < 0 || sx >= f->width || dx < 0 || dx >= width) continue;
                const unsigned char *s = f->pixels + ((std::size_t)sy * f->width + sx) * 4;
                unsigned char *d = pixels + ((std::size_t)dy * width + dx) * 4;
                // The blend weight is the glyph pixel's alpha times a; each of the four channels,
                // alpha included, becomes source times colour times k plus destination times 1 -
                // k, clamped to 0..255 and truncated.
                float k = s[3] / 255.0f * a;
                for (int ch = 0; ch < 4; ++ch) {
                    float v = 255 * (s[ch] / 255.0f * colour[ch] * k + d[ch] / 255.0f * (1 - k));
                    d[ch] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : (int)v);
                }
            }
        }
        // The pen moves by the cell's pixel width, with no spacing between glyphs.
        x += cell.w;
    }
}
