// platform/game_constants.h — the numbers the whole game is built round: the simulation step,
// the rider slots of a race, who rides in a slot, and gravity.
#pragma once

// The simulation step: every tick is 1/128 s. Simulation time, gate times, line samples and
// demo packets count ticks.
constexpr int TICKS_PER_SECOND = 128;
constexpr double tick = 1.0 / TICKS_PER_SECOND;
constexpr float  tick_f = (float)tick;   // single-precision code: a double would widen its sums

// A race has this many rider slots; NO_RIDER, one past the last, stands for none.
enum { RIDER_SLOTS = 160, NO_RIDER = 160 };

// Who rides in a rider slot, as the race reset takes it for each slot: the menus' gate choices
// (0 to 4), the network client's per-slot table (0, 1 and 5) and a series' line-up (1000 + the
// rider's race number) all hand these over. Any other value is a bike "rm125" with no graphics.
enum participant_code {
    PARTICIPANT_EMPTY = 0,
    PARTICIPANT_PLAYER = 1,            // the local rider
    PARTICIPANT_ROBOT = 2,             // the next robot of the shuffled robot list
    PARTICIPANT_ROBOT_125 = 3,         // a robot whose bike class holds "125"
    PARTICIPANT_ROBOT_250 = 4,         // a robot whose bike class holds "250"
    PARTICIPANT_REMOTE = 5,            // a rider online, as his rider info says
    PARTICIPANT_NUMBERED_ROBOT = 1000, // + n: the robot with race number n
    PARTICIPANT_REPLAYED = -1,         // the race reset's own mark: a played demo's rider takes the slot
};

// Gravity pulls along -y at this many ft/s²: the race's world and every bike's world of its own.
constexpr float GRAVITY_FPS2 = 32;
