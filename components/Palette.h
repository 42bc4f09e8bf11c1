#pragma once

#include <juce_core/juce_core.h>

/** The product's own colours as 32-bit ARGB values, for every widget and the editor; a colour that
    only one widget draws stays beside that widget. Make a `juce::Colour` of one where it is drawn. */
namespace Palette
{
// Surfaces, darkest first
inline constexpr juce::uint32 surfaceDarkest = 0xFF1C1C1C;
inline constexpr juce::uint32 surfaceDark = 0xFF2D2D2D;
inline constexpr juce::uint32 surfaceMid = 0xFF383838;
inline constexpr juce::uint32 surfaceLight = 0xFF4C4C4C;

// Light text and marks
inline constexpr juce::uint32 lightGrey = 0xFFE6E7E8;
inline constexpr juce::uint32 warmWhite = 0xFFF2F0E9;

/** Used sparingly: an active toggle, the caret and the text selection. */
inline constexpr juce::uint32 accent = 0xFFD368AC;

/** The top of a level meter's bar. */
inline constexpr juce::uint32 meterRed = 0xFFC01C2C;

/** Muted text, and the tint of a hovered list row. */
inline constexpr juce::uint32 midGrey = 0xFF8E8E8E;

/** The thumb of a scroll bar: half-transparent white. */
inline constexpr juce::uint32 scrollThumb = 0x80FFFFFF;
} // namespace Palette
