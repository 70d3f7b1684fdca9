/*
 * Paints the knob film strips: drawStrip stacks one frame per pointer position down a tall
 * transparent image, and drawKnob paints a single knob into a frame in layers that cover one
 * another in turn: drop shadows, a fluted skirt, the raised cap, a sheen, then either an engraved
 * pointer on large knobs or a painted dimple on small ones. All shading assumes light from the
 * upper left, and every angle is in radians clockwise from straight up, turned into a point by
 * polar with y growing downward. The flutes start at the pointer's angle, so the skirt turns with
 * the knob from frame to frame.
 */
#include "KnobPainter.h"

#include "ArtworkStyle.h"

namespace
{
    using juce::Colour;
    using juce::ColourGradient;
    using juce::Point;

    constexpr float pi = juce::MathConstants<float>::pi;

    // Light comes from the upper left.
    const float lightAngle = -0.25f * pi;

    // Angle 0 gives the point straight above the centre and pi / 2 the point to its right; for
    // example, radius 10 at angle 0 from (58, 57) gives (58, 47).
    Point<float> polar (Point<float> centre, float radius, float angle)
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    juce::Path circle (Point<float> centre, float radius)
    {
        juce::Path p;
        p.addEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
        return p;
    }

    void fillCircle (juce::Graphics& g, Point<float> centre, float radius)
    {
        g.fillEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
    }

    void strokeCircle (juce::Graphics& g, Point<float> centre, float radius, float thickness)
    {
        g.drawEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f, thickness);
    }

    // The gradient runs from the circle's top edge to its bottom edge, so the two colours land
    // exactly on the rim.
    ColourGradient vertical (Colour top, Colour bottom, Point<float> centre, float radius)
    {
        return { top, centre.x, centre.y - radius, bottom, centre.x, centre.y + radius, false };
    }

    // A wide, soft shadow and a tight contact shadow, both straight down. For the large knob (r =
    // 44) they have blur 13 with offset 6, and blur 4 with offset 2; the spare rows at the bottom
    // of the frame make room for them.
    void drawShadows (juce::Graphics& g, Point<float> c, float r)
    {
        const auto body = circle (c, r);
        juce::DropShadow (juce::Colours::black.withAlpha (0.42f), juce::roundToInt (r * 0.30f),
                          { 0, juce::roundToInt (r * 0.14f) }).drawForPath (g, body);
        juce::DropShadow (juce::Colours::black.withAlpha (0.55f), juce::roundToInt (r * 0.08f),
                          { 0, juce::roundToInt (r * 0.04f) }).drawForPath (g, body);
    }

    void drawSkirt (juce::Graphics& g, Point<float> c, float r, float capRadius, float angle, int flutes)
    {
        // Body of the skirt: the same cream, turned away from the light so a little darker.
        g.setGradientFill (vertical (Colour (0xffe7dcc2), Colour (0xff7d6f55), c, r));
        fillCircle (g, c, r);

        // Flutes: grooves with a lit ridge beside each, brighter where they face the light.
        const auto inner = capRadius + 1.0f, outer = r - 1.4f;
        // Large knobs have 44 flutes, so the pitch is about 0.143 radians; each ridge sits half a
        // pitch after its groove.
        const auto pitch = 2.0f * pi / (float) flutes;
        // At least one pixel wide: 1.41 for the large radius of 44, and 1.02 for the small radius
        // of 32.
        const auto grooveWidth = juce::jmax (1.0f, r * 0.032f);

        for (int k = 0; k < flutes; ++k)
        {
            const auto a = angle + pitch * (float) k;
            const auto facing = std::cos (a - lightAngle);    // 1 towards the light, -1 away
            const auto ridge = a + pitch * 0.5f;

            // Groove alpha runs from 0.30 where the groove faces the light to 0.52 where it faces
            // away.
            g.setColour (Colour (0xff2e2417).withAlpha (0.30f + 0.11f * (1.0f - facing)));
            g.drawLine ({ polar (c, inner, a), polar (c, outer, a) }, grooveWidth);

            // Only ridges that face the light gain brightness, up to 0.36; those turned away keep
            // the base alpha of 0.06.
            g.setColour (juce::Colours::white.withAlpha (0.06f + 0.30f * juce::jmax (0.0f, (float) std::cos (ridge - lightAngle))));
            g.drawLine ({ polar (c, inner, ridge), polar (c, outer, ridge) }, grooveWidth * 0.8f);
        }

        // Edge: a lit rim on top, a dark outline all round.
        g.setGradientFill (vertical (juce::Colours::white.withAlpha (0.45f), juce::Colours::transparentWhite, c, r));
        strokeCircle (g, c, r - 1.2f, 1.2f);
        g.setColour (Colour (0xff17120b).withAlpha (0.65f));
        strokeCircle (g, c, r - 0.4f, 0.9f);
    }

    // rc is 0.8 of the skirt radius, 35.2 pixels on a large knob.
    void drawCap (juce::Graphics& g, Point<float> c, float rc)
    {
        // The cap stands above the skirt and throws a short shadow onto it.
        juce::DropShadow (juce::Colours::black.withAlpha (0.50f), juce::roundToInt (rc * 0.12f),
                          { 0, juce::roundToInt (rc * 0.06f) }).drawForPath (g, circle (c, rc));

        // The radial fill's hot spot is moved up and left towards the light and fades to the
        // darker colour towards the lower right.
        const Point<float> hot { c.x - rc * 0.30f, c.y - rc * 0.38f };
        ColourGradient face (Colour (0xfffffbf0), hot, Colour (0xffb9a780), { c.x + rc * 0.55f, c.y + rc * 0.95f }, true);
        face.addColour (0.35, Colour (0xfff3e8cd));
        face.addColour (0.75, Colour (0xffdccca6));
        g.setGradientFill (face);
        fillCircle (g, c, rc);

        // A shallow dish in the middle of the cap: shaded at the top, lit at the bottom.
        const auto dish = rc * 0.70f;
        // The dish's fill and rim use mostly transparent colours, so the cap's shading shows
        // through them.
        g.setGradientFill (vertical (Colour (0x1a3a2a10), Colour (0x24ffffff), c, dish));
        fillCircle (g, c, dish);
        g.setGradientFill (vertical (Colour (0x303a2a10), Colour (0x50ffffff), c, dish));
        strokeCircle (g, c, dish, 1.0f);

        // Bevel round the edge of the cap.
        g.setGradientFill (vertical (juce::Colours::white.withAlpha (0.85f), Colour (0xff5e4e34).withAlpha (0.55f), c, rc));
        strokeCircle (g, c, rc - 0.9f, 1.6f);
        g.setColour (Colour (0xff20170c).withAlpha (0.40f));
        strokeCircle (g, c, rc + 0.3f, 0.8f);
    }

    void drawPointer (juce::Graphics& g, Point<float> c, float rc, float angle)
    {
        const juce::Line<float> line { polar (c, rc * 0.30f, angle), polar (c, rc * 0.92f, angle) };
        // The groove is about 3.7 pixels wide on a large knob (0.105 times the cap radius of
        // 35.2), with rounded ends.
        const juce::PathStrokeType stroke (rc * 0.105f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        // Engraved: the groove's lower lip catches the light.
        juce::Path lip;
        // The zero-width segment is stroked into an outline so that the same shape can be filled
        // twice, once as the lit lip and once as the groove.
        stroke.createStrokedPath (lip, [&] { juce::Path p; p.addLineSegment (line, 0.0f); return p; }());
        g.setColour (juce::Colours::white.withAlpha (0.60f));
        // The white copy goes down first, shifted slightly right and down, so that after the dark
        // fill only a sliver of it shows along the lower edge.
        g.fillPath (lip, juce::AffineTransform::translation (0.3f, 1.1f));

        g.setGradientFill (ColourGradient (Colour (0xff3a2c1d), line.getEnd(), Colour (0xff16100a), line.getStart(), false));
        g.fillPath (lip);
    }

    void drawDimple (juce::Graphics& g, Point<float> c, float rc, float angle)
    {
        // On a small knob (rc = 25.6) the dimple sits 15.36 pixels from the centre with a radius
        // of 5.12.
        const auto d = polar (c, rc * 0.60f, angle);
        const auto rd = rc * 0.20f;

        // Painted hollow: dark in the middle, its wall shaded on the upper left, lit on the lower right.
        ColourGradient hollow (Colour (0xff2a2016), d, Colour (0xff7a6a4e), { d.x + rd, d.y }, true);
        hollow.addColour (0.6, Colour (0xff45382a));
        g.setGradientFill (hollow);
        fillCircle (g, d, rd);

        // The rim runs from dark at the upper left to light at the lower right, so the hollow
        // reads as sunk into the cap.
        g.setGradientFill (ColourGradient (Colour (0xaa1a1208), d.x - rd, d.y - rd,
                                           Colour (0xccfffaee), d.x + rd * 0.7f, d.y + rd * 0.7f, false));
        strokeCircle (g, d, rd - 0.3f, 1.1f);
    }

    void drawHighlight (juce::Graphics& g, Point<float> c, float rc)
    {
        // The clip keeps the sheen one pixel inside the cap, and the saved state puts the caller's
        // clip back on return.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (circle (c, rc - 1.0f));

        const Point<float> hot { c.x - rc * 0.32f, c.y - rc * 0.42f };
        ColourGradient spot (juce::Colours::white.withAlpha (0.70f), hot, juce::Colours::transparentWhite,
                             { hot.x + rc * 0.50f, hot.y }, true);
        spot.addColour (0.4, juce::Colours::white.withAlpha (0.28f));
        g.setGradientFill (spot);
        // The spot's gradient fades to transparent at half the cap radius, the same radius as the
        // circle filled here, so it has no hard edge.
        fillCircle (g, hot, rc * 0.50f);

        // Light bounced back from the panel along the lower edge.
        g.setGradientFill (vertical (juce::Colours::transparentWhite, juce::Colours::white.withAlpha (0.22f), c, rc));
        strokeCircle (g, c, rc - 2.6f, 1.4f);
    }
}

void KnobPainter::drawKnob (juce::Graphics& g, Size size, juce::Point<float> centre, float angle)
{
    const auto large = size == Size::large;
    const auto r = large ? ArtworkStyle::largeKnobRadius : ArtworkStyle::smallKnobRadius;
    const auto rc = r * 0.80f;

    drawShadows (g, centre, r);
    // Large knobs get 44 flutes and small ones 34.
    drawSkirt (g, centre, r, rc, angle, large ? 44 : 34);
    drawCap (g, centre, rc);

    // The highlight goes after the cap, so the sheen sits on top of the dish and bevel.
    drawHighlight (g, centre, rc);

    // The marker is painted into the surface after the sheen, so the light does not wash it out.
    if (large)
        drawPointer (g, centre, rc, angle);
    else
        drawDimple (g, centre, rc, angle);
}

juce::Image KnobPainter::drawStrip (Size size)
{
    using namespace ArtworkStyle;
    const auto large = size == Size::large;
    const auto w = large ? largeKnobFrameWidth : smallKnobFrameWidth;
    const auto h = large ? largeKnobFrameHeight : smallKnobFrameHeight;
    const auto frames = large ? largeKnobFrames : smallKnobFrames;
    const Point<float> centre { large ? largeKnobCentreX : smallKnobCentreX, large ? largeKnobCentreY : smallKnobCentreY };

    // The image starts cleared to transparent. Large strips are 116 by 30208 pixels (118 times 256
    // frames).
    juce::Image strip (juce::Image::ARGB, w, h * frames, true, juce::SoftwareImageType());
    juce::Graphics g (strip);

    for (int frame = 0; frame < frames; ++frame)
    {
        // The state is restored after each frame so that the clips do not pile up; otherwise every
        // frame after the first would be clipped away entirely.
        juce::Graphics::ScopedSaveState state (g);
        // The clip stops the shadows and the sheen from spilling into the frames above and below.
        g.reduceClipRegion (0, frame * h, w, h);
        // Frame 0 points at -135 degrees and the last frame at +135 degrees; in the large strip,
        // frame 128 points at about 0.5 degrees.
        drawKnob (g, size, centre.translated (0.0f, (float) (frame * h)), pointerAngle (frame, frames));
    }

    return strip;
}
