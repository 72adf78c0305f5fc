// The bound on repeated network lines: a few recent lines, each with its second and counts.
#include "racing/net_print.h"
#include "data/console.h"
#include "platform/clock.h"
#include <cstdio>
#include <cstring>

struct net_print_slot {
    unsigned hash;
    int      second;      // of the clock, when this line was last counted
    int      shown;       // in that second
    int      left_out;    // in that second, not yet said
    char     text[96];    // the start of the line, for the count's message
};
static net_print_slot g_slots[8];

static unsigned text_hash(const char *text)
{
    unsigned h = 2166136261u;
    for (const unsigned char *p = (const unsigned char *)text; *p; ++p) h = (h ^ *p) * 16777619u;
    return h | 1;   // 0 marks a free slot
}

static int now_second(void)
{
    int s, us;
    kubl_time_now(&s, &us);
    return s;
}

static void say_left_out(net_print_slot *slot)
{
    if (!slot->left_out) return;
    char line[200];
    snprintf(line, sizeof line, "(%d more of \"%s\" left out)", slot->left_out, slot->text);
    slot->left_out = 0;
    console_print(line);
}

void net_print(const char *text)
{
    const unsigned hash = text_hash(text);
    const int second = now_second();
    net_print_slot *slot = nullptr, *oldest = &g_slots[0];
    for (net_print_slot &s : g_slots) {
        if (s.hash == hash) slot = &s;
        if (s.second < oldest->second || !s.hash) oldest = &s;
    }
    if (!slot) {
        slot = oldest;
        say_left_out(slot);
        slot->hash = hash;
        slot->second = second;
        slot->shown = 0;
        // Without its line end, so the count's message reads on one line.
        std::size_t n = strcspn(text, "\n");
        if (n >= sizeof slot->text) n = sizeof slot->text - 1;
        memcpy(slot->text, text, n);
        slot->text[n] = 0;
    } else if (slot->second != second) {
        say_left_out(slot);
        slot->second = second;
        slot->shown = 0;
    }
    if (slot->shown >= NET_PRINT_PER_SECOND) {
        ++slot->left_out;
        return;
    }
    ++slot->shown;
    console_print(text);
}

void net_print_settle(void)
{
    const int second = now_second();
    for (net_print_slot &s : g_slots)
        if (s.left_out && s.second != second) say_left_out(&s);
}

void net_print_reset(void) { memset(g_slots, 0, sizeof g_slots); }
