/*
 * Connects the tests' two JACK clients to a named server without launching one, registers a stereo
 * port pair on each, and installs the feed and record callbacks. Once start arms the peer, the
 * feeder's callback picks one start frame, and both callbacks index the signal and the recording
 * by the cycle's frame time minus that frame. The recorder publishes how many samples it has
 * filled, which waitUntilRecorded polls. Closing happens on a separate thread so that a stuck
 * server cannot hang the test.
 */
#include "tests/standalone/JackPeer.h"

#include "tests/standalone/AppHarness.h"

#include <array>
#include <cerrno>
#include <memory>
#include <thread>
#include <utility>

namespace brunolix::test::app
{
namespace
{
jack_client_t* openClient (const char* name, const std::string& server)
{
    jack_status_t status {};
    // JackNoStartServer makes the open fail, returning null, when no server of that name runs; the
    // status is not inspected.
    return jack_client_open (name, (jack_options_t) (JackNoStartServer | JackServerName), &status, server.c_str());
}

constexpr const char* appInputs[] = { "BRUNOLIX:in_1", "BRUNOLIX:in_2" };
constexpr const char* appOutputs[] = { "BRUNOLIX:out_1", "BRUNOLIX:out_2" };
} // namespace

JackPeer::JackPeer (const std::string& serverName, const juce::AudioBuffer<float>& signalToFeed, int samplesToRecord)
    : server (serverName), signal (signalToFeed), recording (2, samplesToRecord)
{
    recording.clear();
    feeder = openClient ("brunolix-feeder", server);
    recorder = openClient ("brunolix-recorder", server);

    // If either client failed, no ports or callbacks are set up, and connectToApp then returns
    // false.
    if (! isConnected())
        return;

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto suffix = std::to_string (channel + 1);
        feedPorts[channel] = jack_port_register (feeder, ("out_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                                 JackPortIsOutput, 0);
        recordPorts[channel] = jack_port_register (recorder, ("in_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                                   JackPortIsInput, 0);
    }

    jack_set_process_callback (feeder, feed, this);
    jack_set_process_callback (recorder, record, this);
    jack_activate (feeder);
    jack_activate (recorder);
}

JackPeer::~JackPeer() { close(); }

void JackPeer::close()
{
    // A server in trouble (the case has failed by then) can keep libjack's calls waiting for ever: the
    // clients are closed on a thread of their own, and left behind after the bound, to end with the
    // process.
    auto done = std::make_shared<std::atomic<bool>> (false);
    // The client handles are copied into the lambda, so a detached thread never reads this object
    // after it is gone.
    std::thread closing ([clients = std::array { feeder, recorder }, done] {
        for (auto* client : clients)
        {
            if (client != nullptr)
            {
                jack_deactivate (client);
                jack_client_close (client);
            }
        }

        done->store (true);
    });

    // Nulling the handles at once makes a second close, such as the destructor's after an explicit
    // call, start a thread that does nothing.
    feeder = recorder = nullptr;

    if (waitUntil ([&] { return done->load(); }))
        closing.join();
    else
        closing.detach();
}

bool JackPeer::connectToApp()
{
    if (! isConnected())
        return false;

    // The app registers its ports before it activates its client, and JACK connects only active
    // clients' ports: so each connection is tried until it stands.
    return waitUntil ([this] {
        bool connected = true;

        for (int channel = 0; channel < 2; ++channel)
        {
            for (const auto& [from, to] : { std::pair { jack_port_name (feedPorts[channel]), appInputs[channel] },
                                            std::pair { appOutputs[channel], jack_port_name (recordPorts[channel]) } })
            {
                // One client can connect any two ports on the server, so the feeder also links the
                // app's outputs to the recorder.
                const auto result = jack_connect (feeder, from, to);
                // EEXIST counts as standing, so a retry after a partly successful round still
                // succeeds.
                connected = connected && (result == 0 || result == EEXIST);
            }
        }

        return connected;
    });
}

bool JackPeer::waitUntilRecorded()
{
    return waitUntil ([this] { return recorded.load() >= recording.getNumSamples(); });
}

int JackPeer::feed (jack_nframes_t frames, void* self)
{
    auto& peer = *static_cast<JackPeer*> (self);
    const auto cycleStart = (juce::int64) jack_last_frame_time (peer.feeder);

    // A whole number of cycles on from this one's start, so that the signal starts with a cycle.
    if (peer.armed.load() && peer.startFrame.load() < 0)
        peer.startFrame.store (cycleStart + ((juce::int64) peer.delayFrames.load() + frames - 1) / frames * frames);

    const auto start = peer.startFrame.load();

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (peer.feedPorts[channel], frames));

        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            // Until a start frame exists, every sample is silence.
            const auto index = start < 0 ? -1 : cycleStart + (juce::int64) i - start;
            out[i] = index >= 0 && index < peer.signal.getNumSamples() ? peer.signal.getSample (channel, (int) index)
                                                                       : 0.0f;
        }
    }

    return 0;
}

int JackPeer::record (jack_nframes_t frames, void* self)
{
    auto& peer = *static_cast<JackPeer*> (self);
    const auto start = peer.startFrame.load();

    // The recorder keeps nothing until the feeder has chosen the shared start frame.
    if (start < 0)
        return 0;

    const auto cycleStart = (juce::int64) jack_last_frame_time (peer.recorder);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (peer.recordPorts[channel], frames));

        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            const auto index = cycleStart + (juce::int64) i - start;

            // Frames before the start, or past the recording's end, are skipped.
            if (index >= 0 && index < peer.recording.getNumSamples())
                peer.recording.setSample (channel, (int) index, in[i]);
        }
    }

    // Frames covered so far, capped at the recording's length: with start 1000, cycleStart 1064
    // and 64 frames, 128.
    peer.recorded.store ((int) juce::jmin ((juce::int64) peer.recording.getNumSamples(),
                                           cycleStart + (juce::int64) frames - start));
    return 0;
}
} // namespace brunolix::test::app
