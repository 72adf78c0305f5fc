// shell/rider_slots.h — the 160 rider slots of a race: each slot's bike, who drives it, the
// viewed slot and the standings. The race fills them; every layer may read them.
#pragma once
#include "platform/game_constants.h"   // RIDER_SLOTS

struct bike;

enum { CONTROLLER_LOCAL = 0, CONTROLLER_REMOTE = 1, CONTROLLER_ROBOT = 2 };

extern bike *bike_slot_table[RIDER_SLOTS];
extern int   controller_kind[RIDER_SLOTS];
extern int   participant_flags[RIDER_SLOTS];   // participant codes: start-up's line-up
extern int   viewed_slot;
// One rider's place in the race: gates passed and the tick of the last (0 when none).
struct standings_entry {
    int slot;
    int gates;
    int last_gate_tick;
};
extern standings_entry standings[RIDER_SLOTS];   // leader first
extern int   standings_count;
