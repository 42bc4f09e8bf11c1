#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

// BRUNOLIX_PLAIN_LANES takes the plain code even where SIMD is there, so that a build of its own
// proves the path that machines without SSE2 or NEON would run.
#if defined(BRUNOLIX_PLAIN_LANES) && BRUNOLIX_PLAIN_LANES
 #define BRUNOLIX_LANES_PLAIN 1
#elif defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #define BRUNOLIX_LANES_SSE2 1
 #include <emmintrin.h>
#elif defined(__ARM_NEON) || defined(__ARM_NEON__) || defined(_M_ARM64)
 #define BRUNOLIX_LANES_NEON 1
 #include <arm_neon.h>
#endif

#if defined(_MSC_VER)
 #define BRUNOLIX_ALWAYS_INLINE __forceinline
#else
 #define BRUNOLIX_ALWAYS_INLINE inline __attribute__ ((always_inline))
#endif

/* The arithmetic the chain runs on: a plain float or double for one channel, four floats side by
   side in one SIMD register for channels and parallel branches, and small packs of either. All of
   them take the same operators and the same helpers below, so one template of the chain serves
   every width. Only the baseline instruction sets are used (SSE2 on x86-64, NEON on arm64), with a
   plain fallback elsewhere, so the plug-in runs on every machine of its platform. */
namespace brunolix
{
/** a < b ? a : b: b where the two are unordered, as the SIMD minimum gives it. */
template <typename Real>
inline Real laneMin (Real a, Real b) noexcept { return a < b ? a : b; }

/** a > b ? a : b: b where the two are unordered, as the SIMD maximum gives it. */
template <typename Real>
inline Real laneMax (Real a, Real b) noexcept { return a > b ? a : b; }

/** Four floats in one register. Comparisons give lane masks (all bits set or clear) that `select`
    takes. */
struct Float4
{
    static constexpr int numLanes = 4;

#if BRUNOLIX_LANES_SSE2
    __m128 v;

    static Float4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Float4 make (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    static Float4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
    float first() const noexcept { return _mm_cvtss_f32 (v); }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
    friend Float4 operator< (Float4 a, Float4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
    friend Float4 operator<= (Float4 a, Float4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }

    /** a < b ? a : b per lane: b where the two are unordered. */
    friend Float4 laneMin (Float4 a, Float4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
    /** a > b ? a : b per lane: b where the two are unordered. */
    friend Float4 laneMax (Float4 a, Float4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
    friend Float4 laneAbs (Float4 a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
    friend Float4 laneCopySign (Float4 magnitude, Float4 sign) noexcept
    {
        const auto signBit = _mm_set1_ps (-0.0f);
        return { _mm_or_ps (_mm_andnot_ps (signBit, magnitude.v), _mm_and_ps (signBit, sign.v)) };
    }
    friend Float4 select (Float4 mask, Float4 a, Float4 b) noexcept
    {
        return { _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)) };
    }

    /** Lanes 0 and 1, then lanes 0 and 1 again. */
    Float4 lowTwice() const noexcept { return { _mm_movelh_ps (v, v) }; }
    /** Lanes 2 and 3 moved down to lanes 0 and 1. */
    Float4 highDown() const noexcept { return { _mm_movehl_ps (v, v) }; }
    /** Lane 1 moved down to lane 0. */
    float second() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }
    float third() const noexcept { return _mm_cvtss_f32 (_mm_movehl_ps (v, v)); }
    /** Lanes 0 and 1 from two floats, lanes 2 and 3 zero. */
    static Float4 pair (float a, float b) noexcept { return { _mm_unpacklo_ps (_mm_set_ss (a), _mm_set_ss (b)) }; }
#elif BRUNOLIX_LANES_NEON
    float32x4_t v;

    static Float4 broadcast (float x) noexcept { return { vdupq_n_f32 (x) }; }
    static Float4 make (float a, float b, float c, float d) noexcept
    {
        const float values[4] { a, b, c, d };
        return load (values);
    }
    static Float4 load (const float* p) noexcept { return { vld1q_f32 (p) }; }
    void store (float* p) const noexcept { vst1q_f32 (p, v); }
    float first() const noexcept { return vgetq_lane_f32 (v, 0); }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { vaddq_f32 (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { vsubq_f32 (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { vmulq_f32 (a.v, b.v) }; }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return { vdivq_f32 (a.v, b.v) }; }
    friend Float4 operator< (Float4 a, Float4 b) noexcept { return { vreinterpretq_f32_u32 (vcltq_f32 (a.v, b.v)) }; }
    friend Float4 operator<= (Float4 a, Float4 b) noexcept { return { vreinterpretq_f32_u32 (vcleq_f32 (a.v, b.v)) }; }
    friend Float4 laneMin (Float4 a, Float4 b) noexcept { return select (a < b, a, b); }
    friend Float4 laneMax (Float4 a, Float4 b) noexcept { return select (b < a, a, b); }
    friend Float4 laneAbs (Float4 a) noexcept { return { vabsq_f32 (a.v) }; }
    friend Float4 laneCopySign (Float4 magnitude, Float4 sign) noexcept
    {
        return { vbslq_f32 (vdupq_n_u32 (0x80000000u), sign.v, magnitude.v) };
    }
    friend Float4 select (Float4 mask, Float4 a, Float4 b) noexcept
    {
        return { vbslq_f32 (vreinterpretq_u32_f32 (mask.v), a.v, b.v) };
    }

    Float4 lowTwice() const noexcept { return { vcombine_f32 (vget_low_f32 (v), vget_low_f32 (v)) }; }
    Float4 highDown() const noexcept { return { vcombine_f32 (vget_high_f32 (v), vget_high_f32 (v)) }; }
    float second() const noexcept { return vgetq_lane_f32 (v, 1); }
    float third() const noexcept { return vgetq_lane_f32 (v, 2); }
    static Float4 pair (float a, float b) noexcept { return make (a, b, 0.0f, 0.0f); }
#else
    std::array<float, 4> v;

    static Float4 broadcast (float x) noexcept { return { { x, x, x, x } }; }
    static Float4 make (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    static Float4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    void store (float* p) const noexcept { std::memcpy (p, v.data(), sizeof (v)); }
    float first() const noexcept { return v[0]; }

    template <typename Op>
    static Float4 map (Float4 a, Float4 b, Op op) noexcept
    {
        return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
    }

    static float maskOf (bool on) noexcept
    {
        const std::uint32_t bits = on ? 0xffffffffu : 0u;
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    static std::uint32_t bitsOf (float f) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return bits;
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return map (a, b, [] (float x, float y) { return x + y; }); }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return map (a, b, [] (float x, float y) { return x - y; }); }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return map (a, b, [] (float x, float y) { return x * y; }); }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return map (a, b, [] (float x, float y) { return x / y; }); }
    friend Float4 operator< (Float4 a, Float4 b) noexcept { return map (a, b, [] (float x, float y) { return maskOf (x < y); }); }
    friend Float4 operator<= (Float4 a, Float4 b) noexcept { return map (a, b, [] (float x, float y) { return maskOf (x <= y); }); }
    friend Float4 laneMin (Float4 a, Float4 b) noexcept { return map (a, b, [] (float x, float y) { return x < y ? x : y; }); }
    friend Float4 laneMax (Float4 a, Float4 b) noexcept { return map (a, b, [] (float x, float y) { return x > y ? x : y; }); }
    friend Float4 laneAbs (Float4 a) noexcept { return map (a, a, [] (float x, float) { return std::abs (x); }); }
    friend Float4 laneCopySign (Float4 m, Float4 s) noexcept { return map (m, s, [] (float x, float y) { return std::copysign (x, y); }); }
    friend Float4 select (Float4 mask, Float4 a, Float4 b) noexcept
    {
        Float4 r;
        for (size_t i = 0; i < 4; ++i)
            r.v[i] = bitsOf (mask.v[i]) != 0 ? a.v[i] : b.v[i];
        return r;
    }

    Float4 lowTwice() const noexcept { return { { v[0], v[1], v[0], v[1] } }; }
    Float4 highDown() const noexcept { return { { v[2], v[3], v[2], v[3] } }; }
    float second() const noexcept { return v[1]; }
    float third() const noexcept { return v[2]; }
    static Float4 pair (float a, float b) noexcept { return { { a, b, 0.0f, 0.0f } }; }
#endif

    friend Float4 operator* (Float4 a, float b) noexcept { return a * broadcast (b); }
    friend Float4 operator+ (Float4 a, float b) noexcept { return a + broadcast (b); }

    float lane (int index) const noexcept
    {
        alignas (16) float values[4];
        store (values);
        return values[index];
    }

    void setLane (int index, float value) noexcept
    {
        alignas (16) float values[4];
        store (values);
        values[index] = value;
        *this = load (values);
    }
};

/** N values of a lane type side by side, for widths no register holds: the double-precision
    evaluation and the six lanes of three branches on two channels. */
template <typename T, int N>
struct Pack
{
    std::array<T, static_cast<size_t> (N)> v;

    template <typename Op>
    static Pack map (const Pack& a, const Pack& b, Op op) noexcept
    {
        Pack r;
        for (size_t i = 0; i < static_cast<size_t> (N); ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }

    friend Pack operator+ (const Pack& a, const Pack& b) noexcept { return map (a, b, [] (T x, T y) { return x + y; }); }
    friend Pack operator- (const Pack& a, const Pack& b) noexcept { return map (a, b, [] (T x, T y) { return x - y; }); }
    friend Pack operator* (const Pack& a, const Pack& b) noexcept { return map (a, b, [] (T x, T y) { return x * y; }); }
    friend Pack laneMin (const Pack& a, const Pack& b) noexcept
    {
        return map (a, b, [] (T x, T y) { return laneMin (x, y); });
    }
    friend Pack laneMax (const Pack& a, const Pack& b) noexcept { return map (a, b, [] (T x, T y) { return laneMax (x, y); }); }
};

//==============================================================================
// The same vocabulary for plain numbers, so templates need not tell the two apart.

inline float laneAbs (float a) noexcept { return std::abs (a); }
inline float laneCopySign (float magnitude, float sign) noexcept { return std::copysign (magnitude, sign); }
inline double laneAbs (double a) noexcept { return std::abs (a); }

/** mask ? a : b, as `select` on lane masks gives it lane by lane. */
inline float select (bool mask, float a, float b) noexcept { return mask ? a : b; }
inline double select (bool mask, double a, double b) noexcept { return mask ? a : b; }

/** How a lane type spreads a value, and reads and writes one lane; plain numbers have one lane. */
template <typename T>
struct LaneTraits
{
    static_assert (std::is_floating_point_v<T>);
    using Real = T;
    static constexpr int numLanes = 1;
    static T broadcast (T x) noexcept { return x; }
    static T get (T x, int) noexcept { return x; }
    static void set (T& x, int, T value) noexcept { x = value; }
};

template <> struct LaneTraits<Float4>
{
    using Real = float;
    static constexpr int numLanes = 4;
    static Float4 broadcast (float x) noexcept { return Float4::broadcast (x); }
    static float get (Float4 x, int lane) noexcept { return x.lane (lane); }
    static void set (Float4& x, int lane, float value) noexcept { x.setLane (lane, value); }
};

template <typename T, int N> struct LaneTraits<Pack<T, N>>
{
    using Inner = LaneTraits<T>;
    using Real = typename Inner::Real;
    static constexpr int numLanes = N * Inner::numLanes;

    static Pack<T, N> broadcast (Real x) noexcept
    {
        Pack<T, N> p;
        p.v.fill (Inner::broadcast (x));
        return p;
    }

    static Real get (const Pack<T, N>& p, int lane) noexcept
    {
        return Inner::get (p.v[static_cast<size_t> (lane / Inner::numLanes)], lane % Inner::numLanes);
    }

    static void set (Pack<T, N>& p, int lane, Real value) noexcept
    {
        Inner::set (p.v[static_cast<size_t> (lane / Inner::numLanes)], lane % Inner::numLanes, value);
    }
};

/** |x| where x is a finite number, else 0: peaks count finite values only. */
template <typename T>
inline T finiteMagnitude (T x) noexcept
{
    using Real = typename LaneTraits<T>::Real;
    const auto magnitude = laneAbs (x);
    const auto largest = LaneTraits<T>::broadcast (std::numeric_limits<Real>::max());
    return select (magnitude <= largest, magnitude, LaneTraits<T>::broadcast (0));
}

/** x where it is a finite number, else 0. */
template <typename T>
inline T finiteOrZero (T x) noexcept
{
    using Real = typename LaneTraits<T>::Real;
    const auto largest = LaneTraits<T>::broadcast (std::numeric_limits<Real>::max());
    return select (laneAbs (x) <= largest, x, LaneTraits<T>::broadcast (0));
}

template <typename T, int N>
inline Pack<T, N> finiteMagnitude (const Pack<T, N>& p) noexcept
{
    return Pack<T, N>::map (p, p, [] (T x, T) { return finiteMagnitude (x); });
}

template <typename T, int N>
inline Pack<T, N> finiteOrZero (const Pack<T, N>& p) noexcept
{
    return Pack<T, N>::map (p, p, [] (T x, T) { return finiteOrZero (x); });
}
} // namespace brunolix
