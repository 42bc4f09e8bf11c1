#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "components/WidgetHelpers.h"

#include <functional>
#include <optional>

/** A bar meter fed by two callbacks: the level to show (0..1) and whether audio is flowing. The bar
    rises fast and falls slower, with a slew limit, and its part within the top 16 px is red. It only
    repaints when the bar visibly moves, so a steady or silent signal costs no painting. */
class SimpleVUMeter : public juce::Component
{
public:
    static constexpr float riseSeconds = 0.05f;
    static constexpr float fallSeconds = 0.2f;
    static constexpr float maxRisePerSecond = 20.0f;
    static constexpr float maxFallPerSecond = 10.0f;
    static constexpr float maxStepSeconds = 0.25f;
    static constexpr float firstStepSeconds = 1.0f / 30.0f;
    static constexpr float silenceThreshold = 0.0005f;
    static constexpr float repaintStep = 0.002f;
    static constexpr int silentUpdatesToZero = 3;
    static constexpr float redTopPixels = 16.0f;
    static constexpr float cornerRadius = 3.0f;

    SimpleVUMeter();

    /** The clock that update() without a time reads, and that stamps construction and setSources. */
    MillisecondClock millisecondClock { systemMillisecondClock };

    void setSources (std::function<float()> level, std::function<bool()> signalPresent);
    void detach();

    /** One smoothing step at the current UI clock. */
    void update();
    /** One smoothing step at the given time on the UI clock. */
    void update (juce::uint32 nowMs);

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

    float getDisplayLevel() const noexcept { return displayLevel; }
    float getTargetLevel() const noexcept { return targetLevel; }

private:
    std::function<float()> levelSource;
    std::function<bool()> signalPresent;
    std::optional<juce::uint32> lastUpdateMs; ///< empty once detached: the next step is a nominal one
    int silentCount = silentUpdatesToZero;
    float targetLevel = 0.0f;
    float displayLevel = 0.0f;
    float lastPaintedLevel = -1.0f;

    void repaintOnMessageThread();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleVUMeter)
};
