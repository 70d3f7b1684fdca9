#include "editor/LustroAudioProcessorEditor.h"

#include <cmath>

LustroAudioProcessorEditor::LustroAudioProcessorEditor (LustroAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit), audioProcessor (processorToEdit)
{
    mainPanel = std::make_unique<QX_Plugin_Window> (audioProcessor);
    addAndMakeVisible (*mainPanel);
    mainPanel->setBounds (0, 0, QX_Plugin_Window::designWidth, QX_Plugin_Window::designHeight);

    resizer = std::make_unique<tessaril::QX_ResizableCornerComponent> (this, &constrainer);
    resizer->defaultWidth = defaultWidth;
    resizer->defaultHeight = defaultHeight;
    addAndMakeVisible (*resizer);
    resizer->setAlpha (0.0f);

    const auto& settings = audioProcessor.settings;
    if (settings.guiSizeSaved)
        setSize (settings.savedWidth, settings.savedHeight);
    else
        setSize (audioProcessor.currentWidth, audioProcessor.currentHeight);

    constrainer.setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    constrainer.setFixedAspectRatio ((double) installedAspectRatio());
    setConstrainer (&constrainer);

    startTimer (refreshMs);
}

LustroAudioProcessorEditor::~LustroAudioProcessorEditor()
{
    auto& settings = audioProcessor.settings;
    if (settings.guiSizeSaved)
    {
        settings.savedWidth = getWidth();
        settings.savedHeight = getHeight();
        settings.saveSettings();
    }

    stopTimer();
    setLookAndFeel (nullptr);
    resizer.reset();
    mainPanel.reset();
}

// The panel's own fill also covers what the scaled panel leaves free when a saved or host-given
// size has another aspect ratio, so no part of the window is left undrawn.
void LustroAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (QX_Plugin_Window::panelFill));
}

float LustroAudioProcessorEditor::getScale() const noexcept
{
    const float widthScale = (float) getWidth() / (float) QX_Plugin_Window::designWidth;
    const float heightScale = (float) getHeight() / (float) QX_Plugin_Window::designHeight;

    // Sizes made by the constrainer have the installed ratio up to the rounding of the height;
    // there the width alone sets the scale, as it always has.
    const float heightAtInstalledRatio = (float) getWidth() / installedAspectRatio();
    if (std::abs ((float) getHeight() - heightAtInstalledRatio) <= 1.0f)
        return widthScale;

    return juce::jmin (widthScale, heightScale);
}

void LustroAudioProcessorEditor::resized()
{
    mainPanel->setTransform (juce::AffineTransform::scale (getScale()));
    resizer->setBounds (getWidth() - cornerSize, getHeight() - cornerSize, cornerSize, cornerSize);
    audioProcessor.currentWidth = getWidth();
    audioProcessor.currentHeight = getHeight();
}

void LustroAudioProcessorEditor::timerCallback()
{
    mainPanel->updateFromProcessor();
}
