/*
 * Measures a fast single-precision tanh against double-precision std::tanh. A strided sweep over
 * positive float bit patterns records the largest error in units of the last place and checks that
 * negating the input negates the output. Infinities, NaN, zero and a huge value are compared with
 * fixed results, and a four-lane Float4 overload must give the scalar result in every lane.
 * floatFromBits and ulpError serve the sweep.
 */
#include <gtest/gtest.h>

#include "engine/FastTanh.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
float floatFromBits (std::uint32_t bits)
{
    float f;
    // Copying with memcpy reinterprets the bits as a float without the aliasing problems of a
    // pointer cast.
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

/** Error in units of the last place of the correctly rounded result. */
double ulpError (float got, double exact)
{
    const auto rounded = std::abs (static_cast<float> (exact));
    // The ulp is the gap from the rounded result up to the next float: for an exact 0.5 it is
    // 2^-24, so an error of 1.2e-7 counts as about 2 ulp; a rounded zero has no such gap, so the
    // smallest subnormal is used instead.
    const auto ulp = rounded > 0.0f ? std::nextafter (rounded, std::numeric_limits<float>::infinity()) - rounded
                                    : std::numeric_limits<float>::denorm_min();
    return std::abs (static_cast<double> (got) - exact) / static_cast<double> (ulp);
}

// A stride through every positive float (the function is odd, which the second check holds), from
// the smallest subnormal to the largest finite value.
TEST (FastTanh, StaysWithinAFewUlpOfTheDoublePrecisionTanhOverTheWholeFloatRange)
{
    // A stride of 97 visits about 22 million of the roughly 2.1 billion finite positive patterns.
    constexpr std::uint32_t stride = 97;
    constexpr std::uint32_t infinityBits = 0x7f800000u;
    double worst = 0.0;
    float worstAt = 0.0f;

    for (std::uint32_t bits = 1; bits < infinityBits; bits += stride)
    {
        const auto x = floatFromBits (bits);
        const auto got = brunolix::fastTanh (x);
        const auto error = ulpError (got, std::tanh (static_cast<double> (x)));

        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }

        // ASSERT stops the sweep at the first asymmetric input and prints it.
        ASSERT_EQ (brunolix::fastTanh (-x), -got) << x;
    }

    std::printf ("largest error %.2f ulp at %.9g\n", worst, static_cast<double> (worstAt));
    EXPECT_LE (worst, 8.0) << "at " << worstAt;
}

TEST (FastTanh, NonFiniteInputGivesWhatStdTanhGives)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ (brunolix::fastTanh (infinity), 1.0f);
    EXPECT_EQ (brunolix::fastTanh (-infinity), -1.0f);
    EXPECT_TRUE (std::isnan (brunolix::fastTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (brunolix::fastTanh (0.0f), 0.0f);
    // A huge finite input must saturate to exactly 1.
    EXPECT_EQ (brunolix::fastTanh (1.0e30f), 1.0f);
}

// Every lane of the register computes exactly what the scalar version computes.
TEST (FastTanh, FourLanesGiveTheScalarResultInEachLane)
{
    const float inputs[] = { -9.0f, -3.3f, -0.7f, -0.0003f, 0.0f, 1.0e-6f, 0.25f, 0.99f,
                             2.5f, 5.9f, 7.9f, 40.0f, std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1.0e-30f, -6.1f };

    // The sixteen inputs fill four registers, each loaded from the next group of four.
    for (size_t i = 0; i < std::size (inputs); i += 4)
    {
        const auto lanes = brunolix::fastTanh (brunolix::Float4::load (inputs + i));

        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ (lanes.lane (lane), brunolix::fastTanh (inputs[i + static_cast<size_t> (lane)])) << inputs[i + static_cast<size_t> (lane)];
    }

    // Only lane 2 of the broadcast NaN result is checked.
    const auto nan = brunolix::fastTanh (brunolix::Float4::broadcast (std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE (std::isnan (nan.lane (2)));
}
} // namespace
