// Where the ground meets the rest of the game: its render settings, the loading screen's status
// lines, and textures and image files forwarded to their modules.
#include "terrain/terrain_services.h"
#include "graphics/glcaps.h"
#include "graphics/render_options.h"
#include "graphics/image.h"
#include "graphics/png.h"
#include "graphics/texture.h"
#include "shell/loading.h"
#include "platform/command_line.h"

// Defaults in force until terrain_settings_from_render first runs: tolerance 0.125, 256-texel
// ground textures, mipmaps and vertex arrays on, the shader and framebuffer objects off.
terrain_render_settings terrain_settings = {
    0.125f,   // lod_tolerance: 0.125 / ground detail 1
    0,        // ground_texture_detail
    256,      // ground_texture_size
    1,        // ground_mipmaps
    0,        // terrain_shader
    0,        // framebuffer_objects
    0,        // debug_level
    1,        // vertex_arrays
};

void terrain_settings_from_render(void)
{
    // A detail of zero or below (or NaN, which fails the test) falls back to 0.125, so the
    // tolerance is always positive when the option is unset.
    terrain_settings.lod_tolerance = g_render.terrain_detail > 0 ? g_render.terrain_detail : 0.125f;
    terrain_settings.ground_texture_detail = g_render.ground_texture_detail;
    // A size of 0 or below falls back to 256 texels.
    terrain_settings.ground_texture_size = g_render.ground_texture_size > 0 ? g_render.ground_texture_size : 256;
    terrain_settings.ground_mipmaps = g_render.ground_mipmaps;
    terrain_settings.terrain_shader = g_render.terrain_shader;
    terrain_settings.framebuffer_objects = gl_caps.framebuffer_object;
    terrain_settings.debug_level = g_options.debug_level;
    // The command-line switch turns vertex arrays off, so its flag is inverted here.
    terrain_settings.vertex_arrays = !g_options.novertexarrays;
}

void terrain_status_reset(const char *text) { loading_status_reset(text); }
void terrain_status_spin(const char *text) { loading_status_spin(text); }
void terrain_status_done(const char *text) { loading_status_done(text); }

int terrain_texture_load(const char *name) { return (int)texture_load(name); }

const char *terrain_texture_name(int texture)
{
    int index = -1;
    // Texture 0 means none and gives a null name without a lookup; index only receives the table
    // position, which is not used here.
    return texture ? texture_find_by_id((unsigned)texture, &index) : nullptr;
}

// A plain texture without mip levels (the low-detail colour blocks).
int terrain_texture_upload_rgb(const unsigned char *pixels, int width, int height)
{
    // Three bytes per pixel, no mip levels.
    return (int)texture_upload_nomip(pixels, width, height, 3);
}

void terrain_texture_delete(int texture)
{
    texture_delete((unsigned)texture);
}

int terrain_image_load(const char *name, unsigned char **pixels, int *width, int *height)
{
    return image_load_by_name(name, pixels, width, height);
}

const char *terrain_image_name(const void *pixels)
{
    int index = -1;
    // Null pixels give a null name without searching the image table.
    return pixels ? image_find_by_pixels((const unsigned char *)pixels, &index) : nullptr;
}

unsigned long terrain_texture_memory(void) { return render_stats.texture_bytes; }

int terrain_framebuffer_create(void)
{
    // Without the extension's entry point no framebuffer is made, and 0 is returned; GL never
    // hands out 0 as a framebuffer name, so 0 stands for none either way.
    if (!gl_ext.glGenFramebuffersEXT) return 0;
    GLuint fb = 0;
    gl_ext.glGenFramebuffersEXT(1, &fb);
    return (int)fb;
}

void terrain_framebuffer_delete(int framebuffer)
{
    GLuint fb = (GLuint)framebuffer;
    // Framebuffer 0, or a missing extension, deletes nothing.
    if (fb && gl_ext.glDeleteFramebuffersEXT) gl_ext.glDeleteFramebuffersEXT(1, &fb);
}

int terrain_read_rgb_image(data_stream *s, unsigned char **pixels, int *width, int *height)
{
    return image_read_rgb(s, pixels, width, height);
}

int terrain_read_grey_image(data_stream *s, unsigned char **pixels, int *width, int *height)
{
    return image_read_pgm(s, pixels, width, height);
}

int terrain_read_png_grey16(const char *name, std::uint16_t **samples, int *width, int *height)
{
    return image_read_png_grey16(name, samples, width, height);
}

int terrain_write_png_grey16(const char *name, const std::uint16_t *samples, int width, int height)
{
    return image_write_png_grey16(name, samples, width, height);
}

// The PNG writer is always present here, so saves write heights to "terrain.png" rather than after
// the ':' in "terrain.hf".
int terrain_png_writer_available(void) { return 1; }
