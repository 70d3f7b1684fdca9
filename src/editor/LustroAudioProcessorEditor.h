#pragma once

#include "core/LustroAudioProcessor.h"
#include "editor/QX_Plugin_Window.h"
#include "editor/QX_ResizableCornerComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The plug-in window: shows the main panel, laid out in its design space, scaled uniformly by the
// window's width, inside size limits at a fixed aspect ratio (a host's size of another ratio
// shows the whole panel, scaled to fit); refreshes the panel every 50 ms.
class LustroAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::Timer
{
public:
    static constexpr int defaultWidth = 1306, defaultHeight = 394;
    static constexpr int minimumWidth = 870, minimumHeight = 262;
    static constexpr int maximumWidth = 2612, maximumHeight = 788;
    static constexpr int refreshMs = 50;
    static constexpr float installedAspectRatio() noexcept { return (float) defaultWidth / (float) defaultHeight; }

    explicit LustroAudioProcessorEditor (LustroAudioProcessor&);
    ~LustroAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The width's scale at the installed aspect ratio; at any other ratio a host gave, the smaller
    // of the two axes' scales, so the whole panel stays inside the window.
    float getScale() const noexcept;
    QX_Plugin_Window& getMainPanel() noexcept { return *mainPanel; }
    tessaril::QX_ResizableCornerComponent& getResizer() noexcept { return *resizer; }
    juce::ComponentBoundsConstrainer& getSizeConstrainer() noexcept { return constrainer; }

    // One refresh of the panel, as the timer does it.
    void refresh() { timerCallback(); }

private:
    void timerCallback() override;

    LustroAudioProcessor& audioProcessor;
    std::unique_ptr<QX_Plugin_Window> mainPanel;
    std::unique_ptr<tessaril::QX_ResizableCornerComponent> resizer;
    juce::ComponentBoundsConstrainer constrainer;
    const int cornerSize = 20;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LustroAudioProcessorEditor)
};
