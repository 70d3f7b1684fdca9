#pragma once

#include "dsp/PeakEnvelope.h"

#include <atomic>

// Peak level of a left/right pair, written by the audio thread and read by the editor.
class StereoMeter
{
public:
    void prepare (double rate) noexcept;

    // With `right` null both sides follow the left channel.
    void update (const float* left, const float* right, int numSamples) noexcept;

    float getValue (int channel) const noexcept { return value[channel].load (std::memory_order_relaxed); }

    // A non-finite input leaves the envelopes non-finite for good; this restarts them from zero.
    void clearNonFiniteState() noexcept;

private:
    std::atomic<float> value[2] { { 0.0f }, { 0.0f } };
    PeakEnvelope env[2];
};
