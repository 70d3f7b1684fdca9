/*
 * A single table of rows drives the text table, the JSON objects and namedFigures(). Each row
 * reaches its figure through a pointer to a LoudnessFigures member, so the three outputs always
 * list the same figures in the same order. describeTarget() adds a line above the table when a
 * target or a limit was asked for. Figures without a value become words in text and null in JSON.
 */
#include "LoudnessReport.h"

#include <cmath>

namespace
{
// Each row holds the label for the table, the JSON key, the unit and the word printed when there
// is no value. signedNumber adds a sign, as peaks sit at or below 0 dB.
struct Row
{
    const char* label;
    const char* key;
    const char* unit;
    double LoudnessFigures::*figure;
    const char* wordForNoValue;
    bool signedNumber;
};

// This order is the row order of the table and the key order of both JSON and namedFigures().
const Row rows[] = {
    { "Integrated loudness", "integratedLufs", "LUFS", &LoudnessFigures::integratedLufs, "below gate", false },
    { "Loudness range", "loudnessRangeLu", "LU", &LoudnessFigures::loudnessRangeLu, "below gate", false },
    { "Max short-term", "maxShortTermLufs", "LUFS", &LoudnessFigures::maxShortTermLufs, "silent", false },
    { "Sample peak", "samplePeakDbfs", "dBFS", &LoudnessFigures::samplePeakDbfs, "silent", true },
    { "True peak", "truePeakDbtp", "dBTP", &LoudnessFigures::truePeakDbtp, "silent", true },
};

constexpr int labelWidth = 21;
constexpr int columnWidth = 14;

// Numbers line up on their decimal point, words on the right edge of the units.
juce::String formatFigure (const Row& row, double value)
{
    // The word is right-aligned on the whole column, so it ends where a unit's padding would end.
    if (! std::isfinite (value))
        return juce::String (row.wordForNoValue).paddedLeft (' ', columnWidth);
    const auto number = juce::String::formatted (row.signedNumber ? "%+.1f" : "%.1f", value);
    // The number fills 9 characters, then a space and the unit padded to 4, giving the
    // 14-character column. With one decimal in every number, the points line up: "-14.0" takes 9
    // characters, then " LUFS".
    return number.paddedLeft (' ', columnWidth - 5) + " " + juce::String (row.unit).paddedRight (' ', 4);
}


// "Target -14 LUFS, true peak at most -1 dBTP: Push 12.50 %, Output -3.20 dB (5 passes)"; Output
// is named only where the search set it.
juce::String describeTarget (const LoudnessReport::TargetResult& target)
{
    juce::StringArray asked;
    if (target.targetLufs.has_value())
        asked.add ("Target " + juce::String (*target.targetLufs) + " LUFS");
    if (target.maxTruePeakDbtp.has_value())
        asked.add ((asked.isEmpty() ? "True peak at most " : "true peak at most ") + juce::String (*target.maxTruePeakDbtp) + " dBTP");

    juce::StringArray found;
    // Push is named only when a loudness target drove the search. Output is named when the search
    // moved it, or when a limit alone was asked, since Output is then the only setting searched.
    if (target.targetLufs.has_value())
        found.add ("Push " + juce::String (target.pushPercent, 2) + " %");
    if (target.outputChanged || ! target.targetLufs.has_value())
        found.add ("Output " + juce::String (target.outputDb, 2) + " dB");

    // "1 pass", otherwise "passes".
    return asked.joinIntoString (", ") + ": " + found.joinIntoString (", ") + " (" + juce::String (target.passes)
           + (target.passes == 1 ? " pass" : " passes") + ")";
}
} // namespace

juce::String LoudnessReport::toText() const
{
    juce::String text;
    if (target.has_value())
        text << describeTarget (*target) << "\n";

    // The header row leaves the label column blank and right-aligns both headings over their
    // columns.
    text << juce::String().paddedRight (' ', labelWidth) << juce::String ("input").paddedLeft (' ', columnWidth)
         << juce::String ("output").paddedLeft (' ', columnWidth) << "\n";
    for (const auto& row : rows)
        text << (juce::String (row.label).paddedRight (' ', labelWidth) + formatFigure (row, input.*row.figure)
                 + formatFigure (row, output.*row.figure)).trimEnd()
             << "\n";
    return text;
}

juce::String LoudnessReport::toJson() const
{
    // The var built from root below takes the reference-counted object, so nothing is deleted by
    // hand.
    auto* root = new juce::DynamicObject();
    root->setProperty ("input", figuresToJson (input, inputPath));
    root->setProperty ("output", figuresToJson (output, outputPath));
    if (target.has_value())
    {
        auto* search = new juce::DynamicObject();
        // "lufs" is always present and is null without a target, whereas "maxTruePeakDbtp" is left
        // out when no limit was given. Push and Output are written unrounded, unlike the figures.
        search->setProperty ("lufs", target->targetLufs.has_value() ? juce::var (*target->targetLufs) : juce::var());
        if (target->maxTruePeakDbtp.has_value())
            search->setProperty ("maxTruePeakDbtp", *target->maxTruePeakDbtp);
        search->setProperty ("push", target->pushPercent);
        search->setProperty ("outputDb", target->outputDb);
        search->setProperty ("passes", target->passes);
        root->setProperty ("target", juce::var (search));
    }
    return juce::JSON::toString (juce::var (root)) + "\n";
}

std::vector<std::pair<juce::String, double>> LoudnessReport::namedFigures (const LoudnessFigures& figures)
{
    std::vector<std::pair<juce::String, double>> named;
    for (const auto& row : rows)
        named.emplace_back (row.key, figures.*row.figure);
    return named;
}

juce::var LoudnessReport::figureToJson (double value)
{
    // Rounds to two decimals: -14.236 becomes -1423.6, then -1424, then -14.24.
    return std::isfinite (value) ? juce::var (std::round (value * 100.0) / 100.0) : juce::var();
}

juce::var LoudnessReport::figuresToJson (const LoudnessFigures& figures, const juce::String& path)
{
    auto* object = new juce::DynamicObject();
    // An empty path, as for the built-in demo, is written as null.
    object->setProperty ("file", path.isNotEmpty() ? juce::var (path) : juce::var());
    for (const auto& row : rows)
        object->setProperty (row.key, figureToJson (figures.*row.figure));
    return juce::var (object);
}
