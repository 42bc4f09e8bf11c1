#pragma once

#include <memory>

#include "components/OrvGlobalLNF.h"

/** Look-and-feel of the plug-in's call-out boxes: no arrow, no frame, no border, so that a box shows
    only its content (which paints its own glass panel). */
class TransparentCalloutLookAndFeel : public OrvGlobalLNF
{
public:
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;
};

/** Process-wide holder that lets every open editor share one TransparentCalloutLookAndFeel. Only a weak
    pointer is kept, so the instance dies with the last editor that holds it. */
struct SharedLookAndFeelCache
{
    juce::SpinLock lock;
    std::weak_ptr<TransparentCalloutLookAndFeel> instance;
};

/** The live shared instance, or a new one when none is alive; never null. */
std::shared_ptr<TransparentCalloutLookAndFeel> getSharedTransparentCalloutLookAndFeel (SharedLookAndFeelCache& cache);
