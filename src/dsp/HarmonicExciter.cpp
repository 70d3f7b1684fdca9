#include "dsp/HarmonicExciter.h"

#include <cmath>

namespace
{
constexpr int bandpassBands = 5; // bands 0..4 are bandpass, the top band is a highpass

void loadLane (double* ic1, double* ic2, double* a1, double* a2, double* a3,
               double* m0, double* m1, double* m2, int lane, const TptFilter& f) noexcept
{
    ic1[lane] = f.ic1eq; ic2[lane] = f.ic2eq;
    a1[lane] = f.a1; a2[lane] = f.a2; a3[lane] = f.a3;
    m0[lane] = f.m0; m1[lane] = f.m1; m2[lane] = f.m2;
}

// One step of N independent filters, element for element the arithmetic of
// TptFilter::processSample, so each lane's result is identical to the scalar recursion.
template <int N>
inline void stepLanes (double* __restrict ic1, double* __restrict ic2,
                       const double* __restrict a1, const double* __restrict a2, const double* __restrict a3,
                       const double* __restrict m0, const double* __restrict m1, const double* __restrict m2,
                       const double* __restrict x, float* __restrict y) noexcept
{
    for (int k = 0; k < N; ++k)
    {
        const double d = x[k] - ic2[k];
        const double bandRaw = a1[k] * ic1[k] + a2[k] * d;
        const double lowRaw = ic2[k] + a2[k] * ic1[k] + a3[k] * d;
        const double newIc1 = 2.0 * bandRaw - ic1[k];
        const double newIc2 = 2.0 * lowRaw - ic2[k];
        const double band = TptFilter::flush (bandRaw);
        const double low = TptFilter::flush (lowRaw);
        ic1[k] = TptFilter::flush (newIc1);
        ic2[k] = TptFilter::flush (newIc2);
        y[k] = static_cast<float> (m0[k] * x[k] + m1[k] * band + m2[k] * low);
    }
}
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
            auto& bl = bandLanes;
            auto& dl = dcLanes;
            loadLane (bl.ic1, bl.ic2, bl.a1, bl.a2, bl.a3, bl.m0, bl.m1, bl.m2, lane, band.bandFilter[c]);
            loadLane (dl.ic1, dl.ic2, dl.a1, dl.a2, dl.a3, dl.m0, dl.m1, dl.m2, lane, band.dcBlocker[c]);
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
            band.bandFilter[c].ic1eq = bandLanes.ic1[lane];
            band.bandFilter[c].ic2eq = bandLanes.ic2[lane];
            band.dcBlocker[c].ic1eq = dcLanes.ic1[lane];
            band.dcBlocker[c].ic2eq = dcLanes.ic2[lane];
        }
    }
}

template <int Bands, bool Stereo>
void HarmonicExciter::runLanes (float* left, float* right, int numSamples) noexcept
{
    constexpr int lanes = Stereo ? 2 * Bands : Bands;
    constexpr auto laneCount = static_cast<std::size_t> (lanes);
    auto& bl = bandLanes;
    auto& dl = dcLanes;

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i];
        const float xR = Stereo ? right[i] : 0.0f;

        alignas (32) double x[laneCount];
        for (int k = 0; k < lanes; ++k)
            x[k] = (Stereo && (k & 1) != 0) ? xR : xL;

        alignas (32) float y[laneCount];
        stepLanes<lanes> (bl.ic1, bl.ic2, bl.a1, bl.a2, bl.a3, bl.m0, bl.m1, bl.m2, x, y);

        alignas (32) double shaped[laneCount];
        for (int k = 0; k < lanes; ++k)
            shaped[k] = HarmonicBand::shape (y[k], plan.exponent[k]);

        alignas (32) float z[laneCount];
        stepLanes<lanes> (dl.ic1, dl.ic2, dl.a1, dl.a2, dl.a3, dl.m0, dl.m1, dl.m2, shaped, z);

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
