#include "shared/settings/QX_SettingsDocumentWindow.h"

namespace tessaril
{
QX_SettingsDocumentWindow::QX_SettingsDocumentWindow()
    : juce::DocumentWindow ("Settings", juce::Colour (0xff808080), juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    setVisible (false);
}
} // namespace tessaril
