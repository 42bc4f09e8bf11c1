// The processor's settings slots A and B, their baselines and dirty flags, and the host state.

#include "engine/RuvellesBrunolixAudioProcessor.h"

#include "engine/HostState.h"
#include "engine/PresetManager.h"
#include "engine/SlotBlob.h"
#include "engine/XmlGuard.h"

namespace
{
constexpr const char* fallbackPresetId = PresetManager::defaultPresetId;
constexpr juce::uint32 changeSuppressionMs = 200;

int clampSlot (int slot) noexcept { return juce::jlimit (0, 1, slot); }
size_t slotIndex (int slot) noexcept { return (size_t) clampSlot (slot); }

juce::String cleanPresetId (const juce::String& presetId)
{
    const auto trimmed = presetId.trim();
    return trimmed.isEmpty() ? juce::String (fallbackPresetId) : trimmed;
}

void switchToSlot (RuvellesBrunolixAudioProcessor& processor, int target)
{
    const juce::ScopedLock slotsHeld (processor.slotStateLock);

    if (processor.getLiveSlot() == target)
        return;

    // The slot about to stop being live takes its mark from its own values first.
    processor.settlePendingSlotDirty();

    const auto current = (size_t) (1 - target);

    {
        const juce::SpinLock::ScopedLockType lock (processor.slotBlobLock);
        processor.captureLiveState (processor.slotBlob[current]);
    }

    juce::MemoryBlock targetBlob;

    {
        const juce::SpinLock::ScopedLockType lock (processor.slotBlobLock);
        SlotBlob::copyBlob (processor.slotBlob[(size_t) target], targetBlob);
    }

    if (! processor.applySlotBlob (targetBlob))
        return;

    processor.isStateA = (target == 0);
    processor.ensureSlotBaseline (target);
    processor.updateSlotDirty (target);
    processor.clearChangeSuppression();
    processor.notifyStateEdited();
}
} // namespace

//==============================================================================
void RuvellesBrunolixAudioProcessor::switchToSlotA() { switchToSlot (*this, 0); }
void RuvellesBrunolixAudioProcessor::switchToSlotB() { switchToSlot (*this, 1); }

RuvellesBrunolixAudioProcessor::SlotInfo RuvellesBrunolixAudioProcessor::getSlotInfo (int slot)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    settlePendingSlotDirty();
    const auto index = slotIndex (slot);
    const auto& baseline = slotBaseline[index];
    juce::String presetA, presetB;
    getSlotPresetNames (presetA, presetB);

    return { index == 0 ? presetA : presetB, slotDirty[index].load(), slotHasBaseline[index],
             std::vector<float> (baseline.begin(), baseline.end()) };
}

bool RuvellesBrunolixAudioProcessor::copySlot (int fromSlot, int toSlot)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    const auto from = slotIndex (fromSlot);
    const auto to = slotIndex (toSlot);

    if (from == to)
        return true;

    juce::MemoryBlock blob;

    if (! getSlotBlob ((int) from, blob))
        return false;

    return importSlot ((int) to, blob, getSlotInfo ((int) from));
}

bool RuvellesBrunolixAudioProcessor::importSlot (int slot, const juce::MemoryBlock& blob, const SlotInfo& info)
{
    const juce::ScopedLock slotsHeld (slotStateLock);

    if (! setSlotBlob (slot, blob))
        return false;

    setSlotInfo (slot, info.presetId, info.dirty, info.hasBaseline, info.baseline);
    return true;
}

bool RuvellesBrunolixAudioProcessor::copyActiveSlotToOther()
{
    // Held across the choice of slot too, so a restore cannot make the other slot live in between.
    const juce::ScopedLock slotsHeld (slotStateLock);
    const auto live = getLiveSlot();
    return copySlot (live, 1 - live);
}

bool RuvellesBrunolixAudioProcessor::resetSlotToDefaults (int slot)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    settlePendingSlotDirty();
    const auto index = slotIndex (slot);

    auto state = parameters.copyState();
    SlotBlob::resetParamValuesToDefaults (state, parameters);
    SlotBlob::stripNonSlotProperties (state);

    juce::MemoryBlock blob;

    if (! SlotBlob::serialiseStateToBlob (state, blob))
        return false;

    HostState::Baseline defaults {};

    for (size_t i = 0; i < trackedParameters.size(); ++i)
        if (const auto* parameter = trackedParameters[i])
            defaults[i] = HostState::sanitiseNormalised (parameter->getDefaultValue());

    if (! setSlotBlob ((int) index, blob))
        return false;

    setSlotPresetName ((int) index, fallbackPresetId);
    slotBaseline[index] = defaults;
    slotHasBaseline[index] = true;
    slotDirty[index] = false;
    notifyStateEdited();
    return true;
}

//==============================================================================
bool RuvellesBrunolixAudioProcessor::getSlotBlob (int slot, juce::MemoryBlock& blob)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    const auto index = slotIndex (slot);
    blob.reset();

    // The live slot is exported from the flushed tree: a copy made right after a knob move must
    // carry that move.
    if ((int) index == getLiveSlot())
    {
        captureLiveState (blob);
    }
    else
    {
        const juce::SpinLock::ScopedLockType lock (slotBlobLock);
        SlotBlob::copyBlob (slotBlob[index], blob);
    }

    return isValidStateBlob (blob);
}

bool RuvellesBrunolixAudioProcessor::getSlotState (int slot, juce::ValueTree& state)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    state = juce::ValueTree();
    juce::MemoryBlock blob;

    if (! getSlotBlob (slot, blob))
        return false;

    auto tree = SlotBlob::readSlotTree (blob, stateType);

    if (! tree.isValid())
        return false;

    SlotBlob::stripNonSlotProperties (tree);
    SlotBlob::sanitiseParamValues (tree, parameters);
    state = tree;
    return true;
}

bool RuvellesBrunolixAudioProcessor::setSlotBlob (int slot, const juce::MemoryBlock& blob)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    const auto index = slotIndex (slot);
    auto tree = SlotBlob::readSlotTree (blob, stateType);

    if (! tree.isValid())
        return false;

    SlotBlob::stripNonSlotProperties (tree);
    SlotBlob::sanitiseParamValues (tree, parameters);
    juce::MemoryBlock cleaned;

    // Written anew, the text can grow (escaped characters); a blob no slot could take is refused
    // here rather than stored.
    if (! SlotBlob::serialiseStateToBlob (tree, cleaned) || cleaned.getSize() > XmlGuard::maxDocumentBytes)
        return false;

    {
        const juce::SpinLock::ScopedLockType lock (slotBlobLock);
        SlotBlob::copyBlob (cleaned, slotBlob[index]);
    }

    if ((int) index == getLiveSlot())
        return applySlotBlob (cleaned);

    notifyStateChanged();
    return true;
}

void RuvellesBrunolixAudioProcessor::setSlotInfo (int slot, const juce::String& presetId, bool dirty,
                                                  bool hasBaseline, const std::vector<float>& baseline)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    const auto index = slotIndex (slot);
    setSlotPresetName ((int) index, presetId);

    for (size_t i = 0; i < slotBaseline[index].size(); ++i)
        slotBaseline[index][i] = i < baseline.size() ? HostState::sanitiseNormalised (baseline[i]) : 0.0f;

    slotHasBaseline[index] = hasBaseline;
    slotDirty[index] = hasBaseline && dirty;
    notifyStateEdited();
}

//==============================================================================
void RuvellesBrunolixAudioProcessor::setSlotPresetName (int slot, const juce::String& presetId)
{
    const auto cleaned = cleanPresetId (presetId);
    const juce::SpinLock::ScopedLockType lock (slotNameLock);
    slotPresetName[slotIndex (slot)] = cleaned;
}

void RuvellesBrunolixAudioProcessor::getSlotPresetNames (juce::String& presetA, juce::String& presetB)
{
    const juce::SpinLock::ScopedLockType lock (slotNameLock);
    presetA = slotPresetName[0];
    presetB = slotPresetName[1];
}

void RuvellesBrunolixAudioProcessor::setSlotPresetNames (const juce::String& presetA, const juce::String& presetB)
{
    const auto cleanedA = cleanPresetId (presetA);
    const auto cleanedB = cleanPresetId (presetB);
    const juce::SpinLock::ScopedLockType lock (slotNameLock);
    slotPresetName[0] = cleanedA;
    slotPresetName[1] = cleanedB;
}

void RuvellesBrunolixAudioProcessor::setSlotPresetAndBaseline (int slot, const juce::String& presetId)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    const auto index = clampSlot (slot);
    setSlotPresetName (index, presetId);
    captureSlotBaseline (index);
}

//==============================================================================
void RuvellesBrunolixAudioProcessor::captureSlotBaseline (int slot)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    const auto index = slotIndex (slot);

    // A change arriving from another thread while the values are read must not count against the
    // baseline being taken.
    extendChangeSuppression();

    for (size_t i = 0; i < trackedParameters.size(); ++i)
    {
        const auto* parameter = trackedParameters[i];
        slotBaseline[index][i] = parameter != nullptr ? HostState::sanitiseNormalised (parameter->getValue()) : 0.0f;
    }

    slotHasBaseline[index] = true;
    slotDirty[index] = false;
    clearChangeSuppression();
    notifyStateChanged();
}

void RuvellesBrunolixAudioProcessor::ensureSlotBaseline (int slot)
{
    const juce::ScopedLock slotsHeld (slotStateLock);

    if (! slotHasBaseline[slotIndex (slot)])
        captureSlotBaseline (slot);
}

juce::String RuvellesBrunolixAudioProcessor::formatValueForCompare (const juce::String& parameterID, float plainValue)
{
    // Values compare as the user reads them; an id the table lacks reads with two decimals.
    constexpr int unknownDecimals = 2;
    const auto* definition = findParameterDefinition (parameterID.toRawUTF8());
    const auto decimals = definition != nullptr ? definition->decimals : unknownDecimals;

    if (decimals == 0)
        return juce::String (juce::roundToInt (plainValue));

    return juce::String ((double) plainValue, decimals);
}

void RuvellesBrunolixAudioProcessor::updateSlotDirty (int slot)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    const auto index = slotIndex (slot);

    if (! slotHasBaseline[index])
        return;

    auto dirty = false;

    for (size_t i = 0; i < trackedParameters.size() && ! dirty; ++i)
    {
        const auto* parameter = trackedParameters[i];

        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto current = range.convertFrom0to1 (HostState::sanitiseNormalised (parameter->getValue()));
        const auto base = range.convertFrom0to1 (slotBaseline[index][i]);
        const auto& id = trackedParameterIds[i];

        dirty = formatValueForCompare (id, current) != formatValueForCompare (id, base);
    }

    if (slotDirty[index].exchange (dirty) != dirty)
        notifyStateChanged();
}

void RuvellesBrunolixAudioProcessor::updatePendingSlotDirty()
{
    if (! slotDirtyPending[(size_t) getLiveSlot()].load())
        return;

    // The timer never waits for a host's state call in progress: it tries again on its next tick.
    const juce::ScopedTryLock slotsHeld (slotStateLock);

    if (slotsHeld.isLocked())
        settlePendingSlotDirty();
}

void RuvellesBrunolixAudioProcessor::settlePendingSlotDirty()
{
    const juce::ScopedLock slotsHeld (slotStateLock);

    // Only the live slot's values can be compared: a flag left for the other slot was raised while
    // the slots changed over, and the switch that made it stop being live settled it already. It
    // stays until that slot is live again, when checking once more costs nothing wrong.
    const auto live = (size_t) getLiveSlot();

    if (slotDirtyPending[live].exchange (false))
        updateSlotDirty ((int) live);
}

void RuvellesBrunolixAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    if (isApplyingState() || isChangeSuppressed())
        return;

    if (std::find (trackedParameterIds.begin(), trackedParameterIds.end(), parameterID) == trackedParameterIds.end())
        return;

    // Host automation arrives on the audio thread, where the comparison's strings and the change
    // message must not happen, and where even asking JUCE whether this is the message thread takes
    // a lock; the timer picks the flag up within one tick. It does the same when a host's restore
    // holds the slots: this can be called inside the value tree's lock, which that restore may be
    // waiting for.
    const auto live = getLiveSlot();

    if (isKnownMessageThread())
    {
        const juce::ScopedTryLock slotsHeld (slotStateLock);

        if (slotsHeld.isLocked())
        {
            updateSlotDirty (live);
            return;
        }
    }

    slotDirtyPending[(size_t) live].store (true);
}

//==============================================================================
void RuvellesBrunolixAudioProcessor::extendChangeSuppression()
{
    auto deadline = millisecondClock() + changeSuppressionMs;

    // 0 means "no deadline", so a deadline that wraps onto it moves one millisecond on.
    if (deadline == 0)
        deadline = 1;

    auto current = changeSuppressedUntil.load();

    while (deadline > (juce::uint32) current
           && ! changeSuppressedUntil.compare_exchange_weak (current, (int) deadline))
    {
    }
}

bool RuvellesBrunolixAudioProcessor::isChangeSuppressed() const
{
    const auto deadline = (juce::uint32) changeSuppressedUntil.load();

    // Without the check for 0, an idle deadline would read as "in the future" for half of the
    // counter's 49.7-day cycle and no slot would ever turn dirty.
    if (deadline == 0)
        return false;

    return (juce::int32) (deadline - millisecondClock()) > 0;
}

void RuvellesBrunolixAudioProcessor::clearChangeSuppression() { changeSuppressedUntil.store (0); }

//==============================================================================
void RuvellesBrunolixAudioProcessor::captureLiveState (juce::MemoryBlock& blob)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    auto state = parameters.copyState();
    SlotBlob::stripNonSlotProperties (state);
    SlotBlob::serialiseStateToBlob (state, blob);
}

bool RuvellesBrunolixAudioProcessor::applySlotBlob (const juce::MemoryBlock& blob, std::optional<bool> bypass)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    auto incoming = SlotBlob::readSlotTree (blob, stateType);
    const auto applied = incoming.isValid();

    if (applied)
    {
        const auto live = parameters.copyState();
        SlotBlob::stripNonSlotProperties (incoming);
        SlotBlob::sanitiseParamValues (incoming, parameters);
        SlotBlob::keepLiveParam (live, incoming, SlotBlob::bypassId);

        if (bypass.has_value())
            SlotBlob::setParamValue (incoming, SlotBlob::bypassId, *bypass ? 1.0 : 0.0);

        // Raised around the replacement alone: meanwhile the audio thread renders on with the values
        // it had, so the shorter this is, the sooner the new values arrive.
        const ScopedStateApply applying (&stateApplyFlags);
        parameters.replaceState (incoming);
    }

    notifyStateChanged();
    return applied;
}

void RuvellesBrunolixAudioProcessor::onPresetLoaded (const juce::String& presetId)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    const auto live = getLiveSlot();
    setSlotPresetName (live, presetId);
    captureSlotBaseline (live);
    notifyStateEdited();
}

void RuvellesBrunolixAudioProcessor::initialiseSlotsOnFirstPrepare()
{
    const juce::ScopedLock slotsHeld (slotStateLock);

    if (slotsInitialised)
        return;

    std::array<bool, 2> wasEmpty {};

    {
        const juce::SpinLock::ScopedLockType lock (slotBlobLock);
        wasEmpty = { slotBlob[0].isEmpty(), slotBlob[1].isEmpty() };
    }

    if (wasEmpty[0] || wasEmpty[1])
    {
        juce::MemoryBlock live;
        captureLiveState (live);

        const juce::SpinLock::ScopedLockType lock (slotBlobLock);

        for (size_t i = 0; i < wasEmpty.size(); ++i)
            if (wasEmpty[i])
                SlotBlob::copyBlob (live, slotBlob[i]);
    }

    slotsInitialised = true;
}

//==============================================================================
bool RuvellesBrunolixAudioProcessor::isValidStateBlob (const juce::MemoryBlock& blob) const
{
    return SlotBlob::readSlotTree (blob, stateType).isValid();
}

void RuvellesBrunolixAudioProcessor::stripBlobPresetProperties (juce::MemoryBlock& blob)
{
    if (blob.isEmpty())
        return;

    const auto xml = XmlGuard::xmlFromBinary (blob);

    if (xml == nullptr)
        return;

    auto tree = SlotBlob::treeFromXml (*xml);

    if (! tree.isValid())
        return;

    SlotBlob::stripPresetProperties (tree);

    if (const auto stripped = tree.createXml())
        copyXmlToBinary (*stripped, blob);
}

juce::String RuvellesBrunolixAudioProcessor::formatBaselineCsv (int slot) const
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    return HostState::formatBaselineText (slotBaseline[slotIndex (slot)]);
}

void RuvellesBrunolixAudioProcessor::parseBaselineCsv (int slot, const juce::String& text)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    slotBaseline[slotIndex (slot)] = HostState::parseBaselineText (text);
}

void RuvellesBrunolixAudioProcessor::decodeSlotBase64 (const juce::String& text, juce::MemoryBlock& blob)
{
    blob = HostState::decodeSlotBase64 (text);
}

//==============================================================================
void RuvellesBrunolixAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock slotsHeld (slotStateLock);
    settlePendingSlotDirty();
    using namespace HostState;
    const auto flag = [] (bool on) { return juce::String (on ? "1" : "0"); };

    juce::XmlElement root (rootElement);
    root.setAttribute (Attr::isStateA, flag (isStateA.load()));
    root.setAttribute (Attr::uiShortcutsEnabled, flag (uiShortcutsEnabled.load()));

    juce::MemoryBlock live;
    captureLiveState (live);

    {
        const juce::SpinLock::ScopedLockType lock (slotBlobLock);
        SlotBlob::copyBlob (live, slotBlob[(size_t) getLiveSlot()]);
    }

    juce::MemoryBlock blobA, blobB;

    {
        const juce::SpinLock::ScopedLockType lock (slotBlobLock);
        SlotBlob::copyBlob (slotBlob[0], blobA);
        SlotBlob::copyBlob (slotBlob[1], blobB);
    }

    juce::String presetA, presetB;
    getSlotPresetNames (presetA, presetB);

    root.setAttribute (Attr::slotPresetA, presetA);
    root.setAttribute (Attr::slotPresetB, presetB);
    root.setAttribute (Attr::slotDirtyA, flag (slotDirty[0].load()));
    root.setAttribute (Attr::slotDirtyB, flag (slotDirty[1].load()));
    root.setAttribute (Attr::slotHasBaselineA, flag (slotHasBaseline[0]));
    root.setAttribute (Attr::slotHasBaselineB, flag (slotHasBaseline[1]));
    root.setAttribute (Attr::slotBaselineA, formatBaselineCsv (0));
    root.setAttribute (Attr::slotBaselineB, formatBaselineCsv (1));

    root.createNewChildElement (stateAElement)->addTextElement (encodeSlotBase64 (blobA));
    root.createNewChildElement (stateBElement)->addTextElement (encodeSlotBase64 (blobB));

    // Slots never carry the bypass, so the project does: a project saved bypassed reopens bypassed.
    if (const auto* bypass = parameters.getParameter (ParamIDs::bypassOn))
        root.setAttribute (Attr::bypassOn, flag (bypass->getValue() > 0.5f));

    root.setAttribute (Attr::pluginVersion, HostState::pluginVersion);
    copyXmlToBinary (root, destData);
}

void RuvellesBrunolixAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreHostState (data, sizeInBytes);
}

bool RuvellesBrunolixAudioProcessor::restoreHostState (const void* data, int sizeInBytes)
{
    using namespace HostState;

    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > maxHostStateBytes)
        return false;

    const auto xml = XmlGuard::xmlFromBinary (data, (size_t) sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootElement))
        return false;

    std::array<juce::MemoryBlock, 2> blobs;

    for (size_t i = 0; i < blobs.size(); ++i)
    {
        const auto* child = findChildIgnoringCase (*xml, i == 0 ? stateAElement : stateBElement);
        decodeSlotBase64 (child != nullptr ? child->getAllSubText() : juce::String(), blobs[i]);
        stripBlobPresetProperties (blobs[i]);
    }

    // Parsed outside the lock, so the timer is held up only while the slots are written.
    const juce::ScopedLock slotsHeld (slotStateLock);

    setSlotPresetNames (xml->getStringAttribute (Attr::slotPresetA, fallbackPresetId),
                        xml->getStringAttribute (Attr::slotPresetB, fallbackPresetId));

    uiShortcutsEnabled = readIntFlag (*xml, Attr::uiShortcutsEnabled, true);
    slotDirty[0] = readIntFlag (*xml, Attr::slotDirtyA, false);
    slotDirty[1] = readIntFlag (*xml, Attr::slotDirtyB, false);
    slotHasBaseline[0] = readIntFlag (*xml, Attr::slotHasBaselineA, false);
    slotHasBaseline[1] = readIntFlag (*xml, Attr::slotHasBaselineB, false);
    parseBaselineCsv (0, xml->getStringAttribute (Attr::slotBaselineA));
    parseBaselineCsv (1, xml->getStringAttribute (Attr::slotBaselineB));

    {
        const juce::SpinLock::ScopedLockType lock (slotBlobLock);
        for (size_t i = 0; i < blobs.size(); ++i)
            SlotBlob::copyBlob (blobs[i], slotBlob[i]);
    }

    const auto wanted = xml->getBoolAttribute (Attr::isStateA, true) ? 0 : 1;
    auto applied = wanted;

    // The saved bypass goes in with the slot's values, so that no call of ours reaches the host
    // while the slot lock is held.
    std::optional<bool> bypass;

    if (xml->hasAttribute (Attr::bypassOn))
        bypass = readIntFlag (*xml, Attr::bypassOn, false);

    if (! applySlotBlob (blobs[(size_t) wanted], bypass))
    {
        applied = 1 - wanted;

        // Neither slot applies: the names, flags, baselines and slots taken above stay, and so do
        // the live slot and its values.
        if (! applySlotBlob (blobs[(size_t) applied], bypass))
            return false;
    }

    isStateA = (applied == 0);
    ensureSlotBaseline (applied);
    updateSlotDirty (applied);
    clearChangeSuppression();
    notifyStateChanged();
    return true;
}
