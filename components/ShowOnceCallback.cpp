/*
 * Carries a dialog's result from whatever finishes it back to the caller once, then removes the
 * dialog. showModal wraps the content in a host and builds a ResultDispatch of safe pointers. It
 * also builds a ShowOnceCallback whose copies share one atomic flag, stores it on the host and
 * passes it to attach for the content's controls. The first call of any copy claims the flag, then
 * delivers directly on the message thread or posts the delivery there.
 */
#include "components/ShowOnceCallback.h"

#include "components/EmbeddedDialogHost.h"

namespace OrvDialog
{
void ResultDispatch::deliver (int resultToDeliver) const
{
    // Both pointers are resolved from safe pointers, because the window or the host can be deleted
    // between finishing and delivery, in particular while a posted call waits.
    auto* stack = dynamic_cast<DialogStack*> (editor.getComponent());
    auto* h = host.getComponent();

    if (stack == nullptr || h == nullptr)
        return;

    if (onResult != nullptr && content != nullptr)
    {
        onResult (content, resultToDeliver);

        // The callback may have closed the window, and the dialogs with it.
        stack = dynamic_cast<DialogStack*> (editor.getComponent());
        h = host.getComponent();

        if (stack == nullptr || h == nullptr)
            return;
    }

    stack->removeDialogHost (h);
}

void ShowOnceCallback::operator() (int result) const
{
    // exchange returns the previous value, so only the first caller sees false. A later click or
    // Return after the dialog has finished returns here.
    if (done == nullptr || done->exchange (true))
        return;

    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    // The delivery runs from its own copy: it destroys the host, and with it the button or handler
    // that holds this callback.
    auto delivery = dispatch;
    delivery.result = result;

    if (juce::MessageManager::existsAndIsCurrentThread())
        delivery.deliver (result);
    else
        juce::MessageManager::callAsync ([delivery = std::move (delivery)] { delivery.deliver (delivery.result); });
}

void FinishHandler::operator()() const
{
    if (finish != nullptr)
        finish (result);
}

void showModal (DialogStack* editor, std::unique_ptr<OrvModalContent> content, AttachFunction attach, ResultCallback onResult)
{
    if (editor == nullptr || content == nullptr || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    auto* contentPointer = content.get();
    auto host = std::make_unique<EmbeddedDialogHost> (std::move (content), nullptr);
    juce::Component::SafePointer<juce::Component> safeHost (host.get());

    ResultDispatch dispatch { &editor->getDialogOwnerComponent(), safeHost, contentPointer, std::move (onResult), 0 };
    FinishCallback finish = ShowOnceCallback { std::make_shared<std::atomic<bool>> (false), std::move (dispatch) };
    host->onFinish = finish;

    // From here on only safeHost is used, since the stack now owns the host.
    editor->pushDialogHost (std::move (host));

    if (attach != nullptr && safeHost != nullptr)
        attach (contentPointer, safeHost.getComponent(), finish);
}
} // namespace OrvDialog
