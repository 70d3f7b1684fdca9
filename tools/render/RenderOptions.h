#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// What the command line asked for. Parsing fails with a one-line message, never half-way.
struct RenderOptions
{
    // The quietest loudness target accepted: the gate below which R128 measures nothing.
    static constexpr double minimumTargetLufs = -70.0;

    juce::String inputPath;   // empty: render the built-in demo signal
    juce::String outputPath;
    juce::String presetPath;
    juce::String reportPath;  // empty: no JSON report
    juce::String savePresetPath; // not empty: write the settings as a preset file instead of rendering
    std::vector<std::pair<juce::String, juce::String>> settings; // parameter ID, value text
    std::optional<double> targetLufs;
    int blockSize = 512;
    bool keepInputFormat = false;
    bool quiet = false;
    bool showHelp = false;
    bool listParameters = false;
    bool printPresetsFolder = false;

    // Returns an error message, or nothing when the arguments are usable.
    static std::optional<juce::String> parse (const juce::StringArray& args, RenderOptions& out);

    static juce::String usage();
};
