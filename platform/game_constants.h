// platform/game_constants.h — the numbers the whole game is built round: the simulation step
// and the rider slots of a race.
#pragma once

// The simulation step: every tick is 1/128 s. Simulation time, gate times, line samples and
// demo packets count ticks.
constexpr int TICKS_PER_SECOND = 128;
constexpr double tick = 1.0 / TICKS_PER_SECOND;
constexpr float  tick_f = (float)tick;   // single-precision code: a double would widen its sums

// A race has this many rider slots; NO_RIDER, one past the last, stands for none.
enum { RIDER_SLOTS = 160, NO_RIDER = 160 };
