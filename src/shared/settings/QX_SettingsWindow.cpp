/*
 * Owns the hidden settings frame and the settings content. It puts the content into the frame each
 * time the window is shown, and lets the content hide the frame.
 */
#include "shared/settings/QX_SettingsWindow.h"

namespace tessaril
{
QX_SettingsWindow::QX_SettingsWindow (juce::Component& mainPanel, QX_PluginSettings& settings, QX_Dialogs& dialogs)
    : panel (mainPanel), content (settings, dialogs)
{
    window = std::make_unique<QX_SettingsDocumentWindow>();
    content.hideWindow = [this] { window->setVisible (false); };
}

QX_SettingsWindow::~QX_SettingsWindow()
{
    window->clearContentComponent();
}

void QX_SettingsWindow::showWindow()
{
    window->setAlwaysOnTop (true);
    // The true flag resizes the frame to the content first, so the centring below uses the
    // content's 400 by 300 size.
    window->setContentNonOwned (&content, true);
    window->centreAroundComponent (&panel, window->getWidth(), window->getHeight());
    window->setVisible (true);
}
} // namespace tessaril
