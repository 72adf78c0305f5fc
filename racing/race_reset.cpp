// The race reset: every bike freed, the track loaded when it changed, the participants' bikes
// made and placed behind the start gates, the recording, the standings and the camera primed.
#include "racing/race.h"
#include "racing/net.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "racing/demo.h"
#include "racing/particles.h"
#include "racing/race_state.h"
#include "racing/lines_file.h"
#include "racing/standings.h"
#include "racing/robot_riders.h"
#include "racing/state_history.h"
#include "racing/lines.h"
#include "bike/bike_create.h"
#include "bike/bike_record.h"
#include "bike/bike_worlds.h"
#include "bike/collision_passes.h"
#include "bike/engine_sound.h"
#include "bike/physics_guard.h"
#include "bike/setters.h"
#include "bike/small_ops.h"
#include "data/console.h"
#include "data/util.h"
#include "data/working_set.h"
#include "graphics/model.h"
#include "graphics/texture.h"
#include "platform/audio.h"
#include "platform/game_constants.h"
#include "platform/log.h"
#include "terrain/free_camera.h"
#include "shell/globals.h"
#include "shell/lists.h"
#include "shell/loading.h"
#include "shell/setup.h"
#include "shell/run_records.h"
#include "terrain/field.h"
#include "terrain/timing_gates.h"
#include "shell/track_list.h"
#include "terrain/track_load.h"

char rider_names[RIDER_SLOTS][64];
int  track_reload_requested;

static int g_robot_order[ROBOT_RIDERS];
static int g_next_robot;
static int g_track_tried;   // a load was attempted since the last release

// Recordings name these models as they were called before the later models came.
static const char *current_model_name(const char *name)
{
    static const char *const renamed[][2] = {{"crf250", "crf250(2008)"}, {"kx250f", "kx250f(2008)"},
                                             {"rmz250", "rmz250(2008)"}, {"yz250f", "yz250f(2008)"}};
    for (const auto &r : renamed)
        if (name && !strcmp(name, r[0])) return r[1];
    return name;
}

static void robot_order_shuffle(void)
{
    for (int i = 0; i < ROBOT_RIDERS; ++i) g_robot_order[i] = i;
    random_seed((std::uint32_t)tick_count);
    for (int j = ROBOT_RIDERS - 1; j >= 1; --j) {
        const int k = (int)((random_next() / 65536) % (std::uint32_t)j);
        const int t = g_robot_order[j];
        g_robot_order[j] = g_robot_order[k];
        g_robot_order[k] = t;
    }
    g_next_robot = 0;
}

// The robot-table row for a participant code: the next of the shuffled list, the first shuffled
// row of a class, or the row of a race number.
static const robot_rider *robot_for_code(int code)
{
    if (code == PARTICIPANT_ROBOT_125 || code == PARTICIPANT_ROBOT_250) {
        const char *wanted = code == PARTICIPANT_ROBOT_125 ? "125" : "250";
        for (int k = 0; k < ROBOT_RIDERS; ++k) {
            const robot_rider *r = &robot_riders[g_robot_order[(g_next_robot + k) % ROBOT_RIDERS]];
            if (strstr(r->model, wanted)) return r;
        }
    }
    if (code >= PARTICIPANT_NUMBERED_ROBOT) {
        char number[16];
        snprintf(number, sizeof number, "%d", code - PARTICIPANT_NUMBERED_ROBOT);
        for (const robot_rider &r : robot_riders)
            if (!strcmp(r.number, number)) return &r;
    }
    const robot_rider *r = &robot_riders[g_robot_order[g_next_robot]];
    g_next_robot = (g_next_robot + 1) % ROBOT_RIDERS;   // past the 80th the list starts again
    return r;
}

void race_bikes_free(void)
{
    kubl_log_printf("Deallocating bikes\n");
    for (int slot = 0; slot < RIDER_SLOTS; ++slot) {
        engine_sound_free(slot);
        if (bike_slot_table[slot]) bike_destroy(bike_slot_table[slot]);
        bike_slot_table[slot] = nullptr;
    }
    standings_count = 0;
    kubl_log_printf("Finished deallocating bikes\n");
}

// 1 when the chosen track is loaded, loading it when it changed.
static int track_ready(int playback, int *loaded_now)
{
    const char *wanted = nullptr;
    if (playback && demo_play_open()) wanted = demo_play_track();
    if (!wanted) wanted = track_list_folder(track_choice_index());
    *loaded_now = 0;
    if (track_name && wanted && !strcmp(wanted, track_name) && !track_reload_requested) return 1;
    track_reload_requested = 0;
    // A failed load leaves its lists behind as much as a good one.
    if (track_name || g_track_tried) free_track();
    track_name = nullptr;
    g_track_tried = 1;
    if (!wanted) return 0;
    ++resource_generation;
    render_stats.texture_bytes = 0;
    track_name = wanted;
    if (!load_track()) return 0;
    char line[64];
    snprintf(line, sizeof line, "%d MB texture memory used", (int)(render_stats.texture_bytes >> 20));
    console_note(line);
    *loaded_now = 1;
    return 1;
}

// Where the i-th rider to be placed stands and faces behind the start gates; 0 when the track
// has none, or that row would stand off the ground.
static int start_place(int i, float *x, float *z, float *angle)
{
    if (start_count <= 0) return 0;
    const int g = i % start_count, row = i / start_count;
    const float a = start_angles[g], reach = (row + 0.0625f) * 10;
    *x = start_positions[g][0] + std::sin(a) * reach;
    *z = start_positions[g][2] + std::cos(a) * reach;
    *angle = a;
    // The place is the frame's: a bike's half length from the edge, no wheel hangs over it.
    const float size = terrain_ptr ? terrain_ptr->world_size : 0, edge = 4;
    return !(size > 0) || (*x >= edge && *x <= size - edge && *z >= edge && *z <= size - edge);
}

// Places on the open ground for riders with no start gate: side by side 5 ft apart across the
// ground's middle facing -z, the k-th at middle + 5k ft; a row that would leave the ground goes
// on left of the middle, then in rows 10 ft behind and ahead. An edge of a bike's length is kept.
// Returns how many places the ground holds; k past them comes round again.
static int open_ground_place(int k, float *x, float *z)
{
    const float size = terrain_ptr ? terrain_ptr->world_size : 0, middle = size / 2, room = middle - 8;
    const int half_across = room > 0 ? (int)(room / 5) : 0, half_along = room > 0 ? (int)(room / 10) : 0;
    const int across = 2 * half_across + 1, along = 2 * half_along + 1;
    k %= across * along;
    const int c = k % across, r = k / across;
    *x = middle + 5.0f * (c <= half_across ? c : half_across - c);
    *z = middle + 10.0f * (r <= half_along ? r : half_along - r);
    return across * along;
}

// Rest pose, turned and moved to (x, z) on the ground, raised a quarter foot at a time until
// no part touches; the contacts of the tries are dropped.
static void bike_place(bike *b, float x, float z, float angle)
{
    float y = bike_terrain_height(terrain_ptr, x, z);
    for (int tries = 0; tries < 400; ++tries, y += 0.25f) {
        bike_reset_pose(b);
        bike_rotate(b, 0, 1, 0, angle);
        bike_translate(b, x, y, z);
        const int touching = bike_terrain_collide(b);
        bikes_contacts_empty(&b, 1);
        if (!touching) break;
    }
}

static int apart_from_the_others(const bike *b, int slot)
{
    bike_bounds mine, other;
    bike_bounds_of(b, &mine);
    for (int s = 0; s < RIDER_SLOTS; ++s) {
        if (s == slot || !bike_slot_table[s]) continue;
        bike_bounds_of(bike_slot_table[s], &other);
        if (!bike_bounds_apart(&mine, &other)) return 0;
    }
    return 1;
}

static int g_open_ground_riders;   // placed on the open ground since the last reset began

// The bike behind its start gate; without one, on the first open-ground place from its slot's on
// where it meets no bike already standing (a ground too small for the field reuses places).
static void bike_stand(bike *b, int slot, int placed)
{
    float x, z, angle;
    if (start_place(placed, &x, &z, &angle)) {
        bike_place(b, x, z, angle);
        return;
    }
    ++g_open_ground_riders;
    for (int t = 0, places = 1; t < places && t < 4 * RIDER_SLOTS; ++t) {
        places = open_ground_place(slot + t, &x, &z);
        bike_place(b, x, z, 0);
        if (apart_from_the_others(b, slot)) return;
    }
    open_ground_place(slot, &x, &z);
    bike_place(b, x, z, 0);
}

static const char *player_variant(int which)
{
    const growable_array &paths = variant_paths[which];
    const int k = setup_graphics[which].current;
    return k >= 0 && k < paths.count ? ((const char *const *)paths.items)[k] : nullptr;
}

static void bike_make(int slot, int code, int placed)
{
    const char *model, *number, *textures[4] = {};
    const robot_rider *robot = nullptr;
    int kind = CONTROLLER_ROBOT;
    rider_names[slot][0] = 0;
    if (code == PARTICIPANT_PLAYER) {
        kind = CONTROLLER_LOCAL;
        model = choice_item_text(&setup_bike);
        number = setup_number.buffer && setup_number.buffer[0] ? setup_number.buffer : "999";
        snprintf(rider_names[slot], sizeof rider_names[slot], "%s", setup_name.buffer ? setup_name.buffer : "");
        for (int k = 0; k < 4; ++k) textures[k] = player_variant(k);
    } else if (code == PARTICIPANT_REPLAYED) {
        const char *name = "";
        kind = CONTROLLER_REMOTE;
        model = "rm125";
        number = "0";
        demo_play_take_rider(slot, &model, &number, textures, &name);
        snprintf(rider_names[slot], sizeof rider_names[slot], "%s", name);
    } else if (code == PARTICIPANT_REMOTE) {
        const char *name = "";
        kind = CONTROLLER_REMOTE;
        model = "rm125";
        number = "0";
        net_slot_rider(slot, &model, &number, textures, &name);
        snprintf(rider_names[slot], sizeof rider_names[slot], "%s", name);
    } else if (code == PARTICIPANT_ROBOT || code == PARTICIPANT_ROBOT_125 || code == PARTICIPANT_ROBOT_250 || code >= PARTICIPANT_NUMBERED_ROBOT) {
        robot = robot_for_code(code);
        model = robot->model;
        number = robot->number;
        textures[0] = robot->rider_texture, textures[1] = robot->head_texture;
        textures[2] = robot->bike_texture, textures[3] = robot->wheel_texture;
    } else {
        model = "rm125";
        number = "0";
    }
    char numbered[16];
    if (code >= PARTICIPANT_NUMBERED_ROBOT) {
        snprintf(numbered, sizeof numbered, "%d", code - PARTICIPANT_NUMBERED_ROBOT);
        number = numbered;
    }
    if (kind == CONTROLLER_ROBOT) snprintf(rider_names[slot], sizeof rider_names[slot], "Roborider");
    bike *b = bike_create(current_model_name(model), slot,
                          {.number_text = number,
                           .rider_texture = textures[0],
                           .head_texture = textures[1],
                           .bike_texture = textures[2],
                           .wheel_texture = textures[3]});
    controller_kind[slot] = b ? kind : CONTROLLER_REMOTE;
    bike_slot_table[slot] = b;
    if (!b) return;
    engine_sound_load(slot);

    bike_stand(b, slot, placed);
    start_row[slot] = start_count > 0 ? placed / start_count : 0;
    if (kind == CONTROLLER_LOCAL) {
        false_start_hold = 0;
        const dReal *p = dBodyGetPosition(bike_get_frame_body(b));
        for (int k = 0; k < 3; ++k) start_position[k] = (float)p[k];
    }
    if (kind == CONTROLLER_REMOTE) {
        bike_disable_bodies(b);
        bike_set_roll_damping(b, 100);
        bike_set_restricted_lock_speed(b, 5);
        bike_set_full_lock_speed(b, 50);
        bike_set_restricted_lock(b, 0.04363323f);
    } else {
        bike_enable_bodies(b);
    }
    if (kind == CONTROLLER_ROBOT)
        bike_set_autopilot_personality(b, g_options.debug_level ? "tester" : robot ? robot->personality : "hugo");
}

int race_lineup_codes[RIDER_SLOTS];
int race_lineup_playback;

int reset_race(const int *participants, const race_terms &terms)
{
    // Copied first: the caller's list may be this very table.
    if (participants != race_lineup_codes) {
        if (participants) memcpy(race_lineup_codes, participants, sizeof race_lineup_codes);
        else memset(race_lineup_codes, 0, sizeof race_lineup_codes);
    }
    race_lineup_playback = terms.playback;
    loading_measure_begin("Resetting");
    series_record_round();
    loading_status_log("Resetting");
    robot_order_shuffle();

    loading_status("Remembering lines");
    if (race_track_loaded() && lines_current()) lines_save();
    lines_free();
    demo_play_close();
    loading_status_done("Remembering lines");

    demo_record_stop();
    demo_play_close();

    loading_status("Cleaning up");
    race_bikes_free();
    loading_status_done("Cleaning up");

    tick_count = 0;
    physics_guard_new_race();
    race_time_limit = terms.time_limit_ticks;
    race_laps_chosen = terms.laps;
    race_laps = terms.time_limit_ticks > 0 ? 1000000 : terms.laps;
    race_span = SPAN_TICKS;
    first_bump_tick = -1;
    if (net_socket >= 0) {
        race_start_tick = server_tick;
        erode_level = -1;
    } else {
        erode_level = g_options.erosion_rate;
        const double u = random_next() / 4294967296.0;
        race_start_tick = (int)((13 + 2 * u) / tick);
    }

    time_trial = participants == nullptr;
    if (net_socket < 0) {
        net_slot_info_clear();
        race_slot = NO_RIDER;
        local_slot = NO_RIDER;
        history_clear();
    }

    int loaded_now;
    if (!track_ready(terms.playback, &loaded_now)) return 0;
    if (net_socket >= 0 && terrain_ptr) terrain_ptr->edit_lock = 1;

    int codes[RIDER_SLOTS] = {};
    if (time_trial) {
        last_lap_ticks = best_lap_ticks = 0;
        codes[0] = PARTICIPANT_PLAYER;
        tick_count = (int)(300 / tick);
    } else {
        memcpy(codes, participants, sizeof codes);
    }
    viewed_slot = 0;
    int first = -1, player = -1;
    for (int slot = 0; slot < RIDER_SLOTS; ++slot) {
        if (codes[slot] == PARTICIPANT_EMPTY) continue;
        if (first < 0) first = slot;
        if (codes[slot] == PARTICIPANT_PLAYER) {
            if (player >= 0) codes[slot] = PARTICIPANT_EMPTY;   // only the first player stays
            else player = slot;
        }
    }
    // The player who races rides on board: whatever slot the line-up gives him (a series puts
    // its robots first, New Race any gate, online the server numbers the slots), no one in a
    // lower slot takes the view from him. Without a player the first participant is watched.
    if (first >= 0) viewed_slot = player >= 0 ? player : first;
    if (first < 0 && demo_play_rider_count() == 0) codes[0] = PARTICIPANT_ROBOT;

    const int lines_found = lines_load(terms.skill);
    race_gates_report();
    for (int slot = 0; slot < RIDER_SLOTS; ++slot)
        if (codes[slot] == PARTICIPANT_ROBOT || codes[slot] == PARTICIPANT_ROBOT_125 || codes[slot] == PARTICIPANT_ROBOT_250 ||
            codes[slot] >= PARTICIPANT_NUMBERED_ROBOT) {
            lines_report(terms.skill, lines_found);
            break;
        }
    loading_status("Analyzing lines");
    line_store_thin();
    autopilot_analyze_lines();
    loading_status_done("Analyzing lines");

    loading_status("Loading bikes");
    int placed = 0, replayed = 0;
    g_open_ground_riders = 0;
    for (int slot = 0; slot < RIDER_SLOTS; ++slot) {
        controller_kind[slot] = CONTROLLER_REMOTE;
        if (codes[slot] == PARTICIPANT_EMPTY && replayed < demo_play_rider_count()) codes[slot] = PARTICIPANT_REPLAYED, ++replayed;
        if (codes[slot] == PARTICIPANT_EMPTY) continue;
        bike_make(slot, codes[slot], placed++);
    }
    loading_status_done("Loading bikes");
    // Without start places the gates' report has said so; rows run off the ground are said here.
    if (g_open_ground_riders > 0 && start_count > 0) {
        char line[200];
        snprintf(line, sizeof line, "'timing_gates' has no room on the ground behind its %d start places for %d "
                 "riders: they start side by side mid-ground", start_count, g_open_ground_riders);
        console_print(line);
    }
    if (loaded_now) {
        texture_purge(0);
        model_purge(0);
    }
    working_set_setup();

    history_clear();
    if (terms.record) demo_record_start();
    particles_reset();
    if (time_trial) reset_player_position();
    kubl_log_printf("Max loading delay was %f (%s)\n", g_loading.longest_gap, g_loading.longest_gap_text);

    demo_record_tick(1);
    demo_play_tick();
    standings_reset();
    standings_update();

    if (viewed_slot < 0 || viewed_slot >= RIDER_SLOTS || !bike_slot_table[viewed_slot])
        viewed_slot = standings_count > 0 ? standings[0].slot : viewed_slot;
    if (viewed_slot >= 0 && viewed_slot < RIDER_SLOTS && bike_slot_table[viewed_slot])
        kubl_log_printf("The view starts on slot %d%s\n", viewed_slot,
                        controller_kind[viewed_slot] == CONTROLLER_LOCAL ? ", the player's bike" : "");
    bikes_contacts_empty(bike_slot_table, RIDER_SLOTS);
    if (bike *b = viewed_slot >= 0 && viewed_slot < RIDER_SLOTS ? bike_slot_table[viewed_slot] : nullptr) {
        if (controller_kind[viewed_slot] == CONTROLLER_LOCAL) apply_setup(b);
        const dReal *p = dBodyGetPosition(bike_get_frame_body(b));
        free_camera.position[0] = (float)p[0];
        free_camera.position[1] = (float)p[1] + 5;
        free_camera.position[2] = (float)p[2];
    }
    return 1;
}

// The player back before the lap's start gate, facing along it; every other rider goes.
static void player_to_lap_start(int keep_recording)
{
    demo_play_close();
    if (!keep_recording) {
        demo_record_tick(1);
        demo_record_stop();
    }
    for (int slot = 1; slot < RIDER_SLOTS; ++slot) {
        engine_sound_free(slot);
        if (bike_slot_table[slot]) bike_destroy(bike_slot_table[slot]);
        bike_slot_table[slot] = nullptr;
        controller_kind[slot] = CONTROLLER_REMOTE;
    }
    bike *b = bike_slot_table[0];
    if (!b || gate_count <= 0 || !lap_list) return;
    const int f = first_lap_count, p = normal_lap_count;
    const int gate_at = f - 3 > 0 ? f - 3 : 0;
    int entry = gate_at < f ? gate_at : p > 0 ? f + (gate_at - f) % p : -1;
    int gate = entry >= 0 ? lap_list[entry] % LAP_NO_SWITCH : 0;
    if (gate < 0 || gate >= gate_count) gate = 0;
    const timing_gate &g = gates[gate];
    bike_place(b, g.centre[0], g.centre[2], std::atan2(-g.direction[0], -g.direction[2]));
    bikes_contacts_empty(&b, 1);
    bike_set_gate_index(b, gate_at);
    last_lap_ticks = 0;
    standings_update();
}

void reset_player_position(void)
{
    // Backing up held puts the bike back every tick: the run up's recording goes on from the
    // first of them rather than being opened again each tick.
    const int held = time_trial_lap_held();
    player_to_lap_start(held);
    if (!held) time_trial_lap_begin();
}

void race_remake_remote_rider(int slot)
{
    if (slot < 0 || slot >= RIDER_SLOTS || !bike_slot_table[slot] || controller_kind[slot] != CONTROLLER_REMOTE) return;
    engine_sound_free(slot);
    bike_destroy(bike_slot_table[slot]);
    bike_slot_table[slot] = nullptr;
    // Its place at the gate as the reset gave it; its states pose it from the next step on.
    int placed = 0;
    for (int s = 0; s < slot; ++s) placed += bike_slot_table[s] != nullptr;
    bike_make(slot, PARTICIPANT_REMOTE, placed);
    if (bike_slot_table[slot]) bikes_contacts_empty(&bike_slot_table[slot], 1);
    standings_update();
}
