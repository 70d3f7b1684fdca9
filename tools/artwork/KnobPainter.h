#pragma once

#include <juce_graphics/juce_graphics.h>

/** Draws the cream knobs and their film strips.

    The large knob carries a short engraved pointer line, the small one a dimple. Both sit on a
    fluted skirt that turns with the knob, while the light (from the upper left) stays put: the
    highlight and the shadows are the same in every frame and only the marker and the flutes move.
*/
class KnobPainter
{
public:
    enum class Size { large, small };

    /** The whole strip: every frame stacked vertically, frame 0 at the top. */
    static juce::Image drawStrip (Size size);

    /** One knob with its centre at `centre`, turned by `angle` radians clockwise from straight up. */
    static void drawKnob (juce::Graphics& g, Size size, juce::Point<float> centre, float angle);
};
