/*
 * Drives a real window through WindowDriver with synthesised mouse and key events. It checks that
 * the info panel closes on a click in another desktop window but stays open while a dialog is
 * counted. It checks that the advanced panel opens showing current values and ignores clicks
 * elsewhere, and that a background click takes keyboard focus from a field in another window. It
 * also checks that the preset hover lock lifts when the call-out is destroyed, and that dragging a
 * small knob moves only its own caption through dragging to holding.
 */
#include "tests/editor/WindowDriver.h"

using namespace brunolix::test;

namespace
{
// Opens the panel through a real click on the hitbox, waiting up to 2000 ms for it to show. It
// counts as open only if the global mouse closer is registered too, since outside clicks close the
// panel through it.
bool openInfoPanel (WindowDriver& d)
{
    d.click (d.editor().panelToggleHitbox);
    return pumpMessagesUntil ([&] { return d.editor().infoPanel.isVisible(); }, 2000)
        && d.editor().globalMouseCloserRegistered;
}

/** Lets any posted close run; true when the info panel is still open afterwards. */
bool infoPanelStaysOpen (WindowDriver& d)
{
    // A close caused by a click may be posted rather than run at once; pumping first lets it
    // happen before visibility is read.
    pumpMessages (250);
    return d.editor().infoPanel.isVisible();
}

/** Another top-level window of the host, with a text field in it. */
struct OtherWindow : juce::Component
{
    // A separate top-level desktop window placed at (700, 100), clear of the editor, with no style
    // flags.
    OtherWindow()
    {
        field.setBounds (10, 10, 180, 24);
        addAndMakeVisible (field);
        setBounds (700, 100, 200, 100);
        addToDesktop (0);
        setVisible (true);
    }

    ~OtherWindow() override { removeFromDesktop(); }

    // Sends a move, a press and a release to the peer with one timestamp, making a click without
    // moving the real mouse pointer; the peer has to exist first.
    void click (juce::Point<float> at)
    {
        const auto time = juce::Time::currentTimeMillis();
        const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
        for (auto mods : { juce::ModifierKeys(), down, juce::ModifierKeys() })
            getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, time);
    }

    juce::TextEditor field;
};
} // namespace

TEST (EditorInfoPanel, AClickInAnotherWindowOfTheHostClosesIt)
{
    WindowDriver d;
    OtherWindow other;
    // Waits for the peer as well, because click dereferences it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return other.isShowing() && other.getPeer() != nullptr; }, 5000));
    ASSERT_TRUE (openInfoPanel (d));

    // A point in the other window's own coordinates, here inside its text field.
    other.click ({ 100.0f, 60.0f });
    EXPECT_FALSE (infoPanelStaysOpen (d));
}

TEST (EditorInfoPanel, OutsideClicksLeaveItOpenWhileADialogIsOpen)
{
    WindowDriver d;
    ASSERT_TRUE (openInfoPanel (d));

    d.editor().dialogCount = 1;
    d.click (WindowDriver::background());
    EXPECT_TRUE (infoPanelStaysOpen (d));
    d.editor().dialogCount = 0;
}

TEST (EditorAdvancedPanel, PlusOpensItWithCurrentSwitchesAndClicksElsewhereLeaveItOpen)
{
    WindowDriver d;
    auto& e = d.editor();

    // A host change just before opening is shown the moment the panel opens, not a tick later.
    d.rig.parameter (ParamIDs::wetPolarity).setValueNotifyingHost (1.0f);
    e.advancedToggleButton.setToggleState (true, juce::dontSendNotification);
    e.setAdvancedPanelOpen (true);
    EXPECT_EQ (e.polarityButton.getButtonText(), "PH 180");
    e.advancedToggleButton.setToggleState (false, juce::dontSendNotification);
    e.setAdvancedPanelOpen (false);
    ASSERT_FALSE (e.advancedPanel.isVisible());

    d.click (e.advancedToggleButton);
    ASSERT_TRUE (e.advancedPanel.isVisible());
    EXPECT_EQ (e.advancedToggleButton.getButtonText(), "-");

    // Neither a background click nor a top-bar click closes the advanced panel; only the toggle
    // does.
    d.click (WindowDriver::background());
    d.click (e.slotBButton);
    pumpMessages (250);
    EXPECT_TRUE (e.advancedPanel.isVisible()) << "the top bar and the background leave it open";

    d.click (e.advancedToggleButton);
    EXPECT_FALSE (e.advancedPanel.isVisible());
    EXPECT_EQ (e.advancedToggleButton.getButtonText(), "+");
}

TEST (EditorFocus, AClickOnTheBareBackgroundTakesTheKeysFromAFieldInAnotherWindow)
{
    WindowDriver d;
    OtherWindow other;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return other.isShowing(); }, 5000));
    // The focus is first taken to the other window, so the background click below has to pull it
    // back across windows.
    other.field.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return other.field.hasKeyboardFocus (false); }, 2000));

    d.click (WindowDriver::background());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return d.editor().hasKeyboardFocus (true); }, 2000));

    // The 'b' shortcut switching the bypass on shows that the keys now reach the editor.
    EXPECT_TRUE (d.key (charKey ('b')));
    EXPECT_GT (d.rig.parameter (ParamIDs::bypassOn).getValue(), 0.5f) << "the shortcut reaches the window";
}

TEST (EditorHoverLock, ClosingThePresetCallOutReleasesTheLockAndOnlyTheButtonUnderTheMouseStaysLit)
{
    WindowDriver d;
    auto& e = d.editor();
    BarButton* const locked[] { &e.previousPresetButton, &e.presetDisplayButton, &e.nextPresetButton };

    for (auto* button : locked)
    {
        button->getProperties().set ("menuHoverLock", true);
        // All three buttons are lit and locked, as they are while the preset menu is open.
        button->animateHoverTo (1.0f);
    }

    auto content = std::make_unique<juce::Component>();
    content->setSize (100, 40);
    // Owned here by unique_ptr, so reset destroys the box at once and presetMenu is null with no
    // message pumping, unlike the asynchronous dismiss.
    auto box = std::make_unique<juce::CallOutBox> (*content, juce::Rectangle<int> (136, 49, 240, 1), &e);
    box->addComponentListener (&e);
    e.presetMenu = box.get();

    // The real pointer is moved onto the display button, and the test waits until the desktop
    // reports it there.
    juce::Desktop::setMousePosition (e.presetDisplayButton.getScreenBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return e.presetDisplayButton.getScreenBounds().contains (juce::Desktop::getMousePosition()); }, 2000));

    e.releaseMenuHoverLock();
    EXPECT_TRUE ((bool) e.presetDisplayButton.getProperties()["menuHoverLock"]) << "kept while the call-out shows";

    box.reset();
    EXPECT_EQ (e.presetMenu.getComponent(), nullptr);

    for (auto* button : locked)
        EXPECT_FALSE ((bool) button->getProperties()["menuHoverLock"]) << button->getButtonText();

    // Once the lock is released, only the button under the pointer keeps its hover target at 1.
    EXPECT_FLOAT_EQ (e.previousPresetButton.hoverTo, 0.0f);
    EXPECT_FLOAT_EQ (e.nextPresetButton.hoverTo, 0.0f);
    EXPECT_FLOAT_EQ (e.presetDisplayButton.hoverTo, 1.0f);
}

TEST (EditorSmallKnobs, DraggingAKnobShowsItsValueAtOnceAndHoldsItAfterTheRelease)
{
    WindowDriver d;
    auto& e = d.editor();
    d.click (e.advancedToggleButton);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return e.hpfKnob.isShowing(); }, 2000));

    // The knob lies inside the advanced panel, so its centre is converted to editor coordinates
    // for the driver.
    const auto centre = e.getLocalArea (&e.hpfKnob, e.hpfKnob.getLocalBounds()).getCentre();
    d.mouse (centre);
    // Press, then drag 30 pixels up; the caption switches to dragging and shows the knob's current
    // value text.
    d.mouse (centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    d.mouse (centre.translated (0, -30), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (e.hpfOverlay.state, SmallKnobTextOverlay::dragging);
    EXPECT_EQ (e.hpfOverlay.valueText, e.hpfOverlay.getValueText());
    EXPECT_TRUE (e.hpfOverlay.valueText.endsWithIgnoreCase ("hz")) << e.hpfOverlay.valueText;

    // Releasing moves the caption to holding, while the mix caption stays idle.
    d.mouse (centre.translated (0, -30));
    EXPECT_EQ (e.hpfOverlay.state, SmallKnobTextOverlay::holding);
    EXPECT_EQ (e.mixOverlay.state, SmallKnobTextOverlay::idle) << "only the dragged knob's caption changes";
}
