#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** The band above the plug-in's window where the app tells the user what it cannot do by itself: a
    muted input, a missing or stopped audio device, settings that were damaged or cannot be saved.
    One row per kind of notice, each with a button that leads to the remedy; the band takes only the
    height of the rows shown. The plug-in's own window below stays as it is in any host. */
class NoticeArea : public juce::Component
{
public:
    enum class Kind
    {
        inputMuted,
        audioDevice,
        settingsFile,
        count
    };

    NoticeArea();
    ~NoticeArea() override;

    /** Shows the text in the row of its kind, replacing what that row said; the button runs the
        action. Each new text is also written to the standard error, for a user who started the app
        from a terminal. */
    void show (Kind kind, const juce::String& text, const juce::String& buttonText, std::function<void()> action);
    void hide (Kind kind);

    juce::String getText (Kind kind) const;
    int getIdealHeight() const;

    /** Called when the band's height changes, so that the window can follow. */
    std::function<void()> onHeightChanged;

    void resized() override;

    static constexpr int rowHeight = 40;

private:
    class Row;
    std::array<std::unique_ptr<Row>, (size_t) Kind::count> rows;
};
