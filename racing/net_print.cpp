// The bounds on network lines: a few recent lines, each with its second and counts, and the room
// of all of them together.
#include "racing/net_print.h"
#include "data/console.h"
#include "platform/clock.h"
#include "platform/log.h"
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

// All the network's lines together, whatever they say: a server can make every one differ (a
// chat line with a counter, a jump of each of 159 riders). A burst of NET_PRINT_BURST, then
// NET_PRINT_REFILL lines a second; the lines over it are counted, and the count said once there
// is room again.
static double g_room = (double)NET_PRINT_BURST, g_room_at = -1;
static int    g_over;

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

static int take_room(void)
{
    int s, us;
    kubl_time_now(&s, &us);
    const double now = s + us * 1e-6;
    if (g_room_at >= 0 && now > g_room_at) g_room += (now - g_room_at) * (double)NET_PRINT_REFILL;
    if (g_room > (double)NET_PRINT_BURST) g_room = (double)NET_PRINT_BURST;
    g_room_at = now;
    if (g_room < 1) return 0;
    g_room -= 1;
    return 1;
}

static void say(const char *text, int to_console)
{
    if (!take_room()) {
        ++g_over;
        return;
    }
    if (to_console) console_print(text);
    else kubl_log_printf("%s\n", text);
}

static void say_left_out(net_print_slot *slot)
{
    if (!slot->left_out) return;
    if (!take_room()) {
        g_over += slot->left_out;
        slot->left_out = 0;
        return;
    }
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
    say(text, 1);
}

void net_log(const char *text) { say(text, 0); }

void net_print_settle(void)
{
    const int second = now_second();
    for (net_print_slot &s : g_slots)
        if (s.left_out && s.second != second) say_left_out(&s);
    if (g_over && take_room()) {
        char line[96];
        snprintf(line, sizeof line, "(%d more lines from the network left out)", g_over);
        g_over = 0;
        console_print(line);
    }
}

void net_print_reset(void)
{
    memset(g_slots, 0, sizeof g_slots);
    g_room = (double)NET_PRINT_BURST;
    g_room_at = -1;
    g_over = 0;
}
