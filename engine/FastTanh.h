#pragma once

#include "engine/Lanes.h"

/* The clipper's tanh in single precision: an odd rational function of x on a clamped range, so it
   takes a handful of multiplies and one division, branch-free, and runs on four lanes at once.
   glibc's tanhf costs as much as the rest of the chain. Largest error over all floats: below 6
   units in the last place against the double-precision tanh; +-infinity give +-1 and NaN stays
   NaN, as std::tanh gives them. */
namespace brunolix
{
namespace detail
{
/** Past this, tanh in float is within a few ulp of 1, and the result is +-1. */
inline constexpr float tanhClamp = 7.90531110763549805f;
/** Below this, tanh (x) is x to float accuracy; the rational function would lose a few ulp to
    underflow there. */
inline constexpr float tanhLinearBelow = 0.0004f;
} // namespace detail

template <typename T>
inline T fastTanh (T x) noexcept
{
    using Traits = LaneTraits<T>;
    const auto k = [] (float c) { return Traits::broadcast (c); };

    // Clamped with x second, so a NaN passes through both comparisons unchanged.
    const auto c = laneMax (k (-detail::tanhClamp), laneMin (k (detail::tanhClamp), x));
    const auto c2 = c * c;
    const auto c4 = c2 * c2;
    const auto c8 = c4 * c4;

    // Both polynomials in c2 by Estrin's scheme rather than Horner's: the same arithmetic in a
    // shallower tree, so the clipper adds less latency to each sample.
    const auto p01 = k (4.89352455891786e-03f) + k (6.37261928875436e-04f) * c2;
    const auto p23 = k (1.48572235717979e-05f) + k (5.12229709037114e-08f) * c2;
    const auto p45 = k (-8.60467152213735e-11f) + k (2.00018790482477e-13f) * c2;
    const auto p6 = k (-2.76076847742355e-16f);
    const auto p = ((p01 + p23 * c4) + (p45 + p6 * c4) * c8) * c;

    const auto q01 = k (4.89352518554385e-03f) + k (2.26843463243900e-03f) * c2;
    const auto q23 = k (1.18534705686654e-04f) + k (1.19825839466702e-06f) * c2;
    const auto q = q01 + q23 * c4;

    const auto ratio = p / q;
    const auto magnitude = laneAbs (x);
    const auto saturated = laneCopySign (k (1.0f), x);

    // A NaN fails both comparisons and leaves as the NaN the ratio carries.
    return select (magnitude < k (detail::tanhLinearBelow), x,
                   select (k (detail::tanhClamp) < magnitude, saturated, ratio));
}
} // namespace brunolix
