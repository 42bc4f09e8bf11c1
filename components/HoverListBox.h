#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace OrvDialog
{
/** A list box that knows which row the mouse is over. It listens to the mouse events of the
    component inside its viewport (and of every row in it), so that the rows, which take the mouse
    themselves, still tell it where the mouse is. The model reads hoveredRow when it paints a row. */
class HoverListBox : public juce::ListBox
{
public:
    HoverListBox (const juce::String& listName, juce::ListBoxModel* listModel);
    ~HoverListBox() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void resized() override;

    /** Listens to the viewport's current content, leaving the one it listened to before. */
    void attachHoverListener();
    void detachHoverListener();

    /** Hovers the row at a point in this list's coordinates; none outside the rows. */
    void setHoveredRowAt (juce::Point<int> position);
    void updateHoveredRow (const juce::MouseEvent& e);

    std::function<void()> onMouseExit;
    juce::Component::SafePointer<juce::Component> hoverTarget;
    int hoveredRow = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverListBox)
};
} // namespace OrvDialog
