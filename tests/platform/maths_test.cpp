/*
 * Tests the small maths helpers. It covers float and int clamping, including what NaN, infinities
 * and crossed bounds give, and the 3-vector cross product, dot product, length and normalising.
 */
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
        // With crossed bounds the low test comes first. 5 against lo 3 is not below it but is
        // above hi 1, so it gives 1; 0 is below lo and gives 3.
        const float got = clampf(r.v, r.lo, r.hi);
        EXPECT_EQ(got, r.want) << r.v << " in " << r.lo << ".." << r.hi;
        EXPECT_FALSE(std::isnan(got));
    }
    EXPECT_EQ(clamp01(nan_f), 0.0f);
    // clamp01 must turn -0 into +0, not keep the sign.
    EXPECT_FALSE(std::signbit(clamp01(-0.0f)));
    EXPECT_EQ(clamp01(1.5f), 1.0f);
    EXPECT_EQ(clamp01(0.25f), 0.25f);
    EXPECT_EQ(clampi(-5, 0, 9), 0);
    EXPECT_EQ(clampi(12, 0, 9), 9);
    EXPECT_EQ(clampi(4, 0, 9), 4);
}

TEST(Vectors, CrossIsSafeInPlaceAndNormaliseRefusesShortVectors)
{
    float a[3] = {1, 0, 0};
    const float b[3] = {0, 1, 0};
    // The output aliases the first input, and the result must still be the true cross product.
    cross3(a, b, a);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 0);
    EXPECT_EQ(a[2], 1);
    const double p[3] = {1, 2, 3}, q[3] = {4, 5, 6};
    double r[3];
    cross3(p, q, r);
    EXPECT_EQ(dot3(r, p), 0);
    EXPECT_EQ(dot3(r, q), 0);

    float v[3] = {3, 0, 4};
    ASSERT_TRUE(normalise3(v));
    EXPECT_FLOAT_EQ(length3(v), 1);
    float zero[3] = {0, 0, 0}, tiny[3] = {1e-7f, 0, 0}, bad[3] = {nan_f, 0, 0};
    EXPECT_FALSE(normalise3(zero));
    // A refused vector is left exactly as it was.
    EXPECT_FALSE(normalise3(tiny, 1e-6f));
    EXPECT_EQ(tiny[0], 1e-7f);
    EXPECT_FALSE(normalise3(bad));
    EXPECT_EQ(PI_F, (float)M_PI);
}
