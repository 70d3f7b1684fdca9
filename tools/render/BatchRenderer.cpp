/*
 * Runs a batch from planning to exit status. It plans each input's output and rejects collisions,
 * checks the report path, and opens every job. It then renders each file on its own or all of them
 * as one album on a thread pool, and finally prints and writes the report. Each input's state
 * lives in an Item whose outcome gathers either an error or figures, and once an item has an error
 * the later steps skip it. run fixes the order: planOutputs fills items before checkReportPath and
 * openAll read them, and finish copies outcomes only after all rendering has returned.
 */
#include "BatchRenderer.h"

#include "AlbumDelivery.h"

#include <cstdio>
#include <unistd.h>

namespace
{
bool isWritableExtension (const juce::String& extension)
{
    return juce::StringArray { ".wav", ".aif", ".aiff", ".flac" }.contains (extension.toLowerCase());
}

void printError (const juce::String& message)
{
    std::fprintf (stderr, "lustrine-render: error: %s\n", message.toRawUTF8());
}
} // namespace

BatchRenderer::BatchRenderer (const RenderOptions& renderOptions) : options (renderOptions)
{
    report.goal = { options.targetLufs, options.maxTruePeakDbtp };
}

// In the output folder under the input's own name, or beside the input with "-lustrine" added;
// a 32-bit float WAV, or with --keep-format the input's own format where it can be written.
juce::File BatchRenderer::outputFor (const juce::File& input) const
{
    // With --keep-format, song.FLAC keeps .FLAC while song.mp3 still becomes song.wav (or
    // song-lustrine.wav beside the input).
    const auto extension = options.keepInputFormat && isWritableExtension (input.getFileExtension())
                               ? input.getFileExtension() : juce::String (".wav");
    if (options.outputPath.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (options.outputPath)
            .getChildFile (input.getFileNameWithoutExtension() + extension);
    return input.getSiblingFile (input.getFileNameWithoutExtension() + "-lustrine" + extension);
}

// Every input gets its output, unless that would overwrite an input, another file's output or,
// without --overwrite, a file that is there already.
void BatchRenderer::planOutputs()
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    juce::Array<juce::File> inputs, outputs;
    for (const auto& text : options.inputPaths)
        inputs.add (here.getChildFile (text));

    for (int i = 0; i < options.inputPaths.size(); ++i)
    {
        const auto output = outputFor (inputs[i]);
        // A job is made for every input, failed or not, so items keeps one entry per input and its
        // indices match options.inputPaths and the progress's files.
        Item item { std::make_unique<RenderJob> (options, options.inputPaths[i], output), {} };
        item.outcome.inputText = options.inputPaths[i];
        item.outcome.inputPath = inputs[i].getFullPathName();
        item.outcome.outputPath = output.getFullPathName();

        // Checks run in input order against the outputs planned so far, so of two same-named
        // inputs in different folders, the first keeps its output and the second gets an error
        // naming the first.
        if (inputs.contains (output))
            item.outcome.error = "the output " + output.getFullPathName() + " would overwrite an input";
        else if (outputs.contains (output))
            item.outcome.error = "the output " + output.getFullPathName() + " is already that of "
                                 + options.inputPaths[outputs.indexOf (output)] + " (inputs of the same name)";
        else if (output.exists() && ! options.overwrite)
            item.outcome.error = output.getFullPathName() + " exists (--overwrite replaces it)";

        // The output is recorded even when this item already failed, so a later input that clashes
        // with it is still caught.
        outputs.add (output);
        items.push_back (std::move (item));
    }
}

std::optional<juce::String> BatchRenderer::checkReportPath() const
{
    if (options.reportPath.isEmpty())
        return std::nullopt;
    const auto reportFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.reportPath);
    // Compared against every item's input and output, including items that already failed.
    for (const auto& item : items)
        if (reportFile == item.job->inputFile() || reportFile == item.job->outputFile())
            return "the report would overwrite the audio file " + reportFile.getFullPathName();
    return std::nullopt;
}

void BatchRenderer::openAll()
{
    // An item that failed in planning is not opened, so its planning error is the one reported.
    for (auto& item : items)
        if (! item.outcome.error.has_value())
            item.outcome.error = item.job->open();
}

void BatchRenderer::keep (Item& item, RenderedPass& kept, std::optional<juce::String> error) const
{
    // Only a render without an error is committed; a commit failure then becomes the error, so the
    // outcome carries whichever step failed first.
    if (! error.has_value())
        error = item.job->commit (kept);

    // Input figures are stored before the error check, so a failed file can still report its
    // input.
    item.outcome.input = item.job->inputFigures();
    item.outcome.error = error;
    if (error.has_value())
        return;
    item.outcome.output = kept.output;
    item.outcome.settings = kept.settings;
    item.outcome.kept = kept.delivery;
}

void BatchRenderer::deliverOne (size_t index, BatchProgress& progress)
{
    auto& item = items[index];
    auto& job = *item.job;
    // The callback holds progress and job by reference; job is owned by items, and progress lives
    // in run, which waits in renderEachFile until every job has counted down.
    job.setProgress ([&progress, &job, index, searching = options.asksForDelivery()] (juce::int64 done, juce::int64 total) {
        progress.setRendering ((int) index, job.rendersStarted(), done, total, searching);
    });

    RenderedPass kept;
    // deliver fills kept with the render chosen and the outcome's passes with every render tried.
    const auto error = job.deliver (kept, item.outcome.passes);
    keep (item, kept, error);
    progress.markDone ((int) index, item.outcome.error.has_value());
}

void BatchRenderer::renderEachFile (juce::ThreadPool& pool, BatchProgress& progress)
{
    std::atomic<int> remaining { 0 };
    juce::WaitableEvent finished;

    for (size_t i = 0; i < items.size(); ++i)
    {
        // A file that already failed counts as done at once, so the overall fraction can still
        // reach 1.
        if (items[i].outcome.error.has_value())
        {
            progress.markDone ((int) i, true);
            continue;
        }
        ++remaining;
        pool.addJob ([this, i, &progress, &remaining, &finished] {
            deliverOne (i, progress);
            // Signalled before counting down: once the count reaches 0 the waiting thread may
            // leave, and nothing of its may be touched after that.
            finished.signal();
            --remaining;
        });
    }

    // The main thread redraws at least every 200 ms, or sooner when a worker signals, and leaves
    // only once every job has counted down.
    while (remaining.load() > 0)
    {
        finished.wait (200);
        progress.draw();
    }
}

void BatchRenderer::renderAlbum (juce::ThreadPool& pool, BatchProgress& progress)
{
    // Set first, so the report has an album entry even when the album is not rendered.
    report.album = AlbumOutcome {};
    std::vector<RenderJob*> jobs;
    for (auto& item : items)
        if (! item.outcome.error.has_value())
            jobs.push_back (item.job.get());

    // The album's level is measured on all its files, so it is rendered only when all can be.
    std::vector<RenderedPass> kept;
    std::vector<std::vector<DeliveryPass>> filePasses;
    // A single file that failed to plan or open stops the whole album; 1 failure among 10 files
    // gives "1 of 10 files cannot be rendered".
    if (jobs.size() < items.size())
        report.album->error = juce::String ((int) (items.size() - jobs.size())) + " of " + juce::String ((int) items.size())
                              + " files cannot be rendered, and the album's level needs them all";
    else
        report.album->error = AlbumDelivery (options, jobs, pool, progress).run (kept, *report.album, filePasses);

    for (size_t i = 0; i < items.size(); ++i)
    {
        auto& item = items[i];
        if (! item.outcome.error.has_value())
        {
            // Without an album run, filePasses is empty and each file gets no passes; otherwise
            // indexing by i matches items, because the album runs only when jobs holds every item
            // in order.
            item.outcome.passes = filePasses.empty() ? std::vector<DeliveryPass>() : filePasses[i];
            RenderedPass none;
            if (report.album->error.has_value())
                keep (item, none, juce::String ("not written, as the album was not rendered"));
            else
                keep (item, kept[i], std::nullopt);
        }
        // Files are marked done only once the album's outcome is known.
        progress.markDone ((int) i, item.outcome.error.has_value());
    }
}

void BatchRenderer::printReport() const
{
    for (const auto& file : report.files)
    {
        // Errors always go to stderr, even with quiet set; successful files go to stdout only when
        // not quiet.
        if (file.error.has_value())
            printError (BatchReport::fileLine (file));
        else if (! options.quiet)
            std::printf ("%s\n", BatchReport::fileLine (file).toRawUTF8());
    }

    if (report.album.has_value())
    {
        if (report.album->error.has_value())
            printError (report.albumLine());
        else if (! options.quiet)
            std::printf ("%s\n", report.albumLine().toRawUTF8());
    }
    std::fflush (stdout);
}

int BatchRenderer::finish()
{
    // Outcomes are copied into the report only here, after rendering has returned.
    for (const auto& item : items)
        report.files.push_back (item.outcome);
    printReport();

    if (options.reportPath.isNotEmpty())
    {
        // A report that cannot be written gives status 1 even when every file succeeded.
        if (auto error = report.writeTo (juce::File::getCurrentWorkingDirectory().getChildFile (options.reportPath)))
        {
            printError (*error);
            return 1;
        }
    }
    return report.anyFailed() ? 1 : 0;
}

int BatchRenderer::run()
{
    planOutputs();
    if (auto error = checkReportPath())
    {
        printError (*error);
        return 1;
    }
    openAll();

    std::vector<juce::int64> lengths;
    for (const auto& item : items)
        lengths.push_back (item.job->lengthInSamples());
    // The line is drawn only when stderr is a terminal and quiet is off, so redirected stderr gets
    // no carriage-return lines.
    BatchProgress progress (lengths, ! options.quiet && isatty (fileno (stderr)) != 0);

    // One worker per file at most; each worker makes the processors of its renders itself.
    juce::ThreadPool pool (options.workerCount ((int) items.size()));
    if (options.album)
        renderAlbum (pool, progress);
    else
        renderEachFile (pool, progress);
    progress.finish();

    return finish();
}
