#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

/** Every rectangle of the editor's window, in pixels. Children of the editor are in editor
    coordinates, children of the two panels in the coordinates of their panel. */
namespace EditorLayout
{
struct Box
{
    int x, y, w, h;

    juce::Rectangle<int> toRectangle() const noexcept { return { x, y, w, h }; }
};

// Top bar
inline constexpr Box previousPreset { 136, 15, 32, 34 };
inline constexpr Box nextPreset { 344, 15, 32, 34 };
inline constexpr Box presetDisplay { 168, 15, 176, 34 };
inline constexpr Box slotA { 382, 15, 34, 34 };
inline constexpr Box slotB { 422, 15, 34, 34 };
inline constexpr Box advancedToggle { 462, 15, 34, 34 };
inline constexpr Box panelToggleHitbox { 16, 0, 128, 64 };

// The pedal
inline constexpr Box driveKnob { 160, 112, 80, 80 };
inline constexpr Box levelKnob { 272, 112, 80, 80 };
inline constexpr Box toneKnob { 160, 224, 80, 80 };
inline constexpr Box biteKnob { 272, 224, 80, 80 };
inline constexpr Box bypassSwitch { 232, 416, 48, 48 };
inline constexpr Box bypassLed { 224, 352, 64, 64 };

// The channel: each fader is centred on its meter, its thumb reaching the meter's ends, with room
// for the readout below.
inline constexpr Box inputMeter { 64, 176, 8, 176 };
inline constexpr Box outputMeter { 440, 176, 8, 176 };
inline constexpr int faderWidth = 60;
inline constexpr int faderReadoutHeight = 60;
inline constexpr int faderThumbSize = 16;
inline constexpr int faderThumbRadius = std::max (2, (faderThumbSize * 3 + 2) / 4 + 2); // round (16 x 0.75) + 2

constexpr Box faderAround (Box meter) noexcept
{
    return { meter.x - (faderWidth - meter.w) / 2,
             meter.y - faderThumbRadius,
             faderWidth,
             meter.h + faderThumbRadius + std::max (faderThumbRadius, faderThumbSize) + faderReadoutHeight };
}

inline constexpr Box inputSlider = faderAround (inputMeter);
inline constexpr Box outputSlider = faderAround (outputMeter);

// Panels and the veil below the top bar
inline constexpr Box infoPanel { 8, 72, 240, 288 };
inline constexpr Box advancedPanel { 256, 72, 240, 344 };
inline constexpr int topBarHeight = 64;

/** The veil covers everything below the top bar, never with a negative height. */
inline juce::Rectangle<int> bypassDimOverlay (int editorWidth, int editorHeight) noexcept
{
    return { 0, topBarHeight, editorWidth, std::max (editorHeight - topBarHeight, 0) };
}

// Inside the info panel
inline constexpr Box manualButton { 56, 152, 128, 32 };
inline constexpr Box websiteButton { 56, 192, 128, 32 };
inline constexpr Box shortcutsButton { 56, 232, 128, 32 };

// Inside the advanced panel
inline constexpr Box channelModeButton { 56, 24, 128, 32 };
inline constexpr Box limiterModeButton { 56, 64, 128, 32 };
inline constexpr Box polarityButton { 56, 104, 60, 32 };
inline constexpr Box msDelayControl { 124, 104, 60, 32 };
inline constexpr Box filterPlacementButton { 56, 144, 128, 32 };
inline constexpr Box hpfKnob { 16, 200, 64, 64 };
inline constexpr Box mixKnob { 88, 200, 64, 64 };
inline constexpr Box lpfKnob { 160, 200, 64, 64 };
inline constexpr Box hpfOverlay { 16, 272, 64, 16 };
inline constexpr Box mixOverlay { 88, 272, 64, 16 };
inline constexpr Box lpfOverlay { 160, 272, 64, 16 };
inline constexpr Box versionLabel { 16, 304, 208, 16 };
} // namespace EditorLayout
