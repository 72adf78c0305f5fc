// racing/net_print.h — console and log lines caused by what the network sends. A server can send
// the same complaint thousands of times a second; each distinct line is shown at most
// NET_PRINT_PER_SECOND times in a second, and how many were left out is said afterwards. A server
// can also make every line differ: all of them together get a burst of NET_PRINT_BURST lines,
// then NET_PRINT_REFILL a second, and how many were left out over that is said once there is room.
#pragma once

enum { NET_PRINT_PER_SECOND = 3, NET_PRINT_BURST = 20, NET_PRINT_REFILL = 1 };

// console_print, bounded as above.
void net_print(const char *text);
// A line for the log alone (no line end) that its caller bounds itself: counted with the rest.
void net_log(const char *text);
// Says the counts of lines left out in seconds that have ended. net_update calls it each tick.
void net_print_settle(void);
// Forgets every line (a new connection, tests).
void net_print_reset(void);
