// Arbitrary bytes as a ".series" file, read as the Points Series list reads it, with two
// installed tracks. A series taken has its counts within the bounds the races index by.
#include "fuzz_input.h"
#include "data/stream.h"
#include "shell/lists.h"
#include <cstdint>
#include <cstdlib>

static const char *const tracks[] = {"hill", "dunes"};
static int track_count(void) { return 2; }
static const char *track_folder(int i) { return i >= 0 && i < 2 ? tracks[i] : nullptr; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const series_track_source source = {track_count, track_folder};
    series_set_track_source(&source);
    const std::string &path = fuzz_write_input("series", "cup.series", data, size);
    data_stream *s = data_open(path.c_str(), "rb");
    if (!s) abort();
    points_series p = {};
    char why[300];
    const int ok = points_series_read(s, "cup.series", &p, why, sizeof why);
    data_close(s);
    if (ok) {
        if (p.rider_count < 0 || p.rider_count >= SERIES_ENTRANTS_MAX) abort();
        if (p.race_count < 0 || p.race_count > SERIES_RACES_MAX) abort();
        for (int r = 0; r < p.race_count; ++r)
            if (p.races[r].track < 0 || p.races[r].track > 1 || p.races[r].laps < 0 || p.races[r].minutes < 0) abort();
    }
    points_series_release(&p);
    return 0;
}
