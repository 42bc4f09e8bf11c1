/*
 * Paints the default glass panel over the whole bounds with this panel's own corner radius.
 */
#include "components/InfoPanel.h"

#include "components/GlassPanel.h"

void InfoPanel::paint (juce::Graphics& g)
{
    auto style = makeDefaultPanelStyle();
    style.cornerRadius = cornerRadius;
    paintGlassPanel (g, getLocalBounds().toFloat(), style);
}
