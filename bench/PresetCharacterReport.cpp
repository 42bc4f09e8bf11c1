// Prints the measured character of preset files, each figure as the factory-preset tests measure
// it, and next to it the difference from the first file (the reference, e.g. Default.orv). Used to
// choose the factory presets' values by measurement.
// Usage: brunolix_preset_report reference.orv [preset.orv...]

#include "tests/engine/PresetCharacter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

int main (int argc, char* argv[])
{
    using namespace brunolix::test;
    using namespace brunolix::test::character;

    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s reference.orv [preset.orv...]\n", argv[0]);
        return 1;
    }

    // The processor installs presets below ~/.config; keep the user's folder out of it.
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    const juce::ScopedJuceInitialiser_GUI juce;
    Figures reference {};

    std::printf ("%-22s %13s %13s %13s | against the reference, dB: %6s %6s %6s %6s %6s | %7s %6s %6s\n", "preset",
                 "loud -20 (d)", "loud -10 (d)", "thd % (dB)", "bright", "pres", "40Hz", "100Hz", "16kHz", "pk+12",
                 "recov", "duck");

    for (int i = 1; i < argc; ++i)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]);
        PresetRig preset (file.loadFileAsString());

        if (! preset.loaded)
        {
            std::fprintf (stderr, "%s: not a preset\n", argv[i]);
            continue;
        }

        const auto f = measure (preset);

        if (i == 1)
            reference = f;

        std::printf ("%-22s %5.1f (%+5.1f) %5.1f (%+5.1f) %5.1f (%+5.1f) |                            %+6.1f %+6.1f %+6.1f %+6.1f %+6.1f "
                     "| %7.4f %6.1f %6.1f\n",
                     file.getFileNameWithoutExtension().toRawUTF8(), f.loudness, f.loudness - reference.loudness,
                     f.hotLoudness, f.hotLoudness - reference.hotLoudness, f.distortion,
                     toDb (f.distortion / reference.distortion), f.brightness - reference.brightness,
                     f.presence - reference.presence, f.lowCut - reference.lowCut, f.bassCut - reference.bassCut,
                     f.highCut - reference.highCut, static_cast<double> (f.pushedPeak), f.recovery, f.ducking);
    }

    home.deleteRecursively();
    return 0;
}
