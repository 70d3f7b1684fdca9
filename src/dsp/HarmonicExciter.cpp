#include "dsp/HarmonicExciter.h"

#include <cmath>

namespace
{
constexpr int bandpassBands = 5; // bands 0..4 are bandpass, the top band is a highpass
} // namespace

void HarmonicExciter::prepare (double rate) noexcept
{
    const int rampSteps = static_cast<int> (std::floor (rate * 0.01));

    for (int b = 0; b < numBands; ++b)
    {
        bands[b].prepare (rate, b < bandpassBands ? TptFilter::bandpass : TptFilter::highpass);
        bandGainSmoother[b].reset (rampSteps);
        bandGainSmoother[b].setTargetValue (0.0f);
    }
}

void HarmonicExciter::setBandGain (int band, float linearGain) noexcept
{
    bandGainSmoother[band].setTargetValue (linearGain > 1.0f ? linearGain : 0.0f);
}

void HarmonicExciter::processReferenceSample (float& left, float* right) noexcept
{
    float contributionL[numBands], contributionR[numBands];

    for (int b = 0; b < numBands; ++b)
    {
        const float g = bandGainSmoother[b].getNextValue();
        contributionL[b] = contributionR[b] = 0.0f;

        if (g <= bandOffThreshold)
            continue;

        contributionL[b] = bands[b].processChannel (0, left) * g;
        if (right != nullptr)
            contributionR[b] = bands[b].processChannel (1, *right) * g;
    }

    float l = left;
    for (float c : contributionL)
        l = l + c;
    left = l;

    if (right != nullptr)
    {
        float r = *right;
        for (float c : contributionR)
            r = r + c;
        *right = r;
    }
}

void HarmonicExciter::processReference (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        processReferenceSample (left[i], right != nullptr ? right + i : nullptr);
}

bool HarmonicExciter::anyRampRunning() const noexcept
{
    for (const auto& ramp : bandGainSmoother)
        if (ramp.isSmoothing())
            return true;
    return false;
}

void HarmonicExciter::process (float* left, float* right, int numSamples) noexcept
{
    int i = 0;

    // While a gain ramps, every sample has its own gains: take the plain path until all settle.
    while (i < numSamples && anyRampRunning())
    {
        processReferenceSample (left[i], right != nullptr ? right + i : nullptr);
        ++i;
    }

    if (i < numSamples)
        processSteady (left + i, right != nullptr ? right + i : nullptr, numSamples - i);
}

void HarmonicExciter::makePlan (bool stereo) noexcept
{
    const int lanesPerBand = stereo ? 2 : 1;
    plan.numActiveBands = 0;

    for (int b = 0; b < numBands; ++b)
    {
        const float g = bandGainSmoother[b].getTargetValue();
        plan.laneOfBand[b] = -1;

        if (g <= bandOffThreshold)
            continue;

        const int lane = plan.numActiveBands * lanesPerBand;
        plan.activeBand[plan.numActiveBands++] = b;
        plan.laneOfBand[b] = lane;

        for (int c = 0; c < lanesPerBand; ++c)
        {
            plan.gain[lane + c] = g;
            plan.exponent[lane + c] = bands[b].shapeExponent[c];
        }
    }
}

void HarmonicExciter::gatherLanes (bool stereo) noexcept
{
    const int lanesPerBand = stereo ? 2 : 1;

    for (int j = 0; j < plan.numActiveBands; ++j)
    {
        auto& band = bands[plan.activeBand[j]];

        for (int c = 0; c < lanesPerBand; ++c)
        {
            const int lane = j * lanesPerBand + c;
            bandLanes.load (lane, band.bandFilter[c]);
            dcLanes.load (lane, band.dcBlocker[c]);
        }
    }
}

void HarmonicExciter::scatterLanes (bool stereo) noexcept
{
    const int lanesPerBand = stereo ? 2 : 1;

    for (int j = 0; j < plan.numActiveBands; ++j)
    {
        auto& band = bands[plan.activeBand[j]];

        for (int c = 0; c < lanesPerBand; ++c)
        {
            const int lane = j * lanesPerBand + c;
            bandLanes.storeState (lane, band.bandFilter[c]);
            dcLanes.storeState (lane, band.dcBlocker[c]);
        }
    }
}

template <int Bands, bool Stereo>
void HarmonicExciter::runLanes (float* left, float* right, int numSamples) noexcept
{
    constexpr int lanes = Stereo ? 2 * Bands : Bands;
    constexpr auto laneCount = static_cast<std::size_t> ((lanes + 1) & ~1); // whole pairs
    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i];
        const float xR = Stereo ? right[i] : 0.0f;

        alignas (32) double x[laneCount] {};
        for (int k = 0; k < lanes; ++k)
            x[k] = (Stereo && (k & 1) != 0) ? xR : xL;

        alignas (32) float y[laneCount];
        bandLanes.step<lanes> (x, y);

        alignas (32) double shaped[laneCount] {};
        for (int k = 0; k < lanes; ++k)
            shaped[k] = HarmonicBand::shape (y[k], plan.exponent[k]);

        alignas (32) float z[laneCount];
        dcLanes.step<lanes> (shaped, z);

        float outL = xL, outR = xR;
        for (int b = 0; b < numBands; ++b)
        {
            const int lane = plan.laneOfBand[b];
            outL = outL + (lane >= 0 ? z[lane] * plan.gain[lane] : 0.0f);
            if (Stereo)
                outR = outR + (lane >= 0 ? z[lane + 1] * plan.gain[lane + 1] : 0.0f);
        }

        left[i] = outL;
        if (Stereo)
            right[i] = outR;
    }
}

void HarmonicExciter::processSteady (float* left, float* right, int numSamples) noexcept
{
    const bool stereo = right != nullptr;
    makePlan (stereo);

    if (plan.numActiveBands == 0)
    {
        // Every band adds an exact zero; the addition still turns -0 into +0 as the full sum does.
        for (int i = 0; i < numSamples; ++i)
            left[i] = left[i] + 0.0f;
        if (stereo)
            for (int i = 0; i < numSamples; ++i)
                right[i] = right[i] + 0.0f;
        return;
    }

    gatherLanes (stereo);

    switch (plan.numActiveBands * 2 + (stereo ? 1 : 0))
    {
        case 2:  runLanes<1, false> (left, right, numSamples); break;
        case 3:  runLanes<1, true>  (left, right, numSamples); break;
        case 4:  runLanes<2, false> (left, right, numSamples); break;
        case 5:  runLanes<2, true>  (left, right, numSamples); break;
        case 6:  runLanes<3, false> (left, right, numSamples); break;
        case 7:  runLanes<3, true>  (left, right, numSamples); break;
        case 8:  runLanes<4, false> (left, right, numSamples); break;
        case 9:  runLanes<4, true>  (left, right, numSamples); break;
        case 10: runLanes<5, false> (left, right, numSamples); break;
        case 11: runLanes<5, true>  (left, right, numSamples); break;
        case 12: runLanes<6, false> (left, right, numSamples); break;
        default: runLanes<6, true>  (left, right, numSamples); break;
    }

    scatterLanes (stereo);
}

bool HarmonicExciter::clearNonFiniteState() noexcept
{
    bool poisoned = false;

    for (auto& band : bands)
    {
        if (! band.hasFiniteState())
        {
            band.clearState();
            poisoned = true;
        }
    }

    return poisoned;
}
