#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaril
{
// A bubble with one line of text, used for the knobs' value display and for hover help. The text
// takes the owner's tooltip text colour (as found from the owner upwards); the bubble's shape
// comes from the look and feel it is given.
class QX_TextBubble : public juce::BubbleComponent
{
public:
    QX_TextBubble (juce::Component& ownerControl, const juce::Font& fontToUse, const juce::String& text = {});

    void setText (const juce::String& newText) { text = newText; }
    const juce::String& getText() const noexcept { return text; }

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics&, int width, int height) override;

private:
    juce::Component& owner;
    juce::Font font;
    juce::String text;
};
} // namespace tessaril
