#include <gtest/gtest.h>

#include "e2e/PluginFormats.h"
#include "e2e/XConnections.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

// Loads the built bundle of each format, as a DAW does (VST3 through JUCE's own hosting, LV2 through
// lilv), and checks what the host sees.
namespace
{
using namespace brunolix::test;

class PluginHost : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override { ASSERT_TRUE (isBuilt (GetParam())) << formatName (GetParam()) << " bundle not built"; }

    std::unique_ptr<juce::AudioPluginInstance> createInstance (bool prepare = false)
    {
        auto instance = loadPlugin (GetParam(), 48000.0, 512, prepare);
        EXPECT_NE (instance, nullptr);
        return instance;
    }
};

TEST_P (PluginHost, DescribesThePlugin)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto description = instance->getPluginDescription();

    EXPECT_EQ (description.name, "BRUNOLIX");
    EXPECT_EQ (description.manufacturerName, "Orvanta");
    EXPECT_EQ (description.version, BRUNOLIX_PLUGIN_VERSION);
    EXPECT_EQ (description.pluginFormatName, GetParam() == Format::vst3 ? "VST3" : "LV2");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Distortion")) << description.category;

    // VST3 names the kind of plug-in as well; LV2's class says it alone.
    if (GetParam() == Format::vst3)
        EXPECT_TRUE (description.category.contains ("Fx"));

    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_P (PluginHost, ExposesTheFifteenParametersInOrder)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const char* expected[] = { "Bypass", "Input", "Output", "Drive", "Tone", "Bite", "Level", "Limiter Mode",
                               "Channel Mode (ignored in mono)", "HPF", "LPF", "Filters Placement",
                               "Phase Flip", "Delay (ms)", "Global Mix" };

    const auto& params = instance->getParameters();
    ASSERT_EQ (params.size(), 15);

    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (params[i]->getName (100), expected[i]) << "parameter " << i;

    // The host's bypass is the pedal's own, so no second one is added.
    EXPECT_EQ (instance->getBypassParameter(), params[0]);

    // Defaults as the host reads them.
    EXPECT_EQ (params[3]->getText (params[3]->getValue(), 32), "5.00");
    EXPECT_EQ (params[7]->getText (params[7]->getValue(), 32), "Off");
    EXPECT_FLOAT_EQ (params[14]->getValue(), 1.0f);
}

// The LV2 plug-in's ports are stereo alone.
TEST (Vst3Host, AcceptsMonoAndStereoAndRefusesMismatches)
{
    auto instance = loadPlugin (48000.0, 512, false);
    ASSERT_NE (instance, nullptr);

    const auto layoutOf = [] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    };

    EXPECT_TRUE (instance->setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 1);
    EXPECT_TRUE (instance->setBusesLayout (layoutOf (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
}

TEST_P (PluginHost, ProcessesBlocks)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    constexpr int blockSize = 512;
    instance->prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 32; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * static_cast<float> (block * blockSize + i)));

        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }

    EXPECT_GT (buffer.getMagnitude (0, blockSize), 0.0f);
    instance->releaseResources();
}

TEST_P (PluginHost, OpensItsOwnFixedSizeWindowAndClosesItWithoutTouchingAParameter)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    std::vector<float> before;
    for (auto* p : instance->getParameters())
        before.push_back (p->getValue());

    ASSERT_TRUE (instance->hasEditor());

    for (int opening = 0; opening < 2; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        {
            // As a DAW does it: the editor goes into a window that is shown afterwards.
            juce::Component window;
            EXPECT_TRUE (putInHostWindow (window, *editor, 5000));
            settle (*instance);

            EXPECT_EQ (editor->getWidth(), 512);
            EXPECT_EQ (editor->getHeight(), 528);
            EXPECT_FALSE (editor->isResizable());

            window.removeChildComponent (editor.get());
        }

        editor.reset();
        settle (*instance);
    }

    const auto& params = instance->getParameters();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (params[(int) i]->getValue(), before[i]) << params[(int) i]->getName (100);

    instance->releaseResources();
}

// A host with no display (a render server, a console host) loads the plug-in: its JUCE must open no
// display either. It used to try :0, which may be another session's server, whose going away then
// ends the host.
TEST_P (PluginHost, OpensNoDisplayWhenTheHostHasNone)
{
    // The host's own JUCE has its display; the plug-in's reads DISPLAY as its message thread starts.
    juce::Desktop::getInstance().getDisplays();
    const juce::String display (std::getenv ("DISPLAY"));
    ::unsetenv ("DISPLAY");
    const auto attemptsBefore = xServerConnectionAttempts();

    auto instance = createInstance (true);
    ASSERT_NE (instance, nullptr);
    settle (*instance);
    instance.reset();

    EXPECT_EQ (xServerConnectionAttempts(), attemptsBefore) << "the plug-in tried to reach an X server";
    ::setenv ("DISPLAY", display.toRawUTF8(), 1);
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHost, ::testing::ValuesIn (everyFormat), FormatName());

class FirstRun : public ::testing::TestWithParam<Format>
{
};

TEST_P (FirstRun, InstallsTheFactoryPresetsIntoAnEmptyHomeAndStartsOnTheDefaults)
{
    // Each test process has a HOME of its own, so this is the first run the machine has seen,
    // unless another test in this process loaded the plug-in first; either way the result is the same.
    auto instance = loadPlugin (GetParam());
    ASSERT_NE (instance, nullptr);

    const auto factory = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("Orvanta/BRUNOLIX/Presets/Factory");
    const auto shipped = juce::File (BRUNOLIX_SOURCE_DIR).getChildFile ("resources/presets");

    const auto shippedPresets = shipped.findChildFiles (juce::File::findFiles, false, "*.orv");
    ASSERT_EQ (shippedPresets.size(), 10);

    for (const auto& preset : shippedPresets)
    {
        const auto installed = factory.getChildFile (preset.getFileName());
        ASSERT_TRUE (installed.existsAsFile()) << installed.getFullPathName();

        juce::MemoryBlock expected, actual;
        preset.loadFileAsData (expected);
        installed.loadFileAsData (actual);
        EXPECT_EQ (actual, expected) << preset.getFileName();
    }

    EXPECT_TRUE (factory.getSiblingFile ("User").isDirectory());
    EXPECT_EQ (factory.getChildFile ("Default.orv").getSize(), 687);

    for (auto* parameter : instance->getParameters())
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (64);
}

INSTANTIATE_TEST_SUITE_P (Formats, FirstRun, ::testing::ValuesIn (everyFormat), FormatName());
} // namespace
