/*
 * Holds one dialog content over the window, dims everything behind it, centres it, ticks its
 * animation every 16 ms and turns Escape and Return into a result delivered through a posted call
 * rather than at once.
 */
#include "components/EmbeddedDialogHost.h"

namespace OrvDialog
{
namespace
{
constexpr int animationIntervalMs = 16;
} // namespace

EmbeddedDialogHost::EmbeddedDialogHost (std::unique_ptr<OrvModalContent> contentToShow, std::function<void (int)> finishCallback)
    : content (std::move (contentToShow)), onFinish (std::move (finishCallback))
{
    setOpaque (false);
    setInterceptsMouseClicks (true, true);
    // Clicks on the veil leave the keyboard focus where it is, such as in a field of the content.
    setMouseClickGrabsKeyboardFocus (false);

    if (content != nullptr)
        addAndMakeVisible (*content);

    setWantsKeyboardFocus (true);
    startTimer (animationIntervalMs);
}

EmbeddedDialogHost::~EmbeddedDialogHost()
{
    stopTimer();

    // The adopted look-and-feel is the content's, which goes next; without one this changes nothing.
    setLookAndFeel (nullptr);

    // Releases the callback's captures before the content itself is destroyed.
    onFinish = nullptr;
    content.reset();
}

void EmbeddedDialogHost::finish (int result)
{
    // Copied so that the posted call owns it; with no message manager left, the result is dropped.
    auto callback = onFinish;

    if (callback == nullptr || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    juce::MessageManager::callAsync ([callback = std::move (callback), result] { callback (result); });
}

void EmbeddedDialogHost::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (veilArgb));
}

bool EmbeddedDialogHost::keyPressed (const juce::KeyPress& key)
{
    // Matched on the key code alone: Shift+Return confirms and Shift+Escape cancels like the bare keys.
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        finish (0);
        return true;
    }

    // Return confirms only when the content opts in; Ctrl+Return confirms in any content.
    if (key.isKeyCode (juce::KeyPress::returnKey) && content != nullptr
        && (content->confirmsOnReturnKey() || key.getModifiers().isCtrlDown()))
    {
        finish (1);
        return true;
    }

    return false;
}

void EmbeddedDialogHost::resized()
{
    if (content == nullptr)
        return;

    // A 480x180 content in a 1000x600 host lands at (260, 210); a content with no size yet gets
    // 480x384.
    const auto w = content->getWidth() > 0 ? content->getWidth() : fallbackContentWidth;
    const auto h = content->getHeight() > 0 ? content->getHeight() : fallbackContentHeight;
    content->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

void EmbeddedDialogHost::timerCallback()
{
    if (content != nullptr)
        content->animationTick (juce::Time::getMillisecondCounter());
}
} // namespace OrvDialog
