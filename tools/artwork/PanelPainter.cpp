/*
 * Renders the full panel background as one opaque image. The first pass is per pixel: the two
 * walnut end boards and the warm grey panel between them are computed from procedural noise and
 * written straight into the bitmap. A Graphics pass then layers shading, screws, recessed windows,
 * meter wells, dividers, knob scales and lettering on top, in that order. All positions come from
 * ArtworkStyle's layout constants. knobCentre is public so that other code can place knobs on the
 * same centres the scales are drawn around.
 */
#include "PanelPainter.h"

#include "ProceduralNoise.h"

#include <cmath>

namespace
{
    using namespace ArtworkStyle;
    using juce::Colour;
    using juce::ColourGradient;

    constexpr float pi = juce::MathConstants<float>::pi;

    // Noise and sheen terms can push a channel below 0 or above 255, so each channel is clamped
    // before rgb casts it to uint8.
    float clamp255 (float v) { return juce::jlimit (0.0f, 255.0f, v); }

    Colour rgb (float r, float g, float b)
    {
        return Colour ((juce::uint8) juce::roundToInt (clamp255 (r)),
                       (juce::uint8) juce::roundToInt (clamp255 (g)),
                       (juce::uint8) juce::roundToInt (clamp255 (b)));
    }

    //==============================================================================
    // Pixel textures: the panel's fine speckle and faint brushing, and the walnut end pieces.

    Colour panelTexel (const ProceduralNoise& noise, int x, int y)
    {
        // t runs from 0 at the top of each surface to just under 1 at its bottom, so the title
        // strip and the panel body each get their own top-to-bottom falloff.
        const auto inStrip = y < titleStripHeight;
        const auto t = inStrip ? (float) y / (float) titleStripHeight
                               : (float) (y - titleStripHeight) / (float) (panelHeight - titleStripHeight);

        // A soft light from above: lighter at the top of each surface, and towards the middle.
        const auto across = std::abs ((float) x - panelWidth * 0.5f) / (panelWidth * 0.5f);
        // The strip runs from 27 at its top to 23 at its bottom, and the body from 50 to 37. Up to
        // 4 more is taken off towards the sides, since across is 0 at the centre and 1 at the
        // outer edges of the image.
        auto level = inStrip ? 27.0f - 4.0f * t : 50.0f - 13.0f * t;
        level -= 4.0f * across * across;

        const auto mottle = noise.fractal ((float) x / 90.0f, (float) y / 90.0f, 3) - 0.5f;
        // Sampling x over 260 pixels but y over 1.6 stretches the noise sideways, so the brushing
        // shows as fine horizontal streaks.
        const auto brush = noise.fractal ((float) x / 260.0f, (float) y / 1.6f, 2) - 0.5f;
        // Sparse flecks rather than noise on every pixel: the grain shows, the file stays small.
        const auto fleck = noise.grain (x, y);
        // Only grain values whose magnitude exceeds 0.86 survive; everything else adds nothing, so
        // most pixels carry no fleck.
        const auto speck = std::abs (fleck) > 0.86f ? fleck : 0.0f;
        // The title strip gets 60% of the texture that the body gets.
        const auto amount = inStrip ? 0.6f : 1.0f;
        level += amount * (5.0f * mottle + 3.0f * brush + 3.0f * speck);

        // Slightly warm grey.
        return rgb (level + 1.0f, level + 0.5f, level - 0.5f);
    }

    // u is the column within one board, from 0 to width - 1, so both boards share the same profile
    // across their width.
    Colour woodTexel (const ProceduralNoise& noise, int u, int y, int width)
    {
        const auto fu = (float) u, fy = (float) y;

        // Growth rings run down the board; a slow warp bends them, finer noise breaks them up.
        const auto warp = 14.0f * noise.fractal (fu / 30.0f, fy / 170.0f, 3) + 3.0f * noise.fractal (fu / 5.0f, fy / 28.0f, 2);
        // A sine with an 8.5-pixel period along u draws the rings as vertical bands, and warp
        // shifts u by row so the bands wander; cubing the ring value narrows the dark late-wood
        // bands.
        const auto ring = 0.5f + 0.5f * std::sin ((fu + warp) * 2.0f * pi / 8.5f);
        const auto lateWood = std::pow (ring, 3.0f);
        const auto fibre = noise.fractal (fu / 1.3f, fy / 55.0f, 2);
        // Dividing y by 3 makes each grain value cover three rows, giving short vertical pores;
        // only values above 0.72 count, scaled by 2.5.
        const auto pores = juce::jmax (0.0f, noise.grain (u, y / 3) - 0.72f) * 2.5f;

        auto mix = 0.55f * lateWood + 0.35f * fibre + 0.25f * pores;
        // mix is clamped to 0..1 because it blends linearly from the light wood colour (0) to the
        // dark one (1) just below.
        mix = juce::jlimit (0.0f, 1.0f, mix);

        const float light[] = { 128.0f, 78.0f, 44.0f }, dark[] = { 52.0f, 28.0f, 15.0f };
        float c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = light[i] + (dark[i] - light[i]) * mix;

        // The board is rounded over: darker at both edges, with a varnish sheen along it.
        const auto across = (fu + 0.5f) / (float) width;
        // Sampling at the pixel centre keeps across inside (0, 1). The shade factor is 0.62 at the
        // edges and 1.08 in the middle, so the crown comes out brighter than the base colour.
        const auto shade = 0.62f + 0.46f * std::sin (pi * across);
        const auto sheenAt = 0.36f;
        // A Gaussian bump centred 36% across the board, at most 34 levels high and varied by noise
        // along the board; green and blue get less of it than red, so the sheen reads warm.
        const auto sheen = 34.0f * std::exp (-std::pow ((across - sheenAt) / 0.13f, 2.0f))
                               * (0.65f + 0.35f * noise.fractal (fu / 8.0f, fy / 90.0f, 2));

        return rgb (c[0] * shade + sheen, c[1] * shade + sheen * 0.85f, c[2] * shade + sheen * 0.65f);
    }

    void paintTextures (juce::Image& image)
    {
        // Each board draws on its own noise object, so the two boards do not show the same figure.
        const ProceduralNoise panelNoise (0x5eed1u), leftWood (0x77a1u), rightWood (0x3b0au);
        // writeOnly access is enough because the loop sets every pixel of the image.
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < panelHeight; ++y)
            for (int x = 0; x < panelWidth; ++x)
            {
                Colour c;

                if (x < woodWidth)
                    c = woodTexel (leftWood, x, y, woodWidth);
                else if (x >= panelWidth - woodWidth)
                    c = woodTexel (rightWood, x - (panelWidth - woodWidth), y + 733, woodWidth);
                else
                    c = panelTexel (panelNoise, x, y);

                pixels.setPixelColour (x, y, c);
            }
    }

    //==============================================================================
    void fillCircle (juce::Graphics& g, juce::Point<float> c, float r)
    {
        g.fillEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f);
    }

    void verticalShade (juce::Graphics& g, juce::Rectangle<float> area, Colour top, Colour bottom)
    {
        g.setGradientFill (ColourGradient (top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false));
        g.fillRect (area);
    }

    void horizontalShade (juce::Graphics& g, juce::Rectangle<float> area, Colour left, Colour right)
    {
        g.setGradientFill (ColourGradient (left, area.getX(), area.getY(), right, area.getRight(), area.getY(), false));
        g.fillRect (area);
    }

    void paintStructure (juce::Graphics& g)
    {
        // left and right are the inner edges of the wooden boards; everything in this function
        // lies between or on them.
        const auto left = (float) woodWidth, right = (float) (panelWidth - woodWidth);
        const auto stripBottom = (float) titleStripHeight;

        // The title strip is a separate, slightly raised plate: a dark seam under it, a lit edge
        // on its lower face and a soft shadow cast onto the panel.
        g.setColour (Colour (0xff0a0a0b));
        // The dark seam is one and a half pixels tall and straddles the strip's bottom edge. The
        // faint light line above it is the strip's lit lower face, and a 10-pixel fade below it is
        // the strip's shadow on the panel.
        g.fillRect (left, stripBottom - 1.0f, right - left, 1.5f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (left, stripBottom - 2.0f, right - left, 1.0f);
        verticalShade (g, { left, stripBottom + 0.5f, right - left, 10.0f }, Colour (0x66000000), Colour (0x00000000));
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRect (left, 0.0f, right - left, 1.0f);

        // Bottom edge of the panel.
        verticalShade (g, { left, (float) panelHeight - 10.0f, right - left, 10.0f }, Colour (0x00000000), Colour (0x55000000));

        // The wooden end pieces stand proud of the panel and throw a shadow onto it.
        horizontalShade (g, { left, 0.0f, 12.0f, (float) panelHeight }, Colour (0x80000000), Colour (0x00000000));
        // A 12-pixel ramp runs from each board towards the middle, dark at the board and clear
        // after 12 pixels.
        horizontalShade (g, { right - 12.0f, 0.0f, 12.0f, (float) panelHeight }, Colour (0x00000000), Colour (0x80000000));
        g.setColour (Colour (0xcc0b0604));
        // A dark line at each boundary between panel and board, with a warm light line one pixel
        // further into the board, forms the board's edge. The outermost image columns are darkened
        // as well.
        g.fillRect (left - 1.0f, 0.0f, 1.0f, (float) panelHeight);
        g.fillRect (right, 0.0f, 1.0f, (float) panelHeight);
        g.setColour (Colour (0x30ffe8c8));
        g.fillRect (left - 2.0f, 0.0f, 1.0f, (float) panelHeight);
        g.fillRect (right + 1.0f, 0.0f, 1.0f, (float) panelHeight);
        g.setColour (Colour (0x66000000));
        g.fillRect (0.0f, 0.0f, 1.0f, (float) panelHeight);
        g.fillRect ((float) panelWidth - 1.0f, 0.0f, 1.0f, (float) panelHeight);

        // End grain at the top and bottom of each board.
        for (const auto x : { 0.0f, right })
        {
            // Three-pixel fades across the full board width at the top and bottom stand for the
            // end grain; they are drawn last so they also cover the board's edge lines.
            verticalShade (g, { x, 0.0f, (float) woodWidth, 3.0f }, Colour (0x55000000), Colour (0x00000000));
            verticalShade (g, { x, (float) panelHeight - 3.0f, (float) woodWidth, 3.0f }, Colour (0x00000000), Colour (0x66000000));
        }
    }

    void paintScrew (juce::Graphics& g, juce::Point<float> c, float slotAngle)
    {
        const auto r = 5.2f;

        // Countersink, head, slot.
        g.setGradientFill (ColourGradient (Colour (0xff0c0c0c), c.x, c.y - r - 1.5f, Colour (0xff4c4c4e), c.x, c.y + r + 1.5f, false));
        // The countersink is 1.4 pixels wider than the head and shaded dark at the top and light
        // at the bottom, so it reads as a hole the head sits in.
        fillCircle (g, c, r + 1.4f);

        // A radial gradient centred up and to the left of the middle puts the head's highlight on
        // the lit side.
        ColourGradient head (Colour (0xffc9c7c2), c.translated (-1.8f, -2.2f), Colour (0xff3e3d3b), c.translated (2.5f, 4.0f), true);
        head.addColour (0.5, Colour (0xff85837f));
        g.setGradientFill (head);
        fillCircle (g, c, r);

        // slotAngle is in radians from the +x axis, and d is half the slot, stopping 0.6 short of
        // the head's rim.
        const juce::Point<float> d { std::cos (slotAngle) * (r - 0.6f), std::sin (slotAngle) * (r - 0.6f) };
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.drawLine ({ c - d + juce::Point<float> (0.0f, 0.8f), c + d + juce::Point<float> (0.0f, 0.8f) }, 1.2f);
        g.setColour (Colour (0xff141312));
        g.drawLine ({ c - d, c + d }, 1.4f);
    }

    void paintScrews (juce::Graphics& g)
    {
        // Each screw sits 15 pixels in from its board and 13 pixels up from the bottom; the two
        // slot angles differ so the screws do not look identical.
        const auto l = (float) woodWidth + 15.0f, r = (float) (panelWidth - woodWidth) - 15.0f;
        paintScrew (g, { l, (float) panelHeight - 13.0f }, 1.30f);
        paintScrew (g, { r, (float) panelHeight - 13.0f }, 0.80f);
    }

    /** A recess cut into the panel: dark, shaded at the top, a lit lip at the bottom. */
    void paintRecess (juce::Graphics& g, juce::Rectangle<float> area, float corner, Colour fill)
    {
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        // The white outline is dropped by 1 pixel and grown by 0.5, so it only shows along the
        // lower edge as a lit lip.
        g.fillRoundedRectangle (area.translated (0.0f, 1.0f).expanded (0.5f), corner);
        g.setColour (Colour (0xff060607));
        g.fillRoundedRectangle (area, corner);
        g.setColour (fill);
        // The fill is inset 1 pixel inside the black rim, with its corner radius cut by 1 to
        // match.
        g.fillRoundedRectangle (area.reduced (1.0f), corner - 1.0f);

        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (area.reduced (1.0f), corner - 1.0f);
        // The top shadow is clipped to the inner rounded shape so it cannot spill over the rim.
        // The ScopedSaveState declared above restores the clip when the function returns.
        g.reduceClipRegion (clip);
        verticalShade (g, area.withHeight (8.0f), Colour (0x70000000), Colour (0x00000000));
    }

    void paintMeterWells (juce::Graphics& g)
    {
        // Each well extends 6 pixels beyond the LED frames on every side: the input well is two
        // frames wide and the output well three.
        const auto top = (float) meterTop - 6.0f, height = (float) ledFrameHeight + 12.0f;
        const juce::Rectangle<float> input ((float) inputMeterX[0] - 6.0f, top, 2.0f * ledFrameWidth + 12.0f, height);
        const juce::Rectangle<float> output ((float) outputMeterX[0] - 6.0f, top, 3.0f * ledFrameWidth + 12.0f, height);

        for (const auto& well : { input, output })
            paintRecess (g, well, 7.0f, Colour (0xff121314));

        // Scale ticks beside the wells, one per LED, longer at the top and at every fourth.
        for (int led = 0; led < ledCount; ++led)
        {
            // This is the same centre formula LedPainter uses within a frame, offset by meterTop,
            // so each tick lines up with its LED.
            const auto y = (float) (meterTop + ledPitch / 2 + led * ledPitch);
            // With 16 LEDs the long ticks fall on indices 0, 3, 7, 11 and 15: the top LED, then
            // every fourth counting from index 3.
            const auto major = led == 0 || led % 4 == 3;
            const auto length = major ? 7.0f : 4.0f;
            g.setColour (textColour.withAlpha (major ? 0.75f : 0.45f));
            // Ticks sit 4 pixels outside the left side of the input well and the right side of the
            // output well.
            g.fillRect (input.getX() - 4.0f - length, y - 0.5f, length, 1.2f);
            g.fillRect (output.getRight() + 4.0f, y - 0.5f, length, 1.2f);
        }
    }

    void paintDivider (juce::Graphics& g, float x)
    {
        const auto top = (float) titleStripHeight + 22.0f, bottom = (float) panelHeight - 34.0f;
        // The line is fully transparent at both ends and reaches its set alpha from 8% to 92% of
        // its length, so the groove fades in and out.
        ColourGradient dark (Colour (0x00000000), x, top, Colour (0x00000000), x, bottom, false);
        dark.addColour (0.08, Colour (0xcc0d0d0e));
        dark.addColour (0.92, Colour (0xcc0d0d0e));
        g.setGradientFill (dark);
        g.fillRect (x - 0.5f, top, 1.0f, bottom - top);

        ColourGradient lit (Colour (0x00ffffff), x, top, Colour (0x00ffffff), x, bottom, false);
        lit.addColour (0.08, Colour (0x16ffffff));
        lit.addColour (0.92, Colour (0x16ffffff));
        g.setGradientFill (lit);
        // A faint light line one pixel right of the dark one makes the divider read as a cut
        // groove.
        g.fillRect (x + 0.5f, top, 1.0f, bottom - top);
    }

    void paintKnobScale (juce::Graphics& g, juce::Point<float> c, float radius)
    {
        constexpr int steps = 10;

        for (int i = 0; i <= steps; ++i)
        {
            // pointerAngle is given 11 positions, one per dot, and each angle is measured
            // clockwise from straight up, hence sin for x and -cos for y.
            const auto a = pointerAngle (i, steps + 1);
            const juce::Point<float> p { c.x + radius * std::sin (a), c.y - radius * std::cos (a) };
            const auto end = i == 0 || i == steps;
            // With 10 steps, dots 0, 5 and 10 (both ends and the centre) are drawn larger and
            // brighter.
            const auto middle = i == steps / 2;

            g.setColour (juce::Colours::black.withAlpha (0.6f));
            // Each dot gets a dark copy 0.8 pixels lower, drawn first as a printed shadow.
            fillCircle (g, p.translated (0.0f, 0.8f), end || middle ? 1.9f : 1.3f);
            g.setColour (textColour.withAlpha (end || middle ? 0.95f : 0.7f));
            fillCircle (g, p, end || middle ? 1.9f : 1.3f);
        }
    }

    //==============================================================================
    // Lettering: text is laid out as outlines and filled, with letter spacing and a printed
    // shadow, centred on its ink.

    juce::Font face (const juce::Typeface::Ptr& typeface, float height, float tracking)
    {
        return juce::Font (typeface).withHeight (height).withExtraKerningFactor (tracking);
    }

    juce::Path letters (const juce::String& text, const juce::Font& font)
    {
        juce::GlyphArrangement glyphs;
        // addLineOfText puts the baseline at y = 0, so callers move the path by the baseline they
        // want.
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);
        return path;
    }

    enum class Align { centre, right };

    void paintText (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x, float baseline,
                    Colour colour, Align align = Align::centre)
    {
        auto path = letters (text, font);
        const auto ink = path.getBounds();
        // Alignment uses the ink bounds, not the advance width, so extra tracking after the last
        // letter does not pull centred or right-aligned text off its mark.
        const auto dx = align == Align::centre ? x - ink.getCentreX() : x - ink.getRight();
        path.applyTransform (juce::AffineTransform::translation (dx, baseline));

        g.setColour (juce::Colours::black.withAlpha (0.55f));
        // A 55% black copy 1 pixel lower is drawn first, so the text appears printed with a
        // shadow.
        g.fillPath (path, juce::AffineTransform::translation (0.0f, 1.0f));
        g.setColour (colour);
        g.fillPath (path);
    }

    /** A section name with thin rules running out to both sides. */
    void paintSectionName (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x, float baseline, float halfWidth)
    {
        paintText (g, text, font, x, baseline, textColour);

        // A halfWidth of zero or less gives just the name, with no rules.
        if (halfWidth <= 0.0f)
            return;

        const auto inkHalf = letters (text, font).getBounds().getWidth() * 0.5f;
        // The rules sit at 36% of the font's ascent above the baseline, roughly mid-height of the
        // capitals.
        const auto y = baseline - font.getAscent() * 0.36f;
        const auto gap = 10.0f;

        // Each rule runs from the outer end to 10 pixels short of the ink. For example, halfWidth
        // 70 and ink 40 wide give inkHalf 20 and two rules of 70 - 20 - 10 = 40 pixels.
        for (const auto& rule : { juce::Rectangle<float> (x - halfWidth, y, halfWidth - inkHalf - gap, 1.0f),
                                  juce::Rectangle<float> (x + inkHalf + gap, y, halfWidth - inkHalf - gap, 1.0f) })
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRect (rule.translated (0.0f, 1.0f));
            g.setColour (textColour.withAlpha (0.45f));
            g.fillRect (rule);
        }
    }

    void paintCaptions (juce::Graphics& g, const Fonts& fonts)
    {
        const auto section = face (fonts.bold, 19.0f, 0.16f);
        const auto control = face (fonts.bold, 14.0f, 0.18f);
        const auto sectionBaseline = 142.0f;
        const auto upperBaseline = (float) smallKnobTop - 12.0f;
        const auto lowerBaseline = (float) largeKnobTop + largeKnobFrameHeight + 22.0f;

        const auto inputCentre = (float) inputMeterX[0] + ledFrameWidth;
        // The input caption centres on a span two frames wide starting at the first input column;
        // the output caption centres on the middle of the three output columns.
        const auto outputCentre = (float) outputMeterX[1] + ledFrameWidth * 0.5f;
        const auto maximizerCentre = ((float) knobColumnX[7] + (float) knobColumnX[8]) * 0.5f;

        paintSectionName (g, "INPUT", section, inputCentre, sectionBaseline, 0.0f);
        paintSectionName (g, "OUTPUT", section, outputCentre, sectionBaseline, 0.0f);
        // Column 0 carries only a lower GAIN caption, matching drawBackground, which draws no
        // small-knob scale in that column.
        paintSectionName (g, "DRY", section, (float) knobColumnX[0], sectionBaseline, 70.0f);

        const char* bands[] = { "LOW", "LOMID", "MID", "HIMID", "PRESENCE", "HIGH" };

        for (int band = 0; band < 6; ++band)
        {
            const auto x = (float) knobColumnX[band + 1];
            paintSectionName (g, bands[band], section, x, sectionBaseline, 70.0f);
            paintText (g, "FREQ", control, x, upperBaseline, textColour);
            paintText (g, "GAIN", control, x, lowerBaseline, textColour);
        }

        paintText (g, "GAIN", control, (float) knobColumnX[0], lowerBaseline, textColour);

        // MAXIMIZER is centred between columns 7 and 8, with rules reaching 150 pixels each way so
        // they span both knobs.
        paintSectionName (g, "MAXIMIZER", section, maximizerCentre, sectionBaseline, 150.0f);
        paintText (g, "DRIVE", control, (float) knobColumnX[7], upperBaseline, textColour);
        paintText (g, "BLEND", control, (float) knobColumnX[8], upperBaseline, textColour);
        paintText (g, "PUSH", control, (float) knobColumnX[7], lowerBaseline, textColour);
        paintText (g, "GAIN", control, (float) knobColumnX[8], lowerBaseline, textColour);
    }

    void paintTitle (juce::Graphics& g, const Fonts& fonts)
    {
        // The title and subtitle are right-aligned to the right side of the third output meter
        // column.
        const auto right = (float) outputMeterX[2] + ledFrameWidth;

        // Product name, in relief: a dark shadow below, a faint light edge above.
        auto title = letters ("LUSTRINE", face (fonts.bold, 50.0f, 0.30f));
        const auto ink = title.getBounds();
        // The ink's right edge is moved to that line and its baseline to y = 56; box is measured
        // after the move, so the gradient below spans the letters as placed.
        title.applyTransform (juce::AffineTransform::translation (right - ink.getRight(), 56.0f));
        const auto box = title.getBounds();

        g.setColour (juce::Colours::black.withAlpha (0.8f));
        // Relief comes from three fills: a dark copy 1.5 pixels lower, a faint light copy 0.8
        // higher, then the letters themselves with a light-to-dark vertical gradient.
        g.fillPath (title, juce::AffineTransform::translation (0.0f, 1.5f));
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.fillPath (title, juce::AffineTransform::translation (0.0f, -0.8f));
        g.setGradientFill (ColourGradient (Colour (0xffeee8dc), 0.0f, box.getY(), Colour (0xffb9b1a2), 0.0f, box.getBottom(), false));
        g.fillPath (title);

        // The literal is read as UTF-8 so the separator between the two phrases is decoded
        // correctly.
        paintText (g, juce::String (juce::CharPointer_UTF8 ("SIX-BAND HARMONIC EXCITER  \xc2\xb7  MAXIMIZER")), face (fonts.regular, 13.0f, 0.22f),
                   right, 76.0f, textColour.withAlpha (0.75f), Align::right);
    }

    void paintPresetWindow (juce::Graphics& g)
    {
        // The recessed window the preset name is shown in.
        paintRecess (g, { 761.0f, 21.0f, 438.0f, 44.0f }, 6.0f, Colour (0xff101112));
    }
}

juce::Point<float> PanelPainter::knobCentre (int column, bool largeKnob)
{
    // column indexes knobColumnX, and the two rows differ only in their top and centre offsets.
    return largeKnob ? juce::Point<float> ((float) knobColumnX[column], (float) largeKnobTop + largeKnobCentreY)
                     : juce::Point<float> ((float) knobColumnX[column], (float) smallKnobTop + smallKnobCentreY);
}

juce::Image PanelPainter::drawBackground (const Fonts& fonts)
{
    // An opaque RGB image, since the textures fill every pixel.
    juce::Image image (juce::Image::RGB, panelWidth, panelHeight, true, juce::SoftwareImageType());
    // The textures go first because they write raw pixels and would wipe anything already drawn;
    // everything after is drawn over them through g.
    paintTextures (image);

    juce::Graphics g (image);
    paintStructure (g);
    paintScrews (g);
    paintPresetWindow (g);
    paintMeterWells (g);
    // The dividers sit midway between columns 0 and 1 and between columns 6 and 7, marking off the
    // section of columns 1 to 6 from the columns on either side.
    paintDivider (g, ((float) knobColumnX[0] + (float) knobColumnX[1]) * 0.5f);
    paintDivider (g, ((float) knobColumnX[6] + (float) knobColumnX[7]) * 0.5f);

    for (int column = 0; column < 9; ++column)
    {
        paintKnobScale (g, knobCentre (column, true), largeKnobRadius + 8.0f);

        // Column 0 has only a large knob, so it gets a single scale.
        if (column > 0)
            paintKnobScale (g, knobCentre (column, false), smallKnobRadius + 7.0f);
    }

    // The lettering is drawn last so that captions and title lie over every other layer.
    paintCaptions (g, fonts);
    paintTitle (g, fonts);
    return image;
}
