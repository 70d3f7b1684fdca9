#include "PluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float defaultValue;
    const char* defaultText;
};

const ExpectedParameter expectedParameters[] = {
    { "DGAIN", "Dry Gain", 0.7072f, "0.0" },          { "LFREQ", "Low Freq", 0.5f, "135 Hz" },
    { "LGAIN", "Low Gain", 0.0f, "0.0 dB" },          { "LMFREQ", "LowMid Freq", 0.5f, "375 Hz" },
    { "LMGAIN", "LowMid Gain", 0.0f, "0.0 dB" },      { "MFREQ", "Mid Freq", 0.5f, "1250 Hz" },
    { "MGAIN", "Mid Gain", 0.0f, "0.0 dB" },          { "HMFREQ", "HiMid Freq", 0.5f, "3000 Hz" },
    { "HMGAIN", "HiMid Gain", 0.0f, "0.0 dB" },       { "PFREQ", "Presence Freq", 0.5f, "5000 Hz" },
    { "PGAIN", "Presence Gain", 0.0f, "0.0 dB" },     { "HFREQ", "Hi Freq", 0.5f, "9000 Hz" },
    { "HGAIN", "Hi Gain", 0.0f, "0.0 dB" },           { "DRIVE", "Drive", 0.0f, "0 %" },
    { "PUSH", "Push", 0.0f, "0 %" },                  { "OGAIN", "Output", 0.9958f, "-0.1 dB" },
    { "BLEND", "Blend", 1.0f, "100 %" },              { "HQ", "HQ", 0.0f, "Off" },
};

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

class HostEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juceInit.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment (new HostEnvironment);

juce::String expectedHostID (const juce::String& format, const juce::String& id)
{
    if (format == "VST3")
        return juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu); // the VST3 wrapper's parameter hash
    return "des:" LUSTRINE_LV2_URI ":" + id;
}

juce::AudioProcessorParameter* findByHostID (juce::AudioPluginInstance& plugin, const juce::String& hostID)
{
    for (auto* p : plugin.getParameters())
        if (auto* withID = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (withID->getParameterID() == hostID)
                return p;
    return nullptr;
}

// Hosts learn of a latency change through the plug-in's message-thread notifications, so the
// message loop runs until the change arrives (or a generous time has passed on a busy machine).
void runMessagesUntil (const std::function<bool()>& done)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& format)
{
    juce::String error;
    auto instance = format == "VST3"
        ? PluginLoader::load (format, juce::File (LUSTRINE_VST3_BUNDLE).getFullPathName(), {}, rate, blockSize, error)
        : PluginLoader::load (format, LUSTRINE_LV2_URI, juce::File (LUSTRINE_LV2_BUNDLE_DIR).getFullPathName(), rate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

juce::AudioBuffer<float> sineBlock (int offset)
{
    juce::AudioBuffer<float> b (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            b.setSample (c, i, 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 440.0 * (offset + i) / rate));
    return b;
}

class LoadedPlugin : public ::testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P (LoadedPlugin, ShowsTheParametersLayoutsLatencyAndProcesses)
{
    const juce::String format = GetParam();
    auto plugin = loadPlugin (format);
    ASSERT_NE (plugin, nullptr) << "the built " << format << " could not be loaded";

    EXPECT_EQ (plugin->getName(), "Lustrine");
    ASSERT_GE (plugin->getParameters().size(), 18);

    for (const auto& e : expectedParameters)
    {
        SCOPED_TRACE (e.id);
        auto* p = findByHostID (*plugin, expectedHostID (format, e.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_NEAR (p->getDefaultValue(), e.defaultValue, 1.0e-4f);
        // JUCE's LV2 hosting shows plain numbers; only VST3 carries the plug-in's own texts.
        if (format == "VST3")
            EXPECT_EQ (p->getText (p->getDefaultValue(), 100).trim(), e.defaultText);
    }

    using S = juce::AudioChannelSet;
    auto layout = [] (S in, S out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (S::stereo(), S::stereo())));
    if (format == "VST3")
    {
        // LV2 fixes its ports in the bundle's description, so only VST3 renegotiates.
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (S::mono(), S::mono())));
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (S::mono(), S::stereo())));
        EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (S::stereo(), S::mono())));
    }

    plugin->prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;

    double inEnergy = 0.0, outEnergy = 0.0;
    for (int n = 0; n < 40; ++n)
    {
        auto block = sineBlock (n * blockSize);
        const auto input = block;
        plugin->processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_TRUE (std::isfinite (block.getMagnitude (c, 0, blockSize)));
            if (n >= 20)
            {
                inEnergy += std::pow (input.getRMSLevel (c, 0, blockSize), 2.0f);
                outEnergy += std::pow (block.getRMSLevel (c, 0, blockSize), 2.0f);
            }
        }
    }
    // Defaults add nothing but the -0.1 dB output ceiling.
    EXPECT_NEAR (std::sqrt (outEnergy / inEnergy), 0.98855, 0.01);
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    auto* hq = findByHostID (*plugin, expectedHostID (format, "HQ"));
    hq->setValueNotifyingHost (1.0f);
    for (int n = 0; n < 4; ++n)
    {
        auto block = sineBlock (n * blockSize);
        plugin->processBlock (block, midi);
        ASSERT_TRUE (std::isfinite (block.getMagnitude (0, 0, blockSize)));
    }
    runMessagesUntil ([&] { return plugin->getLatencySamples() == 49; });
    EXPECT_EQ (hq->getValue(), 1.0f);
    EXPECT_EQ (plugin->getLatencySamples(), 49) << "HQ reports the oversampler's latency";

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, LoadedPlugin, ::testing::Values ("VST3", "LV2"));

int main (int argc, char** argv)
{
    // A scratch home keeps plug-ins installed in the user's folders out of the host's search, and
    // the plug-ins we load keep their settings and presets in it instead of the user's folders; they
    // start no newsfeed.
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("lustrine-host-tests", "", false);
    scratch.getChildFile ("documents").createDirectory();
    ::setenv ("HOME", scratch.getFullPathName().toRawUTF8(), 1);
    ::setenv ("LUSTRINE_DOCUMENTS_ROOT", scratch.getChildFile ("documents").getFullPathName().toRawUTF8(), 1);
    ::setenv ("LUSTRINE_NEWSFEED", "off", 1);

    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    scratch.deleteRecursively();
    return result;
}
