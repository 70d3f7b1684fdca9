#pragma once

#include <juce_graphics/juce_graphics.h>

/** Draws the LED meter columns and their film strips.

    A column holds 16 round LEDs on a 20-pixel pitch, each in a dark bezel. The level column has,
    from the top, one red, two amber and thirteen white LEDs and lights from the bottom: frame n
    lights the lowest n. The reduction column is all red and goes dark from the bottom: frame n
    darkens the lowest n and leaves the rest lit.
*/
class LedPainter
{
public:
    enum class Kind { level, reduction };

    /** The whole strip of 17 frames stacked vertically, frame 0 at the top. */
    static juce::Image drawStrip (Kind kind);

    /** Colour of an LED, counted from the top of the column. */
    static juce::Colour ledColour (Kind kind, int ledFromTop);

    /** Whether an LED, counted from the top, is lit in a frame. */
    static bool isLit (Kind kind, int frame, int ledFromTop);

    /** One LED centred on `centre`. */
    static void drawLed (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, bool lit);
};
