#pragma once

#include "LoudnessMeter.h"
#include "LoudnessReport.h"
#include "RenderOptions.h"

#include "core/LustroAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

// Our own command-line host: runs the real processor over a file in host-sized blocks, writes
// the result with the reported latency removed and measures the loudness of input and output.
class OfflineRenderer
{
public:
    // Sets a parameter from its ID and a value in the units its text shows ("40", "-1.5 dB",
    // "on"). Returns an error message when the ID or the value is not usable.
    static std::optional<juce::String> applySetting (LustroAudioProcessor& processor,
                                                     const juce::String& parameterID,
                                                     const juce::String& valueText);

    // Loads a preset file, or says why it cannot.
    static std::optional<juce::String> applyPreset (LustroAudioProcessor& processor, const juce::File& preset);

    static juce::String describeParameters (const LustroAudioProcessor& processor);

    // Writes what --preset and --set give (everything else at its default) as a preset file named
    // after the file, the way the editor saves one; returns the written file or an error message.
    static std::optional<juce::String> savePreset (const RenderOptions& options, juce::File& written);

    // Renders as the options say (with a loudness target, as often as finding the Push takes)
    // and fills the report; returns an error message on failure. Nothing is left at the output
    // or report path unless the whole job succeeded.
    std::optional<juce::String> render (const RenderOptions& options, LoudnessReport& report);

private:
    // One complete render: the Push it ran with, its output's figures and its finished file,
    // which replaces the output only if this pass is the one kept.
    struct Pass
    {
        double pushPercent = 0.0;
        LoudnessFigures output {};
        std::unique_ptr<juce::TemporaryFile> file;
    };

    std::optional<juce::String> openInput();
    std::optional<juce::String> chooseOutput();
    std::optional<juce::String> createProcessor (std::optional<double> pushPercent,
                                                 std::unique_ptr<LustroAudioProcessor>& processor) const;
    std::optional<juce::String> renderPass (std::optional<double> pushPercent, Pass& pass);
    std::optional<juce::String> processAll (LustroAudioProcessor& processor, juce::AudioFormatWriter& writer,
                                            LoudnessMeter& outputMeter, LoudnessMeter* inputMeter);
    std::optional<juce::String> searchTarget (double targetLufs, Pass& chosen, LoudnessReport& report);
    std::optional<juce::String> commit (Pass& pass, const LoudnessReport& report);

    void showProgress (juce::int64 done, juce::int64 total);
    void endProgress();

    RenderOptions options;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> demo;
    juce::File inputFile, outputFile;
    double sampleRate = 0.0;
    int channels = 2;
    juce::int64 length = 0;
    int inputBits = 24;
    std::unique_ptr<juce::AudioFormat> outputFormat;
    int outputBits = 32;
    std::optional<LoudnessFigures> inputFigures; // measured once, during the first pass

    bool showBar = false;
    int passNumber = 0;
    bool progressVisible = false;
    int lastPercent = -1;
};
