#include "RenderOptions.h"

namespace
{
// Saving a preset renders nothing, so options that only shape a render would be silently ignored;
// HQ is kept by the host, never by a preset file, so a preset asking for it could not deliver.
std::optional<juce::String> checkPresetSaving (const RenderOptions& options)
{
    if (options.savePresetPath.isEmpty())
        return std::nullopt;

    if (! options.savePresetPath.endsWithIgnoreCase (".tsp"))
        return "--save-preset needs a file name ending in .tsp, not \"" + options.savePresetPath + "\"";

    if (options.inputPath.isNotEmpty() || options.outputPath.isNotEmpty() || options.reportPath.isNotEmpty()
        || options.targetLufs.has_value() || options.keepInputFormat)
        return "--save-preset writes a preset without rendering; it takes only --preset and --set";

    for (const auto& setting : options.settings)
        if (setting.first.equalsIgnoreCase ("HQ"))
            return "HQ is not stored in preset files (the host keeps it); leave --set HQ out of --save-preset";

    return std::nullopt;
}
} // namespace

std::optional<juce::String> RenderOptions::parse (const juce::StringArray& args, RenderOptions& out)
{
    out = RenderOptions {};

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        auto takeValue = [&] () -> std::optional<juce::String> {
            if (arg.contains ("="))
                return arg.fromFirstOccurrenceOf ("=", false, false);
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };

        const auto key = arg.upToFirstOccurrenceOf ("=", false, false);

        if (arg == "-h" || arg == "--help")
        {
            out.showHelp = true;
        }
        else if (arg == "--list")
        {
            out.listParameters = true;
        }
        else if (arg == "--print-presets-folder")
        {
            out.printPresetsFolder = true;
        }
        else if (arg == "--keep-format")
        {
            out.keepInputFormat = true;
        }
        else if (arg == "-q" || arg == "--quiet")
        {
            out.quiet = true;
        }
        else if (key == "-o" || key == "--output" || key == "--preset" || key == "--block" || key == "--set"
                 || key == "--report" || key == "--target-lufs" || key == "--save-preset")
        {
            const auto value = takeValue();

            if (key == "--set")
            {
                const auto text = value.value_or (juce::String());
                const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
                if (! text.contains ("=") || id.isEmpty())
                    return "--set needs ID=VALUE, for example --set DRIVE=40";
                out.settings.emplace_back (id, text.fromFirstOccurrenceOf ("=", false, false).trim());
                continue;
            }

            if (! value.has_value() || value->isEmpty())
                return key + " needs a value";

            if (key == "-o" || key == "--output")
                out.outputPath = *value;
            else if (key == "--preset")
                out.presetPath = *value;
            else if (key == "--report")
                out.reportPath = *value;
            else if (key == "--save-preset")
                out.savePresetPath = *value;
            else if (key == "--target-lufs")
            {
                const auto number = value->trim();
                const bool looksNumeric = number.containsOnly ("0123456789.-+") && number.containsAnyOf ("0123456789");
                if (! looksNumeric || number.getDoubleValue() < minimumTargetLufs || number.getDoubleValue() > 0.0)
                    return "--target-lufs needs a loudness from " + juce::String (minimumTargetLufs) + " to 0 LUFS, not \"" + *value + "\"";
                out.targetLufs = number.getDoubleValue();
            }
            else
            {
                if (! value->containsOnly ("0123456789") || value->getIntValue() < 1 || value->getIntValue() > 65536)
                    return "--block needs a whole number of samples from 1 to 65536, not \"" + *value + "\"";
                out.blockSize = value->getIntValue();
            }
        }
        else if (arg.startsWith ("-") && arg != "-")
        {
            return "unknown option " + arg + " (see --help)";
        }
        else if (out.inputPath.isEmpty())
        {
            out.inputPath = arg;
        }
        else
        {
            return "more than one input file given: " + out.inputPath + " and " + arg;
        }
    }

    return checkPresetSaving (out);
}

juce::String RenderOptions::usage()
{
    return "usage: lustrine-render [INPUT] [-o OUTPUT] [--preset FILE.tsp] [--set ID=VALUE ...]\n"
           "                       [--target-lufs L] [--report FILE.json] [--quiet]\n"
           "                       [--block SIZE] [--keep-format] [--list]\n"
           "       lustrine-render --save-preset FILE.tsp [--preset FILE.tsp] [--set ID=VALUE ...]\n"
           "       lustrine-render --print-presets-folder\n"
           "\n"
           "Runs Lustrine over an audio file (WAV, AIFF, FLAC or Ogg Vorbis) in host-sized blocks\n"
           "and writes the result aligned sample for sample with the input.\n"
           "Without INPUT a built-in demo signal is rendered.\n"
           "Then prints the EBU R128 loudness of the input and the output: integrated loudness,\n"
           "loudness range, maximum short-term loudness, sample peak and true peak.\n"
           "\n"
           "  -o, --output FILE   output file (default: INPUT-lustrine.wav, or lustrine-demo.wav)\n"
           "  --preset FILE.tsp   load a preset before the --set values\n"
           "  --set ID=VALUE      set a parameter in the units it displays, e.g. DRIVE=40,\n"
           "                      OGAIN=-1.5, LFREQ=120, HQ=on (repeatable; --list shows all)\n"
           "  --target-lufs L     find the Push that brings the output's integrated loudness to L\n"
           "                      (within 0.1 LU) by repeated renders, the other settings as given\n"
           "  --report FILE.json  also write the loudness figures as JSON\n"
           "  -q, --quiet         print nothing but errors\n"
           "  --block SIZE        samples per processing block (default 512)\n"
           "  --keep-format       write the input's bit depth and the output extension's format\n"
           "                      (default: 32-bit float WAV)\n"
           "  --list              list the parameters with their ranges and defaults\n"
           "  --save-preset FILE.tsp\n"
           "                      write the settings of --preset and --set (the rest at their\n"
           "                      defaults) as a preset named after the file, and render nothing\n"
           "  --print-presets-folder\n"
           "                      print the presets folder of the settings file and exit\n";
}
