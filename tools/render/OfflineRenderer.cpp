#include "OfflineRenderer.h"

#include "DemoSignal.h"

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
    std::fprintf (stderr, "\r[%s%s] %3d%%", juce::String::repeatedString ("#", filled).toRawUTF8(),
                  juce::String::repeatedString (" ", 20 - filled).toRawUTF8(), percent);
    std::fflush (stderr);
}

std::optional<juce::String> OfflineRenderer::render (const RenderOptions& options, juce::String& outputWritten)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> demo;
    double sampleRate = DemoSignal::sampleRate;
    int channels = 2;
    juce::int64 length = 0;
    int inputBits = 24;
    juce::File inputFile;

    if (options.inputPath.isNotEmpty())
    {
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
    }
    else
    {
        demo = DemoSignal::make();
        length = demo.getNumSamples();
    }

    const juce::File outputFile = options.outputPath.isNotEmpty()
        ? juce::File::getCurrentWorkingDirectory().getChildFile (options.outputPath)
        : (inputFile != juce::File() ? inputFile.getSiblingFile (inputFile.getFileNameWithoutExtension() + "-lustrine.wav")
                                     : juce::File::getCurrentWorkingDirectory().getChildFile ("lustrine-demo.wav"));

    if (outputFile == inputFile)
        return "the output would overwrite the input " + inputFile.getFullPathName();

    auto outputFormat = formatForExtension (outputFile);
    if (outputFormat == nullptr)
        return "cannot write " + outputFile.getFileName() + ": the output must end in .wav, .aif, .aiff or .flac";

    const int outputBits = options.keepInputFormat ? inputBits : 32;
    if (! outputFormat->getPossibleBitDepths().contains (outputBits))
        return options.keepInputFormat
                   ? outputFormat->getFormatName() + " cannot store " + juce::String (outputBits) + "-bit samples"
                   : "32-bit float output needs a .wav file; use --keep-format for AIFF or FLAC";

    LustroAudioProcessor processor (tessaril::QX_PluginSettings::platformRootFolder());
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        return "the processor refused a " + set.getDescription() + " layout";

    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);

    if (options.presetPath.isNotEmpty())
        if (auto error = applyPreset (processor, juce::File::getCurrentWorkingDirectory().getChildFile (options.presetPath)))
            return error;

    if (reader == nullptr && options.presetPath.isEmpty() && options.settings.empty())
        for (const auto& [id, value] : demoSettings)
            applySetting (processor, id, value);

    for (const auto& [id, value] : options.settings)
        if (auto error = applySetting (processor, id, value))
            return error;

    outputFile.getParentDirectory().createDirectory();
    juce::TemporaryFile temporary (outputFile);
    {
        std::unique_ptr<juce::OutputStream> stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return "cannot write to " + outputFile.getParentDirectory().getFullPathName();

        std::unique_ptr<juce::AudioFormatWriter> writer (
            outputFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, outputBits, {}, 0));
        if (writer == nullptr)
            return "cannot create a " + outputFormat->getFormatName() + " writer for " + outputFile.getFileName();
        stream.release(); // the writer owns the stream now

        const int blockSize = options.blockSize;
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;
        juce::int64 consumed = 0, written = 0;
        int skipped = 0;
        const bool showBar = isatty (fileno (stderr)) != 0 && length > (juce::int64) (sampleRate * progressThresholdSeconds);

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
            if (toWrite > 0 && ! writer->writeFromAudioSampleBuffer (block, start, toWrite))
                return "writing " + outputFile.getFileName() + " failed (disk full?)";
            written += toWrite;

            if (showBar)
                showProgress (written, length);
        }

        if (! writer->flush())
            return "writing " + outputFile.getFileName() + " failed (disk full?)";
    }

    if (progressVisible)
        std::fprintf (stderr, "\n");

    if (! temporary.overwriteTargetFileWithTemporary())
        return "cannot replace " + outputFile.getFullPathName();

    outputWritten = outputFile.getFullPathName();
    return std::nullopt;
}
