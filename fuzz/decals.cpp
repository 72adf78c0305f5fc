// Arbitrary bytes as a track's "decals" file, read as the ground load reads it, written back as
// the editor's save writes it, and read again. Every decal read is finite; the save writes every
// good record and every damaged line back, so the second read finds as many of each, and writing
// that again changes no byte.
#include "data/stream.h"
#include "terrain/field.h"
#include "terrain/record_lines.h"
#include "terrain/terrain_io.h"
#include "tests/fixtures/temp_folders.h"
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

static void put(const std::string &path, const void *bytes, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(bytes, 1, size, f) != size) abort();
    fclose(f);
}

static std::string take(const std::string &path)
{
    std::string bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) abort();
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
    fclose(f);
    return bytes;
}

// Three track folders: the input, its save, and the save of that.
static const std::string &folder(int k)
{
    static std::string dirs[3];
    if (dirs[0].empty()) {
        char tmpl[] = "/tmp/rl_fuzz_decals_XXXXXX";
        if (!temp_folder_make(tmpl)) abort();
        for (int i = 0; i < 3; ++i) {
            dirs[i] = std::string(tmpl) + "/" + (char)('a' + i);
            if (mkdir(dirs[i].c_str(), 0700) != 0) abort();
        }
    }
    return dirs[k];
}

// The decals of folder k read into a field made as the ground load makes it, 256 units a side;
// the decals read and the damaged lines kept. Every decal is finite and named.
static void read(terrain_field *t, int k, int *decals, int *kept)
{
    terrain_free(t);
    t->lod_depth = 7;
    t->grid_dim = 257;
    t->cell_size = 1;
    t->tile_size = 2;
    t->world_size = 256;
    t->texture_mode = 1;
    terrain_load_decals(t, folder(k).c_str());
    const decal *d = (const decal *)t->decals.items;
    if (!d) abort();   // the file is there
    for (int i = 0; i < t->decals.count; ++i)
        if (!std::isfinite(d[i].x) || !std::isfinite(d[i].z) || !std::isfinite(d[i].angle) ||
            !std::isfinite(d[i].size1) || !std::isfinite(d[i].size2) || !d[i].name)
            abort();
    *decals = t->decals.count;
    *kept = kept_lines_count(&t->decals_kept);
}

// The decals of t written into folder k; the bytes written.
static std::string write(const terrain_field *t, int k)
{
    const std::string path = folder(k) + "/decals";
    data_stream *s = data_open(path.c_str(), "wb");
    if (!s) abort();
    if (!terrain_write_decals(t, s)) abort();
    data_close(s);
    return take(path);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static terrain_field fields[2];
    put(folder(0) + "/decals", data, size);
    int decals, kept;
    read(&fields[0], 0, &decals, &kept);
    // A damaged line too long to keep: the save leaves the file as it was.
    if (!fields[0].decals_kept.lost) {
        const std::string saved = write(&fields[0], 1);
        int decals_again, kept_again;
        read(&fields[1], 1, &decals_again, &kept_again);
        if (decals_again != decals || kept_again != kept) abort();
        if (write(&fields[1], 2) != saved) abort();
    }
    terrain_free(&fields[0]);
    terrain_free(&fields[1]);
    return 0;
}
