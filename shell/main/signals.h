// shell/main/signals.h — the signals that would end the game outright (SIGHUP, SIGINT, SIGPIPE,
// SIGTERM) set the quit flag instead, so the game leaves through its shutdown and the settings
// are written.
#pragma once

void signals_install(void);
// The signal that asked the game to end, 0 when none did.
int  signal_ending(void);
// "SIGHUP" and so on; "a signal" for one not listed.
const char *signal_ending_name(int number);
