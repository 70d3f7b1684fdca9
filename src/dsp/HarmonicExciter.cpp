#include "dsp/HarmonicExciter.h"

#include "dsp/ChunkPipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int bandpassBands = 5; // bands 0..4 are bandpass, the top band is a highpass
} // namespace

HarmonicExciter::HarmonicExciter() noexcept : mathForm (ShaperMath::chosenForm())
{
}

void HarmonicExciter::setMathForm (ShaperMath::Form form) noexcept
{
    mathForm = ShaperMath::canRun (form) ? form : ShaperMath::Form::libraryCalls;
}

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
    plan.allOuterExponent = true;

    for (int b = 0; b < numBands; ++b)
    {
        const float g = bandGainSmoother[b].getTargetValue();
        plan.sumIndex[b] = maxLanes;

        if (g <= bandOffThreshold)
            continue;

        const int lane = plan.numActiveBands * lanesPerBand;
        plan.activeBand[plan.numActiveBands++] = b;
        plan.sumIndex[b] = lane;

        for (int c = 0; c < lanesPerBand; ++c)
        {
            plan.gain[lane + c] = g;
            plan.exponent[lane + c] = bands[b].shapeExponent[c];
            plan.allOuterExponent = plan.allOuterExponent && bands[b].shapeExponent[c] == ShaperMath::outerExponent;
        }
    }
}

template <typename Visit>
void HarmonicExciter::forEachActiveLane (bool stereo, Visit&& visit) noexcept
{
    const int lanesPerBand = stereo ? 2 : 1;

    for (int j = 0; j < plan.numActiveBands; ++j)
    {
        auto& band = bands[plan.activeBand[j]];

        for (int c = 0; c < lanesPerBand; ++c)
            visit (j * lanesPerBand + c, band.bandFilter[c], band.dcBlocker[c]);
    }
}

void HarmonicExciter::gatherLanes (bool stereo) noexcept
{
    forEachActiveLane (stereo, [this] (int lane, const TptFilter& bandFilter, const TptFilter& dcBlocker) {
        bandLanes.load (lane, bandFilter);
        dcLanes.load (lane, dcBlocker);
    });

    for (int lane = plan.numActiveBands * (stereo ? 2 : 1); lane < maxLanes; ++lane)
    {
        bandLanes.clear (lane);
        dcLanes.clear (lane);
    }
}

void HarmonicExciter::scatterLanes (bool stereo) noexcept
{
    forEachActiveLane (stereo, [this] (int lane, TptFilter& bandFilter, TptFilter& dcBlocker) {
        bandLanes.storeState (lane, bandFilter);
        dcLanes.storeState (lane, dcBlocker);
    });
}

// Lanes are laid out in whole vectors of the widest width in use; the narrow path steps the
// same layout a pair at a time.
template <int Bands, bool Stereo>
constexpr int HarmonicExciter::laneStride() noexcept
{
    constexpr int lanes = Stereo ? 2 * Bands : Bands;
    return (lanes + wideWidth - 1) / wideWidth * wideWidth;
}

// Chunk by chunk: the band filters run a chunk ahead; the shapers of a chunk run as one batch;
// then its DC blockers and sum run in the same loop as the next chunk's band filters.
template <int Bands, bool Stereo, int Width>
inline void HarmonicExciter::runChunks (float* left, float* right, int numSamples) noexcept
{
    constexpr int lanes = Stereo ? 2 * Bands : Bands;
    auto bandStates = bandLanes.loadStates<lanes, Width>();
    auto dcStates = dcLanes.loadStates<lanes, Width>();

    ChunkPipeline<chunkSamples>::run (
        numSamples,
        [&] (int i, int row) __attribute__ ((always_inline)) { filterSample<Bands, Stereo, Width> (left, right, i, row, bandStates); },
        [&] (int, int count) __attribute__ ((always_inline)) { shapeChunk<Bands, Stereo> (count); },
        [&] (int i, int row) __attribute__ ((always_inline)) { sumSample<Bands, Stereo, Width> (left, right, i, row, dcStates); });

    bandLanes.storeStates (bandStates);
    dcLanes.storeStates (dcStates);
}

#if LUSTRINE_WIDE_LANES
template <int Bands, bool Stereo>
__attribute__ ((target ("avx"))) void HarmonicExciter::runLanesWide (float* left, float* right, int numSamples) noexcept
{
    runChunks<Bands, Stereo, wideWidth> (left, right, numSamples);
}
#endif

// The band filters only see the input, so they can run a chunk ahead of the shapers.
template <int Bands, bool Stereo, int Width>
inline void HarmonicExciter::filterSample (const float* left, const float* right, int i, int row,
                                           LaneStates<Bands, Stereo, Width>& states) noexcept
{
    constexpr int lanes = Stereo ? 2 * Bands : Bands;
    constexpr int stride = laneStride<Bands, Stereo>();
    constexpr int groups = (lanes + Width - 1) / Width;

    // Lane k takes the left sample, or the right one for odd k in stereo; padding lanes take 0.
    typename LaneVectors<Width>::Doubles in[static_cast<std::size_t> (groups)];
    for (int g = 0; g < groups; ++g)
        for (int w = 0; w < Width; ++w)
        {
            const int k = Width * g + w;
            in[g][w] = k >= lanes ? 0.0 : static_cast<double> ((Stereo && (k & 1) != 0) ? right[i] : left[i]);
        }

    bandLanes.step<lanes, Width> (states, in, scratch.filtered + row * stride);
}

// Each value of a chunk goes through the shaper with its lane's exponent; with the usual one, the
// whole chunk goes through ShaperMath at once.
template <int Bands, bool Stereo>
void HarmonicExciter::shapeChunk (int count) noexcept
{
    constexpr int stride = laneStride<Bands, Stereo>();
    const int n = count * stride;

    if (plan.allOuterExponent)
    {
        ShaperMath::shapeBlock (mathForm, scratch.filtered, scratch.shaped, n);
        return;
    }

    for (int i = 0; i < n; ++i)
        scratch.shaped[i] = HarmonicBand::shape (scratch.filtered[i], plan.exponent[i % stride]);
}

template <int Bands, bool Stereo, int Width>
inline void HarmonicExciter::sumSample (float* left, float* right, int i, int row, LaneStates<Bands, Stereo, Width>& states) noexcept
{
    constexpr int lanes = Stereo ? 2 * Bands : Bands;
    constexpr int stride = laneStride<Bands, Stereo>();

    constexpr int groups = (lanes + Width - 1) / Width;

    // Padding lanes read whatever the row holds there: their coefficients are zero and their
    // outputs are never used.
    typename LaneVectors<Width>::Doubles in[static_cast<std::size_t> (groups)];
    for (int g = 0; g < groups; ++g)
        LaneVectors<Width>::loadFloats (in[g], scratch.shaped + row * stride + Width * g);

    alignas (32) float z[static_cast<std::size_t> (stride)];
    dcLanes.step<lanes, Width> (states, in, z);

    // Every lane's contribution at once; a band that is off adds the exact zeros behind them.
    alignas (32) float contribution[maxLanes + 2];
    for (int k = 0; k < stride; ++k)
        contribution[k] = z[k] * plan.gain[k];
    contribution[maxLanes] = contribution[maxLanes + 1] = 0.0f;

    // The bands in order, left and right side by side (element-wise, so each channel's sum
    // rounds as it would alone).
    if (Stereo)
    {
        typedef float Pair __attribute__ ((vector_size (8)));
        Pair out = { left[i], right[i] };
        for (int b = 0; b < numBands; ++b)
        {
            Pair c;
            std::memcpy (&c, contribution + plan.sumIndex[b], sizeof (c));
            out = out + c;
        }
        left[i] = out[0];
        right[i] = out[1];
    }
    else
    {
        float out = left[i];
        for (int b = 0; b < numBands; ++b)
            out = out + contribution[plan.sumIndex[b]];
        left[i] = out;
    }
}

template <int Bands, bool Stereo>
void HarmonicExciter::runLanes (float* left, float* right, int numSamples) noexcept
{
#if LUSTRINE_WIDE_LANES
    if (wideLanes)
    {
        runLanesWide<Bands, Stereo> (left, right, numSamples);
        return;
    }
#endif
    runChunks<Bands, Stereo, 2> (left, right, numSamples);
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
