// racing/race_headless.h — a race with no window, as the race report, the tests and the
// benchmarks run one: no pictures, models or number plates; collision shapes as the game loads
// them; the game's physics world with a world for each bike; the home and game folders the
// caller names.
#pragma once

struct bike_resource_loaders;
struct track_resource_loaders;

struct race_headless_terms {
    const char *home = nullptr;    // the home folder: the race's results and learned lines go there
    const char *game = nullptr;    // the game's own folder: its tracks, bikes and shapes
    const char *track = nullptr;   // by name or path, as --track takes it
    int      threads = 1;          // the physics threads (race_threads_set; 0 chooses from the cores)
    unsigned solver_seed = 1;      // ODE's own generator, which shuffles the solver's rows
    int      first_tick = 0;       // tick_count before the first reset: the robots' order comes from it
};

enum { RACE_HEADLESS_NO_SUCH_TRACK = -1, RACE_HEADLESS_NO_TRACKS = 0, RACE_HEADLESS_OPEN = 1 };
// The folders, the loaders, the settings at their defaults, the world and the track chosen, with
// the race offline. Whatever it returns, race_headless_close lets go of what it took; a race
// starts with reset_race.
int  race_headless_open(const race_headless_terms &terms);
// Bikes, lines, the world and the folders, let go of in the order they were taken.
void race_headless_close(void);

// The game's ODE world, with the race's gravity, and its empty contact group, as start-up makes
// it; also for headless races that choose their own folders and loaders.
void race_world_open(void);
// The bikes in the rider slots, the bike loaders, the contact group, the world, the worker pool
// and ODE let go of.
void race_world_close(void);

// The loaders race_headless_open sets.
extern const track_resource_loaders race_headless_tracks;
extern const bike_resource_loaders race_headless_bikes;
