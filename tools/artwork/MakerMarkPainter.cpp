/*
 * Builds the maker's mark in two forms from the same outlines. The name is set once as glyph
 * outlines at a 100-unit height and then scaled into whatever box each output needs, so the font
 * size never has to match the target. drawWordmark fills those outlines into a small white raster.
 * logoPath joins them with the emblem, and logoSvg writes that combined path out through
 * toSvgPathData. logoSvg also carries the even-odd fill over as an SVG attribute, because the path
 * data itself holds no winding rule.
 */
#include "MakerMarkPainter.h"

namespace
{
    using namespace ArtworkStyle;

    const char* const makerName = "TESSARIL";

    juce::Path nameOutline (const Fonts& fonts, float tracking)
    {
        juce::GlyphArrangement glyphs;
        // The baseline sits at y = 0, and the 100-unit height only fixes the shape's proportions;
        // every caller rescales the result with fitInto, so only the tracking factor changes how
        // the letters look.
        glyphs.addLineOfText (juce::Font (fonts.bold).withHeight (100.0f).withExtraKerningFactor (tracking),
                              makerName, 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);
        return path;
    }

    /** Scales and moves a path so that its outline fits `area`, keeping its proportions. */
    void fitInto (juce::Path& path, juce::Rectangle<float> area, juce::RectanglePlacement placement)
    {
        // Maps the path's current bounds onto area with one uniform scale plus a shift. For
        // example, a 400 x 80 outline fitted centred into 159 x 22 takes the smaller ratio, 22 /
        // 80 = 0.275, and becomes 110 x 22 with 24.5 spare on each side.
        path.applyTransform (placement.getTransformToFit (path.getBounds(), area));
    }

    juce::Path emblem (juce::Rectangle<float> area)
    {
        // Pointy-topped hexagon split into three rhombi that meet at the centre.
        const auto r = area.getHeight() * 0.5f;
        const auto c = area.getCentre();
        // w is the half-width of a pointy-topped hexagon with circumradius r, so an area √3/2
        // times as wide as it is high, as logoPath passes in, holds it exactly; for a height of
        // 100, r = 50 and w ≈ 43.3.
        const auto w = r * std::sqrt (3.0f) * 0.5f;

        const juce::Point<float> top (c.x, c.y - r), bottom (c.x, c.y + r);
        const juce::Point<float> upperLeft (c.x - w, c.y - r * 0.5f), upperRight (c.x + w, c.y - r * 0.5f);
        const juce::Point<float> lowerLeft (c.x - w, c.y + r * 0.5f), lowerRight (c.x + w, c.y + r * 0.5f);

        // Each face lists its four corners in drawing order, and all three share the centre c, so
        // together they read as the three visible faces of a cube.
        const juce::Point<float> faces[3][4] = { { top, upperRight, c, upperLeft },
                                                 { upperLeft, c, bottom, lowerLeft },
                                                 { c, upperRight, lowerRight, bottom } };
        juce::Path path;

        for (const auto& face : faces)
        {
            // Each face drawn a little smaller round its own middle leaves an even seam between faces.
            const auto middle = (face[0] + face[1] + face[2] + face[3]) * 0.25f;
            // Pulling every corner 12% of the way towards its face's mean corner opens the same
            // gap along each shared edge, because neighbouring faces shrink by the same factor.
            const auto shrink = 0.88f;
            path.startNewSubPath (middle + (face[0] - middle) * shrink);

            for (int i = 1; i < 4; ++i)
                path.lineTo (middle + (face[i] - middle) * shrink);

            path.closeSubPath();
        }

        // A small hexagonal tile set into the top face.
        const auto tileCentre = (top + upperRight + c + upperLeft) * 0.25f;
        const auto tile = r * 0.16f;
        // Even-odd filling here means the tile, which lies wholly inside the top face, cuts a hole
        // in that face instead of merging with it.
        path.setUsingNonZeroWinding (false);
        path.startNewSubPath (tileCentre.x, tileCentre.y - tile);

        for (int i = 1; i < 6; ++i)
        {
            // Starting from the tile's top point at a = 0, each step turns 60° clockwise; the 1.15
            // on the x offset makes the tile a little wider than it is tall.
            const auto a = juce::MathConstants<float>::pi / 3.0f * (float) i;
            path.lineTo (tileCentre.x + tile * std::sin (a) * 1.15f, tileCentre.y - tile * std::cos (a));
        }

        path.closeSubPath();
        return path;
    }

    juce::String number (float v)
    {
        // Three decimals, with trailing zeros and the dot trimmed only when a dot is present. So
        // 12.500 becomes "12.5", 3.000 becomes "3", and 100 keeps its zeros; a tiny negative that
        // rounds to "-0" is written as "0".
        auto s = juce::String (v, 3);

        if (s.containsChar ('.'))
            s = s.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

        return s == "-0" ? juce::String ("0") : s;
    }
}

juce::Image MakerMarkPainter::drawWordmark (const Fonts& fonts)
{
    juce::Image image (juce::Image::ARGB, 165, 32, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    auto name = nameOutline (fonts, 0.22f);
    // Leaves a 3-pixel margin at the sides and 5 at the top and bottom of the 165 x 32 image; the
    // name keeps its proportions inside that box.
    fitInto (name, { 3.0f, 5.0f, 159.0f, 22.0f }, juce::RectanglePlacement::centred);
    g.setColour (juce::Colours::white);
    g.fillPath (name);
    return image;
}

juce::Path MakerMarkPainter::logoPath (const Fonts& fonts)
{
    const auto width = (float) logoViewBoxWidth, height = (float) logoViewBoxHeight;
    auto path = emblem ({ 0.0f, 0.0f, height * std::sqrt (3.0f) * 0.5f, height });

    auto name = nameOutline (fonts, 0.16f);
    // 0.87 x height is just over the emblem's width (√3/2 x height ≈ 0.866 x height), so the name
    // starts 40 units clear of it; it is then pushed to the right edge and centred in the middle
    // 62% of the height.
    const auto nameLeft = height * 0.87f + 40.0f;
    fitInto (name, { nameLeft, height * 0.19f, width - nameLeft, height * 0.62f }, juce::RectanglePlacement::xRight | juce::RectanglePlacement::yMid);

    // The tile's hole needs even-odd filling; the letters are separate outlines, so keep them apart.
    juce::Path all;
    all.addPath (path);
    all.addPath (name);
    all.setUsingNonZeroWinding (false);
    return all;
}

juce::String MakerMarkPainter::toSvgPathData (const juce::Path& path)
{
    juce::String d;
    juce::Path::Iterator it (path);

    // Each path element becomes one absolute SVG command with its coordinates run through
    // number(); an empty path yields an empty string.
    while (it.next())
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: d << "M" << number (it.x1) << " " << number (it.y1); break;
            case juce::Path::Iterator::lineTo:          d << "L" << number (it.x1) << " " << number (it.y1); break;
            case juce::Path::Iterator::quadraticTo:     d << "Q" << number (it.x1) << " " << number (it.y1) << " "
                                                              << number (it.x2) << " " << number (it.y2); break;
            case juce::Path::Iterator::cubicTo:         d << "C" << number (it.x1) << " " << number (it.y1) << " "
                                                              << number (it.x2) << " " << number (it.y2) << " "
                                                              << number (it.x3) << " " << number (it.y3); break;
            case juce::Path::Iterator::closePath:       d << "Z"; break;
            default: break;
        }
    }

    return d;
}

juce::String MakerMarkPainter::logoSvg (const Fonts& fonts)
{
    juce::String svg;
    // SVG fills with the nonzero rule unless told otherwise, so fill-rule="evenodd" is what keeps
    // the emblem's tile a hole in the exported file.
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"203.85075mm\" height=\"37.85392mm\""
        << " viewBox=\"0 0 722.30582 134.12806\">\n"
        << "  <title>Tessaril</title>\n"
        << "  <path fill=\"#000000\" fill-rule=\"evenodd\" d=\"" << toSvgPathData (logoPath (fonts)) << "\"/>\n"
        << "</svg>\n";
    return svg;
}
