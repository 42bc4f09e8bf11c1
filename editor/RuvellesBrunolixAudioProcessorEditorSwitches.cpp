/*
 * Sets the text, colours and clickability of the channel mode, filter placement, polarity and
 * limiter buttons from the current parameter values, and steps the three-way limiter choice.
 * syncParameterDrivenUi calls the update methods when a watched value changes. refreshTick calls
 * updateChannelModeButton when the main bus channel counts change. ButtonColours pairs a fill
 * colour with a text colour.
 */
#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

#include "components/Palette.h"
#include "editor/EditorHelpers.h"

namespace
{
constexpr juce::uint8 monoFillAlpha = 140;
constexpr int numLimiterModes = 3;

// Indexed by limiterIndexOf, which clamps to 0..2, so every index it returns has a text.
const char* const limiterTexts[numLimiterModes] { "OFF", "SAFE", "AGGRO" };
} // namespace

RuvellesBrunolixAudioProcessorEditor::ButtonColours RuvellesBrunolixAudioProcessorEditor::toggleButtonColours (bool on)
{
    // On fills with the accent colour and off with the dark surface; the text stays white in both
    // cases.
    return { juce::Colour (on ? Palette::accent : Palette::surfaceDark), juce::Colours::white };
}

RuvellesBrunolixAudioProcessorEditor::ButtonColours RuvellesBrunolixAudioProcessorEditor::switchButtonColours (bool lit,
                                                                                                              bool darkText)
{
    return { juce::Colour (lit ? Palette::lightGrey : Palette::surfaceDark),
             darkText ? juce::Colour (Palette::surfaceDark) : juce::Colours::white };
}

void RuvellesBrunolixAudioProcessorEditor::updateChannelModeButton()
{
    const auto channels = EditorHelpers::mainBusChannels (audioProcessor);
    // Stereo holds only when both main bus input and output have two channels. Any other layout,
    // such as 1 in and 2 out, shows the MONO label.
    const auto stereo = channels.in == 2 && channels.out == 2;

    // Without a channel mode parameter, the button keeps its own toggle state.
    const auto dual = channelModeParameter != nullptr ? channelModeParameter->getValue() > 0.5f
                                                      : channelModeButton.getToggleState();
    channelModeButton.setToggleState (dual, juce::dontSendNotification);

    if (stereo)
    {
        channelModeButton.setInterceptsMouseClicks (true, true);
        channelModeButton.setClickingTogglesState (true);
        channelModeButton.disableHoverRing();
        channelModeButton.setAutoContrastText (true);
        channelModeButton.setButtonText (dual ? "DUAL MONO" : "STEREO");
        channelModeButton.setCustomColours (juce::Colour (dual ? Palette::lightGrey : Palette::surfaceDark),
                                            dual ? juce::Colours::black : juce::Colours::white);
    }
    else
    {
        // Outside stereo the button becomes an inert label: no toggling, no clicks and no hover,
        // with a dimmed fill at alpha 140 and mid-grey text.
        channelModeButton.setClickingTogglesState (false);
        channelModeButton.setInterceptsMouseClicks (false, false);
        channelModeButton.disableHoverRing();
        channelModeButton.resetHover();
        channelModeButton.setAutoContrastText (false);
        channelModeButton.setButtonText ("MONO");
        channelModeButton.setCustomColours (juce::Colour (Palette::surfaceDark).withAlpha (monoFillAlpha),
                                            juce::Colour (Palette::midGrey));
    }

    channelModeButton.repaint();
}

void RuvellesBrunolixAudioProcessorEditor::updateFilterAndPolarityButtons()
{
    const auto post = EditorHelpers::isOn (filterPlacementParameter);
    const auto flipped = EditorHelpers::isOn (polarityParameter);

    filterPlacementButton.setButtonText (post ? "FILTERS: POST" : "FILTERS: PRE");
    const auto filterColours = switchButtonColours (post, false);
    filterPlacementButton.setCustomColours (filterColours.fill, filterColours.text);
    filterPlacementButton.repaint();

    polarityButton.setButtonText (flipped ? "PH 180" : "PH 0");
    const auto polarityColours = switchButtonColours (flipped, false);
    polarityButton.setCustomColours (polarityColours.fill, polarityColours.text);
    polarityButton.repaint();
}

void RuvellesBrunolixAudioProcessorEditor::updateLimiterButton()
{
    const auto index = limiterIndexOf (limiterChoiceParameter != nullptr ? limiterChoiceParameter : limiterParameter);

    limiterModeButton.setButtonText (limiterTexts[index]);
    // OFF is unlit, SAFE is lit with white text, and AGGRO is lit with dark text.
    const auto colours = switchButtonColours (index > 0, index == 2);
    limiterModeButton.setCustomColours (colours.fill, colours.text);
    limiterModeButton.repaint();
}

int RuvellesBrunolixAudioProcessorEditor::cycleChoiceParameter (juce::AudioProcessorValueTreeState& tree,
                                                                const juce::String& parameterId)
{
    auto* parameter = tree.getParameter (parameterId);
    // Wraps round, so index 1 gives 2 and index 2 gives 0. With no parameter of that id the index
    // reads 0, so 1 is returned and nothing is set.
    const auto next = (limiterIndexOf (parameter) + 1) % numLimiterModes;

    if (parameter != nullptr)
    {
        const auto value = parameter->convertTo0to1 ((float) next);
        // The begin and end gesture calls bracket the change, so the host records it as one edit.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }

    return next;
}
