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
    // The lowest true-peak limit accepted: the Output range (24 dB) below full scale, and a margin.
    static constexpr double minimumTruePeakDbtp = -30.0;
    static constexpr int maximumJobs = 256;

    juce::StringArray inputPaths; // empty: render the built-in demo signal
    juce::String outputPath;      // a file, or with several inputs a folder
    juce::String presetPath;
    juce::String reportPath;  // empty: no report file; .json or .csv
    juce::String savePresetPath; // not empty: write the settings as a preset file instead of rendering
    std::vector<std::pair<juce::String, juce::String>> settings; // parameter ID, value text
    std::optional<double> targetLufs;
    std::optional<double> maxTruePeakDbtp;
    int blockSize = 512;
    int jobs = 0; // files rendered at once; 0: as many as the machine has cores
    bool album = false;
    bool overwrite = false;
    bool keepInputFormat = false;
    bool quiet = false;
    bool showHelp = false;
    bool listParameters = false;
    bool printPresetsFolder = false;

    // A delivery: a loudness target, a true-peak limit or both.
    bool asksForDelivery() const { return targetLufs.has_value() || maxTruePeakDbtp.has_value(); }

    // -o names a folder: it ends in a slash or is one already.
    bool outputIsFolder() const;

    // Several files in one go (one report line per file) rather than one file with its table.
    bool isBatch() const { return inputPaths.size() > 1 || album || outputIsFolder(); }

    // The workers a batch runs: as asked, or one per core, never more than there are files.
    int workerCount (int files) const;

    // Returns an error message, or nothing when the arguments are usable.
    static std::optional<juce::String> parse (const juce::StringArray& args, RenderOptions& out);

    static juce::String usage();
};
