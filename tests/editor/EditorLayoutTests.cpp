/*
 * Checks the editor's fixed geometry and its starting state. A table of expected child bounds
 * drives one parameterised test, which also checks that each child hangs under the right parent.
 * The plain tests cover the window size, which children start shown or hidden, how the top-bar
 * buttons and the shortcuts switch are set up, and the clamped height of the dim overlay. They
 * also check the z-order that restackOverlays and resized produce, that an open dialog stays on
 * top, and how the info-panel hitbox is found. Each test builds its own editor and reads its
 * public members directly.
 */
#include "editor/EditorLayout.h"

#include "tests/editor/EditorTestSupport.h"

#include "common/PaintOutput.h"

#include <functional>

using namespace brunolix::test;

namespace
{
// One row of the placement table: a name used as the generated test's suffix, an accessor for the
// child, its expected bounds, and whether its parent is one of the two panels rather than the
// editor itself.
struct PlacementCase
{
    const char* name;
    // An accessor rather than a stored reference, because every test case builds a fresh editor
    // and the row must find the child in that instance.
    std::function<juce::Component& (Editor&)> child;
    juce::Rectangle<int> expected;
    bool insidePanel;
};

// Lets googletest print a failing case by its name rather than as raw bytes.
std::ostream& operator<< (std::ostream& out, const PlacementCase& c)
{
    return out << c.name;
}

// Expands to a captureless lambda returning the named member, so each row names its child once; it
// is undefined right after the table so the short name does not leak.
#define CHILD(member) [] (Editor& e) -> juce::Component& { return e.member; }

// Rows marked true give bounds relative to their panel, not the window. For example, ManualButton
// at (56, 152) inside InfoPanel at (8, 72) lands at (64, 224) in the window.
const PlacementCase placements[] {
    { "PreviousPreset", CHILD (previousPresetButton), { 136, 15, 32, 34 }, false },
    { "NextPreset", CHILD (nextPresetButton), { 344, 15, 32, 34 }, false },
    { "PresetDisplay", CHILD (presetDisplayButton), { 168, 15, 176, 34 }, false },
    { "SlotA", CHILD (slotAButton), { 382, 15, 34, 34 }, false },
    { "SlotB", CHILD (slotBButton), { 422, 15, 34, 34 }, false },
    { "AdvancedToggle", CHILD (advancedToggleButton), { 462, 15, 34, 34 }, false },
    { "DriveKnob", CHILD (driveKnob), { 160, 112, 80, 80 }, false },
    { "LevelKnob", CHILD (levelKnob), { 272, 112, 80, 80 }, false },
    { "ToneKnob", CHILD (toneKnob), { 160, 224, 80, 80 }, false },
    { "BiteKnob", CHILD (biteKnob), { 272, 224, 80, 80 }, false },
    { "BypassSwitch", CHILD (bypassSwitch), { 232, 416, 48, 48 }, false },
    { "BypassLed", CHILD (bypassLed), { 224, 352, 64, 64 }, false },
    { "InputMeter", CHILD (inputMeter), { 64, 176, 8, 176 }, false },
    { "OutputMeter", CHILD (outputMeter), { 440, 176, 8, 176 }, false },
    { "InputSlider", CHILD (inputSlider), { 38, 162, 60, 266 }, false },
    { "OutputSlider", CHILD (outputSlider), { 414, 162, 60, 266 }, false },
    { "PanelToggleHitbox", CHILD (panelToggleHitbox), { 16, 0, 128, 64 }, false },
    { "InfoPanel", CHILD (infoPanel), { 8, 72, 240, 288 }, false },
    { "AdvancedPanel", CHILD (advancedPanel), { 256, 72, 240, 344 }, false },
    { "BypassDimOverlay", CHILD (bypassDimOverlay), { 0, 64, 512, 464 }, false },
    { "ManualButton", CHILD (manualButton), { 56, 152, 128, 32 }, true },
    { "WebsiteButton", CHILD (websiteButton), { 56, 192, 128, 32 }, true },
    { "ShortcutsButton", CHILD (shortcutsButton), { 56, 232, 128, 32 }, true },
    { "ChannelModeButton", CHILD (channelModeButton), { 56, 24, 128, 32 }, true },
    { "LimiterModeButton", CHILD (limiterModeButton), { 56, 64, 128, 32 }, true },
    { "PolarityButton", CHILD (polarityButton), { 56, 104, 60, 32 }, true },
    { "MsDelayControl", CHILD (msDelayControl), { 124, 104, 60, 32 }, true },
    { "FilterPlacementButton", CHILD (filterPlacementButton), { 56, 144, 128, 32 }, true },
    { "HpfKnob", CHILD (hpfKnob), { 16, 200, 64, 64 }, true },
    { "MixKnob", CHILD (mixKnob), { 88, 200, 64, 64 }, true },
    { "LpfKnob", CHILD (lpfKnob), { 160, 200, 64, 64 }, true },
    { "HpfOverlay", CHILD (hpfOverlay), { 16, 272, 64, 16 }, true },
    { "MixOverlay", CHILD (mixOverlay), { 88, 272, 64, 16 }, true },
    { "LpfOverlay", CHILD (lpfOverlay), { 160, 272, 64, 16 }, true },
    { "VersionLabel", CHILD (versionLabel), { 16, 304, 208, 16 }, true },
};

#undef CHILD

// An empty fixture: googletest needs a named TestWithParam type for TEST_P and
// INSTANTIATE_TEST_SUITE_P to attach to.
class ChildPlacement : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P (ChildPlacement, SitsWhereTheTablePutsIt)
{
    EditorRig rig;
    const auto& c = GetParam();
    auto& child = c.child (*rig.editor);

    // getBounds is in the parent's coordinates, which is why panel children compare against
    // panel-relative rows.
    EXPECT_EQ (child.getBounds(), c.expected);

    // Panel children sit in their panel, everything else directly in the editor.
    auto* parent = child.getParentComponent();
    // A child that was never added anywhere fails here and ends the case, rather than also failing
    // the parent comparison below.
    ASSERT_NE (parent, nullptr);
    // The table does not record which panel a child belongs to, so either panel is accepted.
    if (c.insidePanel)
        EXPECT_TRUE (parent == &rig.editor->infoPanel || parent == &rig.editor->advancedPanel);
    else
        EXPECT_EQ (parent, rig.editor.get());
}

// The name generator turns each row into its own case, such as
// Editor/ChildPlacement.SitsWhereTheTablePutsIt/DriveKnob.
INSTANTIATE_TEST_SUITE_P (Editor, ChildPlacement, ::testing::ValuesIn (placements),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST (EditorWindow, IsFixedAt512By528AndStartsWithItsPanelsAndOverlaysHidden)
{
    EditorRig rig;
    auto& e = *rig.editor;

    EXPECT_EQ (e.getWidth(), 512);
    EXPECT_EQ (e.getHeight(), 528);
    // The size is fixed, so none of the table's absolute coordinates ever have to scale.
    EXPECT_FALSE (e.isResizable());

    // Each of these must be visible straight after construction; streaming the component's name
    // tells which one failed.
    for (auto* shown : std::initializer_list<juce::Component*> { &e.driveKnob, &e.levelKnob, &e.toneKnob, &e.biteKnob,
                                                                  &e.inputSlider, &e.outputSlider, &e.inputMeter,
                                                                  &e.outputMeter, &e.bypassLed, &e.bypassSwitch,
                                                                  &e.panelToggleHitbox, &e.previousPresetButton,
                                                                  &e.nextPresetButton, &e.presetDisplayButton,
                                                                  &e.slotAButton, &e.slotBButton, &e.advancedToggleButton })
        EXPECT_TRUE (shown->isVisible()) << shown->getName();

    // Both panels, the dim overlay and the two flash components start hidden; the flashes are not
    // in the placement table at all.
    for (auto* hidden : std::initializer_list<juce::Component*> { &e.infoPanel, &e.advancedPanel, &e.bypassDimOverlay,
                                                                   &e.presetLoadFlash, &e.buttonFlash })
        EXPECT_FALSE (hidden->isVisible());

    // The preset display's starting text includes a space on each side.
    EXPECT_EQ (e.presetDisplayButton.getButtonText(), " Default ");
    // The expected text is built at compile time by joining the string literal with
    // JucePlugin_VersionString.
    EXPECT_EQ (e.versionLabel.getText(), "BRUNOLIX v" JucePlugin_VersionString);
    EXPECT_TRUE (e.slotAButton.selected);
    EXPECT_FALSE (e.slotBButton.selected);
    // The editor's timer is already running once construction returns.
    EXPECT_TRUE (e.isTimerRunning());
}

TEST (EditorWindow, TopBarButtonsAndTheShortcutsSwitchStartAsConfigured)
{
    // Built by hand rather than through EditorRig, so that uiShortcutsEnabled can be set before
    // the editor first reads it.
    RuvellesBrunolixAudioProcessor processor;
    processor.uiShortcutsEnabled = false;
    Editor e (processor);

    EXPECT_FALSE (e.previousPresetButton.getWantsKeyboardFocus());
    EXPECT_FALSE (e.nextPresetButton.getWantsKeyboardFocus());
    // Only the advanced toggle flips its own state on click; slot A's selection is held in its
    // selected field instead.
    EXPECT_TRUE (e.advancedToggleButton.getClickingTogglesState());
    EXPECT_FALSE (e.slotAButton.getClickingTogglesState());

    // The display has square corners, the previous arrow rounds only its left side and the next
    // arrow only its right, so the three read as one rounded bar.
    EXPECT_EQ (e.presetDisplayButton.cornerRadius, 0.0f);
    EXPECT_TRUE (e.previousPresetButton.roundTopLeft && e.previousPresetButton.roundBottomLeft);
    EXPECT_FALSE (e.previousPresetButton.roundTopRight || e.previousPresetButton.roundBottomRight);
    EXPECT_TRUE (e.nextPresetButton.roundTopRight && e.nextPresetButton.roundBottomRight);
    EXPECT_FALSE (e.nextPresetButton.roundTopLeft || e.nextPresetButton.roundBottomLeft);

    // With shortcuts off, the button is untoggled, uses the first fill colour and carries the role
    // property "shortcut".
    EXPECT_FALSE (e.shortcutsButton.getToggleState());
    EXPECT_EQ (e.shortcutsButton.customFill, juce::Colour (0xFF2D2D2D));
    EXPECT_EQ (e.shortcutsButton.getProperties()["role"].toString(), "shortcut");

    // Changing the flag alone does not change the button; updateShortcutsButton has to be called
    // so it re-reads the flag and switches fill colour.
    processor.uiShortcutsEnabled = true;
    e.updateShortcutsButton();
    EXPECT_TRUE (e.shortcutsButton.getToggleState());
    EXPECT_EQ (e.shortcutsButton.customFill, juce::Colour (0xFFD368AC));
}

TEST (EditorWindow, DimOverlayNeverGetsANegativeHeight)
{
    // The overlay starts below the 64-pixel top bar and takes the rest of the height: 528 − 64 =
    // 464. With a height of 40, 40 − 64 = −24 is clamped to 0.
    EXPECT_EQ (EditorLayout::bypassDimOverlay (512, 528), juce::Rectangle<int> (0, 64, 512, 464));
    EXPECT_EQ (EditorLayout::bypassDimOverlay (512, 40), juce::Rectangle<int> (0, 64, 512, 0));
}

TEST (EditorWindow, RestackPutsVeilPanelsTopBarAndFlashesInFrontInOrderWithMetersBehindFaders)
{
    EditorRig rig;
    auto& e = *rig.editor;

    // Disturb the order the way flows do, then restack.
    e.driveKnob.toFront (false);
    e.bypassDimOverlay.toBack();
    e.presetDisplayButton.toBack();
    e.restackOverlays();

    // A higher child index is further in front.
    const auto indexOf = [&] (juce::Component& c) { return e.getIndexOfChildComponent (&c); };
    const std::vector<juce::Component*> frontmost { &e.bypassDimOverlay, &e.infoPanel, &e.advancedPanel,
                                                    &e.previousPresetButton, &e.nextPresetButton,
                                                    &e.presetDisplayButton, &e.slotAButton, &e.slotBButton,
                                                    &e.advancedToggleButton, &e.presetLoadFlash, &e.buttonFlash };
    // The listed components must fill the last slots in exactly this order. With C children, the
    // overlay sits at C − 11 and buttonFlash at C − 1.
    const auto first = e.getNumChildComponents() - (int) frontmost.size();

    for (size_t i = 0; i < frontmost.size(); ++i)
        EXPECT_EQ (indexOf (*frontmost[i]), first + (int) i) << "position " << i;

    // resized reorders again, placing each meter directly behind its fader.
    e.resized();
    EXPECT_EQ (indexOf (e.inputMeter) + 1, indexOf (e.inputSlider));
    EXPECT_EQ (indexOf (e.outputMeter) + 1, indexOf (e.outputSlider));
}

TEST (EditorWindow, RestackKeepsAnOpenDialogOnTopOverTheWholeWindowAndDoesNothingWhileClosing)
{
    EditorRig rig (true);
    auto& e = *rig.editor;

    // A bare focusable component registered the way the editor holds dialogs: added as a child,
    // its ownership moved into dialogHosts, then updateDialogStack.
    auto host = std::make_unique<juce::Component>();
    host->setWantsKeyboardFocus (true);
    auto* dialog = host.get();
    e.addAndMakeVisible (*dialog);
    e.dialogHosts.push_back (std::move (host));
    e.updateDialogStack();

    // Wrong bounds and a flash pushed in front, so resized has to both restack the dialog to the
    // top and stretch it over the whole window.
    dialog->setBounds (1, 2, 3, 4);
    e.buttonFlash.toFront (false);
    e.resized();

    EXPECT_EQ (e.getIndexOfChildComponent (dialog), e.getNumChildComponents() - 1);
    EXPECT_EQ (dialog->getBounds(), e.getLocalBounds());
    // The dialog also receives keyboard focus.
    EXPECT_TRUE (dialog->hasKeyboardFocus (false));

    // While isClosing is set, restackOverlays leaves the order untouched, so the knob stays last;
    // the flag is cleared before the rig is destroyed.
    e.isClosing = true;
    e.driveKnob.toFront (false);
    e.restackOverlays();
    EXPECT_EQ (e.getIndexOfChildComponent (&e.driveKnob), e.getNumChildComponents() - 1);
    e.isClosing = false;
}

TEST (EditorWindow, TheInfoPanelHitboxGoesByItsNameAndShowsNoText)
{
    EditorRig rig;
    auto& e = *rig.editor;

    // Searches the editor's children by component name; if several match, the last one wins.
    juce::Component* named = nullptr;
    for (auto* child : e.getChildren())
        if (child->getName() == "orvantaPanelToggleHitbox")
            named = child;

    EXPECT_EQ (named, &e.panelToggleHitbox);
    // The hitbox is a button, but it carries no text of its own.
    EXPECT_TRUE (e.panelToggleHitbox.getButtonText().isEmpty());
}
} // namespace
