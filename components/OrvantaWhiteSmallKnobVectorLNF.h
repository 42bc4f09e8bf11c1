#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small knobs of the advanced panel: a light disc with a dark dot that points straight up at the
    middle of the range. One instance serves every editor of the process. */
class OrvantaWhiteSmallKnobVectorLNF : public juce::LookAndFeel_V4
{
public:
    /** The process-wide instance. Made on first use: LookAndFeel's constructor relies on other
        statics, so it cannot be built while the library loads. */
    static OrvantaWhiteSmallKnobVectorLNF& getSharedInstance();

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};
