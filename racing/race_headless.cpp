/*
 * Runs a race with no window: the loaders return no textures, models or plates but load collision
 * shapes as the game does, the environment names the home and game folders, and ODE gets a world
 * for each bike. race_headless_open takes these in order and selects the track; reset_race then
 * starts a race; race_headless_close gives them back, the track first, then the world and the
 * folders. race_world_open and race_world_close also stand alone.
 */
#include "racing/race_headless.h"

#include <ode/ode.h>

#include <cstdlib>

#include "bike/bike.h"
#include "bike/bike_create.h"
#include "bike/bike_worlds.h"
#include "data/file_index.h"
#include "data/mem.h"
#include "data/paths.h"
#include "data/shape.h"
#include "platform/game_constants.h"
#include "platform/worker_pool.h"
#include "racing/race.h"
#include "shell/race_clock.h"
#include "shell/rider_slots.h"
#include "shell/run_records.h"
#include "shell/setup.h"
#include "shell/track_list.h"
#include "terrain/statues.h"
#include "terrain/track_load.h"

namespace {

unsigned no_texture(const char *) { return 0; }
km_model *no_model(const char *) { return nullptr; }
const char *no_info(unsigned) { return nullptr; }
unsigned no_plate(const char *, const unsigned char *, const unsigned char *) { return 0; }
void no_plate_delete(unsigned) {}
// Pairs with shape_load_instance as the bike loaders' way to free a shape.
void free_shape(shape *s) { mem_free(s); }

}   // namespace

const track_resource_loaders race_headless_tracks = {no_texture, no_model, shape_load_instance};
const bike_resource_loaders race_headless_bikes = {no_texture, no_info, no_plate, no_plate_delete,
                                                   shape_load_instance, free_shape};

void race_world_open(void)
{
    // ODE is initialised before any world or joint group is made; race_world_close ends with
    // dCloseODE after destroying them.
    dInitODE2(0);
    physics_world = dWorldCreate();
    dWorldSetGravity(physics_world, 0, -GRAVITY_FPS2, 0);
    contact_group = dJointGroupCreate(0);
    // Each bike in a world of its own, the worlds stepped side by side (bike/bike_worlds.h).
    bike_worlds_apart = 1;
}

void race_world_close(void)
{
    for (int slot = 0; slot < RIDER_SLOTS; ++slot) {
        if (bike_slot_table[slot]) bike_destroy(bike_slot_table[slot]);
        bike_slot_table[slot] = nullptr;
    }
    bike_resources_set(nullptr);
    if (contact_group) dJointGroupDestroy(contact_group);
    if (physics_world) dWorldDestroy(physics_world);
    contact_group = nullptr;
    physics_world = nullptr;
    bike_worlds_apart = 0;
    race_threads_set(1);
    worker_pool_stop();
    dCloseODE();
}

int race_headless_open(const race_headless_terms &terms)
{
    setenv("XDG_DATA_HOME", terms.home, 1);
    setenv("RL_HOME", terms.game, 1);
    // The folders are set first, then the cached search folders and file index are dropped so none
    // built over earlier folders remains.
    search_folders_free();
    data_files_free();
    track_resources_set(&race_headless_tracks);
    bike_resources_set(&race_headless_bikes);
    setup_init();
    race_world_open();
    race_threads_set(terms.threads);
    net_socket = -1;
    tick_count = terms.first_tick;
    track_name = nullptr;
    // Seeded after the world opens so each run with the same seed shuffles the solver rows alike.
    dRandSetSeed(terms.solver_seed);
    // No tracks found gives 0, an unknown track -1; either way race_headless_close must still be
    // called.
    if (scan_tracks() < 1) return RACE_HEADLESS_NO_TRACKS;
    return track_choice_select(terms.track) ? RACE_HEADLESS_OPEN : RACE_HEADLESS_NO_SUCH_TRACK;
}

void race_headless_close(void)
{
    // The track and the track list go with the race: left behind, whoever sets up next starts
    // its own lists over them and loses them.
    if (track_name) free_track();
    track_name = nullptr;
    track_list_free();
    race_world_close();
    lines_free();
    // The variables go before the caches are freed once more, so nothing is left pointing at this
    // race's folders.
    unsetenv("XDG_DATA_HOME");
    unsetenv("RL_HOME");
    search_folders_free();
    data_files_free();
}
