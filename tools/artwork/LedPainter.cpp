#include "LedPainter.h"

#include "ArtworkStyle.h"

namespace
{
    using juce::Colour;
    using juce::ColourGradient;

    constexpr float bezelRadius = 7.6f, lensRadius = 5.7f, glowRadius = 11.5f;

    void fillCircle (juce::Graphics& g, juce::Point<float> c, float r)
    {
        g.fillEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f);
    }
}

juce::Colour LedPainter::ledColour (Kind kind, int ledFromTop)
{
    const Colour red (0xffff3420), amber (0xffffa31a), white (0xfff6f3ea);

    if (kind == Kind::reduction || ledFromTop == 0)
        return red;

    return ledFromTop < 3 ? amber : white;
}

bool LedPainter::isLit (Kind kind, int frame, int ledFromTop)
{
    const auto fromBottom = ArtworkStyle::ledCount - 1 - ledFromTop;
    return kind == Kind::level ? fromBottom < frame : fromBottom >= frame;
}

void LedPainter::drawLed (juce::Graphics& g, juce::Point<float> c, juce::Colour colour, bool lit)
{
    // Bezel: a hole in the panel, shaded at the top and catching light at the bottom.
    g.setGradientFill (ColourGradient (Colour (0xff050505), c.x, c.y - bezelRadius,
                                       Colour (0xff4a4a4c), c.x, c.y + bezelRadius, false));
    fillCircle (g, c, bezelRadius);
    g.setColour (Colour (0xff0b0b0c));
    fillCircle (g, c, lensRadius + 0.9f);

    if (lit)
    {
        // Glow spilling over the bezel and the panel around it.
        ColourGradient glow (colour.withAlpha (0.62f), c, colour.withAlpha (0.0f), { c.x + glowRadius, c.y }, true);
        glow.addColour (0.45, colour.withAlpha (0.42f));
        glow.addColour (0.75, colour.withAlpha (0.12f));
        g.setGradientFill (glow);
        fillCircle (g, c, glowRadius);

        // Lens: a white-hot core fading into the saturated colour.
        ColourGradient lens (colour.interpolatedWith (juce::Colours::white, 0.85f), c,
                             colour.darker (0.25f), { c.x + lensRadius, c.y }, true);
        lens.addColour (0.35, colour.interpolatedWith (juce::Colours::white, 0.45f));
        lens.addColour (0.75, colour);
        g.setGradientFill (lens);
        fillCircle (g, c, lensRadius);
    }
    else
    {
        // Unlit: dark tinted glass that still shows its colour.
        ColourGradient lens (colour.withMultipliedBrightness (0.34f).withMultipliedSaturation (0.75f), c.translated (0.0f, 1.5f),
                             colour.withMultipliedBrightness (0.12f), { c.x + lensRadius, c.y + 1.5f }, true);
        g.setGradientFill (lens);
        fillCircle (g, c, lensRadius);
    }

    // Glass: a small reflection on the upper left and a rim on the lower right.
    ColourGradient reflection (juce::Colours::white.withAlpha (lit ? 0.75f : 0.45f), { c.x - 1.9f, c.y - 2.1f },
                               juce::Colours::transparentWhite, { c.x - 1.9f + 2.4f, c.y - 2.1f }, true);
    g.setGradientFill (reflection);
    fillCircle (g, { c.x - 1.9f, c.y - 2.1f }, 2.4f);

    g.setGradientFill (ColourGradient (juce::Colours::transparentWhite, c.x - lensRadius, c.y - lensRadius,
                                       juce::Colours::white.withAlpha (lit ? 0.35f : 0.16f), c.x + lensRadius, c.y + lensRadius, false));
    g.drawEllipse (c.x - lensRadius + 0.5f, c.y - lensRadius + 0.5f, lensRadius * 2.0f - 1.0f, lensRadius * 2.0f - 1.0f, 0.8f);
}

juce::Image LedPainter::drawStrip (Kind kind)
{
    using namespace ArtworkStyle;
    juce::Image strip (juce::Image::ARGB, ledFrameWidth, ledFrameHeight * ledFrames, true, juce::SoftwareImageType());
    juce::Graphics g (strip);

    for (int frame = 0; frame < ledFrames; ++frame)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, frame * ledFrameHeight, ledFrameWidth, ledFrameHeight);

        // Unlit LEDs first, so that the glow of a lit one lies over its neighbours' bezels.
        for (const auto litPass : { false, true })
            for (int led = 0; led < ledCount; ++led)
                if (isLit (kind, frame, led) == litPass)
                    drawLed (g, { ledFrameWidth * 0.5f, (float) (frame * ledFrameHeight + ledPitch / 2 + led * ledPitch) },
                             ledColour (kind, led), litPass);
    }

    return strip;
}
