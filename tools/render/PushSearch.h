#pragma once

#include <optional>

// Finds the Push setting (in percent) whose render reaches a loudness target by bisection. The
// output grows louder as Push rises, so every measured render narrows a bracket around the
// target: the Push as given first, then the end of the range on the target's side (which also
// tells whether the target can be reached at all), then the bracket's midpoint. Loudness against
// Push bends hard (steep at first, nearly flat once the limiter works as a clipper), which makes
// straight-line guesses crawl along the flat side; halving keeps the pass count predictable.
// Midpoints fall on a 0.01 % grid, the precision the setting is reported with, so the reported
// Push reproduces the render exactly.
class PushSearch
{
public:
    enum class Outcome { searching, reached, tooQuietAtFullPush, tooLoudAtNoPush, unsettled };

    static constexpr double tolerance = 0.05;         // LU; stop as soon as a render lands this close
    static constexpr double acceptableMiss = 0.1;     // LU; the most a finished search may miss by
    static constexpr int maxPasses = 12;
    static constexpr double gridPercent = 0.01;

    explicit PushSearch (double targetLufs) : target (targetLufs) {}

    // The Push to render next, once a first render has been recorded; meaningful while the
    // outcome is `searching`.
    double nextPush() const { return next; }

    // Takes the integrated loudness a render at `push` gave. Returns true when that render is the
    // closest to the target so far (the one to keep).
    bool record (double push, double lufs);

    Outcome outcome() const { return current; }
    int passes() const { return count; }
    double bestPush() const { return best->push; }
    double bestLufs() const { return best->lufs; }
    // After a failure: the loudness at the end of the range that missed (100 % or 0 %).
    double loudnessAtRangeEnd() const { return current == Outcome::tooLoudAtNoPush ? above->lufs : below->lufs; }

private:
    struct Point
    {
        double push;
        double lufs;
    };

    void chooseNext();
    // Ends the search: reached if the closest render is within the acceptable miss.
    void finishWithBest (Outcome otherwise);

    double target;
    double next = 0.0;
    int count = 0;
    Outcome current = Outcome::searching;
    std::optional<Point> below, above, best;
};
