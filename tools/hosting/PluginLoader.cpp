/*
 * Creates a format manager with JUCE's default formats, asks only the format whose name matches
 * formatName for the descriptions behind identifier, and creates an instance from the first
 * description found. LV2 needs a scan of its search path first, because the identifier is a URI
 * rather than a file.
 */
#include "PluginLoader.h"

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::String& formatName,
                                                               const juce::String& identifier,
                                                               const juce::String& lv2SearchPath,
                                                               double sampleRate,
                                                               int blockSize,
                                                               juce::String& error)
{
    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();
    juce::OwnedArray<juce::PluginDescription> found;

    for (auto* format : manager.getFormats())
    {
        if (format->getName() != formatName)
            continue;

        if (formatName == "LV2")
        {
            // An empty lv2SearchPath falls back to the format's default LV2 locations.
            const auto paths = lv2SearchPath.isNotEmpty() ? juce::FileSearchPath (lv2SearchPath)
                                                          : format->getDefaultLocationsToSearch();
            // The scan is recursive and leaves out plug-ins that need asynchronous instantiation.
            format->searchPathsForPlugins (paths, true, false);
        }

        format->findAllTypesForFile (found, identifier);
    }

    if (found.isEmpty())
    {
        error = "no " + formatName + " plug-in found for " + identifier;
        return nullptr;
    }

    // One bundle or URI can yield several descriptions; only the first is used, and
    // createPluginInstance sets error itself when it fails.
    return manager.createPluginInstance (*found[0], sampleRate, blockSize, error);
}
