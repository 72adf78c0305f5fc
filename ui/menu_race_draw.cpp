// How the race pages look: New Race, the chooser, Playback Race, Points Series, the series
// standings and Time Trial, all on the backdrop in the 4:3 layout.
#include "ui/menu.h"
#include "graphics/font.h"
#include "shell/config.h"
#include "shell/globals.h"
#include "shell/lists.h"
#include "shell/setup.h"
#include "shell/track_list.h"
#include <GL/gl.h>
#include <cstdio>

// Draws each race page in a 4:3 overlay on the menu backdrop, placing widgets in the same row
// order that the key handlers in menu_race.cpp read from focused_item, so the highlighted row is
// the one a key acts on. page_begin opens the overlay and draws the title, and each page closes it
// with overlay_pop. The paged lists share paged_entries, which clears the hit rectangles of absent
// rows so that clicks on empty rows find nothing. The standings page reads the series chosen on
// the series page and draws its results in blocks of up to eight rounds.
static const float title_width = 15, wide_row = 41.99667f, narrow_row = 20.333334f;
static const widget_colour label_text = {0.9f, 0.9f, 0.9f, 1.0f}, label_box = {0, 0, 0, 0.25f};
static const widget_colour start_text = {0.9f, 0.9f, 0.9f, 0.8f}, start_box = {0, 1, 0, 0.3f};
static const widget_colour start_text_on = {0.9f, 0.9f, 0.9f, 1}, start_box_on = {0, 1, 0, 0.8f};

// The page's layout with its title at the top left; the pen ends on the first button's row.
static void page_begin(float layout_height, const char *title, layout_pen *pen, layout_scale *scale)
{
    menu_draw_backdrop();
    // The pen starts one border below the top. After the title is drawn, it drops two units to the
    // row where each page's first button goes.
    overlay_push_4x3(layout_height, 0, -(1 + widget_border), pen, scale);
    widget_draw_label(title, &label_text, &label_box, title_width, 0);
    overlay_translate(pen, 0, -2);
}

static void start_button(menu_button *b, int selected, layout_pen pen, layout_scale scale)
{
    // Start is a green framed button whose text and box become more opaque while it is focused.
    widget_draw_framed(b, pen, scale, title_width, 0, selected ? &start_text_on : &start_text,
                       selected ? &start_box_on : &start_box);
}

static void row_down(layout_pen *pen) { overlay_translate(pen, 0, -widget_row); }

void menu_draw_new_race(void)
{
    layout_pen pen;
    layout_scale scale;
    page_begin(32, "New Race", &pen, &scale);
    int item = focused_item;
    widget_draw_button(&new_race_buttons[0], item == 0, pen, scale, title_width, 0);
    // The settings column sits 15.5 units right of Back, on the same rows. The matrix push and pop
    // bound its moves, so Start is placed from the unmoved pen, one row under Back.
    glPushMatrix();
    layout_pen column = pen;
    overlay_translate(&column, 15.5f, 0);
    // Each choice here is 26.5 units wide, with its label taking the first 37.5 percent.
    const float w = 26.5f, split = 0.375f;
    widget_draw_choice(&track_choice, item == 2, column, scale, w, 0, split);
    row_down(&column);
    widget_draw_choice(&config_choices[CONFIG_RECORD], item == 3, column, scale, w, 0, split);
    row_down(&column);
    widget_draw_choice(&config_choices[CONFIG_SKILL], item == 4, column, scale, w, 0, split);
    row_down(&column);
    widget_draw_slider(&config_sliders[CONFIG_MINUTES], item == 5, column, scale, w, 0, split);
    row_down(&column);
    widget_draw_slider(&config_sliders[CONFIG_LAPS], item == 6, column, scale, w, 0, split);
    glPopMatrix();
    row_down(&pen);
    start_button(&new_race_buttons[1], item == 1, pen, scale);
    overlay_pop();

    // The gates in their own, smaller layout: two columns of twenty.
    overlay_push_4x3(42, 0, -13, &pen, &scale);
    for (int column_index = 0; column_index < 2; ++column_index) {
        glPushMatrix();
        layout_pen at = pen;
        overlay_translate(&at, 28.0f * column_index, 0);
        for (int i = 0; i < 20; ++i) {
            // Slots run down the left column and then the right one, and the focused row is 7 plus
            // the slot, as in menu_track_key. For example, slot 25 is the sixth choice of the
            // right column, on row 32.
            int slot = column_index * 20 + i;
            widget_draw_choice(&config_slots[slot], item == 7 + slot, at, scale, 18.666666f, 0, 0.33f);
            row_down(&at);
        }
        glPopMatrix();
    }
    overlay_pop();
}

// Rows over the title art: white text on a dark plate, as the settings' readouts, so they read
// over the picture's bright parts too.
static const widget_colour plate_text = {1, 1, 1, 1}, plate_box = {0.05f, 0.05f, 0.05f, 0.75f};

// The rows of a paged list from its first entry on: entries as stateful buttons (odd rows
// darker) or, with stateful 2, on dark plates; entries past the end cleared; then "Next Page".
static void paged_entries(menu_button *entries, int first_row, int present_state, layout_pen *pen,
                          layout_scale scale, int stateful)
{
    for (int i = 0; i < CHOOSER_ROWS; ++i) {
        int row = first_row + i;
        if (menu_row_present(present_state, row)) {
            // With stateful 2, only unfocused entries get a plate. The focused entry falls through
            // to the plain highlighted button, as does any entry when stateful is neither 1 nor 2.
            if (stateful == 2 && focused_item != row)
                widget_draw_framed(&entries[i], *pen, scale, wide_row, 0, &plate_text, &plate_box);
            else if (stateful == 1)
                widget_draw_button_state(&entries[i], focused_item == row, *pen, scale, wide_row, 0, i & 1);
            else
                widget_draw_button(&entries[i], focused_item == row, *pen, scale, wide_row, 0);
        } else {
            // Clearing the rect of an absent row stops a previous page's hit area from catching
            // clicks.
            widget_rect_clear(&entries[i].rect);
        }
        // The pen moves down for every entry, present or not, so the button drawn after the list
        // always lands CHOOSER_ROWS rows below the first entry.
        row_down(pen);
    }
}

void menu_draw_chooser(void)
{
    layout_pen pen;
    layout_scale scale;
    // A chooser opened without a title still draws an empty label.
    page_begin(40, g_chooser.title ? g_chooser.title : "", &pen, &scale);
    widget_draw_button(&chooser_buttons[0], focused_item == 0, pen, scale, title_width, 0);
    row_down(&pen);
    widget_draw_button(&chooser_buttons[1], focused_item == 1, pen, scale, title_width, 0);
    row_down(&pen);
    // Entries start at chooser_buttons[2] on row 2. The closing button, index CHOOSER_ROWS + 2, is
    // drawn on the row with the same number.
    paged_entries(&chooser_buttons[2], 2, MENU_PAGE_CHOOSER, &pen, scale, 1);
    widget_draw_button(&chooser_buttons[CHOOSER_ROWS + 2], focused_item == CHOOSER_ROWS + 2, pen, scale,
                       title_width, 0);
    overlay_pop();
}

void menu_draw_playback(void)
{
    // Labels are refilled before drawing so that they show the current demo_list_page.
    menu_demo_lists_fill();
    layout_pen pen;
    layout_scale scale;
    page_begin(40, "Playback Race", &pen, &scale);
    widget_draw_button(&playback_buttons[0], focused_item == 0, pen, scale, title_width, 0);
    glPushMatrix();
    layout_pen at = pen;
    // Playback Mode is row 1 but is drawn beside Back. From here on, each button index is one less
    // than its row, which menu_demo_key undoes with row - 1.
    overlay_translate(&at, 21.993334f, 0);
    widget_draw_choice(&config_choices[CONFIG_PLAYBACK_MODE], focused_item == 1, at, scale, narrow_row, 0, 0.5f);
    glPopMatrix();
    row_down(&pen);
    widget_draw_button(&playback_buttons[1], focused_item == 2, pen, scale, title_width, 0);
    row_down(&pen);
    paged_entries(&playback_buttons[2], 3, MENU_PAGE_PLAYBACK, &pen, scale, 1);
    // Next Page is playback_buttons[CHOOSER_ROWS + 2], drawn on row CHOOSER_ROWS + 3.
    widget_draw_button(&playback_buttons[CHOOSER_ROWS + 2], focused_item == CHOOSER_ROWS + 3, pen, scale,
                       title_width, 0);
    overlay_pop();
}

void menu_draw_points_series(void)
{
    menu_demo_lists_fill();
    layout_pen pen;
    layout_scale scale;
    page_begin(40, "Points Series", &pen, &scale);
    widget_draw_button(&series_buttons[0], focused_item == 0, pen, scale, title_width, 0);
    row_down(&pen);
    // Prev Page is drawn only when menu_row_present allows it; otherwise its rect is cleared, so a
    // click where it was does nothing. Next Page below follows the same rule.
    if (menu_row_present(MENU_PAGE_SERIES, 1))
        widget_draw_button(&series_buttons[1], focused_item == 1, pen, scale, title_width, 0);
    else
        widget_rect_clear(&series_buttons[1].rect);
    row_down(&pen);
    // Series entries sit on dark plates so they read over the title art.
    paged_entries(&series_buttons[2], 2, MENU_PAGE_SERIES, &pen, scale, 2);
    if (menu_row_present(MENU_PAGE_SERIES, CHOOSER_ROWS + 2))
        widget_draw_button(&series_buttons[CHOOSER_ROWS + 2], focused_item == CHOOSER_ROWS + 2, pen, scale,
                           title_width, 0);
    else
        widget_rect_clear(&series_buttons[CHOOSER_ROWS + 2].rect);
    overlay_pop();
}

void menu_draw_time_trial(void)
{
    layout_pen pen;
    layout_scale scale;
    page_begin(32, "Time Trial", &pen, &scale);
    int item = focused_item;
    widget_draw_button(&time_trial_buttons[0], item == 0, pen, scale, title_width, 0);
    row_down(&pen);
    start_button(&time_trial_buttons[1], item == 1, pen, scale);
    row_down(&pen);
    widget_draw_choice(&track_choice, item == 2, pen, scale, wide_row, 0, 0.4f);
    row_down(&pen);
    widget_draw_slider(&config_sliders[CONFIG_GHOST_FADE_DISTANCE], item == 3, pen, scale, wide_row, 0, 0.4f);
    row_down(&pen);
    widget_draw_choice(&config_choices[CONFIG_TIME_TRIAL_ABORT], item == 4, pen, scale, wide_row, 0, 0.4f);
    overlay_pop();
}

static void strip(float r, float g, float b, float a, float width)
{
    // Draws a band one unit high from the current origin out to the given width; the table uses it
    // for its backgrounds.
    draw_flat_quad(r, g, b, a, 0, 0, width, 1);
}

static void cell(float r, float g, float b, float a, float x0, float x1, const char *text)
{
    draw_text_centered(r, g, b, a, x0, x1, text);
}

static void standings_table(const points_series *s)
{
    // No. spans 0 to 3, Total spans 3 to 6, and round r spans 6 + 6 * (r - first) to 12 + 6 * (r -
    // first). Eight rounds therefore end at 54, inside the 57-wide strip.
    enum { BLOCK = 8 };
    series_table_row rows[SERIES_ENTRANTS_MAX];
    int count = series_table_rows(s, rows);
    int rounds = series_round_count(s);
    char text[64];
    // With 10 rounds, the blocks cover rounds 1 to 8 and then 9 to 10. The first == 0 term draws a
    // single header-only block when there are no rounds, and the break below stops after it.
    for (int first = 0; first < rounds || first == 0; first += BLOCK) {
        int last = first + BLOCK < rounds ? first + BLOCK : rounds;
        strip(0, 0, 0, 0.8f, 57);
        cell(1, 1, 1, 1, 0, 3, "No.");
        cell(1, 1, 1, 1, 3, 6, "Total");
        for (int r = first; r < last; ++r) {
            snprintf(text, sizeof text, "Rd %d", r + 1);
            cell(1, 1, 1, 1, 6.0f + 6 * (r - first), 12.0f + 6 * (r - first), text);
        }
        for (int i = 0; i < count; ++i) {
            // Each row moves the GL matrix down one unit, and each block adds another 1.5, so the
            // blocks stack beneath one another.
            glTranslatef(0, -1, 0);
            // Every row on a dark plate over the title art, every other one a shade lighter.
            strip(0, 0, 0, 0.75f, 57);
            if (i & 1) strip(1, 1, 1, 0.12f, 57);
            int rider = rows[i].rider;
            // The entrant numbered rider_count is the player, who comes last in the entrant order
            // that series_start_next_event uses. That row shows setup_number's text in light blue.
            if (rider == s->rider_count) {
                cell(0.75f, 0.75f, 1, 1, 0, 3, setup_number.buffer ? setup_number.buffer : "");
            } else {
                snprintf(text, sizeof text, "%d", s->race_numbers[rider]);
                cell(1, 1, 1, 1, 0, 3, text);
            }
            for (int r = first; r < last; ++r) {
                series_cell_text(s, rider, r, text, sizeof text);
                cell(1, 1, 1, 1, 6.0f + 6 * (r - first), 12.0f + 6 * (r - first), text);
            }
            // Total is written after the round cells but into its own column, from 3 to 6.
            snprintf(text, sizeof text, "%d", rows[i].total);
            cell(1, 1, 1, 1, 3, 6, text);
        }
        glTranslatef(0, -1.5f, 0);
        if (rounds == 0) break;
    }
}

void menu_draw_series_standings(void)
{
    // This uses the same bounds check as selected_series in menu_race.cpp, so an out-of-range
    // series_selected draws only the buttons.
    const points_series *s =
        series_selected >= 0 && series_selected < points_series_count ? &points_series_list[series_selected] : nullptr;
    layout_pen pen;
    layout_scale scale;
    page_begin(32, s && s->title ? s->title : "", &pen, &scale);
    for (int i = 0; i < 4; ++i) {
        if (i) overlay_translate(&pen, 0, -4.0f / 3);
        widget_draw_button(&standings_buttons[i], focused_item == i, pen, scale, title_width, 0);
    }
    if (s) {
        overlay_translate(&pen, 2.333334f, -2);
        strip(0, 0, 0, 0.8f, 38);
        char text[1024];
        // A refused series shows only its reason. The early return still pops the overlay that
        // page_begin pushed.
        if (s->refused) {
            snprintf(text, sizeof text, "Cannot be raced: %.900s", s->refused);
            draw_text_shadowed(1, 1, 1, 1, text);
            overlay_pop();
            return;
        }
        // While events remain, the line names the track of races[races_done]; once every race is
        // done, it reads Final Standings instead.
        if (s->races_done < s->race_count) {
            const char *track = track_list_long_name(s->races[s->races_done].track);
            snprintf(text, sizeof text, "Next Event: %.900s", track ? track : "");
        } else {
            snprintf(text, sizeof text, "%.900s Final Standings", s->title ? s->title : "");
        }
        draw_text_shadowed(1, 1, 1, 1, text);
        glTranslatef(0, -1.5f, 0);
        // At two-thirds scale, the table's 57-wide strips take 38 units, the same width as the
        // heading strip above.
        glScalef(2.0f / 3, 2.0f / 3, 2.0f / 3);
        standings_table(s);
    }
    overlay_pop();
}
