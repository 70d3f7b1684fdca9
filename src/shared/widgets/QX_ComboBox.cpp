/*
 * Passes pointer enter, exit and press to the combo box's hover help before the usual combo-box
 * handling, so pressing removes the bubble.
 */
#include "shared/widgets/QX_ComboBox.h"

namespace tessaril
{
void QX_ComboBox::mouseEnter (const juce::MouseEvent& e)
{
    hoverHelp.pointerEntered();
    juce::ComboBox::mouseEnter (e);
}

void QX_ComboBox::mouseExit (const juce::MouseEvent& e)
{
    hoverHelp.pointerLeft();
    juce::ComboBox::mouseExit (e);
}

void QX_ComboBox::mouseDown (const juce::MouseEvent& e)
{
    hoverHelp.controlPressed();
    juce::ComboBox::mouseDown (e);
}
} // namespace tessaril
