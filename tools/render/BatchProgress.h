#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

// The progress line of a batch on a terminal: files done (and failed) of all, and the time left,
// estimated from the share of the audio rendered so far. Workers report, the main thread draws.
class BatchProgress
{
public:
    // lengths: each file's length in samples, which weighs its share of the work.
    BatchProgress (const std::vector<juce::int64>& lengths, bool visible);

    // How far a file is, from any thread: renders finished, and the current one's share done.
    // A search's count of renders is not known ahead, so a file counts as done only when marked.
    void setRendering (int file, int rendersStarted, juce::int64 done, juce::int64 total, bool searching);
    void markDone (int file, bool failed);

    // Redraws the line (main thread only).
    void draw();
    // Ends the line, so that what follows starts on a line of its own.
    void finish();

private:
    double overallFraction() const;

    std::vector<double> weights;
    std::unique_ptr<std::atomic<float>[]> fractions;
    std::atomic<int> done { 0 }, failed { 0 };
    const bool visible;
    bool drawn = false;
    const juce::uint32 started;
};
