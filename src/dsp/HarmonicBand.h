#pragma once

#include "dsp/ShaperMath.h"
#include "dsp/TptFilter.h"

#include <math.h>

// One exciter band: a band filter isolates the region, an asymmetric shaper bends it and a
// 10 Hz highpass removes the DC offset that the shaper creates. Index 0 is left, 1 is right.
struct HarmonicBand
{
    static constexpr float innerExponent = ShaperMath::innerExponent;
    static constexpr float defaultShapeExponent = ShaperMath::outerExponent;
    static constexpr double bandQ = 0.58;

    double sampleRate = 44100.0;
    int filterType = TptFilter::lowpass;
    TptFilter bandFilter[2];
    TptFilter dcBlocker[2];
    float shapeExponent[2] = { defaultShapeExponent, defaultShapeExponent };

    // Soft tanh on the positive half, a much harder algebraic curve on the negative half.
    // The C library's tanhf and powf are called directly so results match them bit for bit.
    static float shape (float y, float p) noexcept
    {
        if (y > 0.0f)
            return ::tanhf (y);

        return y / ::powf (1.0f + ::powf (::fabsf (y), innerExponent), p);
    }

    void prepare (double rate, int bandFilterType) noexcept;
    void setFrequency (float hz) noexcept;

    float processChannel (int channel, float x) noexcept
    {
        const float y = bandFilter[channel].processSample (x);
        const float s = shape (y, shapeExponent[channel]);
        return dcBlocker[channel].processSample (s);
    }

    bool hasFiniteState() const noexcept;
    void clearState() noexcept;
};
