/*
 * Collects the folder's .tsp files in name order. Each one is checked as a loadable preset, its
 * raw bytes are kept, and it is loaded into a new processor to read back every parameter's
 * normalised value except HQ. Reading stops at the first failing file, and presets is cleared only
 * once the folder is known to hold files.
 */
#include "FactoryPresetReader.h"

#include "core/LustroAudioProcessor.h"

juce::Result FactoryPresetReader::read (const juce::File& folder, const juce::File& scratchRoot, std::vector<FactoryPreset>& presets)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.tsp");
    files.sort();
    if (files.isEmpty())
        return juce::Result::fail ("no .tsp presets in " + folder.getFullPathName());

    presets.clear();
    for (const auto& file : files)
    {
        if (LustroAudioProcessor::readPresetFile (file) == nullptr)
            return juce::Result::fail (file.getFullPathName() + " is no preset that the plug-in loads");

        FactoryPreset preset;
        preset.name = file.getFileNameWithoutExtension();
        if (! file.loadFileAsData (preset.fileBytes))
            return juce::Result::fail ("cannot read " + file.getFullPathName());

        // A new processor for each file, so that no value carries over from the previous preset.
        LustroAudioProcessor processor (scratchRoot, LustroAudioProcessor::Newsfeed::off);
        processor.loadPresetFile (file.getFullPathName());
        for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
            if (i != ParameterTable::hq)
                preset.values.emplace_back (processor.parameter (i).getParameterID(), processor.parameter (i).getValue());

        presets.push_back (std::move (preset));
    }
    return juce::Result::ok();
}
