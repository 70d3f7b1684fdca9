#include "dsp/MaximizerStage.h"

#include <algorithm>
#include <cmath>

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

template <bool Stereo>
void MaximizerStage::processSamples (float* left, float* right, int numSamples) noexcept
{
    float meter = gainReductionMeter.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        const float D = driveSmoother.next();
        const float P = pushSmoother.next();
        const float O = outputSmoother.next();
        float L = left[i];
        float R = Stereo ? right[i] : 0.0f;

        if (D > 0.0f)
        {
            const float eL = emphasis[0].processSample (L);
            L = deEmphasis[0].processSample (((D + 1.0f) * eL) / (std::fabs (eL) * D + 1.0f));

            if (Stereo)
            {
                const float eR = emphasis[1].processSample (R);
                R = deEmphasis[1].processSample (((D + 1.0f) * eR) / (std::fabs (eR) * D + 1.0f));
            }
        }

        if (P < 1.0f)
        {
            const float ratio = O / P;
            const float peak = Stereo ? std::max (std::fabs (L), std::fabs (R)) : std::fabs (L);
            detectorState = (detectorCoeff * peak - detectorFeedback * detectorState) + detectorEpsilon;
            const float level = std::max (peak, std::sqrt (detectorState - detectorEpsilon));
            float gain = P < level ? P / level : 1.0f;
            gain = gain * ratio;

            if (level > P)
                meter = grEnvelope.process (std::fabs (P / level));
            else
                meter = 1.0f;

            L = L * gain;
            R = R * gain;
        }
        else
        {
            meter = 1.0f;
            L = L * O;
            R = R * O;
        }

        left[i] = L;
        if (Stereo)
            right[i] = R;
    }

    gainReductionMeter.store (meter, std::memory_order_relaxed);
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
