#pragma once

#include "DeliverySearch.h"
#include "LoudnessMeter.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// What happened to one file of a batch.
struct FileOutcome
{
    juce::String inputText;              // as given on the command line
    juce::String inputPath, outputPath;  // full paths
    std::optional<juce::String> error;   // set when the file failed
    std::optional<LoudnessFigures> input, output;
    std::vector<std::pair<juce::String, double>> settings; // of the render kept: parameter ID, value in its units
    std::vector<DeliveryPass> passes;    // every render's settings and figures (this file's, in an album)
    std::optional<DeliveryPass> kept;    // the render written, when the file succeeded
};

// An album's figures as one programme: its integrated loudness and its highest true peak.
struct AlbumOutcome
{
    DeliveryPass input {};                 // Push and Output unused
    std::optional<DeliveryPass> output;    // the render kept, when the album was delivered
    std::vector<DeliveryPass> passes;
    std::optional<juce::String> error;
};

// The report of a batch: one line per file (and one for the album) on the terminal, every figure
// in JSON or as a CSV table.
class BatchReport
{
public:
    DeliveryGoal goal;
    std::vector<FileOutcome> files;
    std::optional<AlbumOutcome> album;

    // "song.wav -> out/song.wav: -18.2 -> -14.0 LUFS, true peak +0.4 -> -1.0 dBTP, Push 23.10 %,
    // Output -2.80 dB (5 passes)", or the file and its error.
    static juce::String fileLine (const FileOutcome& file);
    juce::String albumLine() const;

    juce::String toJson() const;
    juce::String toCsv() const;

    // Written as JSON or CSV by the file's extension, replacing the file only once complete.
    std::optional<juce::String> writeTo (const juce::File& file) const;

    bool anyFailed() const;

private:
    juce::var albumAsJson() const;
    juce::StringArray goalFields() const;
    juce::StringArray fileRow (const FileOutcome& file) const;
    juce::StringArray albumRow() const;
};
