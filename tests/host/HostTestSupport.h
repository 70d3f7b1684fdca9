#pragma once

// What our host tests share: JUCE started as a host starts it, the built plug-ins loaded by
// format, and a main that keeps every plug-in it loads away from the user's folders.

#include "JuceGuiTestEnvironment.h"
#include "PluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace host_tests
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& format, juce::String& error)
{
    return format == "VST3"
        ? PluginLoader::load (format, juce::File (LUSTRINE_VST3_BUNDLE).getFullPathName(), {}, rate, blockSize, error)
        : PluginLoader::load (format, LUSTRINE_LV2_URI, juce::File (LUSTRINE_LV2_BUNDLE_DIR).getFullPathName(), rate, blockSize, error);
}

inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& format)
{
    juce::String error;
    auto instance = loadPlugin (format, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// A scratch home keeps plug-ins installed in the user's folders out of the host's search, and the
// plug-ins we load keep their settings and presets in it instead of the user's folders; they start
// no newsfeed.
inline int runInScratchHome (int argc, char** argv, const char* name)
{
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, "", false);
    scratch.getChildFile ("documents").createDirectory();
    ::setenv ("HOME", scratch.getFullPathName().toRawUTF8(), 1);
    ::setenv ("LUSTRINE_DOCUMENTS_ROOT", scratch.getChildFile ("documents").getFullPathName().toRawUTF8(), 1);
    ::setenv ("LUSTRINE_NEWSFEED", "off", 1);

    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    scratch.deleteRecursively();
    return result;
}
} // namespace host_tests
