// Gate passing: each tick a rider's front wheel is tested against the gates about its gate
// index, the gate it passes is timed, laps are counted and the finish decided. Nothing here
// allocates but the growing gate times.
#include "racing/gate_passing.h"

#include <cmath>

#include "bike/bike_record.h"
#include "bike/setters.h"
#include "racing/demo.h"
#include "racing/race.h"
#include "racing/race_state.h"
#include "racing/standings.h"
#include "terrain/timing_gates.h"

const timing_gate *sequence_gate(int g)
{
    const int f = first_lap_count, p = normal_lap_count;
    int entry;
    if (g < f) entry = lap_list[g];
    else if (p > 0) entry = lap_list[f + (g - f) % p];
    else entry = lap_list[0];
    const int gate = entry % LAP_NO_SWITCH;
    return gate >= 0 && gate < gate_count ? &gates[gate] : nullptr;
}

static int passed(const timing_gate *gate, const dReal *wheel)
{
    const float dx = (float)wheel[0] - gate->centre[0], dz = (float)wheel[2] - gate->centre[2];
    return dx * dx + dz * dz <= gate->radius * gate->radius && dx * gate->direction[0] + dz * gate->direction[2] >= 0;
}

static int lap_end(int g)
{
    const int f = first_lap_count, p = normal_lap_count;
    return p > 0 && g + 1 - f >= 0 && (g + 1 - f) % p == 0;
}

// At a lap end: the rider finishes when his laps are done, or when this crossing comes at or
// after the winner's finish. By the crossing's tick, not by what is known of the others now: a
// game that fell behind may hear of the winner before it rides a lap end that came earlier.
static void finish_check(bike *b, int at_tick)
{
    const int f = first_lap_count, p = normal_lap_count, done = b->gate_index - f;
    if (p <= 0 || done < 0 || done % p != 0 || b->finished) return;
    const int winner = bike_winning_tick();
    if ((winner >= 0 && at_tick >= winner) || done / p + 1 >= race_laps) {
        b->finished = 1;
        learn_roll_out(b);
    }
}

static const int steps[] = {-3, -2, 0, 1, 2};   // the gates about the gate index that are tested

// Within reach ft of passing: the wheel inside the gate's circle and past its line, both by reach.
static int near_passing(const timing_gate *gate, const dReal *wheel, float reach)
{
    const float dx = (float)wheel[0] - gate->centre[0], dz = (float)wheel[2] - gate->centre[2];
    const float r = gate->radius + reach, a = gate->direction[0], c = gate->direction[2];
    return dx * dx + dz * dz <= r * r && dx * a + dz * c >= -reach * std::sqrt(a * a + c * c);
}

// The gate the front wheel takes this tick (-1 for none) and its place about the gate index;
// with reach > 0 every passing is widened by reach ft.
static int gate_search(bike *b, float reach, int *taken_u)
{
    const dReal *wheel = dBodyGetPosition(b->bodies[BODY_FRONT_WHEEL]);
    int gap = 0;
    for (int u : steps) {
        const int g = b->gate_index + u;
        if (g < 0) continue;
        const int untimed = bike_get_gate_time(b, g) == -1;
        if (untimed) gap = 1;
        const timing_gate *gate = sequence_gate(g);
        if (!gate || !(reach > 0 ? near_passing(gate, wheel, reach) : passed(gate, wheel))) {
            if (lap_end(g) && untimed) return -1;   // nobody gets past a lap's end unseen
            continue;
        }
        if (u >= 0 || gap) {
            if (taken_u) *taken_u = u;
            return g;
        }
    }
    return -1;
}

// The gate the recording has the rider pass at this tick, where the search could have taken it;
// -1 for none. Put back to this tick, the race has it timed already.
static int kept_gate(bike *b, int slot, int *taken_u)
{
    const int g = demo_play_gate_at(slot, tick_count);
    if (g < 0 || bike_get_gate_time(b, g) == tick_count) return -1;
    const int u = g - b->gate_index;
    for (int step : steps)
        if (u == step) {
            *taken_u = u;
            return g;
        }
    return -1;
}

int autopilot_learn_outlook(bike *b)
{
    if (gate_count <= 0 || !lap_list || first_lap_count + normal_lap_count <= 0 || b->finished) return 0;
    int may = 0;
    if (b->mishap_flag == 1) may = LEARN_MAY_NOTE_MISHAP;
    // The physics step notes a mishap below walking pace (5 ft/s).
    if (b->mishap_flag == 0) {
        const dReal *v = dBodyGetLinearVel(b->bodies[BODY_FRAME]);
        if (!(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 6.0 * 6.0)) may = LEARN_MAY_NOTE_MISHAP;
    }
    // The tail's gate search, with every passing widened by a foot: nothing before the tail
    // moves the wheel, so a gate the tail takes is one found here.
    if (gate_search(b, 1, nullptr) >= 0) may |= LEARN_MAY_PASS;
    return may;
}

void autopilot_learn(bike *b)
{
    if (gate_count <= 0 || !lap_list || first_lap_count + normal_lap_count <= 0 || b->finished) return;
    if (tick_count % 32 == 0) learn_sample(b);
    if (b->mishap_flag == 1) {
        b->mishap_flag = 2;
        learn_mishap(b);
    }

    int slot = b->rider_slot >= 0 && b->rider_slot < RIDER_SLOTS && bike_slot_table[b->rider_slot] == b ? b->rider_slot : -1;
    for (int s = 0; s < RIDER_SLOTS && slot < 0; ++s)
        if (bike_slot_table[s] == b) slot = s;
    const int posed = slot >= 0 && net_socket < 0 && controller_kind[slot] == CONTROLLER_REMOTE;
    // A replay that kept its race's gates passes them at their ticks. Found again on a bike posed
    // between states kept every 4 ticks, a crossing could come out a tick off.
    const int kept = posed && demo_play_keeps_gates();
    int taken_u = 0;
    const int taken = kept ? kept_gate(b, slot, &taken_u) : gate_search(b, 0, &taken_u);
    if (taken < 0) return;

    // A rider posed from states without their gates (an older recording) stands where the step
    // before this one left him, as a state is stamped after the step that made it: timed by this
    // tick, a replay would come out a tick behind its race at every gate.
    const int at = tick_count - (posed && !kept);
    learn_gate_spoil(b);
    b->gate_index = taken;
    bike_record_gate_time(b, taken, at);
    demo_record_gate(slot, taken, at);
    learn_section_end(b, taken, taken_u);
    b->gate_index++;
    finish_check(b, at);
    standings_update();
    b->mishap_flag = 0;
}
