/*
 * Tests for the process-wide StateClipboard. A slot copied from one processor pastes into another
 * along with its preset id, dirty mark and baseline, and a failed copy leaves the held contents as
 * they were. A table of malformed blobs makes canPaste false, and a forced paste of any of them
 * leaves the processor unchanged. A valid blob within the size limit is accepted, and store and
 * read on two threads never give a mix of two copies. Because the instance is shared, tests copy
 * or store the contents they check before reading them.
 */
#include <gtest/gtest.h>

#include "editor/StateClipboard.h"
#include "engine/SlotBlob.h"
#include "tests/editor/ClipboardTestData.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace brunolix::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The tree type handed to canPaste and isPasteable. The "AnotherTreeType" and "TypeInAnotherCase"
// cases show that only an exact match is accepted.
const juce::Identifier stateType ("BRUNOLIXParamsV3_RESET");

// EXPECT is used rather than ASSERT because gtest's ASSERT cannot return a value. When the export
// fails, the test goes on with whatever blob holds.
juce::MemoryBlock exportedSlot (RuvellesBrunolixAudioProcessor& p, int slot)
{
    juce::MemoryBlock blob;
    EXPECT_TRUE (p.getSlotBlob (slot, blob));
    return blob;
}

//==============================================================================
TEST (StateClipboardCopyPaste, SlotCopiedInOneInstancePastesIntoAnotherWithItsIdMarkAndBaseline)
{
    RuvellesBrunolixAudioProcessor source;
    source.prepareToPlay (sampleRate, blockSize);
    // Slot B becomes live, so the parameters set next land in slot 1, the slot copied below.
    source.switchToSlotB();
    setPlain (source, ParamIDs::drive, 8.5f);
    setPlain (source, ParamIDs::hpfHz, 240.0f);
    std::vector<float> baseline (numSlotParameters);
    // Gives each index its own value (0, 0.05, 0.10, ...), so a reordered or shortened baseline
    // fails the equality checks.
    for (size_t i = 0; i < baseline.size(); ++i)
        baseline[i] = 0.05f * (float) i;

    auto& clipboard = StateClipboard::getInstance();
    // The padded id is read back trimmed as "User/Crunch". The two trues come back as dirty and
    // hasBaseline.
    ASSERT_TRUE (clipboard.copySlot (source, 1, "  User/Crunch  ", true, true, baseline));
    EXPECT_TRUE (clipboard.canPaste (stateType));

    const auto held = clipboard.read();
    EXPECT_EQ (held.presetId, "User/Crunch");
    EXPECT_TRUE (held.dirty);
    EXPECT_TRUE (held.hasBaseline);
    EXPECT_EQ (held.baseline, baseline);

    RuvellesBrunolixAudioProcessor target;
    target.prepareToPlay (sampleRate, blockSize);
    // The target starts on state A, so pasting into slot 0 writes the live slot and its parameters
    // change at once.
    ASSERT_TRUE (target.isStateA);
    ASSERT_TRUE (clipboard.pasteIntoSlot (target, 0));

    EXPECT_NEAR (getPlain (target, ParamIDs::drive), 8.5f, 1e-4f) << "pasting into the live slot applies it";
    EXPECT_NEAR (getPlain (target, ParamIDs::hpfHz), 240.0f, 0.01f);
    EXPECT_EQ (presetOf (target, 0), "User/Crunch");
    EXPECT_TRUE (target.slotHasBaseline[0]);
    EXPECT_TRUE (target.slotDirty[0]);
    EXPECT_EQ (baselineOf (target, 0), baseline);
}

TEST (StateClipboardCopyPaste, EmptyPresetIdTravelsAsTheDefaultPreset)
{
    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);

    auto& clipboard = StateClipboard::getInstance();
    // An id of only spaces is held as "Factory/Default".
    ASSERT_TRUE (clipboard.copySlot (p, 0, "   ", false, false, {}));
    EXPECT_EQ (clipboard.read().presetId, "Factory/Default");

    // The stored contents have an empty id and dirty set, but no baseline. The paste gives slot 1
    // the default id and leaves it clean.
    clipboard.store ({ exportedSlot (p, 0), {}, true, false, {} });
    ASSERT_TRUE (clipboard.pasteIntoSlot (p, 1));
    EXPECT_EQ (presetOf (p, 1), "Factory/Default");
    EXPECT_FALSE (p.slotDirty[1]) << "a dirty mark without a baseline arrives clean";
}

TEST (StateClipboardCopyPaste, AFailedExportLeavesTheClipboardAsItWas)
{
    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    auto& clipboard = StateClipboard::getInstance();
    clipboard.store ({ exportedSlot (p, 0), "User/Kept", true, true, std::vector<float> (numSlotParameters, 0.5f) });

    // The clipboard was filled above with recognisable contents, so a copy that fails partway
    // would show in the checks below.
    RuvellesBrunolixAudioProcessor unprepared; // slot B is still empty and cannot be exported
    EXPECT_FALSE (clipboard.copySlot (unprepared, 1, "User/Lost", false, false, {}));

    const auto held = clipboard.read();
    EXPECT_EQ (held.presetId, "User/Kept");
    EXPECT_TRUE (held.dirty);
    EXPECT_EQ (held.stateData, exportedSlot (p, 0));
}

//==============================================================================
struct GarbageCase
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
};

class StateClipboardGarbage : public ::testing::TestWithParam<GarbageCase> {};

TEST_P (StateClipboardGarbage, MakesPasteUnavailableAndAForcedPasteChangesNothing)
{
    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    setPlain (p, ParamIDs::drive, 3.0f);
    // A snapshot of the whole processor, compared after both forced pastes.
    const ProcessorPicture before (p);

    auto& clipboard = StateClipboard::getInstance();
    // Dirty and a baseline are set, so a paste that applied only this metadata would still change
    // the snapshot.
    clipboard.store ({ GetParam().make(), "User/Garbage", true, true, std::vector<float> (numSlotParameters, 0.9f) });

    EXPECT_FALSE (clipboard.canPaste (stateType));
    EXPECT_FALSE (clipboard.pasteIntoSlot (p, 0));
    EXPECT_FALSE (clipboard.pasteIntoSlot (p, 1));
    EXPECT_TRUE (ProcessorPicture (p) == before);
}

// The last lambda names each case by its name field, so failures and ctest entries read as
// "Data/StateClipboardGarbage.<test>/Empty" and so on.
INSTANTIATE_TEST_SUITE_P (Data, StateClipboardGarbage, ::testing::Values (
    GarbageCase { "Empty", [] { return juce::MemoryBlock(); } },
    GarbageCase { "RandomBytes", [] { return randomBytes (13, 4096); } },
    GarbageCase { "HeaderOnly", [] { return framed ("", 0, 0); } },
    GarbageCase { "NegativeLength", [] { return framed ("<a/>", 4, -4); } },
    // A four-byte sequence cut after its lead byte, the last byte of the data: reading it runs
    // past the end of the buffer.
    GarbageCase { "TruncatedSequenceAtTheEnd", [] { return framedText ("<BRUNOLIXParamsV3_RESET a=\"\xf0"); } },
    GarbageCase { "TruncatedSequenceInsideAValidTree", [] { return framedText ("<BRUNOLIXParamsV3_RESET a=\"\xe2\x82\"/>"); } },
    GarbageCase { "LoneContinuationByte", [] { return framedText ("<BRUNOLIXParamsV3_RESET a=\"\x80\"/>"); } },
    GarbageCase { "BeyondTheLargestCodePoint", [] { return framedText ("<BRUNOLIXParamsV3_RESET a=\"\xf7\xbf\xbf\xbf\"/>"); } },
    GarbageCase { "LengthLargerThanTheData", [] { return framedText ("<BRUNOLIXParamsV3_RESET a=\"\xe2\x82", 1000); } },
    GarbageCase { "NotXml", [] { return framedText ("BRUNOLIXParamsV3_RESET"); } },
    GarbageCase { "AnotherTreeType", [] { return validBlobOf ("BRUNOLIXStateV3_RESET"); } },
    GarbageCase { "TypeInAnotherCase", [] { return validBlobOf ("brunolixparamsv3_reset"); } },
    GarbageCase { "NestedDeeperThanASlot", [] { return framedText ("<BRUNOLIXParamsV3_RESET><A><B><C/></B></A></BRUNOLIXParamsV3_RESET>"); } },
    GarbageCase { "OneByteOverTheLimit", []
    {
        auto block = validBlobOf ("BRUNOLIXParamsV3_RESET", 1048576);
        // The blob is cut or grown to exactly one byte past maxSlotBlobBytes, so the rejection
        // rests on size alone.
        block.setSize (SlotBlob::maxSlotBlobBytes + 1);
        return block;
    } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (StateClipboardLimits, AValidBlobAtTheSizeLimitCanBePasted)
{
    // The ASSERT_LE confirms the built blob is still within maxSlotBlobBytes, so this covers
    // acceptance just under the limit.
    auto block = validBlobOf ("BRUNOLIXParamsV3_RESET", 1048400);
    ASSERT_LE (block.getSize(), SlotBlob::maxSlotBlobBytes);
    EXPECT_TRUE (StateClipboard::isPasteable (block, stateType));

    // Well-formed two-, three- and four-byte UTF-8 sequences, the counterpart of the truncated and
    // out-of-range garbage cases.
    const juce::String multiByte (juce::CharPointer_UTF8 ("<BRUNOLIXParamsV3_RESET a=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8\"/>"));
    EXPECT_TRUE (StateClipboard::isPasteable (framedText (multiByte.toRawUTF8()), stateType));
}

//==============================================================================
TEST (StateClipboardThreads, ReadersNeverSeeHalfOfOneCopyAndHalfOfAnother)
{
    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    const auto blobA = exportedSlot (p, 0);
    setPlain (p, ParamIDs::drive, 9.0f);
    const auto blobB = exportedSlot (p, 0);
    // The blobs differ, so a read that took one copy's data under the other's id is detectable.
    ASSERT_NE (blobA, blobB);

    // Every field of copyA differs from copyB. Any read that takes some fields from each copy
    // therefore mismatches the copy its presetId names.
    const StateClipboard::Contents copyA { blobA, "User/A", true, true, std::vector<float> (numSlotParameters, 0.25f) };
    const StateClipboard::Contents copyB { blobB, "User/B", false, false, std::vector<float> (numSlotParameters, 0.75f) };

    auto& clipboard = StateClipboard::getInstance();
    clipboard.store (copyA);

    constexpr int rounds = 20000;
    std::atomic<bool> writerDone { false };
    std::thread writer ([&]
    {
        for (int i = 0; i < rounds; ++i)
            clipboard.store (i % 2 == 0 ? copyB : copyA);
        writerDone = true;
    });

    int mixed = 0, reads = 0;
    // Keeps reading until the writer is done and at least 100 reads have happened, so the check
    // has data even when the writer finishes quickly.
    while (! writerDone || reads < 100)
    {
        const auto held = clipboard.read();
        const auto& expected = held.presetId == "User/A" ? copyA : copyB;
        // A read counts as mixed when any field differs from the copy selected by its presetId.
        mixed += (held.stateData != expected.stateData || held.dirty != expected.dirty
                  || held.hasBaseline != expected.hasBaseline || held.baseline != expected.baseline) ? 1 : 0;
        ++reads;
    }

    writer.join();
    EXPECT_EQ (mixed, 0) << "of " << reads << " reads";
    // The writer's last store (i = 19999, odd) leaves copyA, whose blob is a real export, so paste
    // stays available.
    EXPECT_TRUE (clipboard.canPaste (stateType));
}
} // namespace
