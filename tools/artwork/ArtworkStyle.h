#pragma once

#include <juce_graphics/juce_graphics.h>

/** Sizes, positions and colours shared by the artwork painters.

    Positions are pixels of the 1960 x 592 panel. The knob and meter rectangles are where the
    editor places its controls, so the background's captions, scales and meter wells line up with
    the frames drawn over them.
*/
namespace ArtworkStyle
{
    // Panel
    constexpr int panelWidth = 1960, panelHeight = 592;
    constexpr int woodWidth = 40;               // each wooden end piece
    constexpr int titleStripHeight = 92;

    // Film strips
    constexpr int largeKnobFrameWidth = 116, largeKnobFrameHeight = 118, largeKnobFrames = 256;
    constexpr int smallKnobFrameWidth = 88,  smallKnobFrameHeight = 90,  smallKnobFrames = 128;
    constexpr int ledFrameWidth = 24, ledFrameHeight = 320, ledFrames = 17;
    constexpr int ledCount = 16, ledPitch = 20;

    // Knob geometry inside a frame (the spare rows at the bottom hold the shadow)
    constexpr float largeKnobCentreX = 58.0f, largeKnobCentreY = 57.0f, largeKnobRadius = 44.0f;
    constexpr float smallKnobCentreX = 44.0f, smallKnobCentreY = 43.0f, smallKnobRadius = 32.0f;

    // The pointer turns clockwise through 270 degrees, from seven-thirty to four-thirty.
    constexpr float sweepStartDegrees = -135.0f, sweepDegrees = 270.0f;

    // Controls on the panel: the knob columns' centres (Dry, the six bands, the two Maximizer
    // columns), the top edges of the small and large knob frames, the meters' frames.
    constexpr int knobColumnX[] = { 300, 500, 660, 820, 980, 1140, 1300, 1498, 1658 };
    constexpr int smallKnobTop = 236, largeKnobTop = 362;
    constexpr int meterTop = 196;
    constexpr int inputMeterX[] = { 92, 116 };
    constexpr int outputMeterX[] = { 1808, 1832, 1856 };  // level left, reduction, level right

    // The maker's logo sits in the title strip at 24 % of its own size
    constexpr int logoX = 48, logoY = 24;
    constexpr float logoScale = 0.24f;
    constexpr double logoViewBoxWidth = 722.30582, logoViewBoxHeight = 134.12806;

    // Colours
    const juce::Colour textColour { 0xffb7b3ad };
    const juce::Colour shadeColour { 0xff3f3f3f };

    /** The two text faces the artwork is lettered with. */
    struct Fonts
    {
        juce::Typeface::Ptr regular, bold;
    };

    /** Angle of the knob pointer for a frame, in radians clockwise from straight up. */
    inline float pointerAngle (int frame, int frames) noexcept
    {
        const auto degrees = sweepStartDegrees + sweepDegrees * (float) frame / (float) (frames - 1);
        return juce::degreesToRadians (degrees);
    }
}
