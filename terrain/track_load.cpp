// The track loader. The order of the steps is part of the contract: the ground seats every
// object, the flaggers read the gate count, the statue shapes follow the statues into the
// digest, and the savers write from the counts taken between the steps.
//
// The digest covers, in this order and as the data-file layer delivers them (decompressed):
// "terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo", "timing_gates",
// "statues", then each distinct statue shape file once. Not lighting, flaggers, billboards,
// decals, shading, shadows, the map or the cameras.
#include "terrain/track_load.h"
#include "terrain/track_cameras.h"
#include "terrain/field.h"
#include "terrain/flaggers.h"
#include "terrain/lighting.h"
#include "terrain/statues.h"
#include "terrain/terrain_io.h"
#include "terrain/terrain_services.h"
#include "terrain/timing_gates.h"
#include "terrain/track_files.h"
#include "shell/track_list.h"
#include "shell/config.h"
#include "shell/loading.h"
#include "graphics/missing_files.h"
#include "graphics/texture.h"
#include "shell/globals.h"
#include "data/console.h"
#include "data/mem.h"
#include "data/ripemd160.h"
#include "data/stream.h"
#include "platform/log.h"
#include <cstdio>
#include <cstring>

const char    *track_name;
const char    *track_long_name;
std::uint8_t   track_digest[20];
unsigned       track_map_texture;
int            first_own_billboard;
int            first_own_statue;
growable_array billboard_sort_space;

int texture_mode_by_choice(int choice)
{
    static const int modes[5] = {1, 2, 3, 2, 3};
    return choice >= 0 && choice < 5 ? modes[choice] : 2;
}

static const track_load_listener *g_listeners[TRACK_LOAD_LISTENERS_MAX];
static int g_listener_count;

int track_load_listen(const track_load_listener *listener)
{
    for (int i = 0; i < g_listener_count; ++i)
        if (g_listeners[i] == listener) return 1;
    if (g_listener_count == TRACK_LOAD_LISTENERS_MAX) return 0;
    g_listeners[g_listener_count++] = listener;
    return 1;
}

static char g_failure[1400];

const char *track_load_failure(void) { return g_failure; }

static void log_texture_memory(const char *after)
{
    if (g_options.debug_level)
        kubl_log_printf("%lu bytes texture memory used after %s\n", (unsigned long)render_stats.texture_bytes, after);
}

static void object_lists_init(void)
{
    track_objects_init();
    growable_array_init(&flaggers, sizeof(flagger));
    for (int i = 0; i < g_listener_count; ++i)
        if (g_listeners[i]->objects_init) g_listeners[i]->objects_init();
}

// Each distinct shape file of the statues once, in statue order.
static void digest_statue_shapes(ripemd160_ctx *ctx)
{
    const statue *s = (const statue *)statues.items;
    for (int i = 0; i < statues.count; ++i) {
        if (!s[i].shape || !s[i].shape_name) continue;
        int seen = 0;
        for (int j = 0; j < i && !seen; ++j)
            seen = s[j].shape && s[j].shape_name && !strcmp(s[j].shape_name, s[i].shape_name);
        if (seen) continue;
        data_stream *f = data_open(s[i].shape_name, "rb");
        if (!f) continue;
        unsigned char block[1024];
        for (int n; (n = data_read(f, block, sizeof block)) > 0;) ripemd160_update(ctx, block, (std::size_t)n);
        data_close(f);
    }
}

// The loading proper; load_track frames it with the window of missing texture and model files.
static int load_track_files(void)
{
    const int listed = track_list_find(track_name);
    track_long_name = listed >= 0 ? track_list.long_names[listed] : track_name;

    ripemd160_ctx digest;
    ripemd160_init(&digest);
    object_lists_init();

    loading_status_reset("Scanning");
    static const char *const ground_files[] = {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo"};
    for (const char *name : ground_files) {
        loading_status_spin("Scanning");
        track_file_digest(&digest, name);
    }
    loading_status_done("Scanning");

    char folder[1040], path[1040];
    snprintf(folder, sizeof folder, "@%s", track_name);
    if (g_options.debug_level) kubl_log_printf("Loading '%s'\n", folder);

    track_file_name(path, sizeof path, "lighting");
    lighting_load(path);
    // The player's options as they stand now: the first load comes before the first frame.
    terrain_settings_from_render();
    if (!terrain_load(terrain_ptr, folder, texture_mode_by_choice(setting_render_texture()))) {
        const char *why = terrain_load_problem();
        snprintf(g_failure, sizeof g_failure, "Track '%.300s' was not loaded%s%.1000s", track_long_name,
                 why[0] ? ": " : "", why);
        console_print(g_failure);
        track_name = nullptr;
        track_long_name = nullptr;
        return 0;
    }
    log_texture_memory("hf creation");

    track_file_digest(&digest, "timing_gates");
    track_file_name(path, sizeof path, "timing_gates");
    timing_gates_load(path);

    for (int i = 0; i < TRACK_PARTICLE_BILLBOARDS; ++i) {
        const int billboard = billboard_add(0, 0, 0, 1, 1, nullptr);
        for (int k = 0; k < g_listener_count; ++k)
            if (g_listeners[k]->particle_billboard) g_listeners[k]->particle_billboard(i, billboard);
    }

    loading_status_reset("Loading flaggers");
    track_file_name(path, sizeof path, "flaggers");
    flaggers_load(path);
    loading_status_done("Loading flaggers");
    log_texture_memory("flagger creation");

    first_own_statue = statues.count;
    first_own_billboard = billboards.count;

    track_file_name(path, sizeof path, "billboards");
    billboards_load(path);
    log_texture_memory("billboard creation");

    track_file_digest(&digest, "statues");
    track_file_name(path, sizeof path, "statues");
    statues_load(path);

    loading_status_reset("Loading map");
    log_texture_memory("statue creation");
    // A track need not have a map; one that names a missing picture through a link still says so.
    track_file_name(path, sizeof path, "map.png");
    const int quiet = texture_quiet_misses(1);
    track_map_texture = track_texture_load(path);
    texture_quiet_misses(quiet);
    loading_status_done("Loading map");

    for (int i = 0; i < g_listener_count; ++i)
        if (g_listeners[i]->loaded) g_listeners[i]->loaded();

    digest_statue_shapes(&digest);
    ripemd160_final(&digest);

    track_file_name(path, sizeof path, "cameras");
    cameras_load(path);
    memcpy(track_digest, digest.digest, sizeof track_digest);
    return 1;
}

int load_track(void)
{
    g_failure[0] = 0;
    if (!track_name) return 0;
    // Every texture and model the track names is asked for inside this window: a track naming
    // thousands of missing files gets a few names and one total, not a line each.
    char what[400];
    snprintf(what, sizeof what, "track '%.300s'", track_name);
    missing_files_open();
    const int loaded = load_track_files();
    missing_files_close(what);
    return loaded;
}

void free_track(void)
{
    kubl_log_printf("Deallocating track\n");
    for (int i = g_listener_count - 1; i >= 0; --i)
        if (g_listeners[i]->released) g_listeners[i]->released();
    timing_gates_free();
    lighting_free();
    track_objects_free();
    growable_array_free(&flaggers);
    terrain_free(terrain_ptr);
    kubl_log_printf("Finished deallocating track\n");
}
