#pragma once

#include "components/OrvModalContent.h"

#include <functional>
#include <memory>

namespace OrvDialog
{
/** Covers the whole window: dims what lies beneath, swallows every click that misses the content,
    centres the content and turns Escape and Return into a posted finish. */
class EmbeddedDialogHost : public juce::Component,
                           private juce::Timer
{
public:
    EmbeddedDialogHost (std::unique_ptr<OrvModalContent> content, std::function<void (int)> onFinish);
    ~EmbeddedDialogHost() override;

    /** Posts a call of onFinish with the result; the posted call holds its own copy, so it still
        runs, and finds nothing to deliver to, after the host is gone. */
    void finish (int result);

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    std::unique_ptr<OrvModalContent> content;
    std::function<void (int)> onFinish;

    static constexpr juce::uint32 veilArgb = 0x80000000;
    static constexpr int fallbackContentWidth = 480;
    static constexpr int fallbackContentHeight = 384;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedDialogHost)
};
} // namespace OrvDialog
