// Times what the preset call-out's opening and a "<" / ">" step cost the message thread with many
// user presets, next to a reference measured in the same run: one plain read of the user folder,
// with the status of every entry (JUCE's findChildFiles, not recursive). The figures that matter
// are the ratios; the milliseconds depend on the machine and its file cache.
//
// It writes into the preset folders below HOME, so give it a HOME of its own, and a display:
//   HOME=$(mktemp -d) xvfb-run -a build/bench/brunolix_preset_list_bench [presets, default 5000] [--link-usr]
//   --link-usr   also puts a link User/usr -> /usr among the presets

#include "editor/RuvellesBrunolixAudioProcessorEditor.h"
#include "engine/PresetManager.h"
#include "engine/RuvellesBrunolixAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>
#include <vector>

namespace juce
{
// JUCE's Linux message loop step; the public loop runner only exists with modal loops enabled.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int rounds = 9; // the median of each is reported

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** Milliseconds of one call, the median of several rounds; `between` runs untimed before each. */
double time (const std::function<void()>& call, const std::function<void()>& between = {})
{
    std::vector<double> ms;

    for (int round = 0; round < rounds; ++round)
    {
        if (between)
            between();

        const auto start = juce::Time::getMillisecondCounterHiRes();
        call();
        ms.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }

    return median (ms);
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto presets = 5000;
    auto linkUsr = false;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--link-usr") == 0)
            linkUsr = true;
        else
            presets = juce::jmax (1, std::atoi (argv[i]));
    }

    RuvellesBrunolixAudioProcessor processor;
    auto& manager = *processor.presetManager;
    const auto user = manager.getUserFolder();
    const auto text = manager.getFactoryFolder().getChildFile ("Default.orv").loadFileAsString();

    for (int i = 0; i < presets; ++i)
        user.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 5) + ".orv").replaceWithText (text);

    if (linkUsr)
        (void) ::symlink ("/usr", user.getChildFile ("usr").getFullPathName().toRawUTF8());

    RuvellesBrunolixAudioProcessorEditor editor (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);
    pumpMessages (200);

    const auto closeMenu = [&]
    {
        editor.closePresetMenu();
        pumpMessages (30);
    };

    const auto reference = time ([&] { (void) user.findChildFiles (juce::File::findFiles, false, "*.orv"); });
    const auto listing = time ([&] { (void) manager.getAllPresetIds(); });

    editor.refreshPresetList();
    const auto opening = time ([&] { editor.showPresetMenu(); }, closeMenu);

    // A file added since the list was read: the opening reads the folders again.
    auto added = 0;
    const auto openingAfterChange = time ([&] { editor.showPresetMenu(); },
                                          [&]
                                          {
                                              closeMenu();
                                              user.getChildFile ("Added " + juce::String (added++) + ".orv").replaceWithText (text);
                                          });
    closeMenu();

    const auto step = time ([&] { editor.stepPreset (1); }, [] { pumpMessages (30); });

    std::printf ("%d user presets%s, %zu listed; median of %d rounds\n", presets, linkUsr ? " and User/usr -> /usr" : "",
                 editor.presetList.size(), rounds);
    std::printf ("  %-44s %9.2f ms\n", "reference: one read of the user folder", reference);

    for (const auto& [what, ms] : { std::pair<const char*, double> { "listing (PresetManager::getAllPresetIds)", listing },
                                    { "opening the call-out, files unchanged", opening },
                                    { "opening the call-out after a file was added", openingAfterChange },
                                    { "one \">\" step", step } })
        std::printf ("  %-44s %9.2f ms  %6.2f x reference\n", what, ms, ms / reference);

    editor.removeFromDesktop();
    return 0;
}
