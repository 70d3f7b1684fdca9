#pragma once

#include "core/DspHandOver.h"
#include "core/ParameterTable.h"
#include "core/QX_NewFloatParameter.h"
#include "dsp/DryDelayLine.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/HarmonicExciter.h"
#include "dsp/MaximizerStage.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/StereoMeter.h"
#include "shared/newsfeed/QX_NewsfeedProcessor.h"
#include "shared/settings/QX_PluginSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

class LustroAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr const char* pluginVersionString = "1.3";
    static constexpr int numParameters = ParameterTable::numParameters;
    static constexpr const char* newsfeedTag = "lustrine";

    // Whether this instance may start the newsfeed: as the settings and the environment say, or
    // never (tools that render offline have no use for news).
    enum class Newsfeed
    {
        asConfigured, off
    };

    // documentsRoot is the base of the maker's folder tree (settings, presets): the plug-in entry
    // point passes the platform's folder, tests and tools a folder of their own.
    explicit LustroAudioProcessor (const juce::File& documentsRoot, Newsfeed newsfeedChoice = Newsfeed::asConfigured);
    ~LustroAudioProcessor() override;

    const juce::String getName() const override { return "Lustrine"; }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void memoryWarningReceived() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The state document shared by the host block and preset files.
    void fillStateXml (juce::XmlElement& root) const;
    void applyStateXml (const juce::XmlElement& element);
    void loadPresetFile (const juce::String& fullPath);

    // Writes the current state as a preset file (without the host-only attributes), replacing the
    // file only once the new one is complete. Returns false, and leaves any old file, on failure.
    bool savePresetFile (const juce::File& file);

    // The document of a preset file, or nothing for a file that is missing, too large, does not
    // parse or holds something else; loadPresetFile applies exactly what this returns.
    static std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file);

    QX_NewFloatParameter& parameter (int index) const noexcept { return *parameterPointers[(size_t) index]; }

    // Values published for the editor's meters.
    float getInputLevel (int channel) const noexcept { return inputMeter.getValue (channel); }
    float getOutputLevel (int channel) const noexcept { return outputMeter.getValue (channel); }
    float getGainReduction() const noexcept { return maximizer.getGainReduction(); }

    bool isHQActive() const noexcept { return hqActive; }

    // Read access to the signal-processing state, for tests and tools.
    const MaximizerStage& getMaximizer() const noexcept { return maximizer; }
    const HarmonicExciter& getExciter() const noexcept { return exciter; }
    const OnePoleSmoother& getDryGainSmoother (int channel) const noexcept { return dryGainSmoother[channel]; }
    const OnePoleSmoother& getBlendSmoother() const noexcept { return blendSmoother; }
    const DspHandOver& getDspHandOver() const noexcept { return dspHandOver; }
    double getProcessingRate() const noexcept { return processingRate; }

    tessaril::QX_PluginSettings settings;
    float presetIndex = 0.0f;
    juce::String presetName;
    int32_t currentWidth = 980;
    int32_t currentHeight = 296;
    std::array<bool, 100> lockedParameters {};
    bool writingPresetFile = false;
    const juce::uint32 creationTime;
    bool newsfeedEnabled = true;
    tessaril::QX_NewsfeedProcessor newsfeed;

private:
    void prepareDsp (double rate);
    void checkHQ (double hostRate, bool fromBlockLoop);
    void applyPendingDspValues() noexcept;
    void pushParameters (bool notifyHost, const float* values);
    void processChunk (juce::AudioBuffer<float>& buffer);
    void processWet (const juce::dsp::ProcessContextReplacing<float>& context);
    void holdCeilingAfterDownsampling (juce::dsp::AudioBlock<float>& block, int numChannels, float ceilingBefore) noexcept;
    void blendWithDry (float* left, float* right, int numSamples) noexcept;
    void clearNonFiniteState() noexcept;
    int chunkLimit() const noexcept;
    void loadInitialisationPreset();
    void startNewsfeed (Newsfeed newsfeedChoice);

    bool firstPrepare = true;
    bool stateLoadedBeforeFirstPrepare = false;
    std::array<QX_NewFloatParameter*, numParameters> parameterPointers {};

    DspHandOver dspHandOver;
    float bandGain[HarmonicExciter::numBands] {};
    float bandFreq[HarmonicExciter::numBands] {};
    OnePoleSmoother dryGainSmoother[2];
    OnePoleSmoother blendSmoother;
    juce::AudioBuffer<float> dryBuffer;
    DryDelayLine dryDelay[2];
    double lastSampleRate = 44100.0;
    double processingRate = 44100.0;
    int preparedBlockSize = 0;

    // "Never" until the first setStateInformation: no apply counts as a host restore before it.
    juce::uint32 lastSetStateTime = 0;
    bool hasSetState = false;

    MaximizerStage maximizer;
    HarmonicExciter exciter;
    StereoMeter inputMeter, outputMeter;
    std::unique_ptr<HalfBandOversampler> oversampling;
    bool hqActive = false;
    float previousBlockCeiling = 0.0f; // Output level the limiter used over the last HQ block

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LustroAudioProcessor)
};
