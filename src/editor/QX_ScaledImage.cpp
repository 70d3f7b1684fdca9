/*
 * Keeps one image and its scale, which setImage sets together before repainting. paint draws the
 * image through a scale transform from the origin and skips invalid images and empty clips.
 */
#include "editor/QX_ScaledImage.h"

namespace tessaril
{
QX_ScaledImage::QX_ScaledImage()
{
    // Clicks pass through to whatever lies beneath.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
}

void QX_ScaledImage::setImage (const juce::Image& image, float scale)
{
    drawnImage = image;
    drawScale = scale;
    repaint();
}

void QX_ScaledImage::paint (juce::Graphics& g)
{
    if (drawnImage.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageTransformed (drawnImage, juce::AffineTransform::scale (drawScale));
}
} // namespace tessaril
