/*
 * Runs the render tool: parses the arguments, then performs only the first mode asked for, in a
 * fixed order of help, parameter list, presets folder, preset saving, batch and single render, so
 * "--help --list" prints only the help. Parse errors exit with 2, a failed save or render with 1,
 * and a batch returns its runner's own status.
 */
#include "BatchRenderer.h"
#include "OfflineRenderer.h"
#include "ProcessorSetup.h"

#include <cstdio>

int main (int argc, char* argv[])
{
    // argv[0] is the program itself and is skipped.
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    if (auto error = RenderOptions::parse (args, options))
    {
        std::fprintf (stderr, "lustrine-render: error: %s\n", error->toRawUTF8());
        return 2;
    }

    if (options.showHelp)
    {
        std::printf ("%s", RenderOptions::usage().toRawUTF8());
        return 0;
    }

    if (options.listParameters)
    {
        std::printf ("%s", ProcessorSetup::describeParameters (*ProcessorSetup::makeInstance()).toRawUTF8());
        return 0;
    }

    if (options.printPresetsFolder)
    {
        std::printf ("%s\n", ProcessorSetup::makeInstance()->settings.presetsPath.toRawUTF8());
        return 0;
    }

    if (options.savePresetPath.isNotEmpty())
    {
        juce::File preset;
        if (auto error = ProcessorSetup::savePreset (options, preset))
        {
            std::fprintf (stderr, "lustrine-render: error: %s\n", error->toRawUTF8());
            return 1;
        }
        if (! options.quiet)
            std::printf ("lustrine-render: wrote preset %s\n", preset.getFullPathName().toRawUTF8());
        return 0;
    }

    // Several inputs, --album or a folder output all lead here, even with a single input.
    if (options.isBatch())
        return BatchRenderer (options).run();

    OfflineRenderer renderer;
    LoudnessReport report;
    if (auto error = renderer.render (options, report))
    {
        std::fprintf (stderr, "lustrine-render: error: %s\n", error->toRawUTF8());
        return 1;
    }

    if (! options.quiet)
        std::printf ("lustrine-render: wrote %s\n\n%s", report.outputPath.toRawUTF8(), report.toText().toRawUTF8());
    return 0;
}
