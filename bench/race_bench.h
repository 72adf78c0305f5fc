// bench/race_bench.h — the race benchmarks' setting: the generated default track of the build
// (beside the game), set up as every headless race is (racing/race_headless.h), and a race
// reset onto it.
#pragma once
#include "bench_game.h"
#include "bench_temp.h"

#include <cstdlib>
#include <string>

#include "racing/race.h"
#include "racing/race_headless.h"

namespace race_bench {

// Once per process: the world, the resources, the track list with the default track chosen.
// 0 when the build has no generated default track.
inline int open(void)
{
    static int opened = -1;
    if (opened >= 0) return opened;
    char home[] = "/tmp/rl_bench_race_XXXXXX";
    if (!bench_mkdtemp(home)) abort();
    const std::string game = bench_game_folder();
    race_headless_terms terms;
    terms.home = home;
    terms.game = game.c_str();
    terms.track = "ridgeback";
    opened = race_headless_open(terms) == RACE_HEADLESS_OPEN;
    return opened;
}

// A race of the player alone, or with replayed riders in the slots after him.
inline int reset(int replayed)
{
    static int codes[RIDER_SLOTS];
    for (int i = 0; i < RIDER_SLOTS; ++i)
        codes[i] = i == 0 ? PARTICIPANT_PLAYER : i <= replayed ? PARTICIPANT_REMOTE : PARTICIPANT_EMPTY;
    return reset_race(codes, {.laps = 3});
}

}   // namespace race_bench
