/*
 * Builds the about card from fixed texts and the compile date. The constructor styles four labels
 * and the close button once, paint draws the rounded panel and the centred wordmark, and resized
 * places the children at fixed pixel offsets. The close button hides the card's parent rather than
 * the card, so the card is meant to sit inside an overlay that it can hide, such as the one that
 * centres it.
 */
#include "shared/about/QX_AboutGUI.h"

#include "resources/EmbeddedResources.h"

#include <LustrineBuildTags.h>

namespace tessaril
{
namespace
{
constexpr const char* versionString = "1.3";

void styleLabel (juce::Label& label, const juce::String& name, const juce::String& text, juce::Justification justification)
{
    label.setName (name);
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    // The TextEditor colours matter only while the label is being edited. They keep the edited
    // text black on a transparent background.
    label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
}
} // namespace

juce::String QX_AboutGUI::versionText()
{
    // Three lines separated by "\r\n": the version with a "v" in front, the build tag in
    // parentheses, and the framework tag. Both tags are macros from the build-tags header.
    return juce::String ("v") + versionString + "\r\n(" + LUSTRINE_BUILD_TAG + ")" + "\r\nFramework version: " + LUSTRINE_FRAMEWORK_TAG;
}

juce::String QX_AboutGUI::footerText (const juce::Time& buildTime)
{
    // The closing year comes from the compile date, so it follows each build, not the clock of the
    // running machine.
    return juce::String::fromUTF8 ("\xc2\xa9 2019\xe2\x80\x93") + juce::String (buildTime.getYear()) + " Tessaril. All rights reserved.";
}

juce::String QX_AboutGUI::descriptionText()
{
    return "Multiband exciter and loudness maximizer.\r\n\r\n"
           "Design, sound and code: the Tessaril team.\r\n"
           "Questions and support: support@tessaril.com";
}

QX_AboutGUI::QX_AboutGUI()
    : buildTime (juce::Time::getCompilationDate()),
      wordmark (EmbeddedResources::makerWordmark())
{
    styleLabel (titleLabel, "about_title", "Lustrine", juce::Justification::centred);
    styleLabel (versionLabel, "about_versionLabel", versionText(), juce::Justification::centred);
    styleLabel (contentLabel, "about_contentBox", descriptionText(), juce::Justification::topLeft);
    contentLabel.setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    styleLabel (footerLabel, "about_footerLabel", footerText (buildTime), juce::Justification::centred);

    closeButton.setName ("about_closeButton");
    closeButton.setButtonText ("x");
    closeButton.setFont (juce::Font (24.0f, juce::Font::plain));
    // The card listens to its own button, and buttonClicked ignores any sender except closeButton.
    closeButton.addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &versionLabel, &contentLabel, &footerLabel, &closeButton })
        addAndMakeVisible (child);
}

void QX_AboutGUI::paint (juce::Graphics& g)
{
    // The half-pixel inset puts the outline's centre line on pixel centres. jmax keeps the size
    // from going negative on a card less than one pixel wide.
    const auto r = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, (float) getWidth() - 1.0f),
                                           juce::jmax (0.0f, (float) getHeight() - 1.0f));
    g.setColour (juce::Colour (0xff393a3c));
    g.fillRoundedRectangle (r, 12.0f);
    g.setColour (juce::Colour (0xffffffff));
    g.drawRoundedRectangle (r, 12.0f, 3.0f);
    // Centred with integer division, 20 pixels from the top. A wordmark wider than the card gets a
    // negative x and is clipped on both sides.
    g.drawImageAt (wordmark, (getWidth() - wordmark.getWidth()) / 2, 20);
}

// The card fits its content into the panel's height: the wordmark, the name, three lines of
// version, the description and the notice, top to bottom.
void QX_AboutGUI::resized()
{
    const int width = getWidth();
    titleLabel.setBounds (0, 70, width, 30);
    // 70 + 36 = 106 leaves a 6-pixel gap under the 30-pixel title. The version ends at 186, the
    // description fills 200 to 440, and the footer fills 450 to 480, which is inside a 490-pixel
    // card.
    versionLabel.setBounds (0, titleLabel.getY() + 36, width, 80);
    contentLabel.setBounds (10, 200, width - 10, 240);
    footerLabel.setBounds (0, 450, width, 30);
    // A 48-pixel square that ends 2 pixels short of the right edge: width - 50 + 48 = width - 2.
    closeButton.setBounds (width - 50, 0, 48, 48);
}

void QX_AboutGUI::buttonClicked (juce::Button* button)
{
    // Only hides the parent and destroys nothing, so showing the overlay again brings back the
    // same card.
    if (button == &closeButton)
        if (auto* overlay = getParentComponent())
            overlay->setVisible (false);
}
} // namespace tessaril
