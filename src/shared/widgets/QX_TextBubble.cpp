/*
 * Sizes and paints a one-line text bubble: the size is the text's width plus padding by 1.6 times
 * the font height, and the text is drawn centred in the tooltip text colour found from the owner.
 */
#include "shared/widgets/QX_TextBubble.h"

namespace tessaril
{
QX_TextBubble::QX_TextBubble (juce::Component& ownerControl, const juce::Font& fontToUse, const juce::String& initialText)
    : owner (ownerControl), font (fontToUse), text (initialText)
{
    // The bubble takes no clicks, so the pointer still reaches the control beneath it.
    setInterceptsMouseClicks (false, false);
}

void QX_TextBubble::getContentSize (int& width, int& height)
{
    // 18 pixels of padding across; a 20-pixel font gives a height of 32.
    width = font.getStringWidth (text) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void QX_TextBubble::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
}
} // namespace tessaril
