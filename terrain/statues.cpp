// Statues and billboards: adding, seating on the ground, reading and writing their files.
#include "terrain/statues.h"
#include "terrain/field.h"
#include "terrain/record_lines.h"
#include "terrain/track_files.h"
#include "terrain/track_load.h"
#include "shell/loading.h"
#include "graphics/model.h"
#include "graphics/texture.h"
#include "shell/globals.h"
#include "data/console.h"
#include "data/mem.h"
#include "data/shape.h"
#include "data/stream.h"
#include "platform/log.h"
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

// Every billboard and statue of the track, in the order added; the saves write those from
// first_own_billboard and first_own_statue on.
growable_array billboards;
growable_array statues;

static unsigned        default_texture(const char *name) { return texture_load(name); }

// The game's own loaders; track_resources_set swaps in others, and a null table puts these back.
static const track_resource_loaders game_loaders = {default_texture, model_load, shape_load_instance};
static const track_resource_loaders *g_loaders = &game_loaders;

void track_resources_set(const track_resource_loaders *loaders)
{
    g_loaders = loaders ? loaders : &game_loaders;
}

unsigned track_texture_load(const char *name) { return g_loaders->texture(name); }

// Null stays null; otherwise a zero-terminated copy that the object owns.
static char *copy_name(const char *name)
{
    if (!name) return nullptr;
    std::size_t n = strlen(name);
    char *out = (char *)alloc_or_die(n + 1);
    memcpy(out, name, n + 1);
    return out;
}

// Ground height under (x, z) for seating objects, 0 with no field or no heights.
static float ground_height(float x, float z)
{
    const terrain_field *t = terrain_ptr;
    return t && t->heights ? terrain_height_at(t, x, z) : 0.0f;   // no ground loaded: over zero
}

// billboard_sort_space holds two ints per billboard, which billboard_add appends.
void track_objects_init(void)
{
    growable_array_init(&billboards, sizeof(billboard));
    growable_array_init(&statues, sizeof(statue));
    growable_array_init(&billboard_sort_space, sizeof(int));
}

// Frees the names each object owns and each statue's shape before the arrays themselves.
void track_objects_free(void)
{
    billboard *b = (billboard *)billboards.items;
    for (int i = 0; b && i < billboards.count; ++i) mem_free(b[i].name);
    statue *s = (statue *)statues.items;
    for (int i = 0; s && i < statues.count; ++i) {
        mem_free(s[i].shape);
        mem_free(s[i].model_name);
        mem_free(s[i].texture_name);
        mem_free(s[i].shape_name);
    }
    growable_array_free(&billboards);
    growable_array_free(&statues);
    kept_lines_free(&billboards_kept);
    kept_lines_free(&statues_kept);
    growable_array_free(&billboard_sort_space);
}

// ---- billboards ----

// "#RRGGBB#" in front of a texture name tints the billboard; 1 when name starts with one.
static int colour_prefix(const char *name, unsigned char rgb[3])
{
    // Needs '#', six hex digits and '#' before at least one more byte: "#ff8000#tree.png" gives
    // 255, 128, 0, and billboard_add then skips the 8 prefix bytes to "tree.png".
    if (strlen(name) <= 7 || name[0] != '#' || name[7] != '#') return 0;
    for (int i = 1; i < 7; ++i)
        if (!isxdigit((unsigned char)name[i])) return 0;
    unsigned value = 0;
    if (sscanf(name, "#%x#", &value) != 1) return 0;
    rgb[0] = (unsigned char)(value >> 16);
    rgb[1] = (unsigned char)(value >> 8);
    rgb[2] = (unsigned char)value;
    return 1;
}

// Colour defaults to opaque white; y is the ground height plus height_offset, and height_offset is
// kept for saving and reseating; width_fraction is 0 for a zero height. The sort space grows by
// two on every call, whether or not the billboard is appended.
int billboard_add(float x, float height_offset, float z, float width, float height, const char *texture_name)
{
    billboard b = {};
    b.color[0] = b.color[1] = b.color[2] = b.color[3] = 255;
    if (texture_name && colour_prefix(texture_name, b.color)) texture_name += 8;
    b.texture = texture_name ? track_texture_load(texture_name) : 0;
    b.x = x;
    b.y = ground_height(x, z) + height_offset;
    b.z = z;
    b.width = width;
    b.height_offset = height_offset;
    b.height = height;
    b.width_fraction = height != 0 ? width / height : 0;
    b.name = copy_name(texture_name);
    static const int zeros[2] = {0, 0};
    growable_array_append(&billboard_sort_space, &zeros[0]);
    growable_array_append(&billboard_sort_space, &zeros[1]);
    if (!growable_array_append(&billboards, &b)) mem_free(b.name);
    return billboards.count - 1;
}

static int all_finite(const float *v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return 0;
    return 1;
}

kept_lines billboards_kept, statues_kept;

// Log lines for the first few damaged records of a file, then one for how many in all.
static const int damage_lines_max = 4;

// damaged is counted before the call, so from the fifth damaged record on nothing is logged here
// and note_damaged_total reports the total.
static void note_damaged(const char *file_name, const char *what, const record_line *line, int damaged)
{
    if (damaged <= damage_lines_max)
        kubl_log_printf("%.300s: %s record %d (line %d) is damaged and left out; a save keeps it as written\n",
                        file_name, what, line->record, line->line_number);
}

static void note_damaged_total(const char *file_name, const char *what, int damaged)
{
    if (damaged > damage_lines_max)
        kubl_log_printf("%.300s: %d damaged %s records left out in all\n", file_name, damaged, what);
}

// Each line may hold several "[x offset z] width height name" records; the first damaged one ends
// the line, and it and the rest of the line are kept with good, the count of records read so far,
// so a save puts them back in place. A line with one good record and then a damaged one keeps the
// second from its start offset with before = 1.
void billboards_load(const char *file_name)
{
    kept_lines_free(&billboards_kept);
    data_stream *s = data_open(file_name, "rb");
    if (!s) return;
    loading_status_reset("Loading billboards");
    char name[1024];
    record_line line = {};
    int good = 0, damaged = 0;
    while (record_line_next(s, &line)) {
        loading_status_spin("Loading billboards");
        data_stream *l = record_line_open(&line);
        int start = 0, more = 1;
        while (more) {
            float v[5];
            int end = -1, next = -1;
            // Sound only when the line opened as a stream, was read whole, gave all six fields,
            // ended its name at white space and holds finite numbers.
            const int sound = l && !line.too_long &&
                              data_scanf(l, " [ %f %f %f ] %f %f %1023s%n %n", &v[0], &v[1], &v[2], &v[3], &v[4], name,
                                         &end, &next) == 6 &&
                              record_line_ends_whole(&line, start, end) && all_finite(v, 5);
            if (!sound) {
                note_damaged(file_name, "billboard", &line, ++damaged);
                kept_lines_add_rest(&billboards_kept, good, &line, start);
                break;
            }
            billboard_add(v[0], v[1], v[2], v[3], v[4], name);
            ++good;
            more = record_line_step(&line, &start, next);
        }
        data_close(l);
    }
    note_damaged_total(file_name, "billboard", damaged);
    record_line_free(&line);
    loading_status_done("Loading billboards");
    data_close(s);
}

// A file with a damaged line too long to keep is not written over: that would lose the line.
static int kept_whole(const kept_lines *kept, const char *file)
{
    if (!kept->lost) return 0;
    char line[200];
    snprintf(line, sizeof line, "Kept '%s' as it was: a damaged line in it is too long to keep (mend it by hand)", file);
    console_print(line);
    return 1;
}

int billboards_save(void)
{
    if (kept_whole(&billboards_kept, "billboards")) return 1;
    track_save save;
    data_stream *s = track_save_begin(&save, "billboards");
    if (!s) {
        console_print("Can't open 'billboards'\n");
        return 0;
    }
    const billboard *b = (const billboard *)billboards.items;
    // Billboards before first_own_billboard are not written; kept lines are placed by index
    // counted from it.
    const int first = first_own_billboard < 0 ? 0 : first_own_billboard;
    for (int i = first; i < billboards.count; ++i) {
        kept_lines_write(&billboards_kept, s, i - first, 0);
        // A billboard without a name writes nothing, though kept lines before its index still go
        // out.
        if (!b[i].name) continue;
        data_printf(s, "[%f %f %f] %f %f ", b[i].x, b[i].height_offset, b[i].z, b[i].width, b[i].height);
        // The colour prefix is written back only for a tint other than white, in the form
        // colour_prefix reads.
        if (b[i].color[0] == 255 && b[i].color[1] == 255 && b[i].color[2] == 255)
            data_printf(s, "%s\n", b[i].name);
        else
            data_printf(s, "#%02x%02x%02x#%s\n", b[i].color[0], b[i].color[1], b[i].color[2], b[i].name);
    }
    // With last set, lines kept at or past the final index go after every billboard.
    kept_lines_write(&billboards_kept, s, billboards.count - first, 1);
    if (!track_save_commit(&save)) {
        console_print("Can't write 'billboards'\n");
        return 0;
    }
    return 1;
}

// ---- statues ----

unsigned texture_load_with_suffix(const char *name, const char *ending, const char *replacement)
{
    std::size_t n = strlen(name), e = strlen(ending), r = strlen(replacement);
    if (n < e || strcmp(name + n - e, ending)) return 0;
    char buffer[2100];
    if (n - e + r >= sizeof buffer) return 0;
    memcpy(buffer, name, n - e);
    memcpy(buffer + n - e, replacement, r + 1);
    return track_texture_load(buffer);
}

static int ends_with(const char *name, const char *tail)
{
    std::size_t n = strlen(name), t = strlen(tail);
    return n >= t && !strcmp(name + n - t, tail);
}

// A normal or specular map beside the texture ("_norm" or "_spec" in kind), else beside the
// model.
static unsigned companion_map(const char *texture_name, const char *model_name, const char *kind)
{
    // A "-repeat" texture is cut at its last '-' and keeps the repeat: "wall-repeat.png" with
    // "_norm" tries "wall_norm-repeat.seq", ".png" and ".ppm" in that order; others are cut at the
    // last '.'. The first that loads wins, and misses are quiet, with the previous setting
    // restored after.
    const int repeat = ends_with(texture_name, "-repeat.png") || ends_with(texture_name, "-repeat.ppm") ||
                       ends_with(texture_name, "-repeat.seq");
    const char *cut = strrchr(texture_name, repeat ? '-' : '.');
    if (!cut) return 0;
    static const char *const plain[] = {".seq", ".png", ".ppm"};
    static const char *const repeating[] = {"-repeat.seq", "-repeat.png", "-repeat.ppm"};
    char suffix[32];
    unsigned id = 0;
    const int quiet = texture_quiet_misses(1);
    for (int i = 0; i < 3 && !id; ++i) {
        snprintf(suffix, sizeof suffix, "%s%s", kind, repeat ? repeating[i] : plain[i]);
        id = texture_load_with_suffix(texture_name, cut, suffix);
    }
    // Beside the model, the part after its last '.' is swapped for the kind and each plain ending
    // in turn.
    const char *dot = strrchr(model_name, '.');
    for (int i = 0; i < 3 && !id && dot; ++i) {
        snprintf(suffix, sizeof suffix, "%s%s", kind, plain[i]);
        id = texture_load_with_suffix(model_name, dot, suffix);
    }
    texture_quiet_misses(quiet);
    return id;
}

static int g_missing_shapes = -1;   // statues naming a missing shape in this load; -1 outside one

// Angles below 3.25, NaN among them, give 0; from 3.25 up the value is 2^angle, so 4 gives 16, and
// object_terrain_orientation stands such a statue upright.
static float turn_value_of(float angle)
{
    if (!(angle >= 3.25f)) return 0.0f;
    // 2^128 and more overflow a float; the largest finite one still means "upright".
    float v = std::exp2(angle);
    return v < FLT_MAX ? v : FLT_MAX;
}

// The texture loads only with a model, and the normal and specular maps only when shaders are in
// use; y and orientation come from the ground at (x, z). On a failed append the statue's owned
// memory is freed.
int statue_add(float x, float height_offset, float z, float angle, const char *model_name,
               const char *texture_name, const char *shape_name)
{
    statue s = {};
    s.turn_value = turn_value_of(angle);
    if (model_name) s.model = g_loaders->model(model_name);
    if (s.model && texture_name) {
        s.texture = track_texture_load(texture_name);
        if (g_render.use_shader) {
            s.normal_texture = companion_map(texture_name, model_name, "_norm");
            s.specular_texture = companion_map(texture_name, model_name, "_spec");
        }
    }
    if (shape_name) {
        s.shape = g_loaders->shape(shape_name);
        // While a file loads, the first few are named and the rest counted (statues_load says
        // how many); a statue placed by hand is always named.
        if (!s.shape && (g_missing_shapes < 0 || ++g_missing_shapes <= damage_lines_max)) {
            char line[1000];
            snprintf(line, sizeof line, "Warning: missing shape file %.900s", shape_name);
            console_print(line);
        }
    }
    s.x = x;
    s.z = z;
    s.height_offset = height_offset;
    s.angle = angle;
    s.y = ground_height(x, z) + height_offset;
    object_terrain_orientation(s.orientation, x, z, angle);
    s.last_hit_tick = 0;
    s.model_name = copy_name(model_name);
    s.texture_name = copy_name(texture_name);
    s.shape_name = copy_name(shape_name);
    if (!growable_array_append(&statues, &s)) {
        mem_free(s.shape);
        mem_free(s.model_name);
        mem_free(s.texture_name);
        mem_free(s.shape_name);
    }
    return statues.count - 1;
}

// Puts the statue back on the ground after a height change, from its kept offset and angle.
void statue_reseat(statue *s)
{
    s->y = ground_height(s->x, s->z) + s->height_offset;
    object_terrain_orientation(s->orientation, s->x, s->z, s->angle);
}

void statues_load(const char *file_name)
{
    kept_lines_free(&statues_kept);
    data_stream *s = data_open(file_name, "rb");
    if (!s) return;
    loading_status_reset("Loading statues");
    char names[3][1024];
    record_line line = {};
    int good = 0, damaged = 0;
    // Zero starts the counting of missing shapes in statue_add, until the -1 below.
    g_missing_shapes = 0;
    while (record_line_next(s, &line)) {
        loading_status_spin("Loading statues");
        data_stream *l = record_line_open(&line);
        int start = 0, more = 1;
        while (more) {
            float v[4];
            int end = -1, next = -1;
            const int sound = l && !line.too_long &&
                              data_scanf(l, " [ %f %f %f ] %f %1023s %1023s %1023s%n %n", &v[0], &v[1], &v[2], &v[3],
                                         names[0], names[1], names[2], &end, &next) == 7 &&
                              record_line_ends_whole(&line, start, end) && all_finite(v, 4);
            if (!sound) {
                note_damaged(file_name, "statue", &line, ++damaged);
                kept_lines_add_rest(&statues_kept, good, &line, start);
                break;
            }
            const char *given[3];
            // The word "null" stands for no name, as statues_save writes it.
            for (int i = 0; i < 3; ++i) given[i] = strcmp(names[i], "null") ? names[i] : nullptr;
            statue_add(v[0], v[1], v[2], v[3], given[0], given[1], given[2]);
            ++good;
            more = record_line_step(&line, &start, next);
        }
        data_close(l);
    }
    note_damaged_total(file_name, "statue", damaged);
    // Past the named ones, one line gives the total of statues naming missing shapes.
    if (g_missing_shapes > damage_lines_max) {
        char total[400];
        snprintf(total, sizeof total, "Warning: %d statues of %.300s name missing shape files in all", g_missing_shapes,
                 file_name);
        console_print(total);
    }
    g_missing_shapes = -1;
    record_line_free(&line);
    loading_status_done("Loading statues");
    data_close(s);
}

static const char *or_null(const char *name) { return name ? name : "null"; }

int statues_save(void)
{
    if (kept_whole(&statues_kept, "statues")) return 1;
    track_save save;
    data_stream *s = track_save_begin(&save, "statues");
    if (!s) {
        console_print("Can't open 'statues'\n");
        return 0;
    }
    const statue *st = (const statue *)statues.items;
    // Statues before first_own_statue are not written; kept lines interleave by index counted from
    // it, and those past the end go last.
    const int first = first_own_statue < 0 ? 0 : first_own_statue;
    for (int i = first; i < statues.count; ++i) {
        kept_lines_write(&statues_kept, s, i - first, 0);
        // Absent names are written as "null" so each record keeps its three words.
        data_printf(s, "[%f %f %f] %f %s %s %s\n", st[i].x, st[i].height_offset, st[i].z, st[i].angle,
                    or_null(st[i].model_name), or_null(st[i].texture_name), or_null(st[i].shape_name));
    }
    kept_lines_write(&statues_kept, s, statues.count - first, 1);
    if (!track_save_commit(&save)) {
        console_print("Can't write 'statues'\n");
        return 0;
    }
    return 1;
}
