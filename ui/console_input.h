// ui/console_input.h — the console page's input line: Enter hands the line to the console's
// commands, Up and Down walk the lines entered before, page up and page down scroll the page back
// through the message ring; other keys edit the line.
#pragma once

enum {
    CONSOLE_HISTORY_ENTRIES = 100,   // entry 0 is the line being edited
    CONSOLE_HISTORY_BYTES = 120,
    CONSOLE_SCROLL_MAX = 950,        // 1000 ring lines, 50 shown
};

// Runs one entered line: 1 handled (the input line is then cleared and kept in the history), 0
// refused or not recognised (the input line stays). The console's commands, above the menus,
// register it at start-up (console_commands_register); null: every line stays.
extern int (*console_line_hook)(const char *line);

void console_input_key(int key);

// The history, for the tests.
struct console_history_view {
    const char (*entries)[CONSOLE_HISTORY_BYTES];
    int count;      // 1..100
    int position;   // 0..count-1
};
console_history_view console_history(void);
void console_input_reset(void);   // empty history, scroll 0
