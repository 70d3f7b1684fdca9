/*
 * Searches for delivery settings that bring a whole album to the target loudness and true peak.
 * Each round renders every job on the thread pool with the search's next settings, measures the
 * album as a whole and reports the result to DeliverySearch, until the search has met the targets
 * or given up. Each file's passes are collected for every round, and the renders of the pass the
 * search keeps are handed back through kept.
 */
#include "AlbumDelivery.h"

#include <cmath>

AlbumDelivery::AlbumDelivery (const RenderOptions& renderOptions, std::vector<RenderJob*> albumJobs, juce::ThreadPool& workers,
                              BatchProgress& batchProgress)
    : options (renderOptions), jobs (std::move (albumJobs)), pool (workers), progress (batchProgress)
{
}

std::optional<juce::String> AlbumDelivery::run (std::vector<RenderedPass>& kept, AlbumOutcome& outcome,
                                                std::vector<std::vector<DeliveryPass>>& filePasses)
{
    DeliverySearch search ({ options.targetLufs, options.maxTruePeakDbtp });
    // One list of passes per job, filled by one entry per round.
    filePasses.assign (jobs.size(), {});

    while (search.outcome() == DeliverySearch::Outcome::searching)
    {
        std::vector<RenderedPass> renders (jobs.size());
        // A render error in any job ends the whole search.
        if (auto error = renderAll (search.next(), renders))
            return error;

        for (size_t i = 0; i < jobs.size(); ++i)
            filePasses[i].push_back (renders[i].delivery);
        // The input is measured only once, during the first round.
        if (search.passes() == 0)
            outcome.input = measureInput();

        // When record returns true, this round's renders are moved into kept, so kept holds the
        // renders of the last pass the search recorded that way.
        if (search.record (measure (renders)))
            kept = std::move (renders);
    }

    outcome.passes = search.allPasses();
    // On failure, outcome.passes is still filled in, but outcome.output is left unset.
    if (search.outcome() != DeliverySearch::Outcome::met)
        return search.failureMessage();
    outcome.output = search.kept();
    return std::nullopt;
}

std::optional<juce::String> AlbumDelivery::renderAll (const DeliverySettings& settings, std::vector<RenderedPass>& renders)
{
    std::vector<std::optional<juce::String>> errors (jobs.size());
    std::atomic<int> remaining { (int) jobs.size() };
    juce::WaitableEvent finished;

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        // The captured references stay valid because renderAll does not return until remaining
        // reaches 0.
        pool.addJob ([this, i, settings, &renders, &errors, &remaining, &finished] {
            auto& job = *jobs[i];
            job.setProgress ([this, i, &job] (juce::int64 done, juce::int64 total) {
                // Progress is reported under the job's index, so each file keeps its own line.
                progress.setRendering ((int) i, job.rendersStarted(), done, total, true);
            });
            errors[i] = job.render (settings, renders[i]);
            // Signalled before counting down: once the count reaches 0 the waiting thread may
            // leave, and nothing of its may be touched after that.
            finished.signal();
            --remaining;
        });
    }
    waitForWorkers (remaining, finished);

    for (size_t i = 0; i < jobs.size(); ++i)
        if (errors[i].has_value())
            return errors[i]->contains (jobs[i]->inputText()) ? *errors[i] : jobs[i]->inputText() + ": " + *errors[i];
    return std::nullopt;
}

void AlbumDelivery::waitForWorkers (std::atomic<int>& remaining, juce::WaitableEvent& finished)
{
    while (remaining.load() > 0)
    {
        // The 200 ms timeout redraws progress at least five times a second while jobs run; a
        // finishing job wakes the loop early.
        finished.wait (200);
        progress.draw();
    }
}

DeliveryPass AlbumDelivery::measureInput() const
{
    std::vector<const LoudnessMeter*> meters;
    // Starting at -HUGE_VAL lets fmax take the first file's peak as it stands.
    double truePeak = -HUGE_VAL;
    for (const auto* job : jobs)
    {
        meters.push_back (job->inputMeter());
        truePeak = std::fmax (truePeak, job->inputFigures()->truePeakDbtp);
    }
    // Loudness is integrated over all files' meters together, not averaged from per-file figures;
    // the true peak is the loudest file's.
    return { 0.0, 0.0, LoudnessMeter::integratedLufsOf (meters), truePeak };
}

DeliveryPass AlbumDelivery::measure (const std::vector<RenderedPass>& renders)
{
    std::vector<const LoudnessMeter*> meters;
    double truePeak = -HUGE_VAL;
    for (const auto& render : renders)
    {
        meters.push_back (render.meter.get());
        truePeak = std::fmax (truePeak, render.output.truePeakDbtp);
    }
    // Every file ran with the same settings; the first one's read-back stands for all.
    return { renders.front().delivery.pushPercent, renders.front().delivery.outputDb, LoudnessMeter::integratedLufsOf (meters), truePeak };
}
