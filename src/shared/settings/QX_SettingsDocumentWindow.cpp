#include "shared/settings/QX_SettingsDocumentWindow.h"

namespace tessaril
{
QX_SettingsDocumentWindow::QX_SettingsDocumentWindow()
    : juce::DocumentWindow ("Settings", juce::Colour (0xff808080), juce::DocumentWindow::closeButton, false)
{
    // The title bar is chosen before the window gets its native peer: switching it on a window
    // already on the desktop re-creates the peer and brings it to the front, which maps it on
    // screen while the component itself stays invisible, so that neither hiding it nor its close
    // button would take it away again.
    setUsingNativeTitleBar (true);
    addToDesktop();
    setVisible (false);
}
} // namespace tessaril
