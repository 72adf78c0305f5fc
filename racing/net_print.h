// racing/net_print.h — console and log lines caused by what the network sends. A server can send
// the same complaint thousands of times a second; each distinct line is shown at most
// NET_PRINT_PER_SECOND times in its first second, and from then on, until it has been quiet for
// NET_PRINT_SLOWEST seconds, only counted: how many were left out is said after a second, then
// after two, four and so on up to NET_PRINT_SLOWEST seconds apart, so a long flood of it adds a
// few lines, not one a second.
// A server can also make every line differ: all of them together get a burst of NET_PRINT_BURST
// lines, then NET_PRINT_REFILL a second, slowing the same way while lines are being left out,
// and how many were left out is said once there is room.
// What the server sends to be read (chat lines, its messages) has a room of its own, so a flood
// of complaints never takes the room a chat line needs.
#pragma once

enum {
    NET_PRINT_PER_SECOND = 3,
    NET_PRINT_BURST = 20,
    NET_PRINT_REFILL = 1,
    NET_PRINT_SLOWEST = 64,   // seconds: the longest wait between two counts of a flood
};

// console_print, bounded as above.
void net_print(const char *text);
// console_print of a line the server sent to be read (a chat line, a message), bounded as above
// with a room of its own.
void net_print_text(const char *text);
// A line for the log alone (no line end) that its caller bounds itself: counted with the rest.
void net_log(const char *text);
// The same for a line about one rider (its frames jumping): up to 159 riders each say a few in a
// race, so these have a room of their own and never take the room of the network's other lines.
void net_log_rider(const char *text);
// console_print of a line about the line-up (a rider's bike acknowledged), in a room of its own:
// a line-up of 159 said one by one left no room for the server's next complaint, or, sharing
// theirs, for the riders' jumps.
void net_print_lineup(const char *text);
// Says the counts of lines left out whose time has come. net_update calls it each tick.
void net_print_settle(void);
// Says every count not yet said, then forgets every line (a new connection, the end of one, tests).
void net_print_reset(void);
