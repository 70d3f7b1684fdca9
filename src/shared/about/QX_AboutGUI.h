#pragma once

#include "shared/widgets/QX_TextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaril
{
// The about card: the maker's wordmark, the product's name, its version and build identifiers, a
// short description and the rights notice, with a close button that hides the overlay.
class QX_AboutGUI : public juce::Component,
                    public juce::Button::Listener
{
public:
    QX_AboutGUI();

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    // The texts as shown, built from the version and the build's identifiers.
    static juce::String versionText();
    static juce::String footerText (const juce::Time& buildTime);
    static juce::String descriptionText();

    const juce::Time buildTime;
    juce::Label titleLabel, versionLabel, contentLabel, footerLabel;
    QX_TextButton closeButton { juce::Colours::white, juce::Colours::white };

private:
    juce::Image wordmark;
};
} // namespace tessaril
