#pragma once

#include "ArtworkStyle.h"

/** Draws the 1960 x 592 background of the main panel.

    A dark grey front panel with a fine texture between two wooden end pieces, a darker title
    strip with the product title on the right, wells for the LED meters, printed scales round
    the knobs, the section and control captions centred on the knob columns and the two divider
    lines that set off the Dry and Maximizer sections.
*/
class PanelPainter
{
public:
    static juce::Image drawBackground (const ArtworkStyle::Fonts& fonts);

    /** Centre of a knob on the panel, for knob column `column` (0 = Dry ... 8 = right Maximizer). */
    static juce::Point<float> knobCentre (int column, bool largeKnob);
};
