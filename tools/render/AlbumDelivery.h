#pragma once

#include "BatchProgress.h"
#include "BatchReport.h"
#include "RenderJob.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Brings an album to a loudness target (and under a true-peak limit) with one Push and one
// Output for all its files, so that the songs keep their levels against each other. Each pass
// renders every file with the same settings, side by side on the workers, and is judged as one
// programme: the integrated loudness of all files in a row, as EBU R128 measures a sequence, and
// the highest true peak of any file.
class AlbumDelivery
{
public:
    AlbumDelivery (const RenderOptions& options, std::vector<RenderJob*> jobs, juce::ThreadPool& pool, BatchProgress& progress);

    // Searches until the album meets the goal. `kept` gets every file's render of the pass kept,
    // `filePasses` every file's own figures at each pass.
    std::optional<juce::String> run (std::vector<RenderedPass>& kept, AlbumOutcome& outcome,
                                     std::vector<std::vector<DeliveryPass>>& filePasses);

private:
    std::optional<juce::String> renderAll (const DeliverySettings& settings, std::vector<RenderedPass>& renders);
    void waitForWorkers (std::atomic<int>& remaining, juce::WaitableEvent& finished);
    DeliveryPass measureInput() const;
    static DeliveryPass measure (const std::vector<RenderedPass>& renders);

    const RenderOptions& options;
    std::vector<RenderJob*> jobs;
    juce::ThreadPool& pool;
    BatchProgress& progress;
};
