#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

#include <cmath>

namespace
{
constexpr const char* fallbackPresetId = "Factory/Default";
constexpr float negligibleValue = 1.0e-12f;

bool isSlotIndex (int slot) noexcept
{
    return slot == 0 || slot == 1;
}
} // namespace

bool readFloatProperty (const juce::ValueTree& tree, const juce::Identifier& name, float& out)
{
    std::function<const juce::var*(const juce::ValueTree&)> find = [&] (const juce::ValueTree& node) -> const juce::var*
    {
        if (const auto* value = node.getPropertyPointer (name))
            return value;

        for (const auto& child : node)
            if (const auto* value = find (child))
                return value;

        return nullptr;
    };

    const auto* value = find (tree);

    if (value == nullptr)
        return false;

    if (value->isInt() || value->isInt64() || value->isDouble())
    {
        out = static_cast<float> (static_cast<double> (*value));
    }
    else
    {
        const auto text = value->toString();

        if (text.isEmpty())
            return false;

        out = static_cast<float> (text.getDoubleValue());
    }

    return std::isfinite (out);
}

bool RuvellesBrunolixAudioProcessorEditor::loadSlotCacheFromProcessor (int slot)
{
    if (! isSlotIndex (slot))
        return false;

    juce::ValueTree state;

    if (! audioProcessor.getSlotState (slot, state))
        return false;

    juce::String names[2];
    audioProcessor.getSlotPresetNames (names[0], names[1]);

    auto& entry = slotCache[(size_t) slot];
    const auto name = names[slot].trim();
    entry.presetId = name.isNotEmpty() ? name : juce::String (fallbackPresetId);

    if (audioProcessor.slotHasBaseline[(size_t) slot])
    {
        entry.values = audioProcessor.slotBaseline[(size_t) slot];
    }
    else
    {
        entry.loaded = false;

        for (size_t i = 0; i < entry.values.size(); ++i)
        {
            auto* parameter = slotParameters[i];
            float value = 0.0f;

            if (parameter == nullptr)
            {
                value = 0.0f;
            }
            else if (float plain = 0.0f; readFloatProperty (state, parameter->getParameterID(), plain))
            {
                value = juce::jlimit (0.0f, 1.0f, parameter->getNormalisableRange().convertTo0to1 (plain));

                if (! std::isfinite (value) || std::abs (value) < negligibleValue)
                    value = 0.0f;
            }
            else
            {
                value = parameter->getValue();
            }

            entry.values[i] = value;
        }
    }

    entry.loaded = true;
    entry.dirty = audioProcessor.slotDirty[(size_t) slot].load();
    return true;
}

void RuvellesBrunolixAudioProcessorEditor::ensureSlotBaseline (int slot)
{
    if (! isSlotIndex (slot))
        return;

    auto& entry = slotCache[(size_t) slot];

    if (! entry.loaded)
    {
        if (entry.presetId.trim().isEmpty())
            entry.presetId = fallbackPresetId;

        if (! audioProcessor.slotHasBaseline[(size_t) slot])
            audioProcessor.captureSlotBaseline (slot);

        entry.values = audioProcessor.slotBaseline[(size_t) slot];
        entry.dirty = audioProcessor.slotDirty[(size_t) slot].load();
        entry.loaded = audioProcessor.slotHasBaseline[(size_t) slot];
    }

    updatePresetDisplay();
}

void RuvellesBrunolixAudioProcessorEditor::refreshSlotPresetName (int slot)
{
    if (! isSlotIndex (slot))
        return;

    juce::String names[2];
    audioProcessor.getSlotPresetNames (names[0], names[1]);

    if (const auto name = names[slot].trim(); name.isNotEmpty())
    {
        slotCache[(size_t) slot].presetId = name;
        return;
    }

    if (const auto live = audioProcessor.parameters.state.getProperty ("presetName").toString().trim(); live.isNotEmpty())
        slotCache[(size_t) slot].presetId = live;
}

void RuvellesBrunolixAudioProcessorEditor::updatePresetDisplay()
{
    const auto& entry = slotCache[(size_t) juce::jlimit (0, 1, currentSlot)];
    auto id = entry.presetId.trim();

    if (id.isEmpty())
        id = fallbackPresetId;

    // The name is what follows the folder; an id without a folder shows whole.
    const auto slash = id.indexOfChar ('/');
    auto name = (slash > 0 && slash < id.length() - 1) ? id.substring (id.lastIndexOfChar ('/') + 1) : id;

    if (name.isEmpty())
        name = "Default";

    if (entry.dirty)
        name << " *";

    presetDisplayButton.setButtonText (" " + name + " ");
}

void RuvellesBrunolixAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (isClosing)
        return;

    if (source == &audioProcessor && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        slotNamesChanged = true;
        triggerAsyncUpdate();
    }
}

void RuvellesBrunolixAudioProcessorEditor::handleAsyncUpdate()
{
    if (isClosing || ! isShowing())
        return;

    if (! std::exchange (slotNamesChanged, false))
        return;

    juce::String names[2];
    audioProcessor.getSlotPresetNames (names[0], names[1]);

    for (size_t slot = 0; slot < 2; ++slot)
    {
        if (names[slot].isNotEmpty())
            slotCache[slot].presetId = names[slot];

        slotCache[slot].dirty = audioProcessor.slotDirty[slot].load();
    }

    updatePresetDisplay();
    repaint();
}
