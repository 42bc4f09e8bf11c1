#include "tests/editor/PresetWindow.h"

using namespace brunolix::test;

// JUCE's millisecond counter counts from boot and wraps at 2^32 ms (49.7 days); on the way it passes
// 2^31, where a signed reading of a difference turns over, and 0, where a stamp that uses 0 for
// "never" is taken for a real one. Every timed behaviour of the window must be the same there.
namespace
{
struct CounterCase : NamedCase
{
    juce::uint32 start;
};

constexpr juce::uint32 thirtyDaysMs = 30u * 24u * 60u * 60u * 1000u;

/** The window shown at a chosen reading of its clock, with time moving only by hand. */
class WindowClock : public ::testing::TestWithParam<CounterCase>
{
protected:
    void SetUp() override
    {
        d.rig.driveTimeByHand();
        now() = GetParam().start;

        // Shown again at that reading, the window restarts its own stamps as whenever a host shows it.
        e().setVisible (false);
        e().setVisible (true);
        e().stopTimer();
    }

    Editor& e() { return d.editor(); }
    juce::uint32& now() { return d.rig.clockMs; }

    bool callOutOpens()
    {
        return pumpMessagesUntil ([this] { return d.box() != nullptr && d.box()->isShowing(); }, 3000);
    }

    bool callOutCloses()
    {
        return pumpMessagesUntil ([this] { return d.box() == nullptr; }, 3000);
    }

    PresetWindow d;
};

TEST_P (WindowClock, TheDisplayClickAndThePKeyOpenThePresetCallOut)
{
    d.click (e().presetDisplayButton);
    ASSERT_TRUE (callOutOpens()) << "a click on the display";

    e().closePresetMenu();
    ASSERT_TRUE (callOutCloses());

    ASSERT_TRUE (d.focusEditor());
    d.key (charKey ('p'));
    EXPECT_TRUE (callOutOpens()) << "the P key";
}

TEST_P (WindowClock, AClosingToggleHoldsTheReopenBackFor220MsOnly)
{
    d.click (e().presetDisplayButton);
    ASSERT_TRUE (callOutOpens());

    e().togglePresetMenu();
    ASSERT_TRUE (callOutCloses());

    now() += 219;
    e().togglePresetMenu();
    pumpMessages (60);
    EXPECT_EQ (d.box(), nullptr) << "reopened 219 ms after the closing toggle";

    now() += 1;
    e().togglePresetMenu();
    ASSERT_TRUE (callOutOpens()) << "still held back 220 ms after the closing toggle";

    // A guard armed long ago holds nothing back, whatever the counter reads by then.
    e().togglePresetMenu();
    ASSERT_TRUE (callOutCloses());
    now() += thirtyDaysMs;
    e().togglePresetMenu();
    EXPECT_TRUE (callOutOpens()) << "held back thirty days after the closing toggle";
}

TEST_P (WindowClock, AnOutsideClickClosesTheInfoPanelOnceAndALaterOneAgain)
{
    // The window's top-left pixel is bare background, outside the panel and its hitbox, and lies at
    // the screen's origin: the one click that both the editor and the desktop listener see there.
    ASSERT_EQ (e().getScreenPosition(), juce::Point<int> (0, 0));
    ASSERT_EQ (e().getComponentAt (0, 0), &e());

    for (const auto clickAfterMs : { 0u, 40u })
    {
        now() += clickAfterMs;
        d.click (e().panelToggleHitbox);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return e().infoPanel.isVisible(); }, 2000));

        d.click ({ 0, 0 });
        pumpMessages (250);
        EXPECT_FALSE (e().infoPanel.isVisible()) << "click " << clickAfterMs << " ms on: not closed, or closed and reopened";
    }
}

TEST_P (WindowClock, MetersArePulledEvery33MsAndStepByTheTimeBetweenPulls)
{
    auto& processor = d.rig.processor;
    processor.transportActive = ! e().transportActiveCopy;
    const bool pulled = processor.transportActive;

    d.rig.tick (32);
    EXPECT_NE (e().transportActiveCopy, pulled) << "pulled 32 ms after the last pull";
    d.rig.tick (1);
    EXPECT_EQ (e().transportActiveCopy, pulled) << "not pulled 33 ms after the last pull";

    processor.inputMeterLevel = 1.0f;

    for (int pull = 0; pull < 30; ++pull)
        d.rig.tick (33);

    const auto full = e().inputMeter.getDisplayLevel();
    ASSERT_GT (full, 0.99f);

    processor.inputMeterLevel = 0.0f;
    d.rig.tick (33);
    const auto fall = full - e().inputMeter.getDisplayLevel();
    EXPECT_GT (fall, 0.1f) << "the bar hardly moved in 33 ms";
    EXPECT_LE (fall, 10.0f * 0.033f + 1e-4f) << "faster than the fall limit";
}

TEST_P (WindowClock, ThePresetLoadFlashRisesToItsPeakAndFadesAway)
{
    auto& flash = e().presetLoadFlash;
    e().loadPreset ("Factory/Default");
    ASSERT_TRUE (flash.isVisible());

    d.rig.tick (25);
    EXPECT_NEAR (flash.getAlpha(), 0.2f, 0.01f) << "half-way up";
    d.rig.tick (25);
    EXPECT_NEAR (flash.getAlpha(), 0.4f, 0.01f) << "at the peak";
    d.rig.tick (150);
    EXPECT_NEAR (flash.getAlpha(), 0.2f, 0.01f) << "half-way down";
    EXPECT_TRUE (flash.isVisible());
    d.rig.tick (150);
    EXPECT_FALSE (flash.isVisible());
}

TEST_P (WindowClock, TheHitboxHoverFadesInOver150Ms)
{
    auto& hitbox = e().panelToggleHitbox;
    d.mouse (e().getLocalArea (&hitbox, hitbox.getLocalBounds()).getCentre());
    ASSERT_TRUE (hitbox.hoverAnimating);

    d.rig.tick (75);
    EXPECT_NEAR (hitbox.hoverValue, 0.5f, 0.01f) << "half-way";
    d.rig.tick (74);
    EXPECT_LT (hitbox.hoverValue, 1.0f);
    d.rig.tick (1);
    EXPECT_FLOAT_EQ (hitbox.hoverValue, 1.0f);
    EXPECT_FALSE (hitbox.hoverAnimating);
}

TEST_P (WindowClock, TheFaderReadoutAndTheWheelGestureCountFromTheirMouseEvents)
{
    auto& fader = e().inputSlider;
    const auto centre = e().getLocalArea (&fader, fader.getLocalBounds()).getCentre();
    d.drag (centre, centre.translated (0, -20));
    ASSERT_EQ (fader.state, IOVerticalSlider::holding);

    d.rig.tick (1499);
    EXPECT_EQ (fader.state, IOVerticalSlider::holding) << "the value went 1499 ms after the release";
    d.rig.tick (1);
    EXPECT_EQ (fader.state, IOVerticalSlider::fadingValueOut) << "the value stayed 1500 ms after the release";

    auto& delay = e().msDelayControl;
    const juce::MouseEvent wheelEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                       juce::MouseInputSource::defaultPressure,
                                       juce::MouseInputSource::defaultOrientation,
                                       juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                       juce::MouseInputSource::defaultTiltY, &delay, &delay, juce::Time::getCurrentTime(),
                                       {}, juce::Time::getCurrentTime(), 0, false);
    juce::MouseWheelDetails up {};
    up.deltaY = 1.0f;
    delay.mouseWheelMove (wheelEvent, up);
    ASSERT_TRUE (delay.wheelGestureOpen);

    d.rig.tick (250);
    EXPECT_TRUE (delay.wheelGestureOpen) << "closed 250 ms after the wheel event";
    d.rig.tick (1);
    EXPECT_FALSE (delay.wheelGestureOpen) << "open 251 ms after the wheel event";
}

INSTANTIATE_TEST_SUITE_P (Counter, WindowClock,
                          ::testing::Values (CounterCase { { "just below 2^31" }, 0x7FFFFFFFu - 19u },
                                             CounterCase { { "just above 2^31" }, 0x80000000u + 20u },
                                             CounterCase { { "just below 2^32" }, 0xFFFFFFFFu - 10000u },
                                             CounterCase { { "across the wrap to 0" }, 0xFFFFFFFFu - 19u },
                                             CounterCase { { "at 0" }, 0u }),
                          CaseName());
} // namespace
