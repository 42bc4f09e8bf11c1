#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

namespace
{
constexpr int panelFadeMs = 200;
/** A window manager takes the focus from the window for a moment on a click into an embedded editor,
    and hands it back; only focus still elsewhere after this long has left the plug-in. */
constexpr int focusSettleMs = 150;

/** Fades a panel in from transparent. JUCE's fadeIn leaves a panel that is already visible at full
    opacity as it is, so the panel starts transparent before it becomes visible. */
void fadePanelIn (juce::ComponentAnimator& animator, juce::Component& panel)
{
    animator.cancelAnimation (&panel, false);
    panel.setAlpha (0.0f);
    panel.setVisible (true);
    animator.fadeIn (&panel, panelFadeMs);
}

void fadePanelOut (juce::ComponentAnimator& animator, juce::Component& panel)
{
    if (panel.isShowing())
        animator.animateComponent (&panel, panel.getBounds(), 0.0f, panelFadeMs, true, 1.0, 1.0);

    panel.setVisible (false);
}
} // namespace

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::toggleInfoPanel()
{
    if (infoPanel.isVisible())
    {
        fadePanelOut (animator, infoPanel);
        setGlobalMouseCloserActive (false);
    }
    else
    {
        fadePanelIn (animator, infoPanel);
        setGlobalMouseCloserActive (true);
    }

    restackOverlays();
}

void RuvellesBrunolixAudioProcessorEditor::setAdvancedPanelOpen (bool open)
{
    advancedToggleButton.setButtonText (open ? "-" : "+");

    if (open)
    {
        syncParameterDrivenUi();
        fadePanelIn (animator, advancedPanel);
    }
    else
    {
        fadePanelOut (animator, advancedPanel);
    }

    restackOverlays();
}

void RuvellesBrunolixAudioProcessorEditor::setGlobalMouseCloserActive (bool active)
{
    auto& desktop = juce::Desktop::getInstance();

    if (active && ! globalMouseCloserRegistered)
    {
        desktop.addGlobalMouseListener (&globalMouseCloser);
        desktop.addFocusChangeListener (&globalMouseCloser);
        globalMouseCloserRegistered = true;
    }
    else if (! active && globalMouseCloserRegistered)
    {
        desktop.removeGlobalMouseListener (&globalMouseCloser);
        desktop.removeFocusChangeListener (&globalMouseCloser);
        globalMouseCloserRegistered = false;
    }
}

bool RuvellesBrunolixAudioProcessorEditor::shouldCloseInfoPanel (juce::Point<int> screenPoint) const
{
    if (! infoPanel.isVisible() || dialogCount > 0)
        return false;

    return ! infoPanel.getScreenBounds().contains (screenPoint)
        && ! panelToggleHitbox.getScreenBounds().contains (screenPoint);
}

bool RuvellesBrunolixAudioProcessorEditor::closeInfoPanelAfterOutsideClick (const juce::MouseEvent& event)
{
    const auto now = millisecondClock();
    const auto screenPoint = event.getScreenPosition();

    if (now == lastCloseClickMs && screenPoint == lastCloseClickPosition)
        return true;

    if (! shouldCloseInfoPanel (screenPoint))
        return false;

    lastCloseClickMs = now;
    lastCloseClickPosition = screenPoint;

    // The panel closes once the click's own handling is over, never under the component handling it.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<RuvellesBrunolixAudioProcessorEditor> (this)]
                                     {
                                         if (safe != nullptr && safe->infoPanel.isVisible())
                                             safe->toggleInfoPanel();
                                     });
    return true;
}

bool RuvellesBrunolixAudioProcessorEditor::holdsKeyboardFocus() const
{
    if (hasKeyboardFocus (true))
        return true;

    auto* peer = getPeer();
    return peer != nullptr && peer->isFocused();
}

void RuvellesBrunolixAudioProcessorEditor::closeInfoPanelAfterFocusLeft()
{
    if (isClosing || ! infoPanel.isVisible() || dialogCount > 0 || holdsKeyboardFocus())
        return;

    // The window's own delayed calls go with it, so they may use it as it is.
    delayedCalls.callAfterDelay (focusSettleMs, [this]
                                 {
                                     if (! isClosing && infoPanel.isVisible() && dialogCount == 0 && ! holdsKeyboardFocus())
                                         toggleInfoPanel();
                                 });
}

void RuvellesBrunolixAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (closeInfoPanelAfterOutsideClick (event) || event.eventComponent != this)
        return;

    // A click on the bare background brings the keys to the window, so the shortcuts work; a
    // control of the window that has them keeps them.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != this && ! isParentOf (focused))
        grabKeyboardFocus();
}

void RuvellesBrunolixAudioProcessorEditor::OrvantaGlobalMouseCloser::mouseDown (const juce::MouseEvent& event)
{
    if (editor != nullptr)
        editor->closeInfoPanelAfterOutsideClick (event);
}

void RuvellesBrunolixAudioProcessorEditor::OrvantaGlobalMouseCloser::globalFocusChanged (juce::Component*)
{
    if (editor != nullptr)
        editor->closeInfoPanelAfterFocusLeft();
}

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::componentVisibilityChanged (juce::Component& component)
{
    if (isClosing)
        return;

    if (isWatchedAncestor (component))
    {
        followShowingState();
    }
    else if (dynamic_cast<juce::CallOutBox*> (&component) != nullptr)
    {
        delayedCalls.callAfterDelay (1, [this] { releaseMenuHoverLock(); });
    }
}

void RuvellesBrunolixAudioProcessorEditor::componentBeingDeleted (juce::Component& component)
{
    if (isClosing)
        return;

    if (presetMenu.getComponent() == &component)
        presetMenu = nullptr;

    if (stateMenu.getComponent() == &component)
        stateMenu = nullptr;

    releaseMenuHoverLock();
}

void RuvellesBrunolixAudioProcessorEditor::releaseMenuHoverLock()
{
    if (auto* menu = presetMenu.getComponent(); menu != nullptr && menu->isShowing())
        return;

    const auto mouse = juce::Desktop::getMousePosition();

    for (auto* button : { &previousPresetButton, &presetDisplayButton, &nextPresetButton })
    {
        button->getProperties().set ("menuHoverLock", false);

        if (! button->getScreenBounds().contains (mouse))
            button->animateHoverTo (0.0f);
    }
}

void RuvellesBrunolixAudioProcessorEditor::dismissCallout (juce::Component::SafePointer<juce::Component>& callout)
{
    const auto safeBox = callout;
    auto* box = dynamic_cast<juce::CallOutBox*> (callout.getComponent());
    callout = nullptr;

    if (box == nullptr)
        return;

    // The box stops fading, drops the shared look and closes.
    const auto letGo = [] (juce::CallOutBox& b)
    {
        juce::Desktop::getInstance().getAnimator().cancelAnimation (&b, true);
        b.setLookAndFeel (nullptr);
        b.dismiss(); // posts the call-out's own dismiss command
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        box->removeComponentListener (this);
        letGo (*box);
    }
    else if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        // A teardown on another thread. The box is a child of this window, whose base destructor
        // tells the box's listeners about its new parent from this thread a moment later: this
        // window stops being one of them now, or the box would call into it half destroyed, and
        // again after its deletion when the box goes. Closing the box is left to the message
        // thread; the look the box draws with lives until then.
        box->removeComponentListener (this);
        juce::MessageManager::callAsync ([safeBox, look = calloutLookAndFeel, letGo]
                                         {
                                             if (auto* b = dynamic_cast<juce::CallOutBox*> (safeBox.getComponent()))
                                                 letGo (*b);
                                         });
    }
}

void RuvellesBrunolixAudioProcessorEditor::closePresetMenu()
{
    const auto onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    dismissCallout (presetMenu);

    if (onMessageThread && ! isClosing)
        releaseMenuHoverLock();
}
