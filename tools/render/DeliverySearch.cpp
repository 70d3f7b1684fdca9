#include "DeliverySearch.h"

#include <algorithm>
#include <cmath>

namespace
{
// The golden section: each render of the loudest-Push search keeps this share of the bracket.
constexpr double goldenShare = 0.381966;

double floorToGrid (double value, double grid)
{
    return std::floor (value / grid + 1.0e-6) * grid;
}

double roundToGrid (double value, double grid)
{
    return std::round (value / grid) * grid;
}

// How a figure moved per dB of Output between two renders at the same Push: 1 when the signal
// follows Output exactly, less where an unscaled dry part holds it. Bounded, so that a figure
// that hardly moves cannot send the next Output out of all proportion.
double slopeBetween (const DeliveryPass& a, const DeliveryPass& b, double DeliveryPass::*figure)
{
    const double step = b.outputDb - a.outputDb;
    const double rise = b.*figure - a.*figure;
    if (std::abs (step) < 0.05 || ! std::isfinite (rise))
        return 1.0;
    return std::clamp (rise / step, 0.1, 2.0);
}

juce::String describeLufs (double lufs)
{
    return std::isfinite (lufs) ? juce::String (lufs, 2) + " LUFS" : juce::String ("nothing above the -70 LUFS gate");
}

juce::String describePass (const DeliveryPass& pass)
{
    const auto peak = std::isfinite (pass.truePeakDbtp) ? juce::String (pass.truePeakDbtp, 2) + " dBTP" : juce::String ("silence");
    return "Push " + juce::String (pass.pushPercent, 2) + " %, Output " + juce::String (pass.outputDb, 2) + " dB gives "
           + describeLufs (pass.lufs) + " at a true peak of " + peak;
}
} // namespace

juce::String DeliveryGoal::describe() const
{
    juce::String text;
    if (targetLufs.has_value())
        text << juce::String (*targetLufs) << " LUFS";
    if (maxTruePeakDbtp.has_value())
        text << (text.isEmpty() ? "a true peak of at most " : " with the true peak at most ") << juce::String (*maxTruePeakDbtp) << " dBTP";
    return text;
}

DeliverySearch::DeliverySearch (DeliveryGoal goalToReach)
    : goal (goalToReach),
      pushSearch (goalToReach.targetLufs.value_or (0.0)),
      phase (goalToReach.targetLufs.has_value() ? Phase::push : Phase::output)
{
}

bool DeliverySearch::record (const DeliveryPass& pass)
{
    if (history.empty())
        userOutputDb = pass.outputDb;
    history.push_back (pass);
    requests.push_back (nextSettings);

    const bool keep = considerForKeeping (pass);
    if (meets (pass, PushSearch::tolerance))
    {
        current = Outcome::met;
        return keep;
    }

    switch (phase)
    {
        case Phase::push:        afterPushPass (pass); break;
        case Phase::loudestPush: afterLoudestPushPass (pass); break;
        case Phase::output:      afterOutputPass (pass); break;
    }
    return keep;
}

bool DeliverySearch::considerForKeeping (const DeliveryPass& pass)
{
    if (goal.maxTruePeakDbtp.has_value() && ! (pass.truePeakDbtp <= *goal.maxTruePeakDbtp))
        return false;

    const bool closer = ! best.has_value()
                        || (goal.targetLufs.has_value() && std::abs (pass.lufs - *goal.targetLufs) < std::abs (best->lufs - *goal.targetLufs));
    if (closer)
        best = pass;
    return closer;
}

bool DeliverySearch::meets (const DeliveryPass& pass, double loudnessTolerance) const
{
    const bool peakKept = ! goal.maxTruePeakDbtp.has_value() || pass.truePeakDbtp <= *goal.maxTruePeakDbtp;
    const bool loudnessKept = ! goal.targetLufs.has_value() || std::abs (pass.lufs - *goal.targetLufs) <= loudnessTolerance;
    return peakKept && loudnessKept;
}

// The highest Output the limit and the Output given allow at this render's Push.
double DeliverySearch::allowedOutput (const DeliveryPass& pass) const
{
    double output = userOutputDb;
    if (goal.maxTruePeakDbtp.has_value() && std::isfinite (pass.truePeakDbtp))
        output = std::min (output, floorToGrid (pass.outputDb + *goal.maxTruePeakDbtp - truePeakMarginDb - pass.truePeakDbtp, gridDb));
    return output;
}

// The loudness this render's Push gives at the highest Output allowed.
double DeliverySearch::reachableLufs (const DeliveryPass& pass) const
{
    return pass.lufs + (allowedOutput (pass) - pass.outputDb);
}

const DeliveryPass* DeliverySearch::passAtPush (double push) const
{
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (std::abs (it->pushPercent - push) < PushSearch::gridPercent / 2.0)
            return &*it;
    return &history.back();
}

void DeliverySearch::afterPushPass (const DeliveryPass& pass)
{
    pushSearch.record (pass.pushPercent, reachableLufs (pass));

    switch (pushSearch.outcome())
    {
        case PushSearch::Outcome::searching:
            nextSettings = { pushSearch.nextPush(), outputRequest (allowedOutput (pass)) };
            return;
        case PushSearch::Outcome::reached:
            return startOutputPhase (*passAtPush (pushSearch.bestPush()), pushSearch.bestPush());
        case PushSearch::Outcome::tooLoudAtNoPush:
            // Push cannot make the output quieter, but Output can: lowered at Push 0 %.
            return startOutputPhase (*passAtPush (0.0), 0.0);
        case PushSearch::Outcome::tooQuietAtFullPush:
            if (goal.maxTruePeakDbtp.has_value())
                return startLoudestPushSearch();
            return finish (Outcome::tooQuietAtFullPush);
        case PushSearch::Outcome::unsettled:
            return finish (Outcome::unsettled);
    }
}

// Neither the Push given nor 100 % reach the target under the limit, but a Push between may.
void DeliverySearch::startLoudestPushSearch()
{
    phase = Phase::loudestPush;
    for (const auto& pass : history)
        if (pass.pushPercent > low && pass.pushPercent < high
            && (! loudestInside.has_value() || reachableLufs (pass) > reachableLufs (*loudestInside)))
            loudestInside = pass;
    chooseNextLoudestPush();
}

void DeliverySearch::afterLoudestPushPass (const DeliveryPass& pass)
{
    if (goal.targetLufs.has_value() && reachableLufs (pass) >= *goal.targetLufs - PushSearch::tolerance)
        return startOutputPhase (pass, pass.pushPercent);

    // The bracket closes in on the loudest render, on the side away from the quieter one.
    if (! loudestInside.has_value())
        loudestInside = pass;
    else if (reachableLufs (pass) > reachableLufs (*loudestInside))
    {
        (pass.pushPercent < loudestInside->pushPercent ? high : low) = loudestInside->pushPercent;
        loudestInside = pass;
    }
    else
        (pass.pushPercent < loudestInside->pushPercent ? low : high) = pass.pushPercent;

    chooseNextLoudestPush();
}

// The golden section around the loudest render so far: the next Push mirrors it in the bracket,
// which keeps the bracket's two parts in the golden ratio.
void DeliverySearch::chooseNextLoudestPush()
{
    if (high - low < peakSearchWidthPercent || passes() >= PushSearch::maxPasses)
        return finish (Outcome::tooQuietAtFullPush);

    double push = low + goldenShare * (high - low);
    if (loudestInside.has_value())
    {
        const double inside = loudestInside->pushPercent;
        push = low + high - inside;
        if (std::abs (push - inside) < peakSearchWidthPercent / 2.0)
            push = inside - low > high - inside ? inside - goldenShare * (inside - low) : inside + goldenShare * (high - inside);
    }
    nextSettings = { roundToGrid (push, PushSearch::gridPercent), outputRequest (allowedOutput (loudestInside.value_or (history.back()))) };
}

void DeliverySearch::startOutputPhase (const DeliveryPass& base, std::optional<double> pushRequest)
{
    phase = Phase::output;
    if (best.has_value() && meets (*best, PushSearch::acceptableMiss))
        return finish (Outcome::met);

    // The first render's Push is kept as it was given (not as read back and rounded), so that a
    // preset's Push renders exactly.
    settledPushRequest = std::abs (base.pushPercent - history.front().pushPercent) < PushSearch::gridPercent / 2.0
                             ? requests.front().pushPercent : pushRequest;
    outputPoints = { base };
    planOutput();
}

void DeliverySearch::afterOutputPass (const DeliveryPass& pass)
{
    if (outputPoints.empty())
        settledPushRequest = requests.back().pushPercent; // a true-peak limit alone: the Push as given
    outputPoints.push_back (pass);

    if (++outputPasses >= maxOutputPasses)
        return finish (wantedBelowRange ? Outcome::outputOutOfRange : Outcome::unsettled);
    planOutput();
}

// The Output for the next render at the settled Push: the one that puts the loudness on target and
// the true peak just under the limit, predicted from the latest render and the slope between the
// last two.
void DeliverySearch::planOutput()
{
    const auto& latest = outputPoints.back();
    const auto* previous = outputPoints.size() > 1 ? &outputPoints[outputPoints.size() - 2] : nullptr;

    double output = userOutputDb;
    if (goal.targetLufs.has_value() && std::isfinite (latest.lufs))
    {
        const double slope = previous != nullptr ? slopeBetween (*previous, latest, &DeliveryPass::lufs) : 1.0;
        output = std::min (output, roundToGrid (latest.outputDb + (*goal.targetLufs - latest.lufs) / slope, gridDb));
    }
    if (goal.maxTruePeakDbtp.has_value() && std::isfinite (latest.truePeakDbtp))
    {
        const double slope = previous != nullptr ? slopeBetween (*previous, latest, &DeliveryPass::truePeakDbtp) : 1.0;
        output = std::min (output, floorToGrid (latest.outputDb + (*goal.maxTruePeakDbtp - truePeakMarginDb - latest.truePeakDbtp) / slope, gridDb));
    }

    wantedBelowRange = output < lowestOutputDb;
    output = std::max (output, lowestOutputDb);

    for (const auto& point : outputPoints)
        if (std::abs (point.outputDb - output) < gridDb / 2.0)
            return finish (wantedBelowRange ? Outcome::outputOutOfRange : Outcome::unsettled); // nothing new to try

    nextSettings = { settledPushRequest, outputRequest (output) };
}

void DeliverySearch::finish (Outcome otherwise)
{
    current = best.has_value() && meets (*best, PushSearch::acceptableMiss) ? Outcome::met : otherwise;
}

std::optional<double> DeliverySearch::outputRequest (double outputDb) const
{
    // The Output as given renders exactly as given, without the rounding of a read-back value.
    if (outputDb == userOutputDb)
        return std::nullopt;
    return outputDb;
}

// How far a render is from the goal: its loudness miss, and before that its true peak's excess,
// so that a render within the limit always counts as closer than one beyond it.
double DeliverySearch::miss (const DeliveryPass& pass) const
{
    double total = 0.0;
    if (goal.targetLufs.has_value())
        total += std::isfinite (pass.lufs) ? std::abs (pass.lufs - *goal.targetLufs) : 1000.0;
    if (goal.maxTruePeakDbtp.has_value() && pass.truePeakDbtp > *goal.maxTruePeakDbtp)
        total += 10000.0 + pass.truePeakDbtp - *goal.maxTruePeakDbtp;
    return total;
}

const DeliveryPass& DeliverySearch::closest() const
{
    return *std::min_element (history.begin(), history.end(),
                              [this] (const auto& a, const auto& b) { return miss (a) < miss (b); });
}

DeliverySearch::Reach DeliverySearch::loudestReach() const
{
    Reach loudest { &history.front(), reachableLufs (history.front()) };
    for (const auto& pass : history)
        if (reachableLufs (pass) > loudest.lufs)
            loudest = { &pass, reachableLufs (pass) };
    return loudest;
}

juce::String DeliverySearch::failureMessage() const
{
    const auto closestPass = " (closest render: " + describePass (closest()) + ")";
    const auto count = juce::String (passes()) + (passes() == 1 ? " pass" : " passes");

    switch (current)
    {
        case Outcome::tooQuietAtFullPush:
        {
            const auto target = juce::String (goal.targetLufs.value_or (0.0)) + " LUFS is out of reach: ";
            const auto advice = "; raise Drive or the band gains, or aim lower";
            if (! goal.maxTruePeakDbtp.has_value())
                return target + "Push 100 % gives " + describeLufs (pushSearch.loudnessAtRangeEnd()) + closestPass + advice;
            const auto loudest = loudestReach();
            return target + "under the true-peak limit the loudest is " + describeLufs (loudest.lufs) + ", at Push "
                   + juce::String (loudest.pass->pushPercent, 2) + " %" + closestPass + advice;
        }
        case Outcome::outputOutOfRange:
            return "cannot reach " + goal.describe() + " with Output at or above " + juce::String (lowestOutputDb) + " dB in "
                   + count + closestPass;
        case Outcome::unsettled:
            return "could not bring the output to " + goal.describe()
                   + (goal.targetLufs.has_value() ? " (within 0.1 LU)" : juce::String()) + " in " + count + closestPass;
        case Outcome::searching:
        case Outcome::met:
            break;
    }
    return {};
}
