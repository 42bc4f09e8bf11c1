#pragma once

#include <juce_graphics/juce_graphics.h>

namespace brunolix::test
{
/** Writes a rendered image as build/tests/paint-output/<name>.png, for people to look at.
    Returns false when the file could not be written. */
bool writePng (const juce::Image& image, const juce::String& name);
} // namespace brunolix::test
