// Makes the factory presets (the .tsp files) into the presets that hosts list from their own
// preset menus: LV2 presets in the plug-in's bundle and .vstpreset files. The build runs it after
// each plug-in binary is linked.
//
//   lustrine-host-presets --presets FOLDER [--lv2-bundle BUNDLE --lv2-uri URI]
//                                          [--vst3-module MODULE --vst3-presets FOLDER]
#include "FactoryPresetReader.h"
#include "Lv2PresetWriter.h"
#include "Vst3PresetWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "lustrine-host-presets: error: %s\n", message.toRawUTF8());
    return 1;
}

// Paths as the build gives them, ".." included.
juce::File fileAt (const juce::String& path)
{
    return juce::File (juce::String (std::filesystem::absolute (path.toStdString()).lexically_normal().string()));
}

const char* const usage =
    "usage: lustrine-host-presets --presets FOLDER [--lv2-bundle BUNDLE --lv2-uri URI]\n"
    "                             [--vst3-module MODULE --vst3-presets FOLDER]\n";

// The plug-in instances this program creates keep their settings in a folder of their own, which
// is removed again, and start no newsfeed.
struct ScratchDocuments
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("lustrine-host-presets", "", false);

    ScratchDocuments()
    {
        folder.createDirectory();
        ::setenv ("LUSTRINE_NEWSFEED", "off", 1);
        ::setenv ("LUSTRINE_DOCUMENTS_ROOT", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchDocuments() { folder.deleteRecursively(); }
};
} // namespace

int main (int argc, char* argv[])
{
    std::map<juce::String, juce::String> options;
    for (int i = 1; i < argc; ++i)
    {
        const auto name = juce::String::fromUTF8 (argv[i]);
        if (! name.startsWith ("--") || i + 1 == argc)
        {
            std::fprintf (stderr, "%s", usage);
            return 2;
        }
        options[name] = juce::String::fromUTF8 (argv[++i]);
    }

    const bool lv2 = options.count ("--lv2-bundle") > 0 && options.count ("--lv2-uri") > 0;
    const bool vst3 = options.count ("--vst3-module") > 0 && options.count ("--vst3-presets") > 0;
    if (options.count ("--presets") == 0 || (! lv2 && ! vst3) || options.size() != 1u + (lv2 ? 2u : 0u) + (vst3 ? 2u : 0u))
    {
        std::fprintf (stderr, "%s", usage);
        return 2;
    }

    const ScratchDocuments scratch;
    std::vector<FactoryPreset> presets;
    if (const auto result = FactoryPresetReader::read (fileAt (options["--presets"]), scratch.folder, presets); result.failed())
        return fail (result.getErrorMessage());

    if (lv2)
    {
        const auto bundle = fileAt (options["--lv2-bundle"]);
        if (const auto result = Lv2PresetWriter (options["--lv2-uri"]).writeInto (bundle, presets); result.failed())
            return fail (result.getErrorMessage());
        std::printf ("lustrine-host-presets: %d LV2 presets in %s\n", (int) presets.size(), bundle.getFullPathName().toRawUTF8());
    }

    if (vst3)
    {
        Vst3ModuleClass pluginClass;
        if (const auto result = Vst3ModuleClass::read (fileAt (options["--vst3-module"]), pluginClass); result.failed())
            return fail (result.getErrorMessage());

        const auto folder = fileAt (options["--vst3-presets"]);
        if (const auto result = Vst3PresetWriter (pluginClass).writeInto (folder, presets); result.failed())
            return fail (result.getErrorMessage());
        std::printf ("lustrine-host-presets: %d VST3 presets for class %s in %s\n", (int) presets.size(),
                     pluginClass.classId.toRawUTF8(), folder.getFullPathName().toRawUTF8());
    }
    return 0;
}
