#pragma once

#include "dsp/HarmonicBand.h"
#include "dsp/ShaperMath.h"
#include "dsp/TptFilterLanes.h"

// x86 processors with AVX step four filter lanes per instruction; the choice is made at run time.
#if defined(__x86_64__) || defined(__i386__)
 #define LUSTRINE_WIDE_LANES 1
#else
 #define LUSTRINE_WIDE_LANES 0
#endif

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

    // Takes the shaper's math in the form this process chose at start-up.
    HarmonicExciter() noexcept;

    void prepare (double rate) noexcept;
    void setBandFrequency (int band, float hz) noexcept { bands[band].setFrequency (hz); }

    // Bands switch off at exactly 0 dB (gain 1): only gains above unity make a band sound.
    void setBandGain (int band, float linearGain) noexcept;

    // Processes in place; `right` is null for a one-channel block.
    void process (float* left, float* right, int numSamples) noexcept;

    // The plain per-sample form of the same processing, kept as the reference for the fast one.
    void processReference (float* left, float* right, int numSamples) noexcept;

    // The steady path uses four-lane vectors where the processor has them (the default after
    // prepare). Both widths give identical results; this lets tests run the narrow one too.
    static bool wideLanesSupported() noexcept;
    void setWideLanes (bool useWide) noexcept;

    // The form of the shaper's C library functions on the steady path (by default the one chosen
    // at start-up); every form the processor can run gives the same results.
    void setMathForm (ShaperMath::Form form) noexcept;
    ShaperMath::Form getMathForm() const noexcept { return mathForm; }

    // Clears the states that a non-finite input has poisoned; returns true if any was.
    bool clearNonFiniteState() noexcept;

    HarmonicBand& band (int index) noexcept { return bands[index]; }
    const HarmonicBand& band (int index) const noexcept { return bands[index]; }
    const GainRamp& gainRamp (int index) const noexcept { return bandGainSmoother[index]; }

private:
    static constexpr int maxLanes = 2 * numBands;
    static constexpr int wideWidth = 4;
    static constexpr int chunkSamples = 64;
    static constexpr int chunkValues = chunkSamples * maxLanes;

    // One chunk of band-filter outputs and their shaped values, lane-major within each sample.
    struct ChunkScratch
    {
        alignas (32) float filtered[chunkValues];
        alignas (32) float shaped[chunkValues];
    };

    struct LanePlan
    {
        int numActiveBands = 0;
        int activeBand[numBands] {};
        int sumIndex[numBands] {}; // where the sum reads a band's contribution: its first lane, or zeros
        float gain[maxLanes] {};
        float exponent[maxLanes] {};
        bool allOuterExponent = true; // every active lane shapes with ShaperMath's outer exponent
    };

    bool anyRampRunning() const noexcept;
    void processReferenceSample (float& left, float* right) noexcept;
    void makePlan (bool stereo) noexcept;
    // Calls visit (lane, band filter, DC blocker) for every lane of the active bands.
    template <typename Visit>
    void forEachActiveLane (bool stereo, Visit&& visit) noexcept;
    void gatherLanes (bool stereo) noexcept;
    void scatterLanes (bool stereo) noexcept;
    void processSteady (float* left, float* right, int numSamples) noexcept;

    // The steady path runs in chunks: the band filters a chunk ahead, the shapers of a chunk as
    // one batch, then its DC blockers and the sum. The steps are inlined into a narrow and a
    // wide (AVX) instance.
    template <int Bands, bool Stereo>
    static constexpr int laneStride() noexcept;
    template <int Bands, bool Stereo>
    void runLanes (float* left, float* right, int numSamples) noexcept;
#if LUSTRINE_WIDE_LANES
    template <int Bands, bool Stereo>
    __attribute__ ((target ("avx"))) void runLanesWide (float* left, float* right, int numSamples) noexcept;
#endif
    template <int Bands, bool Stereo, int Width>
    [[gnu::always_inline]] inline void runChunks (float* left, float* right, int numSamples) noexcept;
    using Lanes = TptFilterLanes<static_cast<std::size_t> (maxLanes)>;
    template <int Bands, bool Stereo, int Width>
    using LaneStates = Lanes::States<Stereo ? 2 * Bands : Bands, Width>;

    template <int Bands, bool Stereo, int Width>
    [[gnu::always_inline]] inline void filterSample (const float* left, const float* right, int i, int row,
                                                     LaneStates<Bands, Stereo, Width>& states) noexcept;
    template <int Bands, bool Stereo>
    void shapeChunk (int count) noexcept;
    template <int Bands, bool Stereo, int Width>
    [[gnu::always_inline]] inline void sumSample (float* left, float* right, int i, int row,
                                                  LaneStates<Bands, Stereo, Width>& states) noexcept;

    HarmonicBand bands[numBands];
    GainRamp bandGainSmoother[numBands];

    LanePlan plan;
    bool wideLanes = false;
    ShaperMath::Form mathForm = ShaperMath::Form::libraryCalls;
    ChunkScratch scratch {};
    Lanes bandLanes;
    Lanes dcLanes;
};
