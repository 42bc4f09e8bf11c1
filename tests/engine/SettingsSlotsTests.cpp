/*
 * Exercises the processor's two settings slots, A and B: switching between them, copying,
 * resetting, importing and exporting slot blobs, naming, and the dirty flag that compares live
 * values with a slot's baseline as the user sees them. Small helpers set and check four
 * representative parameters and read slot names, and tests read stored blobs under slotBlobLock.
 * Several tests depend on call order: slot B stays empty until the first prepareToPlay, changes
 * made off the message thread are settled by a timer, and notifications to the editor and host
 * arrive only while the message loop is pumped. An injected millisecond clock lets the
 * change-suppression deadline be tested across the counter's wrap.
 */
#include <gtest/gtest.h>

#include "SlotTestHelpers.h"
#include "common/CaseNames.h"
#include "common/MessageLoop.h"
#include "engine/HostState.h"
#include "engine/SlotBlob.h"
#include "engine/XmlGuard.h"

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>

using namespace brunolix::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Plain values for four parameters of different kinds: a knob, a frequency, a percentage and a
// choice.
struct Values
{
    float drive, hpf, mix, limiter;
};

void setValues (RuvellesBrunolixAudioProcessor& p, const Values& v)
{
    setPlain (p, ParamIDs::drive, v.drive);
    setPlain (p, ParamIDs::hpfHz, v.hpf);
    setPlain (p, ParamIDs::mix, v.mix);
    setPlain (p, ParamIDs::limiterMode, v.limiter);
}

// The HPF tolerance is relative, a hundred-thousandth of the value, to suit a wide frequency
// range; the limiter is a choice and must match exactly.
void expectValues (RuvellesBrunolixAudioProcessor& p, const Values& v)
{
    EXPECT_NEAR (getPlain (p, ParamIDs::drive), v.drive, 1e-4f);
    EXPECT_NEAR (getPlain (p, ParamIDs::hpfHz), v.hpf, v.hpf * 1e-5f);
    EXPECT_NEAR (getPlain (p, ParamIDs::mix), v.mix, 1e-4f);
    EXPECT_EQ (getPlain (p, ParamIDs::limiterMode), v.limiter);
}

// getSlotPresetNames fills both names at once; slot 0 picks A's name and any other value picks
// B's.
juce::String presetOf (RuvellesBrunolixAudioProcessor& p, int slot)
{
    juce::String a, b;
    p.getSlotPresetNames (a, b);
    return slot == 0 ? a : b;
}

class CountingListener : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
    int messages = 0;
};

// valuesA and valuesB differ in every field, so a restored slot shows which of them it came from.
constexpr Values valuesA { 7.5f, 120.0f, 80.0f, 2.0f };
constexpr Values valuesB { 2.25f, 900.0f, 35.5f, 1.0f };

//==============================================================================
TEST (SlotSwitching, BeforeTheFirstPreparationTheEmptySlotRefusesTheSwitch)
{
    // Before any prepareToPlay, slot B holds nothing, so the switch is refused and A stays live
    // with its values.
    RuvellesBrunolixAudioProcessor p;
    setValues (p, valuesA);
    p.switchToSlotB();

    EXPECT_TRUE (p.isStateA);
    expectValues (p, valuesA);
}

// Bypass stays with whatever is live: each switch keeps the bypass set just before it, while all
// four slot values follow the slot.
TEST (SlotSwitching, AToBToARestoresEachSlotAndKeepsTheLastBypass)
{
    RuvellesBrunolixAudioProcessor p;
    setValues (p, valuesA);
    setBypass (p, true); // captured into A's blob, but slots never carry it
    p.prepareToPlay (sampleRate, blockSize);

    p.switchToSlotB();
    ASSERT_FALSE (p.isStateA);
    expectValues (p, valuesA); // the first preparation filled B with the live state
    EXPECT_TRUE (bypassOn (p));
    setValues (p, valuesB);
    setBypass (p, false);

    p.switchToSlotA();
    ASSERT_TRUE (p.isStateA);
    expectValues (p, valuesA);
    EXPECT_FALSE (bypassOn (p));

    setBypass (p, true);
    p.switchToSlotB();
    expectValues (p, valuesB);
    EXPECT_TRUE (bypassOn (p));

    p.switchToSlotB(); // already live: nothing happens
    expectValues (p, valuesB);
}

TEST (SlotSwitching, FirstPreparationFillsOnlyEmptySlots)
{
    // The source is prepared so that its B holds valuesB; that blob is exported and then imported
    // into p's B before p's own first preparation.
    RuvellesBrunolixAudioProcessor source;
    setValues (source, valuesB);
    source.prepareToPlay (sampleRate, blockSize);
    juce::MemoryBlock blobB;
    ASSERT_TRUE (source.getSlotBlob (1, blobB));

    RuvellesBrunolixAudioProcessor p;
    ASSERT_TRUE (p.setSlotBlob (1, blobB));
    setValues (p, valuesA);
    // Preparation then fills the empty A from the live valuesA and leaves the imported B alone.
    p.prepareToPlay (sampleRate, blockSize);

    juce::MemoryBlock storedA;
    {
        const juce::SpinLock::ScopedLockType lock (p.slotBlobLock);
        storedA = p.slotBlob[0];
    }
    EXPECT_FALSE (storedA.isEmpty());

    p.switchToSlotB();
    expectValues (p, valuesB);
    p.switchToSlotA();
    expectValues (p, valuesA);
}

// The audio thread passes audio through and dirty tracking pauses exactly while a slot replaces
// the tree's state; both resume afterwards, also when the tree's listeners throw.
TEST (SlotSwitching, ApplyingASlotHoldsAReplacementOnlyWhileTheStateIsReplaced)
{
    // Records each Drive change and whether isApplyingState was true for every one of them; it can
    // also throw from inside the replacement.
    struct Watcher : juce::AudioProcessorValueTreeState::Listener
    {
        explicit Watcher (const RuvellesBrunolixAudioProcessor& watched) : p (watched) {}

        void parameterChanged (const juce::String&, float) override
        {
            ++changes;
            allRaised = allRaised && p.isApplyingState();

            if (throwOnChange)
                throw std::runtime_error ("listener failed");
        }

        const RuvellesBrunolixAudioProcessor& p;
        int changes = 0;
        bool allRaised = true, throwOnChange = false;
    };

    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    setValues (p, valuesA);
    p.switchToSlotB();
    setValues (p, valuesB);

    Watcher watcher (p);
    p.parameters.addParameterListener (ParamIDs::drive, &watcher);
    // B's Drive of 2.25 becomes A's 7.5, one change, seen while the state was being applied.
    p.switchToSlotA();
    EXPECT_EQ (watcher.changes, 1);
    EXPECT_TRUE (watcher.allRaised);
    EXPECT_FALSE (p.isApplyingState());

    watcher.throwOnChange = true;
    // The throw escapes switchToSlotB, yet the applying state is cleared afterwards, so the flag
    // is released on the way out.
    EXPECT_THROW (p.switchToSlotB(), std::runtime_error);
    p.parameters.removeParameterListener (ParamIDs::drive, &watcher);
    EXPECT_FALSE (p.isApplyingState());
}

// A block is guarded by the replacement count, which only a ScopedStateApply keeps: a count moved by
// hand, or left even around a replacement, would let a block take part of the old state and part of
// the new. So nothing else can move it.
template <typename Flags, typename = void>
struct CountWritable : std::false_type
{
};

// Detection idiom: this specialisation is chosen only if replacements.fetch_add(1u) compiles on a
// non-const Flags from here; a private, absent or const member leaves the primary false_type.
template <typename Flags>
struct CountWritable<Flags, std::void_t<decltype (std::declval<Flags&>().replacements.fetch_add (1u))>> : std::true_type
{
};

TEST (StateApply, NothingButAScopedStateApplyMovesTheReplacementCount)
{
    // Passing means StateApplyFlags offers no writable replacement count to code outside it.
    EXPECT_FALSE (CountWritable<StateApplyFlags>::value);
}

TEST (SlotSwitching, SwitchingTakesABaselineForASlotWithoutOne)
{
    // After preparation B has stored values but no baseline; the switch captures one from what is
    // now live, so B starts clean and the next change shows.
    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    ASSERT_FALSE (p.slotHasBaseline[1]);

    p.switchToSlotB();
    EXPECT_TRUE (p.slotHasBaseline[1]);
    EXPECT_FALSE (p.slotDirty[1]);

    setPlain (p, ParamIDs::drive, 9.0f);
    EXPECT_TRUE (p.slotDirty[1]);
}

//==============================================================================
struct DirtyCase
{
    const char* name;
    const char* id;
    float baseline;
    float changed;
    bool dirty;
};

class SlotDirtyFlag : public ::testing::TestWithParam<DirtyCase>
{
};

// Captures a baseline at one value, moves to another, then moves back; returning to the baseline's
// value must clear the flag in every case.
TEST_P (SlotDirtyFlag, FollowsTheDisplayedText)
{
    const auto& c = GetParam();
    RuvellesBrunolixAudioProcessor p;
    setPlain (p, c.id, c.baseline);
    p.captureSlotBaseline (0);

    setPlain (p, c.id, c.changed);
    EXPECT_EQ (p.slotDirty[0].load(), c.dirty);

    setPlain (p, c.id, c.baseline);
    EXPECT_FALSE (p.slotDirty[0]);
}

// The cases show the displayed precision: Drive, input gain and delay to hundredths; filter
// frequencies to whole hertz, so 10.4 reads as 10 and stays clean while 10.6 does not; mix to
// whole percent, where 99.6 still reads 100 but 99.4 reads 99.
INSTANTIATE_TEST_SUITE_P (
    Decisions, SlotDirtyFlag,
    ::testing::Values (DirtyCase { "DriveHundredth", ParamIDs::drive, 5.0f, 5.01f, true },
                       DirtyCase { "DriveSame", ParamIDs::drive, 5.0f, 5.0f, false },
                       DirtyCase { "HpfBelowHalfHertz", ParamIDs::hpfHz, 10.0f, 10.4f, false },
                       DirtyCase { "HpfAboveHalfHertz", ParamIDs::hpfHz, 10.0f, 10.6f, true },
                       DirtyCase { "LpfWholeHertz", ParamIDs::lpfHz, 20000.0f, 19999.0f, true },
                       DirtyCase { "MixRoundsToSamePercent", ParamIDs::mix, 100.0f, 99.6f, false },
                       DirtyCase { "MixRoundsToOtherPercent", ParamIDs::mix, 100.0f, 99.4f, true },
                       DirtyCase { "InputGainHundredth", ParamIDs::inputGain, 0.0f, -0.01f, true },
                       DirtyCase { "LimiterChoice", ParamIDs::limiterMode, 0.0f, 1.0f, true },
                       DirtyCase { "ChannelMode", ParamIDs::channelMode, 0.0f, 1.0f, true },
                       DirtyCase { "Polarity", ParamIDs::wetPolarity, 0.0f, 1.0f, true },
                       DirtyCase { "DelayHundredth", ParamIDs::delayMs, 0.0f, 0.01f, true }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// The same decisions from the baseline's side: a stored baseline that reads as the live text is
// clean, whatever its exact value; whole numbers round halves to even.
struct BaselineSideCase
{
    const char* name;
    const char* id;
    float live;
    float baseline;
    bool dirty;
};

class SlotDirtyAgainstBaseline : public ::testing::TestWithParam<BaselineSideCase>
{
};

// Rewrites one entry of a captured baseline directly and stores the opposite of the expected flag,
// so updateSlotDirty must recompute it rather than keep what setSlotInfo stored.
TEST_P (SlotDirtyAgainstBaseline, ComparesTheBaselineAsDisplayed)
{
    const auto& c = GetParam();
    RuvellesBrunolixAudioProcessor p;
    setPlain (p, c.id, c.live);
    p.captureSlotBaseline (0);

    std::vector<float> baseline (p.slotBaseline[0].begin(), p.slotBaseline[0].end());
    const auto index = (size_t) std::distance (SlotParameterIds.begin(),
                                               std::find_if (SlotParameterIds.begin(), SlotParameterIds.end(),
                                                             [&c] (const char* id) { return juce::String (id) == c.id; }));
    // The assertion keeps the index inside the baseline before that entry is written.
    ASSERT_LT (index, baseline.size());
    // The new entry is the normalised form of the baseline's plain value, the form in which
    // baselines are stored.
    baseline[index] = param (p, c.id).convertTo0to1 (c.baseline);
    p.setSlotInfo (0, "User/X", ! c.dirty, true, baseline);

    p.updateSlotDirty (0);
    EXPECT_EQ (p.slotDirty[0].load(), c.dirty);
}

// Drive 5.004 displays as 5.00, equal to the live 5.00, while 5.006 displays as 5.01; a stored mix
// of 98.5 rounds to the even 98, so a live 98 is clean and a live 99 is dirty.
INSTANTIATE_TEST_SUITE_P (
    Decisions, SlotDirtyAgainstBaseline,
    ::testing::Values (BaselineSideCase { "DriveBelowHalfAHundredth", ParamIDs::drive, 5.0f, 5.004f, false },
                       BaselineSideCase { "DriveAboveHalfAHundredth", ParamIDs::drive, 5.0f, 5.006f, true },
                       BaselineSideCase { "HpfBelowHalfAHertz", ParamIDs::hpfHz, 10.0f, 10.4f, false },
                       BaselineSideCase { "HpfAboveHalfAHertz", ParamIDs::hpfHz, 10.0f, 10.6f, true },
                       BaselineSideCase { "MixHalfRoundsToEvenBelow", ParamIDs::mix, 98.0f, 98.5f, false },
                       BaselineSideCase { "MixHalfRoundsToEvenAbove", ParamIDs::mix, 99.0f, 98.5f, true }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// Bypass is left out of slots, so toggling it must not mark slot A.
TEST (SlotDirtyFlag, BypassNeverMarksASlot)
{
    RuvellesBrunolixAudioProcessor p;

    for (auto on : { true, false, true })
    {
        setBypass (p, on);
        EXPECT_FALSE (p.slotDirty[0]);
    }
}

// Construction gives slot A a baseline without any prepareToPlay, so the dirty flag works from the
// start.
TEST (SlotDirtyFlag, AFreshInstanceShowsItsFirstChange)
{
    RuvellesBrunolixAudioProcessor p;
    EXPECT_TRUE (p.slotHasBaseline[0]);
    setPlain (p, ParamIDs::tone, 6.0f);
    EXPECT_TRUE (p.slotDirty[0]);
}

// With hasBaseline false there is nothing to compare with, so a change keeps the slot clean even
// though dirty was passed as true.
TEST (SlotDirtyFlag, ASlotWithoutBaselineNeverTurnsDirty)
{
    RuvellesBrunolixAudioProcessor p;
    p.setSlotInfo (0, "User/X", true, false, {});
    setPlain (p, ParamIDs::drive, 9.0f);
    EXPECT_FALSE (p.slotDirty[0]);
}

TEST (SlotDirtyFlag, ChangesOffTheMessageThreadAreRecomputedByTheTimer)
{
    RuvellesBrunolixAudioProcessor p;
    ASSERT_FALSE (p.slotDirty[0]);

    // setPlain from another thread only marks the slot pending; the flag itself is recomputed by
    // the timer on the message thread.
    std::thread automation ([&p] { setPlain (p, ParamIDs::drive, 8.0f); });
    automation.join();

    // The message thread is held here, so nothing has recomputed the flag yet.
    EXPECT_FALSE (p.slotDirty[0]);
    EXPECT_TRUE (p.slotDirtyPending[0]);
    // Pumping lets the timer run: it sets the flag and clears the pending mark.
    EXPECT_TRUE (pumpMessagesUntil ([&p] { return p.slotDirty[0].load(); }, 1000));
    EXPECT_FALSE (p.slotDirtyPending[0]);
}

// Automation (or a host calling from its own thread) moves Drive on the live slot A, and what comes
// next happens before the timer's next tick: the change still belongs to A.
struct PendingChangeCase
{
    const char* name;
    // Runs one action right after the off-thread change and reports whether slot A is shown as
    // changed.
    std::function<bool (RuvellesBrunolixAudioProcessor&)> actThenShowsAChanged;
};

// Gives GoogleTest the case name to print for a parameter.
void PrintTo (const PendingChangeCase& c, std::ostream* os) { *os << c.name; }

class AChangeOffTheMessageThread : public ::testing::TestWithParam<PendingChangeCase> {};

TEST_P (AChangeOffTheMessageThread, MarksTheSlotItWasMadeOnWhateverComesAtOnce)
{
    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    // Lets the messages from preparation settle, so that A starts clean.
    pumpMessages (20);
    ASSERT_FALSE (p.slotDirty[0]);

    std::thread ([&p] { setPlain (p, ParamIDs::drive, 8.0f); }).join();

    // No turn of the message loop in between: the timer has not seen the change.
    EXPECT_TRUE (GetParam().actThenShowsAChanged (p));
}

// Reads the slotDirtyA attribute of a saved state; a blob that does not parse, or lacks the
// attribute, counts as unmarked.
bool savedMarkOfA (const juce::MemoryBlock& state)
{
    const auto xml = parseOwnBlob (state);
    return xml != nullptr && xml->getIntAttribute (HostState::Attr::slotDirtyA, 0) != 0;
}

INSTANTIATE_TEST_SUITE_P (
    Slots, AChangeOffTheMessageThread,
    ::testing::Values (
        PendingChangeCase { "SwitchToB",
                            [] (RuvellesBrunolixAudioProcessor& p)
                            {
                                // Switching before the timer has run must still mark A, not the
                                // now live B.
                                p.switchToSlotB();
                                pumpMessages (50);
                                return p.slotDirty[0].load() && ! p.slotDirty[1].load();
                            } },
        // Copying A onto the live B, once the timer has run, carries A's mark into the live slot.
        PendingChangeCase { "SwitchToBThenCopyAOntoTheLiveB",
                            [] (RuvellesBrunolixAudioProcessor& p)
                            {
                                p.switchToSlotB();
                                pumpMessages (50);
                                EXPECT_TRUE (p.copySlot (0, 1));
                                pumpMessages (50);
                                return p.slotDirty[1].load();
                            } },
        PendingChangeCase { "HostSaves",
                            [] (RuvellesBrunolixAudioProcessor& p) { return savedMarkOfA (saveState (p)); } },
        PendingChangeCase { "SwitchToBThenTheProjectIsSavedAndReopened",
                            [] (RuvellesBrunolixAudioProcessor& p)
                            {
                                // Saves right after the switch, before any timer tick, then
                                // restores into a new instance; both the saved attribute and the
                                // reopened A must carry the mark.
                                p.switchToSlotB();
                                const auto saved = saveState (p);
                                RuvellesBrunolixAudioProcessor reopened;
                                loadState (reopened, saved);
                                pumpMessages (50);
                                return savedMarkOfA (saved) && reopened.slotDirty[0].load();
                            } }),
    CaseName());

// The deadline counts in the millisecond counter, which wraps after 49.7 days.
struct ClockCase
{
    const char* name;
    juce::uint32 captureAt;   // when a deadline is set; 0 for none
    juce::uint32 changeAt;
    bool counted;
};

class SuppressionDeadline : public ::testing::TestWithParam<ClockCase>
{
};

// captureSlotBaseline and extendChangeSuppression both read the injected clock; with captureAt 0
// no deadline is set at all.
TEST_P (SuppressionDeadline, IgnoresChangesOnlyBeforeARunningDeadline)
{
    const auto& c = GetParam();
    RuvellesBrunolixAudioProcessor p;
    juce::uint32 now = c.captureAt;
    // The lambda reads now by reference, so changing now moves the processor's clock.
    p.millisecondClock = [&now] { return now; };
    p.captureSlotBaseline (0);

    if (c.captureAt != 0)
        p.extendChangeSuppression();

    now = c.changeAt;
    setPlain (p, ParamIDs::drive, 7.0f);
    EXPECT_EQ (p.slotDirty[0].load(), c.counted);
    // now is declared after p and is destroyed first, so the real counter is put back to leave p
    // no reference to it.
    p.millisecondClock = [] { return juce::Time::getMillisecondCounter(); };
}

// The cases fit a deadline 200 ms after it is extended: 5100 falls inside and 5201 after;
// 0xffffff80 plus 200 wraps to 0x48, so 0x10 is inside and 0x49 after; 0xffffff38 plus 200 lands
// exactly on 0 and must still count as running. Without a deadline a change counts whatever the
// clock reads.
INSTANTIATE_TEST_SUITE_P (
    Clock, SuppressionDeadline,
    ::testing::Values (ClockCase { "NoDeadlineEarlyInTheCycle", 0, 1000, true },
                       ClockCase { "NoDeadlineLateInTheCycle", 0, 0x90000000u, true },
                       ClockCase { "NoDeadlineJustBeforeTheWrap", 0, 0xffffff00u, true },
                       ClockCase { "InsideTheDeadline", 5000, 5100, false },
                       ClockCase { "AfterTheDeadline", 5000, 5201, true },
                       ClockCase { "InsideADeadlineAcrossTheWrap", 0xffffff80u, 0x00000010u, false },
                       ClockCase { "AfterADeadlineAcrossTheWrap", 0xffffff80u, 0x00000049u, true },
                       ClockCase { "DeadlineLandingOnZero", 0xffffff38u, 0xffffff40u, false }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
TEST (SlotCopy, SameSlotAfterClampingIsANoOp)
{
    // -3 clamps to slot 0 and 7 to slot 1, so each pair names one slot twice; such a copy reports
    // success and changes nothing.
    for (const auto& [from, to] : std::vector<std::pair<int, int>> { { 0, 0 }, { -3, 0 }, { 1, 7 } })
    {
        RuvellesBrunolixAudioProcessor p;
        setValues (p, valuesA);
        p.setSlotPresetName (0, "User/Alpha");
        const auto before = snapshot (p);

        EXPECT_TRUE (p.copySlot (from, to));
        EXPECT_EQ (snapshot (p), before);
        EXPECT_EQ (presetOf (p, 0), "User/Alpha");
        EXPECT_EQ (presetOf (p, 1), "Factory/Default");
        EXPECT_TRUE (p.isStateA);
    }
}

TEST (SlotCopy, CopyOntoTheLiveSlotAppliesValuesAndMetadataButNotTheBypass)
{
    RuvellesBrunolixAudioProcessor p;
    setValues (p, valuesA);
    p.setSlotPresetAndBaseline (0, "User/Alpha");
    setPlain (p, ParamIDs::tone, 7.0f);
    ASSERT_TRUE (p.slotDirty[0]);
    // A's baseline was taken before the tone change, so A is dirty and its baseline differs from
    // the live values.
    const auto baselineA = p.slotBaseline[0];

    p.prepareToPlay (sampleRate, blockSize);
    p.switchToSlotB();
    setValues (p, valuesB);
    setBypass (p, true);

    // Copying A onto the live B applies A's values, including the unsaved tone, along with its
    // name, dirty flag and baseline, while the bypass set on B stays on.
    ASSERT_TRUE (p.copySlot (0, 1));
    expectValues (p, valuesA);
    EXPECT_NEAR (getPlain (p, ParamIDs::tone), 7.0f, 1e-4f);
    EXPECT_TRUE (bypassOn (p));
    EXPECT_EQ (presetOf (p, 1), "User/Alpha");
    EXPECT_TRUE (p.slotDirty[1]);
    EXPECT_EQ (p.slotBaseline[1], baselineA);
}

TEST (SlotCopy, ACopyRightAfterAKnobMoveCarriesTheMove)
{
    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    setPlain (p, ParamIDs::drive, 3.3f);

    // The copy takes the live values at once rather than a blob stored earlier, so Drive 3.3
    // reaches B even though it was only just set.
    ASSERT_TRUE (p.copyActiveSlotToOther());
    setPlain (p, ParamIDs::drive, 1.0f);
    p.switchToSlotB();
    EXPECT_NEAR (getPlain (p, ParamIDs::drive), 3.3f, 1e-4f);
}

TEST (SlotCopy, AnInvalidSourceFailsAndLeavesTheTarget)
{
    RuvellesBrunolixAudioProcessor p; // B still empty
    p.setSlotPresetName (0, "User/Alpha");
    // With B empty the copy fails and A keeps its name.
    EXPECT_FALSE (p.copySlot (1, 0));
    EXPECT_EQ (presetOf (p, 0), "User/Alpha");
}

//==============================================================================
TEST (SlotReset, TheLiveSlotTakesEveryDefaultButKeepsTheBypass)
{
    // A fresh instance supplies the default values and baseline to compare with.
    RuvellesBrunolixAudioProcessor fresh;
    const auto defaults = snapshot (fresh);

    RuvellesBrunolixAudioProcessor p;
    setValues (p, valuesA);
    setPlain (p, ParamIDs::outputGain, -6.0f);
    p.setSlotPresetAndBaseline (0, "User/Alpha");
    setBypass (p, true);

    ASSERT_TRUE (p.resetSlotToDefaults (0));

    auto expected = defaults;
    // The reset keeps the bypass that was on, so bypass is the only entry that differs from the
    // defaults.
    expected[(size_t) RawParam::bypass] = 1.0f;
    EXPECT_EQ (snapshot (p), expected);
    EXPECT_EQ (presetOf (p, 0), "Factory/Default");
    EXPECT_FALSE (p.slotDirty[0]);
    EXPECT_EQ (p.slotBaseline[0], fresh.slotBaseline[0]);
}

TEST (SlotReset, TheOtherSlotIsResetWithoutTouchingTheLiveValues)
{
    RuvellesBrunolixAudioProcessor p;
    setValues (p, valuesA);
    p.prepareToPlay (sampleRate, blockSize);
    const auto before = snapshot (p);

    // Index 5 clamps to slot 1, which is not live here, so only its stored values change.
    ASSERT_TRUE (p.resetSlotToDefaults (5));
    EXPECT_EQ (snapshot (p), before);

    p.switchToSlotB();
    // B now shows the defaults of the four helper parameters and is clean.
    expectValues (p, { 5.0f, 10.0f, 100.0f, 0.0f });
    EXPECT_FALSE (p.slotDirty[1]);
}

//==============================================================================
TEST (SlotExchange, TheInactiveSlotExportsItsStoredBytes)
{
    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);

    juce::MemoryBlock exported, stored;
    // After preparation B holds stored bytes, and exporting it returns them unchanged.
    ASSERT_TRUE (p.getSlotBlob (1, exported));
    {
        const juce::SpinLock::ScopedLockType lock (p.slotBlobLock);
        stored = p.slotBlob[1];
    }
    EXPECT_EQ (exported, stored);

    juce::ValueTree state;
    // getSlotState turns the same bytes into a tree with one child per slot parameter and no
    // bypass.
    ASSERT_TRUE (p.getSlotState (1, state));
    EXPECT_TRUE (state.hasType ("BRUNOLIXParamsV3_RESET"));
    EXPECT_EQ (state.getNumChildren(), numSlotParameters);
    EXPECT_FALSE (state.getChildWithProperty ("id", "bypassOn").isValid());

    RuvellesBrunolixAudioProcessor empty;
    // An unprepared instance has nothing in B, so the call fails and leaves the tree invalid.
    EXPECT_FALSE (empty.getSlotState (1, state));
    EXPECT_FALSE (state.isValid());
}

TEST (SlotExchange, ImportStripsNonSlotContentAndAppliesToTheLiveSlot)
{
    RuvellesBrunolixAudioProcessor source;
    setValues (source, valuesB);
    // The source tree gets a slot flag, a preset name and bypass on, none of which a slot may take
    // in.
    auto tree = source.parameters.copyState();
    tree.setProperty ("isStateA", 0, nullptr);
    tree.setProperty ("presetName", "User/Sneaky", nullptr);
    tree.getChildWithProperty ("id", "bypassOn").setProperty ("value", 1.0, nullptr);
    const auto blob = wrapXml (*tree.createXml());

    RuvellesBrunolixAudioProcessor p;
    // Importing to the inactive B stores a cleaned copy: no slot flag, no name, only the slot
    // parameters.
    ASSERT_TRUE (p.setSlotBlob (1, blob));
    juce::MemoryBlock stored;
    {
        const juce::SpinLock::ScopedLockType lock (p.slotBlobLock);
        stored = p.slotBlob[1];
    }
    const auto storedXml = parseOwnBlob (stored);
    ASSERT_NE (storedXml, nullptr);
    EXPECT_FALSE (storedXml->hasAttribute ("isStateA"));
    EXPECT_FALSE (storedXml->hasAttribute ("presetName"));
    EXPECT_EQ (storedXml->getNumChildElements(), numSlotParameters);

    // Importing the same blob to the live A applies its values but leaves the live bypass off.
    ASSERT_TRUE (p.setSlotBlob (0, blob));
    expectValues (p, valuesB);
    EXPECT_FALSE (bypassOn (p));
}

TEST (SlotExchange, RefusedImportsChangeNothing)
{
    // Refused inputs: an empty blob, a wrong root tag, the right tag in the wrong case, a PARAM
    // holding a nested element, and a zero-filled blob one byte over XmlGuard's size limit.
    const juce::MemoryBlock refused[] = { {},
                                          wrapText ("<BRUNOLIXStateV3_RESET/>"),
                                          wrapText ("<brunolixparamsv3_reset/>"),
                                          wrapText ("<BRUNOLIXParamsV3_RESET><PARAM><x/></PARAM></BRUNOLIXParamsV3_RESET>"),
                                          juce::MemoryBlock (XmlGuard::maxDocumentBytes + 1, true) };

    for (const auto& blob : refused)
    {
        RuvellesBrunolixAudioProcessor p;
        setValues (p, valuesA);
        p.prepareToPlay (sampleRate, blockSize);
        juce::MemoryBlock storedBefore;
        {
            const juce::SpinLock::ScopedLockType lock (p.slotBlobLock);
            SlotBlob::copyBlob (p.slotBlob[1], storedBefore);
        }
        const auto before = snapshot (p);

        // Each input is refused by the stored B and by the live A alike, leaving the live values
        // and B's bytes as they were.
        EXPECT_FALSE (p.setSlotBlob (1, blob));
        EXPECT_FALSE (p.setSlotBlob (0, blob));
        EXPECT_EQ (snapshot (p), before);
        const juce::SpinLock::ScopedLockType lock (p.slotBlobLock);
        EXPECT_TRUE (SlotBlob::sameBytes (p.slotBlob[1], storedBefore));
    }
}

//==============================================================================
TEST (SlotInfo, MetadataIsCleanedOnTheWayIn)
{
    RuvellesBrunolixAudioProcessor p;

    // A baseline flagged as absent overrides the dirty flag passed in, so B is clean and has no
    // baseline.
    p.setSlotInfo (1, "User/Y", true, false, { 0.5f });
    EXPECT_FALSE (p.slotDirty[1]);
    EXPECT_FALSE (p.slotHasBaseline[1]);

    const std::vector<float> ten { 0.1f, 2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f,
                                   0.6f, 0.7f, 0.8f, 0.9f, 1.0f };
    // Ten entries fill the first ten places, with out-of-range values clamped to 0..1 and NaN read
    // as 0, and the remaining places are zero.
    p.setSlotInfo (1, "User/Y", true, true, ten);
    EXPECT_TRUE (p.slotDirty[1]);
    const std::array<float, numSlotParameters> expected { 0.1f, 1.0f, 0.0f, 0.0f, 0.5f, 0.6f, 0.7f,
                                                          0.8f, 0.9f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    EXPECT_EQ (p.slotBaseline[1], expected);

    // Index 5 clamps to B and a blank name falls back to Factory/Default; -2 clamps to A, and the
    // name is trimmed.
    p.setSlotPresetName (5, "   ");
    EXPECT_EQ (presetOf (p, 1), "Factory/Default");
    p.setSlotPresetName (-2, "  User/Z ");
    EXPECT_EQ (presetOf (p, 0), "User/Z");
}

TEST (SlotInfo, APresetLoadNamesAndRebaselinesTheLiveSlot)
{
    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    p.switchToSlotB();
    setPlain (p, ParamIDs::drive, 9.5f);
    ASSERT_TRUE (p.slotDirty[1]);

    // A preset load names only the live B, clears its flag and recaptures its baseline, in which
    // Drive sits third and 9.5 normalises to 0.95.
    p.onPresetLoaded ("User/Crunch");
    EXPECT_EQ (presetOf (p, 1), "User/Crunch");
    EXPECT_EQ (presetOf (p, 0), "Factory/Default");
    EXPECT_FALSE (p.slotDirty[1]);
    EXPECT_FLOAT_EQ (p.slotBaseline[1][2], 0.95f);
}

TEST (SlotNotifications, EveryOperationReachesTheEditor)
{
    RuvellesBrunolixAudioProcessor p;
    CountingListener listener;
    p.addChangeListener (&listener);
    p.prepareToPlay (sampleRate, blockSize);
    pumpMessages (20);

    // Each operation, a plain parameter move included, must produce at least one change message
    // within 500 ms; the count taken before each one keeps them apart.
    const std::function<void()> operations[] = {
        [&p] { p.switchToSlotB(); },
        [&p] { p.copySlot (1, 0); },
        [&p] { p.resetSlotToDefaults (0); },
        [&p] { p.setSlotInfo (0, "User/A", false, true, {}); },
        [&p] { p.onPresetLoaded ("User/B"); },
        [&p] { setPlain (p, ParamIDs::drive, 9.0f); },
    };

    for (const auto& operation : operations)
    {
        const auto before = listener.messages;
        operation();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return listener.messages > before; }, 500));
    }

    p.removeChangeListener (&listener);
}

//==============================================================================
/** What the host hears besides parameter values: each "the project changed", and whether one ever
    arrived off the message thread. It models a host that keeps VST3's thread rule and locks nothing. */
struct HostEditLog : juce::AudioProcessorListener
{
    // Parameter moves are ignored; only changes to non-parameter state count as project edits.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.nonParameterStateChanged)
            return;

        ++edits;
        // Once any edit arrives off the message thread, the flag stays set.
        offMessageThread = offMessageThread || ! juce::MessageManager::existsAndIsCurrentThread();
    }

    // Atomic, because a callback could run on any thread, which is exactly what the log checks.
    std::atomic<int> edits { 0 };
    std::atomic<bool> offMessageThread { false };
};

struct HostEditCase
{
    const char* name;
    std::function<void (RuvellesBrunolixAudioProcessor&)> act;
    int edits;
};

class SlotEditsReachTheHost : public ::testing::TestWithParam<HostEditCase> {};

// Each action must reach the host as the given number of project changes, none of them off the
// message thread.
TEST_P (SlotEditsReachTheHost, AsOneProjectChangeOnTheMessageThread)
{
    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    // A dirty slot and its notifications are set up first and pumped through, so the log sees only
    // what act causes.
    setPlain (p, ParamIDs::drive, 8.0f);
    pumpMessages (20);

    HostEditLog log;
    p.addListener (&log);
    GetParam().act (p);
    pumpMessages (100);
    p.removeListener (&log);

    EXPECT_EQ (log.edits.load(), GetParam().edits);
    EXPECT_FALSE (log.offMessageThread.load());
}

// Expected counts: one edit for a preset load, one for a copy made on another thread yet reported
// on the message thread, and none for a restore.
INSTANTIATE_TEST_SUITE_P (
    Slots, SlotEditsReachTheHost,
    ::testing::Values (
        // A preset that holds the live values still renames the slot.
        HostEditCase { "PresetLoadIntoTheLiveSlot", [] (RuvellesBrunolixAudioProcessor& p) { p.onPresetLoaded ("User/Same"); }, 1 },
        HostEditCase { "SlotCopyMadeOffTheMessageThread",
                       [] (RuvellesBrunolixAudioProcessor& p) { std::thread ([&p] { p.copySlot (0, 1); }).join(); }, 1 },
        // Opening a project is no edit of it.
        HostEditCase { "HostRestoresASavedState",
                       [] (RuvellesBrunolixAudioProcessor& p)
                       {
                           const auto saved = saveState (p);
                           loadState (p, saved);
                       },
                       0 }),
    CaseName());
} // namespace
