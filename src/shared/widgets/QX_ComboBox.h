#pragma once

#include "shared/widgets/QX_HoverHelp.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaril
{
// A combo box with hover help and no keyboard use; pressing it removes its help bubble before
// the menu opens.
class QX_ComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }

    QX_HoverHelp hoverHelp { *this };
};
} // namespace tessaril
