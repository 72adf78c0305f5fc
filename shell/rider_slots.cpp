// shell/rider_slots.cpp — the rider slots' records; the race reset fills them for each race.
#include "shell/rider_slots.h"

bike *bike_slot_table[RIDER_SLOTS];
int   controller_kind[RIDER_SLOTS];
int   participant_flags[RIDER_SLOTS];
int   viewed_slot;
standings_entry standings[RIDER_SLOTS];
int   standings_count;
