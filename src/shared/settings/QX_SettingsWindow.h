#pragma once

#include "shared/settings/QX_SettingsDocumentWindow.h"
#include "shared/settings/SettingsGUI.h"

#include <memory>

namespace tessaril
{
// Holds the settings window and its content, built hidden with the main panel, and shows the
// window centred on the panel when the user asks for it. Draws nothing itself.
class QX_SettingsWindow : public juce::Component
{
public:
    QX_SettingsWindow (juce::Component& mainPanel, QX_PluginSettings& settings, QX_Dialogs& dialogs);
    ~QX_SettingsWindow() override;

    void showWindow();
    bool isWindowVisible() const { return window->isVisible(); }

    SettingsGUI& getContent() noexcept { return content; }

private:
    juce::Component& panel;
    SettingsGUI content;
    std::unique_ptr<QX_SettingsDocumentWindow> window;
};
} // namespace tessaril
