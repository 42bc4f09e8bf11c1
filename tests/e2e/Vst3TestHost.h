#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/MessageLoop.h"

#include <cstdlib>
#include <memory>

// Loading the built bundle the way a DAW does, shared by the end-to-end tests.
namespace brunolix::test
{
/** The built BRUNOLIX.vst3: the build passes the folder of its shared object
    (BRUNOLIX.vst3/Contents/<arch>); without it, the installed copy in ~/.vst3. */
inline juce::File findBundle()
{
    if (const auto* dir = std::getenv ("BRUNOLIX_VST3_BINARY_DIR"))
    {
        for (auto folder = juce::File (juce::String (dir)); folder.getParentDirectory() != folder;
             folder = folder.getParentDirectory())
            if (folder.getFileExtension() == ".vst3")
                return folder;

        return {};
    }

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/BRUNOLIX.vst3");
}

inline std::unique_ptr<juce::PluginDescription> describeBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, findBundle().getFullPathName());

    if (types.size() != 1)
        return {};

    return std::make_unique<juce::PluginDescription> (*types[0]);
}

/** A new instance of the bundle, prepared for the given rate and block size when asked to. */
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate = 48000.0, int blockSize = 512,
                                                              bool prepare = true)
{
    const auto description = describeBundle();

    if (description == nullptr)
        return {};

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);

    if (instance != nullptr && prepare)
        instance->prepareToPlay (sampleRate, blockSize);

    return instance;
}

/** Runs blocks and the message loop, so that parameter changes travel between the host's cache,
    the controller and the processor. */
inline void settle (juce::AudioPluginInstance& instance, int blockSize = 512)
{
    for (int i = 0; i < 2; ++i)
    {
        juce::AudioBuffer<float> buffer (instance.getMainBusNumOutputChannels(), blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
        pumpMessages (30);
    }
}

/** Puts the plug-in's window into a host window at the screen's top left and shows that, as a Linux
    DAW embeds it; returns whether it shows within the time. */
inline bool putInHostWindow (juce::Component& hostWindow, juce::AudioProcessorEditor& editor, int waitMs = 3000)
{
    hostWindow.addAndMakeVisible (editor);
    hostWindow.setBounds (0, 0, editor.getWidth(), editor.getHeight());
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);
    return pumpMessagesUntil ([&editor] { return editor.isShowing(); }, waitMs);
}

/** Shows the plug-in's window inside a host window, and lets the instance settle once it is showing. */
inline void showInHostWindow (juce::Component& hostWindow, juce::AudioProcessorEditor& editor,
                              juce::AudioPluginInstance& instance, int blockSize = 512, int waitMs = 3000)
{
    putInHostWindow (hostWindow, editor, waitMs);
    settle (instance, blockSize);
    pumpMessages (300);
}

/** The state the host would store for the instance. */
inline juce::MemoryBlock hostState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}

/** The plug-in's own bytes inside the host's wrapper (followed by JUCE's trailer). */
inline juce::MemoryBlock componentState (const juce::MemoryBlock& hostBlob)
{
    juce::MemoryBlock component;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize()))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}
} // namespace brunolix::test
