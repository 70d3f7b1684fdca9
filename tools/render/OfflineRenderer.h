#pragma once

#include "BatchReport.h"
#include "LoudnessReport.h"
#include "RenderJob.h"
#include "RenderOptions.h"

#include <memory>
#include <optional>

// Our own command-line host for one file: runs the real processor over it in host-sized blocks,
// writes the result with the reported latency removed and measures the loudness of input and
// output; with a loudness target or a true-peak limit, as often as finding the settings takes.
class OfflineRenderer
{
public:
    // Renders as the options say and fills the report; returns an error message on failure.
    // Nothing is left at the output or report path unless the whole job succeeded.
    std::optional<juce::String> render (const RenderOptions& options, LoudnessReport& report);

private:
    std::optional<juce::String> chooseOutput();
    std::optional<juce::String> commit (RenderedPass& pass, const juce::String& reportText);
    juce::String reportText (const LoudnessReport& report, const RenderedPass& kept, const std::vector<DeliveryPass>& passes) const;

    void showProgress (juce::int64 done, juce::int64 total);
    void endProgress();

    RenderOptions options;
    juce::File inputFile, outputFile;
    std::unique_ptr<RenderJob> job;

    bool showBar = false;
    bool progressVisible = false;
    int lastPercent = -1;
};
