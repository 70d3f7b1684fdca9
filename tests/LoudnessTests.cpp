#include "LoudnessMeter.h"
#include "LoudnessReport.h"
#include "PushSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
constexpr double pi = 3.141592653589793;

struct Tone
{
    double seconds;
    double peakDbfs; // -inf: silence
};

// Sines of the given frequency and phase, one level per stretch, on every channel.
juce::AudioBuffer<float> makeTones (int channels, double rate, double hz, std::initializer_list<Tone> stretches,
                                    double phaseRadians = 0.0)
{
    int length = 0;
    for (const auto& s : stretches)
        length += (int) std::lround (s.seconds * rate);

    juce::AudioBuffer<float> audio (channels, length);
    int i = 0;
    for (const auto& s : stretches)
    {
        const double amplitude = std::isfinite (s.peakDbfs) ? std::pow (10.0, s.peakDbfs / 20.0) : 0.0;
        for (const int end = i + (int) std::lround (s.seconds * rate); i < end; ++i)
            for (int c = 0; c < channels; ++c)
                audio.setSample (c, i, (float) (amplitude * std::sin (2.0 * pi * hz * i / rate + phaseRadians)));
    }
    return audio;
}

// Measured in blocks that share no boundary with the meter's 100 ms steps, as a render feeds it.
LoudnessFigures measure (const juce::AudioBuffer<float>& audio, double rate)
{
    LoudnessMeter meter (audio.getNumChannels(), rate);
    for (int start = 0; start < audio.getNumSamples(); start += 1001)
        meter.add (audio, start, juce::jmin (1001, audio.getNumSamples() - start));
    return meter.figures();
}

constexpr double silence = -HUGE_VAL;
} // namespace

TEST (Loudness, A1kHzSineAtMinus23dBFSMeasuresMinus23LUFS)
{
    // BS.1770: a full-scale 1 kHz sine in one channel reads -3.01 LUFS; two channels add 3.01 dB.
    // A mono file is heard on both loudspeakers, so it counts twice and reads the same.
    const struct { int channels; double rate; } cases[] = { { 2, 48000.0 }, { 1, 48000.0 }, { 2, 44100.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channel(s) at " + juce::String (c.rate) + " Hz");
        const auto figures = measure (makeTones (c.channels, c.rate, 1000.0, { { 5.0, -23.0 } }), c.rate);
        EXPECT_NEAR (figures.integratedLufs, -23.0, 0.1);
        EXPECT_NEAR (figures.maxShortTermLufs, -23.0, 0.1);
        EXPECT_NEAR (figures.loudnessRangeLu, 0.0, 0.1);
        EXPECT_NEAR (figures.samplePeakDbfs, -23.0, 0.01);
        EXPECT_NEAR (figures.truePeakDbtp, -23.0, 0.1);
    }
}

TEST (Loudness, RangeAndMaxShortTermFollowALevelStep)
{
    // EBU Tech 3342's first case: 20 s at -20 dBFS, then 20 s at -30 dBFS, has a range of 10 LU.
    const auto figures = measure (makeTones (2, 48000.0, 1000.0, { { 20.0, -20.0 }, { 20.0, -30.0 } }), 48000.0);
    EXPECT_NEAR (figures.loudnessRangeLu, 10.0, 1.0);
    EXPECT_NEAR (figures.maxShortTermLufs, -20.0, 0.1);

    // The loudest three seconds in the middle of quiet ones.
    const auto burst = measure (makeTones (2, 48000.0, 1000.0, { { 6.0, -40.0 }, { 3.5, -18.0 }, { 4.0, -40.0 } }), 48000.0);
    EXPECT_NEAR (burst.maxShortTermLufs, -18.0, 0.1);
}

TEST (Loudness, TruePeakFindsThePeakBetweenTheSamples)
{
    // A sine at a quarter of the rate, 45 degrees off: every sample sits at 0.707 of the wave's
    // peak, so the wave itself peaks 3 dB above the samples.
    const double samplePeakDb = -0.5;
    const double waveDb = samplePeakDb + 20.0 * std::log10 (std::sqrt (2.0));
    const auto figures = measure (makeTones (2, 48000.0, 12000.0, { { 1.0, waveDb } }, pi / 4.0), 48000.0);

    EXPECT_NEAR (figures.samplePeakDbfs, samplePeakDb, 0.01);
    EXPECT_GT (figures.truePeakDbtp, samplePeakDb + 2.0);
    EXPECT_LT (figures.truePeakDbtp, waveDb + 0.5); // the library's interpolator may overshoot a little
}

TEST (Loudness, SilenceHasNoFiguresAndTheReportSaysSoInWords)
{
    const auto quiet = measure (makeTones (2, 48000.0, 1000.0, { { 2.0, silence } }), 48000.0);
    for (double figure : { quiet.integratedLufs, quiet.loudnessRangeLu, quiet.maxShortTermLufs, quiet.samplePeakDbfs, quiet.truePeakDbtp })
        EXPECT_TRUE (std::isinf (figure) && figure < 0.0) << figure;

    // Below the -70 LUFS gate is no integrated loudness either, though the peaks are there.
    const auto faint = measure (makeTones (2, 48000.0, 1000.0, { { 2.0, -80.0 } }), 48000.0);
    EXPECT_TRUE (std::isinf (faint.integratedLufs));
    EXPECT_NEAR (faint.samplePeakDbfs, -80.0, 0.01);

    LoudnessReport report;
    report.input = quiet;
    report.output = measure (makeTones (2, 48000.0, 1000.0, { { 2.0, -23.0 } }), 48000.0);
    const auto text = report.toText();
    EXPECT_FALSE (text.containsIgnoreCase ("inf") || text.containsIgnoreCase ("nan")) << text;
    EXPECT_TRUE (text.contains ("below gate") && text.contains ("silent")) << text;
    EXPECT_TRUE (text.contains ("-23.0 LUFS")) << text;

    const auto json = juce::JSON::parse (report.toJson());
    for (const char* key : { "integratedLufs", "loudnessRangeLu", "maxShortTermLufs", "samplePeakDbfs", "truePeakDbtp" })
    {
        EXPECT_TRUE (json["input"][key].isVoid()) << key << " should be null";
        EXPECT_TRUE (json["output"][key].isDouble()) << key;
    }
}

TEST (PushSearch, BisectsToTheTargetOrSaysWhyNot)
{
    using Outcome = PushSearch::Outcome;
    // Steep at first, then nearly flat, like the limiter's loudness against Push.
    const auto bending = [] (double push) { return -20.0 + 12.0 * std::sqrt (push / 100.0); };
    // Jumps across the target; only the quiet side comes within 0.1 LU of it.
    const auto jump = [] (double push) { return push < 50.0 ? -8.08 - (50.0 - push) * 0.1 : -6.0; };
    const auto gatedBelow30 = [&] (double push) { return push < 30.0 ? -HUGE_VAL : bending (push); };

    const struct
    {
        const char* name;
        std::function<double (double)> curve;
        double start, target;
        Outcome outcome;
    } cases[] = {
        { "from no Push", bending, 0.0, -10.0, Outcome::reached },
        { "from a Push above the answer", bending, 70.0, -15.0, Outcome::reached },
        { "start on target", bending, 25.0, -14.0, Outcome::reached },
        { "beyond full Push", bending, 40.0, -7.0, Outcome::tooQuietAtFullPush },
        { "below no Push", bending, 40.0, -21.0, Outcome::tooLoudAtNoPush },
        { "near miss at full Push", bending, 40.0, -7.92, Outcome::reached },
        { "no Push within 0.1 LU", [] (double push) { return push < 50.0 ? -10.0 : -6.0; }, 40.0, -8.0, Outcome::unsettled },
        { "only the quiet side of a jump comes close", jump, 40.0, -8.0, Outcome::reached },
        { "silent end of the range", gatedBelow30, 50.0, -12.0, Outcome::reached },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PushSearch search (c.target);
        double push = c.start, kept = c.start;
        for (;;)
        {
            if (search.record (push, c.curve (push)))
                kept = push;
            if (search.outcome() != Outcome::searching)
                break;
            push = search.nextPush();
            ASSERT_GE (push, 0.0);
            ASSERT_LE (push, 100.0);
        }

        EXPECT_EQ (search.outcome(), c.outcome);
        EXPECT_LE (search.passes(), PushSearch::maxPasses);
        EXPECT_EQ (kept, search.bestPush()) << "the render to keep is the closest one, not the last";
        if (c.outcome == Outcome::reached)
        {
            EXPECT_NEAR (c.curve (kept), c.target, PushSearch::acceptableMiss);
        }
    }
}
