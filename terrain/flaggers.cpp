// The flaggers file.
#include "terrain/flaggers.h"
#include "terrain/record_lines.h"
#include "terrain/statues.h"
#include "terrain/timing_gates.h"
#include "data/stream.h"
#include "platform/log.h"
#include <cmath>

// Cleared at the start of each load; read_figures fills it field by field as the file is read.
flagger_header_record flagger_header;
growable_array        flaggers;

// Returns 1 only when each of the first n values is finite, so NaN or infinite numbers from the
// file never reach billboard_add.
static int all_finite(const float *v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return 0;
    return 1;
}

static int read_name(data_stream *s, char name[1024])
{
    // A word longer than 1023 characters is cut there, and its remainder stays in the stream for
    // the next read.
    return data_scanf(s, " %1023s ", name) == 1;
}

// The walking figure and the board figure; 0 when the file ends before both are whole.
static int read_figures(data_stream *s, char name[1024])
{
    // Each field is stored as soon as it is read, so a file that ends early can leave the walking
    // figure set while board_billboard is still -1.
    flagger_header_record &h = flagger_header;
    float v[9];
    if (data_scanf(s, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                   &v[7], &v[8]) != 9 ||
        !all_finite(v, 9))
        return 0;
    for (int i = 0; i < 3; ++i) {
        h.mover_start[i] = v[i];
        h.mover_end[i] = v[3 + i];
    }
    h.mover_period = v[8];
    if (!read_name(s, name)) return 0;
    // The billboard stands at the start point with width v[6] and height v[7]; the end point and
    // the period go only into the header.
    h.mover_billboard = billboard_add(v[0], v[1], v[2], v[6], v[7], name);
    h.mover_textures[0] = track_texture_load(name);
    for (int i = 1; i < 5; ++i) {
        if (!read_name(s, name)) return 0;
        h.mover_textures[i] = track_texture_load(name);
    }

    if (data_scanf(s, " [ %f %f %f ] %f %f ", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5 || !all_finite(v, 5) ||
        !read_name(s, name))
        return 0;
    h.board_billboard = billboard_add(v[0], v[1], v[2], v[3], v[4], name);
    h.board_textures[0] = track_texture_load(name);
    for (int i = 1; i < 4; ++i) {
        if (!read_name(s, name)) return 0;
        h.board_textures[i] = track_texture_load(name);
    }
    return 1;
}

void flaggers_load(const char *file_name)
{
    // Both billboards start as -1 (none) and the period as 1 second.
    flagger_header = {-1, {}, {}, {}, 1.0f, -1, {}};
    // The array is set up only once; this load appends to whatever it already holds.
    if (!flaggers.items) growable_array_init(&flaggers, sizeof(flagger));
    data_stream *s = data_open(file_name, "rb");
    if (!s) return;
    char name[1024];
    // The figures may run over several lines; after them, one flagger per line, and a damaged
    // line is that flagger alone.
    if (read_figures(s, name)) {
        record_line line = {};
        int damaged = 0;
        while (record_line_next(s, &line)) {
            data_stream *l = record_line_open(&line);
            int start = 0, more = 1;
            while (more) {
                float v[5];
                int g[4], end = -1, next = -1;
                char second[1024];
                // A record counts only when all 11 fields scan, the line was not cut short, the
                // span from start to end is whole, and the five numbers are finite; end marks the
                // record's last character and next the start of whatever follows.
                const int sound = l && !line.too_long &&
                                  data_scanf(l, " [ %f %f %f ] %f %f %d %d %d %d %1023s %1023s%n %n", &v[0], &v[1],
                                             &v[2], &v[3], &v[4], &g[0], &g[1], &g[2], &g[3], name, second, &end,
                                             &next) == 11 &&
                                  record_line_ends_whole(&line, start, end) && all_finite(v, 5);
                if (!sound) {
                    // Only the first four damaged lines get their own message; a summary after the
                    // loop gives the total.
                    if (++damaged <= 4)
                        kubl_log_printf("%.300s: flagger %d is damaged and left out\n", file_name, line.record);
                    // The rest of this line is skipped, and reading goes on with the next line.
                    break;
                }
                flagger f;
                // Holds each gate in -1..gate_count-1: with gate_count 5, -3 becomes -1 and 9
                // becomes 4.
                for (int i = 0; i < 4; ++i) f.gates[i] = g[i] < -1 ? -1 : g[i] < gate_count - 1 ? g[i] : gate_count - 1;
                f.billboard = billboard_add(v[0], v[1], v[2], v[3], v[4], name);
                f.textures[0] = track_texture_load(name);
                f.textures[1] = track_texture_load(second);
                growable_array_append(&flaggers, &f);
                // Moves start to next and says whether another flagger follows on the same line.
                more = record_line_step(&line, &start, next);
            }
            data_close(l);
        }
        if (damaged > 4) kubl_log_printf("%.300s: %d damaged flaggers left out in all\n", file_name, damaged);
        record_line_free(&line);
    }
    data_close(s);
}
