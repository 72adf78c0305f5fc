// The race step. The order of its parts is the contract: riders are posed before anything
// collides, contacts exist before the world step, and each bike's own physics runs after it,
// so what it sets acts in the next tick's step. Nothing here allocates.
#include "racing/race.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "racing/autopilot.h"
#include "racing/demo.h"
#include "racing/object_grid.h"
#include "racing/particles.h"
#include "racing/race_state.h"
#include "racing/state_history.h"
#include "bike/bike_create.h"
#include "bike/bike_record.h"
#include "bike/bike_worlds.h"
#include "bike/collision_passes.h"
#include "bike/physics_guard.h"
#include "bike/physics_step.h"
#include "bike/roost.h"
#include "bike/setters.h"
#include "bike/suspension_readout.h"
#include "data/console.h"
#include "data/util.h"
#include "platform/log.h"
#include "platform/worker_pool.h"
#include "shell/globals.h"
#include "shell/run_records.h"
#include "terrain/erosion.h"
#include "terrain/field.h"
#include "terrain/statues.h"
#include "terrain/timing_gates.h"
#include "terrain/track_load.h"

int   local_slot = NO_RIDER;
int   last_state_tick[RIDER_SLOTS];
int   last_state_heard[RIDER_SLOTS];
float off_course_bias = 10.0f, off_course_scale = 1.5f;
int   false_start_hold;
int   start_row[RIDER_SLOTS];
float start_position[3];
float gate_drop[START_POSITIONS_MAX];
float gate_drop_speed[START_POSITIONS_MAX];
int   time_trial;
int   best_lap_ticks, last_lap_ticks;
int   race_time_limit;
int   race_span = SPAN_TICKS;
int   race_laps_chosen;
int   telemetry_on;
float telemetry_rings[6][TELEMETRY_SAMPLES];
int   telemetry_index = TELEMETRY_SAMPLES;

static void (*g_standings)(void) = standings_update;
void race_set_standings_hook(void (*hook)(void)) { g_standings = hook ? hook : standings_update; }

int race_is_time_trial(void) { return time_trial; }
static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
static constexpr float gate_turn_rad = 0.5890486225480862f;   // a standing gate leans 3π/16 back

int race_lineup_absent(void) { return net_socket >= 0 && race_slot >= NO_RIDER; }

// The rider's time at gate n, -1 when none.
static int gate_time(bike *b, int n) { return n >= 0 ? bike_get_gate_time(b, n) : -1; }

int rider_off_course_at(bike *b, int n)
{
    int t0 = race_start_tick, t1 = tick_count;
    for (int k = n - 1; k >= (n - 3 > 0 ? n - 3 : 0); --k)
        if (gate_time(b, k) >= 0) {
            t0 = gate_time(b, k);
            break;
        }
    for (int k = n; k < bike_get_gate_index(b); ++k)
        if (gate_time(b, k) >= 0) {
            t1 = gate_time(b, k);
            break;
        }
    for (int i = 0; i < standings_count; ++i) {
        bike *r = standings[i].slot >= 0 && standings[i].slot < RIDER_SLOTS ? bike_slot_table[standings[i].slot] : nullptr;
        if (!r) continue;
        if (bike_get_gate_index(r) <= n) return 0;   // nobody ahead to compare with
        const int r0 = gate_time(r, n - 1), r1 = gate_time(r, n);
        if (r0 < 0 || r1 < 0) continue;
        return (t1 - t0) * tick >= (r1 - r0) * tick * off_course_scale + off_course_bias;
    }
    return 0;
}

// Finished, through no gate yet, or off course at one of the last gates.
static int rider_away(bike *b)
{
    if (bike_update_finished(b)) return 1;
    const int g = bike_get_gate_index(b);
    if (g < 1) return 1;
    for (int n = g - 3 > 1 ? g - 3 : 1; n <= g; ++n)
        if (rider_off_course_at(b, n)) return 1;
    return 0;
}

int rider_off_course_skip(bike *local, bike *other)
{
    if (net_socket < 0 || standings_count <= 1) return 0;
    if ((tick_count - race_start_tick) * tick < off_course_bias) return 0;
    if (rider_away(local)) return 0;
    return rider_away(other);
}

// The start gates a bike pushes against, while the start is less than 10 s ago.
static void knock_start_gates(bike *b)
{
    if (tick_count > (std::int64_t)race_start_tick + (int)(10 / tick)) return;
    statue *all = (statue *)statues.items;
    for (int g = 0; g < start_count; ++g) {
        const int i = start_statues[g];
        if (i < 0 || i >= statues.count || !all[i].shape) continue;
        statue &s = all[i];
        const float position[3] = {s.x, s.y, s.z};
        if (bike_collide_object(b, s.shape, nullptr, position, s.turn_value != 0 ? identity : s.orientation))
            s.last_hit_tick = tick_count;
    }
}

// The contacts of the offline riders side by side, in up to three runs of the pool. First each
// bike's ground and object contacts, which touch that bike and its world alone, with its speed
// and boxes taken for the pass over pairs; then the pairs of bikes, only found (bike_pair_find);
// then each bike's share of the pairs' joints. Every joint of a bike's world comes in the order
// one thread makes it.
struct contact_run {
    bike *const *list;
    float        speeds[RIDER_SLOTS];
};
static contact_run g_contacts;

static void bike_contacts_job(void *context, int i)
{
    contact_run &run = *(contact_run *)context;
    bike *b = run.list[i];
    rider_objects_collide(b, bike_terrain_collide(b));
    run.speeds[i] = rider_frame_speed(b);
    bike_pairs_measure(b, i);
}

static void pair_job(void *, int k) { bike_pair_find(k); }

// Fewer pairs than this are found on the race's thread: most meeting pairs are settled by their
// part boxes in well under a microsecond, less than waking the workers costs.
enum { PAIRS_SIDE_BY_SIDE_MIN = 16 };

static void collide_side_by_side(bike *const *list, int count)
{
    static bike *by_speed[RIDER_SLOTS];
    static int order[RIDER_SLOTS];
    g_contacts.list = list;
    worker_pool_run(count, bike_contacts_job, &g_contacts);
    riders_speed_order(g_contacts.speeds, count, order);
    for (int i = 0; i < count; ++i) by_speed[i] = list[order[i]];
    const int pairs = bike_pairs_plan(by_speed, count, order);
    if (pairs >= PAIRS_SIDE_BY_SIDE_MIN) worker_pool_run(pairs, pair_job, nullptr);
    else
        for (int k = 0; k < pairs; ++k) bike_pair_find(k);
    bike_pairs_make_apart();
}

// With every bike in a world of its own, enough of them, and threads to share.
static int contacts_side_by_side(bike *const *list, int count)
{
    if (count < RACE_THREADS_MIN_BIKES || race_threads() <= 1 || count > RIDER_SLOTS) return 0;
    for (int i = 0; i < count; ++i)
        if (!list[i]->contacts) return 0;
    return 1;
}

static void collide_riders(void)
{
    static bike *list[RIDER_SLOTS];
    int count = 0;
    if (net_socket < 0) {
        for (int slot = 0; slot < RIDER_SLOTS; ++slot) {
            bike *b = bike_slot_table[slot];
            if (!b) continue;
            if (controller_kind[slot] == CONTROLLER_REMOTE) {
                knock_start_gates(b);
                continue;
            }
            list[count++] = b;
        }
        if (contacts_side_by_side(list, count)) {
            collide_side_by_side(list, count);
            return;
        }
        static int ground[RIDER_SLOTS];
        bikes_terrain_collide(list, count, ground);
        for (int i = 0; i < count; ++i) rider_objects_collide(list[i], ground[i]);
        sort_riders_by_speed(list, count);
        bike_collide_list(list, count);
        return;
    }
    bike *local = local_slot < RIDER_SLOTS ? bike_slot_table[local_slot] : nullptr;
    const int absent = race_lineup_absent();
    for (int slot = 0; slot < RIDER_SLOTS; ++slot) {
        bike *b = bike_slot_table[slot];
        if (!b || controller_kind[slot] != CONTROLLER_REMOTE) continue;
        if (local && slot != local_slot &&
            (rider_state_stale(slot) || rider_state_behind(slot) || rider_off_course_skip(local, b)))
            continue;
        list[count++] = b;
        if (absent) knock_start_gates(b);
    }
    if (!local) return;
    rider_object_collisions(local);
    if (absent) return;
    sort_riders_by_speed(list, count);
    for (int i = 0; i < count; ++i) {
        if (!bike_collide_bikes(local, list[i], 1)) continue;
        bike_toggle_bodies(list[i]);
        if (bike_is_simulated(list[i])) rider_object_collisions(list[i]);
    }
}

// The k-th rider served this tick is the list's (tick + k) mod m-th, so the first one rotates.
static void wheel_particles(void)
{
    static int slots[RIDER_SLOTS];
    int m = 0;
    for (int slot = 0; slot < RIDER_SLOTS; ++slot)
        if (bike_slot_table[slot]) slots[m++] = slot;
    for (int k = 0; k < m; ++k) {
        const int slot = slots[(int)(((unsigned)tick_count + (unsigned)k) % (unsigned)m)];
        bike_spawn_wheel_particles(bike_slot_table[slot], controller_kind[slot] != CONTROLLER_REMOTE);
        particles_launch_roost();
    }
}

static void erosion(void)
{
    if (erode_level <= 0) return;
    const float *position = nullptr;
    float at[3];
    const int lay = !race_lineup_absent();
    for (int slot = 0; slot < RIDER_SLOTS; ++slot) {
        bike *b = bike_slot_table[slot];
        if (!b || controller_kind[slot] == CONTROLLER_REMOTE) continue;
        if (lay) {
            bike_update_wheel_tracks(b);
            net_send_erosion_outbox();
        }
        if (controller_kind[slot] == CONTROLLER_LOCAL) {
            const dReal *p = dBodyGetPosition(bike_get_frame_body(b));
            at[0] = (float)p[0], at[1] = (float)p[1], at[2] = (float)p[2];
            position = at;
        }
    }
    terrain_field *t = terrain_ptr;
    const int lock = t ? t->edit_lock : 0;
    if (t) t->edit_lock = 0;
    erode_queue_apply(position, erode_level / 1024.0f);
    if (t) t->edit_lock = lock;
}

// Online a rider who moves off before the start waits until 15 s after it.
static void start_rule(bike *b)
{
    if (false_start_hold > 0) {
        --false_start_hold;
        bike_set_front_brake(b, 1);
        bike_set_rear_brake(b, 1);
        bike_set_back_up(b, 0);
        bike_set_clutch(b, 0);
        bike_set_throttle(b, 0);
        bike_set_dab(b, 1);
        return;
    }
    if (tick_count > race_start_tick) return;
    bike_set_dab(b, 1);
    const dReal *p = dBodyGetPosition(bike_get_frame_body(b));
    const double dx = p[0] - start_position[0], dy = p[1] - start_position[1], dz = p[2] - start_position[2];
    if (dx * dx + dy * dy + dz * dz >= 9) {
        false_start_hold = (int)(15 / tick) + race_start_tick - tick_count;
        console_print("15 second false start penalty");
    }
}

static void robot_and_physics(bike *b)
{
    if (controller_kind[b->rider_slot] == CONTROLLER_ROBOT) autopilot_step(b);
    bike_physics_step(b);
}

// Whether the riders' steps of this tick may run side by side (autopilot_side_by_side). Offline
// only, with every bike in a world and contact group of its own. Not while the robots start:
// they draw from the game's generator. Not near the finish: a rider's gate passing there can
// finish other riders, whose steps may already have run.
static int riders_side_by_side(void)
{
    // Without the bike's turn to wait on (race_step_register), a step could read what a lower
    // slot's tail has yet to write: the steps then keep slot order.
    if (net_socket >= 0 || race_threads() <= 1 || autopilot_starting() || !bike_step_turn) return 0;
    int count = 0, most_gates = standings_count > 0 ? standings[0].gates : 0;
    for (int slot = 0; slot < RIDER_SLOTS; ++slot) {
        bike *b = bike_slot_table[slot];
        if (!b) continue;
        if (!b->contacts || b->rider_slot != slot || b->finished) return 0;
        if (b->gate_index > most_gates) most_gates = b->gate_index;
        ++count;
    }
    if (count < RACE_THREADS_MIN_BIKES) return 0;
    // A passing takes a rider at most 3 gates on; the leader past the finish gate finishes all.
    const long long last = race_laps <= 0 ? 0 : race_first_lap_gates() + (long long)race_gates_per_lap() * (race_laps - 1) - 1;
    return most_gates + 4 <= last;
}

static void riders_step(int side_by_side)
{
    const int online = net_socket >= 0;
    if (side_by_side) {
        autopilot_side_by_side(robot_and_physics, autopilot_learn);
        return;
    }
    for (int slot = 0; slot < RIDER_SLOTS; ++slot) {
        bike *b = bike_slot_table[slot];
        if (!b) continue;
        const int kind = controller_kind[slot];
        if (kind == CONTROLLER_ROBOT) autopilot_step(b);
        if (online && kind == CONTROLLER_REMOTE) bike_fade_bodies(b);
        if (online && kind == CONTROLLER_LOCAL) start_rule(b);
        bike_physics_step(b);
        if (!online || kind == CONTROLLER_LOCAL) autopilot_learn(b);
    }
}

// The gate statue's matrix: the ground's orientation turned back by the gate's lean.
static void gate_matrix(statue &s, float drop)
{
    float t[9];
    object_terrain_orientation(t, s.x, s.z, s.angle);
    const float a = drop * gate_turn_rad, c = std::cos(a), n = std::sin(a);
    const float r[9] = {1, 0, 0, 0, c, n, 0, -n, c};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s.orientation[i * 3 + j] = t[i * 3 + 0] * r[0 * 3 + j] + t[i * 3 + 1] * r[1 * 3 + j] + t[i * 3 + 2] * r[2 * 3 + j];
}

static void start_gates(void)
{
    const std::int64_t s = (std::int64_t)race_start_tick + (race_lineup_absent() ? 127 : 0),
                       last = s + (int)(10 / tick);
    if (tick_count > last) return;
    if (tick_count < s)
        for (int g = 0; g < start_count; ++g) gate_drop[g] = 1, gate_drop_speed[g] = 0;
    statue *all = (statue *)statues.items;
    if (tick_count == last) {
        // After this tick nothing moves the gates: one a rider still holds up by pushing on it
        // would stand for the rest of the race with him behind it. It goes down now.
        for (int g = 0; g < start_count; ++g) {
            const int i = start_statues[g];
            if (i < 0 || i >= statues.count || !(gate_drop[g] > 0)) continue;
            gate_drop[g] = 0, gate_drop_speed[g] = 0;
            gate_matrix(all[i], 0);
        }
        return;
    }
    for (int g = 0; g < start_count; ++g) {
        const int i = start_statues[g];
        if (i < 0 || i >= statues.count || !(gate_drop[g] > 0)) continue;
        if (tick_count > s) {
            if (all[i].last_hit_tick == tick_count) {
                gate_drop_speed[g] = 0;   // held by a rider this tick
                continue;
            }
            gate_drop_speed[g] += 32 * (float)tick;
            gate_drop[g] -= (float)tick * gate_drop_speed[g];
            if (gate_drop[g] < 0) gate_drop[g] = 0;
            if (gate_drop_speed[g] > 8) gate_drop_speed[g] = 8;
        }
        gate_matrix(all[i], gate_drop[g]);
    }
}

static void telemetry_sample(void)
{
    if (!telemetry_on || viewed_slot < 0 || viewed_slot >= RIDER_SLOTS || !bike_slot_table[viewed_slot]) return;
    if (telemetry_index >= TELEMETRY_SAMPLES) {
        memset(telemetry_rings, 0, sizeof telemetry_rings);
        telemetry_index = 0;
    }
    bike *b = bike_slot_table[viewed_slot];
    float *r[6];
    for (int k = 0; k < 6; ++k) r[k] = &telemetry_rings[k][telemetry_index];
    bike_get_fork_telemetry(b, r[0], r[1], r[2]);
    bike_get_swingarm_telemetry(b, r[3], r[4], r[5]);
    telemetry_index = (telemetry_index + 1) % TELEMETRY_SAMPLES;
}

// One log line for each rider who goes down, with the tick and the time from the gate's drop:
// what a look at a start, or a test of it, reads falls from. Falls are rare, so the write costs
// nothing in the ticks without one.
static void falls_log(void)
{
    static unsigned char was_down[RIDER_SLOTS];
    for (int slot = 0; slot < RIDER_SLOTS; ++slot) {
        const bike *b = bike_slot_table[slot];
        const unsigned char down = b && b->crash_counter > 0;
        if (down && !was_down[slot])
            kubl_log_printf("%s in slot %d fell at tick %d, %+.2f s from the gate's drop\n",
                            controller_kind[slot] == CONTROLLER_ROBOT ? "Robot" : "Rider", slot, tick_count,
                            (tick_count - race_start_tick) * tick);
        was_down[slot] = down;
    }
}

// Outside a side-by-side step autopilot_wait_turn returns at once.
void race_step_register(void) { bike_step_turn = autopilot_wait_turn; }

void race_step(void)
{
    const int pose_tick = race_lineup_absent() ? tick_count - 127 : tick_count;
    for (int slot = 0; slot < RIDER_SLOTS; ++slot)
        if (bike_slot_table[slot] && controller_kind[slot] == CONTROLLER_REMOTE) history_pose_rider(slot, pose_tick);
    time_trial_remember_laps();

    collide_riders();
    wheel_particles();
    // Nothing the world step or the erosion changes decides it.
    const int side_by_side = riders_side_by_side();
    // A bike that is not finite, or flies, would make ODE assert inside the step: it is calmed
    // first (each on the thread that steps its world), and again when ODE left the step after a
    // fault all the same. The riders are read for the robots as their worlds' steps end; the
    // erosion changes the ground alone.
    autopilot_field_begin(side_by_side);
    if (!bikes_world_step(bike_slot_table, RIDER_SLOTS, tick, autopilot_field_take_rider)) {
        for (bike *b : bike_slot_table) bike_guard_state(b);
        autopilot_field_begin(side_by_side);
    }
    bikes_contacts_empty(nullptr, 0);   // the shared world's: each own world's went with its step
    erosion();
    autopilot_field_take();
    riders_step(side_by_side);
    autopilot_field_drop();
    particles_update();
    start_gates();
    falls_log();

    ++tick_count;
    if (net_socket >= 0 && tick_count % 512 == 511) g_standings();
    demo_record_tick(0);
    demo_play_tick();
    time_trial_tick();
    telemetry_sample();
}
