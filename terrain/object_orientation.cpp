// The heading of an object standing on the ground, turned onto the ground's slope under it.
#include "terrain/statues.h"
#include "terrain/field.h"
#include "terrain/track_load.h"

#include <cmath>

static void normalise(float v[3])
{
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0)
        for (int k = 0; k < 3; ++k) v[k] /= l;
}

static void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void object_terrain_orientation(float out[9], float x, float z, float yaw)
{
    if (yaw >= 3.25f) {
        for (int i = 0; i < 9; ++i) out[i] = i % 4 == 0 ? 1.0f : 0.0f;
        return;
    }
    float n[3] = {0, 1, 0};
    const terrain_field *t = race_terrain();
    if (yaw > -2 * 3.14159265358979f && t && t->heights) {   // no ground loaded: stand upright
        const float h0 = terrain_height_at(t, x, z);
        n[0] = -(terrain_height_at(t, x + 1, z) - h0);
        n[2] = -(terrain_height_at(t, x, z + 1) - h0);
        normalise(n);
    }
    const float heading[3] = {std::cos(yaw), 0, -std::sin(yaw)};
    float s[3], f[3];
    cross(heading, n, s);
    normalise(s);
    cross(n, s, f);
    for (int r = 0; r < 3; ++r) {
        out[r * 3 + 0] = f[r];
        out[r * 3 + 1] = n[r];
        out[r * 3 + 2] = s[r];
    }
}
