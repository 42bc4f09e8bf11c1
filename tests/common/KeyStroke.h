#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brunolix::test
{
/** A key press as a table row holds it. GoogleTest keeps its tables until the process ends, after
    JUCE's leak detector has counted what is left, so rows hold no juce::KeyPress. */
struct KeyStroke
{
    int keyCode = 0;
    juce::ModifierKeys modifiers {};
    juce::juce_wchar character = 0;

    operator juce::KeyPress() const { return juce::KeyPress (keyCode, modifiers, character); }
};

/** The stroke that types `c`: the key code is the character's upper case, as JUCE reports it. */
inline KeyStroke charStroke (char c, juce::ModifierKeys modifiers = {})
{
    return { (int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) c), modifiers, (juce::juce_wchar) c };
}
} // namespace brunolix::test
