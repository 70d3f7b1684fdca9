#pragma once

#include "shared/widgets/QX_Dialogs.h"
#include "shared/settings/QX_PluginSettings.h"
#include "shared/settings/pathSetting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tessaril
{
// The content of the settings window: the product's folders and its three options. Save writes
// the settings file and asks for a restart (or says that the file is read-only and was left as it
// was); nothing is applied to the running plug-in.
class SettingsGUI : public juce::Component,
                    public juce::Button::Listener
{
public:
    SettingsGUI (QX_PluginSettings& settings, QX_Dialogs& dialogs);

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    // What Save tells the user when the settings file is read-only.
    static juce::String readOnlyMessage (const juce::File& settingsFile);

    // Hides the window that shows this content.
    std::function<void()> hideWindow;

    pathSetting settingsRow, presetsRow, samplesRow, irRow;
    juce::ToggleButton legacyToggle { "Use Legacy Parameters" };
    juce::ToggleButton newsfeedToggle { "Disable Newsfeed" };
    juce::ToggleButton sizeToggle { "Save GUI Size" };
    juce::TextButton saveButton { "Save" };
    juce::TextButton cancelButton { "Cancel" };

private:
    QX_PluginSettings& settings;
    QX_Dialogs& dialogs;
    juce::Label titleLabel, noteLabel;
};
} // namespace tessaril
