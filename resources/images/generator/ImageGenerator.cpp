// Draws the plug-in's four images: the editor background, the pedal knob, the lit LED and the
// pressed footswitch. Deterministic: the grain uses fixed seeds, so a re-run gives the same files.
//
//   brunolix_image_generator <fonts folder> <images folder> [preview folder]
//
// The background is drawn in editor coordinates (512 x 528) scaled by two. With a preview folder
// it also writes the background with the knobs, LED and pressed switch laid over it at their
// places, at 1x and 2x, for checking the art against what the code draws.

#include <juce_graphics/juce_graphics.h>

#include "components/Palette.h"

#include <cmath>
#include <iostream>

using namespace juce;

namespace
{
constexpr float editorWidth = 512.0f;
constexpr float editorHeight = 528.0f;
constexpr float artScale = 2.0f;
constexpr float pi = MathConstants<float>::pi;

// Where the code puts its widgets, in editor coordinates.
const Rectangle<float> topBar (0.0f, 0.0f, editorWidth, 64.0f);
const Rectangle<float> makerHitbox (16.0f, 0.0f, 128.0f, 64.0f);
const Rectangle<float> pedalBody (140.0f, 80.0f, 232.0f, 420.0f);
const Rectangle<float> inputWell (38.0f, 162.0f, 60.0f, 266.0f);
const Rectangle<float> outputWell (414.0f, 162.0f, 60.0f, 266.0f);
const Rectangle<float> ledBox (224.0f, 352.0f, 64.0f, 64.0f);
const Rectangle<float> footswitchBox (232.0f, 416.0f, 48.0f, 48.0f);

struct KnobPlace
{
    Rectangle<float> box;
    const char* label;
};

const KnobPlace knobPlaces[] = {
    { { 160.0f, 112.0f, 80.0f, 80.0f }, "DRIVE" },
    { { 272.0f, 112.0f, 80.0f, 80.0f }, "LEVEL" },
    { { 160.0f, 224.0f, 80.0f, 80.0f }, "TONE" },
    { { 272.0f, 224.0f, 80.0f, 80.0f }, "BITE" },
};

// JUCE's default rotary range, which the pedal knobs keep: 0 at about 7 o'clock, 10 at 5.
constexpr float knobStartAngle = pi * 1.2f;
constexpr float knobEndAngle = pi * 2.8f;

// Sizes of the knob, LED lens and footswitch in editor units.
constexpr float knobRadius = 33.0f;
constexpr float ledLensRadius = 9.0f;
constexpr float ledBezelRadius = 14.0f;
constexpr float footswitchNutRadius = 21.0f;
constexpr float footswitchNutInnerRadius = 15.0f;
constexpr float footswitchCapRadius = 12.5f;

//==============================================================================
struct Fonts
{
    Typeface::Ptr montserratBold, montserratMedium, montserratLight, jostBlack;
};

Typeface::Ptr loadTypeface (const File& file)
{
    MemoryBlock data;

    if (! file.loadFileAsData (data))
    {
        std::cerr << "cannot read " << file.getFullPathName() << std::endl;
        std::exit (1);
    }

    return Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

Font makeFont (const Typeface::Ptr& typeface, float height, float extraKerning = 0.0f)
{
    Font font (typeface);
    font.setHeight (height);
    font.setExtraKerningFactor (extraKerning);
    return font;
}

// Letter-spaced text, centred on a point: the spacing after the last letter is not counted.
void drawSpacedText (Graphics& g, const String& text, const Font& font, Point<float> centre)
{
    GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    const auto trailing = font.getExtraKerningFactor() * font.getHeight();
    const auto bounds = glyphs.getBoundingBox (0, -1, true);
    const auto width = bounds.getWidth() - trailing;

    // Centre the capitals optically: on their cap height, not on the font's line box.
    const auto capHeight = font.getAscent() * 0.72f;
    glyphs.moveRangeOfGlyphs (0, -1, centre.x - width * 0.5f - bounds.getX(), centre.y + capHeight * 0.5f);
    glyphs.draw (g);
}

//==============================================================================
// Film grain: a triangular-distributed luminance offset of at most the given fraction, so that
// gradients never band. Transparent pixels stay transparent.
void addGrain (Image& image, float amount, int64 seed)
{
    Random random (seed);
    const Image::BitmapData pixels (image, Image::BitmapData::readWrite);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto noise = (random.nextFloat() + random.nextFloat() - 1.0f) * amount * 255.0f;
            const auto colour = pixels.getPixelColour (x, y);

            if (colour.getAlpha() == 0)
                continue;

            const auto shift = [noise] (uint8 channel)
            {
                return (uint8) jlimit (0, 255, roundToInt ((float) channel + noise));
            };

            pixels.setPixelColour (x, y, Colour (shift (colour.getRed()), shift (colour.getGreen()),
                                                 shift (colour.getBlue()), colour.getAlpha()));
        }
    }
}

Path circle (Point<float> centre, float radius)
{
    Path p;
    p.addEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
    return p;
}

Path ring (Point<float> centre, float outer, float inner)
{
    auto p = circle (centre, outer);
    p.addEllipse (centre.x - inner, centre.y - inner, inner * 2.0f, inner * 2.0f);
    p.setUsingNonZeroWinding (false);
    return p;
}

Point<float> polar (Point<float> centre, float radius, float angleFromTop)
{
    return centre.getPointOnCircumference (radius, angleFromTop);
}

// Shadows are blurred masks: drawn in editor units under the art's scale, their coarser mask is
// smoothed by the resampling, which a soft shadow does not mind.
void drawShadow (Graphics& g, const Path& shape, Colour colour, int radius, Point<int> offset)
{
    DropShadow (colour, radius, offset).drawForPath (g, shape);
}

// A shadow cast inside a shape from its upper edge, as into a recess lit from above.
void drawInnerShadow (Graphics& g, const Path& shape, Colour colour, int radius, Point<int> offset)
{
    Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (shape);

    Path outside;
    outside.addRectangle (shape.getBounds().expanded ((float) radius * 3.0f + 8.0f));
    outside.addPath (shape);
    outside.setUsingNonZeroWinding (false);

    drawShadow (g, outside, colour, radius, offset);
}

// A line that fades in from the ends, for edge highlights.
void strokeHighlight (Graphics& g, const Path& path, Colour colour, float thickness, float top, float fadeEnd)
{
    g.setGradientFill (ColourGradient (colour, 0.0f, top, colour.withAlpha (0.0f), 0.0f, fadeEnd, false));
    g.strokePath (path, PathStrokeType (thickness));
}

//==============================================================================
// Metal: a brushed grey lit from the upper left.
ColourGradient metalGradient (Point<float> centre, float radius, float brightness)
{
    const auto top = Colour (Palette::lightGrey).withMultipliedBrightness (brightness);
    const auto bottom = Colour (Palette::surfaceLight).withMultipliedBrightness (brightness);
    ColourGradient gradient (top, centre.x - radius * 0.7f, centre.y - radius * 0.9f,
                             bottom, centre.x + radius * 0.6f, centre.y + radius, false);
    gradient.addColour (0.45, Colour (Palette::surfaceLight).interpolatedWith (Colour (Palette::lightGrey), 0.55f).withMultipliedBrightness (brightness));
    return gradient;
}

void drawScrew (Graphics& g, Point<float> centre, float slotAngle)
{
    constexpr float radius = 4.2f;
    drawShadow (g, circle (centre, radius), Colours::black.withAlpha (0.55f), 3, { 0, 1 });

    g.setGradientFill (metalGradient (centre, radius, 0.85f));
    g.fillPath (circle (centre, radius));

    g.setColour (Colours::black.withAlpha (0.55f));
    g.strokePath (circle (centre, radius), PathStrokeType (0.5f));

    // A cross-head: two slots, each with a lit lower lip.
    for (auto angle : { slotAngle, slotAngle + pi * 0.5f })
    {
        const auto a = polar (centre, radius * 0.62f, angle);
        const auto b = polar (centre, radius * 0.62f, angle + pi);
        g.setColour (Colours::white.withAlpha (0.16f));
        g.drawLine (Line<float> (a, b).toFloat(), 1.1f);
        g.setColour (Colour (Palette::surfaceDarkest).withAlpha (0.9f));
        g.drawLine (Line<float> (a.translated (0.0f, -0.3f), b.translated (0.0f, -0.3f)), 1.0f);
    }
}

//==============================================================================
// The footswitch seen from above: a knurled nut and the round cap of the plunger. The pressed
// switch is drawn over the resting one, so both share the nut exactly and differ in the cap.
void drawFootswitch (Graphics& g, Point<float> centre, bool pressed)
{
    const auto nut = ring (centre, footswitchNutRadius, footswitchNutInnerRadius);

    if (! pressed)
        drawShadow (g, circle (centre, footswitchNutRadius), Colours::black.withAlpha (0.7f), 6, { 0, 3 });

    // The nut: bright metal with fine knurling all round.
    g.setGradientFill (metalGradient (centre, footswitchNutRadius, 0.92f));
    g.fillPath (nut);

    constexpr int teeth = 72;

    for (int i = 0; i < teeth; ++i)
    {
        const auto angle = 2.0f * pi * (float) i / (float) teeth;
        const auto lit = 0.5f + 0.5f * std::cos (angle + pi * 0.25f);
        g.setColour (Colours::black.withAlpha (0.22f + 0.18f * (1.0f - lit)));
        g.drawLine ({ polar (centre, footswitchNutInnerRadius + 2.2f, angle), polar (centre, footswitchNutRadius - 0.4f, angle) }, 0.45f);
        g.setColour (Colours::white.withAlpha (0.10f * lit));
        g.drawLine ({ polar (centre, footswitchNutInnerRadius + 2.2f, angle + 0.04f), polar (centre, footswitchNutRadius - 0.4f, angle + 0.04f) }, 0.3f);
    }

    // A smooth chamfer inside the knurling, and dark edges on both rims.
    const auto chamfer = ring (centre, footswitchNutInnerRadius + 2.0f, footswitchNutInnerRadius);
    g.setGradientFill (metalGradient (centre, footswitchNutInnerRadius, 1.0f));
    g.fillPath (chamfer);

    g.setColour (Colours::black.withAlpha (0.6f));
    g.strokePath (circle (centre, footswitchNutRadius), PathStrokeType (0.6f));
    g.setColour (Colours::black.withAlpha (0.35f));
    g.strokePath (circle (centre, footswitchNutInnerRadius + 2.0f), PathStrokeType (0.35f));

    // The bore the plunger moves in.
    g.setColour (Colour (Palette::surfaceDarkest).darker (0.6f));
    g.fillPath (circle (centre, footswitchNutInnerRadius));

    // The cap: a shallow dome. Pushed in, it sits lower, looks smaller and catches less light.
    const auto capRadius = pressed ? footswitchCapRadius - 0.9f : footswitchCapRadius;
    const auto brightness = pressed ? 0.72f : 1.0f;
    const auto capCentre = centre.translated (0.0f, pressed ? 0.4f : 0.0f);

    drawShadow (g, circle (capCentre, capRadius), Colours::black.withAlpha (pressed ? 0.5f : 0.8f),
                pressed ? 2 : 3, { 0, pressed ? 0 : 1 });

    ColourGradient dome (Colour (Palette::warmWhite).withMultipliedBrightness (brightness), capCentre.x - capRadius * 0.35f, capCentre.y - capRadius * 0.45f,
                         Colour (Palette::surfaceLight).withMultipliedBrightness (brightness * 0.9f), capCentre.x + capRadius * 0.2f, capCentre.y + capRadius * 1.1f, true);
    dome.addColour (0.55, Colour (Palette::surfaceLight).interpolatedWith (Colour (Palette::lightGrey), 0.45f).withMultipliedBrightness (brightness));
    g.setGradientFill (dome);
    g.fillPath (circle (capCentre, capRadius));

    // Concentric machining on the cap.
    for (float r = 2.0f; r < capRadius - 1.0f; r += 1.1f)
    {
        g.setColour (Colours::black.withAlpha (0.035f));
        g.strokePath (circle (capCentre, r), PathStrokeType (0.25f));
    }

    g.setColour (Colours::black.withAlpha (0.55f));
    g.strokePath (circle (capCentre, capRadius), PathStrokeType (0.5f));

    strokeHighlight (g, circle (capCentre, capRadius - 0.6f), Colours::white.withAlpha (pressed ? 0.18f : 0.4f), 0.5f,
                     capCentre.y - capRadius, capCentre.y);

    // The specular spot of the dome.
    const auto spot = capCentre.translated (-capRadius * 0.32f, -capRadius * 0.4f);
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (pressed ? 0.25f : 0.55f), spot.x, spot.y,
                                       Colours::white.withAlpha (0.0f), spot.x + capRadius * 0.55f, spot.y, true));
    g.fillPath (circle (spot, capRadius * 0.55f));
}

//==============================================================================
// The pedal knob, centred in a 160 x 160 image. It is rotated by the code, so its shading is
// rotationally even; only the pointer marks the angle.
Image drawKnobImage()
{
    constexpr int size = 160;
    Image image (Image::ARGB, size, size, true);
    Graphics g (image);
    g.setImageResamplingQuality (Graphics::highResamplingQuality);

    const Point<float> c (size * 0.5f, size * 0.5f);
    constexpr float skirt = knobRadius * 2.0f; // 66 px
    constexpr float capEdge = 50.0f;
    constexpr float face = 44.0f;

    // Even contact shadow, so rotating the image never moves it; the background adds the cast shadow.
    {
        ColourGradient contact (Colours::black.withAlpha (0.0f), c.x, c.y, Colours::transparentBlack, c.x + skirt + 12.0f, c.y, true);
        contact.addColour ((skirt - 6.0f) / (skirt + 12.0f), Colours::black.withAlpha (0.6f));
        contact.addColour ((skirt + 1.0f) / (skirt + 12.0f), Colours::black.withAlpha (0.35f));
        g.setGradientFill (contact);
        g.fillPath (ring (c, skirt + 12.0f, skirt - 6.0f));
    }

    // The skirt: a lighter ring that slopes away, ribbed at its edge.
    {
        ColourGradient slope (Colour (Palette::surfaceLight).brighter (0.15f), c.x, c.y, Colour (Palette::surfaceMid).darker (0.1f), c.x + skirt, c.y, true);
        slope.addColour (capEdge / skirt, Colour (Palette::surfaceLight).brighter (0.1f));
        g.setGradientFill (slope);
        g.fillPath (circle (c, skirt));

        constexpr int ribs = 60;

        for (int i = 0; i < ribs; ++i)
        {
            const auto angle = 2.0f * pi * (float) i / (float) ribs;
            g.setColour (Colours::black.withAlpha (0.32f));
            g.drawLine ({ polar (c, capEdge + 5.0f, angle), polar (c, skirt - 0.8f, angle) }, 1.3f);
            g.setColour (Colours::white.withAlpha (0.07f));
            g.drawLine ({ polar (c, capEdge + 5.0f, angle + pi / ribs), polar (c, skirt - 0.8f, angle + pi / ribs) }, 0.9f);
        }

        g.setColour (Colours::black.withAlpha (0.65f));
        g.strokePath (circle (c, skirt - 0.5f), PathStrokeType (1.0f));
        g.setColour (Colours::white.withAlpha (0.08f));
        g.strokePath (circle (c, skirt - 2.0f), PathStrokeType (1.0f));
    }

    // The body: a dark ribbed cylinder seen from above, then its flat top face.
    {
        drawShadow (g, circle (c, capEdge), Colours::black.withAlpha (0.7f), 8, { 0, 0 });

        Path ribbed;
        constexpr int flutes = 36;

        for (int i = 0; i <= flutes * 8; ++i)
        {
            const auto angle = 2.0f * pi * (float) i / (float) (flutes * 8);
            const auto r = capEdge - 1.4f * (0.5f - 0.5f * std::cos (angle * flutes));
            const auto p = polar (c, r, angle);

            if (i == 0)
                ribbed.startNewSubPath (p);
            else
                ribbed.lineTo (p);
        }

        ribbed.closeSubPath();

        ColourGradient body (Colour (Palette::surfaceDark).brighter (0.05f), c.x, c.y, Colour (Palette::surfaceDarkest), c.x + capEdge, c.y, true);
        body.addColour (face / capEdge, Colour (Palette::surfaceDark).darker (0.15f));
        g.setGradientFill (body);
        g.fillPath (ribbed);

        for (int i = 0; i < flutes; ++i)
        {
            const auto angle = 2.0f * pi * ((float) i + 0.5f) / (float) flutes;
            g.setColour (Colours::black.withAlpha (0.35f));
            g.drawLine ({ polar (c, face + 0.8f, angle), polar (c, capEdge - 1.0f, angle) }, 1.0f);
        }

        g.setColour (Colours::black.withAlpha (0.8f));
        g.strokePath (ribbed, PathStrokeType (1.0f));

        // Top face: satin, finely turned, with a soft bevel that catches light all round.
        ColourGradient top (Colour (Palette::surfaceDark).brighter (0.12f), c.x, c.y, Colour (Palette::surfaceDark), c.x + face, c.y, true);
        g.setGradientFill (top);
        g.fillPath (circle (c, face));

        for (float r = 3.0f; r < face - 1.0f; r += 1.6f)
        {
            g.setColour (Colours::white.withAlpha (((int) (r / 1.6f) % 2) == 0 ? 0.018f : 0.0f));
            g.strokePath (circle (c, r), PathStrokeType (0.8f));
        }

        g.setColour (Colours::white.withAlpha (0.13f));
        g.strokePath (circle (c, face - 0.8f), PathStrokeType (1.2f));
        g.setColour (Colours::black.withAlpha (0.55f));
        g.strokePath (circle (c, face + 0.6f), PathStrokeType (1.0f));
    }

    // The pointer: a straight light line from the centre to the rim at 12 o'clock, set into the
    // face with a hairline of shadow on both sides.
    {
        const Line<float> pointer (c, polar (c, skirt - 4.0f, 0.0f));
        g.setColour (Colours::black.withAlpha (0.55f));
        g.drawLine (pointer, 8.0f);
        g.setColour (Colour (Palette::lightGrey));
        Path line;
        line.startNewSubPath (pointer.getStart());
        line.lineTo (pointer.getEnd());
        g.strokePath (line, PathStrokeType (4.6f, PathStrokeType::curved, PathStrokeType::rounded));
        g.fillPath (circle (c, 3.4f));
    }

    addGrain (image, 0.01f, 0x4b4e4f42);
    return image;
}

//==============================================================================
// The lit LED: a red lens with a hot centre and a bloom that fades to nothing, in 128 x 128.
Image drawLedImage()
{
    constexpr int size = 128;
    Image image (Image::ARGB, size, size, true);
    Graphics g (image);

    const Point<float> c (size * 0.5f, size * 0.5f);
    const auto lens = ledLensRadius * artScale;

    // Bloom: a wide soft glow, then a tighter one around the lens.
    {
        ColourGradient bloom (Colour (Palette::meterRed).withAlpha (0.45f), c.x, c.y, Colour (Palette::meterRed).withAlpha (0.0f), c.x + size * 0.5f, c.y, true);
        bloom.addColour (0.3, Colour (Palette::meterRed).withAlpha (0.26f));
        bloom.addColour (0.5, Colour (Palette::meterRed).withAlpha (0.11f));
        bloom.addColour (0.75, Colour (Palette::meterRed).withAlpha (0.035f));
        g.setGradientFill (bloom);
        g.fillEllipse (image.getBounds().toFloat());
    }

    // The lens.
    {
        ColourGradient glow (Colour (0xffffd6d2), c.x, c.y - lens * 0.1f, Colour (Palette::meterRed).darker (0.7f), c.x, c.y + lens, true);
        glow.addColour (0.22, Colour (0xffff7a70));
        glow.addColour (0.5, Colour (Palette::meterRed).brighter (0.45f));
        glow.addColour (0.82, Colour (Palette::meterRed));
        g.setGradientFill (glow);
        g.fillPath (circle (c, lens));

        g.setColour (Colour (Palette::meterRed).darker (0.8f).withAlpha (0.9f));
        g.strokePath (circle (c, lens - 0.5f), PathStrokeType (1.0f));

        // A small reflection of the room light on the dome.
        const auto spot = c.translated (-lens * 0.35f, -lens * 0.42f);
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.75f), spot.x, spot.y,
                                           Colours::white.withAlpha (0.0f), spot.x + lens * 0.32f, spot.y, true));
        g.fillEllipse (spot.x - lens * 0.32f, spot.y - lens * 0.24f, lens * 0.64f, lens * 0.48f);
    }

    return image;
}

//==============================================================================
// The pressed footswitch, 96 x 96: the same nut as in the background, the cap pushed in.
Image drawToggleImage()
{
    const auto size = roundToInt (footswitchBox.getWidth() * artScale);
    Image image (Image::ARGB, size, size, true);
    Graphics g (image);
    g.addTransform (AffineTransform::scale (artScale));
    drawFootswitch (g, { footswitchBox.getWidth() * 0.5f, footswitchBox.getHeight() * 0.5f }, true);
    return image;
}

//==============================================================================
void drawChannel (Graphics& g)
{
    // Matte charcoal, a touch lighter where the light from above falls.
    g.setGradientFill (ColourGradient (Colour (Palette::surfaceDarkest).brighter (0.08f), 0.0f, topBar.getBottom(),
                                       Colour (Palette::surfaceDarkest).darker (0.25f), 0.0f, editorHeight, false));
    g.fillRect (0.0f, topBar.getBottom(), editorWidth, editorHeight - topBar.getBottom());

    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.045f), editorWidth * 0.5f, topBar.getBottom() + 40.0f,
                                       Colours::white.withAlpha (0.0f), editorWidth * 0.5f + 330.0f, topBar.getBottom() + 40.0f, true));
    g.fillRect (0.0f, topBar.getBottom(), editorWidth, editorHeight - topBar.getBottom());

    // Darker towards the sides and the foot.
    g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.0f), editorWidth * 0.5f, editorHeight * 0.45f,
                                       Colours::black.withAlpha (0.35f), -40.0f, editorHeight + 40.0f, true));
    g.fillRect (0.0f, topBar.getBottom(), editorWidth, editorHeight - topBar.getBottom());
}

void drawFaderWell (Graphics& g, Rectangle<float> area)
{
    constexpr float corner = 12.0f;
    Path well;
    well.addRoundedRectangle (area, corner);

    // A lit lip below the opening and a dark one above it make the slot read as cut in.
    Path lip;
    lip.addRoundedRectangle (area.expanded (1.0f), corner + 1.0f);
    g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.5f), 0.0f, area.getY(),
                                       Colours::white.withAlpha (0.07f), 0.0f, area.getBottom(), false));
    g.fillPath (lip);

    g.setGradientFill (ColourGradient (Colour (Palette::surfaceDarkest).darker (0.45f), 0.0f, area.getY(),
                                       Colour (Palette::surfaceDarkest).darker (0.3f), 0.0f, area.getBottom(), false));
    g.fillPath (well);

    drawInnerShadow (g, well, Colours::black.withAlpha (0.85f), 7, { 0, 3 });

    g.setColour (Colours::black.withAlpha (0.6f));
    g.strokePath (well, PathStrokeType (0.5f));
}

void drawTopBar (Graphics& g, const Fonts& fonts)
{
    g.setGradientFill (ColourGradient (Colour (Palette::surfaceDark).brighter (0.06f), 0.0f, 0.0f, Colour (Palette::surfaceDark).darker (0.12f), 0.0f, topBar.getBottom(), false));
    g.fillRect (topBar);

    // A soft sheen along the top edge.
    g.setColour (Colours::white.withAlpha (0.05f));
    g.fillRect (0.0f, 0.0f, editorWidth, 0.5f);

    // The hairline at the foot of the bar, with the bar's shadow on the channel below it.
    g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.45f), 0.0f, topBar.getBottom(),
                                       Colours::black.withAlpha (0.0f), 0.0f, topBar.getBottom() + 8.0f, false));
    g.fillRect (0.0f, topBar.getBottom(), editorWidth, 8.0f);
    g.setColour (Colour (Palette::surfaceLight));
    g.fillRect (0.0f, topBar.getBottom() - 1.0f, editorWidth, 0.5f);
    g.setColour (Colours::black.withAlpha (0.7f));
    g.fillRect (0.0f, topBar.getBottom() - 0.5f, editorWidth, 0.5f);

    g.setColour (Colour (Palette::lightGrey));
    drawSpacedText (g, "Orvanta", makeFont (fonts.montserratBold, 18.0f, 0.02f), makerHitbox.getCentre().translated (0.0f, -0.5f));
}

void drawKnobScale (Graphics& g, Point<float> centre)
{
    constexpr int ticks = 11;
    constexpr float inner = knobRadius + 3.0f;

    for (int i = 0; i < ticks; ++i)
    {
        const auto angle = knobStartAngle + (knobEndAngle - knobStartAngle) * (float) i / (float) (ticks - 1);
        const bool major = (i == 0 || i == ticks - 1 || i == ticks / 2);
        const auto outer = inner + (major ? 3.2f : 2.2f);
        g.setColour (Colour (Palette::warmWhite).withAlpha (major ? 0.75f : 0.4f));
        Path tick;
        tick.startNewSubPath (polar (centre, inner, angle));
        tick.lineTo (polar (centre, outer, angle));
        g.strokePath (tick, PathStrokeType (major ? 1.1f : 0.8f, PathStrokeType::curved, PathStrokeType::rounded));
    }
}

void drawLedHousing (Graphics& g, Point<float> centre)
{
    drawShadow (g, circle (centre, ledBezelRadius), Colours::black.withAlpha (0.6f), 4, { 0, 2 });

    // Chrome bezel with a dark seat for the lens.
    g.setGradientFill (metalGradient (centre, ledBezelRadius, 0.9f));
    g.fillPath (circle (centre, ledBezelRadius));
    g.setColour (Colours::black.withAlpha (0.55f));
    g.strokePath (circle (centre, ledBezelRadius), PathStrokeType (0.5f));

    ColourGradient seat (Colour (Palette::surfaceLight).darker (0.4f), centre.x, centre.y + ledBezelRadius, Colour (Palette::surfaceDarkest).darker (0.5f), centre.x, centre.y - ledBezelRadius, false);
    g.setGradientFill (seat);
    g.fillPath (circle (centre, ledLensRadius + 1.6f));

    // The unlit lens: deep red, nearly black, with the room light on its dome.
    ColourGradient lens (Colour (Palette::meterRed).darker (1.6f), centre.x, centre.y - 1.0f, Colour (0xff0c0304), centre.x, centre.y + ledLensRadius, true);
    g.setGradientFill (lens);
    g.fillPath (circle (centre, ledLensRadius));
    g.setColour (Colours::black.withAlpha (0.7f));
    g.strokePath (circle (centre, ledLensRadius), PathStrokeType (0.5f));

    const auto spot = centre.translated (-ledLensRadius * 0.35f, -ledLensRadius * 0.42f);
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.35f), spot.x, spot.y,
                                       Colours::white.withAlpha (0.0f), spot.x + ledLensRadius * 0.35f, spot.y, true));
    g.fillEllipse (spot.x - ledLensRadius * 0.35f, spot.y - ledLensRadius * 0.26f, ledLensRadius * 0.7f, ledLensRadius * 0.52f);
}

void drawPedal (Graphics& g, const Fonts& fonts)
{
    constexpr float corner = 18.0f;
    Path body;
    body.addRoundedRectangle (pedalBody, corner);

    drawShadow (g, body, Colours::black.withAlpha (0.75f), 22, { 0, 9 });
    drawShadow (g, body, Colours::black.withAlpha (0.5f), 4, { 0, 2 });

    // The enclosure: painted metal, lighter at the top.
    g.setGradientFill (ColourGradient (Colour (Palette::surfaceMid), 0.0f, pedalBody.getY(), Colour (Palette::surfaceDark), 0.0f, pedalBody.getBottom(), false));
    g.fillPath (body);

    // Light from above across the face.
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.06f), pedalBody.getCentreX(), pedalBody.getY(),
                                       Colours::white.withAlpha (0.0f), pedalBody.getCentreX(), pedalBody.getY() + 200.0f, false));
    g.fillPath (body);

    // Edges: a dark outline, a 1 px highlight along the top, a faint one down the sides.
    g.setColour (Colours::black.withAlpha (0.75f));
    g.strokePath (body, PathStrokeType (0.75f));

    Path inner;
    inner.addRoundedRectangle (pedalBody.reduced (0.75f), corner - 0.75f);
    strokeHighlight (g, inner, Colours::white.withAlpha (0.3f), 0.5f, pedalBody.getY(), pedalBody.getY() + corner + 6.0f);
    strokeHighlight (g, inner, Colours::white.withAlpha (0.06f), 0.5f, pedalBody.getY(), pedalBody.getBottom());

    // A face plate inset into the enclosure.
    Path plate;
    plate.addRoundedRectangle (pedalBody.reduced (7.0f), corner - 7.0f);
    g.setColour (Colours::black.withAlpha (0.28f));
    g.strokePath (plate, PathStrokeType (0.5f));
    Path plateLight;
    plateLight.addRoundedRectangle (pedalBody.reduced (7.5f).translated (0.0f, 0.5f), corner - 7.5f);
    g.setColour (Colours::white.withAlpha (0.05f));
    g.strokePath (plateLight, PathStrokeType (0.5f));

    const float screwInset = 14.0f;
    const Point<float> screws[] = {
        { pedalBody.getX() + screwInset, pedalBody.getY() + screwInset },
        { pedalBody.getRight() - screwInset, pedalBody.getY() + screwInset },
        { pedalBody.getX() + screwInset, pedalBody.getBottom() - screwInset },
        { pedalBody.getRight() - screwInset, pedalBody.getBottom() - screwInset },
    };
    const float slotAngles[] = { 0.35f, 1.1f, 0.8f, 0.15f };

    for (size_t i = 0; i < 4; ++i)
        drawScrew (g, screws[i], slotAngles[i]);

    // Knobs: a cast shadow each (the knob image carries none that would turn with it), a scale
    // and the caption above.
    const auto labelFont = makeFont (fonts.montserratBold, 11.0f, 0.16f);

    for (const auto& place : knobPlaces)
    {
        const auto centre = place.box.getCentre();
        drawShadow (g, circle (centre, knobRadius - 1.0f), Colours::black.withAlpha (0.7f), 7, { 0, 4 });
        drawKnobScale (g, centre);

        g.setColour (Colour (Palette::warmWhite));
        drawSpacedText (g, place.label, labelFont, { centre.x, place.box.getY() - 11.0f });
    }

    // The product name, with the accent underline.
    const Point<float> nameCentre (pedalBody.getCentreX(), 324.0f);
    g.setColour (Colour (Palette::lightGrey));
    drawSpacedText (g, "BRUNOLIX", makeFont (fonts.jostBlack, 30.0f, 0.04f), nameCentre);

    g.setColour (Colour (Palette::accent));
    g.fillRoundedRectangle (Rectangle<float> (56.0f, 1.5f).withCentre ({ nameCentre.x, 341.5f }), 0.75f);

    drawLedHousing (g, ledBox.getCentre());
    drawFootswitch (g, footswitchBox.getCentre(), false);
}

Image drawBackground (const Fonts& fonts)
{
    Image image (Image::ARGB, roundToInt (editorWidth * artScale), roundToInt (editorHeight * artScale), true);
    Graphics g (image);
    g.setImageResamplingQuality (Graphics::highResamplingQuality);
    g.addTransform (AffineTransform::scale (artScale));

    drawChannel (g);
    drawFaderWell (g, inputWell);
    drawFaderWell (g, outputWell);
    drawPedal (g, fonts);
    drawTopBar (g, fonts);

    addGrain (image, 0.014f, 0x52555645);
    return image;
}

//==============================================================================
void writePng (const Image& image, const File& file)
{
    file.deleteFile();
    FileOutputStream stream (file);
    PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
        std::exit (1);
    }

    std::cout << file.getFileName() << ": " << image.getWidth() << " x " << image.getHeight() << std::endl;
}

// The background with the images laid over it where the code draws them, optionally with the
// switch held.
Image composePreview (const Image& background, const Image& knob, const Image& led, const Image& toggle, bool held)
{
    Image preview (Image::ARGB, background.getWidth(), background.getHeight(), true);
    Graphics g (preview);
    g.setImageResamplingQuality (Graphics::highResamplingQuality);
    g.drawImageAt (background, 0, 0);

    const float angles[] = { 0.5f, 0.5f, 0.3f, 0.0f };
    size_t i = 0;

    for (const auto& place : knobPlaces)
    {
        const auto box = place.box * artScale;
        const auto angle = knobStartAngle + angles[i++] * (knobEndAngle - knobStartAngle);
        const auto scale = box.getWidth() / (float) knob.getWidth();
        g.drawImageTransformed (knob, AffineTransform::rotation (angle, knob.getWidth() * 0.5f, knob.getHeight() * 0.5f)
                                          .scaled (scale)
                                          .translated (box.getX(), box.getY()));
    }

    if (held)
        g.drawImage (toggle, footswitchBox * artScale);
    else
        g.drawImage (led, ledBox * artScale);

    return preview;
}

Image halfSize (const Image& image)
{
    return image.rescaled (image.getWidth() / 2, image.getHeight() / 2, Graphics::highResamplingQuality);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 3)
    {
        std::cerr << "usage: brunolix_image_generator <fonts folder> <images folder> [preview folder]" << std::endl;
        return 2;
    }

    const File fontsFolder (File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const File imagesFolder (File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    Fonts fonts;
    fonts.montserratBold = loadTypeface (fontsFolder.getChildFile ("MontserratBold.ttf"));
    fonts.montserratMedium = loadTypeface (fontsFolder.getChildFile ("MontserratMedium.ttf"));
    fonts.montserratLight = loadTypeface (fontsFolder.getChildFile ("MontserratLight.ttf"));
    fonts.jostBlack = loadTypeface (fontsFolder.getChildFile ("JostBlack.ttf"));

    const auto background = drawBackground (fonts);
    const auto knob = drawKnobImage();
    const auto led = drawLedImage();
    const auto toggle = drawToggleImage();

    writePng (background, imagesFolder.getChildFile ("RUVELLES_BG.png"));
    writePng (knob, imagesFolder.getChildFile ("TAV_RUVELLES_OD_KNOB.png"));
    writePng (led, imagesFolder.getChildFile ("BRU_RUVELLES_OD_LED.png"));
    writePng (toggle, imagesFolder.getChildFile ("TAV_RUVELLES_CMP_TOGGLE.png"));

    if (argc > 3)
    {
        const File previewFolder (File::getCurrentWorkingDirectory().getChildFile (argv[3]));
        previewFolder.createDirectory();

        const auto preview = composePreview (background, knob, led, toggle, false);
        writePng (preview, previewFolder.getChildFile ("preview-2x.png"));
        writePng (halfSize (preview), previewFolder.getChildFile ("preview-1x.png"));
        writePng (composePreview (background, knob, led, toggle, true), previewFolder.getChildFile ("preview-held-2x.png"));
    }

    return 0;
}
