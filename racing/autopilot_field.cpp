// The field as the robots see it within a tick, and the riders' steps side by side.
//
// Side by side, a rider's step may run before a lower slot's has ended or after a higher slot's
// has begun. What a step reads of another rider and what the other's step or tail changes is
// read so that it comes out as in slot order on one thread: the frames from the take (nothing
// moves them until the world step), the finish, fall and gate of a higher slot from the take,
// and those of a lower slot once they are settled. What the tails change (the standings, the
// learned lines, the log) is read in the step's turn.
//
// Every rank's outlook is told first: what its step and tail can change. It is told as the
// rank's world step ends, on the thread that stepped it, and the rider is read for the take
// there too: read by the race's thread or by the other riders' steps, every rider's bodies came
// from another core's cache. Otherwise (the take on its own) it is told in a run of its own.
// Most tails pass no gate and note no mishap, and most steps pick no line: such a rank changes
// nothing another step reads but its own fall. Its finish and gate are those of the take (a
// side-by-side tick keeps every rider short of the finish, so no step finishes one), and its
// fall is mostly known before its step, else settled by it. A step's turn waits only for the
// tails of the lower ranks that write. Told by each rank's own step, the outlooks held up the
// steps of the ranks above until the thread with that rank came to it: the pool gives each
// thread its own riders, and the threads keep step with each other only roughly.
#include <atomic>
#include <thread>

#include "bike/bike_record.h"
#include "bike/crash_test.h"
#include "platform/worker_pool.h"
#include "racing/autopilot.h"
#include "racing/autopilot_internal.h"
#include "racing/gate_passing.h"
#include "racing/race.h"
#include "shell/globals.h"

using namespace autopilot_detail;

namespace {
float field_at[RIDER_SLOTS][3], field_speeds[RIDER_SLOTS], field_velocities[RIDER_SLOTS][3];
int field_taken;
int field_begun, tell_in_take, outlooks_told;
unsigned take_stamp, taken_at[RIDER_SLOTS];   // a rider read for the take carries its stamp
int in_play[RIDER_SLOTS], in_play_count;   // the slots holding a rider, ascending, while the field is taken
int rank_of[RIDER_SLOTS];                   // a slot's index in in_play
struct taken_state {
    int finished, down, gate_index;
};
taken_state field_then[RIDER_SLOTS];
struct every_slot {
    int slots[RIDER_SLOTS];
    every_slot()
    {
        for (int s = 0; s < RIDER_SLOTS; ++s) slots[s] = s;
    }
} const every;

// The side-by-side pass: a stamp per pass marks the ranks whose step has ended, so nothing is
// cleared between ticks.
struct side_pass {
    void (*step)(bike *);
    void (*tail)(bike *);
    unsigned stamp;
    std::atomic<unsigned> stepped[RIDER_SLOTS];
    std::atomic<int> tails_done;   // every rank below has had its tail
    std::atomic<int> tail_busy;    // a thread is running tails
    // Set while the rank's step runs, by the thread running it and read only there: the rank's
    // tail, on whatever thread, runs after the store of its stamp and finds it clear.
    bool in_step[RIDER_SLOTS];
};
side_pass g_side;

// Each rank's outlook for the pass, told before any step. A writer's step may pick a line (and
// so read the lines and the standings and mark a line picked) or its tail may time a gate or
// note a mishap; only a passer's tail changes its finish and gate.
struct rank_outlook {
    bool writes, passes;
    signed char down_after;   // down once its step has run: 1, 0, or -1 when only its step tells
};
rank_outlook outlook[RIDER_SLOTS];

inline void cpu_relax(void)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Runs the tails that are due, in rank order, on this thread; none when another thread is at it
// (that one looks again before it stops).
void run_tails(void)
{
    for (;;) {
        int idle = 0;
        if (!g_side.tail_busy.compare_exchange_strong(idle, 1)) return;
        int k = g_side.tails_done.load();
        while (k < in_play_count && g_side.stepped[k].load() == g_side.stamp) {
            g_side.tail(bike_slot_table[in_play[k]]);
            g_side.tails_done.store(++k);
        }
        g_side.tail_busy.store(0);
        if (!(k < in_play_count && g_side.stepped[k].load() == g_side.stamp)) return;
    }
}

// Until the tails of ranks 0 .. rank - 1 have run, helping with them meanwhile. The ranks below
// are taken before this one and never wait on a higher rank, so this ends.
void wait_tails(int rank)
{
    for (int spins = 0; g_side.tails_done.load() < rank; ++spins) {
        run_tails();
        // On a busy machine the thread with the tail due may not be running: give way to it.
        if (spins & 63) cpu_relax();
        else std::this_thread::yield();
    }
}

// Until rank's step has ended, helping with the tails meanwhile. A lower rank was taken before
// this one and never waits on a higher one.
void wait_step(int rank)
{
    for (int spins = 0; g_side.stepped[rank].load() != g_side.stamp; ++spins) {
        run_tails();
        if (spins & 63) cpu_relax();
        else std::this_thread::yield();
    }
}

// The rank of the rider reading the field while its own step runs side by side; -1 outside its
// step (its tail reads every rider as it stands, and so does everything outside the pass).
int reader_rank(const bike *self)
{
    const int s = self ? self->rider_slot : -1;
    if (s < 0 || s >= RIDER_SLOTS || bike_slot_table[s] != self) return -1;
    const int k = rank_of[s];
    return k < in_play_count && in_play[k] == s && g_side.in_step[k] ? k : -1;
}

// The rank of slot s's rider when the step of rank own reads it side by side; -1 when its state
// is read as it stands: outside a side-by-side step (own -1), and for the step's own rider.
int other_rank(int own, int s, const bike *o)
{
    if (own < 0 || s < 0 || s >= RIDER_SLOTS || bike_slot_table[s] != o) return -1;
    const int r = rank_of[s];
    return r == own ? -1 : r;
}

// Whether the finish or gate of a rider of rank r is read as it stands by the step of rank own:
// a passer below once its tail has run. Every other's is that of the take.
bool tail_settled(int own, int r)
{
    if (r > own || !outlook[r].passes) return false;
    wait_tails(r + 1);
    return true;
}

// What rank k's step and tail can change, from its rider as it stands before the steps.
void tell_outlook(void *, int k)
{
    bike *b = bike_slot_table[in_play[k]];
    rank_outlook &o = outlook[k];
    const int learn = autopilot_learn_outlook(b);
    o.passes = learn & LEARN_MAY_PASS;
    o.writes = learn != 0 || autopilot_pick_due(b);
    // The physics step counts a fall down by one a tick at most, and its crash test is the only
    // one of the step: a count of 2 or more is a fall still, and a rider well within the crash
    // limits stays up.
    const int c = b->crash_counter;
    o.down_after = c >= 2 ? 1 : c == 0 && bike_crash_test_clear(b) ? 0 : -1;
}

void take_rider(int s, bike *o)
{
    frame_position(o, field_at[s]);
    field_speeds[s] = frame_speed(o);
    const dReal *v = dBodyGetLinearVel(o->bodies[BODY_FRAME]);
    for (int k = 0; k < 3; ++k) field_velocities[s][k] = (float)v[k];
    field_then[s] = {o->finished, o->crash_counter > 0, o->gate_index};
    taken_at[s] = take_stamp;
    if (tell_in_take) tell_outlook(nullptr, rank_of[s]);
}

void side_job(void *, int k)
{
    bike *b = bike_slot_table[in_play[k]];
    g_side.in_step[k] = true;
    g_side.step(b);
    g_side.in_step[k] = false;
    g_side.stepped[k].store(g_side.stamp);
    run_tails();
}
}   // namespace

void autopilot_field_begin(int outlooks)
{
    ++take_stamp;
    in_play_count = 0;
    for (int s = 0; s < RIDER_SLOTS; ++s) {
        if (!bike_slot_table[s]) continue;
        rank_of[s] = in_play_count;
        in_play[in_play_count++] = s;
    }
    field_begun = 1, tell_in_take = outlooks, field_taken = 0;
}

void autopilot_field_take_rider(bike *b)
{
    const int s = b ? b->rider_slot : -1;
    if (field_begun && s >= 0 && s < RIDER_SLOTS && bike_slot_table[s] == b) take_rider(s, b);
}

void autopilot_field_take(void)
{
    if (!field_begun) autopilot_field_begin(0);
    for (int k = 0; k < in_play_count; ++k) {
        const int s = in_play[k];
        if (taken_at[s] != take_stamp) take_rider(s, bike_slot_table[s]);
    }
    outlooks_told = tell_in_take;
    field_begun = 0, field_taken = 1;
}

int autopilot_detail::field_slots(const int **slots)
{
    *slots = field_taken ? in_play : every.slots;
    return field_taken ? in_play_count : RIDER_SLOTS;
}

void autopilot_field_drop(void) { field_taken = 0, outlooks_told = 0; }

namespace {
bool in_take(int s, const bike *o) { return field_taken && s >= 0 && s < RIDER_SLOTS && bike_slot_table[s] == o; }
}   // namespace

void autopilot_detail::field_position(int s, bike *o, float out[3])
{
    if (!in_take(s, o)) return frame_position(o, out);
    out[0] = field_at[s][0], out[1] = field_at[s][1], out[2] = field_at[s][2];
}

float autopilot_detail::field_speed(int s, bike *o) { return in_take(s, o) ? field_speeds[s] : frame_speed(o); }

void autopilot_detail::field_velocity(int s, bike *o, float out[3])
{
    if (in_take(s, o)) {
        out[0] = field_velocities[s][0], out[1] = field_velocities[s][1], out[2] = field_velocities[s][2];
        return;
    }
    const dReal *v = dBodyGetLinearVel(o->bodies[BODY_FRAME]);
    out[0] = (float)v[0], out[1] = (float)v[1], out[2] = (float)v[2];
}

int autopilot_detail::field_finished(const bike *self, int s, bike *o)
{
    const int own = reader_rank(self), r = other_rank(own, s, o);
    return r < 0 || tail_settled(own, r) ? o->finished : field_then[s].finished;
}

int autopilot_detail::field_down(const bike *self, int s, bike *o)
{
    const int own = reader_rank(self), r = other_rank(own, s, o);
    if (r < 0) return o->crash_counter > 0;
    if (r > own) return field_then[s].down;
    const int known = outlook[r].down_after;
    if (known >= 0) return known;
    wait_step(r);
    return o->crash_counter > 0;
}

int autopilot_detail::field_gate_index(const bike *self, int s, bike *o)
{
    const int own = reader_rank(self), r = other_rank(own, s, o);
    return r < 0 || tail_settled(own, r) ? o->gate_index : field_then[s].gate_index;
}

void autopilot_wait_turn(const bike *self)
{
    const int own = reader_rank(self);
    if (own <= 0) return;
    int below = own - 1;
    while (below >= 0 && !outlook[below].writes) --below;
    wait_tails(below + 1);
}

void autopilot_side_by_side(void (*step)(bike *), void (*tail)(bike *))
{
    g_side.step = step, g_side.tail = tail;
    ++g_side.stamp;
    g_side.tails_done.store(0);
    if (!outlooks_told) worker_pool_run(in_play_count, tell_outlook, nullptr);
    worker_pool_run(in_play_count, side_job, nullptr);
    run_tails();   // every step has ended: the tails not yet run
}
