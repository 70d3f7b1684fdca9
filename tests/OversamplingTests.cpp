/*
 * Checks that HalfBandOversampler reproduces juce::dsp::Oversampling bit for bit, with the
 * reference set to one 2x stage of equiripple half-band FIR, maximum quality and fractional
 * latency. Each test builds a reference and an own oversampler with the same channel count and
 * prepares both with the same maximum block size. It then feeds identical copies of a signal
 * through processSamplesUp, an identical tanh shaping of the high-rate block, and
 * processSamplesDown. Every high-rate and host-rate sample is compared by bit pattern. The cases
 * cover latency, the wide and narrow paths, odd block patterns including empty blocks, and reset
 * and re-preparation between runs.
 */
#include "dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
using JuceOversampling = juce::dsp::Oversampling<float>;

// Factor 1 means one doubling stage; true asks for the maximum-quality filter and false leaves the
// latency fractional, the configuration the own oversampler is compared against.
std::unique_ptr<JuceOversampling> makeJuce (size_t channels)
{
    return std::make_unique<JuceOversampling> (channels, 1, JuceOversampling::filterHalfBandFIREquiripple, true, false);
}

// Compares representations rather than values, so 0.0 and -0.0 count as different and a NaN
// matches a NaN with the same bits; == would hide a sign flip on silence and would always fail on
// NaN.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

// A signal of `length` samples per channel: noise of every level, loud bursts, exact silence.
juce::AudioBuffer<float> makeSignal (int channels, int length, juce::Random& random)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            // The signal cycles through four 3000-sample sections: full-scale noise, noise eight
            // times over full scale, exact zeros, and noise scaled to 1e-30; for example sample
            // 7500 falls in section 2 and is exactly 0.
            const int section = (i / 3000) % 4;
            const float noise = random.nextFloat() * 2.0f - 1.0f;
            b.setSample (c, i, section == 0 ? noise : section == 1 ? 8.0f * noise : section == 2 ? 0.0f : 1.0e-30f * noise);
        }
    return b;
}

// Runs a signal through both oversamplers in blocks of the given lengths, with the same shaping
// at the high rate in between, and compares the high-rate and the host-rate samples bit for bit.
void expectSameOnBlocks (JuceOversampling& reference, HalfBandOversampler& ours, const juce::AudioBuffer<float>& signal,
                         int blockChannels, const std::vector<int>& blockLengths)
{
    // Separate copies for the reference and the own oversampler, since processSamplesDown writes
    // its result back into the block in place.
    juce::AudioBuffer<float> a (signal), b (signal);
    int pos = 0;
    // Block lengths repeat the pattern cyclically through n, so with { 17, 0, 512 } the fourth
    // block is 17 again; a zero entry gives an empty block that moves pos by nothing.
    for (size_t n = 0; pos < signal.getNumSamples(); ++n)
    {
        // The last block is cut to what remains, e.g. 20000 samples in blocks of 512 end with
        // 20000 - 39 * 512 = 32 samples.
        const int length = std::min (blockLengths[n % blockLengths.size()], signal.getNumSamples() - pos);
        // Views of the first blockChannels channels starting at pos, so consecutive blocks walk
        // through the same buffers.
        juce::dsp::AudioBlock<float> blockA (a.getArrayOfWritePointers(), (size_t) blockChannels, (size_t) pos, (size_t) length);
        juce::dsp::AudioBlock<float> blockB (b.getArrayOfWritePointers(), (size_t) blockChannels, (size_t) pos, (size_t) length);

        auto highA = reference.processSamplesUp (blockA);
        auto highB = ours.processSamplesUp (blockB);
        // An ASSERT in this void helper only returns from the helper; callers check
        // HasFatalFailure to stop.
        ASSERT_EQ (highA.getNumSamples(), highB.getNumSamples());
        ASSERT_EQ (highA.getNumChannels(), highB.getNumChannels());
        for (size_t c = 0; c < (size_t) blockChannels; ++c)
            for (size_t i = 0; i < highA.getNumSamples(); ++i)
            {
                ASSERT_TRUE (sameBits (highA.getSample ((int) c, (int) i), highB.getSample ((int) c, (int) i)))
                    << "upsampled channel " << c << " sample " << i << " of the block at " << pos;
                // The shaped value is taken from the reference and written into both high-rate
                // blocks, so any later difference comes from the down path alone, and the
                // downsampler gets content that tanh has made non-linear.
                const float shaped = std::tanh (highA.getSample ((int) c, (int) i));
                highA.setSample ((int) c, (int) i, shaped);
                highB.setSample ((int) c, (int) i, shaped);
            }

        reference.processSamplesDown (blockA);
        ours.processSamplesDown (blockB);
        // Only the host-rate samples of this block, pos to pos + length, are compared; earlier
        // blocks were checked on their own turn.
        for (int c = 0; c < blockChannels; ++c)
            for (int i = pos; i < pos + length; ++i)
                ASSERT_TRUE (sameBits (a.getSample (c, i), b.getSample (c, i))) << "channel " << c << " sample " << i;
        pos += length;
    }
}
} // namespace

TEST (HalfBandOversamplerTest, LatencyAndFiltersAreJucesOwn)
{
    // Latency must agree for both channel counts without any preparation.
    for (size_t channels : { 1u, 2u })
    {
        auto reference = makeJuce (channels);
        HalfBandOversampler ours (channels);
        EXPECT_EQ (ours.getLatencyInSamples(), reference->getLatencyInSamples());
    }
}

TEST (HalfBandOversamplerTest, GivesJucesBitsForEveryChannelCountAndBlockPattern)
{
    juce::Random random (77);
    const std::vector<std::vector<int>> patterns = { { 512 }, { 1 }, { 17, 0, 512, 3, 255, 64, 1, 100 }, { 7 } };

    for (bool wide : { true, false })
    {
        // The wide path runs only where the build reports it supported; the narrow path always
        // runs.
        if (wide && ! HalfBandOversampler::wideSupported())
            continue;

        // Block channel counts go up to the oversampler's own, so a two-channel oversampler is
        // also fed single-channel blocks.
        for (size_t oversamplerChannels : { 1u, 2u })
            for (int blockChannels = 1; blockChannels <= (int) oversamplerChannels; ++blockChannels)
                for (const auto& pattern : patterns)
                {
                    SCOPED_TRACE (testing::Message() << (wide ? "wide, " : "narrow, ") << oversamplerChannels << " channels, blocks of "
                                                     << blockChannels << ", pattern starting " << pattern[0]);
                    auto reference = makeJuce (oversamplerChannels);
                    HalfBandOversampler ours (oversamplerChannels);
                    ours.setWide (wide);
                    reference->initProcessing (512);
                    ours.initProcessing (512);

                    const auto signal = makeSignal (blockChannels, 20000, random);
                    expectSameOnBlocks (*reference, ours, signal, blockChannels, pattern);
                    // HasFatalFailure sees ASSERT failures raised inside expectSameOnBlocks;
                    // returning keeps further combinations from burying the first mismatch.
                    if (HasFatalFailure())
                        return;
                }
    }
}

TEST (HalfBandOversamplerTest, ResetAndNewPreparationsClearLikeJuces)
{
    juce::Random random (78);
    auto reference = makeJuce (2);
    HalfBandOversampler ours (2);

    ours.reset(); // before any preparation, as a host may call it: nothing to clear yet
    reference->reset();

    // The maximum shrinks, then grows, so initProcessing is exercised both ways; each round uses
    // blocks of the full maximum, a third of it and single samples (64 gives 64, 21, 1), once
    // after preparation and once after reset.
    for (int maximum : { 256, 64, 1024 })
    {
        reference->initProcessing ((size_t) maximum);
        ours.initProcessing ((size_t) maximum);
        const std::vector<int> lengths = { maximum, maximum / 3, 1 };
        expectSameOnBlocks (*reference, ours, makeSignal (2, 5000, random), 2, lengths);
        ASSERT_FALSE (HasFatalFailure());

        reference->reset();
        ours.reset();
        expectSameOnBlocks (*reference, ours, makeSignal (2, 3000, random), 2, lengths);
        ASSERT_FALSE (HasFatalFailure());
    }
}
