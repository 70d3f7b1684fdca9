#include "OfflineRenderer.h"

#include "DemoSignal.h"
#include "PushSearch.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace
{
QX_NewFloatParameter* findParameter (LustroAudioProcessor& processor, const juce::String& id)
{
    for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
        if (processor.parameter (i).getParameterID().equalsIgnoreCase (id))
            return &processor.parameter (i);
    return nullptr;
}

std::unique_ptr<juce::AudioFormat> formatForExtension (const juce::File& file)
{
    const auto ext = file.getFileExtension().toLowerCase();
    if (ext == ".wav") return std::make_unique<juce::WavAudioFormat>();
    if (ext == ".aif" || ext == ".aiff") return std::make_unique<juce::AiffAudioFormat>();
    if (ext == ".flac") return std::make_unique<juce::FlacAudioFormat>();
    return nullptr;
}

// Settings that make the demo audible when no preset or --set values are given.
const std::pair<const char*, const char*> demoSettings[] = {
    { "LGAIN", "6" }, { "MGAIN", "4" }, { "PGAIN", "6" }, { "HGAIN", "8" }, { "DRIVE", "30" }, { "PUSH", "40" },
};

constexpr double progressThresholdSeconds = 20.0;

// A loudness search renders its input several times, about this many, so the progress bar
// appears for correspondingly shorter inputs.
constexpr int passesExpectedForTarget = 4;

juce::String describeLoudness (double lufs)
{
    return std::isfinite (lufs) ? juce::String (lufs, 2) + " LUFS" : juce::String ("nothing above the -70 LUFS gate");
}
} // namespace

std::optional<juce::String> OfflineRenderer::applySetting (LustroAudioProcessor& processor,
                                                           const juce::String& parameterID,
                                                           const juce::String& valueText)
{
    auto* parameter = findParameter (processor, parameterID);
    if (parameter == nullptr)
        return "unknown parameter " + parameterID + " (--list shows the IDs)";

    const auto text = valueText.trim();

    if (parameter->getParameterID() == "HQ")
    {
        const auto word = text.toLowerCase();
        if (word == "on" || word == "1" || word == "true")
            parameter->setValueNotifyingHost (1.0f);
        else if (word == "off" || word == "0" || word == "false")
            parameter->setValueNotifyingHost (0.0f);
        else
            return "HQ takes on or off, not \"" + valueText + "\"";
        return std::nullopt;
    }

    const auto& range = parameter->getRange();
    const auto unit = parameter->getUnitLabel();
    auto number = text;
    if (unit.isNotEmpty() && number.endsWithIgnoreCase (unit))
        number = number.dropLastCharacters (unit.length()).trim();

    const bool looksNumeric = number.isNotEmpty()
                              && number.containsOnly ("0123456789.-+eE")
                              && number.containsAnyOf ("0123456789");
    const double value = number.getDoubleValue();

    if (! looksNumeric || ! std::isfinite (value))
        return parameterID + " needs a number" + (unit.isNotEmpty() ? " in " + unit : juce::String()) + ", not \"" + valueText + "\"";

    if (value < range.start || value > range.end)
        return parameterID + " must be between " + juce::String (range.start) + " and " + juce::String (range.end)
               + (unit.isNotEmpty() ? " " + unit : juce::String()) + ", not " + number;

    parameter->setValueNotifyingHost (range.convertTo0to1 (static_cast<float> (value)));
    return std::nullopt;
}

std::optional<juce::String> OfflineRenderer::applyPreset (LustroAudioProcessor& processor, const juce::File& preset)
{
    if (! preset.existsAsFile())
        return "preset file not found: " + preset.getFullPathName();

    if (LustroAudioProcessor::readPresetFile (preset) == nullptr)
        return "not a Lustrine preset: " + preset.getFullPathName();

    processor.loadPresetFile (preset.getFullPathName());
    return std::nullopt;
}

std::optional<juce::String> OfflineRenderer::savePreset (const RenderOptions& options, juce::File& written)
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    written = here.getChildFile (options.savePresetPath);

    LustroAudioProcessor processor (tessaril::QX_PluginSettings::platformRootFolder());

    // The processor has just loaded the user's "00 - INIT" preset, which may differ from the
    // defaults; a preset made here holds only what the command line asks for.
    for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
        processor.parameter (i).setValueNotifyingHost (processor.parameter (i).getDefaultValue());

    if (options.presetPath.isNotEmpty())
        if (auto error = applyPreset (processor, here.getChildFile (options.presetPath)))
            return error;

    for (const auto& [id, value] : options.settings)
        if (auto error = applySetting (processor, id, value))
            return error;

    processor.presetName = written.getFileNameWithoutExtension();
    written.getParentDirectory().createDirectory();
    if (! processor.savePresetFile (written))
        return "cannot write the preset " + written.getFullPathName();
    return std::nullopt;
}

juce::String OfflineRenderer::describeParameters (const LustroAudioProcessor& processor)
{
    juce::String text;
    for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
    {
        const auto& p = processor.parameter (i);
        const auto& range = p.getRange();
        text << p.getParameterID().paddedRight (' ', 8) << p.getName (64).paddedRight (' ', 15);
        if (p.getParameterID() == "HQ")
            text << "on | off";
        else
            text << juce::String (range.start) << " .. " << juce::String (range.end) << " " << p.getUnitLabel();
        text << "   (default " << p.getText (p.getDefaultValue(), 32).trim() << ")\n";
    }
    return text;
}

void OfflineRenderer::showProgress (juce::int64 done, juce::int64 total)
{
    const int percent = total > 0 ? static_cast<int> (100 * done / total) : 100;
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    progressVisible = true;
    const int filled = percent / 5;
    const auto pass = options.targetLufs.has_value() ? "  pass " + juce::String (passNumber) : juce::String();
    std::fprintf (stderr, "\r[%s%s] %3d%%%s", juce::String::repeatedString ("#", filled).toRawUTF8(),
                  juce::String::repeatedString (" ", 20 - filled).toRawUTF8(), percent, pass.toRawUTF8());
    std::fflush (stderr);
}

void OfflineRenderer::endProgress()
{
    if (progressVisible)
        std::fprintf (stderr, "\n");
    progressVisible = false;
}

std::optional<juce::String> OfflineRenderer::openInput()
{
    if (options.inputPath.isEmpty())
    {
        demo = DemoSignal::make();
        sampleRate = DemoSignal::sampleRate;
        channels = demo.getNumChannels();
        length = demo.getNumSamples();
        return std::nullopt;
    }

    inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.inputPath);
    if (! inputFile.existsAsFile())
        return "input file not found: " + options.inputPath;

    reader.reset (formats.createReaderFor (inputFile));
    if (reader == nullptr)
        return "cannot read " + options.inputPath + ": not a WAV, AIFF, FLAC or Ogg Vorbis file";
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return options.inputPath + " has " + juce::String (reader->numChannels) + " channels; Lustrine processes mono or stereo";
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 768000.0)
        return options.inputPath + " has an unusable sample rate of " + juce::String (reader->sampleRate) + " Hz";

    sampleRate = reader->sampleRate;
    channels = static_cast<int> (reader->numChannels);
    length = reader->lengthInSamples;
    inputBits = static_cast<int> (reader->bitsPerSample);
    return std::nullopt;
}

std::optional<juce::String> OfflineRenderer::chooseOutput()
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    outputFile = options.outputPath.isNotEmpty()
        ? here.getChildFile (options.outputPath)
        : (inputFile != juce::File() ? inputFile.getSiblingFile (inputFile.getFileNameWithoutExtension() + "-lustrine.wav")
                                     : here.getChildFile ("lustrine-demo.wav"));

    if (outputFile == inputFile)
        return "the output would overwrite the input " + inputFile.getFullPathName();

    if (options.reportPath.isNotEmpty())
    {
        const auto reportFile = here.getChildFile (options.reportPath);
        if (reportFile == inputFile || reportFile == outputFile)
            return "the report would overwrite the audio file " + reportFile.getFullPathName();
    }

    outputFormat = formatForExtension (outputFile);
    if (outputFormat == nullptr)
        return "cannot write " + outputFile.getFileName() + ": the output must end in .wav, .aif, .aiff or .flac";

    outputBits = options.keepInputFormat ? inputBits : 32;
    if (! outputFormat->getPossibleBitDepths().contains (outputBits))
        return options.keepInputFormat
                   ? outputFormat->getFormatName() + " cannot store " + juce::String (outputBits) + "-bit samples"
                   : "32-bit float output needs a .wav file; use --keep-format for AIFF or FLAC";
    return std::nullopt;
}

std::optional<juce::String> OfflineRenderer::createProcessor (std::optional<double> pushPercent,
                                                              std::unique_ptr<LustroAudioProcessor>& processor) const
{
    processor = std::make_unique<LustroAudioProcessor> (tessaril::QX_PluginSettings::platformRootFolder(),
                                                       LustroAudioProcessor::Newsfeed::off);
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor->setBusesLayout (layout))
        return "the processor refused a " + set.getDescription() + " layout";

    processor->setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor->prepareToPlay (sampleRate, options.blockSize);

    if (options.presetPath.isNotEmpty())
        if (auto error = applyPreset (*processor, juce::File::getCurrentWorkingDirectory().getChildFile (options.presetPath)))
            return error;

    if (reader == nullptr && options.presetPath.isEmpty() && options.settings.empty())
        for (const auto& [id, value] : demoSettings)
            applySetting (*processor, id, value);

    for (const auto& [id, value] : options.settings)
        if (auto error = applySetting (*processor, id, value))
            return error;

    // Set through the same text a user would pass to --set, so the reported Push reproduces the pass.
    if (pushPercent.has_value())
        return applySetting (*processor, "PUSH", juce::String (*pushPercent, 2));
    return std::nullopt;
}

std::optional<juce::String> OfflineRenderer::renderPass (std::optional<double> pushPercent, Pass& pass)
{
    ++passNumber;
    std::unique_ptr<LustroAudioProcessor> processor;
    if (auto error = createProcessor (pushPercent, processor))
        return error;

    // Read back from the parameter, rounded to the 0.01 % the report shows and a search sets.
    const auto& push = processor->parameter (ParameterTable::push);
    pass.pushPercent = std::round (push.getRange().convertFrom0to1 (push.getValue()) * 100.0) / 100.0;

    outputFile.getParentDirectory().createDirectory();
    pass.file = std::make_unique<juce::TemporaryFile> (outputFile);

    std::unique_ptr<juce::OutputStream> stream = pass.file->getFile().createOutputStream();
    if (stream == nullptr)
        return "cannot write to " + outputFile.getParentDirectory().getFullPathName();

    std::unique_ptr<juce::AudioFormatWriter> writer (
        outputFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, outputBits, {}, 0));
    if (writer == nullptr)
        return "cannot create a " + outputFormat->getFormatName() + " writer for " + outputFile.getFileName();
    stream.release(); // the writer owns the stream now

    LoudnessMeter outputMeter (channels, sampleRate);
    std::unique_ptr<LoudnessMeter> inputMeter;
    if (! inputFigures.has_value())
        inputMeter = std::make_unique<LoudnessMeter> (channels, sampleRate);

    if (auto error = processAll (*processor, *writer, outputMeter, inputMeter.get()))
        return error;

    pass.output = outputMeter.figures();
    if (inputMeter != nullptr)
        inputFigures = inputMeter->figures();
    return std::nullopt;
}

std::optional<juce::String> OfflineRenderer::processAll (LustroAudioProcessor& processor, juce::AudioFormatWriter& writer,
                                                         LoudnessMeter& outputMeter, LoudnessMeter* inputMeter)
{
    const int blockSize = options.blockSize;
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    juce::int64 consumed = 0, written = 0;
    int skipped = 0;
    lastPercent = -1;

    while (written < length)
    {
        block.clear();
        const int fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) blockSize, length - consumed);
        if (fromInput > 0)
        {
            if (reader != nullptr)
            {
                if (! reader->read (&block, 0, fromInput, consumed, true, channels > 1))
                    return "reading " + options.inputPath + " failed";
            }
            else
            {
                for (int c = 0; c < channels; ++c)
                    block.copyFrom (c, 0, demo, c, (int) consumed, fromInput);
            }
            if (inputMeter != nullptr)
                inputMeter->add (block, 0, fromInput);
        }
        consumed += fromInput;

        processor.processBlock (block, midi);

        const int latency = processor.getLatencySamples();
        int start = 0;
        if (skipped < latency)
        {
            start = juce::jmin (blockSize, latency - skipped);
            skipped += start;
        }
        const int toWrite = (int) juce::jmin ((juce::int64) (blockSize - start), length - written);
        if (toWrite > 0)
        {
            if (! writer.writeFromAudioSampleBuffer (block, start, toWrite))
                return "writing " + outputFile.getFileName() + " failed (disk full?)";
            outputMeter.add (block, start, toWrite);
        }
        written += toWrite;

        if (showBar)
            showProgress (written, length);
    }

    if (! writer.flush())
        return "writing " + outputFile.getFileName() + " failed (disk full?)";
    return std::nullopt;
}

std::optional<juce::String> OfflineRenderer::searchTarget (double targetLufs, Pass& chosen, LoudnessReport& report)
{
    PushSearch search (targetLufs);
    std::optional<double> push; // the first pass runs with the Push as given

    for (;;)
    {
        Pass pass;
        if (auto error = renderPass (push, pass))
            return error;
        if (search.record (pass.pushPercent, pass.output.integratedLufs))
            chosen = std::move (pass);
        if (search.outcome() != PushSearch::Outcome::searching)
            break;
        push = search.nextPush();
    }

    const auto target = juce::String (targetLufs) + " LUFS";
    switch (search.outcome())
    {
        case PushSearch::Outcome::tooQuietAtFullPush:
            return target + " is out of reach: Push 100 % gives " + describeLoudness (search.loudnessAtRangeEnd())
                   + " (raise Drive or the band gains, or aim lower)";
        case PushSearch::Outcome::tooLoudAtNoPush:
            return target + " is quieter than Push 0 % gives (" + describeLoudness (search.loudnessAtRangeEnd())
                   + "); lower Output (OGAIN) or aim higher";
        case PushSearch::Outcome::unsettled:
            return "could not bring the output within 0.1 LU of " + target + " in " + juce::String (search.passes())
                   + " passes (closest: Push " + juce::String (search.bestPush(), 2) + " % gives "
                   + describeLoudness (search.bestLufs()) + ")";
        case PushSearch::Outcome::searching:
        case PushSearch::Outcome::reached:
            break;
    }

    report.target = LoudnessReport::TargetResult { targetLufs, chosen.pushPercent, search.passes() };
    return std::nullopt;
}

std::optional<juce::String> OfflineRenderer::commit (Pass& pass, const LoudnessReport& report)
{
    // The report is written aside first, so a report that cannot be written leaves no audio behind.
    std::unique_ptr<juce::TemporaryFile> reportFile;
    if (options.reportPath.isNotEmpty())
    {
        const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (options.reportPath);
        target.getParentDirectory().createDirectory();
        reportFile = std::make_unique<juce::TemporaryFile> (target);
        if (! reportFile->getFile().replaceWithText (report.toJson()))
            return "cannot write the report " + target.getFullPathName();
    }

    if (! pass.file->overwriteTargetFileWithTemporary())
        return "cannot replace " + outputFile.getFullPathName();

    if (reportFile != nullptr && ! reportFile->overwriteTargetFileWithTemporary())
        return "cannot replace " + reportFile->getTargetFile().getFullPathName();
    return std::nullopt;
}

std::optional<juce::String> OfflineRenderer::render (const RenderOptions& renderOptions, LoudnessReport& report)
{
    options = renderOptions;
    formats.registerBasicFormats();

    if (auto error = openInput())
        return error;
    if (auto error = chooseOutput())
        return error;

    const double passesExpected = options.targetLufs.has_value() ? passesExpectedForTarget : 1;
    showBar = ! options.quiet && isatty (fileno (stderr)) != 0
              && (double) length * passesExpected > sampleRate * progressThresholdSeconds;

    Pass chosen;
    const auto error = options.targetLufs.has_value() ? searchTarget (*options.targetLufs, chosen, report)
                                                      : renderPass (std::nullopt, chosen);
    endProgress();
    if (error)
        return error;

    report.inputPath = inputFile != juce::File() ? inputFile.getFullPathName() : juce::String();
    report.outputPath = outputFile.getFullPathName();
    report.input = *inputFigures;
    report.output = chosen.output;
    return commit (chosen, report);
}
