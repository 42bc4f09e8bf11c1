#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Small reads that several parts of the editor share. */
namespace EditorHelpers
{
/** A parameter's normalised value counts as on above one half; a missing parameter is off. */
inline bool isOn (const juce::RangedAudioParameter* parameter)
{
    return parameter != nullptr && parameter->getValue() > 0.5f;
}

/** Channel counts of the processor's first input and output bus; 0 for a bus it does not have. */
struct MainBusChannels
{
    int in = 0, out = 0;
};

inline MainBusChannels mainBusChannels (const juce::AudioProcessor& processor)
{
    const auto layout = processor.getBusesLayout();
    return { layout.inputBuses.isEmpty() ? 0 : layout.inputBuses.getReference (0).size(),
             layout.outputBuses.isEmpty() ? 0 : layout.outputBuses.getReference (0).size() };
}
} // namespace EditorHelpers
