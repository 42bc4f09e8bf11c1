#pragma once

#include "tests/editor/WindowDriver.h"

#include "common/CaseNames.h"

#include "components/BarButton.h"
#include "components/PresetCalloutContent.h"
#include "engine/PresetManager.h"

#include <string>
#include <vector>

namespace brunolix::test
{
/** The shown window with the preset folders at hand: opens the preset call-out and clicks its rows
    and the dialogs' buttons through the window's peer, as a user would. */
struct PresetWindow : WindowDriver
{
    PresetManager& manager() { return *rig.processor.presetManager; }
    juce::File root() { return manager().getPresetsRoot(); }
    juce::File userFolder() { return manager().getUserFolder(); }
    juce::File userFile (const juce::String& name) { return userFolder().getChildFile (name + ".orv"); }

    juce::String currentId() { return editor().slotCache[(size_t) editor().currentSlot].presetId; }

    /** Saves the live state, with the drive knob at `drive`, as a preset file anywhere below the
        presets folder. The live drive is put back afterwards. */
    void writePreset (const juce::File& file, float drive)
    {
        auto& knob = rig.parameter (ParamIDs::drive);
        const auto before = knob.getValue();
        knob.setValueNotifyingHost (drive);
        EXPECT_TRUE (manager().writeStateToFile (file).wasOk()) << file.getFullPathName();
        knob.setValueNotifyingHost (before);
        pumpMessages (40);
    }

    juce::CallOutBox* box() { return dynamic_cast<juce::CallOutBox*> (editor().presetMenu.getComponent()); }

    OrvDialog::PresetCalloutContent* content()
    {
        if (auto* b = box())
            for (auto* child : b->getChildren())
                if (auto* c = dynamic_cast<OrvDialog::PresetCalloutContent*> (child))
                    return c;

        return nullptr;
    }

    /** Clicks the preset display until the call-out stands open and has been placed. */
    OrvDialog::PresetCalloutContent* openMenu()
    {
        click (editor().presetDisplayButton);
        EXPECT_TRUE (pumpMessagesUntil ([this] { return box() != nullptr && box()->isShowing(); }, 3000))
            << "the call-out never opened";
        pumpMessages (60); // both re-placements and the fade's start
        return content();
    }

    /** What each visible row of the open call-out reads, the way it is drawn. */
    juce::StringArray rowTexts()
    {
        juce::StringArray texts;

        if (auto* c = content())
            for (const auto& row : c->visibleRows)
                texts.add (row.kind == PresetMenuRow::separator ? juce::String ("-")
                           : row.kind == PresetMenuRow::savePreset ? juce::String ("Save Preset")
                           : row.kind == PresetMenuRow::deleteCurrentPreset ? juce::String ("Delete Current Preset")
                                                                            : row.name);
        return texts;
    }

    /** Clicks the first visible row of a kind (and, for headers and presets, of an id). */
    void clickRow (int kind, const juce::String& id = {})
    {
        auto* c = content();
        ASSERT_NE (c, nullptr) << "no call-out is open";

        for (int i = 0; i < (int) c->visibleRows.size(); ++i)
        {
            const auto& row = c->visibleRows[(size_t) i];

            if (row.kind == kind && (id.isEmpty() || row.id == id))
            {
                c->list.scrollToEnsureRowIsOnscreen (i);
                pumpMessages (20);
                const auto area = c->list.getRowPosition (i, true);
                click (editor().getLocalArea (&c->list, area).getCentre());
                return;
            }
        }

        FAIL() << "no row of kind " << kind << " for " << id;
    }

    /** The dialog content on top of the window's stack, or null. */
    juce::Component* topDialog()
    {
        return editor().dialogCount > 0 ? editor().topDialogHost.getComponent() : nullptr;
    }

    bool waitForDialog (const juce::String& title)
    {
        return pumpMessagesUntil ([&] { return dialogTitle() == title; }, 3000);
    }

    bool waitForNoDialog()
    {
        return pumpMessagesUntil ([this] { return editor().dialogCount == 0; }, 3000);
    }

    /** The texts of every label in the top dialog, in child order: header, title, message. */
    juce::StringArray dialogLabels()
    {
        juce::StringArray texts;

        if (auto* host = topDialog())
            collect<juce::Label> (*host, [&] (juce::Label& l) { texts.add (l.getText()); });

        return texts;
    }

    juce::String dialogTitle()
    {
        const auto labels = dialogLabels();
        return labels.size() > 1 ? labels[1] : juce::String();
    }

    juce::String dialogMessage()
    {
        const auto labels = dialogLabels();
        return labels.size() > 2 ? labels[2] : juce::String();
    }

    /** The texts of the top dialog's visible buttons. */
    juce::StringArray dialogButtons()
    {
        juce::StringArray texts;

        if (auto* host = topDialog())
            collect<BarButton> (*host, [&] (BarButton& b) { if (b.isVisible()) texts.add (b.getButtonText()); });

        return texts;
    }

    void clickDialogButton (const juce::String& text)
    {
        BarButton* found = nullptr;

        if (auto* host = topDialog())
            collect<BarButton> (*host, [&] (BarButton& b) { if (b.isVisible() && b.getButtonText() == text) found = &b; });

        ASSERT_NE (found, nullptr) << "no button " << text;
        click (*found);
    }

    /** Types into whatever has the keyboard focus, one key at a time. */
    void type (const juce::String& text)
    {
        for (auto c : text)
            key (juce::KeyPress ((int) c, {}, c));
    }

    template <typename Kind, typename Visit>
    static void collect (juce::Component& parent, Visit&& visit)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* match = dynamic_cast<Kind*> (child))
                visit (*match);

            collect<Kind> (*child, visit);
        }
    }
};
} // namespace brunolix::test
