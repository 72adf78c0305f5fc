// The bounds on network lines: a few recent lines, each with its window and counts, and the room
// of each kind of line (the network's complaints, the server's own text) together.
#include "racing/net_print.h"
#include "data/console.h"
#include "platform/clock.h"
#include "platform/log.h"
#include <cstdio>
#include <cstring>

enum { KIND_NETWORK, KIND_TEXT, KIND_RIDERS, KIND_LINEUP, KINDS };

struct net_print_slot {
    unsigned hash;        // 0: free
    int      kind;
    int      shown;       // in its first window
    int      flooding;    // lines were left out in the window before: from now on only counted
    int      left_out;    // in this window, not yet said
    double   window;      // seconds: 1, doubling while the line floods
    double   window_end;
    double   last_seen;
    char     text[96];    // the start of the line, for the count's message
};
static net_print_slot g_slots[8];

// All of one kind's lines together, whatever they say: a server can make every one differ (a
// chat line with a counter, a jump of each of 159 riders). A burst of NET_PRINT_BURST, then a line
// every `interval` seconds; the interval doubles with each line said while lines are being left
// out, and comes back to a second once a whole interval passes with none left out. The lines over
// it are counted, and the count said once there is room again.
struct net_print_room {
    double room;
    double filled_at;        // -1: never
    double interval;
    double last_left_out;
    int    over;
};
static net_print_room g_rooms[KINDS] = {
    {(double)NET_PRINT_BURST, -1, 1.0 / (double)NET_PRINT_REFILL, -1e300, 0},
    {(double)NET_PRINT_BURST, -1, 1.0 / (double)NET_PRINT_REFILL, -1e300, 0},
    {(double)NET_PRINT_BURST, -1, 1.0 / (double)NET_PRINT_REFILL, -1e300, 0},
    {(double)NET_PRINT_BURST, -1, 1.0 / (double)NET_PRINT_REFILL, -1e300, 0},
};

static unsigned text_hash(int kind, const char *text)
{
    unsigned h = 2166136261u ^ (unsigned)kind;
    for (const unsigned char *p = (const unsigned char *)text; *p; ++p) h = (h ^ *p) * 16777619u;
    return h | 1;
}

static double now_seconds(void)
{
    int s, us;
    kubl_time_now(&s, &us);
    return s + us * 1e-6;
}

static void room_init(net_print_room *r)
{
    r->room = (double)NET_PRINT_BURST;
    r->filled_at = -1;
    r->interval = 1.0 / (double)NET_PRINT_REFILL;
    r->last_left_out = -1e300;
    r->over = 0;
}

static int take_room(net_print_room *r, double now)
{
    if (r->filled_at >= 0 && now > r->filled_at) r->room += (now - r->filled_at) / r->interval;
    if (r->room > (double)NET_PRINT_BURST) r->room = (double)NET_PRINT_BURST;
    r->filled_at = now;
    const int flooded = now - r->last_left_out < r->interval;
    if (!flooded) r->interval = 1.0 / (double)NET_PRINT_REFILL;
    if (r->room < 1) return 0;
    r->room -= 1;
    if (flooded && r->interval * 2 <= (double)NET_PRINT_SLOWEST) r->interval *= 2;
    return 1;
}

static void left_out(net_print_room *r, double now, int count)
{
    r->over += count;
    r->last_left_out = now;
}

static void show(const char *text, int to_console)
{
    if (to_console) console_print(text);
    else kubl_log_printf("%s\n", text);
}

static void say_over(net_print_room *r)
{
    char line[96];
    snprintf(line, sizeof line, "(%d more lines from the network left out)", r->over);
    r->over = 0;
    console_print(line);
}

// A line with room says first how many were left out before it, so a flood of lines that all
// differ is told as it goes, not only once it ends.
static void say(int kind, const char *text, int to_console, double now)
{
    net_print_room *r = &g_rooms[kind];
    if (!take_room(r, now)) {
        left_out(r, now, 1);
        return;
    }
    if (r->over) say_over(r);
    show(text, to_console);
}

static void say_count(net_print_slot *slot)
{
    char line[200];
    snprintf(line, sizeof line, "(%d more of \"%s\" left out)", slot->left_out, slot->text);
    slot->left_out = 0;
    console_print(line);
}

// The count of a line, if it has one, when there is room for it (else it joins the kind's).
static void say_count_in_room(net_print_slot *slot, double now)
{
    if (!slot->left_out) return;
    net_print_room *r = &g_rooms[slot->kind];
    if (take_room(r, now)) {
        say_count(slot);
    } else {
        left_out(r, now, slot->left_out);
        slot->left_out = 0;
    }
}

// At the end of a line's window: a flood's count is said and the next window is twice as long.
// The flood of a line ends, and it may be shown again, only once it has been quiet for the
// longest window: a server that sends its flood in bursts a few seconds apart gets no fresh
// lines with each burst.
static void slot_settle(net_print_slot *slot, double now)
{
    if (now < slot->window_end) return;
    if (slot->left_out) {
        say_count_in_room(slot, now);
        slot->flooding = 1;
        if (slot->window * 2 <= (double)NET_PRINT_SLOWEST) slot->window *= 2;
    } else if (!slot->flooding || now - slot->last_seen >= (double)NET_PRINT_SLOWEST) {
        slot->flooding = 0;
        slot->shown = 0;
        slot->window = 1;
    }
    slot->window_end = now + slot->window;
}

static void print_as(int kind, const char *text)
{
    const double now = now_seconds();
    const unsigned hash = text_hash(kind, text);
    net_print_slot *slot = nullptr, *oldest = &g_slots[0];
    for (net_print_slot &s : g_slots) {
        if (s.hash == hash) slot = &s;
        if (!oldest->hash) continue;
        if (!s.hash || s.last_seen < oldest->last_seen) oldest = &s;
    }
    if (!slot) {
        slot = oldest;
        if (slot->hash) say_count_in_room(slot, now);
        *slot = net_print_slot{};
        slot->hash = hash;
        slot->kind = kind;
        slot->window = 1;
        slot->window_end = now + 1;
        // Without its line end, so the count's message reads on one line.
        std::size_t n = strcspn(text, "\n");
        if (n >= sizeof slot->text) n = sizeof slot->text - 1;
        memcpy(slot->text, text, n);
        slot->text[n] = 0;
    } else {
        slot_settle(slot, now);
    }
    slot->last_seen = now;
    if (slot->flooding || slot->shown >= NET_PRINT_PER_SECOND) {
        ++slot->left_out;
        return;
    }
    ++slot->shown;
    say(kind, text, 1, now);
}

void net_print(const char *text) { print_as(KIND_NETWORK, text); }

void net_print_text(const char *text) { print_as(KIND_TEXT, text); }

void net_log(const char *text) { say(KIND_NETWORK, text, 0, now_seconds()); }

void net_log_rider(const char *text) { say(KIND_RIDERS, text, 0, now_seconds()); }

void net_print_lineup(const char *text) { print_as(KIND_LINEUP, text); }

void net_print_settle(void)
{
    const double now = now_seconds();
    for (net_print_slot &s : g_slots)
        if (s.hash) slot_settle(&s, now);
    for (net_print_room &r : g_rooms)
        if (r.over && take_room(&r, now)) say_over(&r);
}

void net_print_reset(void)
{
    // What was left out is said before it is forgotten: at most a line a slot and a kind.
    for (net_print_slot &s : g_slots)
        if (s.hash && s.left_out) say_count(&s);
    for (net_print_room &r : g_rooms)
        if (r.over) say_over(&r);
    memset(g_slots, 0, sizeof g_slots);
    for (net_print_room &r : g_rooms) room_init(&r);
}
