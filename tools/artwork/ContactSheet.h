#pragma once

#include "ArtworkStyle.h"

/** A preview of the whole panel: the background with knob and LED frames composited at the
    controls' positions and the logo in the panel's text colour, the way the editor will show them.
*/
class ContactSheet
{
public:
    struct Artwork
    {
        juce::Image background, knobLarge, knobSmall, ledLevel, ledReduction;
        juce::Path logo;
    };

    static juce::Image draw (const Artwork& artwork);
};
