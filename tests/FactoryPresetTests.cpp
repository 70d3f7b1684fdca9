/*
 * Checks the shipped factory presets: that the initialisation preset and at least eight others
 * exist, that each file holds only the preset form of the state with every value between 0 and 1,
 * and that each loads through the processor with the values it stores. Each preset's render of a
 * test signal is then compared with a render at the default values. The initialisation preset must
 * match it exactly, and every other preset must differ by more than 1e-3.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_helpers;

namespace
{
const juce::String initialisationPreset = "00 - INIT";

juce::Array<juce::File> factoryPresets()
{
    auto files = juce::File (LUSTRINE_FACTORY_PRESETS_PATH).findChildFiles (juce::File::findFiles, false, "*.tsp");
    // Sorting gives the presets the same order on every run, so traces and failures repeat.
    files.sort();
    return files;
}

juce::String attributeFor (const LustroAudioProcessor& p, int index)
{
    // The attribute key is the parameter's name, cut to 64 characters, with its spaces removed; a
    // name "Low Cut" would give the key "LowCut".
    return p.parameter (index).getName (64).removeCharacters (" ");
}

// A second of a signal with content in every band, run through the processor as it is set.
juce::AudioBuffer<float> renderTestSignal (LustroAudioProcessor& p)
{
    auto audio = makeSignal (2, 48000, 48000.0);
    processInBlocks (p, audio, 512);
    return audio;
}

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (c, i)))
                return false;
    return true;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Starts at zero, so identical buffers give exactly 0; b must have at least a's channels and
    // samples.
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

// The defaults set explicitly, so that no "00 - INIT" lying in the test's documents folder counts.
juce::AudioBuffer<float> renderAtDefaults()
{
    auto p = makePrepared (48000.0, 512);
    for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
        setParameter (*p, i, p->parameter (i).getDefaultValue());
    return renderTestSignal (*p);
}
} // namespace

TEST (FactoryPresets, AnInitialisationPresetAndAtLeastEightOthersShip)
{
    const auto presets = factoryPresets();
    EXPECT_GE (presets.size(), 9);
    EXPECT_TRUE (juce::File (LUSTRINE_FACTORY_PRESETS_PATH).getChildFile (initialisationPreset + ".tsp").existsAsFile());
}

// Exactly the preset form of the state document: its name, the versions and every parameter but
// HQ, each a number from 0 to 1; nothing the host alone keeps.
TEST (FactoryPresets, EachFileIsAPresetDocumentNamedAfterItselfWithEveryValueInRange)
{
    LustroAudioProcessor names (makeScratchFolder());
    // Four attributes that are not parameters (the name and the versions), plus every parameter
    // except HQ, which presets leave out.
    const int expectedAttributes = 4 + LustroAudioProcessor::numParameters - 1;

    for (const auto& file : factoryPresets())
    {
        SCOPED_TRACE (file.getFileName());
        const auto xml = LustroAudioProcessor::readPresetFile (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("presetName"), file.getFileNameWithoutExtension());
        EXPECT_EQ (xml->getNumAttributes(), expectedAttributes);
        EXPECT_EQ (xml->getNumChildElements(), 0);

        for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
        {
            if (i == ParameterTable::hq)
                continue;
            const auto key = attributeFor (names, i);
            ASSERT_TRUE (xml->hasAttribute (key)) << key;
            const auto text = xml->getStringAttribute (key);
            const double value = text.getDoubleValue();
            // The text must be a plain number made only of digits, point, exponent and minus, and
            // its value must lie within 0 to 1.
            EXPECT_TRUE (text.containsOnly ("0123456789.e-") && std::isfinite (value) && value >= 0.0 && value <= 1.0)
                << key << "=\"" << text << "\"";
        }
    }
}

TEST (FactoryPresets, EachLoadsThroughTheProcessorAndChangesTheSoundUnlessItIsTheInitialisation)
{
    // Rendered once and shared by every file; each preset then gets a freshly prepared processor,
    // so nothing carries over from the file before.
    const auto atDefaults = renderAtDefaults();

    for (const auto& file : factoryPresets())
    {
        SCOPED_TRACE (file.getFileName());
        const auto xml = LustroAudioProcessor::readPresetFile (file);
        ASSERT_NE (xml, nullptr);

        auto p = makePrepared (48000.0, 512);
        p->loadPresetFile (file.getFullPathName());
        EXPECT_EQ (p->presetName, file.getFileNameWithoutExtension());

        const bool initialisation = file.getFileNameWithoutExtension() == initialisationPreset;
        for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
        {
            if (i == ParameterTable::hq)
                continue;
            const auto& parameter = p->parameter (i);
            // Exact equality: the loaded value must be the stored number converted to float,
            // unchanged by loading.
            EXPECT_EQ (parameter.getValue(), (float) xml->getDoubleAttribute (attributeFor (*p, i))) << parameter.getName (64);
            if (initialisation)
            {
                EXPECT_EQ (parameter.getValue(), parameter.getDefaultValue()) << parameter.getName (64);
            }
        }

        const auto rendered = renderTestSignal (*p);
        ASSERT_TRUE (allFinite (rendered));
        if (initialisation)
            EXPECT_EQ (largestDifference (rendered, atDefaults), 0.0f);
        else
            EXPECT_GT (largestDifference (rendered, atDefaults), 1.0e-3f);
    }
}
