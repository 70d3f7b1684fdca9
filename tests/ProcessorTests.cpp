/*
 * Exercises the processor end to end through processBlock: what it declares to hosts, which bus
 * layouts it accepts, the dry path at Blend 0 with and without HQ, smoothers across prepares, the
 * HQ switch, the output ceiling under HQ, state restored before the first prepare, mono handling,
 * bypass, and empty or oversized blocks. Helpers from TestHelpers make prepared processors and
 * test signals and run buffers in blocks. Several tests rebuild the chain from its DSP parts
 * (HarmonicExciter, MaximizerStage, OnePoleSmoother) or from a reference oversampler and require
 * the processor's output to match sample for sample.
 */
#include "TestHelpers.h"

#include "dsp/HarmonicExciter.h"
#include "dsp/MaximizerStage.h"
#include "dsp/OnePoleSmoother.h"

#include <gtest/gtest.h>

using namespace ParameterTable;
using namespace testing_helpers;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// One main input and one main output bus, the shape checkBusesLayoutSupported is asked about.
juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// Exact float equality on one channel; the ASSERT stops at the first differing sample so the
// message names it.
void expectBuffersEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (channel, i), b.getSample (channel, i)) << "sample " << i;
}
} // namespace

TEST (Processor, DeclaresItselfToHosts)
{
    LustroAudioProcessor p (testing_helpers::testDocumentsRoot());
    EXPECT_EQ (p.getName(), "Lustrine");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "Default") << "VST3 hosts and validators need a named program";
    // An out-of-range program index is ignored, and the single program stays current.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    // No latency is reported while HQ is off, the state a fresh processor starts in.
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
}

TEST (Processor, LayoutNegotiation)
{
    using S = juce::AudioChannelSet;
    // Accepted: stereo or mono in with an equal output, and mono in with stereo out as the only
    // widening; refused: narrowing, a disabled input, and surround or LCR on either side.
    const struct { S in, out; bool accepted; } cases[] = {
        { S::stereo(), S::stereo(), true },
        { S::mono(), S::mono(), true },
        { S::mono(), S::stereo(), true },
        { S::stereo(), S::mono(), false },
        { S::disabled(), S::stereo(), false },
        { S::create5point1(), S::create5point1(), false },
        { S::stereo(), S::createLCR(), false },
        { S::createLCR(), S::stereo(), false },
    };

    LustroAudioProcessor p (testing_helpers::testDocumentsRoot());
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (Processor, BlendZeroGivesTheInputExactlyWithHQOff)
{
    auto p = makePrepared (rate, blockSize);
    // Loud settings would make any leak of the wet path show; at Blend 0 none may reach the
    // output, down to the bit.
    setLoudSettings (*p);
    setParameter (*p, blend, 0.0f);

    const auto input = makeSignal (2, 4 * blockSize, rate);
    auto output = input;
    processInBlocks (*p, output, blockSize);

    expectBuffersEqual (input, output, 0);
    expectBuffersEqual (input, output, 1);
}

TEST (Processor, BlendZeroWithHQDelaysTheInputByLatencyPlusOneInterpolated)
{
    auto p = makePrepared (rate, blockSize);
    setParameter (*p, hq, 1.0f);
    setParameter (*p, blend, 0.0f);

    const auto input = makeSignal (2, 4 * blockSize, rate);
    auto output = input;
    processInBlocks (*p, output, blockSize);

    ASSERT_TRUE (p->isHQActive());
    EXPECT_EQ (p->getLatencySamples(), 49);

    // The dry taps of delay d are k - 1 and k with k = trunc(i - d): an integer d delays by d + 1.
    juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    // The reference oversampler's latency is fractional, since integer latency is off in its
    // construction.
    const float d = reference.getLatencyInSamples();
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // position is the delayed read point on the input; below 1 the lower tap would fall
            // before the first sample, so the expected output is silence.
            const float position = static_cast<float> (i) - d;
            float expected = 0.0f;
            if (position >= 1.0f)
            {
                // Example with a delay of 10.25 at i = 100: position 89.75, k = 89, f = 0.75,
                // expected 0.25 * in[88] + 0.75 * in[89], centred on 88.75, a delay of 11.25, that
                // is d + 1.
                const int k = static_cast<int> (position);
                const float f = position - static_cast<float> (k);
                expected = (1.0f - f) * input.getSample (c, k - 1) + f * input.getSample (c, k);
            }
            // A small tolerance rather than exact equality, since the interpolation arithmetic
            // here need not match the processor's operation for operation.
            ASSERT_NEAR (output.getSample (c, i), expected, 1.0e-6f) << "channel " << c << " sample " << i;
        }
    }
}

TEST (Processor, SmoothersGlideFromZeroAfterEveryPrepare)
{
    auto p = makePrepared (rate, blockSize);
    // A freshly prepared processor starts every smoother's output at 0, not at its target.
    EXPECT_EQ (p->getBlendSmoother().y, 0.0f);
    EXPECT_EQ (p->getDryGainSmoother (0).y, 0.0f);

    auto buffer = makeSignal (2, blockSize, rate);
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);
    // One 512-sample block at 48 kHz already takes the glides past 0.99, so the ramp is short
    // against a block.
    EXPECT_GT (p->getBlendSmoother().y, 0.99f);
    EXPECT_GT (p->getDryGainSmoother (1).y, 0.99f);

    // A settled single-precision one-pole stays a hair below its target.
    for (int i = 0; i < 20; ++i)
        p->processBlock (buffer, midi);
    EXPECT_NEAR (p->getBlendSmoother().y, 0.99999774f, 2.0e-7f);

    // Preparing again at another rate puts the outputs back to 0, so playback starts with a new
    // glide.
    p->prepareToPlay (44100.0, blockSize);
    EXPECT_EQ (p->getBlendSmoother().y, 0.0f);
    EXPECT_EQ (p->getDryGainSmoother (0).y, 0.0f);
    EXPECT_EQ (p->getBlendSmoother().target, 1.0f) << "targets survive the prepare";
}

TEST (Processor, HQSwitchReportsLatencyInTheSameBlockAndKeepsSettings)
{
    auto p = makePrepared (rate, blockSize);
    setReal (*p, drive, 50.0f);
    setReal (*p, push, 100.0f);
    setReal (*p, output, -6.0f);
    setReal (*p, lowGain, 6.0f);

    auto buffer = makeSignal (2, blockSize, rate);
    juce::MidiBuffer midi;

    // HQ is switched through the parameter and takes effect inside the next processBlock, which
    // has to report the new latency and doubled rate before it returns.
    setParameter (*p, hq, 1.0f);
    p->processBlock (buffer, midi);
    EXPECT_EQ (p->getLatencySamples(), 49);
    EXPECT_EQ (p->getProcessingRate(), 2.0 * rate);

    // The stages rebuilt for the new rate still hold the earlier settings: Drive 50 % as 1.5, Push
    // 100 % as 10^-1.5, Output -6 dB as 10^-0.3 and the low band's +6 dB as 10^0.3 on ramp 0.
    const auto& m = p->getMaximizer();
    EXPECT_EQ (m.driveSmoother.target, 1.5f);
    EXPECT_NEAR (m.pushSmoother.target, std::pow (10.0f, -1.5f), 1.0e-7f);
    EXPECT_NEAR (m.outputSmoother.target, std::pow (10.0f, -0.3f), 1.0e-6f);
    EXPECT_NEAR (p->getExciter().gainRamp (0).getTargetValue(), std::pow (10.0f, 0.3f), 1.0e-5f);

    // Switching back drops the latency to 0 and the rate to the host's within the same block, and
    // settings survive this direction too.
    setParameter (*p, hq, 0.0f);
    p->processBlock (buffer, midi);
    EXPECT_EQ (p->getLatencySamples(), 0);
    EXPECT_EQ (p->getProcessingRate(), rate);
    EXPECT_EQ (m.driveSmoother.target, 1.5f);
}

// The limiter holds the Output level at the doubled rate; the down-sampling filter must not ring
// over it. Hot, bright settings overshot by several dB before the level was held at the host rate.
TEST (Processor, HQOutputNeverExceedsTheOutputLevel)
{
    // Two stereo cases and one mono case; the block sizes of 100 and 333 do not divide the signal
    // evenly.
    struct Case { bool stereo; float outputDb; int block; float bandGainDb; } cases[] = {
        { true, -0.1f, 512, 18.0f }, { true, -6.0f, 100, 12.0f }, { false, -0.1f, 333, 18.0f },
    };

    for (const auto& c : cases)
    {
        auto p = makePrepared (rate, c.block, c.stereo);
        setLoudSettings (*p, c.bandGainDb);
        setReal (*p, output, c.outputDb);
        setParameter (*p, hq, 1.0f);

        const int channels = c.stereo ? 2 : 1;
        auto buffer = makeSignal (channels, 48000, rate);
        // Raising the test signal by 1.3 drives the limiter harder.
        buffer.applyGain (1.3f);
        processInBlocks (*p, buffer, c.block);

        // After the Blend's glide from the dry input at the start has settled.
        const auto& outputParameter = p->parameter (output);
        // The ceiling comes from the parameter's own range and value, so it follows whatever
        // setReal stored; -0.1 dB gives about 0.98855.
        const float ceiling = juce::Decibels::decibelsToGain (outputParameter.getRange().convertFrom0to1 (outputParameter.getValue()));
        float peak = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            peak = juce::jmax (peak, buffer.getMagnitude (ch, 4800, buffer.getNumSamples() - 4800));
        // The Blend's glide to 100 % settles a hair short of it in single precision, leaving a
        // trace of the dry input (about 1e-6); the overshoot held off here was several dB.
        EXPECT_LE (peak, ceiling * 1.00001f) << (c.stereo ? "stereo" : "mono") << ", Output " << c.outputDb << " dB";
        // A peak well under the ceiling would mean the limiter never worked, and the upper bound
        // would prove nothing.
        EXPECT_GT (peak, ceiling * 0.9f) << "the settings drive the limiter";
    }
}

TEST (Processor, FirstPrepareWithRestoredHQRunsAtTwiceTheRate)
{
    LustroAudioProcessor source (testing_helpers::testDocumentsRoot());
    setParameter (source, hq, 1.0f);
    juce::MemoryBlock state;
    // The saved state carries HQ on, taken from a processor that was never prepared.
    source.getStateInformation (state);

    LustroAudioProcessor p (testing_helpers::testDocumentsRoot());
    p.setStateInformation (state.getData(), (int) state.getSize());
    // The restore comes before the first prepare, so HQ has to be in force from that prepare
    // rather than from the first block.
    p.prepareToPlay (rate, blockSize);

    EXPECT_TRUE (p.isHQActive());
    EXPECT_EQ (p.getProcessingRate(), 2.0 * rate);
    EXPECT_EQ (p.parameter (hq).getValue(), 1.0f) << "the restored value is pushed, not the default";
}

// A host opening a project restores the state before the first prepare: every band that is on
// sounds at its restored gain from the first sample, with no ramp in from silence. The expected
// output is the chain written out sample by sample in that order: the restored gains reach the
// band ramps at once, the prepare restarts them there, and the values pushed after it keep them.
TEST (Processor, StateRestoredBeforeTheFirstPrepareSoundsFromTheFirstSample)
{
    LustroAudioProcessor source (testDocumentsRoot());
    setLoudSettings (source);
    setReal (source, lowFreq, 90.0f);
    setReal (source, dryGain, -6.0f);
    setReal (source, blend, 80.0f);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    LustroAudioProcessor p (testDocumentsRoot());
    p.setStateInformation (state.getData(), (int) state.getSize());
    p.prepareToPlay (rate, blockSize);

    const auto& values = p.getDspHandOver();
    // The gains are set before prepare and again after it, mirroring restore-then-prepare; without
    // the first loop the reference would ramp in from its initial gains and the exact comparison
    // would fail at once.
    HarmonicExciter exciter;
    for (int b = 0; b < HarmonicExciter::numBands; ++b)
        exciter.setBandGain (b, values.latest (DspHandOver::firstBandGain + b));
    exciter.prepare (rate);
    MaximizerStage maximizer;
    maximizer.prepare (rate);
    for (int b = 0; b < HarmonicExciter::numBands; ++b)
    {
        exciter.setBandFrequency (b, values.latest (DspHandOver::firstBandFreq + b));
        exciter.setBandGain (b, values.latest (DspHandOver::firstBandGain + b));
    }
    maximizer.driveSmoother.target = values.latest (DspHandOver::drive);
    maximizer.pushSmoother.target = values.latest (DspHandOver::push);
    maximizer.outputSmoother.target = values.latest (DspHandOver::output);
    // Dry gains and blend use the coefficient derived for the rate and start from 0 output, as the
    // processor's own smoothers do after a prepare.
    OnePoleSmoother dryGain[2], blendAmount;
    for (auto* s : { &dryGain[0], &dryGain[1], &blendAmount })
        s->prepare (OnePoleSmoother::coefficientForRate (rate));
    dryGain[0].target = dryGain[1].target = values.latest (DspHandOver::dryGain);
    blendAmount.target = values.latest (DspHandOver::blend);

    // The first block is far shorter than the 10 ms (480-sample) ramp.
    const auto input = makeSignal (2, 1024, rate);
    auto output = input;
    juce::MidiBuffer midi;
    // The increment moves start before computing the next length, giving blocks of 64, 128, 256,
    // 512 and a last 64 that ends at 1024.
    for (int start = 0, length = 64; start < 1024; start += length, length = juce::jmin (length * 2, 1024 - start))
    {
        // piece wraps output's memory from start, so the processor writes into output in place.
        juce::AudioBuffer<float> piece (output.getArrayOfWritePointers(), 2, start, length);
        p.processBlock (piece, midi);
    }

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        // Per sample: dry gain, exciter, maximizer, then a crossfade with the untouched input;
        // ASSERT_EQ holds only if the processor does the same float operations in the same order.
        float l = input.getSample (0, i) * dryGain[0].next();
        float r = input.getSample (1, i) * dryGain[1].next();
        exciter.processReference (&l, &r, 1);
        maximizer.process (&l, &r, 1);
        const float b = blendAmount.next();
        const float expectedL = input.getSample (0, i) * (1.0f - b) + l * b;
        const float expectedR = input.getSample (1, i) * (1.0f - b) + r * b;
        ASSERT_EQ (output.getSample (0, i), expectedL) << "left sample " << i;
        ASSERT_EQ (output.getSample (1, i), expectedR) << "right sample " << i;
    }
}

TEST (Processor, MonoEqualsTheLeftOfStereoWithSilentRight)
{
    for (bool hqOn : { false, true })
    {
        SCOPED_TRACE (hqOn ? "HQ on" : "HQ off");
        auto stereo = makePrepared (rate, blockSize, true);
        auto mono = makePrepared (rate, blockSize, false);
        for (auto* p : { stereo.get(), mono.get() })
        {
            setLoudSettings (*p);
            setParameter (*p, hq, hqOn ? 1.0f : 0.0f);
            setReal (*p, blend, 70.0f);
        }

        auto stereoBuffer = makeSignal (2, 3 * blockSize, rate);
        // With the right channel silent, the stereo processor's left output should equal what the
        // mono processor makes from the same left input.
        stereoBuffer.clear (1, 0, stereoBuffer.getNumSamples());
        juce::AudioBuffer<float> monoBuffer (1, stereoBuffer.getNumSamples());
        monoBuffer.copyFrom (0, 0, stereoBuffer, 0, 0, stereoBuffer.getNumSamples());

        processInBlocks (*stereo, stereoBuffer, blockSize);
        processInBlocks (*mono, monoBuffer, blockSize);
        expectBuffersEqual (stereoBuffer, monoBuffer, 0);
        // The input meters of channel 0 agree between the two processors.
        EXPECT_EQ (stereo->getInputLevel (0), mono->getInputLevel (0));
        EXPECT_EQ (mono->getInputLevel (1), mono->getInputLevel (0)) << "both sides of a mono meter follow channel 0";
    }
}

TEST (Processor, MonoToStereoSoundsTheSameOnBothSides)
{
    auto p = std::make_unique<LustroAudioProcessor> (testing_helpers::testDocumentsRoot());
    // Mono input with stereo output is one of the accepted layouts, so this must succeed.
    ASSERT_TRUE (p->setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    p->prepareToPlay (rate, blockSize);
    setLoudSettings (*p);
    setReal (*p, blend, 40.0f);

    auto buffer = makeSignal (2, 2 * blockSize, rate);
    // The right channel is cleared, so the two output sides can only agree sample for sample if
    // both come from the single input channel.
    buffer.clear (1, 0, buffer.getNumSamples());
    processInBlocks (*p, buffer, blockSize);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << "sample " << i;
}

TEST (Processor, BypassPassesTheInputUndelayedWithHQOn)
{
    auto p = makePrepared (rate, blockSize);
    setParameter (*p, hq, 1.0f);
    auto buffer = makeSignal (2, blockSize, rate);
    juce::MidiBuffer midi;
    // A first block switches HQ in, confirmed by the latency.
    p->processBlock (buffer, midi);
    ASSERT_EQ (p->getLatencySamples(), 49);

    // A different signal from the one processed above.
    const auto input = makeSignal (2, blockSize, rate, 99);
    auto bypassed = input;
    // With HQ active, the bypassed block still comes back unchanged and without the latency delay.
    p->processBlockBypassed (bypassed, midi);
    expectBuffersEqual (input, bypassed, 0);
    expectBuffersEqual (input, bypassed, 1);
}

TEST (Processor, EmptyBlocksAndOversizedBlocksWork)
{
    // The announced maximum is 64 samples, far below the 1000 sent later.
    auto p = makePrepared (rate, 64);
    setLoudSettings (*p);
    setParameter (*p, hq, 1.0f);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> empty (2, 0);
    // An empty block must pass without harm, and with HQ on it is also the block in which the
    // switch happens.
    p->processBlock (empty, midi);

    // A host that sends more than it announced gets the same samples as in announced pieces.
    auto twin = makePrepared (rate, 64);
    setLoudSettings (*twin);
    setParameter (*twin, hq, 1.0f);
    // The twin gets the same empty block, so both processors are in the same state before the
    // comparison.
    twin->processBlock (empty, midi);

    const auto input = makeSignal (2, 1000, rate);
    auto whole = input;
    // One call with 1000 samples, against the twin's 64-sample pieces of the same input.
    p->processBlock (whole, midi);
    auto pieces = input;
    processInBlocks (*twin, pieces, 64);

    expectBuffersEqual (whole, pieces, 0);
    expectBuffersEqual (whole, pieces, 1);
}
