#include "shared/settings/pathSetting.h"

namespace tessaril
{
pathSetting::pathSetting (const juce::String& labelText, const juce::String& initialPath, QX_Dialogs& dialogsToUse)
    : path (initialPath), dialogs (dialogsToUse)
{
    label.setText (labelText, juce::dontSendNotification);
    label.setFont (juce::Font (15.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (label);

    // The path changes only through the button, so the field shows it without taking typing that
    // Save would then ignore; its text can still be selected and copied.
    pathEditor.setMultiLine (false);
    pathEditor.setReadOnly (true);
    pathEditor.setText (path, false);
    addAndMakeVisible (pathEditor);

    chooseButton.addListener (this);
    addAndMakeVisible (chooseButton);
    setSize (400, 30);
}

void pathSetting::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff393a3c));
}

void pathSetting::resized()
{
    label.setBounds (8, 8, 64, 24);
    pathEditor.setBounds (80, 8, 240, 24);
    chooseButton.setBounds (336, 8, 31, 24);
}

void pathSetting::buttonClicked (juce::Button*)
{
    const auto folder = dialogs.chooseFolder ("Select new path...", juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    if (folder == juce::File())
        return;

    path = folder.getFullPathName() + "/";
    pathEditor.setText (path, false);
}
} // namespace tessaril
