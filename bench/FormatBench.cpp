// Times the LV2 plug-in's run() beside the VST3 plug-in's process call, both built from this
// project and loaded as hosts load them (the LV2 through lilv, the VST3 through JUCE's hosting), in
// stereo at 48 kHz in 512-sample blocks: with nothing moving, and with every parameter automated in
// every block (LV2: every control port moved, the enabled port among them; VST3: a parameter change
// for every parameter). Only the plug-in's own call is timed (e2e/DirectBlocks.h), on this thread's
// CPU clock; each round times both, in turn, and the table gives the median LV2/VST3 ratio of the
// rounds with its spread, so that the machine's load, which moves both alike, drops out.
//
// Usage: brunolix_format_bench [blocks per measurement, default 2000] [rounds, default 15]
// Needs a display (the plug-ins start their message threads): xvfb-run -a.

#include "CpuClock.h"
#include "e2e/DirectBlocks.h"
#include "e2e/Lv2TestHost.h"
#include "e2e/Vst3TestHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using namespace brunolix::test;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int warmUpBlocks = 200;

struct Plugin
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<DirectBlocks> blocks;
    int next = 0;

    /** CPU seconds the plug-in's own calls took over the given number of blocks; the host's work for
        each block (input, automation) is left out. */
    double time (int count, const DirectBlocks::Automation& automation)
    {
        auto total = 0.0;

        for (int i = 0; i < count; ++i)
        {
            blocks->prepare (next++, automation);
            const auto start = cpuSeconds();
            blocks->process();
            total += cpuSeconds() - start;
        }

        return total;
    }
};

Plugin open (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    Plugin plugin;
    plugin.instance = std::move (instance);

    if (plugin.instance != nullptr)
        plugin.blocks = DirectBlocks::open (*plugin.instance, sampleRate, blockSize);

    return plugin;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

double nsPerSamplePerChannel (double seconds, int blocks) { return seconds * 1.0e9 / (blocks * blockSize * 2.0); }
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

   #ifdef BRUNOLIX_VST3_BINARY_DIR
    ::setenv ("BRUNOLIX_VST3_BINARY_DIR", BRUNOLIX_VST3_BINARY_DIR, 0);
   #endif

    const auto blocks = argc > 1 ? juce::jmax (10, std::atoi (argv[1])) : 2000;
    const auto rounds = argc > 2 ? juce::jmax (3, std::atoi (argv[2])) : 15;

    struct Case
    {
        const char* name;
        DirectBlocks::Automation automation;
    };

    const Case cases[] = { { "nothing moving", {} }, { "every parameter automated", { true, false } } };

    std::printf ("| automation | VST3 ns/sample/ch | LV2 ns/sample/ch | LV2/VST3 median | LV2/VST3 lowest-highest |\n");
    std::printf ("|---|---|---|---|---|\n");

    for (const auto& c : cases)
    {
        auto vst3 = open (loadPlugin (sampleRate, blockSize));
        auto lv2 = open (loadLv2Plugin (sampleRate, blockSize));

        if (vst3.blocks == nullptr || lv2.blocks == nullptr)
        {
            std::fprintf (stderr, "brunolix_format_bench: a bundle did not load (VST3 %s, LV2 %s)\n",
                          vst3.blocks != nullptr ? "loaded" : "missing", lv2.blocks != nullptr ? "loaded" : "missing");
            return 1;
        }

        vst3.time (warmUpBlocks, c.automation);
        lv2.time (warmUpBlocks, c.automation);

        std::vector<double> vst3Times, lv2Times, ratios;

        for (int round = 0; round < rounds; ++round)
        {
            // Each goes first in every other round, so that neither always meets a warmer cache.
            const auto vst3First = round % 2 == 0;
            auto& first = vst3First ? vst3 : lv2;
            auto& second = vst3First ? lv2 : vst3;
            const auto firstTime = first.time (blocks, c.automation);
            const auto secondTime = second.time (blocks, c.automation);
            const auto vst3Time = vst3First ? firstTime : secondTime, lv2Time = vst3First ? secondTime : firstTime;

            vst3Times.push_back (vst3Time);
            lv2Times.push_back (lv2Time);
            ratios.push_back (lv2Time / vst3Time);
        }

        std::printf ("| %s | %.2f | %.2f | %.3f | %.3f-%.3f |\n", c.name, nsPerSamplePerChannel (median (vst3Times), blocks),
                     nsPerSamplePerChannel (median (lv2Times), blocks), median (ratios),
                     *std::min_element (ratios.begin(), ratios.end()), *std::max_element (ratios.begin(), ratios.end()));
    }

    return 0;
}
