/*
 * Wraps one libebur128 state per signal. add() turns JUCE's per-channel buffers into interleaved
 * frames in a reused scratch vector. addInterleaved() feeds them in pieces that end on 100 ms
 * boundaries, reads the short-term loudness at each boundary and keeps its maximum. figures()
 * reads the integrated loudness, the range and the peaks from the state, and integratedLufsOf()
 * gates several states together as one programme.
 */
#include "LoudnessMeter.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double noValue = -std::numeric_limits<double>::infinity();

double toDecibels (double linear)
{
    // Peaks from the library are not negative, so only a zero peak, from digital silence, gives
    // minus infinity.
    return linear > 0.0 ? 20.0 * std::log10 (linear) : noValue;
}
} // namespace

// The library takes an integer rate, hence lround. At 48 kHz a short-term step is 4800 frames, and
// at 44.1 kHz it is 4410.
LoudnessMeter::LoudnessMeter (int channels, double sampleRate)
    : state (ebur128_init ((unsigned int) channels, (unsigned long) std::lround (sampleRate),
                           EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK)),
      numChannels (channels),
      // EBU Tech 3341 asks for the short-term value at least ten times a second.
      framesPerShortTermStep (juce::jmax (1, (int) std::lround (sampleRate / 10.0))),
      maxShortTerm (noValue)
{
    jassert (state != nullptr);
    if (channels == 1)
        ebur128_set_channel (state.get(), 0, EBUR128_DUAL_MONO);
}

void LoudnessMeter::add (const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    // Precondition: audio has at least numChannels channels and holds startSample + numSamples
    // samples. The scratch vector keeps its capacity between calls.
    interleaved.resize ((size_t) (numSamples * numChannels));
    for (int c = 0; c < numChannels; ++c)
    {
        const float* source = audio.getReadPointer (c, startSample);
        for (int i = 0; i < numSamples; ++i)
            interleaved[(size_t) (i * numChannels + c)] = source[i];
    }
    addInterleaved (interleaved.data(), numSamples);
}

void LoudnessMeter::addInterleaved (const float* frames, int numFrames)
{
    // Fed in 100 ms steps so that the short-term loudness is read at every step boundary.
    while (numFrames > 0)
    {
        // A piece stops at the next boundary. With 3000 frames into a 4800-frame step, a
        // 4096-frame block goes in as 1800 frames, then a reading, then 2296 frames.
        const int count = juce::jmin (numFrames, framesPerShortTermStep - framesIntoStep);
        ebur128_add_frames_float (state.get(), frames, (size_t) count);
        // The pointer moves by frames times channels because the data is interleaved.
        frames += count * numChannels;
        numFrames -= count;
        framesIntoStep += count;

        if (framesIntoStep == framesPerShortTermStep)
        {
            framesIntoStep = 0;
            double shortTerm = noValue;
            // A failed reading leaves the maximum as it was, and a reading of minus infinity never
            // raises it.
            if (ebur128_loudness_shortterm (state.get(), &shortTerm) == EBUR128_SUCCESS)
                maxShortTerm = juce::jmax (maxShortTerm, shortTerm);
        }
    }
}

// The peak function is passed in so the sample peak and the true peak share this loop. A channel
// whose query fails is skipped, and the largest linear peak is converted once.
double LoudnessMeter::maxPeakDb (int (*peakOf) (ebur128_state*, unsigned int, double*)) const
{
    double peak = 0.0;
    for (int c = 0; c < numChannels; ++c)
    {
        double channelPeak = 0.0;
        if (peakOf (state.get(), (unsigned int) c, &channelPeak) == EBUR128_SUCCESS)
            peak = juce::jmax (peak, channelPeak);
    }
    return toDecibels (peak);
}

LoudnessFigures LoudnessMeter::figures() const
{
    LoudnessFigures result { noValue, noValue, maxShortTerm, maxPeakDb (ebur128_sample_peak), maxPeakDb (ebur128_true_peak) };

    double integrated = noValue;
    // The range is asked for only when the integrated loudness is finite, so a signal below the
    // gate keeps minus infinity for both.
    if (ebur128_loudness_global (state.get(), &integrated) == EBUR128_SUCCESS && std::isfinite (integrated))
    {
        result.integratedLufs = integrated;
        // A range needs loudness above the gate; for none the library answers 0 LU, which would
        // read as a perfectly flat signal.
        double range = 0.0;
        if (ebur128_loudness_range (state.get(), &range) == EBUR128_SUCCESS)
            result.loudnessRangeLu = range;
    }
    return result;
}

// The states are only borrowed: the meters must outlive this call. An empty list gives minus
// infinity.
double LoudnessMeter::integratedLufsOf (const std::vector<const LoudnessMeter*>& meters)
{
    std::vector<ebur128_state*> states;
    for (const auto* meter : meters)
        states.push_back (meter->state.get());

    double integrated = noValue;
    if (states.empty() || ebur128_loudness_global_multiple (states.data(), states.size(), &integrated) != EBUR128_SUCCESS
        || ! std::isfinite (integrated))
        return noValue;
    return integrated;
}
