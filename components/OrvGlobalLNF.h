#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Base look-and-feel of the plug-in's own look-and-feels: every font it is asked about resolves to one
    of the embedded typefaces, Montserrat Medium when nothing else fits.

    JUCE 7 asks only the default look-and-feel for typefaces, so fonts our code makes carry their
    typeface themselves (see the font makers); this mapping covers the fonts JUCE builds on its own. */
class OrvGlobalLNF : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
};
