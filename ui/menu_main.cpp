// The backdrop behind every page, the main menu, Multiplayer with its server history, the
// console and the quit confirmation.
#include "ui/menu.h"
#include "ui/console_input.h"
#include "ui/menu_net_console.h"
#include "data/console.h"
#include "data/paths.h"
#include "graphics/font.h"
#include "racing/race.h"
#include "shell/config.h"
#include "shell/globals.h"
#include "shell/loading.h"
#include "shell/pacing.h"
#include "shell/run_records.h"
#include "terrain/field.h"
#include "terrain/track_load.h"
#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstring>

// Rows 0..8 of the main menu; row i opens main_menu_targets[i].
menu_button main_menu_buttons[9] = {
    {"New Race", {}},   {"Playback Race", {}},        {"Points Series", {}},
    {"Time Trial", {}}, {"Multiplayer", {}},          {"Bike Setup", {}},
    {"Graphics/Sound Setup", {}}, {"Customize Controls", {}}, {"Quit", {}},
};
static const int main_menu_targets[9] = {
    MENU_PAGE_NEW_RACE, MENU_PAGE_PLAYBACK, MENU_PAGE_SERIES,   MENU_PAGE_TIME_TRIAL, MENU_PAGE_MULTIPLAYER,
    MENU_PAGE_BIKE_SETUP, MENU_PAGE_GRAPHICS, MENU_PAGE_CONTROLS, MENU_PAGE_QUIT,
};
// Rows 0..2 of Multiplayer. Row 1's label is rewritten to Connect or Disconnect on each draw, and
// row 3 is the server name field.
menu_button multiplayer_buttons[3] = {{"Back to Main Menu", {}}, {"Connect", {}}, {"Request Restart", {}}};

enum { CONSOLE_INPUT_MAX = 119, CONSOLE_SHOWN = 50 };
// One byte longer than CONSOLE_INPUT_MAX, to hold the string's terminating zero.
static char console_input_text[CONSOLE_INPUT_MAX + 1];
menu_text_field console_input = {"> ", CONSOLE_INPUT_MAX, console_input_text, 0, 1, {}};
int console_scroll;

static int key_is(int key, int which)
{
    return menu_buttons[which] != 0 && (std::uint32_t)key == menu_buttons[which];
}

void menu_draw_backdrop(void)
{
    const float X = view_half_x, Y = view_half_y;
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glTranslatef(0, 0, -1);
    // The quad spans -X..X by -Y..Y at z = -1 and is drawn half transparent, so the scene behind
    // shows through.
    draw_flat_quad(0.2f, 0.2f, 0.2f, 0.5f, -X, Y, X, -Y);
    // The pen moves to the bottom-right corner and scales by Y / 16, so the right-aligned version
    // text grows with the view's height.
    glTranslatef(X, -Y, 0);
    glScalef(Y / 16, Y / 16, Y / 16);
    draw_text_right_shadowed(0.75f, 0.75f, 0.75f, 1, 0, version_text);
    glPopMatrix();
}

void menu_main_key(int key)
{
    menu_rows_move(key, 9);
    int row = focused_item;
    if (!widget_is_activated(&main_menu_buttons[row], key)) return;
    menu_go(main_menu_targets[row]);
    // The key that opened the quit page must not answer it too.
    if (main_menu_targets[row] == MENU_PAGE_QUIT) menu_changed = 1;
}

float main_menu_notice_alpha(double seconds)
{
    // Full strength until 9 seconds, then fading to zero at 10 seconds: 9.5 seconds gives 0.5, and
    // any time past 10 seconds gives 0.
    double a = 10 - seconds;
    return (float)(a < 0 ? 0 : a > 1 ? 1 : a);
}

// The log had it before the window existed; the player sees it here, for as long as the home
// cannot be written: what it means first, then the folder and the reason.
static void main_menu_draw_home_notice(void)
{
    const char *notice = home_folder_notice();
    // An empty notice means there is nothing to show.
    if (!notice[0]) return;
    const char *colon = strstr(notice, ": ");
    char first[128];
    // The first line keeps the colon, so "A: B: C" gives "A:" and then "B: C". With no ": " the
    // first line is empty and the whole notice goes on the second. A longer first part is cut at
    // 127 characters.
    const int n = colon ? (int)(colon - notice) + 1 : 0;
    snprintf(first, sizeof first, "%.*s", n < (int)sizeof first ? n : (int)sizeof first - 1, notice);
    // The text width in overlay units follows the view's aspect ratio, with 40 as the fallback
    // when the height is zero.
    const float width = view_half_y > 0 ? 40 * view_half_x / view_half_y : 40;
    glPushMatrix();
    glLoadIdentity();
    overlay_push_topleft(40);
    glTranslatef(0, -1, 0);
    draw_text_centered(1, 0.8f, 0.2f, 1, 0, width, first);
    glTranslatef(0, -1, 0);
    // The second line starts after the ": ", skipping those two characters.
    draw_text_centered(1, 0.8f, 0.2f, 1, 0, width, colon ? colon + 2 : notice);
    overlay_pop();
    glPopMatrix();
}

void menu_draw_main_menu(void)
{
    menu_draw_backdrop();
    layout_pen pen;
    layout_scale scale;
    overlay_push_4x3(32, 0, -4.5f, &pen, &scale);
    for (int i = 0; i < 9; ++i) {
        if (i) overlay_translate(&pen, 0, -widget_row);
        widget_draw_button(&main_menu_buttons[i], focused_item == i, pen, scale, 15, 0);
    }
    overlay_pop();

    // The run starts with its first busy indicator, shown while the file index is built.
    double now = platform_now();
    static double first_draw;
    // Captured at the first draw and kept for the rest of the run.
    if (first_draw == 0) first_draw = now;
    // A recorded loading busy start takes precedence over the first draw time as the start of the
    // fade.
    double start = g_loading.busy_start > 0 ? g_loading.busy_start : first_draw;
    main_menu_draw_home_notice();
    float alpha = main_menu_notice_alpha(now - start);
    if (alpha > 0) {
        float width = view_half_y > 0 ? 40 * view_half_x / view_half_y : 40;
        glPushMatrix();
        glLoadIdentity();
        overlay_push_topleft(40);
        glTranslatef(0, -36, 0);
        draw_text_centered(1, 1, 1, alpha, 0, width,
                           "Although this software depicts real objects and places, it is not");
        glTranslatef(0, -1, 0);
        draw_text_centered(1, 1, 1, alpha, 0, width, "endorsed by or affiliated with any of the subjects depicted.");
        overlay_pop();
        glPopMatrix();
    }
}

void server_history_older(void)
{
    int pos = server_name_history_index;
    // The index is -1 while the field shows the user's own text; stepping stops at the oldest
    // slot.
    if (pos >= SERVER_HISTORY_COUNT - 1) return;
    ++pos;
    // Stepping onto the newest entry skips it when the field already shows it.
    if (pos == 0 && strcmp(server_name_history[0], config_server_name.buffer) == 0) ++pos;
    // An empty slot ends the history, so the index and the field stay as they were.
    if (pos >= SERVER_HISTORY_COUNT || !server_name_history[pos][0]) return;
    server_name_history_index = pos;
    widget_text_set(&config_server_name, server_name_history[pos]);
}

void server_history_newer(void)
{
    int pos = server_name_history_index;
    if (pos < 0) return;
    // Stepping back to -1 leaves the field showing the last entry loaded.
    server_name_history_index = pos - 1;
    if (pos - 1 >= 0) widget_text_set(&config_server_name, server_name_history[pos - 1]);
}

void server_connect_from_field(void)
{
    const char *field = config_server_name.buffer;
    // Empty text, or a repeat of the newest entry, leaves the history as it is. Otherwise every
    // entry moves down one slot and the oldest falls off.
    if (field[0] && strcmp(field, server_name_history[0]) != 0) {
        memmove(server_name_history[1], server_name_history[0],
                sizeof server_name_history[0] * (SERVER_HISTORY_COUNT - 1));
        snprintf(server_name_history[0], sizeof server_name_history[0], "%s", field);
    }
    // The next "page up" starts again from the newest entry.
    server_name_history_index = -1;
    // Static storage, so the address handed over stays valid after this function returns.
    static char address[SERVER_NAME_MAX + 1];
    snprintf(address, sizeof address, "%s", field);
    net_set_connect_address(address);
}

void menu_multiplayer_key(int key)
{
    menu_rows_move(key, 4);
    int row = focused_item;
    if (row == 3) {
        // Page Up and Page Down replace the text before the field sees the key, so the caret is
        // then pulled back inside the possibly shorter text.
        if (key_is(key, MENU_PAGE_UP)) server_history_older();
        if (key_is(key, MENU_PAGE_DOWN)) server_history_newer();
        int len = (int)strlen(config_server_name.buffer);
        if (config_server_name.caret > len) config_server_name.caret = len;
        widget_text_key(&config_server_name, key);
        return;
    }
    if (!widget_is_activated(&multiplayer_buttons[row], key)) return;
    if (row == 0) {
        menu_go(MENU_PAGE_MAIN);
    } else if (row == 1) {
        // With no connection, one is started from the field. A connection that is not idle is
        // asked to disconnect, and an idle one is dropped at once.
        if (!menu_net_connected()) server_connect_from_field();
        else if (!menu_net_idle()) menu_net_request_disconnect();
        else menu_net_drop();
    } else if (row == 2) {
        // A restart request goes out only while connected and joined.
        if (menu_net_connected() && menu_net_joined()) menu_net_request_restart();
    }
}

static void slot_table(void)
{
    // A header band comes first, then one line per slot that has info, each drawn a line lower.
    draw_flat_quad(0, 0, 0, 0.25f, 0.5f, 0, 39.5f, 1);
    static const struct { const char *title; float x0, x1; } heads[] = {
        {"Slot", 0.5f, 4}, {"Ping", 4, 8}, {"No.", 8, 12}, {"Bike", 12, 20}, {"Name", 20, 39.5f}};
    for (const auto &h : heads) draw_text_centered(1, 1, 1, 1, h.x0, h.x1, h.title);
    int line = 0;
    char text[256];
    for (int slot = 0; slot < RIDER_SLOTS; ++slot) {
        menu_net_slot info;
        // Slots without info are skipped without leaving a gap.
        if (!menu_net_slot_info(slot, &info)) continue;
        glTranslatef(0, -1, 0);
        // Every second listed line gets a light band.
        if (++line % 2 == 0) draw_flat_quad(1, 1, 1, 0.25f, 0.5f, 0, 39.5f, 1);
        snprintf(text, sizeof text, "%d", slot);
        draw_text_centered(1, 1, 1, 1, 0.5f, 4, text);
        const double ping_ms = info.ping_ticks * tick * 1000;   // the peer's damaged echo can put it anywhere
        snprintf(text, sizeof text, "%d", ping_ms > 1e9 ? 1000000000 : ping_ms < -1e9 ? -1000000000 : (int)ping_ms);
        draw_text_centered(1, 1, 1, 1, 4, 8, text);
        // Names come from other players: shown as text, cut to their column's room.
        snprintf(text, sizeof text, "%.8s", info.number ? info.number : "");
        draw_text_centered(1, 1, 1, 1, 8, 12, text);
        snprintf(text, sizeof text, "%.24s", info.bike ? info.bike : "");
        draw_text_centered(1, 1, 1, 1, 12, 20, text);
        // The name is cut to 63 characters, then widget_fit_text fits it into the 19.5-unit
        // column.
        snprintf(text, sizeof text, "%.63s", info.name ? info.name : "");
        char fitted[80];
        glPushMatrix();
        glTranslatef(20, 0, 0);
        draw_text_shadowed(1, 1, 1, 1, widget_fit_text(text, 19.5f, fitted, (int)sizeof fitted));
        glPopMatrix();
    }
}

void menu_draw_multiplayer(void)
{
    menu_draw_backdrop();
    layout_pen pen;
    layout_scale scale;
    static const widget_colour text = {0.9f, 0.9f, 0.9f, 1.0f}, box = {0, 0, 0, 0.25f};
    overlay_push_4x3(32, 0, -(1 + widget_border), &pen, &scale);
    widget_draw_label("Multiplayer", &text, &box, 15, 0);
    overlay_translate(&pen, 0, -2);
    int connected = menu_net_connected();
    // Relabelled every frame, so Connect becomes Disconnect as soon as a connection exists.
    multiplayer_buttons[1].label = connected ? "Disconnect" : "Connect";
    for (int i = 0; i < 3; ++i) {
        widget_draw_button(&multiplayer_buttons[i], focused_item == i, pen, scale, 15, 0);
        overlay_translate(&pen, 0, -widget_row);
    }
    glPushMatrix();
    layout_pen at = pen;
    // Row 3's field is drawn from the pen position left below the three buttons, shifted right and
    // 32 units wide.
    overlay_translate(&at, 5.3333335f, 0);
    widget_draw_text_field(&config_server_name, focused_item == 3, at, scale, 32, 0, 0.1875f);
    glPopMatrix();
    // While the page is open the HUD, which says how the connection fares, is not drawn.
    char state[160];
    menu_net_state_text(state, (int)sizeof state);
    // An empty state text draws nothing.
    if (state[0]) {
        glTranslatef(0, -widget_row, 0);
        char fitted[200];
        draw_text_shadowed(1, 1, 0.6f, 1, widget_fit_text(state, 32, fitted, (int)sizeof fitted));
    }
    // The slot table appears only once connected and joined.
    if (connected && menu_net_joined()) {
        glTranslatef(0, -2, 0);
        slot_table();
    }
    overlay_pop();
}

int console_ring_line(int write_index, int scroll, int row)
{
    // With no scroll, row 49 gives write_index - 1, the newest line; each step of scroll moves the
    // 50-line window one line older. C++'s % keeps the sign of a negative left side, so the next
    // line wraps the result into 0..CONSOLE_LINES-1.
    int i = (write_index - scroll - CONSOLE_SHOWN + row) % CONSOLE_LINES;
    return i < 0 ? i + CONSOLE_LINES : i;
}

void menu_console_key(int key) { console_input_key(key); }

void menu_draw_console(void)
{
    const float X = view_half_x, Y = view_half_y;
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glTranslatef(0, 0, -1);
    // Darker than the usual backdrop, and drawn without the version text.
    draw_flat_quad(0, 0, 0, 0.75f, -X, Y, X, -Y);
    glPopMatrix();
    layout_pen pen;
    layout_scale scale;
    overlay_push_4x3(53, 0.67f, -1, &pen, &scale);
    glPushMatrix();
    for (int i = 0; i < CONSOLE_SHOWN; ++i) {
        // While scrolled back, the bottom line shows carets instead of text, marking that newer
        // lines lie below.
        if (i == CONSOLE_SHOWN - 1 && console_scroll > 0)
            draw_text_centered_shadowed(0.75f, 0.75f, 0.75f, 1, 0, 70.666664f, "^    ^    ^    ^    ^");
        else
            draw_text_shadowed(0.75f, 0.75f, 0.75f, 1,
                               g_console.lines[console_ring_line(g_console.write_index, console_scroll, i)]);
        glTranslatef(0, -1, 0);
    }
    glPopMatrix();
    overlay_translate(&pen, 0, -(float)CONSOLE_SHOWN - widget_border);
    // The console's key handler never moves rows, so focused_item stays 0 after menu_go and the
    // field is drawn focused.
    widget_draw_text_field(&console_input, focused_item == 0, pen, scale, 70.666664f, 0, 0.009481132f);
    overlay_pop();
}

void menu_draw_quit(void)
{
    menu_draw_backdrop();
    layout_pen pen;
    layout_scale scale;
    overlay_push_4x3(25, 16.666666f, -10, &pen, &scale);
    draw_text_centered(1, 1, 1, 1, -12.5f, 12.5f, "Rutline");
    glTranslatef(0, -1, 0);
    draw_text_centered(1, 1, 1, 1, -12.5f, 12.5f, "Press any key to exit or ESC to keep playing");
    terrain_field *t = terrain_ptr;
    double seconds = platform_now();
    // The editor warning blinks: it is drawn only in the second half of each second, and only
    // while bit value 2 of change_flags is set.
    if (g_options.editor && t && (t->change_flags & 2) && seconds - std::floor(seconds) > 0.5) {
        glTranslatef(0, -1, 0);
        draw_text_centered(1, 0, 0, 1, -12.5f, 12.5f, "Track has been modified since last save!  Think about it!!!");
    }
    overlay_pop();
}
