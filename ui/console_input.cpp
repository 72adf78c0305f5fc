// The console page's input line: Enter runs it, Up and Down walk the lines entered before,
// page up and page down scroll the page back through the message ring.
#include "ui/console_input.h"

#include <cstdint>
#include <cstring>

#include "shell/globals.h"
#include "ui/menu.h"
#include "ui/widgets.h"

// If the hook is null, Enter keeps every line in the input.
int (*console_line_hook)(const char *line);

// Entry 0 is the line being edited; 1 .. count-1 the lines entered before, newest first.
static struct {
    char entries[CONSOLE_HISTORY_ENTRIES][CONSOLE_HISTORY_BYTES];
    // Starting at 1 makes entry 0, the line being edited, always exist.
    int  count = 1;
    int  position;
} g_history;

console_history_view console_history(void) { return {g_history.entries, g_history.count, g_history.position}; }

void console_input_reset(void)
{
    memset(g_history.entries, 0, sizeof g_history.entries);
    g_history.count = 1;
    g_history.position = 0;
    console_scroll = 0;
}

// A button bound to 0 matches no key, so key 0 triggers nothing.
static int key_is(int key, int which) { return menu_buttons[which] != 0 && (std::uint32_t)key == menu_buttons[which]; }

static void copy_entry(char *to, const char *from)
{
    // Lines longer than CONSOLE_HISTORY_BYTES - 1 are cut off, and the copy always ends with a
    // terminator.
    strncpy(to, from, CONSOLE_HISTORY_BYTES - 1);
    to[CONSOLE_HISTORY_BYTES - 1] = 0;
}

static void history_step(int direction)
{
    // The current line is stored in the slot being left before moving. This way the line being
    // typed in entry 0 survives a walk back, and an edited older line replaces that entry.
    copy_entry(g_history.entries[g_history.position], console_input.buffer);
    int p = g_history.position + direction;
    // Up at the oldest entry and Down at entry 0 both stay where they are.
    if (p > g_history.count - 1) p = g_history.count - 1;
    if (p < 0) p = 0;
    g_history.position = p;
    widget_text_set(&console_input, g_history.entries[p]);
    console_input.caret = (int)strlen(console_input.buffer);
}

static void enter(void)
{
    // A refused line leaves both the input and the history unchanged.
    if (!console_line_hook || !console_line_hook(console_input.buffer)) return;
    copy_entry(g_history.entries[0], console_input.buffer);
    if (g_history.count < CONSOLE_HISTORY_ENTRIES) g_history.count++;
    // This shifts entries 0..count-2 down by one. With count 3, entries 0..2 move to 1..3; once
    // full at 100, the oldest entry is dropped.
    memmove(g_history.entries[1], g_history.entries[0], (size_t)(g_history.count - 1) * CONSOLE_HISTORY_BYTES);
    g_history.entries[0][0] = 0;
    g_history.position = 0;
    widget_text_set(&console_input, "");
    console_input.caret = 0;
}

void console_input_key(int key)
{
    if (!console_input.buffer) return;
    if (key_is(key, MENU_ENTER) || key_is(key, MENU_KEYPAD_ENTER)) enter();
    else if (key_is(key, MENU_UP)) history_step(+1);
    else if (key_is(key, MENU_DOWN)) history_step(-1);
    else if (key_is(key, MENU_PAGE_UP))
        console_scroll = console_scroll < CONSOLE_SCROLL_MAX ? console_scroll + 1 : CONSOLE_SCROLL_MAX;
    else if (key_is(key, MENU_PAGE_DOWN)) console_scroll = console_scroll > 0 ? console_scroll - 1 : 0;
    else widget_text_key(&console_input, key);
}
