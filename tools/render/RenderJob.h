#pragma once

#include "DeliverySearch.h"
#include "LoudnessMeter.h"
#include "ProcessorSetup.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What one render leaves: the settings it ran with, its output's figures and its finished file,
// which replaces the output only if this render is the one kept.
struct RenderedPass
{
    DeliveryPass delivery {};
    LoudnessFigures output {};
    ProcessorSetup::Settings settings;
    std::unique_ptr<juce::TemporaryFile> file;
    std::unique_ptr<LoudnessMeter> meter; // the output's measurement, for an album's loudness
};

// One input (a file, or the built-in demo) and the file its output goes to. Renders it as often as
// a search needs, each time on a processor of its own, which lives and dies on the calling thread;
// a job is used by one thread at a time.
class RenderJob
{
public:
    // Samples of the current render written so far, and the render's length.
    using Progress = std::function<void (juce::int64 done, juce::int64 total)>;

    // inputText as given on the command line, empty for the demo.
    RenderJob (const RenderOptions& options, const juce::String& inputText, const juce::File& output);

    // Opens the input and checks that the output's format can take it.
    std::optional<juce::String> open();

    // One complete render with the given Push and Output into a temporary file beside the output.
    std::optional<juce::String> render (const DeliverySettings& settings, RenderedPass& pass);

    // Renders as the options ask: once, or, with a loudness target or a true-peak limit, as often
    // as the search takes; `kept` is the render that meets the goal, `passes` every render's figures.
    std::optional<juce::String> deliver (RenderedPass& kept, std::vector<DeliveryPass>& passes);

    // Moves a kept render's file onto the output.
    std::optional<juce::String> commit (RenderedPass& pass) const;

    void setProgress (Progress callback) { progress = std::move (callback); }

    // Measured during the first render.
    const std::optional<LoudnessFigures>& inputFigures() const { return inputMeasured; }
    const LoudnessMeter* inputMeter() const { return inputMeasurement.get(); }

    const juce::String& inputText() const { return input; }
    juce::File inputFile() const { return inputPath; }
    juce::File outputFile() const { return outputPath; }
    juce::int64 lengthInSamples() const { return length; }
    double sampleRateOfInput() const { return sampleRate; }
    int rendersStarted() const { return renders; }

private:
    std::optional<juce::String> openFile();
    std::optional<juce::String> chooseOutputFormat();
    std::optional<juce::String> createWriter (RenderedPass& pass, std::unique_ptr<juce::AudioFormatWriter>& writer) const;
    std::optional<juce::String> processAll (LustroAudioProcessor& processor, juce::AudioFormatWriter& writer,
                                            LoudnessMeter& outputMeter, LoudnessMeter* inputMeter);
    std::optional<juce::String> readBlock (juce::AudioBuffer<float>& block, juce::int64 start, int count);
    std::optional<juce::String> checkWritten (const RenderedPass& pass) const;

    const RenderOptions& options;
    const juce::String input;
    juce::File inputPath, outputPath;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> demo;
    double sampleRate = 0.0;
    int channels = 2;
    juce::int64 length = 0;
    int inputBits = 24;
    std::unique_ptr<juce::AudioFormat> outputFormat;
    int outputBits = 32;
    std::optional<LoudnessFigures> inputMeasured;
    std::unique_ptr<LoudnessMeter> inputMeasurement;
    Progress progress;
    int renders = 0;
};
