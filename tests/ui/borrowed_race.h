// tests/ui/borrowed_race.h — the race's globals as a drawing test found them, put back when the
// test ends. The overlays' tests fill the rider slots, standings and lap with riders of their own,
// while the scene's tests keep a race of the game's in them for the whole run.
#pragma once
#include "racing/race.h"
#include "racing/standings.h"
#include "terrain/timing_gates.h"
#include "terrain/track_load.h"
#include <algorithm>

struct borrowed_race {
    bike          *slots[RIDER_SLOTS];
    standings_entry kept_standings[RIDER_SLOTS], kept_results[RIDER_SLOTS];
    int            count = standings_count, final = results_final;
    int           *lap = lap_list;
    int            first = first_lap_count, per_lap = normal_lap_count;
    const char    *name = track_name;
    int            start = race_start_tick, laps = race_laps;

    borrowed_race()
    {
        std::copy(bike_slot_table, bike_slot_table + RIDER_SLOTS, slots);
        std::copy(standings, standings + RIDER_SLOTS, kept_standings);
        std::copy(results, results + RIDER_SLOTS, kept_results);
    }
    ~borrowed_race()
    {
        std::copy(slots, slots + RIDER_SLOTS, bike_slot_table);
        std::copy(kept_standings, kept_standings + RIDER_SLOTS, standings);
        std::copy(kept_results, kept_results + RIDER_SLOTS, results);
        standings_count = count;
        results_final = final;
        lap_list = lap;
        first_lap_count = first;
        normal_lap_count = per_lap;
        track_name = name;
        race_start_tick = start;
        race_laps = laps;
    }
    borrowed_race(const borrowed_race &) = delete;
    borrowed_race &operator=(const borrowed_race &) = delete;
};
