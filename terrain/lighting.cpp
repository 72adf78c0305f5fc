// The track's "lighting" file. One setting per line: a keyword ending at a space or tab, then
// its value. An unknown keyword (a blank line included: its keyword is the line break) ends the
// reading with one console message; what was read so far stays.
#include "terrain/lighting.h"
#include "terrain/surface.h"
#include "terrain/terrain_services.h"
#include "graphics/texture.h"
#include "data/console.h"
#include "data/stream.h"
#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

growable_array flare_sources;

static const char *const status_text = "Loading lighting";

static void reset_defaults(void)
{
    lighting_record &l = track_lighting;
    for (int c = 0; c < 3; ++c) {
        l.sun_vector[c] = 1.0f;
        l.sun_color[c] = 1.0f;
        l.ambient[c] = 0.5f;
        l.global_ambient[c] = 0.2f;
    }
    l.near_plane = 0.25f;
    l.far_plane = 5000.0f;
    l.dynamic_lighting = 0;
    l.sky_n = l.sky_e = l.sky_s = l.sky_w = l.sky_u = l.sky_env = 0;
    l.fog_density = 0.0f;
}

static void start_source(flare_source *f)
{
    memset(f, 0, sizeof *f);
    for (int e = 0; e < FLARE_ELEMENTS; ++e) {
        f->element_color[e][0] = f->element_color[e][1] = f->element_color[e][2] = 1.0f;
        f->element_size[e] = 1.0f;
    }
    f->is_direction = 1;
}

// A sun vector that cannot be normalised (zero, or not finite) points straight up.
static void normalise_sun(float v[3])
{
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!std::isfinite(len)) {
        float m = std::fmax(std::fabs(v[0]), std::fmax(std::fabs(v[1]), std::fabs(v[2])));
        if (std::isfinite(m) && m > 0.0f) {
            for (int c = 0; c < 3; ++c) v[c] /= m;
            len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        }
    }
    if (!(len > 0.0f) || !std::isfinite(len)) {
        v[0] = 0.0f;
        v[1] = 1.0f;
        v[2] = 0.0f;
        return;
    }
    float inv = 1.0f / len;
    for (int c = 0; c < 3; ++c) v[c] *= inv;
}

static int *sky_face(const char *keyword)
{
    lighting_record &l = track_lighting;
    if (!strcmp(keyword, "sky_n")) return &l.sky_n;
    if (!strcmp(keyword, "sky_e")) return &l.sky_e;
    if (!strcmp(keyword, "sky_s")) return &l.sky_s;
    if (!strcmp(keyword, "sky_w")) return &l.sky_w;
    if (!strcmp(keyword, "sky_u")) return &l.sky_u;
    if (!strcmp(keyword, "sky_env")) return &l.sky_env;
    return nullptr;
}

static float *vector_setting(const char *keyword)
{
    lighting_record &l = track_lighting;
    if (!strcmp(keyword, "sun_vector")) return l.sun_vector;
    if (!strcmp(keyword, "sun_color")) return l.sun_color;
    if (!strcmp(keyword, "ambient")) return l.ambient;
    if (!strcmp(keyword, "global_ambient")) return l.global_ambient;
    return nullptr;
}

// What each number may be. A light or flare colour beyond 4 only burns the frame white; a flare
// element's offset and size are in the half-heights of the view (1 reaches the frame's edge), so
// a size past 4 covers the whole frame; fog of density 1 hides everything past a few metres.
struct value_range { const char *what; float low, high; };
static const value_range sun_range = {"number", -1e6f, 1e6f};
static const value_range color_range = {"colour", 0.0f, 4.0f};
static const value_range flare_point_range = {"position", -1e7f, 1e7f};
static const value_range offset_range = {"offset", -8.0f, 8.0f};
static const value_range size_range = {"size", 0.0f, 4.0f};
static const value_range fog_range = {"density", 0.0f, 1.0f};

static int g_line;   // of the file, for the messages

// 1 when the value is within its range; otherwise names it with its line on the console.
static int within(const value_range &r, float value, const char *keyword)
{
    if (value >= r.low && value <= r.high) return 1;
    char message[300];
    snprintf(message, sizeof message, "lighting line %d: %.40s %s %g is outside %g to %g; the default is kept\n", g_line,
             keyword, r.what, (double)value, (double)r.low, (double)r.high);
    console_print(message);
    return 0;
}

// Reads a bracketed vector into v only when each of its numbers is within the range. A vector
// cut short keeps the numbers read before the fault, as the scan stores them.
static void read_vector(const char *value, float v[3], const value_range &r, const char *keyword)
{
    float got[3] = {v[0], v[1], v[2]};
    terrain_text_scan(value, " [ %f %f %f ] ", &got[0], &got[1], &got[2]);
    for (int c = 0; c < 3; ++c)
        if (!within(r, got[c], keyword)) return;
    for (int c = 0; c < 3; ++c) v[c] = got[c];
}

// Acts on one line; 0 when its keyword is unknown (reading stops).
static int apply_line(const char *keyword, const char *value, flare_source *source)
{
    lighting_record &l = track_lighting;
    if (float *v = vector_setting(keyword)) {
        read_vector(value, v, v == l.sun_vector ? sun_range : color_range, keyword);
    } else if (int *face = sky_face(keyword)) {
        *face = terrain_texture_load(value);
    } else if (!strcmp(keyword, "flare_element")) {
        float ox, oy, r, g, b, size;
        char name[1024];
        int got = terrain_text_scan(value, " [ %f %f ] [ %f %f %f ] %f %1023s", &ox, &oy, &r, &g, &b,
                                    &size, name);
        if (got == 7 && source->element_count < FLARE_ELEMENTS) {
            // A number out of its range keeps the element's default for it (offset 0, colour 1, size 1).
            int e = source->element_count++;
            if (within(offset_range, ox, keyword)) source->element_offset[e][0] = ox;
            if (within(offset_range, oy, keyword)) source->element_offset[e][1] = oy;
            if (within(color_range, r, keyword)) source->element_color[e][0] = r;
            if (within(color_range, g, keyword)) source->element_color[e][1] = g;
            if (within(color_range, b, keyword)) source->element_color[e][2] = b;
            if (within(size_range, size, keyword)) source->element_size[e] = size;
            source->element_texture[e] = terrain_texture_load(name);
        }
    } else if (!strcmp(keyword, "flare_point") || !strcmp(keyword, "flare_vector")) {
        read_vector(value, source->point, flare_point_range, keyword);
        source->is_direction = keyword[6] == 'v';
        growable_array_append(&flare_sources, source);   // dropped when the list cannot grow
        start_source(source);
    } else if (!strcmp(keyword, "fog")) {
        float r, g, b, density;
        if (terrain_text_scan(value, " [ %f %f %f ] %f ", &r, &g, &b, &density) == 4 &&
            within(color_range, r, keyword) && within(color_range, g, keyword) && within(color_range, b, keyword) &&
            within(fog_range, density, keyword)) {
            l.fog_color[0] = r;
            l.fog_color[1] = g;
            l.fog_color[2] = b;
            l.fog_density = density;
        }
    } else if (!strcmp(keyword, "dynamic_lighting")) {
        l.dynamic_lighting = atoi(value) > 0;
    } else if (!strcmp(keyword, "near_plane")) {
        terrain_text_scan(value, "%f", &l.near_plane);
    } else if (!strcmp(keyword, "far_plane")) {
        terrain_text_scan(value, "%f", &l.far_plane);
    } else {
        return 0;
    }
    return 1;
}

static void read_lines(data_stream *s)
{
    char line[1024];
    flare_source source;
    start_source(&source);
    int line_ended = 1;
    g_line = 0;
    for (;;) {
        terrain_status_spin(status_text);
        if (!data_gets(s, line, sizeof line)) break;
        if (line_ended) ++g_line;   // a line longer than the buffer comes in pieces
        line_ended = strchr(line, '\n') != nullptr;
        char *p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) continue;   // a last line of only blanks, without a line break
        char *keyword = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        char *value = p;
        if (*p) {
            *p = 0;
            value = p + 1;
            while (*value == ' ' || *value == '\t') ++value;
        }
        size_t n = strlen(value);
        while (n && strchr(" \t\r\n", value[n - 1])) value[--n] = 0;
        if (!apply_line(keyword, value, &source)) {
            char message[1100];
            snprintf(message, sizeof message, "Error reading lighting: Unknown identifier '%.950s'\n", keyword);
            console_print(message);
            break;
        }
    }
}

void lighting_free(void)
{
    growable_array_free(&flare_sources);
}

void lighting_load(const char *file_name)
{
    reset_defaults();
    lighting_free();
    growable_array_init(&flare_sources, sizeof(flare_source));

    data_stream *s = data_open(file_name, "rb");
    if (!s) return;
    terrain_status_reset(status_text);
    read_lines(s);

    lighting_record &l = track_lighting;
    if (l.near_plane < 1.0f / 1024.0f) l.near_plane = 1.0f / 1024.0f;
    else if (l.near_plane > 0.875f) l.near_plane = 0.875f;
    if (l.far_plane < l.near_plane) l.far_plane = l.near_plane;
    else if (l.far_plane > 1048576.0f) l.far_plane = 1048576.0f;
    normalise_sun(l.sun_vector);
    data_close(s);

    static const char *const defaults[5] = {
        "@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm", "@sky-u.ppm",
    };
    int *faces[5] = { &l.sky_n, &l.sky_e, &l.sky_s, &l.sky_w, &l.sky_u };
    // The game's own sky stands in for faces the track does not give; the game need not have
    // one, and the track named none of these, so their absence is no warning of the track's.
    const int quiet = texture_quiet_misses(1);
    for (int i = 0; i < 5; ++i)
        if (!*faces[i]) {
            terrain_status_spin(status_text);
            *faces[i] = terrain_texture_load(defaults[i]);
        }
    if (!l.sky_env) l.sky_env = terrain_texture_load("@sky-env.ppm");
    texture_quiet_misses(quiet);
    terrain_status_done(status_text);

    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, l.fog_density);
    glFogfv(GL_FOG_COLOR, l.fog_color);
}
