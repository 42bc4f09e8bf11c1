#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "components/DialogHostStack.h"

#include <utility>
#include <vector>

namespace brunolix::test
{
/** Stands in for the plug-in window: 512 x 528, keeping its dialog hosts the way the window does
    (the window derives from the stack beside its component base and clears the stack first thing
    in its destructor). */
class FakeDialogEditor : public juce::Component,
                         public OrvDialog::DialogHostStack
{
public:
    static constexpr int width = 512;
    static constexpr int height = 528;

    FakeDialogEditor()
        : OrvDialog::DialogHostStack (static_cast<juce::Component&> (*this))
    {
        setSize (width, height);
    }

    ~FakeDialogEditor() override
    {
        clearDialogHosts();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (backgroundColour));
    }

    static constexpr juce::uint32 backgroundColour = 0xFF6A8FB0;
};

/** Every result a dialog delivered, with the text the name dialog handed on. */
struct DeliveredResults
{
    std::vector<std::pair<int, juce::String>> results;

    auto confirmCallback()
    {
        return [this] (int result) { results.emplace_back (result, juce::String()); };
    }

    auto nameCallback()
    {
        return [this] (int result, const juce::String& text) { results.emplace_back (result, text); };
    }
};
} // namespace brunolix::test
