#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Blocks straight into the plug-in's own audio call, VST3's IAudioProcessor::process or LV2's run(),
// as a DAW's audio thread makes it, with buffers, parameter changes, port values and atoms that this
// host owns and fills without a heap call or a lock. What the plug-in does in that call can then be
// measured alone: its heap calls, the locks it takes, its cost. JUCE's hosting only prepares the
// instance.
namespace brunolix::test
{
class DirectBlocks
{
public:
    struct Automation
    {
        bool parameters = false;   // a new value for every parameter, the bypass among them, in every block
        bool hostMessages = false; // LV2: a time:Position and patch:Set messages of every kind no plug-in port takes
    };

    /** Nullptr when the instance is of neither format. The instance must be prepared for the rate
        and block size. */
    static std::unique_ptr<DirectBlocks> open (juce::AudioPluginInstance&, double sampleRate, int blockSize);

    virtual ~DirectBlocks() = default;

    /** The host's work for the given block: its input (a sine, a little apart per channel) and its
        automation. */
    virtual void prepare (int block, const Automation&) = 0;

    /** The plug-in's audio call alone; false when the plug-in reports a failure. */
    virtual bool process() = 0;

    /** What the last block gave out. */
    virtual const float* output (int channel) const = 0;

protected:
    DirectBlocks (double rate, int size) : sampleRate (rate), blockSize (size) {}

    /** The automated normalised value of a parameter in a block, as a DAW's automation moves it. */
    static double automatedValue (int block, size_t parameter) { return std::fmod (0.1 + 0.37 * block + 0.11 * (double) parameter, 1.0); }

    static float inputSample (int block, int sample, int channel, int blockSize)
    {
        return 0.25f * std::sin (0.05f * (float) (block * blockSize + sample) + (float) channel);
    }

    const double sampleRate;
    const int blockSize;
};
} // namespace brunolix::test
