#include "racing/headless_race.h"

#include <cstdlib>
#include <string>

#include "bike/bike_create.h"
#include "fixtures/fixtures.h"
#include "platform/game_constants.h"

namespace {

shape *no_shape(const char *) { return nullptr; }
void no_shape_free(shape *) {}

bike_resource_loaders bare_bikes(void)
{
    bike_resource_loaders loaders = race_headless_bikes;
    loaders.shape_load = no_shape;
    loaders.shape_free = no_shape_free;
    return loaders;
}

}   // namespace

const bike_resource_loaders race_bare_bikes = bare_bikes();

int headless_race_open(const char *track, const char *home_tag, std::string *home)
{
    const std::string folder = fixture_temp_dir(home_tag), game = fixture_game_dir();
    if (home) *home = folder;
    race_headless_terms terms;
    terms.home = folder.c_str();
    terms.game = game.c_str();
    terms.track = track;
    // The races of these tests may be run with their worlds on several threads (the thread
    // sanitizer's run sets it); each race is the same at any count.
    if (const char *threads = getenv("RL_RACE_THREADS")) terms.threads = atoi(threads);
    return race_headless_open(terms) == RACE_HEADLESS_OPEN;
}

void headless_race_close(void)
{
    race_headless_close();
}
