#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads a plug-in the way a host does, through JUCE's format implementations.
namespace PluginLoader
{
// `identifier` is a VST3 bundle path, or an LV2 plug-in URI to be found in `lv2SearchPath`
// (an empty path searches the standard LV2 folders). Returns null and sets `error` on failure.
std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& formatName,
                                                 const juce::String& identifier,
                                                 const juce::String& lv2SearchPath,
                                                 double sampleRate,
                                                 int blockSize,
                                                 juce::String& error);
} // namespace PluginLoader
