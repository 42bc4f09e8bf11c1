/*
 * Gives call-out boxes an empty background and a zero border. It also hands out one shared
 * instance per cache, created on demand under a spin lock.
 */
#include "components/TransparentCalloutLookAndFeel.h"

void TransparentCalloutLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&,
                                                              const juce::Path&, juce::Image&)
{
}

int TransparentCalloutLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&)
{
    return 0;
}

std::shared_ptr<TransparentCalloutLookAndFeel> getSharedTransparentCalloutLookAndFeel (SharedLookAndFeelCache& cache)
{
    const juce::SpinLock::ScopedLockType lock (cache.lock);

    // lock() yields null once every holder has released the instance, and a fresh one is then
    // created and cached.
    if (auto existing = cache.instance.lock())
        return existing;

    auto created = std::make_shared<TransparentCalloutLookAndFeel>();
    cache.instance = created;
    return created;
}
