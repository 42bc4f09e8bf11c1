/*
 * A ListBox that tracks which row lies under the mouse. It listens to mouse events on the
 * viewport's content component and its children, maps each position to a row and repaints the old
 * and new rows when that row changes. On exit it clears the hover and calls onMouseExit. The
 * listener is re-attached after each resize so it follows whatever component the viewport then
 * shows.
 */
#include "components/HoverListBox.h"

namespace OrvDialog
{
HoverListBox::HoverListBox (const juce::String& listName, juce::ListBoxModel* listModel)
    : juce::ListBox (listName, listModel)
{
    attachHoverListener();
}

HoverListBox::~HoverListBox()
{
    detachHoverListener();
    // Cleared so no callback runs while the base ListBox is torn down.
    onMouseExit = nullptr;
}

void HoverListBox::attachHoverListener()
{
    auto* listViewport = getViewport();
    auto* content = listViewport != nullptr ? listViewport->getViewedComponent() : nullptr;

    if (content == nullptr)
        return;

    // Moves the listener off a previous content component and adds it to a new one only once, so
    // events are never delivered twice.
    if (auto* previous = hoverTarget.getComponent(); previous != nullptr && previous != content)
        previous->removeMouseListener (this);

    if (hoverTarget.getComponent() != content)
        content->addMouseListener (this, true);

    hoverTarget = content;
}

void HoverListBox::detachHoverListener()
{
    if (auto* target = hoverTarget.getComponent())
        target->removeMouseListener (this);

    hoverTarget = nullptr;
}

void HoverListBox::resized()
{
    juce::ListBox::resized();
    attachHoverListener();
}

void HoverListBox::setHoveredRowAt (juce::Point<int> position)
{
    auto row = -1;

    if (position.x >= 0 && position.x < getWidth())
    {
        const auto* listViewport = getViewport();
        // Converts list coordinates to content coordinates by adding the scroll offset. Example: y
        // 50, scrolled 100, viewport at 0 and row height 22 give 150 / 22 = row 6.
        const auto contentY = position.y + listViewport->getViewPositionY() - listViewport->getY();

        // Floor division: a drag just above the list is above its first row, not on it.
        row = contentY >= 0 ? contentY / getRowHeight() : -1;

        auto* listModel = getModel();

        // Positions past the last row count as no row, and so does any position when there is no
        // model.
        if (row >= (listModel != nullptr ? listModel->getNumRows() : 0))
            row = -1;
    }

    // No repaint when the hovered row has not changed.
    if (row == hoveredRow)
        return;

    const auto previous = hoveredRow;
    hoveredRow = row;

    if (previous >= 0)
        repaintRow (previous);

    if (row >= 0)
        repaintRow (row);
}

void HoverListBox::updateHoveredRow (const juce::MouseEvent& e)
{
    setHoveredRowAt (e.getEventRelativeTo (this).getPosition());
}

void HoverListBox::mouseMove (const juce::MouseEvent& e)
{
    updateHoveredRow (e);
}

void HoverListBox::mouseDrag (const juce::MouseEvent& e)
{
    updateHoveredRow (e);
}

void HoverListBox::mouseExit (const juce::MouseEvent&)
{
    if (hoveredRow != -1)
    {
        const auto previous = hoveredRow;
        hoveredRow = -1;
        repaintRow (previous);
    }

    if (onMouseExit)
        onMouseExit();
}
} // namespace OrvDialog
