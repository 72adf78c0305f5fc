// The heading of an object standing on the ground, turned onto the ground's slope under it.
#include "terrain/statues.h"
#include "terrain/field.h"
#include "terrain/track_load.h"
#include "platform/maths.h"

#include <cmath>

void object_terrain_orientation(float out[9], float x, float z, float yaw)
{
    if (yaw >= 3.25f) {
        for (int i = 0; i < 9; ++i) out[i] = i % 4 == 0 ? 1.0f : 0.0f;
        return;
    }
    float n[3] = {0, 1, 0};
    const terrain_field *t = terrain_ptr;
    if (yaw > -2 * PI_F && t && t->heights) {   // no ground loaded: stand upright
        const float h0 = terrain_height_at(t, x, z);
        n[0] = -(terrain_height_at(t, x + 1, z) - h0);
        n[2] = -(terrain_height_at(t, x, z + 1) - h0);
        normalise3(n);
    }
    const float heading[3] = {std::cos(yaw), 0, -std::sin(yaw)};
    float s[3], f[3];
    cross3(heading, n, s);
    normalise3(s);
    cross3(n, s, f);
    for (int r = 0; r < 3; ++r) {
        out[r * 3 + 0] = f[r];
        out[r * 3 + 1] = n[r];
        out[r * 3 + 2] = s[r];
    }
}
