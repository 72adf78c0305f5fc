// The Bike Setup pages' keys: Bike Setup, Suspension and Gearing and Advanced Stability Setup.
// A change reaches the bike at once only when the camera follows the local player; otherwise
// the widget alone keeps it until the next race pushes the whole setup.
#include "ui/menu.h"
#include "ui/menu_settings.h"
#include "bike/bike.h"
#include "bike/bike_record.h"
#include "bike/catalogue.h"
#include "data/util.h"
#include "racing/race.h"
#include "shell/lists.h"
#include "shell/setup.h"
#include "platform/maths.h"
#include <cstdio>
#include <cstring>

// Rows 0..2 of Bike Setup; each opens the page in bike_setup_targets at the same index.
menu_button bike_setup_buttons[3] = {
    {"Back to Main Menu", {}}, {"Suspension and Gearing", {}}, {"Advanced Stability Setup", {}}};
menu_button suspension_back = {"Back to Bike Setup Menu", {}};
menu_button stability_back = {"Back to Bike Setup Menu", {}};

static const int bike_setup_targets[3] = {MENU_PAGE_MAIN, MENU_PAGE_SUSPENSION, MENU_PAGE_STABILITY};
// Chooser titles for rows 6..9, indexed by row - 6.
static const char *const graphics_titles[SETUP_GRAPHICS_COUNT] = {
    "Choose Riding Gear", "Choose Helmet", "Choose Bike Graphics", "Choose Wheel Graphics"};
// Setup slider indices for rows 10..14. Row 10's slider also resets the advanced values when its
// whole number changes.
const int bike_setup_sliders[5] = {SETUP_STABILITY, SETUP_AUTO_CLUTCH_RPMS, SETUP_BRAKE_TORQUE,
                                   SETUP_REAR_BRAKE_TORQUE, SETUP_MAX_DAB_SPEED};
// Rows 15 to 24, in the page's order (the records keep the order of the settings file).
const int bike_setup_option_choices[10] = {SETUP_ARCADE,     SETUP_FRONT_BRAKE, SETUP_REAR_BRAKE,
                                           SETUP_STOP_WHEELIES, SETUP_AUTO_SHIFT, SETUP_AUTO_DAB,
                                           SETUP_STICKY_DAB, SETUP_AUTO_ALIGN, SETUP_REVERSE_STEERING,
                                           SETUP_LEAN_INDICATOR};
// Row r (1..SUSPENSION_ROWS-1) of Suspension and Gearing edits the slider at entry r - 1; row 0 is
// the Back button.
static const int suspension_sliders[SUSPENSION_ROWS - 1] = {
    SETUP_FORK_COMPRESSION,  SETUP_FORK_SLOW_COMPRESSION,  SETUP_FORK_REBOUND,  SETUP_FORK_SLOW_REBOUND,
    SETUP_FORK_SPRING_RATE,  SETUP_FORK_PRELOAD,           SETUP_FORK_OIL_LEVEL,
    SETUP_SHOCK_COMPRESSION, SETUP_SHOCK_SLOW_COMPRESSION, SETUP_SHOCK_REBOUND, SETUP_SHOCK_SLOW_REBOUND,
    SETUP_SHOCK_SPRING_RATE, SETUP_SHOCK_PRELOAD,
    SETUP_FRONT_SPROCKET,    SETUP_REAR_SPROCKET,
    SETUP_RIDER_YSPRING,     SETUP_RIDER_YDAMPING,         SETUP_RIDER_ZSPRING, SETUP_RIDER_ZDAMPING,
    SETUP_RIDER_MASS_DISTRIBUTION,
};

// Page 9: each row drives one setter; angles are kept in degrees and set in radians.
struct stability_setter {
    void (*set)(bike *, float);
    int degrees;
};
// Indexed by row - 1 and paired with slider SETUP_LEVELING + row - 1 through stability_row_slider,
// so this order must match the order of those sliders.
static const stability_setter stability_setters[SETUP_STABILITY_ROWS] = {
    {.set = bike_set_leveling, .degrees = 0},
    {.set = bike_set_roll_damping, .degrees = 0},
    {.set = bike_set_roll_limit_angle, .degrees = 1},
    {.set = bike_set_roll_limit_factor, .degrees = 0},
    {.set = bike_set_steering_damping, .degrees = 0},
    {.set = bike_set_steering_strength, .degrees = 0},
    {.set = bike_set_max_steering_force, .degrees = 0},
    {.set = bike_set_direct_steering, .degrees = 0},
    {.set = bike_set_slow_damping_speed, .degrees = 0},
    {.set = bike_set_slow_damping_factor, .degrees = 0},
    {.set = bike_set_land_damping_falloff, .degrees = 0},
    {.set = bike_set_land_damping_factor, .degrees = 0},
    {.set = bike_set_full_lock_speed, .degrees = 0},
    {.set = bike_set_restricted_lock_speed, .degrees = 0},
    {.set = bike_set_restricted_lock, .degrees = 1},
};
// 30 degrees times this is about 0.5236 radians.
static const double radians_per_degree = PI / 180;

static int key_is(int key, int which)
{
    return menu_buttons[which] != 0 && (std::uint32_t)key == menu_buttons[which];
}

// "enter", "keypad enter" or a click on the row: the row's chooser instead of a step.
static int opens_chooser(const widget_rect *rect, int key)
{
    return key_is(key, MENU_ENTER) || key_is(key, MENU_KEYPAD_ENTER) ||
           (key_is(key, MENU_CURSOR_LEFT) && mouse_in_rect(rect));
}

int suspension_row_slider(int row)
{
    // Row 0 (Back) and rows past the table give -1. suspension_readout checks for it, and the
    // page's key handler only asks about rows 1 and up.
    return row >= 1 && row < SUSPENSION_ROWS ? suspension_sliders[row - 1] : -1;
}

// Stability rows map straight onto consecutive slider indices: row 1 is SETUP_LEVELING and row 3
// is SETUP_LEVELING + 2.
int stability_row_slider(int row) { return row >= 1 && row < STABILITY_ROWS ? SETUP_LEVELING + row - 1 : -1; }

bike *setup_target_bike(void)
{
    // No bike is returned while the view is on no valid slot.
    if (viewed_slot < 0 || viewed_slot >= RIDER_SLOTS) return nullptr;
    // Only a locally controlled bike takes changes at once. Any other controller kind gives null,
    // which leaves the change in the widgets.
    return controller_kind[viewed_slot] == CONTROLLER_LOCAL ? bike_slot_table[viewed_slot] : nullptr;
}

static void push_setup(void)
{
    // Applies the whole setup, not only the value that moved.
    if (bike *b = setup_target_bike()) apply_setup(b);
}

void bike_choice_changed(int value)
{
    // Out-of-range picks and re-picks of the current bike change nothing, so the graphics list is
    // rebuilt only on a real change.
    if (value < 0 || value >= setup_bike.item_count || value == setup_bike.current) return;
    setup_bike.current = value;
    // Rebuilt whenever the bike changes, both here and in bike_row_key.
    bike_graphics_variants_list();
    setup_changed = 1;
}

static void bike_row_key(int key)
{
    if (opens_chooser(&setup_bike.rect, key)) {
        // This chooser uses bike_choice_changed rather than menu_value_callback, so the pick is
        // compared with the old bike before current is written.
        current_menu_widget = &setup_bike;
        menu_open_chooser(&setup_bike, "Choose Bike", bike_choice_changed);
        return;
    }
    // When the choice is stepped directly, only a real change rebuilds the graphics list and marks
    // the setup as changed.
    int before = setup_bike.current;
    widget_choice_key(&setup_bike, key);
    if (setup_bike.current != before) {
        bike_graphics_variants_list();
        setup_changed = 1;
    }
}

static void text_row_key(menu_text_field *field, int key)
{
    int length = (int)strlen(field->buffer);
    // The buffer may have been replaced since the caret was placed, so the caret is pulled back
    // inside the text before editing.
    if (field->caret > length) field->caret = length;
    char before[64];
    // A copy of the text taken before the key, so setup_changed is set only when the key actually
    // edits it.
    snprintf(before, sizeof before, "%s", field->buffer);
    widget_text_key(field, key);
    if (strcmp(before, field->buffer) != 0) setup_changed = 1;
}

static void graphics_row_key(int which, int key)
{
    menu_choice *c = &setup_graphics[which];
    if (opens_chooser(&c->rect, key)) {
        current_menu_widget = c;
        setup_changed = 1;   // the pick itself goes through menu_value_callback
        menu_open_chooser(c, graphics_titles[which], menu_value_callback);
        return;
    }
    int before = c->current;
    widget_choice_key(c, key);
    // A key that leaves the choice where it was marks nothing.
    if (c->current != before) setup_changed = 1;
}

// "Stop Wheelies" items "No", "Yes", "Front Only" are the bike's modes 0, 3 and 2.
static int wheelie_mode(int index)
{
    static const int modes[3] = {0, 3, 2};
    // Any index outside 0..2 falls back to mode 0.
    return index >= 0 && index < 3 ? modes[index] : 0;
}

static void option_push(int choice, bike *b)
{
    // The chosen item's index, passed straight to each setter except Stop Wheelies, which goes
    // through wheelie_mode.
    int v = setup_choices[choice].current;
    switch (choice) {
    // Online races are never arcade races, whatever the player chose.
    case SETUP_ARCADE: bike_set_arcade(b, net_socket >= 0 ? 0 : v); break;
    case SETUP_FRONT_BRAKE: bike_set_front_brake_aid(b, v); break;
    case SETUP_REAR_BRAKE: bike_set_rear_brake_aid(b, v); break;
    case SETUP_STOP_WHEELIES: bike_set_stop_wheelies(b, wheelie_mode(v)); break;
    case SETUP_AUTO_SHIFT: bike_set_auto_shift(b, v); break;
    case SETUP_AUTO_DAB: bike_set_auto_dab(b, v); break;
    case SETUP_AUTO_ALIGN: bike_set_auto_align(b, v); break;
    default: break;   // read by the controls and the HUD, not by the bike
    }
}

void bike_setup_page_key(int key)
{
    // Rows are: 0..2 buttons, 3 bike, 4 name, 5 number, 6..9 graphics, 10..14 sliders and 15..24
    // option choices.
    menu_rows_move(key, BIKE_SETUP_ROWS);
    int row = focused_item;
    if (row <= 2) {
        // Buttons act only on activation; other keys on these rows do nothing beyond the movement
        // above.
        if (widget_is_activated(&bike_setup_buttons[row], key)) menu_go(bike_setup_targets[row]);
    } else if (row == 3) {
        bike_row_key(key);
    } else if (row <= 5) {
        text_row_key(row == 4 ? &setup_name : &setup_number, key);
    } else if (row <= 9) {
        graphics_row_key(row - 6, key);
    } else if (row <= 14) {
        // KEY_STAR on the stability slider row is a shortcut to Advanced Stability Setup.
        if (row == 10 && key == KEY_STAR) {
            menu_go(MENU_PAGE_STABILITY);
            return;
        }
        menu_slider *s = &setup_sliders[bike_setup_sliders[row - 10]];
        double before = s->value;
        widget_slider_key(s, key);
        // A key that leaves the value as it was pushes nothing to the bike.
        if (s->value == before) return;
        // The advanced values follow the stability only when its whole number moves.
        if (row == 10 && (int)s->value != (int)before) setup_set_defaults((int)s->value);
        // A moved slider reapplies the whole setup to the live bike, including any defaults just
        // set.
        push_setup();
    } else {
        // Row 15 is entry 0 of bike_setup_option_choices and row 24 is entry 9.
        int choice = bike_setup_option_choices[row - 15];
        int before = setup_choices[choice].current;
        widget_choice_key(&setup_choices[choice], key);
        if (setup_choices[choice].current == before) return;
        // Unlike the sliders, only the changed option is pushed to the bike.
        if (bike *b = setup_target_bike()) option_push(choice, b);
    }
}

void suspension_page_key(int key)
{
    menu_rows_move(key, SUSPENSION_ROWS);
    int row = focused_item;
    if (row == 0) {
        // Back is this page's only button; every other row is a slider.
        if (widget_is_activated(&suspension_back, key)) menu_go(MENU_PAGE_BIKE_SETUP);
        return;
    }
    // menu_rows_move keeps row within 1..SUSPENSION_ROWS-1 here, so the slider index is never -1.
    menu_slider *s = &setup_sliders[suspension_row_slider(row)];
    double before = s->value;
    widget_slider_key(s, key);
    // As on Bike Setup, any change reapplies the whole setup through push_setup.
    if (s->value != before) push_setup();
}

void menu_bike_setup_key(int key)
{
    menu_rows_move(key, STABILITY_ROWS);
    int row = focused_item;
    if (row == 0) {
        if (widget_is_activated(&stability_back, key)) menu_go(MENU_PAGE_BIKE_SETUP);
        return;
    }
    menu_slider *s = &setup_sliders[stability_row_slider(row)];
    double before = s->value;
    widget_slider_key(s, key);
    if (s->value == before) return;
    // Nothing is pushed when no local bike is viewed; the slider keeps the value until the setup
    // is next applied.
    bike *b = setup_target_bike();
    if (!b) return;
    const stability_setter &set = stability_setters[row - 1];
    // Degree rows convert, so 45 becomes about 0.785 radians; other rows pass the value unchanged.
    double v = set.degrees ? s->value * radians_per_degree : s->value;
    // Only this one setter runs, unlike push_setup, which applies the whole setup.
    set.set(b, (float)v);
}

void suspension_readout(const bike_info *info, int row, char *out, int size)
{
    // Rows without a readout, and a missing bike_info, leave an empty string.
    out[0] = 0;
    int slider = suspension_row_slider(row);
    if (!info || slider < 0) return;
    // v is the slider's value. The spring, preload and oil readouts take it divided by 100, so 50
    // becomes 0.5.
    float v = (float)setup_sliders[slider].value, s = v / 100;
    switch (slider) {
    case SETUP_FORK_SPRING_RATE: snprintf(out, size, "%.3f kg/mm", bike_info_fork_spring_rate_kgmm(info, s)); break;
    case SETUP_FORK_PRELOAD: snprintf(out, size, "%.2f mm", bike_info_fork_preload_mm(info, s)); break;
    case SETUP_FORK_OIL_LEVEL: snprintf(out, size, "%.2f mm", bike_info_fork_oil_level_mm(info, s)); break;
    case SETUP_SHOCK_SPRING_RATE: snprintf(out, size, "%.2f kg/mm", bike_info_shock_spring_rate_kgmm(info, s)); break;
    case SETUP_SHOCK_PRELOAD: snprintf(out, size, "%.2f mm", bike_info_shock_preload_mm(info, s)); break;
    // The sprocket sliders add teeth to the bike's base count: a base of 13 teeth plus 1 shows
    // "14.00 teeth".
    case SETUP_FRONT_SPROCKET: snprintf(out, size, "%.2f teeth", bike_info_front_teeth(info) + v); break;
    case SETUP_REAR_SPROCKET: snprintf(out, size, "%.2f teeth", bike_info_rear_teeth(info) + v); break;
    }
}
