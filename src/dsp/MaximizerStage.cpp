#include "dsp/MaximizerStage.h"

#include "dsp/TptFilterLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
// Soft saturation with small-signal gain D + 1, tending to +-(D + 1) / D.
inline float saturate (float e, float D) noexcept
{
    return ((D + 1.0f) * e) / (std::fabs (e) * D + 1.0f);
}
} // namespace

void MaximizerStage::prepare (double rate) noexcept
{
    sampleRate = rate;
    detectorState = 0.0f;
    const float m = static_cast<float> (std::exp (-62.83185307 / rate));
    detectorFeedback = -m;
    detectorCoeff = 1.0f - m;

    grEnvelope.prepare (rate);

    const double ceiling = rate < 44100.0 ? static_cast<double> (0.43f) * rate : 19000.0;
    const double shelfHz = static_cast<double> (static_cast<float> (std::min (ceiling, 6300.0)));
    for (int c = 0; c < 2; ++c)
    {
        emphasis[c].prepare (rate, TptFilter::highShelf, shelfHz, 0.1, 3.0);
        deEmphasis[c].prepare (rate, TptFilter::highShelf, shelfHz, 0.1, -3.0);
    }

    const float a = OnePoleSmoother::coefficientForRate (rate);
    driveSmoother.prepare (a);
    pushSmoother.prepare (a);
    outputSmoother.prepare (a);
    driveSmoother.target = 0.0f;
    pushSmoother.target = 1.0f;
    outputSmoother.target = 1.0f;

    gainReductionMeter.store (1.0f, std::memory_order_relaxed);
}

void MaximizerStage::process (float* left, float* right, int numSamples) noexcept
{
    if (right != nullptr)
        processSamples<true> (left, right, numSamples);
    else
        processSamples<false> (left, nullptr, numSamples);
}

bool MaximizerStage::smoothersSettled() const noexcept
{
    return driveSmoother.isSettled() && pushSmoother.isSettled() && outputSmoother.isSettled();
}

template <bool Stereo>
void MaximizerStage::processSamples (float* left, float* right, int numSamples) noexcept
{
    float meter = gainReductionMeter.load (std::memory_order_relaxed);
    int i = 0;

    // Sample by sample while a setting glides; once all three have settled they are constants.
    for (; i < numSamples && ! smoothersSettled(); ++i)
    {
        const float D = driveSmoother.next();
        const float P = pushSmoother.next();
        const float O = outputSmoother.next();
        float L = left[i];
        float R = Stereo ? right[i] : 0.0f;

        if (D > 0.0f)
        {
            L = deEmphasis[0].processSample (saturate (emphasis[0].processSample (L), D));
            if (Stereo)
                R = deEmphasis[1].processSample (saturate (emphasis[1].processSample (R), D));
        }

        limitSample<Stereo> (L, R, P, O, O / P, meter);

        left[i] = L;
        if (Stereo)
            right[i] = R;
    }

    if (i < numSamples)
        processSteady<Stereo> (left + i, Stereo ? right + i : nullptr, numSamples - i, meter);

    gainReductionMeter.store (meter, std::memory_order_relaxed);
}

template <bool Stereo>
void MaximizerStage::processSteady (float* left, float* right, int numSamples, float& meter) noexcept
{
    constexpr int channels = Stereo ? 2 : 1;
    const float D = driveSmoother.y;
    const float P = pushSmoother.y;
    const float O = outputSmoother.y;
    const float ratio = O / P;

    if (D > 0.0f)
    {
        // Both channels' shelving filters step side by side.
        TptFilterLanes<2> pre, post;
        for (int c = 0; c < channels; ++c)
        {
            pre.load (c, emphasis[c]);
            post.load (c, deEmphasis[c]);
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const double x[2] = { left[i], Stereo ? right[i] : 0.0f };
            float e[2], out[2];
            pre.step<channels> (x, e);
            const double s[2] = { saturate (e[0], D), Stereo ? saturate (e[1], D) : 0.0f };
            post.step<channels> (s, out);

            float L = out[0], R = Stereo ? out[1] : 0.0f;
            limitSample<Stereo> (L, R, P, O, ratio, meter);
            left[i] = L;
            if (Stereo)
                right[i] = R;
        }

        for (int c = 0; c < channels; ++c)
        {
            pre.storeState (c, emphasis[c]);
            post.storeState (c, deEmphasis[c]);
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        float L = left[i], R = Stereo ? right[i] : 0.0f;
        limitSample<Stereo> (L, R, P, O, ratio, meter);
        left[i] = L;
        if (Stereo)
            right[i] = R;
    }
}

template <bool Stereo>
inline void MaximizerStage::limitSample (float& L, float& R, float P, float O, float ratio, float& meter) noexcept
{
    if (P < 1.0f)
    {
        const float peak = Stereo ? std::max (std::fabs (L), std::fabs (R)) : std::fabs (L);
        detectorState = (detectorCoeff * peak - detectorFeedback * detectorState) + detectorEpsilon;
        const float level = std::max (peak, std::sqrt (detectorState - detectorEpsilon));
        float gain = ratio;

        // Above the threshold the gain brings the level down to P; the meter follows that factor.
        if (level > P)
        {
            const float reduction = P / level;
            gain = reduction * ratio;
            meter = grEnvelope.process (std::fabs (reduction));
        }
        else
        {
            meter = 1.0f;
        }

        L = L * gain;
        R = R * gain;
    }
    else
    {
        meter = 1.0f;
        L = L * O;
        R = R * O;
    }
}

bool MaximizerStage::clearNonFiniteState() noexcept
{
    bool poisoned = false;

    for (int c = 0; c < 2; ++c)
    {
        for (auto* f : { &emphasis[c], &deEmphasis[c] })
        {
            if (! f->hasFiniteState())
            {
                f->clearState();
                poisoned = true;
            }
        }
    }

    if (! std::isfinite (detectorState) || ! std::isfinite (grEnvelope.envelope))
    {
        detectorState = 0.0f;
        grEnvelope.envelope = 0.0f;
        gainReductionMeter.store (1.0f, std::memory_order_relaxed);
        poisoned = true;
    }

    return poisoned;
}
