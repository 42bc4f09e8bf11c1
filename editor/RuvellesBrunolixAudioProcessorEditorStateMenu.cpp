#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

#include "editor/StateClipboard.h"

namespace
{
constexpr int stateMenuWidth = 160;
constexpr int stateMenuHeight = 128;
constexpr int stateMenuRowHeight = 32;
constexpr int stateMenuRowTextInset = 16;
constexpr float stateMenuRowCornerRadius = 12.0f;
constexpr float stateMenuFontHeight = 18.0f;
/** The call-out points at the slot button from a little above it, so it opens over the top bar. */
constexpr int stateMenuAnchorLift = 12;
constexpr int stateMenuFadeInMs = 150;

constexpr float copyStateFlashStrength = 0.3f;
constexpr float pasteStateFlashStrength = 0.35f;
constexpr float resetFlashStrength = 0.3f;

int clampSlot (int slot) noexcept
{
    return juce::jlimit (0, 1, slot);
}

/** The slot menu inside its call-out: copy to the other slot, copy state, paste state, reset. The
    rows read as one rounded block; each acts, then closes the call-out, whatever the action did. */
class OrvStateMenu : public juce::Component
{
public:
    using Action = std::function<void()>;

    OrvStateMenu (const juce::String& firstRowText, bool canPaste, Action slotCopyAction, Action copyStateAction,
                  Action pasteStateAction, Action resetAction)
        : slotCopyRow (firstRowText, makeMontserratMediumFont (stateMenuFontHeight)),
          copyStateRow ("Copy state", makeMontserratMediumFont (stateMenuFontHeight)),
          pasteStateRow ("Paste state", makeMontserratMediumFont (stateMenuFontHeight)),
          resetRow ("Reset to default", makeMontserratMediumFont (stateMenuFontHeight))
    {
        setOpaque (false);

        addRow (slotCopyRow, std::move (slotCopyAction), true, true, false, false);
        addRow (copyStateRow, std::move (copyStateAction), false, false, false, false);
        addRow (pasteStateRow, std::move (pasteStateAction), false, false, false, false);
        addRow (resetRow, std::move (resetAction), false, false, true, true);

        pasteStateRow.setEnabled (canPaste);
    }

    ~OrvStateMenu() override
    {
        for (auto* row : { &slotCopyRow, &copyStateRow, &pasteStateRow, &resetRow })
            row->onClick = nullptr;
    }

    void addRow (BarButton& row, Action action, bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
    {
        addAndMakeVisible (row);

        row.forceLightText = true;
        row.hoverFillMode = true;
        row.justification = juce::Justification::centredLeft;
        row.textInset = stateMenuRowTextInset;
        row.setCornerRadius (stateMenuRowCornerRadius);
        row.setRoundedCorners (topLeft, topRight, bottomRight, bottomLeft);
        row.repaint();

        row.onClick = [safeMenu = juce::Component::SafePointer<OrvStateMenu> (this), action = std::move (action)]
        {
            if (action != nullptr)
                action();

            if (safeMenu == nullptr)
                return;

            // Posted: the box and this row must outlive the click that is running.
            if (auto* box = safeMenu->findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
        };
    }

    void paint (juce::Graphics&) override {}

    void resized() override
    {
        int y = 0;

        for (auto* row : { &slotCopyRow, &copyStateRow, &pasteStateRow, &resetRow })
        {
            const auto h = juce::jmin (juce::jmax (0, getHeight() - y), stateMenuRowHeight);
            row->setBounds (0, y, getWidth(), h);
            y += h;
        }
    }

    BarButton slotCopyRow, copyStateRow, pasteStateRow, resetRow;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvStateMenu)
};
} // namespace

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::showStateMenu (int slot, BarButton& anchor)
{
    if (isClosing)
        return;

    const auto s = clampSlot (slot);
    const auto other = 1 - s;

    // One call-out at a time. A menu that is already hidden is still let go of here, so that it
    // holds neither this window as listener nor the shared look-and-feel while it waits to be deleted.
    if (stateMenu != nullptr)
        closeStateMenu();

    closePresetMenu();

    const auto canPaste = StateClipboard::getInstance().canPaste (audioProcessor.stateType);
    using SafeEditor = juce::Component::SafePointer<RuvellesBrunolixAudioProcessorEditor>;
    const SafeEditor safe (this);

    auto slotCopy = [safe, s, other]
    {
        if (auto* e = safe.getComponent(); e != nullptr && e->audioProcessor.copySlot (s, other))
        {
            e->refreshSlot (other);
            e->flashSlotButton (other);
        }
    };

    auto copyState = [safe, s]
    {
        if (auto* e = safe.getComponent(); e != nullptr && e->copySlotStateToClipboard (s))
            e->flashButton (s == 0 ? &e->slotAButton : &e->slotBButton, copyStateFlashStrength);
    };

    auto pasteState = [safe, s]
    {
        if (auto* e = safe.getComponent(); e != nullptr && e->pasteStateIntoSlot (s))
            e->flashButton (s == 0 ? &e->slotAButton : &e->slotBButton, pasteStateFlashStrength);
    };

    auto reset = [safe, s]
    {
        if (auto* e = safe.getComponent(); e != nullptr && e->resetSlotToDefault (s))
            e->flashButton (s == 0 ? &e->slotAButton : &e->slotBButton, resetFlashStrength);
    };

    auto menu = std::make_unique<OrvStateMenu> (s == 0 ? "Copy A to B" : "Copy B to A", canPaste, std::move (slotCopy),
                                                 std::move (copyState), std::move (pasteState), std::move (reset));
    menu->setSize (stateMenuWidth, stateMenuHeight);

    const auto target = getLocalArea (&anchor, anchor.getLocalBounds()).translated (0, -stateMenuAnchorLift);
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (menu), target, this);

    if (&box.getLookAndFeel() != calloutLookAndFeel.get())
        box.setLookAndFeel (calloutLookAndFeel.get());

    box.setArrowSize (0.0f);
    box.addComponentListener (this);
    box.setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().fadeIn (&box, stateMenuFadeInMs);

    stateMenu = &box;
    restackOverlays(); // ends by putting an open dialog back on top
}

void RuvellesBrunolixAudioProcessorEditor::closeStateMenu()
{
    dismissCallout (stateMenu);
}

//==============================================================================
bool RuvellesBrunolixAudioProcessorEditor::copySlotStateToClipboard (int slot)
{
    const auto s = clampSlot (slot);

    // The processor's own record: the window's mirror keeps the baseline it read when it opened, which
    // a project the host restores meanwhile leaves behind.
    const auto info = audioProcessor.getSlotInfo (s);

    return StateClipboard::getInstance().copySlot (audioProcessor, s, info.presetId, info.dirty, info.hasBaseline,
                                                   info.baseline);
}

bool RuvellesBrunolixAudioProcessorEditor::pasteStateIntoSlot (int slot)
{
    const auto s = clampSlot (slot);

    if (! StateClipboard::getInstance().pasteIntoSlot (audioProcessor, s))
        return false;

    refreshSlot (s);
    return true;
}

bool RuvellesBrunolixAudioProcessorEditor::resetSlotToDefault (int slot)
{
    const auto s = clampSlot (slot);

    if (! audioProcessor.resetSlotToDefaults (s))
        return false;

    refreshSlot (s);
    return true;
}
