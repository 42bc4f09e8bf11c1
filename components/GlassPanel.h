#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <tuple>

/** The look of one glass panel: two soft drop shadows, a translucent gradient body, a sheen over its
    upper part, a shade over its lower part and a thin outline. */
struct PanelStyle
{
    juce::Colour shadow1Colour;
    int shadow1Blur = 52;
    float shadow1Spread = 8.0f;
    float shadow1OffsetY = 16.0f;

    juce::Colour shadow2Colour;
    int shadow2Blur = 28;
    float shadow2Spread = 2.0f;
    float shadow2OffsetY = 3.0f;

    juce::Colour fillTop;
    juce::Colour fillBottom;
    juce::Colour outline;
    juce::Colour sheen;
    juce::Colour shade;

    float cornerRadius = 18.0f;
    float outlineThickness = 1.0f;
};

/** The near-black glass of the info panel and the dialogs. */
PanelStyle makeDefaultPanelStyle();

/** Glass tinted by a colour, for the preset call-out. */
PanelStyle makeCalloutPanelStyle (juce::Colour tint);

/** Paints one panel into `area`; everything, shadows included, is clipped to the panel's rounded shape. */
void paintGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, const PanelStyle& style);

//==============================================================================
/** Identifies one blurred shadow image. Corner radii are compared in hundredths of a pixel. */
struct ShadowCacheKey
{
    int width = 1;
    int height = 1;
    int cornerKey = 0;
    int blurRadius = 2;
    int argb = 0;

    bool operator< (const ShadowCacheKey& other) const noexcept
    {
        return std::tie (width, height, cornerKey, blurRadius, argb)
             < std::tie (other.width, other.height, other.cornerKey, other.blurRadius, other.argb);
    }
};

/** Draws the blurred shadow of `area` grown by `spread` and moved down by `offsetY`; a transparent
    colour draws nothing and caches nothing. */
void drawCachedShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, juce::Colour colour,
                       int blurRadius, float spread, float offsetY);

/** The blurred image of a w x h rounded rectangle, rendered once per process and kept until it ends; the
    image has a margin of max(6, 2 x blur + 6) pixels on every side. */
const juce::Image& getCachedShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius);

/** Renders and blurs a new shadow image, bypassing the cache. */
juce::Image renderShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius);

/** The key the cache files a shadow under. */
ShadowCacheKey makeShadowCacheKey (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius);

/** For inspection: the number of cached images, and the image cached under a key (null when none). */
std::size_t getShadowCacheEntryCount();
const juce::Image* findCachedShadowImage (const ShadowCacheKey& key);

//==============================================================================
/*  Stack Blur, in place: every byte of a pixel is blurred on its own, premultiplied data as stored.
    The radius is limited to 254 (the stack's size); below 1 nothing happens. Each member expects its
    own pixel format and leaves images of any other format alone. */
void stackBlurSingleChannel (juce::Image& image, int radius);
void stackBlurRGB (juce::Image& image, int radius);
void stackBlurARGB (juce::Image& image, int radius);
