/*
 * Tests the DSP parts one at a time, then the full chain: the shaper curve, the TPT filters, the
 * harmonic band and exciter, the vectorised shaper maths, the maximizer, the meters, and how the
 * processor handles silence and non-finite input. Many tests run a fast path and a plainly written
 * path on identical data and compare every sample with sameBits. Block lengths and settings come
 * from seeded juce::Random generators, so every run repeats the same sequence.
 */
#include "TestHelpers.h"

#include "dsp/FloatBits.h"
#include "dsp/HarmonicExciter.h"
#include "dsp/MaximizerStage.h"
#include "dsp/PeakEnvelope.h"
#include "dsp/ShaperMath.h"
#include "dsp/StereoMeter.h"
#include "dsp/TptFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace testing_helpers;

namespace
{
constexpr double pi = 3.141592653589793;

// Each sample is computed in double, then rounded to float; the phase starts at zero.
std::vector<float> sine (int length, double hz, double rate, float amplitude)
{
    std::vector<float> v ((size_t) length);
    for (int i = 0; i < length; ++i)
        v[(size_t) i] = amplitude * static_cast<float> (std::sin (2.0 * pi * hz * i / rate));
    return v;
}

// The largest absolute value in [from, to); an empty range gives 0.
float peakOf (const float* data, int from, int to)
{
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
        peak = std::max (peak, std::fabs (data[i]));
    return peak;
}

// Compares the stored bits rather than using ==, so -0.0 differs from 0.0, and a NaN matches a NaN
// with the same bits.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
} // namespace

TEST (Shaper, MatchesItsTable)
{
    const float p = HarmonicBand::defaultShapeExponent;
    // Exact equality: the constant must be this very float expression.
    EXPECT_EQ (p, 1.0f / 0.4466f);

    // The positive rows are tanh values (tanh(1) = 0.761594); the negative rows come out smaller
    // in magnitude than their positive mirrors.
    const struct { float in, out; } table[] = {
        { -2.0f, -0.291652f }, { -1.0f, -0.211813f }, { -0.5f, -0.145826f }, { -0.1f, -0.050432f },
        { -0.01f, -0.007638f }, { 0.0f, 0.0f }, { 0.01f, 0.01f }, { 0.1f, 0.099668f },
        { 0.5f, 0.462117f }, { 1.0f, 0.761594f }, { 2.0f, 0.964028f },
    };
    for (const auto& row : table)
        EXPECT_NEAR (HarmonicBand::shape (row.in, p), row.out, 1.0e-6f) << "shape(" << row.in << ")";
}

TEST (TptFilterTest, BandpassPeaksAtQAtItsCentre)
{
    constexpr double rate = 48000.0;
    TptFilter f;
    // A bandpass centred on the 1 kHz test tone.
    f.prepare (rate, TptFilter::bandpass, 1000.0, HarmonicBand::bandQ, 0.0);

    const auto x = sine (48000, 1000.0, rate, 1.0f);
    std::vector<float> y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = f.processSample (x[i]);

    // Only the second half-second is measured, after the filter's start-up transient has passed.
    const float gainDb = 20.0f * std::log10 (peakOf (y.data(), 24000, 48000));
    EXPECT_NEAR (gainDb, -4.73f, 0.01f);
}

TEST (TptFilterTest, SilenceNeverLeavesStatesInTheDenormalRange)
{
    // The flush quantises tiny states to steps of about 1.4e-17; some settle on such a step
    // instead of reaching zero, far below any audible level and far above the denormal range.
    const struct { uint32_t type; double hz, q, gainDb; } filters[] = {
        { TptFilter::highShelf, 6300.0, 0.1, 3.0 }, { TptFilter::highShelf, 6300.0, 0.1, -3.0 },
        { TptFilter::bandpass, 1000.0, 0.58, 0.0 }, { TptFilter::highpass, 10.0, 0.707, 0.0 },
        { TptFilter::highpass, 9000.0, 0.58, 0.0 },
    };

    // Each filter gets 0.1 s of a 440 Hz tone at 0.8, then 2 s of silence. After every silent
    // sample, both states must be exactly zero or larger than 1e-18.
    for (const auto& c : filters)
    {
        TptFilter f;
        f.prepare (48000.0, c.type, c.hz, c.q, c.gainDb);
        for (float v : sine (4800, 440.0, 48000.0, 0.8f))
            f.processSample (v);

        float y = 1.0f;
        for (int i = 0; i < 96000; ++i)
        {
            y = f.processSample (0.0f);
            for (double state : { f.ic1eq, f.ic2eq })
                ASSERT_TRUE (state == 0.0 || std::fabs (state) > 1.0e-18) << "type " << c.type << " sample " << i;
        }
        // By the end of the silence, the output must have fallen below 1e-13.
        EXPECT_LT (std::fabs (y), 1.0e-13f) << "type " << c.type;
    }
}

TEST (TptFilterTest, UnknownTypeKeepsCoefficients)
{
    TptFilter f;
    f.prepare (48000.0, TptFilter::bandpass, 1000.0, 0.58, 0.0);
    const double a1 = f.a1, m1 = f.m1;
    // Type 12 is not one of the listed types; recomputing with it must leave a1 and m1 as the
    // bandpass set them, even though the frequency changed.
    f.type = 12;
    f.frequency = 5000.0;
    f.computeCoefficients();
    EXPECT_EQ (f.a1, a1);
    EXPECT_EQ (f.m1, m1);
}

TEST (HarmonicBandTest, FrequencyIsLimitedBelowAndAboveAndFollowsTheRate)
{
    HarmonicBand band;
    band.prepare (22050.0, TptFilter::bandpass);
    // Requests below 1 Hz are clamped to 1 Hz.
    band.setFrequency (0.2f);
    EXPECT_EQ (band.bandFilter[0].frequency, 1.0);
    band.setFrequency (12000.0f);
    // The 0.43 limit is computed in float and then widened, so the exact float rounding of 9481.5
    // is what must match.
    EXPECT_EQ (band.bandFilter[1].frequency, (double) (float) (0.43f * 22050.0)) << "0.43 of the rate below 44.1 kHz";

    // At 96 kHz, a 25 kHz request stops at 19 kHz; the DC blocker stays at 10 Hz and the band
    // filter keeps the type given to prepare.
    band.prepare (96000.0, TptFilter::highpass);
    band.setFrequency (25000.0f);
    EXPECT_EQ (band.bandFilter[0].frequency, 19000.0);
    EXPECT_EQ (band.dcBlocker[0].frequency, 10.0);
    EXPECT_EQ (band.bandFilter[0].type, (uint32_t) TptFilter::highpass);
}

TEST (Exciter, AllGainsAtZeroDbGiveTheInputExactly)
{
    HarmonicExciter exciter;
    exciter.prepare (48000.0);
    // A gain of 1 on every band; EXPECT_EQ on the vectors then demands the input back exactly, not
    // approximately.
    for (int b = 0; b < HarmonicExciter::numBands; ++b)
        exciter.setBandGain (b, 1.0f);

    auto l = sine (2048, 300.0, 48000.0, 0.9f), r = sine (2048, 700.0, 48000.0, 0.5f);
    const auto l0 = l, r0 = r;
    exciter.process (l.data(), r.data(), 2048);
    EXPECT_EQ (l, l0);
    EXPECT_EQ (r, r0);
}

TEST (Exciter, A01dBGainRampsToItsFactorWithin10ms)
{
    constexpr double rate = 48000.0;
    HarmonicExciter exciter;
    exciter.prepare (rate);
    // 0.1 dB is a factor of about 1.0116.
    exciter.setBandGain (2, juce::Decibels::decibelsToGain (0.1f));

    std::vector<float> l (480, 0.0f);
    // After 479 samples the ramp is still moving, and the 480th sample (10 ms at 48 kHz) brings it
    // to its target; the right pointer is null, so this runs mono.
    exciter.process (l.data(), nullptr, 479);
    EXPECT_TRUE (exciter.gainRamp (2).isSmoothing());
    exciter.process (l.data(), nullptr, 1);
    EXPECT_FALSE (exciter.gainRamp (2).isSmoothing());
    EXPECT_NEAR (exciter.gainRamp (2).getCurrentValue(), 1.0116f, 1.0e-4f);
}

TEST (Exciter, NegativeHalfWavesAreCompressedAndTheDcIsRemoved)
{
    constexpr double rate = 48000.0;
    HarmonicExciter exciter;
    exciter.prepare (rate);
    // Band 2 is tuned to the 1 kHz tone and raised by 12 dB; the second of the two seconds is
    // analysed.
    exciter.setBandFrequency (2, 1000.0f);
    exciter.setBandGain (2, juce::Decibels::decibelsToGain (12.0f));

    auto x = sine (96000, 1000.0, rate, 1.0f);
    auto y = x;
    exciter.process (y.data(), nullptr, (int) y.size());

    double sum = 0.0;
    float most = 0.0f, least = 0.0f;
    for (size_t i = 48000; i < y.size(); ++i)
    {
        // The band's contribution is the output minus the input: its positive peak must exceed 1.3
        // times its negative peak, and its mean must stay within 1e-3 of zero.
        const float contribution = y[i] - x[i];
        sum += contribution;
        most = std::max (most, contribution);
        least = std::min (least, contribution);
    }
    EXPECT_GT (most, 1.3f * -least) << "the positive half passes through tanh, the negative one is squashed";
    EXPECT_NEAR (sum / 48000.0, 0.0, 1.0e-3);
}

TEST (Exciter, FastPathMatchesThePlainPathBitForBit)
{
    constexpr double rate = 44100.0;
    juce::Random random (42);

    struct Case
    {
        bool stereo, wide;
        ShaperMath::Form form;
    };
    std::vector<Case> cases;
    // A case is made only for forms this CPU can run, and wide lanes only where they are
    // supported.
    for (auto form : { ShaperMath::Form::avx512, ShaperMath::Form::avx2, ShaperMath::Form::sse2, ShaperMath::Form::libraryCalls })
        for (auto [stereo, wide] : { std::pair (true, true), std::pair (true, false), std::pair (false, true), std::pair (false, false) })
            if (ShaperMath::canRun (form) && (! wide || HarmonicExciter::wideLanesSupported()))
                cases.push_back ({ stereo, wide, form });

    for (const auto& c : cases)
    {
        const bool stereo = c.stereo;
        SCOPED_TRACE (std::string (stereo ? "stereo " : "mono ") + (c.wide ? "wide " : "narrow ") + ShaperMath::nameOf (c.form));

        HarmonicExciter fast, plain;
        for (auto* e : { &fast, &plain })
            e->prepare (rate);
        fast.setWideLanes (c.wide);
        fast.setMathForm (c.form);
        ASSERT_EQ (fast.getMathForm(), c.form);

        auto l = sine (1 << 15, 180.0, rate, 0.8f);
        auto r = sine (1 << 15, 2300.0, rate, 0.6f);
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] += 0.2f * (random.nextFloat() - 0.5f);
            r[i] -= 0.2f * (random.nextFloat() - 0.5f);
        }
        // A negative zero in the input checks that its sign comes through the fast path bit for
        // bit.
        l[100] = -0.0f;

        // A long silence at the end, with settings left alone, lets the band filters decay to
        // exact zeros on the steady path.
        const int silenceStart = (int) l.size();
        l.resize (l.size() * 2, 0.0f);
        r.resize (r.size() * 2, 0.0f);
        auto l2 = l, r2 = r;

        // Settings change between blocks of varying length, with ramps running across blocks.
        int pos = 0;
        while (pos < (int) l.size())
        {
            // Blocks are 1 to 700 samples long. Half of them set a 0 dB gain and the rest set 0 to
            // 24 dB, on one random band, at 20 to 12020 Hz.
            const int n = std::min ((int) l.size() - pos, 1 + random.nextInt (700));
            const int band = random.nextInt (HarmonicExciter::numBands);
            const float gain = random.nextBool() ? 1.0f : juce::Decibels::decibelsToGain (random.nextFloat() * 24.0f);
            const float hz = 20.0f + random.nextFloat() * 12000.0f;
            for (auto* e : { &fast, &plain })
            {
                if (pos >= silenceStart)
                    break;
                e->setBandGain (band, gain);
                e->setBandFrequency (band, hz);
            }

            // The fast and plain paths each work in place on their own copy of the same input.
            fast.process (l.data() + pos, stereo ? r.data() + pos : nullptr, n);
            plain.processReference (l2.data() + pos, stereo ? r2.data() + pos : nullptr, n);
            pos += n;
        }

        // ASSERT_TRUE stops at the first differing sample and reports its index.
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_TRUE (sameBits (l[i], l2[i])) << "left sample " << i;
            if (stereo)
            {
                ASSERT_TRUE (sameBits (r[i], r2[i])) << "right sample " << i;
            }
        }
    }
}

namespace
{
using ShaperFunction = void (*) (ShaperMath::Form, const float*, float*, int);

float libraryShape (float y) { return HarmonicBand::shape (y, HarmonicBand::defaultShapeExponent); }

// A reference that agrees with the C library except for one input of the start-up table.
int perturbedFunction = 0, perturbedIndex = 0;
// Returns the library result unchanged, except for the one chosen function and checked input,
// where the lowest bit is flipped.
float perturbed (int function, float x, float (*library) (float))
{
    const float y = library (x);
    if (function != perturbedFunction || ! sameBits (x, ShaperMath::checkedInput (function, perturbedIndex)))
        return y;
    return floatWithBits (bitsOf (y) ^ 1u);
}
float perturbedTanh (float x) { return perturbed (0, x, ShaperMath::libraryReferences().tanh); }
float perturbedInner (float x) { return perturbed (1, x, ShaperMath::libraryReferences().innerPower); }
float perturbedOuter (float x) { return perturbed (2, x, ShaperMath::libraryReferences().outerPower); }
} // namespace

// The exhaustive comparison with the C library is the lustrine-shaper-math-check tool (a test of
// its own); this one covers the block plumbing: every length, partial vectors, in place.
TEST (ShaperMath, BlocksOfEveryLengthGiveTheLibrarysBits)
{
    // Each block function is paired with the scalar function it must reproduce bit for bit.
    const struct { ShaperFunction block; float (*library) (float); const char* name; } functions[] = {
        { ShaperMath::tanhBlock, ShaperMath::libraryReferences().tanh, "tanh" },
        { ShaperMath::innerPowerBlock, ShaperMath::libraryReferences().innerPower, "inner power" },
        { ShaperMath::outerPowerBlock, ShaperMath::libraryReferences().outerPower, "outer power" },
        { ShaperMath::negativeShapeBlock, libraryShape, "negative shape" }, // compared below zero only
        { ShaperMath::shapeBlock, libraryShape, "shape" },
    };

    // Values the shaper meets, with the start-up table's specials among them.
    juce::Random random (5);
    // Random values scaled by 2^(k−30) for k from 0 to 39, covering tiny magnitudes up to about
    // 256.
    std::vector<float> inputs;
    for (int i = 0; i < 4000; ++i)
        inputs.push_back ((random.nextFloat() - 0.5f) * std::pow (2.0f, (float) random.nextInt (40) - 30.0f));
    // Every seventh checked input of the first function joins the random values.
    for (int i = 0; i < ShaperMath::numCheckedInputs (0); i += 7)
        inputs.push_back (ShaperMath::checkedInput (0, i));
    // Each special value goes in as a run of 40 near the middle, so whole vectors of it occur.
    for (float special : { 0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity() })
        inputs.insert (inputs.begin() + (long) (inputs.size() / 2), 40, special);

    const auto chosen = ShaperMath::chosenForm();
    for (auto form : { ShaperMath::Form::avx512, ShaperMath::Form::avx2, ShaperMath::Form::sse2, ShaperMath::Form::libraryCalls })
    {
        // Elsewhere than where the forms were made for, only the form chosen at start-up must agree.
        if (! ShaperMath::canRun (form) || (chosen == ShaperMath::Form::libraryCalls && form != chosen))
            continue;

        // Only forms this CPU can run are checked; when start-up chose the library calls, only
        // that form is checked.
        for (const auto& f : functions)
        {
            size_t start = 0;
            // Block lengths cycle from 0 to 33, so empty blocks and every partial vector occur.
            // The output overwrites the input, testing in-place use.
            for (int length = 0; start < inputs.size(); length = (length + 1) % 34)
            {
                const int n = (int) std::min<size_t> ((size_t) length, inputs.size() - start);
                std::vector<float> block (inputs.begin() + (long) start, inputs.begin() + (long) start + n);
                f.block (form, block.data(), block.data(), n);
                for (int i = 0; i < n; ++i)
                {
                    const float x = inputs[start + (size_t) i];
                    // negativeShapeBlock is compared only for inputs at or below zero.
                    const bool negativeOnly = f.block == ShaperMath::negativeShapeBlock && x > 0.0f;
                    ASSERT_TRUE (negativeOnly || sameBits (block[(size_t) i], f.library (x)))
                        << f.name << " of " << x << " in a block of " << n << ", " << ShaperMath::nameOf (form);
                }
                start += (size_t) n;
            }
        }
    }
}

TEST (ShaperMath, AnyDifferenceInTheStartupTableFallsBackToTheLibraryCalls)
{
    const ShaperMath::References references { perturbedTanh, perturbedInner, perturbedOuter };

    for (perturbedFunction = 0; perturbedFunction < 3; ++perturbedFunction)
    {
        const int n = ShaperMath::numCheckedInputs (perturbedFunction);
        // Each function must have more than 1000 checked inputs; flipping the first, a third-way
        // or the last one must each make chooseForm fall back.
        ASSERT_GT (n, 1000);
        for (int index : { 0, n / 3, n - 1 })
        {
            perturbedIndex = index;
            EXPECT_EQ (ShaperMath::chooseForm (references), ShaperMath::Form::libraryCalls)
                << "function " << perturbedFunction << ", input " << ShaperMath::checkedInput (perturbedFunction, index);
        }
    }
}

// The stage written out sample by sample, exactly as the maximizer is defined.
void referenceMaximizer (MaximizerStage& m, float* left, float* right, int numSamples)
{
    // Each sample advances the three smoothers once. When the drive is above zero, the sample goes
    // through emphasis, the (D+1)e/(|e|D+1) curve and de-emphasis; for D = 1 and e = 0.5 the curve
    // gives 0.667.
    for (int i = 0; i < numSamples; ++i)
    {
        const float D = m.driveSmoother.next(), P = m.pushSmoother.next(), O = m.outputSmoother.next();
        float L = left[i], R = right != nullptr ? right[i] : 0.0f;
        if (D > 0.0f)
        {
            float e = m.emphasis[0].processSample (L);
            L = m.deEmphasis[0].processSample (((D + 1.0f) * e) / (std::fabs (e) * D + 1.0f));
            if (right != nullptr)
            {
                e = m.emphasis[1].processSample (R);
                R = m.deEmphasis[1].processSample (((D + 1.0f) * e) / (std::fabs (e) * D + 1.0f));
            }
        }
        if (P < 1.0f)
        {
            const float ratio = O / P;
            const float peak = right != nullptr ? std::max (std::fabs (L), std::fabs (R)) : std::fabs (L);
            // The detector recursion adds an epsilon here, and it is removed again before the
            // square root below.
            m.detectorState = (m.detectorCoeff * peak - m.detectorFeedback * m.detectorState) + m.detectorEpsilon;
            const float level = std::max (peak, std::sqrt (m.detectorState - m.detectorEpsilon));
            // The gain is (P/level) × (O/P), unless the level is within P; for P = 0.5, O = 0.9
            // and level 1.2 it is 0.75.
            const float gain = (P < level ? P / level : 1.0f) * ratio;
            // The reduction envelope advances only on samples whose level exceeds Push.
            if (level > P)
                m.grEnvelope.process (std::fabs (P / level));
            L *= gain;
            R *= gain;
        }
        else
        {
            // With Push at 1, only the output gain applies.
            L *= O;
            R *= O;
        }
        left[i] = L;
        if (right != nullptr)
            right[i] = R;
    }
}

TEST (Maximizer, SteadyPathMatchesTheSampleBySampleDefinitionBitForBit)
{
    juce::Random random (11);
    for (bool stereo : { true, false })
    {
        MaximizerStage fast, plain;
        for (auto* m : { &fast, &plain })
            m->prepare (48000.0);

        auto l = sine (1 << 15, 90.0, 48000.0, 1.2f), r = sine (1 << 15, 5100.0, 48000.0, 0.7f);
        auto l2 = l, r2 = r;
        int pos = 0;
        while (pos < (int) l.size())
        {
            const int n = std::min ((int) l.size() - pos, 1 + random.nextInt (2000));
            // Half the blocks turn the drive off; Push is either 1 or as low as 10^−1.5, and the
            // output gain is as low as 10^−1.2.
            const float drive = random.nextBool() ? 0.0f : 3.0f * random.nextFloat();
            const float push = random.nextBool() ? 1.0f : std::pow (10.0f, -1.5f * random.nextFloat());
            const float out = std::pow (10.0f, -1.2f * random.nextFloat());
            for (auto* m : { &fast, &plain })
            {
                // The targets are set on the smoothers directly, so both paths follow the same
                // ramps.
                m->driveSmoother.target = drive;
                m->pushSmoother.target = push;
                m->outputSmoother.target = out;
            }
            fast.process (l.data() + pos, stereo ? r.data() + pos : nullptr, n);
            referenceMaximizer (plain, l2.data() + pos, stereo ? r2.data() + pos : nullptr, n);
            pos += n;
        }

        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_TRUE (sameBits (l[i], l2[i])) << "left sample " << i << (stereo ? " stereo" : " mono");
            if (stereo)
            {
                ASSERT_TRUE (sameBits (r[i], r2[i])) << "right sample " << i;
            }
        }
        // Beyond the samples, the internal states must also end up identical.
        EXPECT_EQ (fast.grEnvelope.envelope, plain.grEnvelope.envelope);
        EXPECT_EQ (fast.detectorState, plain.detectorState);
    }
}

TEST (Maximizer, DriveAndPushOffMultiplyByOutputOnly)
{
    MaximizerStage m;
    m.prepare (48000.0);
    m.outputSmoother.target = 0.5f;
    // 0.1 s of silence lets the output smoother reach its target.
    std::vector<float> settle (4800, 0.0f);
    m.process (settle.data(), nullptr, 4800);

    // The Push smoother settles a hair below 1, so the make-up O / P is a hair above O.
    auto x = sine (256, 440.0, 48000.0, 0.7f);
    auto y = x;
    m.process (y.data(), nullptr, 256);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR (y[i], x[i] * 0.5f, 1.0e-5f);
    // With Push off, no reduction is reported.
    EXPECT_EQ (m.getGainReduction(), 1.0f);
}

TEST (Maximizer, FullPushHoldsAFullScaleSineAtTheOutputCeiling)
{
    constexpr double rate = 48000.0;
    MaximizerStage m;
    m.prepare (rate);
    // Full Push is 10^−1.5; an output of −0.1 dB is a gain of 0.98855, the peak expected below.
    m.pushSmoother.target = std::pow (10.0f, -1.5f);
    m.outputSmoother.target = juce::Decibels::decibelsToGain (-0.1f);

    auto l = sine (96000, 441.0, rate, 1.0f), r = l;
    m.process (l.data(), r.data(), (int) l.size());

    EXPECT_NEAR (peakOf (l.data(), 48000, 96000), 0.98855f, 2.0e-4f);
    // The peak may exceed the output smoother's current value by no more than 0.01%.
    EXPECT_LE (peakOf (l.data(), 48000, 96000), m.outputSmoother.y * 1.0001f);
    EXPECT_NEAR (std::sqrt (m.detectorState), std::sqrt (2.0 / pi), 0.02);
    EXPECT_NEAR (m.getGainReduction(), 0.04f, 0.005f);
}

TEST (Maximizer, QuietSineUsesTheSmoothedDetectorLevel)
{
    constexpr double rate = 48000.0;
    MaximizerStage m;
    m.prepare (rate);
    m.pushSmoother.target = 0.9f;

    auto l = sine (96000, 441.0, rate, 0.1f);
    m.process (l.data(), nullptr, (int) l.size());
    // With the quiet tone, the smoothed detector level settles near 0.25, well above the tone's
    // 0.1 peak.
    EXPECT_NEAR (std::sqrt (m.detectorState - m.detectorEpsilon), 0.25f, 0.005f);
}

TEST (Maximizer, ReductionValueJumpsToOneBelowThresholdAndResumesFromTheEnvelope)
{
    MaximizerStage m;
    m.prepare (48000.0);
    m.pushSmoother.target = 0.1f;
    auto loud = sine (9600, 441.0, 48000.0, 1.0f);
    m.process (loud.data(), nullptr, (int) loud.size());
    const float envelope = m.grEnvelope.envelope;
    ASSERT_LT (m.getGainReduction(), 1.0f);

    std::vector<float> quiet (1, 0.0f);
    // With the detector cleared, a silent sample has a level of 0, below Push; the reduction then
    // reads 1, while the envelope keeps its value for the next loud passage.
    m.detectorState = 0.0f;
    m.process (quiet.data(), nullptr, 1);
    EXPECT_EQ (m.getGainReduction(), 1.0f);
    EXPECT_EQ (m.grEnvelope.envelope, envelope);
}

TEST (Meters, StepResponseAndSilence)
{
    // A step of 1 held for 10 ms (441 samples at 44.1 kHz) must reach 1 − 1/e ≈ 0.632.
    const struct { double processingRate; int samplesToReach; } cases[] = { { 44100.0, 441 }, { 88200.0, 882 } };

    for (const auto& c : cases)
    {
        StereoMeter meter;
        meter.prepare (c.processingRate);
        std::vector<float> ones ((size_t) c.samplesToReach, 1.0f);
        meter.update (ones.data(), nullptr, c.samplesToReach);
        EXPECT_NEAR (meter.getValue (0), 1.0f - std::exp (-1.0f), 1.0e-3f) << c.processingRate;
        // With a null right channel, the right meter reads the same as the left.
        EXPECT_EQ (meter.getValue (1), meter.getValue (0));
    }

    auto p = makePrepared (44100.0, 512);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    juce::MidiBuffer midi;
    p->processBlock (silence, midi);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (p->getInputLevel (c), 0.0f);
        EXPECT_EQ (p->getOutputLevel (c), 0.0f);
    }
    // After silence, both levels are exactly 0 and the reduction is exactly 1.
    EXPECT_EQ (p->getGainReduction(), 1.0f);
}

TEST (Meters, FollowTheEnvelopeDefinitionBitForBit)
{
    StereoMeter meter;
    meter.prepare (48000.0);
    juce::Random random (9);
    std::vector<float> l (20000), r (20000);
    for (size_t i = 0; i < l.size(); ++i)
    {
        // Bursts alternate every 2000 samples, and the right channel goes silent after sample
        // 15000, so both attacks and long releases are covered.
        const float burst = (i / 2000) % 2 == 0 ? 1.0f : 0.01f; // attacks and long releases
        l[i] = burst * (random.nextFloat() - 0.5f);
        r[i] = i < 15000 ? -burst * random.nextFloat() : 0.0f;
    }

    PeakEnvelope plain[2];
    for (auto& e : plain)
        e.prepare (48000.0);
    for (size_t i = 0; i < l.size(); ++i)
        for (int c = 0; c < 2; ++c)
        {
            const float x = std::fabs (c == 0 ? l[i] : r[i]);
            // The reference releases when the input is at or below the envelope and attacks
            // otherwise, moving the envelope towards the input by the chosen coefficient.
            const float coefficient = x <= plain[c].envelope ? plain[c].releaseCoeff : plain[c].attackCoeff;
            plain[c].envelope = (plain[c].envelope - x) * coefficient + x;
        }

    // Fed in 512-sample blocks; the last block holds the remaining 32 samples (20000 = 39 × 512 +
    // 32).
    for (size_t start = 0; start < l.size(); start += 512)
        meter.update (l.data() + start, r.data() + start, (int) std::min<size_t> (512, l.size() - start));
    EXPECT_TRUE (sameBits (meter.getValue (0), plain[0].envelope));
    EXPECT_TRUE (sameBits (meter.getValue (1), plain[1].envelope));
}

TEST (Chain, SilenceAfterLoudInputFadesBelowAudibility)
{
    auto p = makePrepared (48000.0, 512);
    setLoudSettings (*p);
    auto loud = makeSignal (2, 48000, 48000.0);
    processInBlocks (*p, loud, 512);

    juce::AudioBuffer<float> silence (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 2000; ++block)
    {
        silence.clear();
        p->processBlock (silence, midi);
    }
    // After 2000 silent blocks (about 21 s at 48 kHz), the last block's peak must be below 1e-10.
    EXPECT_LT (silence.getMagnitude (0, 512), 1.0e-10f) << "below -200 dB";
}

TEST (Chain, NonFiniteInputIsContainedAndTheOutputRecovers)
{
    for (float poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        for (bool hqOn : { false, true })
        {
            SCOPED_TRACE (hqOn ? "HQ on" : "HQ off");
            auto p = makePrepared (48000.0, 1024);
            setLoudSettings (*p);
            setParameter (*p, ParameterTable::hq, hqOn ? 1.0f : 0.0f);

            auto block = makeSignal (2, 1024, 48000.0);
            // Only sample 10 of the left channel is poisoned.
            block.setSample (0, 10, poison);
            juce::MidiBuffer midi;
            p->processBlock (block, midi);

            // 3 ms after the bad sample everything that comes out is finite again.
            for (int i = 10 + 144; i < 1024; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (0, i)) && std::isfinite (block.getSample (1, i))) << "sample " << i;

            for (int n = 0; n < 4; ++n)
            {
                // Four further blocks of a signal varied by n must come out finite, and so must
                // the meter values afterwards.
                block = makeSignal (2, 1024, 48000.0, n);
                p->processBlock (block, midi);
                ASSERT_TRUE (std::isfinite (block.getMagnitude (0, 1024)));
            }
            EXPECT_TRUE (std::isfinite (p->getInputLevel (0)));
            EXPECT_TRUE (std::isfinite (p->getOutputLevel (0)));
            EXPECT_TRUE (std::isfinite (p->getGainReduction()));
        }
    }
}
