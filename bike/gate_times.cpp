// The gate times a bike keeps for its race: lap, lap gate, lap time and finishing.
#include "bike/setters.h"
#include "bike/bike_record.h"
#include "shell/race_clock.h"
#include "shell/rider_slots.h"
#include "terrain/lap_gates.h"
#include "platform/log.h"
#include "platform/game_constants.h"
#include <cstring>

static int *times(bike *b) { return (int *)b->gate_times.items; }

void bike_record_gate_time(bike *b, int n, int at_tick)
{
    // A packet can name any gate: beyond 2^20 (1000 laps of 256 gates need 256,000) is refused.
    if (n < 0 || n >= BIKE_GATE_TIMES_MAX) return;
    static const int missing = -1;
    while (n >= b->gate_times.count)
        if (!growable_array_append(&b->gate_times, &missing)) break;
    if (n < b->gate_times.count) times(b)[n] = at_tick;
}

int bike_get_gate_time(bike *b, int n)
{
    return n >= 0 && n < b->gate_times.count ? times(b)[n] : -1;
}

void bike_set_gate_index(bike *b, int n)
{
    if (n < 0 || n >= BIKE_GATE_TIMES_MAX) return;
    if (n < b->gate_index) b->finished = 0;
    if (n < b->gate_times.count) b->gate_times.count = n;
    b->gate_index = n;
    b->mishap_flag = 0;
}

int bike_get_gate_index(bike *b) { return b->gate_index; }

static int current_lap(const bike *b, int first, int per_lap)
{
    return per_lap != 0 && b->gate_index >= first ? (b->gate_index - first) / per_lap + 1 : 0;
}

int bike_get_current_lap(bike *b)
{
    if (!race_track_loaded()) return 0;
    return current_lap(b, race_first_lap_gates(), race_gates_per_lap());
}

int bike_get_lap_gate(bike *b)
{
    if (!race_track_loaded()) return 0;
    const int first = race_first_lap_gates(), per_lap = race_gates_per_lap();
    if (per_lap != 0 && b->gate_index >= first) return (b->gate_index - first) % per_lap + 1;
    return b->gate_index;
}

float bike_get_lap_time(bike *b, int n)
{
    if (!race_track_loaded()) return 0;
    const int first = race_first_lap_gates(), per_lap = race_gates_per_lap();
    const int lap = current_lap(b, first, per_lap);
    if (n < 0) n = lap;
    if (n <= 0 || n > lap) return 0;
    int start = n == 1 ? race_start_tick : bike_get_gate_time(b, first + per_lap * (n - 2) - 1);
    int end = bike_get_gate_time(b, first + per_lap * (n - 1) - 1);
    if (start == -1 || end == -1) return 0;
    return (float)(end - start) * tick_f;
}

// The gate that ends the race's last lap (gate 0 in a race of no laps); -1 when no bike's list
// can hold it. Laps come from demos and servers: its arithmetic stays in range.
int bike_race_last_gate(void)
{
    if (!race_track_loaded()) return -1;
    const int first = race_first_lap_gates(), per_lap = race_gates_per_lap();
    const long long last = race_laps == 0 ? 0 : first + (long long)per_lap * (race_laps - 1) - 1;
    return last >= BIKE_GATE_TIMES_MAX || last < 0 ? -1 : (int)last;
}

int bike_winning_tick(void)
{
    const int last = bike_race_last_gate();
    if (last < 0) return -1;
    int earliest = -1;
    for (bike *o : bike_slot_table) {
        const int t = o ? bike_get_gate_time(o, last) : -1;
        if (t >= 0 && (earliest < 0 || t < earliest)) earliest = t;
    }
    return earliest;
}

// The end of the most recent lap the rider completed; -1 before the first lap's end.
static int last_lap_end(const bike *b, int first, int per_lap)
{
    if (per_lap == 0 || b->gate_index < first || first < 1) return -1;
    return first + per_lap * ((b->gate_index - first) / per_lap) - 1;
}

int bike_finish_gate(bike *b)
{
    if (!b || !race_track_loaded()) return -1;
    const int first = race_first_lap_gates(), per_lap = race_gates_per_lap();
    const int winner = bike_winning_tick(), end = last_lap_end(b, first, per_lap);
    // The lap ends are first - 1, then every per_lap gates: whoever learns the winner's time
    // late still finds the same crossing.
    if (winner >= 0 && end >= 0)
        for (int g = first - 1; g <= end; g += per_lap) {
            const int t = bike_get_gate_time(b, g);
            if (t >= 0 && t >= winner) return g;
        }
    // Finished by a rule of its own (the race's laps moved since): its latest lap end stands.
    return b->finished && end >= 0 && bike_get_gate_time(b, end) >= 0 ? end : -1;
}

int bike_update_finished(bike *b)
{
    if (!b || !race_track_loaded()) return 0;
    if (b->finished) return 1;
    if (bike_finish_gate(b) < 0) return 0;
    b->finished = 1;
    return 1;
}

static const char *const personality_names[5] = {"empty", "hugo", "dorian", "ezra", "tester"};

void bike_set_autopilot_personality(bike *b, const char *name)
{
    for (int i = 1; i < 5; ++i)
        if (name && !strcmp(name, personality_names[i])) {
            b->personality = i;
            return;
        }
    kubl_log_printf("auto pilot personality '%s' not found\n", name ? name : "");
    b->personality = 1;
}
