/*
 * Replaces the global operator new and delete for this test executable so that allocations made
 * inside processBlock can be counted. It then drives processBlock through a SoundRig after each
 * parameter move and expects no allocation at all. A final probe shows the counter registers an
 * ordinary allocation, so a zero cannot come from counting that never runs.
 */
#include <gtest/gtest.h>

#include "SoundTestRig.h"

#include <cstdlib>
#include <new>

// Global allocation counting for this test executable. Every allocation goes to malloc as usual;
// only those made on a thread that has switched counting on are counted, so the other tests in
// the executable are unaffected.
namespace
{
thread_local bool countingAllocations = false;
thread_local int allocationCount = 0;

void* allocate (std::size_t size)
{
    if (countingAllocations)
        ++allocationCount;

    // malloc(0) may return null, which would look like failure, so a zero-byte request asks for
    // one byte; a real failure throws bad_alloc, as operator new must.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingAllocations)
        ++allocationCount;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 10 bytes at alignment 64 becomes 64, and 0 stays 0 and is then replaced by the alignment
    // itself.
    const auto rounded = (size + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

// Where these get inlined (the race-check build's -O1), GCC pairs the free below with the operator new
// at the caller and calls them mismatched, though every operator new here takes its memory from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms turn the bad_alloc from allocate into a null return.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
// Every operator new here takes its memory from malloc or aligned_alloc, so every delete form,
// sized or aligned, releases it with free.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#pragma GCC diagnostic pop

namespace
{
using namespace brunolix::test;

struct Moves
{
    const char* id;
    float value;
};

TEST (RealTimeSafety, ProcessBlockNeverAllocatesWhileParametersMove)
{
    constexpr int blockSize = 256;
    SoundRig rig (48000.0, blockSize);

    // Each entry moves one parameter; some ids repeat to move a control back, such as
    // limiterButton and channelMode returning to 0 and bypassOn switching on and then off.
    const Moves moves[] = { { "ts9DriveKnob", 9.0f },  { "hpfHz", 400.0f },       { "lpfHz", 3000.0f },
                            { "filterButton", 1.0f },  { "limiterButton", 2.0f },  { "channelMode", 1.0f },
                            { "msDelayForPhase", 4.5f }, { "wetPolarity", 1.0f }, { "ts9ToneKnob", 9.0f },
                            { "ts9BiteKnob", 7.0f },   { "globalMix", 60.0f },     { "inputGain", 12.0f },
                            { "outputGain", 6.0f },    { "ts9LevelKnob", -6.0f },  { "limiterButton", 0.0f },
                            { "channelMode", 0.0f },   { "bypassOn", 1.0f },       { "bypassOn", 0.0f } };

    juce::AudioBuffer<float> stereo (2, blockSize * 3 + 5); // oversized: split into chunks
    // A one-channel buffer exercises the mono path in the same round.
    juce::AudioBuffer<float> mono (1, blockSize);
    juce::MidiBuffer midi;
    auto& processor = *rig.processor;

    // Fills every channel with seeded noise in [-1, 1), so each round gets fresh input that is the
    // same on every run.
    const auto fill = [] (juce::AudioBuffer<float>& buffer, int seed)
    {
        juce::Random random (seed);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    };

    int seed = 0;
    int counted = 0;

    for (const auto& move : moves)
    {
        rig.set (move.id, move.value);
        fill (stereo, ++seed);
        fill (mono, ++seed);

        // Counting covers only the three blocks; the parameter set and the buffer fills happen
        // before it is switched on.
        countingAllocations = true;
        allocationCount = 0;
        processor.processBlock (stereo, midi);
        processor.processBlock (mono, midi);
        {
            // The third block runs while a state replacement is held, so the path taken during a
            // slot apply must not allocate either.
            const ScopedStateApply applying (&processor.stateApplyFlags);
            processor.processBlock (stereo, midi);
        }
        countingAllocations = false;
        counted += allocationCount;

        EXPECT_EQ (allocationCount, 0) << move.id;
    }

    // The counter itself works.
    countingAllocations = true;
    allocationCount = 0;
    // make_unique of a 16-float vector allocates at least once, showing that the replacement
    // operator is in use and counting.
    auto probe = std::make_unique<std::vector<float>> (16);
    countingAllocations = false;
    EXPECT_GE (allocationCount, 1);
    EXPECT_EQ (probe->size(), 16u);
    EXPECT_EQ (counted, 0);
}
} // namespace
