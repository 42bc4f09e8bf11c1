#pragma once

#include "engine/ChainFilters.h"
#include "engine/FastTanh.h"

#include <tuple>
#include <utility>

/* How one sample of the chain sits in lanes, for each width the chain renders: one channel or
   two, in float or, as the reference the float chain is measured against, in double. The chain's
   template reads everything width-specific from here.

   Branches that run side by side (Bite's flat and boost filters, Tone's flat, bright and dark
   shelves) share registers: branch b of channel c is lane b x channels + c.

   `Precise` lanes run the 12 Hz high-pass after the clipper in double: its poles sit so close to 1
   that in float its rounding noise, raised by the filter's low-frequency gain, is the largest error
   of the whole chain, and a change of one ulp anywhere before it moves the output by -65 dB. */
namespace brunolix
{
template <typename Real, int channels>
struct ChainLanes;

/** One channel in float: the chain on a plain float, the branches in one register. */
template <>
struct ChainLanes<float, 1>
{
    static constexpr int numChannels = 1;
    using Real = float;
    using Signal = float;
    using Bite = Float4; // flat, boost
    using Tone = Float4; // flat, bright, dark
    using Precise = double;

    static Precise toPrecise (Signal s) noexcept { return s; }
    static Signal fromPrecise (Precise s) noexcept { return static_cast<float> (s); }
    static Signal make (Real left, Real) noexcept { return left; }
    static Real channel (Signal s, int) noexcept { return s; }
    static Signal clip (Signal s) noexcept { return fastTanh (s); }

    static Bite toBite (Signal s) noexcept { return Float4::broadcast (s); }
    static Signal blendBite (Bite p, Signal amount) noexcept
    {
        const auto flat = p.first();
        return flat + (p.second() - flat) * amount;
    }

    static Tone toTone (Signal s) noexcept { return Float4::broadcast (s); }
    static Signal blendTone (Tone p, Signal up, Signal down) noexcept
    {
        const auto flat = p.first();
        return flat + (p.second() - flat) * up + (p.third() - flat) * down;
    }
};

/** Two channels in float: left and right in lanes 0 and 1 of one register (lanes 2 and 3 carry
    nothing the chain reads), the two Bite branches filling a register, the three Tone branches
    one and a half. */
template <>
struct ChainLanes<float, 2>
{
    static constexpr int numChannels = 2;
    using Real = float;
    using Signal = Float4;
    using Bite = Float4;         // flat L, flat R, boost L, boost R
    using Tone = Pack<Float4, 2>; // flat L, flat R, bright L, bright R | dark L, dark R
    using Precise = Pack<double, 2>;

    static Precise toPrecise (Signal s) noexcept { return { { s.first(), s.second() } }; }
    static Signal fromPrecise (const Precise& s) noexcept { return Float4::pair (static_cast<float> (s.v[0]), static_cast<float> (s.v[1])); }
    static Signal make (Real left, Real right) noexcept { return Float4::pair (left, right); }
    static Real channel (Signal s, int ch) noexcept { return ch == 0 ? s.first() : s.second(); }
    static Signal clip (Signal s) noexcept { return fastTanh (s); }

    static Bite toBite (Signal s) noexcept { return s.lowTwice(); }
    static Signal blendBite (Bite p, Signal amount) noexcept { return p + (p.highDown() - p) * amount; }

    static Tone toTone (Signal s) noexcept { return { { s.lowTwice(), s } }; }
    static Signal blendTone (const Tone& p, Signal up, Signal down) noexcept
    {
        const auto& flat = p.v[0];
        return flat + (flat.highDown() - flat) * up + (p.v[1] - flat) * down;
    }
};

/** Any width in double, one lane per value: the chain as exactly as the law allows, to hold the
    float chain against. */
template <int channels>
struct ChainLanes<double, channels>
{
    static constexpr int numChannels = channels;
    using Real = double;
    using Signal = std::conditional_t<channels == 1, double, Pack<double, channels>>;
    using Bite = Pack<double, 2 * channels>;
    using Tone = Pack<double, 3 * channels>;
    using Precise = Signal;

    static Precise toPrecise (const Signal& s) noexcept { return s; }
    static Signal fromPrecise (const Precise& s) noexcept { return s; }

    static Signal make (Real left, Real right) noexcept
    {
        Signal s {};
        LaneTraits<Signal>::set (s, 0, left);

        if constexpr (channels > 1)
            LaneTraits<Signal>::set (s, 1, right);
        else
            juce::ignoreUnused (right);

        return s;
    }

    static Real channel (const Signal& s, int ch) noexcept { return LaneTraits<Signal>::get (s, ch); }

    static Signal clip (Signal s) noexcept
    {
        for (int ch = 0; ch < channels; ++ch)
            LaneTraits<Signal>::set (s, ch, std::tanh (channel (s, ch)));

        return s;
    }

    template <typename Branches>
    static Branches spread (const Signal& s) noexcept
    {
        Branches p {};

        for (int lane = 0; lane < LaneTraits<Branches>::numLanes; ++lane)
            LaneTraits<Branches>::set (p, lane, channel (s, lane % channels));

        return p;
    }

    template <typename Branches>
    static Real branch (const Branches& p, int b, int ch) noexcept { return LaneTraits<Branches>::get (p, b * channels + ch); }

    static Bite toBite (const Signal& s) noexcept { return spread<Bite> (s); }
    static Signal blendBite (const Bite& p, const Signal& amount) noexcept
    {
        Signal s {};

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto flat = branch (p, 0, ch);
            LaneTraits<Signal>::set (s, ch, flat + (branch (p, 1, ch) - flat) * channel (amount, ch));
        }

        return s;
    }

    static Tone toTone (const Signal& s) noexcept { return spread<Tone> (s); }
    static Signal blendTone (const Tone& p, const Signal& up, const Signal& down) noexcept
    {
        Signal s {};

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto flat = branch (p, 0, ch);
            LaneTraits<Signal>::set (s, ch, flat + (branch (p, 1, ch) - flat) * channel (up, ch)
                                                 + (branch (p, 2, ch) - flat) * channel (down, ch));
        }

        return s;
    }
};

/** The state of every filter of the chain at one width. */
template <typename Lanes>
struct ChainState
{
    using Signal = typename Lanes::Signal;

    Biquad<Signal> inputHighPass, bodyLowShelf, midPeak, outputLowPass;
    Biquad<typename Lanes::Precise> postClipHighPass;
    Biquad<typename Lanes::Bite> bitePre, bitePost;
    Biquad<typename Lanes::Tone> toneLowShelves, toneHighShelves;
    StateVariable<Signal> preHighPass, preLowPass, postHighPass, postLowPass;

    /** Each sample of a pass as one pass over the block leaves it for the next. */
    std::vector<Signal> between;

    /** Every filter with its number of parallel branches, which tells which lanes hold which
        channel: branch b of channel c is lane b x channels + c. */
    static constexpr auto filters() noexcept
    {
        return std::make_tuple (std::pair { &ChainState::inputHighPass, 1 },
                                std::pair { &ChainState::postClipHighPass, 1 },
                                std::pair { &ChainState::bodyLowShelf, 1 },
                                std::pair { &ChainState::midPeak, 1 },
                                std::pair { &ChainState::outputLowPass, 1 },
                                std::pair { &ChainState::bitePre, 2 },
                                std::pair { &ChainState::bitePost, 2 },
                                std::pair { &ChainState::toneLowShelves, 3 },
                                std::pair { &ChainState::toneHighShelves, 3 },
                                std::pair { &ChainState::preHighPass, 1 },
                                std::pair { &ChainState::preLowPass, 1 },
                                std::pair { &ChainState::postHighPass, 1 },
                                std::pair { &ChainState::postLowPass, 1 });
    }

    /** The lanes that one channel takes in all the filters together. */
    static constexpr int lanesPerChannel() noexcept
    {
        return std::apply ([] (auto... filter) { return (filter.second + ...); }, filters());
    }

    template <typename Filter>
    static constexpr int lanesOf (Filter ChainState::*) noexcept { return Filter::Traits::numLanes; }

    /** True when every filter has a lane for each branch of each channel. */
    static constexpr bool everyBranchHasItsLanes() noexcept
    {
        return std::apply ([] (auto... filter) { return ((lanesOf (filter.first) >= filter.second * Lanes::numChannels) && ...); },
                           filters());
    }

    template <typename Fn>
    void forEachFilter (Fn&& fn)
    {
        std::apply ([&] (auto... filter) { (fn (this->*filter.first, filter.second), ...); }, filters());
    }

    void reset()
    {
        forEachFilter ([] (auto& filter, int) { filter.reset(); });
    }

    /** Takes over the left channel's state from the chain at another width, when a block arrives
        with fewer or more channels than the last one; the other channels keep theirs. */
    template <typename OtherLanes>
    void takeLeftChannelFrom (ChainState<OtherLanes>& other)
    {
        static_assert (everyBranchHasItsLanes() && ChainState<OtherLanes>::everyBranchHasItsLanes());

        constexpr auto mostLanes = static_cast<size_t> (lanesPerChannel());
        std::array<std::pair<double, double>, mostLanes> taken {};
        int index = 0;

        other.forEachFilter ([&] (auto& filter, int branches)
        {
            for (int b = 0; b < branches; ++b)
                taken[static_cast<size_t> (index++)] = filter.laneState (b * OtherLanes::numChannels);
        });

        index = 0;
        forEachFilter ([&] (auto& filter, int branches)
        {
            for (int b = 0; b < branches; ++b)
                filter.setLaneState (b * Lanes::numChannels, taken[static_cast<size_t> (index++)]);
        });
    }
};
} // namespace brunolix
