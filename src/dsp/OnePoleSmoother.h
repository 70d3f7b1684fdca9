#pragma once

#include <cmath>

// A one-pole glide towards a target, stepped once per sample by the audio thread.
// Settings write `target` only; the audio code steps `y`.
struct OnePoleSmoother
{
    float a = 0.0f;      // pole
    float b = 0.0f;      // 1 - a
    float y = 0.0f;      // current value
    float target = 0.0f;

    // A 100 Hz pole at the given processing rate (about 1.6 ms time constant).
    static float coefficientForRate (double rate) noexcept
    {
        return std::exp (-6.2831855f / (0.01f * static_cast<float> (rate)));
    }

    void prepare (float coefficient) noexcept
    {
        a = coefficient;
        b = 1.0f - coefficient;
        y = 0.0f;
    }

    float next() noexcept
    {
        y = a * y + b * target;
        return y;
    }

    // True once stepping no longer changes the value, so a block can use it as a constant.
    bool isSettled() const noexcept { return a * y + b * target == y; }

    // Multiplies each sample by the value of its step: stepped while gliding, then as the
    // constant that further steps would give anyway.
    void applyGain (float* data, int numSamples) noexcept
    {
        int i = 0;
        for (; i < numSamples && ! isSettled(); ++i)
            data[i] *= next();

        const float g = y;
        for (; i < numSamples; ++i)
            data[i] *= g;
    }
};
