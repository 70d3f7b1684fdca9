/*
 * Pins down the processor's parameter set: the ids, names, defaults and texts of all 18
 * parameters, the skewed and rounded text conversion, the values converted into the DSP hand-over,
 * and what happens with a non-finite host value. Each test makes a fresh processor on the test
 * documents root and reads parameters by their ParameterTable index. testing_helpers::setParameter
 * pushes a normalised value, and the hand-over's latest() shows what reached the signal path.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace ParameterTable;

namespace
{
// One row of the expected table: the parameter's index, its id and name, its default on the 0 to 1
// scale, and the text getText gives for that default.
struct ParameterCase
{
    int index;
    const char* id;
    const char* name;
    float defaultNormalised;
    const char* defaultText;
};

// The dry gain texts end in a space with no unit; band gains span 0 to 24 dB, so their default of
// 0 normalised reads 0.0 dB, and every frequency default sits at the middle of its normalised
// range.
const ParameterCase parameterCases[] = {
    { dryGain,      "DGAIN",  "Dry Gain",      0.7072f, "0.0 " },
    { lowFreq,      "LFREQ",  "Low Freq",      0.5f,    "135 Hz" },
    { lowGain,      "LGAIN",  "Low Gain",      0.0f,    "0.0 dB" },
    { lowMidFreq,   "LMFREQ", "LowMid Freq",   0.5f,    "375 Hz" },
    { lowMidGain,   "LMGAIN", "LowMid Gain",   0.0f,    "0.0 dB" },
    { midFreq,      "MFREQ",  "Mid Freq",      0.5f,    "1250 Hz" },
    { midGain,      "MGAIN",  "Mid Gain",      0.0f,    "0.0 dB" },
    { hiMidFreq,    "HMFREQ", "HiMid Freq",    0.5f,    "3000 Hz" },
    { hiMidGain,    "HMGAIN", "HiMid Gain",    0.0f,    "0.0 dB" },
    { presenceFreq, "PFREQ",  "Presence Freq", 0.5f,    "5000 Hz" },
    { presenceGain, "PGAIN",  "Presence Gain", 0.0f,    "0.0 dB" },
    { hiFreq,       "HFREQ",  "Hi Freq",       0.5f,    "9000 Hz" },
    { hiGain,       "HGAIN",  "Hi Gain",       0.0f,    "0.0 dB" },
    { drive,        "DRIVE",  "Drive",         0.0f,    "0 %" },
    { push,         "PUSH",   "Push",          0.0f,    "0 %" },
    { output,       "OGAIN",  "Output",        0.9958f, "-0.1 dB" },
    { blend,        "BLEND",  "Blend",         1.0f,    "100 %" },
    { hq,           "HQ",     "HQ",            0.0f,    "Off" },
};
} // namespace

TEST (Parameters, TableOfIdsNamesDefaultsAndTexts)
{
    LustroAudioProcessor p (testing_helpers::testDocumentsRoot());
    // Eighteen rows follow, so a parameter added without a row fails here first.
    ASSERT_EQ (p.getParameters().size(), 18);

    for (const auto& c : parameterCases)
    {
        SCOPED_TRACE (c.id);
        auto& param = p.parameter (c.index);
        EXPECT_EQ (param.getParameterIndex(), c.index);
        EXPECT_EQ (param.getParameterID(), c.id);
        EXPECT_EQ (param.getName (4), c.name) << "the length limit is ignored";
        EXPECT_EQ (param.getLabel(), "");
        EXPECT_NEAR (param.getDefaultValue(), c.defaultNormalised, 1.0e-4f);
        EXPECT_EQ (param.getValue(), param.getDefaultValue()) << "a fresh processor sits at its defaults";
        EXPECT_EQ (param.getText (param.getDefaultValue(), 2), c.defaultText);
        // Text parsing is not offered: even a well-formed text maps to 0.
        EXPECT_EQ (param.getValueForText ("5 dB"), 0.0f);
        EXPECT_EQ (param.isDiscrete(), c.index == hq);
        EXPECT_FALSE (param.isBoolean());
        // 2147483647 is INT_MAX, the step count JUCE reports for a continuous parameter; only HQ
        // has two steps.
        EXPECT_EQ (param.getNumSteps(), c.index == hq ? 2 : 2147483647);
        EXPECT_TRUE (param.isAutomatable());
        EXPECT_FALSE (param.isMetaParameter());
    }
}

TEST (Parameters, SkewedTextsAndRounding)
{
    LustroAudioProcessor p (testing_helpers::testDocumentsRoot());
    // Each case reads getText with length 0; dry gain bottoms out at -60, and HQ turns On at
    // exactly 0.5 while NaN reads Off.
    struct { int index; float normalised; const char* text; } cases[] = {
        { dryGain, 0.5f, "-10.0 " },   // skew 1.9 spends the upper half near 0 dB
        { dryGain, 0.0f, "-60.0 " },
        { lowGain, 0.5f, "6.0 dB" },   // skew 0.5: half way is a quarter of the range
        { hiGain, 1.0f, "24.0 dB" },
        { output, 0.0f, "-24.0 dB" },
        { output, 0.99833333f, "-0.0 dB" }, // -0.04 keeps its sign
        { lowFreq, 0.0f, "20 Hz" },
        { hiFreq, 1.0f, "12000 Hz" },
        { drive, 0.5f, "50 %" },
        { push, 1.0f, "100 %" },
        { blend, 0.25f, "25 %" },
        { hq, 0.5f, "On" },
        { hq, 0.49f, "Off" },
        { hq, std::nanf (""), "Off" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.parameter (c.index).getText (c.normalised, 0), c.text) << p.parameter (c.index).getParameterID() << " at " << c.normalised;
}

TEST (Parameters, ValuesReachTheSignalPathConverted)
{
    LustroAudioProcessor p (testing_helpers::testDocumentsRoot());
    const auto& h = p.getDspHandOver();
    using testing_helpers::setParameter;

    // The floor of -60 dB arrives as exactly 0 rather than as 0.001.
    setParameter (p, dryGain, 0.0f);
    EXPECT_EQ (h.latest (DspHandOver::dryGain), 0.0f) << "-60 dB is silence";
    setParameter (p, dryGain, p.parameter (dryGain).getDefaultValue());
    EXPECT_NEAR (h.latest (DspHandOver::dryGain), 1.0f, 1.0e-4f);

    // Push is handed over as a gain that falls as the setting rises: 100 % gives 10^-1.5, i.e. -30
    // dB, and 0 % gives exactly 1.
    setParameter (p, push, 1.0f);
    EXPECT_NEAR (h.latest (DspHandOver::push), std::pow (10.0f, -1.5f), 1.0e-7f);
    setParameter (p, push, 0.0f);
    EXPECT_EQ (h.latest (DspHandOver::push), 1.0f);

    setParameter (p, drive, 0.5f);
    EXPECT_EQ (h.latest (DspHandOver::drive), 1.5f);

    setParameter (p, blend, 1.0f);
    EXPECT_EQ (h.latest (DspHandOver::blend), 1.0f);

    // Band gains sit in order from firstBandGain, so +2 is the mid band; half scale under skew 0.5
    // is a quarter of 0 to 24 dB, 6 dB, which is 10^(6/20) = 10^0.3.
    setParameter (p, midGain, 0.5f);
    EXPECT_NEAR (h.latest (DspHandOver::firstBandGain + 2), std::pow (10.0f, 0.3f), 1.0e-6f);

    // Band frequencies follow the same order, so +4 is the presence band; a quarter of its
    // normalised range lands on 4500 Hz.
    setParameter (p, presenceFreq, 0.25f);
    EXPECT_EQ (h.latest (DspHandOver::firstBandFreq + 4), 4500.0f);

    // Output at 0 is -24 dB, handed over as 10^(-24/20) = 10^-1.2.
    setParameter (p, output, 0.0f);
    EXPECT_NEAR (h.latest (DspHandOver::output), std::pow (10.0f, -1.2f), 1.0e-7f);
}

TEST (Parameters, NonFiniteHostValueIsIgnored)
{
    LustroAudioProcessor p (testing_helpers::testDocumentsRoot());
    testing_helpers::setParameter (p, blend, 0.25f);
    // The NaN is dropped, so both the parameter and the hand-over stay at the last finite value of
    // 0.25.
    testing_helpers::setParameter (p, blend, std::nanf (""));
    EXPECT_EQ (p.parameter (blend).getValue(), 0.25f);
    EXPECT_EQ (p.getDspHandOver().latest (DspHandOver::blend), 0.25f);
}
