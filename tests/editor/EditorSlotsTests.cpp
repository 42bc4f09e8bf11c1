/*
 * Drives a shown editor window through WindowDriver to check the A/B slot buttons against the
 * processor. Left clicks switch the live slot and bring back each slot's own values. Right clicks
 * and switches the processor refuses leave the selection as it was. The preset display follows
 * slot names and dirty marks, including after a host restore and while the window was hidden. The
 * shows helper checks the editor's currentSlot and both buttons' selected flags together, and
 * changes made from outside the window are waited for with pumpMessagesUntil before the window is
 * read.
 */
#include "tests/editor/WindowDriver.h"

using namespace brunolix::test;

namespace
{
// Normalised (0 to 1) drive value that these tests give slot B, both in the other instance's saved
// state and through hostSets.
constexpr float driveInB = 0.9f;

// True only when the editor's current slot and both buttons agree on the given slot (0 for A, 1
// for B), so a mirror that switched without its buttons fails.
bool shows (WindowDriver& d, int slot)
{
    auto& e = d.editor();
    return e.currentSlot == slot && e.slotAButton.selected == (slot == 0) && e.slotBButton.selected == (slot == 1);
}

/** A host state saved by another instance whose live slot is B, named and set apart from A. */
juce::MemoryBlock stateWithBLive (const juce::String& nameOfB)
{
    // A separate processor plays the other instance. It is prepared first because an unprepared
    // processor refuses the switch to B, as the refused-switch test shows.
    RuvellesBrunolixAudioProcessor other;
    other.prepareToPlay (48000.0, 512);
    other.switchToSlotB();
    other.parameters.getParameter (ParamIDs::drive)->setValueNotifyingHost (driveInB);
    other.setSlotPresetName (1, nameOfB);
    // Capturing B's baseline after drive is set makes that drive B's clean state, so the restored
    // window shows the name with no dirty mark.
    other.captureSlotBaseline (1);

    juce::MemoryBlock state;
    other.getStateInformation (state);
    return state;
}
} // namespace

TEST (EditorSlots, ClickingBLoadsBsValuesAndClickingAGivesAsBack)
{
    WindowDriver d;
    auto& drive = d.rig.parameter (ParamIDs::drive);
    // Read before any switch, so this is A's own drive for the comparison after switching back.
    const auto driveInA = drive.getValue();

    d.click (d.editor().slotBButton);
    ASSERT_FALSE (d.rig.processor.isStateA.load());
    EXPECT_TRUE (shows (d, 1));

    // B is live here, so this value belongs to B only.
    d.rig.hostSets (ParamIDs::drive, driveInB);

    d.click (d.editor().slotAButton);
    EXPECT_TRUE (d.rig.processor.isStateA.load());
    EXPECT_TRUE (shows (d, 0));
    // Switching back must bring A's stored drive, not the value just set while B was live.
    EXPECT_FLOAT_EQ (drive.getValue(), driveInA);

    d.click (d.editor().slotBButton);
    EXPECT_TRUE (shows (d, 1));
    EXPECT_NEAR (drive.getValue(), driveInB, 1.0e-6f);
}

TEST (EditorSlots, ARightClickOnASlotButtonNeverSwitches)
{
    WindowDriver d;
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const auto onB = d.editor().slotBButton.getBounds().getCentre();

    // The press carries the right-button modifier, and the events before and after it carry none.
    d.mouse (onB);
    d.mouse (onB, right);
    d.mouse (onB);
    // Gives any switch the right click might schedule time to happen before the checks.
    pumpMessages (60);

    EXPECT_TRUE (d.rig.processor.isStateA.load());
    EXPECT_TRUE (shows (d, 0));
}

TEST (EditorSlots, TurningAKnobMarksThePresetDirtyAndTurningItBackClearsTheMark)
{
    WindowDriver d;
    // The default preset starts clean. The display pads the name with a space on each side and
    // appends " * " when the slot is dirty.
    const auto clean = d.display();
    ASSERT_FALSE (clean.contains ("*")) << clean;
    EXPECT_EQ (clean, " Default ");

    const auto centre = d.editor().driveKnob.getBounds().getCentre();
    // Dragging 60 pixels upward from the knob's centre moves drive away from the preset's value.
    d.drag (centre, centre.translated (0, -60));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return d.display() == " Default * "; }, 2000)) << d.display();

    // Alt-click returns the knob to its default, which is where the preset had it.
    d.click (centre, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return d.display() == " Default "; }, 2000)) << d.display();
}

TEST (EditorSlots, AHostStateRestoredWithBLiveShowsBAndTheWindowActsOnB)
{
    WindowDriver d;
    ASSERT_TRUE (shows (d, 0));

    const auto state = stateWithBLive ("User/Restored B");
    // The state is handed to the processor directly, as a host restoring a project would do, not
    // through the window.
    d.rig.processor.setStateInformation (state.getData(), (int) state.getSize());

    // The window must follow the restored live slot on its own, without a click.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shows (d, 1); }, 2000));
    // The id "User/Restored B" is shown without its "User/" part.
    EXPECT_EQ (d.display(), " Restored B ");

    // The dirty mark now follows slot B.
    d.rig.hostSets (ParamIDs::tone, 0.1f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return d.display() == " Restored B * "; }, 2000)) << d.display();

    // And A switches back to A, not to the slot the window had before.
    d.click (d.editor().slotAButton);
    EXPECT_TRUE (d.rig.processor.isStateA.load());
    EXPECT_TRUE (shows (d, 0));
}

TEST (EditorSlots, ASwitchTheProcessorRefusesLeavesTheLiveSlotSelected)
{
    WindowDriver d (false); // never prepared: slot B holds nothing yet

    // The click asks for B, but the unprepared processor stays on A. The buttons must follow the
    // processor rather than the click.
    d.click (d.editor().slotBButton);

    EXPECT_TRUE (d.rig.processor.isStateA.load());
    EXPECT_TRUE (shows (d, 0));
}

TEST (EditorSlots, NamesAndDirtyMarksChangedWhileHiddenAreReadWhenShownAgain)
{
    WindowDriver d;
    d.rig.window->setVisible (false);
    // The editor must report that it is not showing before the changes are made behind it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! d.editor().isShowing(); }, 2000));

    d.rig.processor.setSlotPresetName (0, "User/While Hidden");
    // The dirty flag is set directly and announced with notifyStateChanged, with no knob involved.
    d.rig.processor.slotDirty[0] = true;
    d.rig.processor.notifyStateChanged();
    pumpMessages (100);
    // 100 ms of messages is time enough for a showing editor to update, so an unchanged display
    // means the hidden editor skipped the update.
    EXPECT_EQ (d.display(), " Default ") << "a hidden window does not follow";

    d.rig.window->setVisible (true);
    // On being shown again, the editor reads slot A's name and dirty flag that it missed.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return d.display() == " While Hidden * "; }, 2000)) << d.display();
}

TEST (EditorSlots, CCopiesTheLiveSlotAndFlashesTheTargetOnlyWhenTheCopyHappened)
{
    WindowDriver d;
    // Gives the editor keyboard focus so that the 'c' key reaches it.
    ASSERT_TRUE (d.focusEditor());
    d.rig.driveTimeByHand(); // the flash holds its first pulse until the test moves the clock
    auto& flash = d.editor().buttonFlash;

    // A live state too large for a slot cannot be copied.
    d.rig.processor.parameters.state.setProperty ("ballast", juce::String::repeatedString ("x", 1100000), nullptr);
    // The key is still taken by the editor even though the copy fails.
    EXPECT_TRUE (d.key (charKey ('c')));
    EXPECT_FALSE (flash.isVisible()) << "a failed copy must not flash as if it succeeded";

    d.rig.processor.parameters.state.removeProperty ("ballast", nullptr);
    d.rig.processor.setSlotPresetName (0, "User/Copied");
    d.rig.processor.notifyStateChanged();
    // With the ballast gone the copy fits. The new name is announced and given time to reach the
    // editor's mirror.
    pumpMessages (60);

    EXPECT_TRUE (d.key (charKey ('c')));
    EXPECT_TRUE (flash.isVisible());
    // The flash sits on the target B's button, in the slot-copy colour, with two repeats still to
    // go, because the hand-driven clock has not moved.
    EXPECT_EQ (flash.getBounds(), d.editor().slotBButton.getBounds());
    EXPECT_EQ (flash.colour, juce::Colour (0xFFB84444));
    EXPECT_EQ (flash.repeatsLeft, 2);
    // B's mirror takes A's preset id as soon as the copy is made.
    EXPECT_EQ (d.editor().slotCache[1].presetId, "User/Copied");
}
