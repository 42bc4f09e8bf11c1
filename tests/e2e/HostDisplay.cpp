#include "e2e/HostDisplay.h"

// The only file of the host that needs JUCE's X declarations, whose macros clash with other headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace brunolix::test
{
void syncHostDisplay()
{
    if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
        juce::X11Symbols::getInstance()->xSync (display, False);
}
} // namespace brunolix::test
