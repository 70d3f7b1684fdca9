#pragma once

#include "ArtworkStyle.h"

/** Draws the maker's marks: the small white wordmark and the logo (emblem and name) as SVG.

    The emblem is a hexagon of three rhombi, a tessellation seen as a cube; the name is set in
    the bold text face with wide letter spacing and converted to outlines, so the SVG needs no
    font.
*/
class MakerMarkPainter
{
public:
    /** 165 x 32, white lettering on transparent. */
    static juce::Image drawWordmark (const ArtworkStyle::Fonts& fonts);

    /** The logo's outlines in view-box units (722.30582 x 134.12806). */
    static juce::Path logoPath (const ArtworkStyle::Fonts& fonts);

    /** The logo as an SVG document whose paths are filled with black only. */
    static juce::String logoSvg (const ArtworkStyle::Fonts& fonts);

    /** SVG path data (absolute commands) for a path. */
    static juce::String toSvgPathData (const juce::Path& path);
};
