#pragma once

#include "dsp/HarmonicBand.h"
#include "dsp/TptFilterLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The six-band harmonic generator: each band's shaped harmonics, scaled by the band's ramped
// gain, are added to the unchanged input. Bands whose gain is at or below the off threshold
// cost a ramp step only and keep their filter states untouched.
class HarmonicExciter
{
public:
    static constexpr int numBands = 6;
    static constexpr float bandOffThreshold = 0.001f;

    using GainRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void prepare (double rate) noexcept;
    void setBandFrequency (int band, float hz) noexcept { bands[band].setFrequency (hz); }

    // Bands switch off at exactly 0 dB (gain 1): only gains above unity make a band sound.
    void setBandGain (int band, float linearGain) noexcept;

    // Processes in place; `right` is null for a one-channel block.
    void process (float* left, float* right, int numSamples) noexcept;

    // The plain per-sample form of the same processing, kept as the reference for the fast one.
    void processReference (float* left, float* right, int numSamples) noexcept;

    // Clears the states that a non-finite input has poisoned; returns true if any was.
    bool clearNonFiniteState() noexcept;

    HarmonicBand& band (int index) noexcept { return bands[index]; }
    const HarmonicBand& band (int index) const noexcept { return bands[index]; }
    const GainRamp& gainRamp (int index) const noexcept { return bandGainSmoother[index]; }

private:
    static constexpr int maxLanes = 2 * numBands;

    struct LanePlan
    {
        int numActiveBands = 0;
        int activeBand[numBands] {};
        int laneOfBand[numBands] {}; // first lane of a band, -1 while it is off
        float gain[maxLanes] {};
        float exponent[maxLanes] {};
    };

    bool anyRampRunning() const noexcept;
    void processReferenceSample (float& left, float* right) noexcept;
    void makePlan (bool stereo) noexcept;
    void gatherLanes (bool stereo) noexcept;
    void scatterLanes (bool stereo) noexcept;
    void processSteady (float* left, float* right, int numSamples) noexcept;

    template <int Bands, bool Stereo>
    void runLanes (float* left, float* right, int numSamples) noexcept;

    HarmonicBand bands[numBands];
    GainRamp bandGainSmoother[numBands];

    LanePlan plan;
    TptFilterLanes<static_cast<std::size_t> (maxLanes)> bandLanes;
    TptFilterLanes<static_cast<std::size_t> (maxLanes)> dcLanes;
};
