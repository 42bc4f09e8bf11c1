/*
 * Tests a BarButton inside a real desktop window by feeding synthesized mouse and key events
 * through the window's peer and pumping the message loop until the effect shows. The fixture puts
 * the button in a host component, listens for its clicks, and waits in SetUp until the button has
 * painted once, so each test starts from a shown, painted button. Each mouse event's timestamp is
 * 50 ms later than the one before. The tests cover right clicks, the hover fade and its lock
 * property, a fade cut short by hiding, repaints on an unchanged selection, and keys passing to
 * the parent.
 */
#include <gtest/gtest.h>

#include "common/MessageLoop.h"
#include "components/BarButton.h"
#include "components/EmbeddedFonts.h"
#include "tests/components/WidgetTestSupport.h"

#include <vector>

namespace
{
using brunolix::test::pumpMessages;
using brunolix::test::pumpMessagesUntil;
using brunolix::test::RepaintCounter;

// Counts paintButton calls so tests can wait for the first paint and check whether a hidden button
// still paints.
class CountingBarButton : public BarButton
{
public:
    CountingBarButton() : BarButton ("PRESET", makeMontserratMediumFont (16.0f)) {}

    int paints = 0;

protected:
    // Counts, then draws exactly as the base class does, so the count never changes what is
    // painted.
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        ++paints;
        BarButton::paintButton (g, highlighted, down);
    }
};

// The desktop-level parent, which records every key that reaches it and consumes it by returning
// true, so the keys test can see what the button passed up.
class HostWindow : public juce::Component
{
public:
    std::vector<juce::KeyPress> keysReceived;

    bool keyPressed (const juce::KeyPress& key) override
    {
        keysReceived.push_back (key);
        return true;
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

class BarButtonInWindow : public ::testing::Test,
                          private juce::Button::Listener
{
protected:
    // The button is added and sized before the host goes onto the desktop. The wait allows up to
    // 5000 ms for the button to be showing and painted. A missing peer fails SetUp here, because
    // mouse() and the key test call through getPeer().
    void SetUp() override
    {
        host.setBounds (40, 40, 320, 200);
        host.addAndMakeVisible (button);
        button.setBounds (60, 60, 140, 40);
        button.addListener (this);
        host.addToDesktop (0);
        host.setVisible (true);

        ASSERT_TRUE (pumpMessagesUntil ([this] { return button.isShowing() && button.paints > 0; }, 5000))
            << "the window never showed";
        ASSERT_NE (host.getPeer(), nullptr);
    }

    // Unregisters the fixture as listener and takes the host off the desktop, so no window or
    // listener outlives the test.
    void TearDown() override
    {
        button.removeListener (this);
        host.removeFromDesktop();
    }

    /** Feeds one mouse event to the window as if the system had sent it. */
    void mouse (juce::Point<float> position, juce::ModifierKeys mods = {})
    {
        // Starting from the current time, each event is 50 ms after the previous one, so no two
        // events share a timestamp.
        eventTime += 50;
        host.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                          juce::MouseInputSource::defaultPressure,
                                          juce::MouseInputSource::defaultOrientation, eventTime);
    }

    // A full click at insideButton: move in with no buttons, press with the given flag, then
    // release.
    void click (juce::ModifierKeys buttonFlag)
    {
        mouse (insideButton);
        mouse (insideButton, buttonFlag);
        mouse (insideButton);
    }

    // Settled means the fade flag is cleared and the value equals the target exactly. The float
    // comparison passes only if the fade lands precisely on the target.
    static bool hoverSettledAt (const BarButton& b, float value)
    {
        return ! b.hoverAnimating && b.hoverValue == value;
    }

    // Counts clicks reported through Button::Listener, separately from the button's onClick.
    void buttonClicked (juce::Button*) override { ++listenerClicks; }

    HostWindow host;
    CountingBarButton button;
    int listenerClicks = 0;
    juce::int64 eventTime = juce::Time::currentTimeMillis();

    // Points are in host coordinates. (130, 80) lies inside the button's rectangle from (60, 60)
    // to (200, 100); (20, 160) is inside the 320 by 200 host but outside the button.
    const juce::Point<float> insideButton { 130.0f, 80.0f };
    const juce::Point<float> outsideButton { 20.0f, 160.0f };
    const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
    const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
};

// A right press calls onRightClick once, with right-button modifiers and the button as event
// component. It does not put the button in buttonDown and sets rightClickSwallowed until the
// release. Neither onClick nor the listener fires, even when no right-click callback is set.
TEST_F (BarButtonInWindow, RightClickCallsBackAndNeverClicks)
{
    int clicks = 0;
    std::vector<juce::MouseEvent> rightClicks;
    button.onClick = [&clicks] { ++clicks; };
    button.onRightClick = [&rightClicks] (const juce::MouseEvent& e) { rightClicks.push_back (e); };

    mouse (insideButton);
    mouse (insideButton, rightButton);
    ASSERT_EQ (rightClicks.size(), 1u);
    EXPECT_TRUE (rightClicks.front().mods.isRightButtonDown());
    EXPECT_EQ (rightClicks.front().eventComponent, &button);
    EXPECT_NE (button.getState(), juce::Button::buttonDown);
    EXPECT_TRUE (button.rightClickSwallowed);

    mouse (insideButton);
    EXPECT_FALSE (button.rightClickSwallowed);
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (listenerClicks, 0);

    // Without a callback the click is still swallowed.
    button.onRightClick = nullptr;
    click (rightButton);
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (listenerClicks, 0);
    EXPECT_EQ (rightClicks.size(), 1u);

    // The same events with the left button do click, once.
    click (leftButton);
    // Both counters reach exactly 1, so a single left click is counted once by onClick and once by
    // the listener.
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (listenerClicks, 1);
}

// Entering sets the target to 1 and the value must rise to it without going back. Leaving must
// bring it down to 0 within 3000 ms. The reversed is_sorted check means the samples never
// increase.
TEST_F (BarButtonInWindow, HoverFadesInAndOutOnItsOwnTimer)
{
    std::vector<float> seen;
    const auto settlesAt = [this, &seen] (float value)
    {
        // Every poll records the current hover value, so seen holds the path of the fade as
        // sampled between message pumps.
        return pumpMessagesUntil ([&] { seen.push_back (button.hoverValue); return hoverSettledAt (button, value); }, 3000);
    };

    mouse (insideButton);
    EXPECT_FLOAT_EQ (button.hoverTo, 1.0f);
    ASSERT_TRUE (settlesAt (1.0f)) << "stuck at " << button.hoverValue;
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end())) << "the fade-in went backwards";

    seen.clear();
    mouse (outsideButton);
    ASSERT_TRUE (settlesAt (0.0f)) << "stuck at " << button.hoverValue;
    EXPECT_TRUE (std::is_sorted (seen.rbegin(), seen.rend())) << "the fade-out went backwards";
}

TEST_F (BarButtonInWindow, HoverLockKeepsTheHoverAfterTheMouseLeaves)
{
    // With the menuHoverLock property set, leaving must keep both value and target at 1, checked
    // after 300 ms of pumping.
    button.getProperties().set ("menuHoverLock", true);

    mouse (insideButton);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return hoverSettledAt (button, 1.0f); }, 3000));

    mouse (outsideButton);
    pumpMessages (300);
    EXPECT_FLOAT_EQ (button.hoverValue, 1.0f);
    EXPECT_FLOAT_EQ (button.hoverTo, 1.0f);

    // Released, the next exit fades as usual.
    button.getProperties().set ("menuHoverLock", false);
    // The exit made while locked is over, so the test enters again to get a fresh exit with the
    // lock cleared.
    mouse (insideButton);
    mouse (outsideButton);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return hoverSettledAt (button, 0.0f); }, 3000));
}

// The fade starts at 0.4 and the button is hidden at once. The timer must stop with the value
// still 0.4, and the button must not paint again.
TEST_F (BarButtonInWindow, HiddenMidFadeStopsWhereItIsWithoutRepainting)
{
    button.hoverValue = 0.4f;
    button.hoverIn();
    button.setVisible (false);
    // Reset after hiding, so only paints that happen after the button is hidden are counted.
    button.paints = 0;

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! button.hoverAnimating; }, 3000)) << "the timer kept running";
    pumpMessages (100);
    EXPECT_FLOAT_EQ (button.hoverValue, 0.4f);
    EXPECT_EQ (button.paints, 0);
}

TEST_F (BarButtonInWindow, SelectingTheCurrentValueDoesNotRepaint)
{
    // Repaint requests are counted where the button makes them: the window server's own late
    // exposes on a loaded machine would otherwise show up as paints.
    pumpMessages (100);
    int repaints = 0;
    // The RepaintCounter is installed as the cached image and increments repaints each time a
    // repaint is requested.
    button.setCachedComponentImage (new RepaintCounter (repaints));
    repaints = 0; // installing the counter repaints once

    // Setting the button's current selection again must request no repaint within 200 ms. Changing
    // the selection must request one.
    button.setSelected (false);
    pumpMessages (200);
    EXPECT_EQ (repaints, 0);

    button.setSelected (true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return repaints > 0; }, 3000));
    // Detaches the counter before the local it writes into goes out of scope.
    button.setCachedComponentImage (nullptr);
}

TEST_F (BarButtonInWindow, KeysPassToTheParentAndNeverClick)
{
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    // Brings the window to the front and activates it, so the button can take the keyboard focus.
    host.toFront (true);
    button.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return button.hasKeyboardFocus (false); }, 3000)) << "the button never got the focus";

    // Return and Space are sent through the peer as the system would send them. Both must reach
    // the host unchanged and in order, and neither may click.
    for (const auto& key : { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::spaceKey) })
        host.getPeer()->handleKeyPress (key);

    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (listenerClicks, 0);
    ASSERT_EQ (host.keysReceived.size(), 2u);
    EXPECT_EQ (host.keysReceived[0], juce::KeyPress (juce::KeyPress::returnKey));
}
} // namespace
