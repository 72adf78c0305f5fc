// Arbitrary bytes as a ".series" file and its standings, read as the Points Series list reads
// them, with two installed tracks, then ranked. The bytes after the first NUL are the standings
// file. A series taken has its counts within the bounds the races index by, and every round
// closed ranks each entrant once.
#include "fuzz_input.h"
#include "data/stream.h"
#include "shell/lists.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>

static const char *const tracks[] = {"hill", "dunes"};
static int track_count(void) { return 2; }
static const char *track_folder(int i) { return i >= 0 && i < 2 ? tracks[i] : nullptr; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const series_track_source source = {track_count, track_folder};
    series_set_track_source(&source);
    const uint8_t *nul = (const uint8_t *)memchr(data, 0, size);
    const size_t series_size = nul ? (size_t)(nul - data) : size;
    const std::string &path = fuzz_write_input("series", "cup.series", data, series_size);
    data_stream *s = data_open(path.c_str(), "rb");
    if (!s) abort();
    points_series p = {};
    char why[300];
    const int ok = points_series_read(s, "cup.series", &p, why, sizeof why);
    data_close(s);
    if (ok) {
        if (p.rider_count < 0 || p.rider_count >= SERIES_ENTRANTS_MAX) abort();
        if (p.race_count < 0 || p.race_count > SERIES_RACES_MAX) abort();
        for (int r = 0; r < p.race_count; ++r) {
            const series_race &race = p.races[r];
            if (race.track < 0 || race.track > 1 || race.laps < 0 || race.minutes < 0) abort();
            for (int i = 0; i < SERIES_ENTRANTS_MAX; ++i)
                if (abs(race.points[i]) > SERIES_POINTS_MAX || abs(race.round_points[i]) > SERIES_POINTS_MAX) abort();
        }
        const uint8_t *rest = nul ? nul + 1 : data + size;
        // The series file is closed: its path takes the standings now.
        fuzz_write_input("series", "cup.series", rest, (size_t)(data + size - rest));
        data_stream *t = data_open(path.c_str(), "rb");
        if (!t) abort();
        points_series_read_standings(t, &p);
        data_close(t);
        if (p.races_done < 0 || p.races_done > p.race_count) abort();
        points_series_rank(&p);
        const int entrants = p.rider_count + 1;
        for (int r = 0; r < p.races_done; ++r) {
            if (p.races[r].round_points[0] == 0) continue;
            char seen[SERIES_ENTRANTS_MAX] = {};
            for (int e = 0; e < entrants; ++e) {
                const int rank = p.races[r].ranks[e];
                if (rank < 0 || rank >= entrants || seen[rank]) abort();
                seen[rank] = 1;
            }
        }
    }
    points_series_release(&p);
    return 0;
}
