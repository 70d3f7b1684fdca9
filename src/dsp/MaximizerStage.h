#pragma once

#include "dsp/OnePoleSmoother.h"
#include "dsp/PeakEnvelope.h"
#include "dsp/TptFilter.h"

#include <cmath>

#include <atomic>

// Drive saturator between a +3/-3 dB high-shelf pair, then an instantaneous stereo-linked
// limiter whose threshold follows Push, with make-up towards the Output ceiling.
class MaximizerStage
{
public:
    float detectorCoeff = 0.0f;
    float detectorFeedback = 0.0f;
    float detectorState = 0.0f;
    double sampleRate = 44100.0;
    float detectorEpsilon = 1.0000000031710769e-29f;
    OnePoleSmoother driveSmoother;
    OnePoleSmoother pushSmoother;
    OnePoleSmoother outputSmoother;
    TptFilter emphasis[2];
    TptFilter deEmphasis[2];
    PeakEnvelope grEnvelope;

    void prepare (double rate) noexcept;

    // Processes in place; `right` is null for a one-channel block.
    void process (float* left, float* right, int numSamples) noexcept;

    // 1.0 means no gain reduction.
    float getGainReduction() const noexcept { return gainReductionMeter.load (std::memory_order_relaxed); }

    bool clearNonFiniteState() noexcept;

    // True while the limiter holds the output at the Output level: Push above 0 %, or its
    // smoother still on the way up to the top. At Push 0 % the stage only scales by Output.
    bool isLimiting() const noexcept { return pushSmoother.y < 1.0f || pushSmoother.target < 1.0f; }

    // The highest level the limiter lets through now: the Output setting, or more while the
    // Output smoother is still gliding down from a higher one.
    float currentCeiling() const noexcept { return std::fmax (outputSmoother.target, outputSmoother.y); }

private:
    bool smoothersSettled() const noexcept;

    template <bool Stereo>
    void processSamples (float* left, float* right, int numSamples) noexcept;

    template <bool Stereo>
    void processSteady (float* left, float* right, int numSamples, float& meter) noexcept;

    template <bool Stereo>
    void runSaturator (float* left, float* right, int numSamples, float D) noexcept;
    static void saturateBlock (float* data, int numSamples, float D) noexcept;
    static void applyGain (float* data, int numSamples, float gain) noexcept;

    // The limiter for one sample pair below the top of Push (P < 1), on the given detector and
    // meter envelope states.
    template <bool Stereo>
    [[gnu::always_inline]] inline void limitSample (float& L, float& R, float P, float ratio, float& detector,
                                                    PeakEnvelope& envelope, float& meter) const noexcept;

    std::atomic<float> gainReductionMeter { 1.0f };
};
