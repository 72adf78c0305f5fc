// A race on a generated track with no window (racing/race_headless.h), in a home folder of the
// test's own. The robot, start-gate and pinned-race tests open it the same way.
#pragma once

#include <string>

#include "racing/race_headless.h"

// 0 when the track cannot be chosen. The home folder is a fixture folder tagged home_tag, given
// back in home (ending in '/'); ODE's generator is seeded the same every time, so a race is the
// same whatever ran before.
int  headless_race_open(const char *track, const char *home_tag, std::string *home = nullptr);
// The track a race loaded and the list it was chosen from, bikes, lines, the world and the
// folders the open set, let go of.
void headless_race_close(void);

// Bikes without pictures, plates or shapes, for races that follow only their bodies.
extern const bike_resource_loaders race_bare_bikes;
