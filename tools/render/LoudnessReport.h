#pragma once

#include "LoudnessMeter.h"

#include <juce_core/juce_core.h>

#include <optional>

// What a render prints at its end and writes with --report: the loudness figures of the input and
// the output, and, when a loudness target was asked for, the Push that reaches it.
struct LoudnessReport
{
    struct TargetResult
    {
        double targetLufs;
        double pushPercent;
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
};
