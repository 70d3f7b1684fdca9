#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tessaril
{
// A strip of equal frames in one image, stacked vertically or laid side by side. A control shows
// frame (int) ((frames - 1) * proportion), computed in single precision and truncated; a strip
// whose length is not a multiple of the frame count loses the remainder, frames taken from the top.
class FilmStrip
{
public:
    FilmStrip (const juce::Image& image, int frames, bool horizontal = false);

    int frameFor (double proportion) const noexcept;
    juce::Rectangle<int> sourceOf (int frame) const noexcept;

    // One blit of the frame for this proportion, stretched over the given size.
    void draw (juce::Graphics&, double proportion, int width, int height) const;

    const juce::Image filmStrip;
    const int numFrames;
    const bool horizontalStrip;
    const int frameWidth, frameHeight;
};
} // namespace tessaril
