#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaril
{
// Draws one image at (0, 0) at a scale factor; takes no mouse or key input.
class QX_ScaledImage : public juce::Component
{
public:
    QX_ScaledImage();

    void setImage (const juce::Image& image, float scale = 1.0f);
    void paint (juce::Graphics&) override;

    juce::Image drawnImage;
    float drawScale = 1.0f;
};
} // namespace tessaril
