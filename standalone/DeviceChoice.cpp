#include "standalone/DeviceChoice.h"

#include "standalone/AppSettings.h"

#include <memory>

namespace DeviceChoice
{
juce::String pickPreferredDevice (const juce::PropertySet& values)
{
    if (values.getXmlValue (AppSettings::audioSetupKey) != nullptr)
        return {};

    const std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());

    if (jack == nullptr)
        return {};

    jack->scanForDevices();
    const auto outputs = jack->getDeviceNames (false);
    const auto inputs = jack->getDeviceNames (true);

    // JUCE opens a device of the first type that has one by this name, inputs and outputs alike:
    // JACK's names are its clients' (the server's own is "system"), which no sound card shares.
    return outputs.isEmpty() ? inputs[0] : outputs[0];
}
} // namespace DeviceChoice
