#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** Which audio device the app opens. JUCE lists ALSA before JACK and opens the first type that has
    a device, so any sound card would win over a running JACK server, which on a desktop that runs one
    holds the card already. Here a running server wins, unless the settings keep a setup that the user
    chose: JUCE saves the audio setup only once the user has changed it in the audio settings, and
    opens that setup again. With no server, JUCE's own choice (ALSA) stands. */
namespace DeviceChoice
{
inline constexpr const char* jackTypeName = "JACK";

/** The name to hand StandalonePluginHolder as its preferred device: JACK's first device when a
    server runs and no chosen setup is saved; else empty, for JUCE's own choice. */
juce::String pickPreferredDevice (const juce::PropertySet& values);
} // namespace DeviceChoice
