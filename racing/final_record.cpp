// The riders' timing copied at the close of the results. Taken once a race (and again when the
// results are rebuilt), never per tick: the copy may grow its array then.
#include "racing/final_record.h"

#include <cstdio>
#include <vector>

#include "bike/bike.h"
#include "bike/setters.h"
#include "platform/game_constants.h"
#include "racing/race.h"
#include "racing/standings.h"

namespace {

struct recorded_rider {
    int  gates;        // gates passed, and so the count of its times
    int  first_time;   // index of gate 0's time in g_record.times
    int  finished;
    char number[16];
};

struct {
    recorded_rider riders[RIDER_SLOTS];
    std::vector<int> times;
} g_record;

const recorded_rider *rider_of(int slot)
{
    return slot >= 0 && slot < RIDER_SLOTS ? &g_record.riders[slot] : nullptr;
}

}   // namespace

void final_record_take(void)
{
    g_record.times.clear();
    for (recorded_rider &r : g_record.riders) r = recorded_rider{};
    const int count = standings_count < 0 ? 0 : standings_count > RIDER_SLOTS ? RIDER_SLOTS : standings_count;
    for (int i = 0; i < count; ++i) {
        const int slot = standings[i].slot;
        bike *b = slot >= 0 && slot < RIDER_SLOTS ? bike_slot_table[slot] : nullptr;
        if (!b) continue;
        recorded_rider &r = g_record.riders[slot];
        const int gates = bike_get_gate_index(b);
        r.gates = gates > 0 ? gates : 0;
        r.first_time = (int)g_record.times.size();
        for (int g = 0; g < r.gates; ++g) g_record.times.push_back(bike_get_gate_time(b, g));
        r.finished = bike_update_finished(b);
        const char *number = bike_get_number_text(b);
        snprintf(r.number, sizeof r.number, "%s", number ? number : "");
    }
}

int final_record_gate_time(int slot, int n)
{
    const recorded_rider *r = rider_of(slot);
    if (!r || n < 0 || n >= r->gates) return -1;
    return g_record.times[(std::size_t)(r->first_time + n)];
}

int final_record_gate_index(int slot)
{
    const recorded_rider *r = rider_of(slot);
    return r ? r->gates : 0;
}

const char *final_record_number(int slot)
{
    const recorded_rider *r = rider_of(slot);
    return r ? r->number : "";
}

int final_record_finished(int slot)
{
    const recorded_rider *r = rider_of(slot);
    return r ? r->finished : 0;
}
