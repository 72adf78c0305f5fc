// Missing texture and model files: a few names per load, then one total.
//
// The names already said are remembered as 64-bit hashes in a fixed open-addressed table, so a
// file asked for every frame costs a hash and a probe, and a track naming thousands of missing
// files costs no memory beyond the table.
#include "graphics/missing_files.h"
#include "data/console.h"
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

enum { SLOTS = 8192, SLOTS_FULL = SLOTS / 4 * 3 };

struct missing_state {
    std::uint64_t said[SLOTS];   // hashes of the names said; 0 is an empty slot
    int           used;
    int           in_load;
    int           count[MISSING_KINDS];   // distinct missing files of the open window
};

missing_state g_missing;

const char *const kind_words[MISSING_KINDS] = {"texture", "model"};

std::uint64_t name_hash(int kind, const char *name)
{
    std::uint64_t h = 14695981039346656037ull ^ (std::uint64_t)kind;
    for (const unsigned char *p = (const unsigned char *)name; *p; ++p) h = (h ^ *p) * 1099511628211ull;
    return h ? h : 1;
}

void forget_all(void)
{
    memset(g_missing.said, 0, sizeof g_missing.said);
    g_missing.used = 0;
}

// 1 when the hash was in the table already; else it is added (0).
int seen_before(std::uint64_t h)
{
    std::size_t i = (std::size_t)(h % SLOTS);
    while (g_missing.said[i]) {
        if (g_missing.said[i] == h) return 1;
        i = (i + 1) % SLOTS;
    }
    g_missing.said[i] = h;
    g_missing.used++;
    return 0;
}

} // namespace

void missing_file_note(int kind, const char *name, const char *line)
{
    if (kind < 0 || kind >= MISSING_KINDS || !name) return;
    // A full table starts over: outside a load a name may then be said once more; inside one
    // a name asked again may be counted twice, which only a track naming thousands can reach.
    if (g_missing.used >= SLOTS_FULL) forget_all();
    if (seen_before(name_hash(kind, name))) return;
    if (g_missing.in_load && ++g_missing.count[kind] > MISSING_NAMED_PER_LOAD) return;
    char own[1024];
    if (!line) {
        snprintf(own, sizeof own, "Warning: missing %s file %.900s", kind_words[kind], name);
        line = own;
    }
    console_print(line);
}

void missing_files_open(void)
{
    forget_all();
    g_missing.in_load = 1;
    for (int &c : g_missing.count) c = 0;
}

void missing_files_close(const char *what)
{
    for (int k = 0; k < MISSING_KINDS; ++k) {
        if (!g_missing.in_load || g_missing.count[k] <= MISSING_NAMED_PER_LOAD) continue;
        char line[512];
        snprintf(line, sizeof line, "Warning: %d %s files named by %.300s are missing in all", g_missing.count[k],
                 kind_words[k], what ? what : "the load");
        console_print(line);
    }
    forget_all();
    g_missing.in_load = 0;
    for (int &c : g_missing.count) c = 0;
}
