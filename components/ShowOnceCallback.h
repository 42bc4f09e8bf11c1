#pragma once

#include "components/DialogStack.h"
#include "components/OrvModalContent.h"

#include <atomic>
#include <functional>
#include <memory>

namespace OrvDialog
{
/** Where a dialog's result goes: the caller's callback, then the window removes the host. Holds only
    safe pointers and the content pointer, which is valid while the host lives. */
struct ResultDispatch
{
    juce::Component::SafePointer<juce::Component> editor;
    juce::Component::SafePointer<juce::Component> host;
    OrvModalContent* content = nullptr;
    std::function<void (OrvModalContent*, int)> onResult;
    int result = 0;

    /** Message thread only. Does nothing once the window or the host is gone. */
    void deliver (int resultToDeliver) const;
};

/** The finish callback of one dialog. All copies share one flag, so the first call, from whichever
    source and thread, is the only one that delivers. */
struct ShowOnceCallback
{
    std::shared_ptr<std::atomic<bool>> done;
    ResultDispatch dispatch;

    void operator() (int result) const;
};

/** The bare finish callback in a form a button's onClick takes. */
struct FinishHandler
{
    std::function<void (int)> finish;
    int result = 0;

    void operator()() const;
};

using FinishCallback = std::function<void (int)>;
using AttachFunction = std::function<void (OrvModalContent*, juce::Component*, FinishCallback)>;
using ResultCallback = std::function<void (OrvModalContent*, int)>;

/** Shows the content in a new host stacked on the window and returns at once; onResult later gets
    the content and 1 (confirmed) or 0 (cancelled), once, on the message thread, while the dialog still
    exists; then the host is removed. attach wires the content's controls to the finish callback.
    Without a window or content, without a message manager or off the message thread, the content
    is destroyed and nothing else happens. */
void showModal (DialogStack* editor, std::unique_ptr<OrvModalContent> content, AttachFunction attach, ResultCallback onResult);
} // namespace OrvDialog
