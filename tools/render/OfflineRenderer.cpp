/*
 * Runs one file's render from the command-line options. chooseOutput() resolves the input, output
 * and report paths, refuses any path that would overwrite another, and creates the RenderJob;
 * render() must run it first, then opens the job. render() also decides whether to show the
 * progress bar, lets the job deliver the pass to keep, fills the report from it and hands over to
 * commit(). commit() writes the report to a temporary file, then the audio, and only then moves
 * the report into place.
 */
#include "OfflineRenderer.h"

#include <cstdio>
#include <unistd.h>

namespace
{
constexpr double progressThresholdSeconds = 20.0;

// A search renders its input several times, about this many, so the progress bar appears for
// correspondingly shorter inputs.
constexpr int passesExpectedForSearch = 4;
} // namespace

void OfflineRenderer::showProgress (juce::int64 done, juce::int64 total)
{
    // A zero total counts as done. Redraws happen only when the whole percent changes, which keeps
    // stderr writes to about a hundred.
    const int percent = total > 0 ? static_cast<int> (100 * done / total) : 100;
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    progressVisible = true;
    // The bar has 20 cells of 5 % each, so 37 % draws 7 '#' and 13 spaces.
    const int filled = percent / 5;
    const auto pass = options.asksForDelivery() ? "  pass " + juce::String (job->rendersStarted()) : juce::String();
    // The carriage return moves back to the start of the line, so each draw overwrites the last.
    std::fprintf (stderr, "\r[%s%s] %3d%%%s", juce::String::repeatedString ("#", filled).toRawUTF8(),
                  juce::String::repeatedString (" ", 20 - filled).toRawUTF8(), percent, pass.toRawUTF8());
    std::fflush (stderr);
}

void OfflineRenderer::endProgress()
{
    // The newline is printed only when a bar was drawn, so the next message starts on its own
    // line.
    if (progressVisible)
        std::fprintf (stderr, "\n");
    progressVisible = false;
}

std::optional<juce::String> OfflineRenderer::chooseOutput()
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    // Only the first input path is used; with none, the built-in demo is rendered.
    const auto inputText = options.inputPaths.isEmpty() ? juce::String() : options.inputPaths[0];
    if (inputText.isNotEmpty())
        inputFile = here.getChildFile (inputText);

    // Without an explicit output, the result goes beside the input as "<name>-lustrine.wav", so
    // "song.flac" gives "song-lustrine.wav". The demo's result goes into the working directory.
    outputFile = options.outputPath.isNotEmpty()
        ? here.getChildFile (options.outputPath)
        : (inputFile != juce::File() ? inputFile.getSiblingFile (inputFile.getFileNameWithoutExtension() + "-lustrine.wav")
                                     : here.getChildFile ("lustrine-demo.wav"));

    if (outputFile == inputFile)
        return "the output would overwrite the input " + inputFile.getFullPathName();

    if (options.reportPath.isNotEmpty())
    {
        const auto reportFile = here.getChildFile (options.reportPath);
        // A report path equal to either audio file is refused before anything is rendered.
        if (reportFile == inputFile || reportFile == outputFile)
            return "the report would overwrite the audio file " + reportFile.getFullPathName();
    }

    job = std::make_unique<RenderJob> (options, inputText, outputFile);
    return std::nullopt;
}

// The JSON report keeps the single file's own form; a CSV one is the batch table with one row.
juce::String OfflineRenderer::reportText (const LoudnessReport& report, const RenderedPass& kept,
                                          const std::vector<DeliveryPass>& passes) const
{
    // Any report path not ending in .csv gets JSON.
    if (! options.reportPath.endsWithIgnoreCase (".csv"))
        return report.toJson();

    BatchReport table;
    table.goal = { options.targetLufs, options.maxTruePeakDbtp };
    // The single file becomes a one-row batch table with the same goal and the same list of
    // passes.
    table.files.push_back ({ job->inputText(), report.inputPath, report.outputPath, std::nullopt, report.input, report.output,
                             kept.settings, passes, kept.delivery });
    return table.toCsv();
}

std::optional<juce::String> OfflineRenderer::commit (RenderedPass& pass, const juce::String& text)
{
    // The report is written aside first, so a report that cannot be written leaves no audio behind.
    std::unique_ptr<juce::TemporaryFile> reportFile;
    if (options.reportPath.isNotEmpty())
    {
        const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (options.reportPath);
        target.getParentDirectory().createDirectory();
        reportFile = std::make_unique<juce::TemporaryFile> (target);
        // JSON as it always was (JUCE's default line ends); CSV rows end in CRLF already.
        const bool csv = options.reportPath.endsWithIgnoreCase (".csv");
        // JSON is written with CRLF line ends. For CSV, a null line-end argument leaves the text
        // as it is, because its rows already end in CRLF.
        if (! reportFile->getFile().replaceWithText (text, false, false, csv ? nullptr : "\r\n"))
            return "cannot write the report " + target.getFullPathName();
    }

    // If writing the audio fails, the temporary report is removed when reportFile goes out of
    // scope, and the old report stays.
    if (auto error = job->commit (pass))
        return error;

    // The report replaces its target only after the audio has been written.
    if (reportFile != nullptr && ! reportFile->overwriteTargetFileWithTemporary())
        return "cannot replace " + reportFile->getTargetFile().getFullPathName();
    return std::nullopt;
}

std::optional<juce::String> OfflineRenderer::render (const RenderOptions& renderOptions, LoudnessReport& report)
{
    options = renderOptions;

    if (auto error = chooseOutput())
        return error;
    if (auto error = job->open())
        return error;

    // A search counts as four renders. At the same sample rate, a 6 s input under a search gives
    // 24 s of rendering and shows the bar, while a single render needs an input over 20 s.
    const double passesExpected = options.asksForDelivery() ? passesExpectedForSearch : 1;
    // The bar is drawn only to a terminal and never with --quiet.
    showBar = ! options.quiet && isatty (fileno (stderr)) != 0
              && (double) job->lengthInSamples() * passesExpected > job->sampleRateOfInput() * progressThresholdSeconds;
    if (showBar)
        job->setProgress ([this] (juce::int64 done, juce::int64 total) { showProgress (done, total); });

    RenderedPass kept;
    std::vector<DeliveryPass> passes;
    const auto error = job->deliver (kept, passes);
    // The bar is closed before any error returns, so the error message is not written over the
    // bar.
    endProgress();
    if (error)
        return error;

    report.inputPath = inputFile != juce::File() ? inputFile.getFullPathName() : juce::String();
    report.outputPath = outputFile.getFullPathName();
    report.input = *job->inputFigures();
    report.output = kept.output;
    if (options.asksForDelivery())
        report.target = LoudnessReport::TargetResult { options.targetLufs, options.maxTruePeakDbtp, kept.delivery.pushPercent,
                                                       kept.delivery.outputDb, kept.delivery.outputDb != passes.front().outputDb,
                                                       (int) passes.size() };
    return commit (kept, reportText (report, kept, passes));
}
