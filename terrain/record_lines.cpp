// Line-at-a-time reading of the track's object files, and the damaged lines kept for saving.
#include "terrain/record_lines.h"
#include "data/mem.h"
#include "data/stream.h"
#include <cstring>

// White space within a line; '\n' is left out because it ends the line.
static int is_space(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Room for one more byte and the terminating zero.
static void make_room(record_line *line)
{
    // Capacity starts at 256 and doubles; alloc_or_die gives no failure path, and the old text is
    // copied before it is freed.
    if (line->length + 1 >= line->capacity) {
        int grown = line->capacity ? 2 * line->capacity : 256;
        char *text = (char *)alloc_or_die((std::size_t)grown);
        if (line->length) memcpy(text, line->text, (std::size_t)line->length);
        mem_free(line->text);
        line->text = text;
        line->capacity = grown;
    }
}

// Bytes past RECORD_LINE_MAX are read and dropped with too_long set, so the next call starts on
// the next line; line_number counts every line, record only those returned, and a last line
// without '\n' is still returned.
int record_line_next(data_stream *s, record_line *line)
{
    for (;;) {
        line->length = 0;
        line->too_long = 0;
        int c = data_getc(s), blank = 1;
        if (c < 0) return 0;
        ++line->line_number;
        for (; c >= 0 && c != '\n'; c = data_getc(s)) {
            if (line->length < RECORD_LINE_MAX) {
                make_room(line);
                line->text[line->length++] = (char)c;
            } else {
                line->too_long = 1;
            }
            // Any other byte, kept or dropped, makes the line not blank.
            blank &= is_space(c);
        }
        make_room(line);
        line->text[line->length] = 0;
        if (!blank) {
            ++line->record;
            return 1;
        }
    }
}

void record_line_free(record_line *line)
{
    mem_free(line->text);
    *line = {};
}

data_stream *record_line_open(const record_line *line)
{
    // A zero byte would end a name read up to it: the record saved back would not be the one
    // read (a name starting with one would be saved empty, and no longer read back).
    if (memchr(line->text, 0, (std::size_t)line->length)) return nullptr;
    return data_open_text(line->text, line->length);
}

// end is where the scan's %n landed, counted from start, and -1 when the scan stopped before it. A
// %1023s cut short inside a 1030-byte name leaves a non-space byte at start + end, and the record
// is refused.
int record_line_ends_whole(const record_line *line, int start, int end)
{
    if (end < 0 || start + end > line->length) return 0;
    return start + end == line->length || is_space((unsigned char)line->text[start + end]);
}

// next is the scan's second %n: start moves by it and past any space, and the result is 1 only
// when text is left; a scan that never set it gives 0.
int record_line_step(const record_line *line, int *start, int next)
{
    if (next > 0) *start += next;
    int at = *start;
    while (at < line->length && is_space((unsigned char)line->text[at])) ++at;
    return next > 0 && at < line->length;
}

void kept_lines_add_rest(kept_lines *kept, int before, const record_line *line, int start)
{
    record_line rest = *line;
    // A start of 0, or one at or past the end, keeps the whole line.
    if (start > 0 && start < line->length) {
        rest.text = line->text + start;
        rest.length = line->length - start;
    }
    kept_lines_add(kept, before, &rest);
}

void kept_lines_add(kept_lines *kept, int before, const record_line *line)
{
    // Only the start of a too-long line is held, so it is counted as lost rather than kept cut
    // short.
    if (line->too_long) {
        ++kept->lost;
        return;
    }
    if (!kept->lines.items && !growable_array_init(&kept->lines, sizeof(kept_line))) {
        ++kept->lost;
        return;
    }
    kept_line k = {before, line->length, (char *)alloc_or_die((std::size_t)line->length + 1)};
    memcpy(k.text, line->text, (std::size_t)line->length + 1);
    if (!growable_array_append(&kept->lines, &k)) {
        mem_free(k.text);
        ++kept->lost;
    }
}

void kept_lines_free(kept_lines *kept)
{
    kept_line *k = (kept_line *)kept->lines.items;
    for (int i = 0; k && i < kept->lines.count; ++i) mem_free(k[i].text);
    if (kept->lines.items) growable_array_free(&kept->lines);
    *kept = {};
}

int kept_lines_count(const kept_lines *kept) { return (kept->lines.items ? kept->lines.count : 0) + kept->lost; }

void kept_lines_write(const kept_lines *kept, data_stream *s, int index, int last)
{
    const kept_line *k = (const kept_line *)kept->lines.items;
    for (int i = 0; k && i < kept->lines.count; ++i) {
        if (k[i].before != index && !(last && k[i].before > index)) continue;
        data_write(s, k[i].text, k[i].length);
        data_putc(s, '\n');
    }
}
