/*
 * Puts a text button under a flashing overlay, a panel hitbox with its own look-and-feel, and the
 * delay control into one desktop window. Mouse and wheel events are sent through the window's
 * peer. The first test checks that clicks pass through the visible overlay to the button, and that
 * the hitbox's hover animation follows the mouse. The second test checks that the delay control
 * brackets wheel, drag and double-click changes in paired begin and end callbacks, never with two
 * open at once.
 */
#include "components/EphemeralOverlay.h"
#include "components/MsDelayForPhaseControl.h"
#include "components/OrvantaHitboxLNF.h"
#include "components/OrvantaPanelToggleHitboxButton.h"

#include "common/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
/** A real window with a button under a flashing overlay, the panel hitbox and the delay control. */
class Window : public juce::Component
{
public:
    Window()
    {
        button.setBounds (10, 10, 120, 40);
        // The overlay covers the button exactly, and addChildComponent adds it last and hidden, so
        // it sits above the button only once it fades in.
        overlay.setBounds (10, 10, 120, 40);
        hitbox.setBounds (150, 10, 128, 64);
        hitbox.setLookAndFeel (&hitboxLnf);
        delay.setBounds (10, 80, 60, 32);
        button.onClick = [this] { ++clicks; };

        addAndMakeVisible (button);
        addAndMakeVisible (hitbox);
        addAndMakeVisible (delay);
        addChildComponent (overlay);

        setSize (300, 140);
        addToDesktop (0);
        setVisible (true);
    }

    ~Window() override
    {
        // The look-and-feel is detached here, before the members are destroyed.
        hitbox.setLookAndFeel (nullptr);
        removeFromDesktop();
    }

    void mouse (juce::Point<float> at, bool down, juce::ModifierKeys extra = {})
    {
        // Any held mouse buttons are cleared; a press adds only the left button, so a move with
        // down == false reaches the app as plain hover.
        auto mods = juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (extra.getRawFlags());
        if (down)
            mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);

        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                     juce::MouseInputSource::defaultPressure,
                                     juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    // Two calls in quick succession make a double click, which the delay test relies on.
    void click (juce::Point<float> at)
    {
        mouse (at, false);
        mouse (at, true);
        mouse (at, false);
    }

    void wheel (juce::Point<float> at, float deltaY)
    {
        juce::MouseWheelDetails w {};
        w.deltaY = deltaY;
        getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at,
                                     juce::Time::currentTimeMillis(), w);
    }

    juce::TextButton button { "below" };
    EphemeralOverlay overlay;
    OrvantaHitboxLNF hitboxLnf;
    OrvantaPanelToggleHitboxButton hitbox;
    MsDelayForPhaseControl delay;
    int clicks = 0;
};

TEST (WidgetsInAWindow, OverlayLetsClicksThroughAndHitboxFollowsTheMouse)
{
    Window window;
    ASSERT_TRUE (brunolix::test::pumpMessagesUntil ([&] { return window.isShowing(); }, 5000));

    window.overlay.colour = juce::Colours::white;
    window.overlay.fadeInAndHold (50, 1.0f);
    // Ticking at the end of the 50 ms fade brings the overlay to full strength before the click
    // under it.
    window.overlay.tick (window.overlay.phaseStartMs + 50);
    ASSERT_TRUE (window.overlay.isVisible());

    window.click ({ 70.0f, 30.0f });
    EXPECT_EQ (window.clicks, 1) << "the click under the veil reaches the button";

    // (200, 40) lies inside the hitbox's area of 150-278 by 10-74.
    window.mouse ({ 200.0f, 40.0f }, false);
    EXPECT_TRUE (window.hitbox.hoverAnimating);
    EXPECT_FLOAT_EQ (window.hitbox.hoverTo, 1.0f);
    window.hitbox.tick (window.hitbox.hoverStartMs + 150);
    EXPECT_FLOAT_EQ (window.hitbox.hoverValue, 1.0f);

    // (290, 130) is inside the window but outside the hitbox, so the hover target drops back to 0.
    window.mouse ({ 290.0f, 130.0f }, false);
    EXPECT_FLOAT_EQ (window.hitbox.hoverTo, 0.0f);

    int hitboxClicks = 0;
    window.hitbox.onClick = [&] { ++hitboxClicks; };
    window.click ({ 200.0f, 40.0f });
    EXPECT_EQ (hitboxClicks, 1);
}

TEST (WidgetsInAWindow, DelayControlTakesWheelAndDragAsGestures)
{
    Window window;
    ASSERT_TRUE (brunolix::test::pumpMessagesUntil ([&] { return window.isShowing(); }, 5000));

    float value = 0.0f;
    int begins = 0, ends = 0;
    window.delay.bind ([&] { return value; }, [&] (float v) { value = v; }, [&] { ++begins; }, [&] { ++ends; });

    const juce::Point<float> onDelay { 40.0f, 96.0f };
    window.mouse (onDelay, false);
    for (int i = 0; i < 3; ++i)
        window.wheel (onDelay, 0.2f);

    // Three wheel steps of 0.2 add up to 0.03, so each step moves the value by 0.01, all within
    // one gesture.
    EXPECT_FLOAT_EQ (value, 0.03f);
    EXPECT_EQ (begins, 1);

    // Pressing ends the wheel gesture and starts the drag's own.
    window.mouse (onDelay, true);
    EXPECT_EQ (ends, 1);
    // Dragging 125 pixels up adds 1.0, taking the value from 0.03 to 1.03.
    window.mouse (onDelay.translated (0.0f, -125.0f), true);
    window.mouse (onDelay.translated (0.0f, -125.0f), false);
    EXPECT_FLOAT_EQ (value, 1.03f);
    EXPECT_EQ (begins, 2);
    EXPECT_EQ (ends, 2);

    // A double-click resets to zero; each of its gestures closes before the next one opens.
    int open = 0, mostOpen = 0;
    window.delay.bind ([&] { return value; }, [&] (float v) { value = v; },
                       [&] { ++begins; mostOpen = std::max (mostOpen, ++open); }, [&] { ++ends; --open; });
    window.click (onDelay);
    window.click (onDelay);
    EXPECT_FLOAT_EQ (value, 0.0f);
    EXPECT_EQ (begins, ends);
    EXPECT_EQ (open, 0);
    // mostOpen of 1 shows that each gesture ended before the next one began.
    EXPECT_EQ (mostOpen, 1);
}
} // namespace
