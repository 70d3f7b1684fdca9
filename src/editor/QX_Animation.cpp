/*
 * Builds a 17-frame meter that takes no keyboard focus and sets its value only when that value
 * would show another frame.
 */
#include "editor/QX_Animation.h"

QX_Animation::QX_Animation (const juce::Image& stripImage)
    : strip (stripImage, numFrames)
{
    setWantsKeyboardFocus (false);
}

void QX_Animation::showValue (double newValue)
{
    if (strip.frameFor (valueToProportionOfLength (newValue)) != getShownFrame())
        setValue (newValue, juce::dontSendNotification);
}

void QX_Animation::paint (juce::Graphics& g)
{
    strip.draw (g, valueToProportionOfLength (getValue()), getWidth(), getHeight());
}
