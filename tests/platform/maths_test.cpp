#include <gtest/gtest.h>
#include "platform/maths.h"
#include <cmath>
#include <limits>

namespace {
const float nan_f = std::numeric_limits<float>::quiet_NaN();
const float inf_f = std::numeric_limits<float>::infinity();
} // namespace

TEST(Clamp, HoldsValuesToTheirBoundsAndNaNToTheLowOne)
{
    struct row { float v, lo, hi, want; };
    const row rows[] = {
        {0.5f, 0, 1, 0.5f}, {-2, 0, 1, 0}, {3, 0, 1, 1}, {0, 0, 1, 0}, {1, 0, 1, 1},
        {-inf_f, -1, 1, -1}, {inf_f, -1, 1, 1},
        {nan_f, -1, 1, -1}, {nan_f, 2, 5, 2},
        {5, 3, 1, 1}, {0, 3, 1, 3},   // crossed bounds: the value never comes through
    };
    for (const row &r : rows) {
        const float got = clampf(r.v, r.lo, r.hi);
        EXPECT_EQ(got, r.want) << r.v << " in " << r.lo << ".." << r.hi;
        EXPECT_FALSE(std::isnan(got));
    }
    EXPECT_EQ(clamp01(nan_f), 0.0f);
    EXPECT_FALSE(std::signbit(clamp01(-0.0f)));
    EXPECT_EQ(clamp01(1.5f), 1.0f);
    EXPECT_EQ(clamp01(0.25f), 0.25f);
    EXPECT_EQ(clampi(-5, 0, 9), 0);
    EXPECT_EQ(clampi(12, 0, 9), 9);
    EXPECT_EQ(clampi(4, 0, 9), 4);
}
