// racing/race_state.h — the race's own state beyond racing/race.h: the online line-up as the
// race step reads it, the start rule, the start gates, time-trial times and the telemetry
// rings. The race step (racing/race_step.cpp) and the race reset write it.
#pragma once
#include "terrain/timing_gates.h"
#include "shell/race_clock.h"
#include "platform/game_constants.h"

struct bike;

enum { TELEMETRY_SAMPLES = 1024, SPAN_TICKS = 640 };

// Online: the local rider's slot (NO_RIDER: none); per slot the stamp of the newest state the
// server sent (the sender's own tick), and our tick count when a state newer than the one before
// last came in (0: none yet). The network client fills them; offline they stay NO_RIDER and 0.
extern int   local_slot;
extern int   last_state_tick[RIDER_SLOTS];
extern int   last_state_heard[RIDER_SLOTS];
// Online, a rider the server has sent no new state of for a second of our ticks is stale: left
// out of the collisions and the drawing, and counted as done in the standings. Judged by when his
// states came, not by their stamps: a sender whose clock runs behind ours stamps every state
// "late", yet is racing as long as they keep coming.
inline int rider_state_stale(int slot)
{
    return last_state_heard[slot] == 0 || (tick_count - last_state_heard[slot]) * tick >= 1.0;
}
// Online, a rider whose newest state is stamped a second or more before our tick count cannot be
// posed where he is now (the history extrapolates half a second at most): he is not drawn, and
// not to be run into either.
inline int rider_state_behind(int slot) { return (tick_count - last_state_tick[slot]) * tick >= 1.0; }
// The server's hide thresholds: riders slower than the leader by scale x his time + bias are
// off course. Seconds and a factor.
extern float off_course_bias, off_course_scale;

extern int   false_start_hold;      // ticks the local rider is still held at the start
extern float start_position[3];     // the local rider's frame body as the reset placed it
// Per slot, the row behind the start gates it was placed in: 0 the front row, 1 the next, ...
extern int   start_row[RIDER_SLOTS];
// Per start gate: 1 standing .. 0 down, and its falling speed per second (0..8).
extern float gate_drop[START_POSITIONS_MAX];
extern float gate_drop_speed[START_POSITIONS_MAX];

extern int   time_trial;
extern int   best_lap_ticks, last_lap_ticks;   // 0: none yet
extern int   race_time_limit;                  // ticks, 0 without
extern int   race_span;                        // 5 s in ticks, read by the scene and the robots
// The laps the race was set up with; in a race run by time, the laps run after the limit.
// race_laps (racing/race.h) is the lap count in force: 1000000 in a race run by time until the
// standings fix it.
extern int   race_laps_chosen;

// Telemetry of the viewed rider: fork travel, speed, factor, swingarm travel, speed, factor.
extern int   telemetry_on;
extern float telemetry_rings[6][TELEMETRY_SAMPLES];
extern int   telemetry_index;                  // TELEMETRY_SAMPLES: clear before the next sample

// 1 online while the local player has no place in the start line-up (spectating or warming up).
int  race_lineup_absent(void);
// The off-course rule between the local rider and another: 1 when the other is skipped (not
// collided with, not drawn). Only online, with more than one rider in the standings and once
// off_course_bias seconds of racing have passed.
int  rider_off_course_skip(bike *local, bike *other);
// Whether a rider at gate n has fallen behind the standings' reference rider by the thresholds.
int  rider_off_course_at(bike *b, int n);

// The race step's calls into the robots, their lines, the standings and the demo recording.
void autopilot_step(bike *b);
void autopilot_learn(bike *b);
void autopilot_analyze_lines(void);
void standings_update(void);
void demo_record_tick(int force);
void demo_record_start(void);
void demo_play_tick(void);
int  demo_play_format(void);          // the frame layout of the demo being played; 0 when none
int  demo_play_rider_count(void);     // riders of the demo being played
void net_slot_info_clear(void);
void engine_sound_load(int slot);
int  lines_load(int skill);   // racing/lines_file.h

// The race step calls the standings through this; tests count the calls. Null restores it.
void race_set_standings_hook(void (*hook)(void));
