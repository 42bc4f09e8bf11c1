/*
 * Keeps at most one Row per Kind, in an array indexed by the enum. show creates a row the first
 * time its kind is used, writes new text to the standard error, and then sets the row's text,
 * button and action. hide destroys the row. resized stacks the rows that exist from the top, each
 * rowHeight tall, and getIdealHeight adds up the same heights. onHeightChanged fires only when a
 * row is added or removed, so that the owner can resize the band. A button's action is queued to
 * run after the click, so an action that hides its own row does not run inside the button being
 * deleted.
 */
#include "standalone/NoticeArea.h"

#include <iostream>

// The banner colours of JUCE's own standalone notice, so that the band reads as the app's, not as
// part of the plug-in's window.
class NoticeArea::Row : public juce::Component
{
public:
    Row()
    {
        // The keys belong to the plug-in's window: clicking here must not take them away.
        button.setWantsKeyboardFocus (false);
        // The action may take this row away (a dismissal), so it runs once the click is over.
        button.onClick = [this] {
            // The SafePointer becomes null if the row was destroyed before the queued call runs,
            // so a click queued behind a dismissal does nothing.
            juce::MessageManager::callAsync ([row = juce::Component::SafePointer<Row> (this)] {
                if (row != nullptr && row->action != nullptr)
                    row->action();
            });
        };
        addAndMakeVisible (button);
        setOpaque (true);
    }

    void set (const juce::String& newText, const juce::String& buttonText, std::function<void()> newAction)
    {
        text = newText;
        action = std::move (newAction);
        button.setButtonText (buttonText);
        // An empty button text hides the button, and resized then gives the button's width to the
        // text.
        button.setVisible (buttonText.isNotEmpty());
        // This call is needed because a change in the button's visibility alone does not change
        // the row's bounds, so JUCE would not call resized by itself.
        resized();
        repaint();
    }

    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override
    {
        auto area = getLocalBounds();
        g.setColour (juce::Colours::darkgoldenrod);
        g.fillRect (area.removeFromBottom (1));
        g.setColour (juce::Colours::lightgoldenrodyellow);
        g.fillRect (area);

        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (13.0f));
        g.drawFittedText (text, textArea, juce::Justification::centredLeft, maxLines, 1.0f);
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (margin);

        if (button.isVisible())
            button.setBounds (area.removeFromRight (buttonWidth).withSizeKeepingCentre (buttonWidth, buttonHeight));

        // Example: a 300-wide row has 290 left inside its 5-pixel margins. A visible button takes
        // 80 of them, which leaves 210, and the gap before the button trims the text to 205.
        textArea = area.withTrimmedRight (margin);
    }

private:
    static constexpr int margin = 5;
    static constexpr int buttonWidth = 80;
    static constexpr int buttonHeight = 24;
    static constexpr int maxLines = 2;

    juce::String text;
    std::function<void()> action;
    juce::TextButton button;
    juce::Rectangle<int> textArea;
};

NoticeArea::NoticeArea() = default;
NoticeArea::~NoticeArea() = default;

void NoticeArea::show (Kind kind, const juce::String& text, const juce::String& buttonText, std::function<void()> action)
{
    auto& row = rows[(size_t) kind];
    const bool added = row == nullptr;

    if (added)
    {
        row = std::make_unique<Row>();
        addAndMakeVisible (*row);
    }

    // Showing the same text again writes nothing more to the standard error.
    if (added || row->getText() != text)
        std::cerr << JucePlugin_Name << ": " << text << std::endl;

    row->set (text, buttonText, std::move (action));

    // Replacing a row's text keeps the row's height, so the layout and the owner are told only
    // when a row appears.
    if (added)
    {
        resized();

        if (onHeightChanged != nullptr)
            onHeightChanged();
    }
}

void NoticeArea::hide (Kind kind)
{
    auto& row = rows[(size_t) kind];

    if (row == nullptr)
        return;

    row.reset();
    resized();

    if (onHeightChanged != nullptr)
        onHeightChanged();
}

juce::String NoticeArea::getText (Kind kind) const
{
    const auto& row = rows[(size_t) kind];
    return row != nullptr ? row->getText() : juce::String();
}

int NoticeArea::getIdealHeight() const
{
    int height = 0;

    // Example: two rows shown give 80 pixels. With no rows the height is 0, so the band takes no
    // space.
    for (const auto& row : rows)
        if (row != nullptr)
            height += rowHeight;

    return height;
}

void NoticeArea::resized()
{
    auto area = getLocalBounds();

    // Rows stack in the enum's order, not in the order they were shown, so an inputMuted row is
    // always on top when it exists.
    for (auto& row : rows)
        if (row != nullptr)
            row->setBounds (area.removeFromTop (rowHeight));
}
