#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// One factory preset as the hosts' preset lists carry it: the .tsp file's own bytes, which the
// plug-in loads as host state exactly as its editor loads the file, and the parameter values
// that loading gives, which the LV2 description lists beside them.
struct FactoryPreset
{
    juce::String name;                                  // the file name without ".tsp"
    juce::MemoryBlock fileBytes;
    std::vector<std::pair<juce::String, float>> values; // parameter ID and normalised value, HQ left out
};

class FactoryPresetReader
{
public:
    // Every .tsp file of the folder, sorted by name, each loaded into a plug-in instance of its own
    // that keeps its settings under scratchRoot and starts no newsfeed. Fails on an empty folder
    // and on a file that the plug-in would not load.
    static juce::Result read (const juce::File& folder, const juce::File& scratchRoot, std::vector<FactoryPreset>& presets);
};
