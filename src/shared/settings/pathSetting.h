#pragma once

#include "shared/widgets/QX_Dialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaril
{
// One folder row of the settings window: a label, the folder's path, and a "..." button that
// chooses another folder. The path changes only through the button; the field only shows it.
class pathSetting : public juce::Component,
                    public juce::Button::Listener
{
public:
    pathSetting (const juce::String& labelText, const juce::String& initialPath, QX_Dialogs& dialogs);

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    const juce::String& getPath() const noexcept { return path; }
    juce::TextEditor& getPathEditor() noexcept { return pathEditor; }
    juce::TextButton& getChooseButton() noexcept { return chooseButton; }

private:
    juce::String path;
    QX_Dialogs& dialogs;
    juce::Label label;
    juce::TextEditor pathEditor;
    juce::TextButton chooseButton { "..." };
};
} // namespace tessaril
