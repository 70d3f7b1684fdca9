#include "DeliverySearch.h"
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

TEST (Loudness, AnAlbumMeasuresAsItsSongsPlayedInARow)
{
    // Measured file by file and taken as one programme, the gating sees the blocks of both, as it
    // does for the two played one after the other.
    const auto loud = makeTones (2, 48000.0, 1000.0, { { 6.0, -20.0 } });
    const auto quiet = makeTones (2, 48000.0, 1000.0, { { 10.0, -32.0 } });
    juce::AudioBuffer<float> inARow (2, loud.getNumSamples() + quiet.getNumSamples());
    for (int c = 0; c < 2; ++c)
    {
        inARow.copyFrom (c, 0, loud, c, 0, loud.getNumSamples());
        inARow.copyFrom (c, loud.getNumSamples(), quiet, c, 0, quiet.getNumSamples());
    }

    LoudnessMeter first (2, 48000.0), second (2, 48000.0);
    first.add (loud, 0, loud.getNumSamples());
    second.add (quiet, 0, quiet.getNumSamples());
    const double album = LoudnessMeter::integratedLufsOf ({ &first, &second });

    EXPECT_NEAR (album, measure (inARow, 48000.0).integratedLufs, 0.05);
    EXPECT_GT (album, -28.0) << "not the mean of -20 and -32 LUFS: the louder song weighs more";
    EXPECT_TRUE (std::isinf (LoudnessMeter::integratedLufsOf ({})));
}

TEST (DeliverySearch, FindsPushAndOutputTogetherOrNamesTheClosestRender)
{
    using Outcome = DeliverySearch::Outcome;
    // The processor's loudness and true peak against Push at 0 dB Output: the loudness bends as
    // the limiter takes over, and the true peak comes closer to it the harder the limiter works
    // (steadily, or until hard limiting sends it over between the samples again: "overs").
    // Output moves both decibel for decibel, except for an unscaled dry part (dryPeak,
    // power-summed with the rest).
    const auto lufsAt = [] (double push) { return -20.0 + 12.0 * std::sqrt (push / 100.0); };
    const auto gapAt = [] (double push) { return 14.0 - 8.0 * push / 100.0; };
    const auto loudLufsAt = [] (double push) { return -14.0 + 12.0 * std::sqrt (push / 100.0); };
    const auto gapWithOversAt = [] (double push) { return 6.0 + 8.0 * std::pow ((push - 50.0) / 50.0, 2.0); };
    constexpr double none = -HUGE_VAL;

    const struct
    {
        const char* name;
        std::optional<double> target, limit;
        double startPush, dryPeak;
        bool overs;
        Outcome outcome;
    } cases[] = {
        { "both: Push and Output together", -12.0, -1.0, 35.0, none, false, Outcome::met },
        { "quieter than Push 0 % gives: Output alone", -30.0, -1.0, 35.0, none, false, Outcome::met },
        { "loudness alone, quieter than Push 0 % gives", -26.0, std::nullopt, 35.0, none, false, Outcome::met },
        { "true peak alone", std::nullopt, -3.0, 35.0, none, false, Outcome::met },
        { "a dry part that does not follow Output", std::nullopt, -3.0, 35.0, -6.0, false, Outcome::met },
        { "the loudest Push under the limit lies between", -8.0, -1.0, 10.0, none, true, Outcome::met },
        { "out of reach at full Push under the limit", -6.5, -1.0, 35.0, none, false, Outcome::tooQuietAtFullPush },
        { "out of reach at any Push under the limit", -6.0, -1.0, 10.0, none, true, Outcome::tooQuietAtFullPush },
        { "quieter than Output's range", -50.0, -1.0, 35.0, none, false, Outcome::outputOutOfRange },
        { "a dry part above the limit: gives up within its renders", std::nullopt, -3.0, 35.0, -2.0, false, Outcome::unsettled },
    };

    const double givenOutput = -0.1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto render = [&] (const DeliverySettings& settings) {
            const double push = settings.pushPercent.value_or (c.startPush);
            const double output = settings.outputDb.value_or (givenOutput);
            const double lufs = (c.overs ? loudLufsAt (push) : lufsAt (push)) + output;
            const double wet = lufs + (c.overs ? gapWithOversAt (push) : gapAt (push));
            const double peak = std::isfinite (c.dryPeak) ? 10.0 * std::log10 (std::pow (10.0, wet / 10.0) + std::pow (10.0, c.dryPeak / 10.0)) : wet;
            return DeliveryPass { push, output, lufs, peak };
        };

        DeliverySearch search ({ c.target, c.limit });
        std::optional<DeliveryPass> kept;
        while (search.outcome() == Outcome::searching)
        {
            const auto pass = render (search.next());
            ASSERT_GE (pass.pushPercent, 0.0);
            ASSERT_LE (pass.pushPercent, 100.0);
            ASSERT_GE (pass.outputDb, DeliverySearch::lowestOutputDb);
            ASSERT_LE (pass.outputDb, givenOutput) << "Output is never raised above what the settings give";
            ASSERT_LT (search.passes(), DeliverySearch::maxPasses);
            if (search.record (pass))
                kept = pass;
        }

        EXPECT_EQ (search.outcome(), c.outcome);
        if (c.outcome != Outcome::met)
        {
            EXPECT_TRUE (search.failureMessage().contains ("closest render: Push")) << search.failureMessage();
            continue;
        }
        ASSERT_TRUE (kept.has_value());
        EXPECT_EQ (kept->outputDb, search.kept().outputDb) << "the render to keep is the one reported";
        if (c.target.has_value())
        {
            EXPECT_NEAR (kept->lufs, *c.target, PushSearch::acceptableMiss);
        }
        if (c.limit.has_value())
        {
            EXPECT_LE (kept->truePeakDbtp, *c.limit);
        }
        if (! c.target.has_value())
        {
            EXPECT_EQ (kept->pushPercent, c.startPush) << "a true-peak limit alone leaves Push as given";
        }
    }
}
