// The tick loop: per-tick events, control sums, the local bike's controls, binding capture,
// key handling, network and race step. Nothing here allocates.
#include "shell/main/tick.h"
#include "shell/main/frame_loop.h"
#include "terrain/field.h"
#include "shell/globals.h"
#include "shell/main/program_ops.h"
#include "shell/run_records.h"
#include "bike/bike.h"
#include "bike/bike_worlds.h"
#include "racing/race.h"
#include "racing/race_state.h"
#include "ui/ui.h"
#include "editor/editor.h"
#include "data/console.h"
#include "platform/input.h"
#include "platform/log.h"
#include <cmath>
#include <ode/ode.h>


// These three adapters ignore their context pointer and forward to the event queue of the game
// window in g_display.
static int display_read(void *, std::uint32_t *code, int *pressed)
{
    return kubl_event_read(g_display, code, pressed);
}
static int display_read_until(void *, std::uint32_t *code, int *pressed, int s, int us)
{
    return kubl_event_read_until(g_display, code, pressed, s, us);
}
static int display_pending(void *, std::uint32_t code)
{
    return kubl_event_pending(g_display, code);
}
// The default source reads the game window; tick_set_event_source swaps in another, for example a
// recorder in tests.
static const event_source display_events = {display_read, display_read_until, nullptr, display_pending};
static const event_source *g_events = &display_events;

void tick_set_event_source(const event_source *source)
{
    // A null source puts the window's events back.
    g_events = source ? source : &display_events;
}

// Zeroes every tick-loop field, then starts the frame clock at now and records the current menu
// state, so the first event does not report a menu change that never happened.
void tick_loop_reset(double now)
{
    g_ticks = {};
    g_ticks.previous_frame_time = now;
    g_ticks.remembered_menu_state = menu_state;
}

bike *viewed_bike(void)
{
    // Null for a slot outside the table (for example -1 when nobody is viewed) and for an empty
    // slot.
    return viewed_slot >= 0 && viewed_slot < RIDER_SLOTS ? bike_slot_table[viewed_slot] : nullptr;
}

int viewed_is_local(void)
{
    return viewed_slot >= 0 && viewed_slot < RIDER_SLOTS &&
           controller_kind[viewed_slot] == CONTROLLER_LOCAL;
}

static int online(void) { return net_socket >= 0; }

// The bike the player rides, whichever rider the view is on: watching a robot ride by (with
// "/togglespy") leaves his own bike in his hands, standing on his foot at the gate or riding on.
// Online without a place in the line-up (warm-up) he only has the bike he is viewing.
static bike *player_bike(void)
{
    if (viewed_is_local()) return viewed_bike();
    if (online() && race_lineup_absent()) return nullptr;
    // With the view on someone else, the first local slot in slot order that has a bike is the
    // player's.
    for (int slot = 0; slot < RIDER_SLOTS; ++slot)
        if (controller_kind[slot] == CONTROLLER_LOCAL && bike_slot_table[slot]) return bike_slot_table[slot];
    return nullptr;
}

// A bound code of 0 means unbound, so it never matches, not even an event whose code is 0.
static int code_is(std::uint32_t code, std::uint32_t bound) { return bound != 0 && code == bound; }

static int binding_is(std::uint32_t code, int binding)
{
    return code_is(code, (std::uint32_t)key_bindings[binding].key_code);
}

float clutch_step(float current, float clutch_sum)
{
    float target = 1.0f - 8.0f / 7.0f * clutch_sum;
    target = target < 0 ? 0 : target > 1 ? 1 : target;
    if (current < target) {
        float raised = current + (float)(4 * tick);
        return raised < target ? raised : target;
    }
    return target;
}

// Ends a capture: every watched axis still open is closed.
static void capture_end(void)
{
    for (int i = 0; i < binding_capture.axis_count; ++i)
        if (binding_capture.axes[i].axis) kubl_axis_close(binding_capture.axes[i].axis);
    binding_capture.axis_count = 0;
    binding_capture.binding = nullptr;
    binding_capture.key_code = 0;
    binding_capture.key_name = nullptr;
    if (g_options.debug_level >= 1) kubl_log_printf("Done watching pots\n");
}

// While a capture runs, each watched axis keeps the reading furthest from its rest value, and
// every new extreme restarts the clock. Once 0.25 of total_time has passed with no new extreme and
// no new key, the first axis moved more than 0.5 from rest becomes the binding. Failing that, a
// captured key does. With neither, the capture simply goes on.
static void capture_finish(void)
{
    if (!binding_capture.binding) return;
    key_binding *b = binding_capture.binding;
    for (int i = 0; i < binding_capture.axis_count; ++i) {
        watched_axis *w = &binding_capture.axes[i];
        if (!w->axis) continue;
        float r = kubl_axis_read(w->axis) / 32768.0f;
        if (std::fabs(w->rest - r) > std::fabs(w->rest - w->extreme)) {
            w->extreme = r;
            binding_capture.time = total_time;
        }
    }
    // A new key press also sets the time, so a key is only taken after the same quiet 0.25.
    if (binding_capture.time + 0.25 >= total_time) return;
    for (int i = 0; i < binding_capture.axis_count; ++i) {
        watched_axis *w = &binding_capture.axes[i];
        if (!w->axis || std::fabs(w->extreme - w->rest) <= 0.5f) continue;
        b->key_name = nullptr;
        b->key_code = 0;
        if (b->axis) kubl_axis_close(b->axis);
        b->axis_name = binding_capture.axis_names[i];
        b->axis = w->axis;
        w->axis = nullptr;   // handed over, not closed with the others
        // The binding's range is the middle 7/8 of the travel: with rest 0 and extreme 1 it gets
        // min 0.0625 and max 0.9375.
        b->axis_min = w->rest + 0.0625f * (w->extreme - w->rest);
        b->axis_max = w->rest + 0.9375f * (w->extreme - w->rest);
        capture_end();
        return;
    }
    if (binding_capture.key_code) {
        b->key_name = binding_capture.key_name;
        b->key_code = (int)binding_capture.key_code;
        b->axis_name = nullptr;
        if (b->axis) kubl_axis_close(b->axis);
        b->axis = nullptr;
        capture_end();
    }
}

// Raises every bike out of the ground after the editor may have changed it.
static void bikes_lift_clear_of_ground(void)
{
    // The terrain is updated first, so that the collision tests see what the editor changed.
    terrain_update_all(terrain_ptr);
    for (int slot = 0; slot < RIDER_SLOTS; ++slot) {
        bike *b = bike_slot_table[slot];
        if (!b) continue;
        // Each bike goes up 0.125, then 0.25 more per colliding test, and finally back down 0.125,
        // so it ends just above where it first stopped touching the ground.
        bike_translate(b, 0, 0.125f, 0);
        // A bike buried under a cliff still comes out; the cap only guards against a contact
        // test that never clears.
        for (int tries = 0; tries < 100000 && bike_terrain_collide(b); ++tries) {
            // The test leaves contacts behind; they are dropped before the next move so none carry
            // over into the race.
            bikes_contacts_empty(&b, 1);
            bike_translate(b, 0, 0.25f, 0);
        }
        bikes_contacts_empty(&b, 1);
        bike_translate(b, 0, -0.125f, 0);
    }
    // Every slot's contacts are emptied once more, including the slots of empty seats.
    bikes_contacts_empty(bike_slot_table, RIDER_SLOTS);
}

// Does nothing while the player views his own local bike, unless he is online without a race slot
// or the spy setting is on. The view steps through the standings and clamps at both ends instead
// of wrapping.
static void view_slot_step(int direction)
{
    if (viewed_is_local() && !(online() && race_slot == NO_RIDER) && !setting_spy()) return;
    // A viewed slot missing from the standings leaves at = -1: +1 then goes to first place, and -1
    // clamps to first place too.
    int at = -1;
    for (int i = 0; i < standings_count; ++i)
        if (standings[i].slot == viewed_slot) at = i;
    if (standings_count <= 0) return;
    int next = at + direction;
    if (next < 0) next = 0;
    if (next >= standings_count) next = standings_count - 1;
    if (viewed_slot != standings[next].slot)
        kubl_log_printf("Watching place %d (slot %d)\n", next + 1, standings[next].slot);
    viewed_slot = standings[next].slot;
}

// Esc toggles the menu before anything else. While the menu is open, only presses reach it. The
// console binding opens the console anywhere but in the editor. The title view takes nothing else,
// and the editor gets first refusal of both presses and releases. Everything after that answers
// presses only.
void key_handle(std::uint32_t code, int pressed)
{
    if (pressed && code_is(code, menu_buttons[MENU_ESC])) {
        if (menu_state != MENU_CLOSED) {
            menu_state = MENU_CLOSED;
            focused_item = 0;
        } else {
            menu_state = MENU_PAGE_MAIN;
            focused_item = 0;
        }
    }
    if (menu_state != MENU_CLOSED) {
        if (!pressed) return;
        menu_key((int)code);
        // A menu action may have unloaded the track, so the view falls back to the title.
        if (!race_track_loaded()) view_mode = VIEW_TITLE;
        return;
    }
    if (pressed && binding_is(code, BIND_CONSOLE) && view_mode != VIEW_EDITOR) {
        menu_state = MENU_PAGE_CONSOLE;
        focused_item = 0;
        return;
    }
    if (view_mode == VIEW_TITLE) return;
    if (view_mode == VIEW_EDITOR && editor_key((int)code, pressed)) return;
    if (!pressed) return;
    int connecting = net_connecting();

    // Online the race runs on the server's clock and the others ride on: the key is answered.
    if (binding_is(code, BIND_PAUSE) && connecting) console_print("A race online cannot be paused");
    if (binding_is(code, BIND_PAUSE) && !connecting) paused = !paused;
    if (binding_is(code, BIND_STEP) && paused) race_step();
    // Code 9 cycles the views: on board, then chase (or the editor when the editor option is on),
    // then track cameras, then on board again. Leaving the editor lifts the bikes out of any
    // ground it raised.
    if (code == 9) {
        switch (view_mode) {
        case VIEW_ONBOARD: view_mode = g_options.editor ? VIEW_EDITOR : VIEW_CHASE; break;
        case VIEW_CHASE: view_mode = VIEW_TRACK_CAMERAS; break;
        case VIEW_TRACK_CAMERAS: view_mode = VIEW_ONBOARD; break;
        case VIEW_EDITOR:
            bikes_lift_clear_of_ground();
            view_mode = VIEW_CHASE;
            break;
        }
    }
    if (binding_is(code, BIND_REWIND)) demo_skip(-1.0f);
    if (binding_is(code, BIND_SKIP)) demo_skip(+1.0f);
    if (binding_is(code, BIND_PREV)) view_slot_step(-1);
    if (binding_is(code, BIND_NEXT)) view_slot_step(+1);
    if (binding_is(code, BIND_SCREENSHOT) && view_mode != VIEW_EDITOR) take_screenshot();
    if (code >= '0' && code <= '9') {
        int digit = (int)code - '0';
        int cameras = track_cameras.count;
        // The digit is capped at the camera count, then one is taken off: with 5 cameras, '3'
        // gives index 2, '7' gives 4 (the last), and '0' gives -1, the free camera. With no
        // cameras every digit gives -1.
        track_camera_index = (digit < cameras ? digit : cameras) - 1;
        // A camera picked by number is looked through at once, from whichever view the key
        // was pressed in; '0' is the free camera. The player's own bike is ridden on board or
        // from the chase camera only: there the key just chooses the camera for later.
        if (view_mode != VIEW_EDITOR && !viewed_is_local()) {
            view_mode = VIEW_TRACK_CAMERAS;
            if (track_camera_index >= 0) kubl_log_printf("Viewing track camera %d of %d\n", track_camera_index + 1, cameras);
            else kubl_log_printf("Viewing the free camera\n");
        }
    }
}

// Close requests are answered before anything else and go no further. Key-bound control rows
// follow both presses and releases even during a binding capture. During a capture every press is
// swallowed: Esc cancels the capture, and the first press with a name becomes the candidate key.
static void event_handle(std::uint32_t code, int pressed)
{
    if (code == KUBL_CLOSE || code_is(code, menu_buttons[MENU_CLOSE])) {
        close_request_answer();
        return;
    }
    if (menu_state != g_ticks.remembered_menu_state) {
        g_ticks.remembered_menu_state = menu_state;
        menu_changed = 1;
    }
    for (control_row &row : control_table)
        if (row.binding->key_code != 0 && code == (std::uint32_t)row.binding->key_code)
            row.value = pressed ? 1.0f : 0.0f;
    if (code_is(code, menu_buttons[MENU_CURSOR_LEFT])) left_button_down = pressed;
    if (binding_capture.binding && pressed) {
        if (code_is(code, menu_buttons[MENU_ESC])) {
            capture_end();
        } else if (!binding_capture.key_code) {
            if (const char *name = kubl_event_code_name(g_display, code)) {
                binding_capture.key_name = name;
                binding_capture.key_code = code;
                binding_capture.time = total_time;
            }
        }
        return;
    }
    key_handle(code, pressed);
}

// Steering is mirrored when the reverse-steering setting is on.
static void controls_apply(bike *b)
{
    float steer = control_sums[CONTROL_STEER];
    bike_set_steer(b, setting_reverse_steering() ? -steer : steer);
    bike_set_front_brake(b, control_sums[CONTROL_FRONT_BRAKE]);
    bike_set_rear_brake(b, control_sums[CONTROL_REAR_BRAKE]);
    bike_set_throttle(b, control_sums[CONTROL_THROTTLE]);
    float dab = control_sums[CONTROL_DAB];
    if (setting_sticky_dab()) {
        // Sticky dab toggles on the rising edge through 0.5: pressing takes it from 0 to 1 and
        // turns it on, holding it changes nothing, and a second press turns it off. The previous
        // sum is kept in either mode, so switching the setting mid-ride does not fake an edge.
        if (g_ticks.previous_dab_sum < 0.5f && dab >= 0.5f) g_ticks.sticky_dab = !g_ticks.sticky_dab;
        bike_set_dab(b, g_ticks.sticky_dab ? 1.0f : 0.0f);
    } else {
        bike_set_dab(b, dab);
    }
    g_ticks.previous_dab_sum = dab;
    bike_set_back_up(b, control_sums[CONTROL_BACK_UP]);
    bike_set_lean(b, control_sums[CONTROL_LEAN]);
    bike_set_clutch(b, clutch_step(bike_get_clutch(b), control_sums[CONTROL_CLUTCH]));
    float shift = control_sums[CONTROL_SHIFT];
    // Past ±0.5 the shift control asks for one gear up or down in this tick; in between it asks
    // for none.
    bike_shift_gear(b, shift > 0.5f ? 1 : shift < -0.5f ? -1 : 0);
}

// "--pause-at": the race stops itself when a step reaches or passes one of the ticks named (a
// demo's step may jump) and says so in the log.
static void pause_at_check(int before)
{
    for (int i = 0; i < g_options.pause_at_count; ++i) {
        const int at = g_options.pause_at[i];
        // Only a tick crossed by this step counts: with at = 100, before = 95 and tick_count =
        // 103, the race pauses and both ticks are logged; with before = 100 it was already passed.
        // The first match ends the search.
        if (before >= at || tick_count < at) continue;
        paused = 1;
        if (tick_count == at) kubl_log_printf("Paused at tick %d\n", at);
        else kubl_log_printf("Paused at tick %d (the race is at tick %d)\n", at, tick_count);
        return;
    }
}

// The control sums start from zero every tick. For a catch-up tick whose wall time lies before
// now, events are read only up to that wall time, split into whole seconds and microseconds
// (12.3456785 s gives 12 and 345679), so each tick gets the input of its own moment. The latest
// tick takes whatever is left.
void tick_run(double wall_time, double now)
{
    for (float &sum : control_sums) sum = 0;

    std::uint32_t code;
    int pressed;
    if (wall_time < now) {
        long long us = std::llround(wall_time * 1e6);
        int s = (int)(us / 1000000), micro = (int)(us % 1000000);
        while (g_events->read_until(g_events->ctx, &code, &pressed, s, micro))
            event_handle(code, pressed);
    } else {
        while (g_events->read(g_events->ctx, &code, &pressed)) event_handle(code, pressed);
    }

    // Runs after the events, so a key captured in this tick is weighed in the same call.
    capture_finish();

    for (control_row &row : control_table) {
        key_binding *b = row.binding;
        if (b->axis) {
            float range = b->axis_max - b->axis_min;
            // An axis reading is mapped from axis_min..axis_max onto 0..1 and clamped; with
            // 0.0625..0.9375, a raw reading of 16384 (0.5) gives 0.5. A zero range gives 0 rather
            // than dividing by it. Key rows keep the value their events set.
            float v = range != 0 ? (kubl_axis_read(b->axis) / 32768.0f - b->axis_min) / range : 0;
            row.value = v < 0 ? 0 : v > 1 ? 1 : v;
        }
        control_sums[row.control] += row.scale * row.value;
    }

    int connecting = net_connecting();
    int menu_open = menu_state != MENU_CLOSED;
    int drive = 0;
    // Offline the race stands still behind the menu for a player in it, even one watching a robot.
    if (!connecting && (viewed_is_local() || player_bike()) && menu_open) return;
    if (view_mode == VIEW_EDITOR) {
        editor_tick();
        // Online the editor does not stop the clock: the network and the race step still run.
        if (!connecting) return;
    } else if (menu_open || view_mode == VIEW_TITLE) {
        // the controls drive nothing
    } else if (viewed_is_local() || player_bike()) {
        drive = 1;
    } else if (view_mode == VIEW_CHASE) {
        chase_camera_control(control_sums);
    } else if (view_mode == VIEW_TRACK_CAMERAS) {
        track_camera_control(control_sums);
    }
    if (drive) {
        if (race_is_time_trial() && control_sums[CONTROL_BACK_UP] > 0.5f &&
            setting_time_trial_abort())
            reset_player_position();
        if (bike *b = player_bike()) controls_apply(b);
    }

    // An online race cannot stay paused, whatever was set offline.
    if (connecting) paused = 0;
    net_update();
    if (!race_track_loaded()) view_mode = VIEW_TITLE;

    // Online, the race only steps once the server has sent a tick.
    if (!paused && view_mode != VIEW_TITLE && (!online() || server_tick > 0)) {
        const int before = tick_count;
        race_step();
        if (g_options.record_audio && g_audio) capture_audio_tick();
        if (!online()) pause_at_check(before);
    }
}

int close_request_pending(void)
{
    // A source without a pending check never reports a close, and the menu's close button counts
    // only when it is bound.
    if (!g_events->pending) return 0;
    if (g_events->pending(g_events->ctx, KUBL_CLOSE)) return 1;
    return menu_buttons[MENU_CLOSE] && g_events->pending(g_events->ctx, menu_buttons[MENU_CLOSE]);
}

// Runs ticks of length tick until the simulated time reaches the target. Each tick's wall time is
// now minus the simulated lead still left: with a target of 1.00, a time of 0.97 and a tick of
// 0.01, the ticks run at now-0.02, now-0.01 and now. Returns how many ran, which is 0 when already
// caught up.
int ticks_run(double now)
{
    int ran = 0;
    while (g_ticks.simulation_time < g_ticks.simulation_target) {
        g_ticks.simulation_time += tick;
        double wall = now - (g_ticks.simulation_target - g_ticks.simulation_time);
        tick_run(wall, now);
        ++ran;
    }
    return ran;
}
