// A Linux VST3 host restores and saves the plug-in's state on a thread of its own while the user
// loads presets, steps through them, pastes and the window reads the slots on the message thread.
// Whatever the host saves must name the preset whose values it holds; under ThreadSanitizer the same
// run shows any read of the tree's state that a restore could meet half-done.

#include "tests/editor/EditorTestSupport.h"

#include "editor/StateClipboard.h"
#include "engine/HostState.h"
#include "engine/PresetManager.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using namespace brunolix::test;

namespace
{
float driveOf (RuvellesBrunolixAudioProcessor& p)
{
    auto* drive = p.parameters.getParameter (ParamIDs::drive);
    return drive->convertFrom0to1 (drive->getValue());
}

/** The drive value a slot blob of a saved state holds, or -1 when it holds none. */
float savedDrive (const juce::XmlElement& state, const char* slotElement)
{
    juce::MemoryBlock blob;

    if (const auto* slot = state.getChildByName (slotElement))
        blob.fromBase64Encoding (slot->getAllSubText());

    if (const auto tree = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
        for (const auto* param : tree->getChildIterator())
            if (param->getStringAttribute ("id") == ParamIDs::drive)
                return (float) param->getDoubleAttribute ("value");

    return -1.0f;
}

/** Stops and joins a thread however the test leaves, so that a failed ASSERT on the message thread
    ends the test, not the process: a joinable std::thread that is destroyed calls std::terminate. */
class StopAndJoinOnExit
{
public:
    StopAndJoinOnExit (std::atomic<bool>& stopFlag, std::thread& threadToJoin) : stop (stopFlag), thread (threadToJoin)
    {
    }

    ~StopAndJoinOnExit()
    {
        stop = true;

        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool>& stop;
    std::thread& thread;
};
} // namespace

TEST (HostThreadAgainstPresets, EachSavedStateNamesThePresetWhoseValuesItHolds)
{
    constexpr int loadsOnTheMessageThread = 240;

    EditorRig rig;
    auto& p = rig.processor;
    auto& editor = *rig.editor;
    p.prepareToPlay (48000.0, 256);
    auto& manager = *p.presetManager;

    // User presets that tell each other apart by their drive, beside the factory ones.
    auto& drive = rig.parameter (ParamIDs::drive);

    for (int i = 1; i <= 4; ++i)
    {
        drive.setValueNotifyingHost (drive.convertTo0to1 ((float) i + 0.5f));
        ASSERT_TRUE (manager.saveUserPreset ("Drive " + juce::String (i)).wasOk());
    }

    // Every preset a step can reach, with the drive it sets.
    std::map<juce::String, float> driveOfPreset;

    for (const auto& id : manager.getAllPresetIds())
    {
        ASSERT_TRUE (manager.loadPresetFile (manager.getPresetFileForId (id))) << id;
        driveOfPreset[id] = driveOf (p);
    }

    // A copied slot to paste, and two projects the host opens, each with slot A live and named after
    // the preset it holds.
    editor.loadPreset ("User/Drive 2");
    ASSERT_TRUE (editor.copySlotStateToClipboard (0));

    std::array<juce::MemoryBlock, 2> projects;

    for (size_t i = 0; i < projects.size(); ++i)
    {
        editor.loadPreset (i == 0 ? "User/Drive 1" : "User/Drive 4");
        p.getStateInformation (projects[i]);
    }

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 }, mismatches { 0 };
    std::mutex firstMismatchLock;
    juce::String firstMismatch;

    std::thread host ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            const auto& project = projects[(size_t) (i % 2)];
            p.setStateInformation (project.getData(), (int) project.getSize());

            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            ++saves;

            const auto state = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

            if (state == nullptr || state->getIntAttribute (HostState::Attr::isStateA, 0) == 0)
            {
                ++mismatches;
                continue;
            }

            const auto name = state->getStringAttribute (HostState::Attr::slotPresetA);
            const auto found = driveOfPreset.find (name);
            const auto held = savedDrive (*state, HostState::stateAElement);

            if (found == driveOfPreset.end() || std::abs (found->second - held) > 1.0e-3f)
            {
                if (mismatches++ == 0)
                {
                    const std::lock_guard<std::mutex> lock (firstMismatchLock);
                    firstMismatch = name + " saved with a drive of " + juce::String (held);
                }
            }
        }
    });
    const StopAndJoinOnExit joinHost (stop, host);

    for (int i = 0; i < loadsOnTheMessageThread; ++i)
    {
        switch (i % 4)
        {
            case 0: editor.stepPreset (1); break;
            case 1: editor.stepPreset (-1); break;
            case 2: editor.loadPreset ("User/Drive 3"); break;
            default: ASSERT_TRUE (editor.pasteStateIntoSlot (p.getLiveSlot())); break;
        }

        juce::ValueTree slotState;
        EXPECT_TRUE (p.getSlotState (i % 2, slotState));
        pumpMessages (1);
    }

    // The host keeps going until it has saved a good number of times alongside the loads.
    pumpMessagesUntil ([&] { return saves.load() >= 50; }, 20000);
    stop = true;
    host.join();

    EXPECT_GE (saves.load(), 50);
    const std::lock_guard<std::mutex> lock (firstMismatchLock);
    EXPECT_EQ (mismatches.load(), 0) << "first: " << firstMismatch;
}
