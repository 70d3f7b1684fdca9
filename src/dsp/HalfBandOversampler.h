#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// Two-times oversampling with JUCE's half-band equiripple FIR filters, in the form of
// juce::dsp::Oversampling<float> (numChannels, 1, filterHalfBandFIREquiripple, maximum quality,
// no integer latency): the same coefficients, the same latency and, sample for sample, the same
// bits. JUCE shifts a state array every sample and sums each output tap by tap; this form keeps
// each channel's recent input in a history and computes several consecutive outputs at once,
// each output still summing its taps in JUCE's order, one rounding at a time.
class HalfBandOversampler
{
public:
    explicit HalfBandOversampler (size_t numChannels);

    // Makes room for blocks of up to this many host samples and resets.
    void initProcessing (size_t maximumNumberOfSamplesBeforeOversampling);

    // Clears the filter states and the oversampled buffer.
    void reset() noexcept;

    // Host-rate samples, fractional: half the up and down filters' orders, at the host rate.
    float getLatencyInSamples() const noexcept { return latency; }

    // Upsamples the block's channels into the internal buffer and returns that buffer, twice as
    // long, with all of its channels (a one-channel block leaves the others as they were).
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& inputBlock) noexcept;

    // Downsamples the internal buffer into the block's channels.
    void processSamplesDown (juce::dsp::AudioBlock<float>& outputBlock) noexcept;

    // Vector width in use: eight lanes where the processor has AVX (the default), else four.
    // Both give the same results; tests use this to run the narrow one too.
    static bool wideSupported() noexcept;
    void setWide (bool useWide) noexcept { wide = useWide && wideSupported(); }

private:
    // One half-band filter: the taps of its even coefficients, paired around the centre, and
    // the centre coefficient.
    struct HalfBand
    {
        std::vector<float> pairTaps; // fir[0], fir[2], ... below the centre
        float centreTap = 0.0f;
        int order = 0;
        int reach = 0; // (order) / 2: the oldest input an output reads, in input steps

        explicit HalfBand (const juce::dsp::FIR::Coefficients<float>& coefficients);
    };

    struct ChannelState
    {
        std::vector<float> upHistory;   // doubled input: reach old values, then the block
        std::vector<float> evenHistory; // even oversampled samples for the downsampler
        std::vector<float> oddHistory;  // odd oversampled samples, delayed for the centre tap
    };

    // Always inlined, so that the wide instances get wide code.
    template <int Width>
    [[gnu::always_inline]] inline void upsampleChannel (ChannelState& state, const float* input, float* output, int numSamples) noexcept;
    template <int Width>
    [[gnu::always_inline]] inline void downsampleChannel (ChannelState& state, const float* input, float* output, int numSamples) noexcept;
    // One channel up or down, at the width in use.
    void resample (bool upward, ChannelState& state, const float* input, float* output, int numSamples) noexcept;
#if defined(__x86_64__) || defined(__i386__)
    __attribute__ ((target ("avx"))) void upsampleChannelWide (ChannelState&, const float*, float*, int) noexcept;
    __attribute__ ((target ("avx"))) void downsampleChannelWide (ChannelState&, const float*, float*, int) noexcept;
#endif

    size_t numChannels;
    HalfBand up, down;
    int oddDelay = 0; // the downsampler's centre tap reads the odd sample of this many steps ago
    float latency = 0.0f;
    bool ready = false;
    bool wide = false;
    int capacity = 0;
    juce::AudioBuffer<float> buffer;
    std::vector<ChannelState> channels;
};
