/*
 * Every typeface request resolves through the embedded-font lookup.
 */
#include "components/OrvGlobalLNF.h"

#include "components/EmbeddedFonts.h"

juce::Typeface::Ptr OrvGlobalLNF::getTypefaceForFont (const juce::Font& font)
{
    return findEmbeddedTypefaceOrMedium (font);
}
