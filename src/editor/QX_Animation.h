#pragma once

#include "editor/FilmStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A display-only film strip of 17 frames (the LED meters): it shows its value and ignores the
// mouse entirely.
class QX_Animation : public juce::Slider
{
public:
    static constexpr int numFrames = 17;

    explicit QX_Animation (const juce::Image& strip);

    // Sets the value only when it shows another frame, so that a meter whose LEDs stay as they are
    // does not repaint.
    void showValue (double newValue);
    int getShownFrame() { return strip.frameFor (valueToProportionOfLength (getValue())); }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    const tessaril::FilmStrip strip;
};
