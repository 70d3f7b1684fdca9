/*
 * Renders one input, a file or the built-in demo, through a fresh processor on each pass and
 * checks what it wrote. open must come first: it fixes the sample rate, channel count, length and
 * bit depths every render relies on, and picks the output format from the output's extension. Each
 * render builds and prepares a processor, writes block by block into a temporary file beside the
 * output while metering the output (and, on the first pass, the input), then reads the file back
 * to confirm its length. deliver repeats renders as a DeliverySearch asks and keeps one pass;
 * commit moves that pass's file onto the output.
 */
#include "RenderJob.h"

#include "DemoSignal.h"

namespace
{
// Chosen by the extension alone, without regard to case; any other extension gives null, which
// chooseOutputFormat reports as an error.
std::unique_ptr<juce::AudioFormat> formatForExtension (const juce::File& file)
{
    const auto ext = file.getFileExtension().toLowerCase();
    if (ext == ".wav") return std::make_unique<juce::WavAudioFormat>();
    if (ext == ".aif" || ext == ".aiff") return std::make_unique<juce::AiffAudioFormat>();
    if (ext == ".flac") return std::make_unique<juce::FlacAudioFormat>();
    return nullptr;
}
} // namespace

RenderJob::RenderJob (const RenderOptions& renderOptions, const juce::String& inputText, const juce::File& output)
    : options (renderOptions), input (inputText), outputPath (output)
{
    // Only a named input gets a path, resolved against the working directory; empty text means the
    // demo.
    if (input.isNotEmpty())
        inputPath = juce::File::getCurrentWorkingDirectory().getChildFile (input);
    // Registers JUCE's basic formats so that createReaderFor can open any of them.
    formats.registerBasicFormats();
}

std::optional<juce::String> RenderJob::open()
{
    // The demo is generated into memory and fixes rate, channels and length just as a file's
    // header would.
    if (input.isEmpty())
    {
        demo = DemoSignal::make();
        sampleRate = DemoSignal::sampleRate;
        channels = demo.getNumChannels();
        length = demo.getNumSamples();
    }
    else if (auto error = openFile())
        return error;

    // Runs for both kinds of input, because with --keep-format the output's bit depth comes from
    // the input.
    return chooseOutputFormat();
}

std::optional<juce::String> RenderJob::openFile()
{
    if (! inputPath.existsAsFile())
        return "input file not found: " + input;

    reader.reset (formats.createReaderFor (inputPath));
    if (reader == nullptr)
        return "cannot read " + input + ": not a WAV, AIFF, FLAC or Ogg Vorbis file";
    // Only mono and stereo, the two layouts makeForRender can ask for.
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return input + " has " + juce::String (reader->numChannels) + " channels; Lustrine processes mono or stereo";
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 768000.0)
        return input + " has an unusable sample rate of " + juce::String (reader->sampleRate) + " Hz";

    // Copied out of the reader so that the demo and a file fill the same fields.
    sampleRate = reader->sampleRate;
    channels = static_cast<int> (reader->numChannels);
    length = reader->lengthInSamples;
    inputBits = static_cast<int> (reader->bitsPerSample);
    return std::nullopt;
}

std::optional<juce::String> RenderJob::chooseOutputFormat()
{
    outputFormat = formatForExtension (outputPath);
    if (outputFormat == nullptr)
        return "cannot write " + outputPath.getFileName() + ": the output must end in .wav, .aif, .aiff or .flac";

    // Without --keep-format the output is 32 bit; with it, the input's depth, which for the demo
    // stays at the default of 24 because inputBits is set only from a file.
    outputBits = options.keepInputFormat ? inputBits : 32;
    if (! outputFormat->getPossibleBitDepths().contains (outputBits))
        return options.keepInputFormat
                   ? outputFormat->getFormatName() + " cannot store " + juce::String (outputBits) + "-bit samples"
                   : "32-bit float output needs a .wav file; use --keep-format for AIFF or FLAC";
    return std::nullopt;
}

std::optional<juce::String> RenderJob::render (const DeliverySettings& settings, RenderedPass& pass)
{
    // Counted before anything can fail, so rendersStarted includes renders that ended in an error.
    ++renders;
    std::unique_ptr<LustroAudioProcessor> processor;
    // The demo flag is an empty input text, so the demo's own settings never apply to a file.
    if (auto error = ProcessorSetup::makeForRender (options, input.isEmpty(), channels, sampleRate, settings, processor))
        return error;

    // Read back from the parameters, rounded to the 0.01 the reports show and a search sets.
    pass.delivery.pushPercent = ProcessorSetup::valueOf (*processor, ParameterTable::push);
    pass.delivery.outputDb = ProcessorSetup::valueOf (*processor, ParameterTable::output);
    pass.settings = ProcessorSetup::settingsOf (*processor);

    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (auto error = createWriter (pass, writer))
        return error;

    pass.meter = std::make_unique<LoudnessMeter> (channels, sampleRate);
    std::unique_ptr<LoudnessMeter> inputMeter;
    // The input is the same on every pass, so it is metered only until one render has succeeded;
    // later passes skip that work.
    if (! inputMeasured.has_value())
        inputMeter = std::make_unique<LoudnessMeter> (channels, sampleRate);

    if (auto error = processAll (*processor, *writer, *pass.meter, inputMeter.get()))
        return error;
    writer.reset(); // completes the file: AIFF and FLAC write their headers only now
    if (auto error = checkWritten (pass))
        return error;

    // The figures cover the whole written output, after the latency was dropped and the file
    // checked.
    pass.output = pass.meter->figures();
    pass.delivery.lufs = pass.output.integratedLufs;
    pass.delivery.truePeakDbtp = pass.output.truePeakDbtp;
    if (inputMeter != nullptr)
    {
        // Stored only once the render has succeeded, so after a failed first pass the input is
        // measured again.
        inputMeasured = inputMeter->figures();
        inputMeasurement = std::move (inputMeter);
    }
    return std::nullopt;
}

std::optional<juce::String> RenderJob::createWriter (RenderedPass& pass, std::unique_ptr<juce::AudioFormatWriter>& writer) const
{
    outputPath.getParentDirectory().createDirectory();
    // JUCE's TemporaryFile places its file beside the target, in the directory just created, so
    // the later overwrite stays within that folder.
    pass.file = std::make_unique<juce::TemporaryFile> (outputPath);

    std::unique_ptr<juce::OutputStream> stream = pass.file->getFile().createOutputStream();
    if (stream == nullptr)
        return "cannot write to " + outputPath.getParentDirectory().getFullPathName();

    // The unique_ptr keeps owning the stream until the release below, which runs only once a
    // writer exists.
    writer.reset (outputFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, outputBits, {}, 0));
    if (writer == nullptr)
        return "cannot create a " + outputFormat->getFormatName() + " writer for " + outputPath.getFileName();
    stream.release(); // the writer owns the stream now
    return std::nullopt;
}

std::optional<juce::String> RenderJob::readBlock (juce::AudioBuffer<float>& block, juce::int64 start, int count)
{
    if (reader == nullptr)
    {
        // The demo is copied straight from memory; processAll limits count to what is left, so the
        // copy stays inside the demo buffer.
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, demo, c, (int) start, count);
        return std::nullopt;
    }

    // Channel 0 always takes the file's left channel; the right channel is read only when the job
    // is stereo.
    if (! reader->read (&block, 0, count, start, true, channels > 1))
        return "reading " + input + " failed";
    return std::nullopt;
}

// Runs the input through in host-sized blocks and writes the output with the processor's
// reported latency dropped from its start, so that it lines up with the input sample for sample.
std::optional<juce::String> RenderJob::processAll (LustroAudioProcessor& processor, juce::AudioFormatWriter& writer,
                                                   LoudnessMeter& outputMeter, LoudnessMeter* inputMeter)
{
    const int blockSize = options.blockSize;
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    juce::int64 consumed = 0, written = 0;
    int skipped = 0;

    // Continues past the end of the input until the full length is written: once input runs out,
    // cleared blocks push the delayed tail out. With a length of 1000, a block of 512 and a
    // latency of 100, the first block writes 412, the second 512 and a third, silent block the
    // last 76.
    while (written < length)
    {
        block.clear();
        // Clamped at zero, so once consumed reaches length the block stays silent.
        const int fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) blockSize, length - consumed);
        if (fromInput > 0)
        {
            if (auto error = readBlock (block, consumed, fromInput))
                return error;
            if (inputMeter != nullptr)
                inputMeter->add (block, 0, fromInput);
        }
        consumed += fromInput;

        processor.processBlock (block, midi);

        // Read after every block rather than once before the loop.
        const int latency = processor.getLatencySamples();
        int start = 0;
        if (skipped < latency)
        {
            // A latency longer than a block drops whole blocks, writing nothing for them, until it
            // is used up.
            start = juce::jmin (blockSize, latency - skipped);
            skipped += start;
        }
        // Never more than what is left of the input's length, so the output ends exactly where the
        // input does.
        const int toWrite = (int) juce::jmin ((juce::int64) (blockSize - start), length - written);
        if (toWrite > 0)
        {
            if (! writer.writeFromAudioSampleBuffer (block, start, toWrite))
                return "writing " + outputPath.getFileName() + " failed (disk full?)";
            // Meters exactly the samples written, so the figures describe the file.
            outputMeter.add (block, start, toWrite);
        }
        written += toWrite;

        // Reports samples written, which trail the samples read by the latency.
        if (progress)
            progress (written, length);
    }

    return std::nullopt;
}

// Not every format can flush (AIFF and FLAC cannot, and say so), so the finished file is read
// back instead: a file cut short by a full disk shows in its length.
std::optional<juce::String> RenderJob::checkWritten (const RenderedPass& pass) const
{
    // The reader gets the stream and deletes it itself, also when opening fails.
    auto stream = pass.file->getFile().createInputStream();
    std::unique_ptr<juce::AudioFormatReader> written (stream != nullptr ? outputFormat->createReaderFor (stream.release(), true) : nullptr);
    // A short or wrongly laid-out file is reported the same way as a failed write.
    if (written == nullptr || written->lengthInSamples != length || (int) written->numChannels != channels)
        return "writing " + outputPath.getFileName() + " failed (disk full?)";
    return std::nullopt;
}

std::optional<juce::String> RenderJob::deliver (RenderedPass& kept, std::vector<DeliveryPass>& passes)
{
    // Without a target or true-peak limit one render with default settings is kept, and it is the
    // only pass listed.
    if (! options.asksForDelivery())
    {
        const auto error = render ({}, kept);
        passes = { kept.delivery };
        return error;
    }

    DeliverySearch search ({ options.targetLufs, options.maxTruePeakDbtp });
    while (search.outcome() == DeliverySearch::Outcome::searching)
    {
        RenderedPass pass;
        // Any render error ends the whole search at once.
        if (auto error = render (search.next(), pass))
            return error;
        // Moving a better pass into kept releases the previous kept pass's TemporaryFile, which
        // deletes its file, so only the chosen render's file is left for commit.
        if (search.record (pass.delivery))
            kept = std::move (pass);
    }

    // Filled before the outcome check so that a failed search still reports every pass it tried.
    passes = search.allPasses();
    if (search.outcome() != DeliverySearch::Outcome::met)
        return search.failureMessage();
    return std::nullopt;
}

std::optional<juce::String> RenderJob::commit (RenderedPass& pass) const
{
    // A pass that never got a file, such as one whose render failed before creating it, cannot be
    // committed.
    if (pass.file == nullptr || ! pass.file->overwriteTargetFileWithTemporary())
        return "cannot replace " + outputPath.getFullPathName();
    return std::nullopt;
}
