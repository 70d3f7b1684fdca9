// Real-time factor of processBlock: seconds of audio processed per CPU second, on one core.
// Run by hand: cmake -DLUSTRINE_BUILD_BENCH=ON, build lustrine-bench, run it.
#include "TestHelpers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// The x_realtime counters use these to turn iteration counts into seconds of audio.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// The values are the benchmark arguments 0 to 4, in the order the ArgName lists them, so
// reordering the enum changes what each argument measures.
enum class Setting { defaults, loud, loudHQ, loudMono, silentTail };

// Offset is a sample position, so calls at offsets n·blockSize continue each sine without a jump;
// channel c's low tone is 110 + 55c Hz, which is 110 Hz on the left and 165 Hz on the right.
void fillMusic (juce::AudioBuffer<float>& b, int offset)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const double t = (offset + i) / rate;
            b.setSample (c, i, (float) (0.35 * std::sin (2.0 * 3.141592653589793 * (110.0 + 55.0 * c) * t)
                                        + 0.2 * std::sin (2.0 * 3.141592653589793 * 1870.0 * t)
                                        + 0.1 * std::sin (2.0 * 3.141592653589793 * 7300.0 * t)));
        }
}

void processBlockRealtimeFactor (benchmark::State& state)
{
    const auto setting = static_cast<Setting> (state.range (0));
    // Only loudMono gets a one-channel processor and one-channel buffers.
    const bool stereo = setting != Setting::loudMono;
    auto p = testing_helpers::makePrepared (rate, blockSize, stereo);

    // Every setting except defaults uses the loud settings; loudHQ also turns HQ on.
    if (setting != Setting::defaults)
        testing_helpers::setLoudSettings (*p);
    if (setting == Setting::loudHQ)
        p->parameter (ParameterTable::hq).setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> music (stereo ? 2 : 1, blockSize), buffer (stereo ? 2 : 1, blockSize);
    juce::MidiBuffer midi;

    // Warm up: ramps settle, HQ switches, and the silent tail starts after real signal.
    for (int n = 0; n < 200; ++n)
    {
        // The offset advances, so the 200 warm-up blocks, about 2.13 s at 48 kHz, are one
        // continuous signal.
        fillMusic (buffer, n * blockSize);
        p->processBlock (buffer, midi);
    }
    // Filled once, so every timed block gets the same input; the copy into buffer happens inside
    // the timed loop, so its cost is measured too.
    fillMusic (music, 0);

    for (auto _ : state)
    {
        if (setting == Setting::silentTail)
            buffer.clear();
        else
            buffer.makeCopyOf (music, true);
        p->processBlock (buffer, midi);
        // Reading one output sample keeps the processing from being optimised away.
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    // kIsRate divides the seconds of audio by the measured time, giving seconds of audio per
    // second.
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / rate,
                                                       benchmark::Counter::kIsRate);
}

// The exciter alone, six bands at +12 dB: the fast path as chosen for this processor, the plain
// per-sample path, and the fast path with two-lane vectors.
void exciterRealtimeFactor (benchmark::State& state)
{
    // Argument 0 runs process, 1 runs processReference, and 2 runs process after setWideLanes
    // (false).
    const bool plain = state.range (0) == 1;
    HarmonicExciter exciter;
    exciter.prepare (rate);
    if (state.range (0) == 2)
        exciter.setWideLanes (false);
    for (int b = 0; b < HarmonicExciter::numBands; ++b)
    {
        // The table alternates frequency and gain entries per band, so band b's frequency default
        // sits at lowFreq + 2b.
        exciter.setBandFrequency (b, ParameterTable::parameters[ParameterTable::lowFreq + 2 * b].defaultValue);
        exciter.setBandGain (b, juce::Decibels::decibelsToGain (12.0f));
    }

    juce::AudioBuffer<float> music (2, blockSize), buffer (2, blockSize);
    fillMusic (music, 0);
    for (int n = 0; n < 10; ++n)
        exciter.process (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (music, true);
        if (plain)
            exciter.processReference (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        else
            exciter.process (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / rate,
                                                       benchmark::Counter::kIsRate);
}
// The shaper's C library functions over blocks of values the shaper meets, in each form this
// processor runs: nanoseconds per value.
void shaperMathCost (benchmark::State& state)
{
    const auto form = static_cast<ShaperMath::Form> (state.range (0));
    const int function = (int) state.range (1);
    // Forms this CPU cannot run are reported as errors instead of being timed.
    if (! ShaperMath::canRun (form))
    {
        state.SkipWithError ("this processor cannot run the form");
        return;
    }

    constexpr int n = 768;
    std::vector<float> in (n), out (n);
    juce::Random random (3);
    for (auto& v : in)
    {
        // Values fall in [0.008, 0.808); negativeShape gets them negated, and the fixed seed makes
        // the values the same on every run.
        const float y = (random.nextFloat() + 0.01f) * 0.8f;
        v = function == 1 ? -y : y;
    }

    for (auto _ : state)
    {
        if (function == 0)
            ShaperMath::tanhBlock (form, in.data(), out.data(), n);
        else if (function == 1)
            ShaperMath::negativeShapeBlock (form, in.data(), out.data(), n);
        else
            ShaperMath::innerPowerBlock (form, in.data(), out.data(), n);
        benchmark::DoNotOptimize (out[0]);
    }
    // Inverting the rate of values per second gives the time per value; each iteration covers 768
    // values.
    state.counters["ns_per_value"] = benchmark::Counter ((double) state.iterations() * n,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// Runs all 12 combinations of form and function.
BENCHMARK (shaperMathCost)
    ->ArgNames ({ "form(library=0,sse2=1,avx2=2,avx512=3)", "function(tanh=0,negativeShape=1,innerPower=2)" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1, 2 } });
// Runs the five settings.
BENCHMARK (processBlockRealtimeFactor)
    ->ArgName ("defaults=0,loud=1,loudHQ=2,loudMono=3,silentTail=4")
    ->DenseRange (0, 4);
BENCHMARK (exciterRealtimeFactor)->ArgName ("fast=0,plain=1,narrow=2")->DenseRange (0, 2);

BENCHMARK_MAIN();
