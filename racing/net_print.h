// racing/net_print.h — console lines caused by what the network sends. A server can send the
// same complaint thousands of times a second; each distinct line is shown at most
// NET_PRINT_PER_SECOND times in a second, and how many were left out is said afterwards.
#pragma once

enum { NET_PRINT_PER_SECOND = 3 };

// console_print, bounded as above.
void net_print(const char *text);
// Says the counts of lines left out in seconds that have ended. net_update calls it each tick.
void net_print_settle(void);
// Forgets every line (a new connection, tests).
void net_print_reset(void);
