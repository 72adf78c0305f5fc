// Arbitrary bytes as a track's "lighting" file.
#include "terrain/lighting.h"
#include "fuzz/fuzz_input.h"
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &path = fuzz_write_input("lighting", "lighting", data, size);
    lighting_load(path.c_str());
    const lighting_record &l = track_lighting;
    // The planes are always usable and the sun a unit vector.
    if (!(l.near_plane >= 1.0f / 1024.0f && l.near_plane <= 0.875f)) abort();
    if (!(l.far_plane >= l.near_plane && l.far_plane <= 1048576.0f)) abort();
    float len = l.sun_vector[0] * l.sun_vector[0] + l.sun_vector[1] * l.sun_vector[1] +
                l.sun_vector[2] * l.sun_vector[2];
    if (!(std::fabs(len - 1.0f) < 1e-3f)) abort();
    // Every other number within its range: no flare or light that burns the whole frame.
    for (int c = 0; c < 3; ++c)
        if (!(l.sun_color[c] >= 0 && l.sun_color[c] <= 4 && l.ambient[c] >= 0 && l.ambient[c] <= 4 &&
              l.global_ambient[c] >= 0 && l.global_ambient[c] <= 4))
            abort();
    if (!(l.fog_density >= 0 && l.fog_density <= 1)) abort();
    const flare_source *f = (const flare_source *)flare_sources.items;
    for (int i = 0; i < flare_sources.count; ++i)
        for (int e = 0; e < f[i].element_count; ++e)
            if (!(f[i].element_size[e] >= 0 && f[i].element_size[e] <= 4 && std::fabs(f[i].element_offset[e][0]) <= 8 &&
                  std::fabs(f[i].element_offset[e][1]) <= 8))
                abort();
    lighting_free();
    return 0;
}
