#include "ContactSheet.h"

namespace
{
    using namespace ArtworkStyle;

    void drawFrame (juce::Graphics& g, const juce::Image& strip, int frames, int frame, int x, int y)
    {
        const auto h = strip.getHeight() / frames;
        g.drawImage (strip, x, y, strip.getWidth(), h, 0, frame * h, strip.getWidth(), h);
    }

    /** Frame shown for a value in 0..1, as the editor picks it. */
    int frameFor (float proportion, int frames)
    {
        return (int) ((float) (frames - 1) * proportion);
    }
}

juce::Image ContactSheet::draw (const Artwork& art)
{
    auto sheet = art.background.convertedToFormat (juce::Image::ARGB).createCopy();
    juce::Graphics g (sheet);

    // Logo at 24 % of its view box, in the text colour.
    g.setColour (textColour);
    g.fillPath (art.logo, juce::AffineTransform::scale (logoScale).translated ((float) logoX, (float) logoY));

    // Knobs at a spread of settings, so that the sweep can be judged at a glance.
    const float largeValues[] = { 0.5f, 0.0f, 0.25f, 0.62f, 1.0f, 0.4f, 0.75f, 0.33f, 0.8f };
    const float smallValues[] = { 0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.0f, 0.45f, 0.6f };

    for (int column = 0; column < 9; ++column)
    {
        const auto x = knobColumnX[column];
        drawFrame (g, art.knobLarge, largeKnobFrames, frameFor (largeValues[column], largeKnobFrames),
                   x - largeKnobFrameWidth / 2, largeKnobTop);

        if (column > 0)
            drawFrame (g, art.knobSmall, smallKnobFrames, frameFor (smallValues[column], smallKnobFrames),
                       x - smallKnobFrameWidth / 2, smallKnobTop);
    }

    // Meters: input left and right, output left, gain reduction, output right.
    drawFrame (g, art.ledLevel, ledFrames, 13, inputMeterX[0], meterTop);
    drawFrame (g, art.ledLevel, ledFrames, 11, inputMeterX[1], meterTop);
    drawFrame (g, art.ledLevel, ledFrames, 16, outputMeterX[0], meterTop);
    drawFrame (g, art.ledReduction, ledFrames, 12, outputMeterX[1], meterTop);
    drawFrame (g, art.ledLevel, ledFrames, 15, outputMeterX[2], meterTop);
    return sheet;
}
