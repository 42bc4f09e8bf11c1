#include "common/PaintOutput.h"

namespace brunolix::test
{
bool writePng (const juce::Image& image, const juce::String& name)
{
    // Every test executable lives one folder below build/tests, so they all share one output folder.
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile ("paint-output");
    folder.createDirectory();

    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace brunolix::test
