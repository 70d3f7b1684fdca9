/*
 * Picks one frame out of a strip image by proportion and blits it. The constructor fixes the frame
 * size once and clamps the frame count to at least one, so the division by numFrames never divides
 * by zero.
 */
#include "editor/FilmStrip.h"

namespace tessaril
{
FilmStrip::FilmStrip (const juce::Image& image, int frames, bool horizontal)
    : filmStrip (image),
      numFrames (juce::jmax (1, frames)),
      horizontalStrip (horizontal),
      frameWidth (horizontal ? image.getWidth() / numFrames : image.getWidth()),
      frameHeight (horizontal ? image.getHeight() : image.getHeight() / numFrames)
{
}

int FilmStrip::frameFor (double proportion) const noexcept
{
    // The product is truncated in single precision: on 128 frames, proportion 0.5 gives 63.5,
    // which shows frame 63.
    return (int) ((float) (numFrames - 1) * (float) proportion);
}

juce::Rectangle<int> FilmStrip::sourceOf (int frame) const noexcept
{
    return horizontalStrip ? juce::Rectangle<int> (frame * frameWidth, 0, frameWidth, frameHeight)
                           : juce::Rectangle<int> (0, frame * frameHeight, frameWidth, frameHeight);
}

void FilmStrip::draw (juce::Graphics& g, double proportion, int width, int height) const
{
    if (! filmStrip.isValid())
        return;

    const auto source = sourceOf (frameFor (proportion));
    g.drawImage (filmStrip, 0, 0, width, height, source.getX(), source.getY(), source.getWidth(), source.getHeight(), false);
}
} // namespace tessaril
