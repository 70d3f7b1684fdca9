#pragma once

#include "shared/widgets/QX_HoverHelp.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A flat text (or icon) button with its own look and optional hover help; clicking it removes
// its help bubble like leaving it does.
class QX_TextButton : public juce::TextButton
{
public:
    class QX_TextButtonLAF : public juce::LookAndFeel_V3
    {
    public:
        QX_TextButtonLAF();

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool isHighlighted, bool isDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
        void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                         const juce::Rectangle<float>& body) override;

        juce::Font font { 24.0f };
    };

    QX_TextButton (juce::Colour textColourOff, juce::Colour textColourOn);
    ~QX_TextButton() override;

    void setFont (const juce::Font& newFont) { ownLookAndFeel.font = newFont; }
    QX_TextButtonLAF& getOwnLookAndFeel() noexcept { return ownLookAndFeel; }

    // A label that shows the help text while the pointer is over the button.
    juce::Label* helpLabel = nullptr;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    QX_TextButtonLAF ownLookAndFeel;
    tessaril::QX_HoverHelp hoverHelp { *this };
};
