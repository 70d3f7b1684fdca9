/*
 * Keeps one completion fraction per file, which worker threads store atomically, and weights each
 * fraction by that file's share of all samples. The weighted sum becomes a single terminal line
 * with a time-left estimate. Workers call setRendering and markDone; the main thread calls draw
 * repeatedly and finish once at the end to redraw the final state and close the line.
 */
#include "BatchProgress.h"

#include <cstdio>

namespace
{
// A loudness search takes about this many renders of a file; until it ends, a file shows its
// renders against this (or one more than it has started), never as complete.
constexpr int rendersExpectedForSearch = 5;

// Rounds to whole seconds first, so 125.6 s becomes 126 and shows as 2:06.
juce::String minutesAndSeconds (double seconds)
{
    const int whole = juce::roundToInt (seconds);
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}
} // namespace

BatchProgress::BatchProgress (const std::vector<juce::int64>& lengths, bool show)
    : fractions (new std::atomic<float>[lengths.size()]), visible (show), started (juce::Time::getMillisecondCounter())
{
    // Each length counts as at least one sample, so a zero-length file still gets a weight;
    // lengths 100 and 300 give weights 0.25 and 0.75.
    double total = 0.0;
    for (auto length : lengths)
        total += (double) juce::jmax ((juce::int64) 1, length);
    for (size_t i = 0; i < lengths.size(); ++i)
    {
        weights.push_back ((double) juce::jmax ((juce::int64) 1, lengths[i]) / total);
        fractions[i].store (0.0f);
    }
}

void BatchProgress::setRendering (int file, int rendersStarted, juce::int64 doneSamples, juce::int64 total, bool searching)
{
    const double ofThisRender = total > 0 ? (double) doneSamples / (double) total : 1.0;
    // While searching, the expected count grows past 5 once more renders start: the 3rd render
    // half done gives (2 + 0.5) / 5 = 0.5, and the 6th render raises the expected count to 7.
    const int expected = searching ? juce::jmax (rendersExpectedForSearch, rendersStarted + 1) : 1;
    const double fraction = ((double) (rendersStarted - 1) + ofThisRender) / expected;
    // Capped at 0.95 while searching, so a searching file reaches 1 only through markDone.
    fractions[(size_t) file].store ((float) juce::jmin (searching ? 0.95 : 1.0, fraction));
}

void BatchProgress::markDone (int file, bool hasFailed)
{
    fractions[(size_t) file].store (1.0f);
    ++done;
    if (hasFailed)
        ++failed;
}

double BatchProgress::overallFraction() const
{
    double sum = 0.0;
    for (size_t i = 0; i < weights.size(); ++i)
        sum += weights[i] * fractions[i].load();
    return sum;
}

void BatchProgress::draw()
{
    if (! visible)
        return;

    const double fraction = overallFraction();
    const double elapsed = (juce::Time::getMillisecondCounter() - started) / 1000.0;
    auto line = juce::String (done.load()) + " of " + juce::String ((int) weights.size()) + " files done";
    if (failed.load() > 0)
        line << " (" << failed.load() << " failed)";
    line << ", " << juce::roundToInt (100.0 * fraction) << " %";
    // Assumes the rest runs at the rate so far: 60 s elapsed at 0.25 gives 60 * 0.75 / 0.25 = 180
    // s, shown as 3:00; it is skipped below 1 % and in the first second.
    if (fraction > 0.01 && elapsed > 1.0)
        line << ", about " << minutesAndSeconds (elapsed * (1.0 - fraction) / fraction) << " left";

    // The carriage return goes back to the line's start, and ESC[K clears what a longer earlier
    // line left behind.
    std::fprintf (stderr, "\r%s\033[K", line.toRawUTF8());
    std::fflush (stderr);
    drawn = true;
}

void BatchProgress::finish()
{
    // A hidden progress line (quiet, or stderr not a terminal) was never drawn, so it gets no
    // stray newline.
    if (! drawn)
        return;
    draw();
    std::fprintf (stderr, "\n");
    std::fflush (stderr);
    drawn = false;
}
