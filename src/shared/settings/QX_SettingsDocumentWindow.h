#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaril
{
// The settings window's frame: a small native window whose close button only hides it.
class QX_SettingsDocumentWindow : public juce::DocumentWindow
{
public:
    QX_SettingsDocumentWindow();
    void closeButtonPressed() override { setVisible (false); }
};
} // namespace tessaril
