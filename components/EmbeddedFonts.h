#pragma once

#include <juce_graphics/juce_graphics.h>

#include "components/FontOptions.h"

/*  The four typefaces that the plug-in carries inside itself. They are parsed on first use and shared
    by reference until JUCE shuts down; the getters may be called from any thread.
    A getter answers null only when its font data cannot be turned into a typeface.
*/
juce::Typeface::Ptr getMontserratMediumTypeface();
juce::Typeface::Ptr getMontserratBoldTypeface();
juce::Typeface::Ptr getMontserratLightTypeface();
juce::Typeface::Ptr getJostBlackTypeface();

/** The stored pointers themselves, for callers that only look and want no new reference. */
const juce::Typeface::Ptr& getMontserratMediumTypefaceRef();
const juce::Typeface::Ptr& getMontserratBoldTypefaceRef();
const juce::Typeface::Ptr& getMontserratLightTypefaceRef();
const juce::Typeface::Ptr& getJostBlackTypefaceRef();

/** Parses font-file bytes; null for missing or unreadable data. */
juce::Typeface::Ptr createTypefaceFromMemory (const void* data, int sizeInBytes);

/** Makes all four typefaces now, so that the first text laid out in a paint routine does not pay for parsing. */
void preloadEmbeddedTypefaces();

/** "Montserrat". */
const juce::String& getMontserratFamilyName();

/** The embedded typeface a font should draw in, chosen by its typeface name (and boldness):
    names holding "montserrat" get Light when they also hold "light", else Bold for a bold font, else
    Medium; names holding "jost" get Jost Black; every other name gets Montserrat Medium. */
juce::Typeface::Ptr findEmbeddedTypefaceFor (const juce::Font& font);

/** What the plug-in's look-and-feels answer for a font: findEmbeddedTypefaceFor, or Montserrat Medium
    when the typeface it chooses could not be made. */
juce::Typeface::Ptr findEmbeddedTypefaceOrMedium (const juce::Font& font);

/*  Font makers. Each description carries its embedded typeface, so the font draws in it wherever it is
    used; pass the height in pixels. */
juce::FontOptions makeMontserratMediumFont (float height);
/** As makeMontserratMediumFont, with font fallback asked for (for user-typed names such as presets). */
juce::FontOptions makeMontserratMediumFallbackFont (float height);
juce::FontOptions makeMontserratBoldFont (float height);
