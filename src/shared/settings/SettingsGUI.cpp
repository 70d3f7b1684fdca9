/*
 * Builds the settings panel from four folder rows seeded with the settings' current paths, three
 * toggles seeded from its flags, and Save and Cancel buttons that this component listens to. Save
 * copies every row and toggle into the settings object, writes the file, hides the window through
 * hideWindow and then tells the user the outcome through the dialogs interface. Cancel only hides
 * the window.
 */
#include "shared/settings/SettingsGUI.h"

namespace tessaril
{
namespace
{
void styleLabel (juce::Label& label, const juce::String& text, const juce::Font& font)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
}
} // namespace

// Each row copies its path at construction, so later changes to the settings object do not show in
// the rows.
SettingsGUI::SettingsGUI (QX_PluginSettings& settingsToEdit, QX_Dialogs& dialogsToUse)
    : settingsRow ("Settings:", settingsToEdit.settingsPath, dialogsToUse),
      presetsRow ("Presets:", settingsToEdit.presetsPath, dialogsToUse),
      samplesRow ("Samples:", settingsToEdit.samplesPath, dialogsToUse),
      irRow ("IR:", settingsToEdit.irFilesPath, dialogsToUse),
      settings (settingsToEdit),
      dialogs (dialogsToUse)
{
    styleLabel (titleLabel, "PATHS", juce::Font (12.0f, juce::Font::bold));
    noteLabel.setName ("noteLabel");
    styleLabel (noteLabel, "(Please restart the plugin after saving)", juce::Font (10.0f, juce::Font::italic));

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &noteLabel, &settingsRow, &presetsRow,
                                                                 &samplesRow, &irRow, &legacyToggle, &newsfeedToggle, &sizeToggle })
        addAndMakeVisible (child);

    // Seeding sends no notification; the toggles' states are read only when Save is pressed.
    legacyToggle.setToggleState (settings.usingLegacyParameters, juce::dontSendNotification);
    newsfeedToggle.setToggleState (settings.newsfeedDisabled, juce::dontSendNotification);
    sizeToggle.setToggleState (settings.guiSizeSaved, juce::dontSendNotification);

    saveButton.setName ("saveButton");
    cancelButton.setName ("cancelButton");
    for (auto* button : { &saveButton, &cancelButton })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }

    setSize (400, 300);
}

juce::String SettingsGUI::readOnlyMessage (const juce::File& file)
{
    return "The settings file \"" + file.getFullPathName() + "\" is read-only and was not changed.";
}

void SettingsGUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff393a3c));
}

void SettingsGUI::resized()
{
    // Positions are fixed for the 400 by 300 size set in the constructor; only the labels and the
    // size toggle follow the width.
    titleLabel.setBounds (0, 10, getWidth(), 15);
    noteLabel.setBounds (0, 25, getWidth(), 15);
    settingsRow.setBounds (0, 50, 400, 30);
    presetsRow.setBounds (0, 80, 400, 30);
    samplesRow.setBounds (0, 140, 400, 30);
    irRow.setBounds (0, 170, 400, 30);
    legacyToggle.setBounds (10, 190, 200, 20);
    newsfeedToggle.setBounds (10, 220, 200, 20);
    sizeToggle.setBounds (getWidth() / 2, 220, 150, 20);
    saveButton.setBounds (110, 260, 80, 24);
    cancelButton.setBounds (saveButton.getX() + 90, 260, 80, 24);
}

void SettingsGUI::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
    {
        // All four rows are copied even when unchanged, so Save always writes the paths currently
        // shown.
        settings.settingsPath = settingsRow.getPath();
        settings.presetsPath = presetsRow.getPath();
        settings.samplesPath = samplesRow.getPath();
        settings.irFilesPath = irRow.getPath();
        settings.newsfeedDisabled = newsfeedToggle.getToggleState();
        settings.guiSizeSaved = sizeToggle.getToggleState();
        settings.usingLegacyParameters = legacyToggle.getToggleState();
        const auto saved = settings.saveSettings();

        // hideWindow may be empty when the content is used without a window, and calling an empty
        // std::function would throw.
        if (hideWindow != nullptr)
            hideWindow();

        // A default File means no target was read-only, so the restart message is shown instead.
        if (saved.readOnlyFile != juce::File())
            dialogs.tell (QX_PluginSettings::productName, readOnlyMessage (saved.readOnlyFile));
        else
            dialogs.tell (QX_PluginSettings::productName, "Please, restart your DAW to apply the new saved settings.");
    }
    else if (button == &cancelButton)
    {
        // Cancel leaves the settings object untouched.
        if (hideWindow != nullptr)
            hideWindow();
    }
}
} // namespace tessaril
