#include "dsp/HarmonicExciter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int bandpassBands = 5; // bands 0..4 are bandpass, the top band is a highpass
} // namespace

void HarmonicExciter::prepare (double rate) noexcept
{
    wideLanes = wideLanesSupported();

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

bool HarmonicExciter::wideLanesSupported() noexcept
{
#if LUSTRINE_WIDE_LANES
    return __builtin_cpu_supports ("avx") != 0;
#else
    return false;
#endif
}

void HarmonicExciter::setWideLanes (bool useWide) noexcept
{
    wideLanes = useWide && wideLanesSupported();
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

    for (int lane = plan.numActiveBands * lanesPerBand; lane < maxLanes; ++lane)
    {
        bandLanes.clear (lane);
        dcLanes.clear (lane);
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

// Lanes are laid out in whole vectors of the widest width in use; the narrow path steps the
// same layout a pair at a time.
template <int Bands, bool Stereo>
constexpr int HarmonicExciter::laneStride() noexcept
{
    constexpr int lanes = Stereo ? 2 * Bands : Bands;
    return (lanes + wideWidth - 1) / wideWidth * wideWidth;
}

template <int Bands, bool Stereo, int Width>
inline void HarmonicExciter::runChunks (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += chunkSamples)
    {
        const int n = std::min (chunkSamples, numSamples - start);
        filterChunk<Bands, Stereo, Width> (left + start, Stereo ? right + start : nullptr, n);
        shapeChunk<Bands, Stereo> (n);
        sumChunk<Bands, Stereo, Width> (left + start, Stereo ? right + start : nullptr, n);
    }
}

template <int Bands, bool Stereo>
void HarmonicExciter::runLanes (float* left, float* right, int numSamples) noexcept
{
    runChunks<Bands, Stereo, 2> (left, right, numSamples);
}

#if LUSTRINE_WIDE_LANES
template <int Bands, bool Stereo>
__attribute__ ((target ("avx"))) void HarmonicExciter::runLanesWide (float* left, float* right, int numSamples) noexcept
{
    runChunks<Bands, Stereo, wideWidth> (left, right, numSamples);
}
#endif

// The band filters only see the input, so a whole chunk of them runs before any shaping.
template <int Bands, bool Stereo, int Width>
inline void HarmonicExciter::filterChunk (const float* left, const float* right, int n) noexcept
{
    constexpr int lanes = Stereo ? 2 * Bands : Bands;
    constexpr int stride = laneStride<Bands, Stereo>();

    for (int i = 0; i < n; ++i)
    {
        alignas (32) double x[stride] {};
        for (int k = 0; k < lanes; ++k)
            x[k] = (Stereo && (k & 1) != 0) ? right[i] : left[i];

        bandLanes.step<lanes, Width> (x, scratch.filtered + i * stride);
    }
}

// Sorting the values by sign first lets each C library function run in a loop of its own,
// with no branch on the sign in between.
template <int Bands, bool Stereo>
void HarmonicExciter::shapeChunk (int n) noexcept
{
    constexpr int lanes = Stereo ? 2 * Bands : Bands;
    constexpr int stride = laneStride<Bands, Stereo>();
    int numPositive = 0, numOther = 0;

    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < lanes; ++k)
        {
            const int index = i * stride + k;
            const float y = scratch.filtered[index];
            const bool positive = y > 0.0f;
            const bool other = ! positive && y != 0.0f; // negative, or not a number

            // A zero stays itself: powf (0, n) is 0 and powf (1, p) is 1, so it is divided by 1.
            scratch.shaped[index] = y;
            scratch.positive[numPositive] = static_cast<uint16_t> (index);
            scratch.other[numOther] = static_cast<uint16_t> (index);
            numPositive += positive ? 1 : 0;
            numOther += other ? 1 : 0;
        }
    }

    for (int j = 0; j < numPositive; ++j)
    {
        const int index = scratch.positive[j];
        scratch.shaped[index] = ::tanhf (scratch.filtered[index]);
    }

    // The two powers run as separate passes: every call in a pass is independent of the others,
    // so consecutive calls overlap instead of each waiting for the one before.
    for (int j = 0; j < numOther; ++j)
        scratch.power[j] = ::powf (::fabsf (scratch.filtered[scratch.other[j]]), HarmonicBand::innerExponent);

    for (int j = 0; j < numOther; ++j)
        scratch.power[j] = ::powf (1.0f + scratch.power[j], plan.exponent[scratch.other[j] % stride]);

    for (int j = 0; j < numOther; ++j)
    {
        const int index = scratch.other[j];
        scratch.shaped[index] = scratch.filtered[index] / scratch.power[j];
    }
}

template <int Bands, bool Stereo, int Width>
inline void HarmonicExciter::sumChunk (float* left, float* right, int n) noexcept
{
    constexpr int lanes = Stereo ? 2 * Bands : Bands;
    constexpr int stride = laneStride<Bands, Stereo>();

    for (int i = 0; i < n; ++i)
    {
        alignas (32) double s[stride] {};
        for (int k = 0; k < lanes; ++k)
            s[k] = scratch.shaped[i * stride + k];

        alignas (32) float z[stride];
        dcLanes.step<lanes, Width> (s, z);

        float outL = left[i], outR = Stereo ? right[i] : 0.0f;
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

template <int Bands, bool Stereo>
void HarmonicExciter::runLanesFor (float* left, float* right, int numSamples) noexcept
{
#if LUSTRINE_WIDE_LANES
    if (wideLanes)
    {
        runLanesWide<Bands, Stereo> (left, right, numSamples);
        return;
    }
#endif
    runLanes<Bands, Stereo> (left, right, numSamples);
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
        case 2:  runLanesFor<1, false> (left, right, numSamples); break;
        case 3:  runLanesFor<1, true>  (left, right, numSamples); break;
        case 4:  runLanesFor<2, false> (left, right, numSamples); break;
        case 5:  runLanesFor<2, true>  (left, right, numSamples); break;
        case 6:  runLanesFor<3, false> (left, right, numSamples); break;
        case 7:  runLanesFor<3, true>  (left, right, numSamples); break;
        case 8:  runLanesFor<4, false> (left, right, numSamples); break;
        case 9:  runLanesFor<4, true>  (left, right, numSamples); break;
        case 10: runLanesFor<5, false> (left, right, numSamples); break;
        case 11: runLanesFor<5, true>  (left, right, numSamples); break;
        case 12: runLanesFor<6, false> (left, right, numSamples); break;
        default: runLanesFor<6, true>  (left, right, numSamples); break;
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
