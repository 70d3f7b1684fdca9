#include "dsp/HalfBandOversampler.h"

#include <algorithm>
#include <cstring>

namespace
{
// The transition widths and stop-band levels JUCE's Oversampling gives its first (here only)
// stage in maximum quality.
constexpr float upTransitionWidth = 0.10f * 0.5f, upStopbandDb = -90.0f;
constexpr float downTransitionWidth = 0.12f * 0.5f, downStopbandDb = -75.0f;

template <int Width> struct FloatVector;
template <> struct FloatVector<4> { typedef float Type __attribute__ ((vector_size (16))); };
template <> struct FloatVector<8> { typedef float Type __attribute__ ((vector_size (32))); };

// Outputs computed side by side: each vector's lanes are consecutive outputs, and several
// vectors run at once so the additions of one tap do not wait for each other.
constexpr int vectorsPerStep = 4;
constexpr std::size_t maxStep = 8 * vectorsPerStep;

// Output i of a half-band filter over history h (its oldest reach values first): the pair sums
// of the taps, added in tap order from zero, as JUCE adds them.
inline float pairSum (const float* h, int reach, const std::vector<float>& taps, int i) noexcept
{
    float out = 0.0f;
    for (size_t m = 0; m < taps.size(); ++m)
        out += (h[i + static_cast<int> (m)] + h[reach + i - static_cast<int> (m)]) * taps[m];
    return out;
}

// The pair sums of outputs [0, numSamples): whole steps of vectors, then one output at a time.
template <int Width>
[[gnu::always_inline]] inline int pairSums (const float* h, int reach, const std::vector<float>& taps, float* out,
                                            int numSamples) noexcept
{
    using Vector = typename FloatVector<Width>::Type;
    constexpr int step = Width * vectorsPerStep;
    const int numTaps = static_cast<int> (taps.size());
    int i = 0;

    for (; i + step <= numSamples; i += step)
    {
        Vector acc[vectorsPerStep];
        for (auto& a : acc)
            a = Vector {}; // +0, as JUCE starts each sum

        for (int m = 0; m < numTaps; ++m)
        {
            const float tap = taps[static_cast<size_t> (m)];
            for (int v = 0; v < vectorsPerStep; ++v)
            {
                Vector older, newer;
                std::memcpy (&older, h + i + Width * v + m, sizeof (Vector));
                std::memcpy (&newer, h + reach + i + Width * v - m, sizeof (Vector));
                acc[v] = acc[v] + (older + newer) * tap;
            }
        }

        std::memcpy (out + i, acc, sizeof (acc));
    }

    return i;
}
} // namespace

HalfBandOversampler::HalfBand::HalfBand (const juce::dsp::FIR::Coefficients<float>& coefficients)
{
    const auto* fir = coefficients.getRawCoefficients();
    const int n = static_cast<int> (coefficients.getFilterOrder()) + 1;
    const int nDiv2 = n / 2;

    // JUCE's half-band designs are 4k + 3 long, so their half, 2k + 1, is odd: the upsampler's
    // odd outputs read a slot that holds the doubled input.
    jassert (n % 2 == 1 && nDiv2 % 2 == 1);

    order = n - 1;
    reach = (n - 1) / 2;
    for (int k = 0; k < nDiv2; k += 2)
        pairTaps.push_back (fir[k]);
    centreTap = fir[nDiv2];
}

HalfBandOversampler::HalfBandOversampler (size_t numChannelsToUse)
    : numChannels (numChannelsToUse),
      up (*juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (upTransitionWidth, upStopbandDb)),
      down (*juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (downTransitionWidth, downStopbandDb)),
      channels (numChannelsToUse)
{
    // JUCE's stage latency, then divided by the stage's oversampling order, in float.
    const float stageLatency = static_cast<float> (up.order + down.order) * 0.5f;
    latency = 0.0f + stageLatency / 2.0f;

    const int downNDiv2 = (down.order + 1) / 2;
    oddDelay = downNDiv2 / 2 + 1;

    wide = wideSupported();
}

bool HalfBandOversampler::wideSupported() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports ("avx") != 0;
#else
    return false;
#endif
}

void HalfBandOversampler::initProcessing (size_t maximumNumberOfSamplesBeforeOversampling)
{
    capacity = static_cast<int> (maximumNumberOfSamplesBeforeOversampling);
    buffer.setSize (static_cast<int> (numChannels), capacity * 2, false, false, true);

    for (auto& c : channels)
    {
        c.upHistory.assign (static_cast<size_t> (up.reach + capacity), 0.0f);
        c.evenHistory.assign (static_cast<size_t> (down.reach + capacity), 0.0f);
        c.oddHistory.assign (static_cast<size_t> (oddDelay + capacity), 0.0f);
    }

    ready = true;
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    if (! ready)
        return;

    buffer.clear();
    for (auto& c : channels)
    {
        std::fill (c.upHistory.begin(), c.upHistory.end(), 0.0f);
        std::fill (c.evenHistory.begin(), c.evenHistory.end(), 0.0f);
        std::fill (c.oddHistory.begin(), c.oddHistory.end(), 0.0f);
    }
}

// Even outputs are the pair sums over the doubled input; odd outputs are the centre tap alone.
template <int Width>
inline void HalfBandOversampler::upsampleChannel (ChannelState& state, const float* input, float* output, int numSamples) noexcept
{
    float* h = state.upHistory.data();
    const int reach = up.reach;
    for (int i = 0; i < numSamples; ++i)
        h[reach + i] = 2.0f * input[i];

    // The odd outputs' centre tap reads the doubled input of this many steps ago.
    const int centreDelay = (up.order / 2 - 1) / 2;

    alignas (32) float even[maxStep];
    int i = 0;
    while (i < numSamples)
    {
        const int count = std::min (Width * vectorsPerStep, numSamples - i);
        const int done = pairSums<Width> (h + i, reach, up.pairTaps, even, count);
        for (int j = done; j < count; ++j)
            even[j] = pairSum (h + i, reach, up.pairTaps, j);

        for (int j = 0; j < count; ++j)
        {
            output[2 * (i + j)] = even[j];
            output[2 * (i + j) + 1] = h[reach + i + j - centreDelay] * up.centreTap;
        }
        i += count;
    }

    std::memmove (h, h + numSamples, static_cast<size_t> (reach) * sizeof (float));
}

template <int Width>
inline void HalfBandOversampler::downsampleChannel (ChannelState& state, const float* input, float* output, int numSamples) noexcept
{
    float* e = state.evenHistory.data();
    float* o = state.oddHistory.data();
    const int reach = down.reach;
    for (int i = 0; i < numSamples; ++i)
    {
        e[reach + i] = input[2 * i];
        o[oddDelay + i] = input[2 * i + 1];
    }

    int i = 0;
    while (i < numSamples)
    {
        const int count = std::min (Width * vectorsPerStep, numSamples - i);
        const int done = pairSums<Width> (e + i, reach, down.pairTaps, output + i, count);
        for (int j = done; j < count; ++j)
            output[i + j] = pairSum (e + i, reach, down.pairTaps, j);
        i += count;
    }

    for (int j = 0; j < numSamples; ++j)
        output[j] += o[j] * down.centreTap;

    std::memmove (e, e + numSamples, static_cast<size_t> (reach) * sizeof (float));
    std::memmove (o, o + numSamples, static_cast<size_t> (oddDelay) * sizeof (float));
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__ ((target ("avx"))) void HalfBandOversampler::upsampleChannelWide (ChannelState& state, const float* input,
                                                                               float* output, int numSamples) noexcept
{
    upsampleChannel<8> (state, input, output, numSamples);
}

__attribute__ ((target ("avx"))) void HalfBandOversampler::downsampleChannelWide (ChannelState& state, const float* input,
                                                                                 float* output, int numSamples) noexcept
{
    downsampleChannel<8> (state, input, output, numSamples);
}
#endif

void HalfBandOversampler::resample (bool upward, ChannelState& state, const float* input, float* output, int numSamples) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (wide)
        return upward ? upsampleChannelWide (state, input, output, numSamples)
                      : downsampleChannelWide (state, input, output, numSamples);
#endif
    return upward ? upsampleChannel<4> (state, input, output, numSamples) : downsampleChannel<4> (state, input, output, numSamples);
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& inputBlock) noexcept
{
    if (! ready)
        return {};

    const int numSamples = std::min (static_cast<int> (inputBlock.getNumSamples()), capacity);
    for (size_t c = 0; c < std::min (inputBlock.getNumChannels(), numChannels); ++c)
        resample (true, channels[c], inputBlock.getChannelPointer (c), buffer.getWritePointer (static_cast<int> (c)), numSamples);

    return juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, static_cast<size_t> (numSamples) * 2);
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& outputBlock) noexcept
{
    if (! ready)
        return;

    const int numSamples = std::min (static_cast<int> (outputBlock.getNumSamples()), capacity);
    for (size_t c = 0; c < std::min (outputBlock.getNumChannels(), numChannels); ++c)
        resample (false, channels[c], buffer.getReadPointer (static_cast<int> (c)), outputBlock.getChannelPointer (c), numSamples);
}
