/*
 * Tests time-driven overlays and buttons, with times passed to tick relative to the recorded phase
 * or hover start. EphemeralOverlay is driven through flash, fadeInAndHold and fadeOutAndHide, and
 * the tests read its public fields to follow its pulse and fade state. The file also covers image
 * toggle buttons, the eased hover highlight of the panel hitbox, and the info panel's painting,
 * all checked by rendering offscreen and sampling pixels.
 */
#include "components/EphemeralOverlay.h"
#include "components/InfoPanel.h"
#include "components/OrvantaHitboxLNF.h"
#include "components/OrvantaPanelToggleHitboxButton.h"
#include "components/ToggleImageButton.h"

#include "tests/components/WidgetTestSupport.h"

using namespace brunolix::test;

namespace
{
// The overlay covers the button exactly, and addChildComponent adds it hidden, so showing it is up
// to the overlay itself.
struct OverlayRig
{
    OverlayRig()
    {
        parent.setSize (100, 100);
        parent.setVisible (true);
        button.setBounds (10, 10, 80, 30);
        overlay.setBounds (10, 10, 80, 30);
        parent.addAndMakeVisible (button);
        parent.addChildComponent (overlay);
    }

    juce::Component parent;
    juce::TextButton button { "below" };
    EphemeralOverlay overlay;
};

TEST (EphemeralOverlay, FlashClampsItsArguments)
{
    OverlayRig rig;
    // Arguments are fade-in ms, fade-out ms, peak alpha and repeats: 0 and −5 ms become 1, 1.7
    // becomes 1.0, and 0 repeats becomes 1.
    rig.overlay.flash (0, -5, 1.7f, 0);
    EXPECT_EQ (rig.overlay.fadeInMs, 1);
    EXPECT_EQ (rig.overlay.fadeOutMs, 1);
    EXPECT_FLOAT_EQ (rig.overlay.peakAlpha, 1.0f);
    EXPECT_EQ (rig.overlay.repeatsLeft, 1);
    EXPECT_TRUE (rig.overlay.isVisible());
    // Visible at once, but starting transparent.
    EXPECT_FLOAT_EQ (rig.overlay.getAlpha(), 0.0f);

    rig.overlay.flash (60, 260, -0.5f, 2);
    // A negative peak is clamped to 0.
    EXPECT_FLOAT_EQ (rig.overlay.peakAlpha, 0.0f);
}

TEST (EphemeralOverlay, PulsesRepeatThenHide)
{
    OverlayRig rig;
    rig.overlay.flash (60, 260, 0.4f, 3);
    auto now = rig.overlay.phaseStartMs;

    for (int pulse = 0; pulse < 3; ++pulse)
    {
        // 30 of the 60 ms fade-in: 0.4 × 0.5 = 0.2.
        rig.overlay.tick (now + 30);
        EXPECT_NEAR (rig.overlay.getAlpha(), 0.2f, 0.005f) << pulse;
        // End of the fade-in: the peak 0.4.
        rig.overlay.tick (now += 60);
        EXPECT_NEAR (rig.overlay.getAlpha(), 0.4f, 0.005f) << pulse;
        // 130 of the 260 ms fade-out: 0.2.
        rig.overlay.tick (now + 130);
        EXPECT_NEAR (rig.overlay.getAlpha(), 0.2f, 0.005f) << pulse;
        // Each pulse ends at alpha 0; the overlay stays visible between pulses and hides after the
        // third.
        rig.overlay.tick (now += 260);
        EXPECT_EQ (rig.overlay.isVisible(), pulse < 2) << pulse;
        EXPECT_FLOAT_EQ (rig.overlay.getAlpha(), 0.0f);
    }

    EXPECT_EQ (rig.overlay.repeatsLeft, 0);
    rig.overlay.tick (now + 1000);
    EXPECT_FALSE (rig.overlay.isVisible());
}

TEST (EphemeralOverlay, HoldsThenFadesOutFromWhereItIs)
{
    OverlayRig rig;

    // On a hidden, transparent overlay a fade-out does nothing.
    rig.overlay.fadeOutAndHide (200);
    EXPECT_FALSE (rig.overlay.isVisible());
    // The overlay stays in its default pulse mode, since nothing was started.
    EXPECT_EQ (rig.overlay.mode, EphemeralOverlay::pulse);

    rig.overlay.fadeInAndHold (200, 0.72f);
    const auto start = rig.overlay.phaseStartMs;
    rig.overlay.tick (start + 100);
    // 100 of 200 ms: 0.72 × 0.5 = 0.36.
    EXPECT_NEAR (rig.overlay.getAlpha(), 0.36f, 0.005f);

    // Turned off in mid-fade-in: fades from the opacity reached.
    rig.overlay.fadeOutAndHide (200);
    EXPECT_NEAR (rig.overlay.fadeFromAlpha, 0.36f, 0.005f);
    const auto outStart = rig.overlay.phaseStartMs;
    rig.overlay.tick (outStart + 100);
    // Half the fade-out from 0.36 gives 0.18.
    EXPECT_NEAR (rig.overlay.getAlpha(), 0.18f, 0.005f);
    rig.overlay.tick (outStart + 200);
    EXPECT_FALSE (rig.overlay.isVisible());

    // A full fade-in holds at the peak for as long as it is left alone.
    rig.overlay.fadeInAndHold (200, 0.72f);
    const auto holdStart = rig.overlay.phaseStartMs;
    // In hold mode, elapsed time does not lower the alpha.
    rig.overlay.tick (holdStart + 5000);
    rig.overlay.tick (holdStart + 90000);
    EXPECT_TRUE (rig.overlay.isVisible());
    EXPECT_NEAR (rig.overlay.getAlpha(), 0.72f, 0.005f);
}

TEST (EphemeralOverlay, RepaintsOnlyWhileItsOpacityChanges)
{
    OverlayRig rig;
    int repaints = 0;
    // The counter is passed as the cached image so it sees each repaint; it refers to repaints,
    // which is declared after rig, so it is removed at the end.
    rig.overlay.setCachedComponentImage (new RepaintCounter (repaints));

    rig.overlay.fadeInAndHold (200, 0.72f);
    const auto start = rig.overlay.phaseStartMs;

    for (juce::uint32 t = 0; t <= 200; t += 16)
        rig.overlay.tick (start + t);
    // The loop stops at 192, so this extra tick lands exactly on the end of the fade-in.
    rig.overlay.tick (start + 200);

    repaints = 0;
    // From here the opacity stays at its peak, so no tick should cause a repaint.
    for (juce::uint32 t = 216; t < 5000; t += 16)
        rig.overlay.tick (start + t);

    EXPECT_EQ (repaints, 0) << "holding still costs no painting";
    rig.overlay.setCachedComponentImage (nullptr);
}

TEST (EphemeralOverlay, ClicksPassThroughToWhatLiesBelow)
{
    OverlayRig rig;
    rig.overlay.flash (50, 300, 1.0f, 1);
    // 50 ms completes the fade-in, so the overlay is fully shown.
    rig.overlay.tick (rig.overlay.phaseStartMs + 50);
    ASSERT_TRUE (rig.overlay.isVisible());

    // Mouse events go to the component that the window finds under the pointer.
    EXPECT_EQ (rig.parent.getComponentAt (juce::Point<int> { 50, 25 }), &rig.button);
}

TEST (EphemeralOverlay, PaintsItsColourWithTheFlaggedCorners)
{
    OverlayRig rig;
    rig.overlay.colour = juce::Colours::white;
    // Only this corner is drawn square; the others are rounded by cornerRadius.
    rig.overlay.roundTopLeft = false;
    rig.overlay.flash (50, 300, 1.0f, 1);
    rig.overlay.tick (rig.overlay.phaseStartMs + 50);

    const auto image = render (rig.overlay);
    EXPECT_TRUE (isNear (image.getPixelAt (0, 0), juce::Colours::white)) << "square corner";
    // The top-right corner is rounded, so its outermost pixel stays clear.
    EXPECT_EQ (image.getPixelAt (79, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_TRUE (isNear (image.getPixelAt (40, 15), juce::Colours::white));

    // A zero radius squares the remaining corners.
    rig.overlay.cornerRadius = 0.0f;
    EXPECT_TRUE (isNear (render (rig.overlay).getPixelAt (79, 0), juce::Colours::white));
}

juce::Image solidImage (juce::Colour c)
{
    // A 96x96 image filled with one colour, larger than the buttons that draw it.
    juce::Image image (juce::Image::ARGB, 96, 96, true);
    image.clear (image.getBounds(), c);
    return image;
}

TEST (ToggleImageButton, FootswitchDrawsOnlyWhileHeld)
{
    ToggleImageButton button ("bypassOn");
    button.setBounds (0, 0, 48, 48);
    button.setImages (solidImage (juce::Colours::red));
    // In footswitch mode, nothing is drawn unless the button is held down.
    button.drawOnlyWhenDown = true;
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_FALSE (button.getWantsKeyboardFocus());

    EXPECT_EQ (render (button).getPixelAt (24, 24).getAlpha(), 0);

    button.setState (juce::Button::buttonDown);
    const auto held = render (button).getPixelAt (24, 24);
    // 0.85 × 255 ≈ 217.
    EXPECT_NEAR (held.getAlpha(), 217, 2); // 0.85
    EXPECT_GT (held.getRed(), 200);

    // One image serves both toggle states.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_NEAR (render (button).getPixelAt (24, 24).getAlpha(), 217, 2);
}

TEST (ToggleImageButton, DrawsThePictureOfItsStateFillingTheBounds)
{
    ToggleImageButton button;
    button.setBounds (0, 0, 48, 24); // wider than the square images: they fill and are clipped
    // The first image is shown when on (red) and the second when off (blue).
    button.setImages (solidImage (juce::Colours::red), solidImage (juce::Colours::blue));

    auto image = render (button);
    EXPECT_TRUE (isNear (image.getPixelAt (1, 1), juce::Colours::blue));
    EXPECT_TRUE (isNear (image.getPixelAt (46, 22), juce::Colours::blue));

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (isNear (render (button).getPixelAt (24, 12), juce::Colours::red));

    // A later single image keeps the off image given before.
    button.setImages (solidImage (juce::Colours::green));
    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (isNear (render (button).getPixelAt (24, 12), juce::Colours::blue));
}

struct HitboxRig
{
    HitboxRig()
    {
        // All button colours are made transparent, so only the look-and-feel's hover highlight can
        // draw.
        hitbox.setLookAndFeel (&lnf);
        hitbox.setButtonText ({});
        for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                         juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
            hitbox.setColour (id, juce::Colour (0x00000000));
        hitbox.setBounds (0, 0, 128, 64);
    }

    ~HitboxRig() { hitbox.setLookAndFeel (nullptr); }

    // Alpha of the centre pixel in a fresh render.
    juce::uint8 centreAlpha() { return render (hitbox).getPixelAt (64, 32).getAlpha(); }

    OrvantaHitboxLNF lnf;
    OrvantaPanelToggleHitboxButton hitbox;
};

TEST (OrvantaPanelToggleHitboxButton, ShowsADarkHighlightOnHoverThatFadesWithAnEase)
{
    HitboxRig rig;
    EXPECT_EQ (rig.centreAlpha(), 0) << "invisible at rest";

    rig.hitbox.mouseEnter (mouseEventAt (rig.hitbox, { 64.0f, 32.0f }, {}));
    // 150 ms after entering, the hover value reaches 1.
    rig.hitbox.tick (rig.hitbox.hoverStartMs + 150);
    EXPECT_FLOAT_EQ (rig.hitbox.hoverValue, 1.0f);

    const auto hovered = render (rig.hitbox);
    savePng (hovered, "hitbox-hover");
    // 0.8 × 255 = 204.
    EXPECT_EQ (hovered.getPixelAt (64, 32).getAlpha(), 204); // 0.8
    // The colour is compared with alpha forced to opaque, within a tolerance of 2.
    EXPECT_TRUE (isNear (hovered.getPixelAt (64, 32).withAlpha (juce::uint8 { 255 }), juce::Colour (0xFF1C1C1C), 2));
    EXPECT_EQ (hovered.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";

    rig.hitbox.mouseExit (mouseEventAt (rig.hitbox, { 200.0f, 32.0f }, {}));
    const auto start = rig.hitbox.hoverStartMs;
    rig.hitbox.tick (start + 30);
    // A linear fade would be at 0.8 after 30 of 150 ms; the eased value is still above that.
    EXPECT_GT (rig.hitbox.hoverValue, 1.0f - 30.0f / 150.0f) << "eased: slow at the start";
    rig.hitbox.tick (start + 75);
    // Halfway through, the ease gives exactly 0.5.
    EXPECT_NEAR (rig.hitbox.hoverValue, 0.5f, 1e-5f);
    // 0.5 × 204 = 102.
    EXPECT_NEAR (rig.centreAlpha(), 102, 1);
    rig.hitbox.tick (start + 150);
    EXPECT_EQ (rig.centreAlpha(), 0);
    // Once the fade is complete, the animation flag is cleared.
    EXPECT_FALSE (rig.hitbox.hoverAnimating);
}

TEST (InfoPanel, PaintsAGlassPanelWithRoundedCorners)
{
    juce::Component board;
    board.setSize (256, 304);
    InfoPanel panel;
    panel.setBounds (8, 8, 240, 288);
    board.addAndMakeVisible (panel);

    const auto image = render (board, 2.0f, juce::Colour (0xFF383838));
    savePng (image, "info-panel");

    // Scale 2, so the panel's midpoint (128, 150) is read at doubled coordinates.
    const auto body = image.getPixelAt (128 * 2, 150 * 2);
    EXPECT_LT (body.getBrightness(), juce::Colour (0xFF383838).getBrightness()) << "a dark translucent body";
    // (9, 9) is 1 px inside the panel's corner but outside its 12 px rounding, so the background
    // shows through.
    EXPECT_TRUE (isNear (image.getPixelAt (9 * 2, 9 * 2), juce::Colour (0xFF383838), 3)) << "outside the 12 px corner";
}
} // namespace
