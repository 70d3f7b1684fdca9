#pragma once

#include "RenderOptions.h"

#include "core/LustroAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

// Our own command-line host: runs the real processor over a file in host-sized blocks and
// writes the result with the reported latency removed.
class OfflineRenderer
{
public:
    // Sets a parameter from its ID and a value in the units its text shows ("40", "-1.5 dB",
    // "on"). Returns an error message when the ID or the value is not usable.
    static std::optional<juce::String> applySetting (LustroAudioProcessor& processor,
                                                     const juce::String& parameterID,
                                                     const juce::String& valueText);

    // Loads a preset file, or says why it cannot.
    static std::optional<juce::String> applyPreset (LustroAudioProcessor& processor, const juce::File& preset);

    static juce::String describeParameters (const LustroAudioProcessor& processor);

    // Renders as the options say; returns an error message on failure. Nothing is left at the
    // output path unless the whole render succeeded.
    std::optional<juce::String> render (const RenderOptions& options, juce::String& outputWritten);

private:
    void showProgress (juce::int64 done, juce::int64 total);

    bool progressVisible = false;
    int lastPercent = -1;
};
