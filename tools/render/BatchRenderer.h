#pragma once

#include "BatchProgress.h"
#include "BatchReport.h"
#include "RenderJob.h"

#include <memory>
#include <optional>
#include <vector>

// Renders several files in one command: each one named after its input, in the output folder or
// beside the input, on a pool of workers (each render on a processor of its own), or, with
// --album, all of them with one Push and one Output. A file that fails is reported and the
// others still complete.
class BatchRenderer
{
public:
    explicit BatchRenderer (const RenderOptions& options);

    // Returns the exit status: 0 when every file was written, 1 when one failed.
    int run();

private:
    struct Item
    {
        std::unique_ptr<RenderJob> job;
        FileOutcome outcome;
    };

    juce::File outputFor (const juce::File& input) const;
    void planOutputs();
    std::optional<juce::String> checkReportPath() const;
    void openAll();
    void renderEachFile (juce::ThreadPool& pool, BatchProgress& progress);
    void renderAlbum (juce::ThreadPool& pool, BatchProgress& progress);
    void deliverOne (size_t index, BatchProgress& progress);
    void keep (Item& item, RenderedPass& kept, std::optional<juce::String> error) const;
    void printReport() const;
    int finish();

    const RenderOptions& options;
    std::vector<Item> items;
    BatchReport report;
};
