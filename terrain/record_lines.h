// terrain/record_lines.h — the track's object files ("statues", "billboards", "decals",
// "flaggers") hold records separated by white space, one per line as the editor writes them.
// Read a line at a time, a damaged record costs that record and what follows it on its line:
// every other line loads, and the damaged part is kept as written for the editor's save.
#pragma once
#include "platform/array.h"

struct data_stream;

struct record_line {
    char *text;          // the line without its '\n' (owned, grown as needed); a '\r' stays
    int   length;
    int   capacity;
    int   too_long;      // the line ran past RECORD_LINE_MAX: only its start is in text
    int   line_number;   // from 1, every line of the file
    int   record;        // from 1, lines that are not blank
};
enum { RECORD_LINE_MAX = 1 << 20 };

// The next line that is not only space. 0 at the end of the file.
int  record_line_next(data_stream *s, record_line *line);
void record_line_free(record_line *line);
// A stream over the line alone, for data_scanf; close it with data_close. Null for a line holding a
// zero byte (no record has one: it is damaged), and when out of memory.
data_stream *record_line_open(const record_line *line);
// The records are separated by white space, so a line may hold more than one: a reader scans
// them one after another from the line's stream, each pattern ending in "%n %n" (the record's
// end, then the next one's start, both counted from where that scan began). A record ends at
// white space or at the end of the line, not inside a word. Start at 0; after a whole record,
// record_line_step moves on and says whether another follows on the line.
int  record_line_ends_whole(const record_line *line, int start, int end);
int  record_line_step(const record_line *line, int *start, int next);

// Damaged lines of one file, each with the number of good records read before it, so that a
// save puts it back where it stood.
struct kept_line {
    int   before;
    int   length;
    char *text;          // owned
};
struct kept_lines {
    growable_array lines;   // of kept_line; items null until the first one
    int            lost;    // damaged lines too long to keep: the file must not be written over
};
void kept_lines_add(kept_lines *kept, int before, const record_line *line);
// Keeps the line from the byte at start on: the damaged record there and what follows it.
void kept_lines_add_rest(kept_lines *kept, int before, const record_line *line, int start);
void kept_lines_free(kept_lines *kept);
int  kept_lines_count(const kept_lines *kept);
// Writes the kept lines that stood before good record index; with last set, those after it too
// (the editor may have deleted records). A failed write shows in the stream's error state.
void kept_lines_write(const kept_lines *kept, data_stream *s, int index, int last);
