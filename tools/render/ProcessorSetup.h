#pragma once

#include "DeliverySearch.h"
#include "RenderOptions.h"

#include "core/LustroAudioProcessor.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Makes processor instances and sets them up the way the command line asks.
class ProcessorSetup
{
public:
    // A parameter's ID and its value in the units its text shows (HQ: 1 for on, 0 for off).
    using Settings = std::vector<std::pair<juce::String, double>>;

    // A new instance with the newsfeed off, whatever the settings file says. Safe to call from
    // any thread.
    static std::unique_ptr<LustroAudioProcessor> makeInstance();

    // A prepared instance for one render of `channels` at `sampleRate`: the preset, then the
    // --set values (or, for the demo without either, the demo's own), then the render's Push and
    // Output. Returns an error message when a setting is not usable.
    static std::optional<juce::String> makeForRender (const RenderOptions& options, bool demo, int channels, double sampleRate,
                                                      const DeliverySettings& settings,
                                                      std::unique_ptr<LustroAudioProcessor>& processor);

    // Sets a parameter from its ID and a value in the units its text shows ("40", "-1.5 dB",
    // "on"). Returns an error message when the ID or the value is not usable.
    static std::optional<juce::String> applySetting (LustroAudioProcessor& processor, const juce::String& parameterID,
                                                     const juce::String& valueText);

    // Loads a preset file, or says why it cannot.
    static std::optional<juce::String> applyPreset (LustroAudioProcessor& processor, const juce::File& preset);

    // What every parameter holds, in the units its text shows, for reports.
    static Settings settingsOf (const LustroAudioProcessor& processor);

    // A parameter's value in its units, rounded to the hundredth the reports and a search use.
    static double valueOf (const LustroAudioProcessor& processor, int index);

    static juce::String describeParameters (const LustroAudioProcessor& processor);

    // Writes what --preset and --set give (everything else at its default) as a preset file named
    // after the file, the way the editor saves one; returns the written file or an error message.
    static std::optional<juce::String> savePreset (const RenderOptions& options, juce::File& written);
};
