#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

#include "components/WidgetHelpers.h"
#include "editor/EditorHelpers.h"
#include "editor/QueuedWindowEvents.h"

namespace
{
constexpr int bypassFadeMs = 200;
constexpr float bypassDimAlpha = 0.72f;

} // namespace

using EditorHelpers::isOn;

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::timerCallback()
{
    if (isClosing)
        return;

    refreshTick();

    // A key or a click that an X call of this tick or of any timer read ahead reaches the window here
    // at the latest. Last, since it runs the window's event handling; and from here alone, a message
    // of its own, never inside the code that builds or shows a window.
    QueuedWindowEvents::deliver();
}

void RuvellesBrunolixAudioProcessorEditor::refreshTick()
{
    const auto now = millisecondClock();
    tickAnimations (now);
    syncParameterDrivenUi();

    if (msBetween (lastMeterPullMs, now) < (juce::int32) meterPullIntervalMs)
        return;

    lastMeterPullMs = now;
    transportActiveCopy = audioProcessor.transportActive.load (std::memory_order_relaxed);

    if (const auto channels = EditorHelpers::mainBusChannels (audioProcessor);
        channels.in != numInputChannels || channels.out != numOutputChannels)
    {
        numInputChannels = channels.in;
        numOutputChannels = channels.out;
        updateChannelModeButton();
    }

    inputMeter.update (now);
    outputMeter.update (now);
}

void RuvellesBrunolixAudioProcessorEditor::tickAnimations (juce::uint32 nowMs)
{
    panelToggleHitbox.tick (nowMs);
    bypassDimOverlay.tick (nowMs);
    presetLoadFlash.tick (nowMs);
    buttonFlash.tick (nowMs);
    inputSlider.tick (nowMs);
    outputSlider.tick (nowMs);
    hpfOverlay.tick (nowMs);
    mixOverlay.tick (nowMs);
    lpfOverlay.tick (nowMs);
    msDelayControl.tick (nowMs);
}

int RuvellesBrunolixAudioProcessorEditor::limiterIndexOf (juce::RangedAudioParameter* parameter)
{
    int index = 0;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        index = choice->getIndex();
    else if (parameter != nullptr)
        index = juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));

    return juce::jlimit (0, 2, index);
}

void RuvellesBrunolixAudioProcessorEditor::syncParameterDrivenUi()
{
    if (const auto bypass = isOn (bypassParameter); bypass != lastBypassOn)
    {
        lastBypassOn = bypass;
        bypassLed.setVisible (! bypass);

        if (bypass != bypassDimShown)
        {
            bypassDimShown = bypass;

            if (bypass)
                bypassDimOverlay.fadeInAndHold (bypassFadeMs, bypassDimAlpha, millisecondClock());
            else
                bypassDimOverlay.fadeOutAndHide (bypassFadeMs, millisecondClock());

            restackOverlays();
        }
    }

    const auto filtersPost = isOn (filterPlacementParameter);
    const auto flipped = isOn (polarityParameter);

    if (filtersPost != lastFiltersPost || flipped != lastPolarityFlipped)
    {
        lastFiltersPost = filtersPost;
        lastPolarityFlipped = flipped;
        updateFilterAndPolarityButtons();
    }

    if (const auto index = limiterIndexOf (limiterChoiceParameter != nullptr ? limiterChoiceParameter : limiterParameter);
        index != lastLimiterIndex)
    {
        lastLimiterIndex = index;
        updateLimiterButton();
    }

    if (const auto dualMono = isOn (channelModeParameter); dualMono != lastDualMono)
    {
        lastDualMono = dualMono;
        updateChannelModeButton();
    }

    if (currentSlot == 0 || currentSlot == 1)
    {
        auto& entry = slotCache[(size_t) currentSlot];

        if (const auto dirty = audioProcessor.slotDirty[(size_t) currentSlot].load(); dirty != entry.dirty)
        {
            entry.dirty = dirty;
            updatePresetDisplay();
        }
    }
}

float RuvellesBrunolixAudioProcessorEditor::smoothstep (float x) noexcept
{
    return WidgetMath::smoothstep (x);
}

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::visibilityChanged()
{
    followShowingState();
}

void RuvellesBrunolixAudioProcessorEditor::parentHierarchyChanged()
{
    watchAncestors();
    followShowingState();
}

void RuvellesBrunolixAudioProcessorEditor::followShowingState()
{
    if (isClosing)
        return;

    if (isShowing())
    {
        // Names, dirty marks and the live slot may have changed while nothing was shown.
        slotNamesChanged = false;
        readSlotsFromProcessor();
        updateChannelModeButton();
        startTimer (timerIntervalMs);
        lastMeterPullMs = millisecondClock();
        refreshTick();
    }
    else
    {
        stopTimer();
    }
}

// JUCE tells a component when its own visibility or parents change, not when an ancestor is shown
// or hidden. Hosts add the editor to their window first and show the window afterwards, so without
// listening to the ancestors the timer would stay stopped in a window that is in fact showing.
void RuvellesBrunolixAudioProcessorEditor::watchAncestors()
{
    unwatchAncestors();

    for (auto* ancestor = getParentComponent(); ancestor != nullptr; ancestor = ancestor->getParentComponent())
    {
        ancestor->addComponentListener (this);
        watchedAncestors.emplace_back (ancestor);
    }
}

void RuvellesBrunolixAudioProcessorEditor::unwatchAncestors()
{
    for (auto& ancestor : watchedAncestors)
        if (ancestor != nullptr)
            ancestor->removeComponentListener (this);

    watchedAncestors.clear();
}

bool RuvellesBrunolixAudioProcessorEditor::isWatchedAncestor (const juce::Component& component) const
{
    for (const auto& ancestor : watchedAncestors)
        if (ancestor.getComponent() == &component)
            return true;

    return false;
}

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::detachLiveCallbacks()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    stopTimer();
    inputMeter.detach();
    outputMeter.detach();

    for (auto* knob : { &hpfKnob, &mixKnob, &lpfKnob })
    {
        knob->onDragStart = nullptr;
        knob->onDragEnd = nullptr;
        knob->onValueChange = nullptr;
    }

    for (auto* overlay : { &hpfOverlay, &mixOverlay, &lpfOverlay })
    {
        overlay->state = SmallKnobTextOverlay::idle;
        overlay->valueAlpha = 0.0f;
        overlay->repaint();
    }
}

RuvellesBrunolixAudioProcessorEditor::~RuvellesBrunolixAudioProcessorEditor()
{
    setGlobalMouseCloserActive (false);

    isClosing = true;
    delayedCalls.cancelAll();
    inputMeter.detach();
    outputMeter.detach();

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        animator.cancelAllAnimations (true);
        closePresetMenu();
        closeStateMenu();
        detachLiveCallbacks();

        // No result is delivered: one posted earlier (an Escape, a Return) finds its host gone.
        clearDialogHosts();
        updateDialogStack();
    }
    else
    {
        // The call-outs only stop naming this window as their listener here; the message thread
        // closes them.
        dismissCallout (presetMenu);
        dismissCallout (stateMenu);
        clearDialogHosts();
    }

    // The ancestors outlive the editor, so they must not keep calling it.
    unwatchAncestors();

    driveAttachment.reset();
    levelAttachment.reset();
    toneAttachment.reset();
    biteAttachment.reset();
    inputGainAttachment.reset();
    outputGainAttachment.reset();
    hpfAttachment.reset();
    lpfAttachment.reset();
    mixAttachment.reset();
    bypassAttachment.reset();
    filterPlacementAttachment.reset();
    polarityAttachment.reset();
    channelModeAttachment.reset();

    advancedToggleButton.onClick = nullptr;
    panelToggleHitbox.onClick = nullptr;

    for (auto* button : { &previousPresetButton, &nextPresetButton, &presetDisplayButton, &slotAButton, &slotBButton,
                          &advancedToggleButton, &manualButton, &websiteButton, &shortcutsButton, &channelModeButton,
                          &limiterModeButton, &polarityButton, &filterPlacementButton })
        button->removeListener (this);

    audioProcessor.removeChangeListener (this);

    if (infoKeyListener != nullptr)
    {
        removeKeyListener (infoKeyListener.get());
        infoKeyListener.reset();
    }

    if (&panelToggleHitbox.getLookAndFeel() == hitboxLookAndFeel.get())
        panelToggleHitbox.setLookAndFeel (nullptr);
    hitboxLookAndFeel.reset();

    setLookAndFeel (nullptr);
}
