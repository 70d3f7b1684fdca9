#pragma once

#include "LoudnessMeter.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// What a render prints at its end and writes with --report: the loudness figures of the input and
// the output, and, when a loudness target or a true-peak limit was asked for, the Push and the
// Output that reach it.
struct LoudnessReport
{
    struct TargetResult
    {
        std::optional<double> targetLufs;
        std::optional<double> maxTruePeakDbtp;
        double pushPercent;
        double outputDb;
        bool outputChanged; // Output differs from what the settings gave
        int passes;
    };

    juce::String inputPath;  // empty for the built-in demo
    juce::String outputPath;
    LoudnessFigures input {};
    LoudnessFigures output {};
    std::optional<TargetResult> target;

    // A small table; figures without a value are named in words, never printed as -inf.
    juce::String toText() const;

    // The same figures (two decimals) as JSON; figures without a value are null.
    juce::String toJson() const;

    // One side's figures by their JSON keys, in the table's order; shared with the batch report.
    static std::vector<std::pair<juce::String, double>> namedFigures (const LoudnessFigures& figures);

    // One side's figures as a JSON object with the file's path (null for the demo).
    static juce::var figuresToJson (const LoudnessFigures& figures, const juce::String& path);

    // A figure rounded to two decimals, or null where it has no value.
    static juce::var figureToJson (double value);
};
