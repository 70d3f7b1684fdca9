#pragma once

#include "FactoryPresetReader.h"
#include "Vst3ModuleClass.h"

// The factory presets as .vstpreset files: the SDK's preset file layout, whose component state
// chunk holds the preset file's bytes (what the plug-in's component writes and reads back as its
// state) and whose metadata chunk names the preset, the plug-in, its vendor and category.
class Vst3PresetWriter
{
public:
    explicit Vst3PresetWriter (Vst3ModuleClass pluginClass);

    juce::MemoryBlock presetFile (const FactoryPreset& preset) const;
    juce::String metaInfo (const juce::String& presetName) const;

    // "<name>.vstpreset" for each preset in the folder, which afterwards holds no other .vstpreset.
    juce::Result writeInto (const juce::File& folder, const std::vector<FactoryPreset>& presets) const;

private:
    Vst3ModuleClass pluginClass;
};
