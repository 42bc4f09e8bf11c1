#pragma once

#include "engine/Lanes.h"

/* The clipper's tanh in single precision: an odd rational function of x on a clamped range, so it
   takes a handful of multiplies and one division, branch-free, and runs on four lanes at once.
   glibc's tanhf costs as much as the rest of the chain. Largest error over all floats: below 8
   units in the last place against the double-precision tanh; +-infinity give +-1 and NaN stays
   NaN, as std::tanh gives them. */
namespace brunolix
{
namespace detail
{
/** Past this, tanh in float is 1 to the last bit, and the rational function reaches it too. */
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

    auto p = k (-2.76076847742355e-16f);
    p = p * c2 + k (2.00018790482477e-13f);
    p = p * c2 + k (-8.60467152213735e-11f);
    p = p * c2 + k (5.12229709037114e-08f);
    p = p * c2 + k (1.48572235717979e-05f);
    p = p * c2 + k (6.37261928875436e-04f);
    p = p * c2 + k (4.89352455891786e-03f);
    p = p * c;

    auto q = k (1.19825839466702e-06f);
    q = q * c2 + k (1.18534705686654e-04f);
    q = q * c2 + k (2.26843463243900e-03f);
    q = q * c2 + k (4.89352518554385e-03f);

    const auto ratio = p / q;

    if constexpr (std::is_same_v<T, Float4>)
        return select (laneAbs (x) < k (detail::tanhLinearBelow), x, ratio);
    else
        return laneAbs (x) < detail::tanhLinearBelow ? x : ratio;
}
} // namespace brunolix
