// The field as the robots see it within a tick, and the riders' steps side by side.
//
// Side by side, a rider's step may run before a lower slot's has ended or after a higher slot's
// has begun. What a step reads of another rider and what the other's step or tail changes is
// read so that it comes out as in slot order on one thread: the frames from the take (nothing
// moves them until the world step), the finish, fall and gate of a higher slot from the take,
// and those of a lower slot once that rider's tail has run. Everything that every tail touches
// (the standings, the learned lines, the log) is read only in the step's turn, when all lower
// tails have run and no higher one can.
#include <atomic>
#include <thread>

#include "bike/bike_record.h"
#include "platform/worker_pool.h"
#include "racing/autopilot.h"
#include "racing/autopilot_internal.h"
#include "racing/race.h"
#include "shell/globals.h"

using namespace autopilot_detail;

namespace {
float field_at[RIDER_SLOTS][3], field_speeds[RIDER_SLOTS];
int field_taken;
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
};
side_pass g_side;
thread_local int t_rank = -1;   // the rank whose step this thread runs, -1 outside one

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
        const int own = t_rank;
        t_rank = -1;   // a tail reads every rider as it stands
        while (k < in_play_count && g_side.stepped[k].load() == g_side.stamp) {
            g_side.tail(bike_slot_table[in_play[k]]);
            g_side.tails_done.store(++k);
        }
        t_rank = own;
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

// Whether slot s's own state is read as it stands: outside a side-by-side step, for the step's
// own rider, and for a lower slot once its tail has run; a higher slot is read from the take.
bool read_live(int s, const bike *o)
{
    if (t_rank < 0 || s < 0 || s >= RIDER_SLOTS || bike_slot_table[s] != o) return true;
    const int r = rank_of[s];
    if (r == t_rank) return true;
    if (r > t_rank) return false;
    wait_tails(r + 1);
    return true;
}

void side_job(void *, int k)
{
    t_rank = k;
    g_side.step(bike_slot_table[in_play[k]]);
    t_rank = -1;
    g_side.stepped[k].store(g_side.stamp);
    run_tails();
}
}   // namespace

void autopilot_field_take(void)
{
    in_play_count = 0;
    for (int s = 0; s < RIDER_SLOTS; ++s) {
        bike *o = bike_slot_table[s];
        if (!o) continue;
        rank_of[s] = in_play_count;
        in_play[in_play_count++] = s;
        frame_position(o, field_at[s]);
        field_speeds[s] = frame_speed(o);
        field_then[s] = {o->finished, o->crash_counter > 0, o->gate_index};
    }
    field_taken = 1;
}

int autopilot_detail::field_slots(const int **slots)
{
    *slots = field_taken ? in_play : every.slots;
    return field_taken ? in_play_count : RIDER_SLOTS;
}

void autopilot_field_drop(void) { field_taken = 0; }

void autopilot_detail::field_position(int s, bike *o, float out[3])
{
    if (!field_taken) return frame_position(o, out);
    out[0] = field_at[s][0], out[1] = field_at[s][1], out[2] = field_at[s][2];
}

float autopilot_detail::field_speed(int s, bike *o) { return field_taken ? field_speeds[s] : frame_speed(o); }

int autopilot_detail::field_finished(bike *o)
{
    const int s = o->rider_slot;
    return read_live(s, o) ? o->finished : field_then[s].finished;
}

int autopilot_detail::field_down(bike *o)
{
    const int s = o->rider_slot;
    return read_live(s, o) ? o->crash_counter > 0 : field_then[s].down;
}

int autopilot_detail::field_gate_index(bike *o)
{
    const int s = o->rider_slot;
    return read_live(s, o) ? o->gate_index : field_then[s].gate_index;
}

void autopilot_wait_turn(void)
{
    if (t_rank > 0) wait_tails(t_rank);
}

void autopilot_side_by_side(void (*step)(bike *), void (*tail)(bike *))
{
    g_side.step = step, g_side.tail = tail;
    ++g_side.stamp;
    g_side.tails_done.store(0);
    worker_pool_run(in_play_count, side_job, nullptr);
    run_tails();   // every step has ended: the tails not yet run
}
