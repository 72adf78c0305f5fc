// bike/apply_setup.h — a player's setup (shell/setup.h setup_values) onto a bike, every value
// through the bike's own setter, each cut to the bike's range there.
#pragma once
#include "shell/setup.h"

struct bike;

void bike_apply_setup(bike *b, const setup_values *v);
