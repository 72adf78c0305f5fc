// The record of lines files made stale by an edit of the ground (see the header).
#include "terrain/lines_stamp.h"
#include "terrain/track_files.h"
#include "data/ripemd160.h"
#include "data/stream.h"
#include <cstdio>
#include <cstring>

static const char *const lines_names[3] = {"lines_novice", "lines_amateur", "lines_expert"};
static const char STAMP_FILE[] = "ground_edits";

static void hex_of(const ripemd160_ctx &ctx, char *hex)
{
    for (int i = 0; i < 20; ++i) snprintf(hex + 2 * i, 3, "%02x", ctx.digest[i]);
}

// The digest of the whole track file NAME as 40 hex digits into hex (41 bytes); 0 when it does
// not open. Stamps written before the samples' digest hold this one.
static int file_digest_hex(const char *name, char *hex)
{
    data_stream *s = track_file_open(name);
    if (!s) return 0;
    data_close(s);
    ripemd160_ctx ctx;
    ripemd160_init(&ctx);
    track_file_digest(&ctx, name);
    ripemd160_final(&ctx);
    hex_of(ctx, hex);
    return 1;
}

// The digest of the lines file's samples alone (its lines that begin with '['): a race that
// learns nothing still rewrites the counters of every line it rode, and that is no line learned
// anew. 0 when it does not open.
static int samples_digest_hex(const char *name, char *hex)
{
    data_stream *s = track_file_open(name);
    if (!s) return 0;
    ripemd160_ctx ctx;
    ripemd160_init(&ctx);
    char run[512];
    int n = 0, line_start = 1, sample = 0;
    for (int c; (c = data_getc(s)) != EOF;) {
        if (line_start && c != ' ' && c != '\t') {
            sample = c == '[';
            line_start = 0;
        }
        if (sample) {
            run[n++] = (char)c;
            if (n == (int)sizeof run) ripemd160_update(&ctx, run, (std::size_t)n), n = 0;
        }
        if (c == '\n') line_start = 1, sample = 0;
    }
    if (n) ripemd160_update(&ctx, run, (std::size_t)n);
    data_close(s);
    ripemd160_final(&ctx);
    hex_of(ctx, hex);
    return 1;
}

int lines_stamp_write(void)
{
    char hex[3][41];
    int present[3], any = 0;
    for (int i = 0; i < 3; ++i) any |= present[i] = samples_digest_hex(lines_names[i], hex[i]);
    if (!any) return 1;
    track_save save;
    data_stream *s = track_save_begin(&save, STAMP_FILE);
    if (!s) return 0;
    for (int i = 0; i < 3; ++i)
        if (present[i]) data_printf(s, "%s %s\n", lines_names[i], hex[i]);
    return track_save_commit(&save);
}

int lines_stamp_stale(const char *name)
{
    data_stream *s = track_file_open(STAMP_FILE);
    if (!s) return 0;
    char listed[64], digest[64];
    int found = 0;
    while (!found && data_scanf(s, " %63s %63s", listed, digest) == 2)
        found = !strcmp(listed, name);
    data_close(s);
    char hex[41];
    if (!found) return 0;
    if (samples_digest_hex(name, hex) && !strcmp(hex, digest)) return 1;
    return file_digest_hex(name, hex) && !strcmp(hex, digest);
}
