#pragma once

#include "FactoryPresetReader.h"

// The factory presets as LV2 presets of the plug-in's bundle: presets.ttl describes each one (its
// label, and as its state the preset file in the form JUCE's LV2 wrapper hands to the plug-in,
// with the parameter values beside it), and manifest.ttl, which JUCE's helper writes, names them.
class Lv2PresetWriter
{
public:
    static constexpr const char* presetsFileName = "presets.ttl";

    explicit Lv2PresetWriter (juce::String pluginUri);

    // "<plug-in URI>:preset/01-gentle-air" for "01 - Gentle Air": letters and digits, lower case,
    // every other run of characters one hyphen.
    juce::String presetUri (const juce::String& presetName) const;

    juce::String presetsTtl (const std::vector<FactoryPreset>& presets) const;
    juce::String manifestEntries (const std::vector<FactoryPreset>& presets) const;

    // Writes presets.ttl into the bundle folder and puts the entries at the end of its manifest.ttl,
    // in place of the ones an earlier run put there.
    juce::Result writeInto (const juce::File& bundle, const std::vector<FactoryPreset>& presets) const;

private:
    juce::String uri;
};
