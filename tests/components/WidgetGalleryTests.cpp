/*
 * Renders a composed scene of the widgets on a painted backdrop, saves it as PNGs, and checks a
 * few pixels. Backdrop paints a top bar, a pedal body and two fader wells. The widgets are then
 * laid out at bounds that match those shapes, plus an advanced panel to the right. The scene is
 * first rendered at 2x with the bypass veil hidden, then at 1x after the veil is faded in and
 * held. The look-and-feels are detached before the checks on the images.
 */
#include "components/EmbeddedFonts.h"
#include "components/EphemeralOverlay.h"
#include "components/IOVerticalSlider.h"
#include "components/InfoPanel.h"
#include "components/InteractiveSlider.h"
#include "components/MsDelayForPhaseControl.h"
#include "components/OrvantaHitboxLNF.h"
#include "components/OrvantaPanelToggleHitboxButton.h"
#include "components/OrvantaWhiteSmallKnobVectorLNF.h"
#include "components/PhatLookAndFeel.h"
#include "components/SimpleVUMeter.h"
#include "components/SmallKnobTextOverlay.h"

#include "tests/components/WidgetTestSupport.h"

using namespace brunolix::test;

namespace
{
/** Stands in for the editor's background art: a top bar with the maker's mark, a pedal body and two
    fader wells, so that the widgets can be judged where they will sit. */
class Backdrop : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF1C1C1C));
        g.setColour (juce::Colour (0xFF2D2D2D));
        g.fillRect (0, 0, getWidth(), 64);
        g.setColour (juce::Colour (0xFF383838));
        // The pedal body spans x 140 to 372 and y 80 to 500. The pedal knobs and the veil check at
        // (200, 90) fall inside it.
        g.fillRoundedRectangle (140.0f, 80.0f, 232.0f, 420.0f, 18.0f);
        g.setColour (juce::Colour (0xFF141414));
        // The fader wells use the same rectangles as the IN and OUT sliders set below.
        g.fillRoundedRectangle (38.0f, 162.0f, 60.0f, 266.0f, 10.0f);
        g.fillRoundedRectangle (414.0f, 162.0f, 60.0f, 266.0f, 10.0f);
        g.setColour (juce::Colour (0xFFE6E7E8));
        g.setFont (makeMontserratBoldFont (18.0f));
        // The mark's rectangle is the one the hitbox button covers.
        g.drawText ("Orvanta", 16, 0, 128, 64, juce::Justification::centred, false);
    }
};

TEST (WidgetGallery, EverythingInItsPlace)
{
    PhatLookAndFeel phat; // the drawn knob when the build carries it, else a stand-in
    if (! phat.getKnobImage().isValid())
        phat.setKnobImage (makeTestKnobImage());

    Backdrop editor;
    // 512 for the editor area plus 256 for the advanced panel placed at x 520.
    editor.setSize (512 + 256, 528);
    editor.setLookAndFeel (&phat);

    InteractiveSlider pedal[4];
    const juce::Rectangle<int> pedalBounds[] = { { 160, 112, 80, 80 }, { 272, 112, 80, 80 },
                                                 { 160, 224, 80, 80 }, { 272, 224, 80, 80 } };
    const double pedalValues[] = { 0.62, 0.5, 0.4, 0.8 };

    for (int i = 0; i < 4; ++i)
    {
        pedal[i].setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        pedal[i].setRange (0.0, 1.0);
        pedal[i].setValue (pedalValues[i]);
        pedal[i].setBounds (pedalBounds[i]);
        editor.addAndMakeVisible (pedal[i]);
    }

    IOVerticalSlider in ("IN"), out ("OUT");
    SimpleVUMeter inMeter, outMeter;
    const float inLevel = 0.62f, outLevel = 0.96f;

    // Both faders run from -24 to 24 dB, with readouts to one decimal, so OUT shows "-3.5 dB".
    for (auto* f : { &in, &out })
    {
        f->setRange (-24.0, 24.0);
        f->textFromValueFunction = [] (double v) { return juce::String (v, 1) + " dB"; };
        f->resetThumbSize();
    }

    in.setValue (0.0);
    out.setValue (-3.5);
    out.showingReadout = true;

    // Each 8-pixel meter is centred in its well: 64 to 72 around 68, and 440 to 448 around 444.
    inMeter.setBounds (64, 176, 8, 176);
    outMeter.setBounds (440, 176, 8, 176);
    in.setBounds (38, 162, 60, 266);
    out.setBounds (414, 162, 60, 266);
    inMeter.setSources ([&] { return inLevel; }, nullptr);
    outMeter.setSources ([&] { return outLevel; }, nullptr);

    for (auto* c : std::initializer_list<juce::Component*> { &inMeter, &outMeter, &in, &out })
        editor.addAndMakeVisible (c);

    // Gives each meter 100 updates, with the clock advancing 33 ms at a time, before the picture
    // is taken.
    juce::uint32 now = 10000;
    for (int i = 0; i < 100; ++i)
    {
        now += 33;
        inMeter.update (now);
        outMeter.update (now);
    }

    // The hitbox, hovered, over the maker's mark.
    OrvantaHitboxLNF hitboxLnf;
    OrvantaPanelToggleHitboxButton hitbox;
    hitbox.setLookAndFeel (&hitboxLnf);
    // The button's own fills and text are transparent, so what shows comes from the hitbox
    // look-and-feel and hoverValue.
    for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                     juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        hitbox.setColour (id, juce::Colour (0x00000000));
    hitbox.setBounds (16, 0, 128, 64);
    hitbox.hoverValue = 0.5f;
    editor.addAndMakeVisible (hitbox);

    // The advanced panel's delay pill and small knobs, placed beside the editor for the picture.
    InfoPanel advanced;
    // Placed right of the 512-wide editor area, so the veil does not cover it.
    advanced.setBounds (520, 72, 240, 344);
    editor.addAndMakeVisible (advanced);

    MsDelayForPhaseControl delay;
    delay.setBounds (124, 104, 60, 32);
    delay.valueMs = 1.25f;
    advanced.addAndMakeVisible (delay);

    InteractiveSlider small[3];
    SmallKnobTextOverlay captions[3];
    const char* names[] = { "hpf", "mix", "lpf" };
    const double values[] = { 0.2, 1.0, 0.85 };

    for (int i = 0; i < 3; ++i)
    {
        small[i].setLookAndFeel (&OrvantaWhiteSmallKnobVectorLNF::getSharedInstance());
        small[i].setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        small[i].setRange (0.0, 1.0);
        small[i].setValue (values[i]);
        // Three 64-pixel knobs at 72-pixel steps, each with its caption 8 pixels below.
        small[i].setBounds (16 + i * 72, 200, 64, 64);
        advanced.addAndMakeVisible (small[i]);

        captions[i].caption = names[i];
        captions[i].slider = &small[i];
        captions[i].setBounds (16 + i * 72, 272, 64, 16);
        advanced.addAndMakeVisible (captions[i]);
    }

    // The bypass veil over everything below the top bar, held.
    EphemeralOverlay veil;
    veil.colour = juce::Colours::black;
    veil.cornerRadius = 0.0f;
    // Covers the editor area from the bottom of the top bar down. addChildComponent leaves it
    // hidden for the first render.
    veil.setBounds (0, 64, 512, 528 - 64);
    editor.addChildComponent (veil);

    const auto image = render (editor, 2.0f);
    savePng (image, "gallery");

    // Fades in to 0.72 opacity over 200 ms. Ticking to the end of that phase holds it there for
    // the second render.
    veil.fadeInAndHold (200, 0.72f);
    veil.tick (veil.phaseStartMs + 200);
    const auto veiled = render (editor, 1.0f);
    savePng (veiled, "gallery-bypassed");

    // Detaches every look-and-feel set above before the checks.
    for (auto& k : small)
        k.setLookAndFeel (nullptr);
    hitbox.setLookAndFeel (nullptr);
    editor.setLookAndFeel (nullptr);

    // Sanity on the picture: a fader thumb, the meter's red top, the hitbox's highlight.
    EXPECT_TRUE (isNear (image.getPixelAt ((38 + 30) * 2, (162 + 14 + 88) * 2), juce::Colours::white));
    // The first image is at 2x, so coordinates are doubled. (444, 188) lies near the top of the
    // OUT meter, whose level is 0.96.
    EXPECT_TRUE (isNear (image.getPixelAt (444 * 2, 188 * 2), juce::Colour (0xFFC01C2C)));
    // The hovered hitbox darkens the top bar around the mark.
    EXPECT_LT (image.getPixelAt (20 * 2, 32 * 2).getBrightness(), image.getPixelAt (300 * 2, 32 * 2).getBrightness());

    // The veil darkens the body to 28 % and leaves the top bar alone.
    const auto body = veiled.getPixelAt (200, 90).getBrightness();
    // Black at 0.72 opacity leaves 1 - 0.72 = 0.28 of the pedal body's brightness.
    EXPECT_NEAR (body, juce::Colour (0xFF383838).getBrightness() * 0.28f, 0.02f);
    // (300, 10) lies in the top bar, above the veil, so it keeps the bar's colour within 2 per
    // channel.
    EXPECT_TRUE (isNear (veiled.getPixelAt (300, 10), juce::Colour (0xFF2D2D2D), 2));
}
} // namespace
