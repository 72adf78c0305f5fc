// The totals of a robot race: who rode the whole distance, who was stopped a lap or more down
// when the winner had finished (the race ends for them at the next line they cross), and how far
// behind the winner each kind came in.
#pragma once
#include <vector>

namespace race_totals {

struct rider {
    bool finished;   // the race's finish flag: set for a lapped rider too
    int  laps;       // laps done, at most the race's
    int  end_tick;   // when the last of those laps ended; -1 when none did
};

struct totals {
    int    finished = 0;            // whole distance ridden
    int    lapped = 0;              // finished a lap or more down
    int    winner = -1, winner_end = -1, last_end = -1;
    double slowest_lapped_x = -1;   // the slowest lapped rider's mean lap over the winner's; -1 none
};

// start_tick is the gate drop.
inline totals tally(const std::vector<rider> &riders, int race_laps, int start_tick)
{
    totals t;
    for (int i = 0; i < (int)riders.size(); ++i) {
        const rider &r = riders[(std::size_t)i];
        if (!r.finished || r.laps < race_laps) continue;
        ++t.finished;
        if (r.end_tick < 0) continue;   // the last gate missed: no time to rank
        if (t.winner_end < 0 || r.end_tick < t.winner_end) t.winner = i, t.winner_end = r.end_tick;
        if (r.end_tick > t.last_end) t.last_end = r.end_tick;
    }
    for (const rider &r : riders)
        if (r.finished && r.laps < race_laps) {
            ++t.lapped;
            if (t.winner_end <= start_tick || r.laps <= 0 || r.end_tick < 0) continue;
            const double winner_lap = (double)(t.winner_end - start_tick) / race_laps;
            const double x = (double)(r.end_tick - start_tick) / r.laps / winner_lap;
            if (x > t.slowest_lapped_x) t.slowest_lapped_x = x;
        }
    return t;
}

}   // namespace race_totals
