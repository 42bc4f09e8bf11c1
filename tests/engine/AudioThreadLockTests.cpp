// Automation arrives on the audio thread, where nothing may wait for another thread. Each case holds
// one lock on a thread of its own while an audio thread runs blocks with every slot parameter
// automated: the blocks must keep coming. A block that waits for the held lock shows as a stall.

#include <gtest/gtest.h>

#include "SlotTestHelpers.h"
#include "common/CaseNames.h"
#include "common/MessageLoop.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace brunolix::test;

namespace
{
// JUCE 7.0.5 keeps the message thread's id behind a private mutex, which its
// MessageManager::existsAndIsCurrentThread locks. An explicit instantiation may name a private
// member, so this reaches it the one way the language allows, to hold it as a busy message
// thread would.
struct MessageThreadIdMutex
{
    using type = std::mutex juce::MessageManager::*;
    friend type memberOf (MessageThreadIdMutex);
};

template <typename Tag, typename Tag::type member>
struct ReachMember
{
    friend typename Tag::type memberOf (Tag) { return member; }
};

template struct ReachMember<MessageThreadIdMutex, &juce::MessageManager::messageThreadIdMutex>;

/** Holds a lock on the calling thread from when taken is set until release is. */
using LockHolder = void (*) (RuvellesBrunolixAudioProcessor&, std::atomic<bool>& taken, const std::atomic<bool>& release);

void waitForRelease (std::atomic<bool>& taken, const std::atomic<bool>& release)
{
    taken = true;

    while (! release.load())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

struct HeldLockCase
{
    const char* name;
    LockHolder hold;
};

void PrintTo (const HeldLockCase& c, std::ostream* os) { *os << c.name; }

class AudioThreadWithALockHeldElsewhere : public ::testing::TestWithParam<HeldLockCase> {};

TEST_P (AudioThreadWithALockHeldElsewhere, KeepsRenderingAutomatedBlocks)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 64;
    constexpr int blocksToRender = 200;
    constexpr auto allowed = std::chrono::seconds (10);

    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    pumpMessages (50); // the processor's timer has run, as in a host

    std::atomic<bool> taken { false }, release { false };
    std::thread holder ([&] { GetParam().hold (p, taken, release); });

    while (! taken.load())
        std::this_thread::yield();

    std::atomic<int> blocksDone { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < blocksToRender; ++block)
        {
            for (const auto* id : SlotParameterIds)
                param (p, id).setValueNotifyingHost (block % 2 == 0 ? 0.3f : 0.7f);

            buffer.clear();
            p.processBlock (buffer, midi);
            ++blocksDone;
        }
    });

    const auto deadline = std::chrono::steady_clock::now() + allowed;

    while (blocksDone.load() < blocksToRender && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    EXPECT_EQ (blocksDone.load(), blocksToRender) << "the audio thread waited for the held lock";

    // Released before the join, so a stalled audio thread ends too.
    release = true;
    holder.join();
    audio.join();

    // The changes were left to the timer, which marks the slot once the message thread runs.
    EXPECT_TRUE (pumpMessagesUntil ([&p] { return p.slotDirty[0].load(); }, 1000));
}

INSTANTIATE_TEST_SUITE_P (
    Automation, AudioThreadWithALockHeldElsewhere,
    ::testing::Values (
        // What asking JUCE "is this the message thread?" takes.
        HeldLockCase { "MessageThreadIdLock",
                       [] (RuvellesBrunolixAudioProcessor&, std::atomic<bool>& taken, const std::atomic<bool>& release)
                       {
                           auto* manager = juce::MessageManager::getInstance();
                           const std::lock_guard<std::mutex> held (manager->*memberOf (MessageThreadIdMutex {}));
                           waitForRelease (taken, release);
                       } },
        // A host's state call on its own thread holds the slots.
        HeldLockCase { "SlotStateLock",
                       [] (RuvellesBrunolixAudioProcessor& p, std::atomic<bool>& taken, const std::atomic<bool>& release)
                       {
                           const juce::ScopedLock held (p.slotStateLock);
                           waitForRelease (taken, release);
                       } }),
    CaseName());
} // namespace
