#include "dsp/HarmonicExciter.h"

#include "dsp/ChunkPipeline.h"

#include <algorithm>
#if LUSTRINE_WIDE_LANES
 #include <immintrin.h>
#endif
#include <cmath>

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

// Chunk by chunk: the band filters run a chunk ahead; the shapers of a chunk run as one sorted
// batch; then its DC blockers and sum run in the same loop as the next chunk's band filters.
template <int Bands, bool Stereo, int Width>
inline void HarmonicExciter::runChunks (float* left, float* right, int numSamples) noexcept
{
    ChunkPipeline<chunkSamples>::run (
        numSamples,
        [&] (int i, int row) __attribute__ ((always_inline)) { filterSample<Bands, Stereo, Width> (left, right, i, row); },
        [&] (int, int count) __attribute__ ((always_inline))
        {
#if LUSTRINE_WIDE_LANES
            if constexpr (Width == wideWidth)
                shapeSorted<Bands, Stereo> (sortBySignWide<Bands, Stereo> (count));
            else
#endif
                shapeSorted<Bands, Stereo> (sortBySign<Bands, Stereo> (count));
        },
        [&] (int i, int row) __attribute__ ((always_inline)) { sumSample<Bands, Stereo, Width> (left, right, i, row); });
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
inline void HarmonicExciter::filterSample (const float* left, const float* right, int i, int row) noexcept
{
    constexpr int lanes = Stereo ? 2 * Bands : Bands;
    constexpr int stride = laneStride<Bands, Stereo>();
    constexpr int groups = (lanes + Width - 1) / Width;

    // Lane k takes the left sample, or the right one for odd k in stereo; padding lanes take 0.
    typename LaneVectors<Width>::Doubles in[groups];
    for (int g = 0; g < groups; ++g)
        for (int w = 0; w < Width; ++w)
        {
            const int k = Width * g + w;
            in[g][w] = k >= lanes ? 0.0 : static_cast<double> ((Stereo && (k & 1) != 0) ? right[i] : left[i]);
        }

    bandLanes.step<lanes, Width> (in, scratch.filtered + row * stride);
}

// Sorting the values by sign first lets each C library function run over a packed block of its
// own, with no branch on the sign in between. A zero needs no call: powf (0, n) is 0 and
// powf (1, p) is 1, so it is divided by 1 and stays itself.
template <int Bands, bool Stereo>
HarmonicExciter::SignCounts HarmonicExciter::sortBySign (int n) noexcept
{
    constexpr int lanes = Stereo ? 2 * Bands : Bands;
    constexpr int stride = laneStride<Bands, Stereo>();
    SignCounts counts;

    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < lanes; ++k)
        {
            const int index = i * stride + k;
            const float y = scratch.filtered[index];
            const bool positive = y > 0.0f;
            const bool other = ! positive && y != 0.0f; // negative, or not a number

            scratch.shaped[index] = y;
            scratch.positive[counts.positive] = index;
            scratch.positiveValues[counts.positive] = y;
            scratch.other[counts.other] = index;
            scratch.otherValues[counts.other] = y;
            counts.positive += positive ? 1 : 0;
            counts.other += other ? 1 : 0;
        }
    }

    return counts;
}

#if LUSTRINE_WIDE_LANES
namespace
{
// For each 4-bit mask, the byte shuffle that moves the 32-bit elements whose bit is set to the
// front, in order.
struct LeftPackTable
{
    alignas (16) uint8_t control[16][16] {};
    uint8_t count[16] {};

    constexpr LeftPackTable()
    {
        for (int mask = 0; mask < 16; ++mask)
        {
            int out = 0;
            for (int element = 0; element < 4; ++element)
            {
                if ((mask & (1 << element)) == 0)
                    continue;
                for (int byte = 0; byte < 4; ++byte)
                    control[mask][4 * out + byte] = static_cast<uint8_t> (4 * element + byte);
                ++out;
            }
            for (int byte = 4 * out; byte < 16; ++byte)
                control[mask][byte] = 0x80; // zero fill; overwritten by the next store anyway
            count[mask] = static_cast<uint8_t> (out);
        }
    }
};

constexpr LeftPackTable leftPack;
} // namespace

// The same sort, four values at a time. The wide filter step writes whole vectors, and its padding
// lanes hold exact zeros, so they never reach a list.
template <int Bands, bool Stereo>
__attribute__ ((target ("avx"))) HarmonicExciter::SignCounts HarmonicExciter::sortBySignWide (int n) noexcept
{
    constexpr int stride = laneStride<Bands, Stereo>();
    static_assert (stride % 4 == 0);
    const __m128 zero = _mm_setzero_ps();
    const __m128i four = _mm_set1_epi32 (4);
    __m128i index = _mm_setr_epi32 (0, 1, 2, 3);
    SignCounts counts;

    for (int at = 0; at < n * stride; at += 4)
    {
        const __m128 y = _mm_load_ps (scratch.filtered + at);
        _mm_store_ps (scratch.shaped + at, y);

        const int positive = _mm_movemask_ps (_mm_cmpgt_ps (y, zero));
        const int other = _mm_movemask_ps (_mm_cmpneq_ps (y, zero)) & ~positive; // negative, or not a number

        const auto pack = [] (int mask) { return _mm_load_si128 (reinterpret_cast<const __m128i*> (leftPack.control[mask])); };
        const __m128i values = _mm_castps_si128 (y);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (scratch.positive + counts.positive), _mm_shuffle_epi8 (index, pack (positive)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (scratch.positiveValues + counts.positive), _mm_shuffle_epi8 (values, pack (positive)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (scratch.other + counts.other), _mm_shuffle_epi8 (index, pack (other)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (scratch.otherValues + counts.other), _mm_shuffle_epi8 (values, pack (other)));
        counts.positive += leftPack.count[positive];
        counts.other += leftPack.count[other];
        index = _mm_add_epi32 (index, four);
    }

    return counts;
}
#endif

template <int Bands, bool Stereo>
void HarmonicExciter::shapeSorted (SignCounts counts) noexcept
{
    constexpr int stride = laneStride<Bands, Stereo>();

    ShaperMath::tanhBlock (mathForm, scratch.positiveValues, scratch.positiveValues, counts.positive);
    for (int j = 0; j < counts.positive; ++j)
        scratch.shaped[scratch.positive[j]] = scratch.positiveValues[j];

    if (plan.allOuterExponent)
    {
        ShaperMath::negativeShapeBlock (mathForm, scratch.otherValues, scratch.otherValues, counts.other);
    }
    else
    {
        for (int j = 0; j < counts.other; ++j)
        {
            const float y = scratch.otherValues[j];
            scratch.otherValues[j] = HarmonicBand::shape (y, plan.exponent[scratch.other[j] % stride]);
        }
    }

    for (int j = 0; j < counts.other; ++j)
        scratch.shaped[scratch.other[j]] = scratch.otherValues[j];
}

template <int Bands, bool Stereo, int Width>
inline void HarmonicExciter::sumSample (float* left, float* right, int i, int row) noexcept
{
    constexpr int lanes = Stereo ? 2 * Bands : Bands;
    constexpr int stride = laneStride<Bands, Stereo>();

    constexpr int groups = (lanes + Width - 1) / Width;

    // Padding lanes read whatever the row holds there: their coefficients are zero and their
    // outputs are never used.
    typename LaneVectors<Width>::Doubles in[groups];
    for (int g = 0; g < groups; ++g)
        LaneVectors<Width>::loadFloats (in[g], scratch.shaped + row * stride + Width * g);

    alignas (32) float z[stride];
    dcLanes.step<lanes, Width> (in, z);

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
