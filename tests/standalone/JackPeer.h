#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <jack/jack.h>
#include <string>

namespace brunolix::test::app
{
/** The tests' own JACK clients around the app: one feeds a known signal into the app's inputs, the
    other records the app's outputs. Two clients, so that the graph runs feeder, app, recorder in one
    cycle, with no loop for JACK to break by a cycle's delay. Both start at the same cycle, chosen
    by the feeder once armed; everything they touch on JACK's thread is allocated beforehand. */
class JackPeer
{
public:
    /** Connects to the named server; the signal is what the feeder plays, the recorder keeps as many
        samples per channel. */
    JackPeer (const std::string& serverName, const juce::AudioBuffer<float>& signal, int samplesToRecord);
    ~JackPeer();

    bool isConnected() const noexcept { return feeder != nullptr && recorder != nullptr; }

    /** Waits for the app's ports, then connects them to ours; true when all four connections stand. */
    bool connectToApp();

    /** Starts feeding and recording at the first cycle that is at least this many frames after the
        next one. */
    void start (int framesFromNow = 0) noexcept
    {
        delayFrames.store (framesFromNow);
        armed.store (true);
    }

    /** Waits until the recording is full. */
    bool waitUntilRecorded();

    const juce::AudioBuffer<float>& getRecording() const noexcept { return recording; }

    /** Closes both clients, which a server stopped later then no longer holds. */
    void close();

private:
    static int feed (jack_nframes_t frames, void* self);
    static int record (jack_nframes_t frames, void* self);

    jack_client_t* feeder = nullptr;
    jack_client_t* recorder = nullptr;
    jack_port_t* feedPorts[2] {};
    jack_port_t* recordPorts[2] {};
    std::string server;

    juce::AudioBuffer<float> signal, recording;
    std::atomic<bool> armed { false };
    std::atomic<int> delayFrames { 0 };
    // The first frame of the cycle in which both start; -1 until the feeder picks it.
    std::atomic<juce::int64> startFrame { -1 };
    std::atomic<int> recorded { 0 };
};
} // namespace brunolix::test::app
