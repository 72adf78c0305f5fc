// shell/main/setup_ops.h — the bike's own setters as the setup's operation table. The setup
// (shell/setup.h) cannot name the bike, so the program's top hands it this table at start-up.
#pragma once
#include "shell/setup.h"

extern const setup_bike_ops setup_bike_default_ops;
