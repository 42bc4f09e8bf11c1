#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdlib>

namespace brunolix::test::app
{
/** An audio device of the test's own inside JUCE's device manager: it opens at once and hands its
    callback to whoever drives it, so that the app's whole audio path (the device manager, JUCE's
    StandalonePluginHolder with its input mute, the processor player and the plug-in) runs on a thread
    of the test's choosing, block by block. */
class CallbackDevice : public juce::AudioIODevice
{
public:
    CallbackDevice (double rate, int block) : juce::AudioIODevice ("Test device", "Test"), sampleRate (rate), blockSize (block) {}

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return { "Left", "Right" }; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double, int) override
    {
        inputs = ins;
        outputs = outs;
        opened = true;
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);

        callback = newCallback;
    }

    void stop() override
    {
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** One block through the app's audio path, as the device's own thread would run it. */
    void runBlock (const float* const* in, float* const* out)
    {
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (in, 2, out, 2, blockSize, {});
    }

private:
    double sampleRate;
    int blockSize;
    juce::BigInteger inputs, outputs;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class CallbackDeviceType : public juce::AudioIODeviceType
{
public:
    CallbackDeviceType (double rate, int block) : juce::AudioIODeviceType ("Test"), sampleRate (rate), blockSize (block) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Test device" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        lastDevice = new CallbackDevice (sampleRate, blockSize);
        return lastDevice;
    }

    CallbackDevice* lastDevice = nullptr;

private:
    double sampleRate;
    int blockSize;
};

/** JUCE's StandalonePluginHolder playing the plug-in on the device above. It must find no device of
    its own first: no JACK server by the name it is given, no ALSA device in an empty configuration. */
struct HolderOnCallbackDevice
{
    HolderOnCallbackDevice (double rate, int block)
    {
        ::setenv ("JACK_DEFAULT_SERVER", "brunolix-no-server", 1);
        ::setenv ("ALSA_CONFIG_PATH", "/dev/null", 1);

        holder = std::make_unique<juce::StandalonePluginHolder> (nullptr, false);
        auto type = std::make_unique<CallbackDeviceType> (rate, block);
        deviceType = type.get();
        holder->deviceManager.addAudioDeviceType (std::move (type));
        holder->deviceManager.setCurrentAudioDeviceType ("Test", true);
    }

    CallbackDevice* device() const { return deviceType->lastDevice; }

    std::unique_ptr<juce::StandalonePluginHolder> holder;
    CallbackDeviceType* deviceType = nullptr;
};
} // namespace brunolix::test::app
