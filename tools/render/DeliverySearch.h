#pragma once

#include "PushSearch.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// What a delivery asks of the output: an integrated loudness, a true-peak limit, or both.
struct DeliveryGoal
{
    std::optional<double> targetLufs;
    std::optional<double> maxTruePeakDbtp;

    // "-14 LUFS with the true peak at most -1 dBTP", for messages.
    juce::String describe() const;
};

// The settings of one render; nothing stands for "as the preset and --set give".
struct DeliverySettings
{
    std::optional<double> pushPercent;
    std::optional<double> outputDb;
};

// One finished render: the settings it ran with, read back from the processor, and what it
// measured (for an album: the loudness of all files as one programme and the highest true peak).
struct DeliveryPass
{
    double pushPercent;
    double outputDb;
    double lufs;
    double truePeakDbtp;
};

// Finds the Push and the Output that bring a render to a loudness target with its true peak under
// a limit, render by render. Output scales the whole wet signal, ceiling included, so a render at
// one Output tells (decibel for decibel) what any other Output would give at the same Push: the
// loudness and the true peak move together. That turns the two settings into one search over
// Push, each render judged by the loudness it would have at the highest Output that the limit
// (and the Output given) allows:
// - PushSearch brackets the target as before. That loudness rises with Push as long as Output
//   is free; once the limit holds Output down it follows the gap between true peak and loudness,
//   which narrows as the limiter works harder and widens again when hard limiting sends the
//   waveform over between the samples. So when neither the Push given nor 100 % reach the target
//   under a limit, a golden-section search looks for the loudest Push between them.
// - With Push settled, Output is set for the target and checked by a render, corrected from the
//   measured slope where the signal did not follow decibel for decibel (Blend below 100 % leaves
//   the dry part where it is). A target quieter than Push 0 % gives is reached the same way, by
//   Output alone, and so is a true-peak limit without a target.
// Output is never raised above what the settings give. Every phase is bounded: at most
// maxPasses renders in all.
class DeliverySearch
{
public:
    enum class Outcome { searching, met, tooQuietAtFullPush, unsettled, outputOutOfRange };

    static constexpr double gridDb = 0.01; // Output steps, the precision it is reported with
    // Aimed this far below the limit: the signal follows Output decibel for decibel except where
    // the Blend glides in from the dry input over the first milliseconds, which keeps a peak there
    // from falling quite as far (by a few hundredths of a dB); with this margin the first try at
    // the limit lands under it.
    static constexpr double truePeakMarginDb = 0.05;
    static constexpr double lowestOutputDb = -24.0;
    static constexpr double peakSearchWidthPercent = 1.0; // the loudest Push is looked for this closely
    static constexpr int maxOutputPasses = 4;
    static constexpr int maxPasses = PushSearch::maxPasses + maxOutputPasses;

    explicit DeliverySearch (DeliveryGoal goalToReach);

    // What to render next; meaningful while the outcome is `searching`.
    DeliverySettings next() const { return nextSettings; }

    // Takes the figures of a render made with next(). Returns true when this render is the best
    // one so far that keeps the limit (the one to keep).
    bool record (const DeliveryPass& pass);

    Outcome outcome() const { return current; }
    int passes() const { return (int) history.size(); }
    const std::vector<DeliveryPass>& allPasses() const { return history; }

    // The pass kept; valid once the outcome is `met`.
    const DeliveryPass& kept() const { return *best; }

    // One line on why the search failed, naming the render that came closest.
    juce::String failureMessage() const;

private:
    enum class Phase { push, loudestPush, output };

    // A render and the loudness it would have at the highest Output allowed.
    struct Reach
    {
        const DeliveryPass* pass;
        double lufs;
    };

    void afterPushPass (const DeliveryPass& pass);
    void startLoudestPushSearch();
    void afterLoudestPushPass (const DeliveryPass& pass);
    void chooseNextLoudestPush();
    void startOutputPhase (const DeliveryPass& base, std::optional<double> pushRequest);
    void afterOutputPass (const DeliveryPass& pass);
    void planOutput();
    void finish (Outcome otherwise);

    bool considerForKeeping (const DeliveryPass& pass);
    bool meets (const DeliveryPass& pass, double loudnessTolerance) const;
    double allowedOutput (const DeliveryPass& pass) const;
    double reachableLufs (const DeliveryPass& pass) const;
    double miss (const DeliveryPass& pass) const;
    const DeliveryPass& closest() const;
    Reach loudestReach() const;
    const DeliveryPass* passAtPush (double push) const;
    std::optional<double> outputRequest (double outputDb) const;

    DeliveryGoal goal;
    PushSearch pushSearch;
    Phase phase;
    double userOutputDb = 0.0;
    DeliverySettings nextSettings;
    std::vector<DeliveryPass> history;
    std::vector<DeliverySettings> requests; // what each pass of `history` was asked to render with
    std::optional<DeliveryPass> best;
    Outcome current = Outcome::searching;

    // The loudest-Push search: the bracket and the loudest render inside it.
    double low = 0.0, high = 100.0;
    std::optional<DeliveryPass> loudestInside;

    // The Output phase: the renders at the settled Push.
    std::vector<DeliveryPass> outputPoints;
    std::optional<double> settledPushRequest;
    int outputPasses = 0;
    bool wantedBelowRange = false; // the last planned Output was held at the bottom of its range
};
