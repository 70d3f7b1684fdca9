/*
 * Turns the command-line words into a RenderOptions value and refuses combinations that cannot be
 * carried out. parse first resets the result, then walks the arguments once: flags set fields,
 * value options go to parseValue or parseSetting, and bare words become input paths. After the
 * walk, checkPresetSaving and then checkBatch look at the whole set, so the order of options never
 * matters to them. Every helper returns a message or nothing, and parse stops at the first
 * message.
 */
#include "RenderOptions.h"

namespace
{
// Options that take a value, as "--key value" or "--key=value".
const char* const valueOptions[] = { "-o", "--output", "--preset", "--block", "--set", "--report", "--target-lufs",
                                     "--max-true-peak", "--jobs", "--save-preset" };

// Exact, case-sensitive match against the list; parse passes only the text before any "=", so
// "--jobs=4" and "--jobs 4" both match while "--job" does not.
bool takesValue (const juce::String& key)
{
    for (const auto* option : valueOptions)
        if (key == option)
            return true;
    return false;
}

bool looksNumeric (const juce::String& text)
{
    // Screens which characters appear, not their arrangement: "-14.5" passes, "1e3" and "abc"
    // fail, and a text made only of signs and dots fails for lack of a digit.
    return text.containsOnly ("0123456789.-+") && text.containsAnyOf ("0123456789");
}

// A number within [low, high], or nothing.
std::optional<double> numberWithin (const juce::String& value, double low, double high)
{
    // Surrounding spaces are dropped, so " -14 " reads as -14; both bounds are inclusive, e.g.
    // with low -70 the value -70 passes and -70.1 fails.
    const auto number = value.trim();
    if (! looksNumeric (number) || number.getDoubleValue() < low || number.getDoubleValue() > high)
        return std::nullopt;
    return number.getDoubleValue();
}

std::optional<int> wholeNumberWithin (const juce::String& value, int low, int high)
{
    // No trimming and no sign, so "+4" and " 4" fail; an empty text has no character outside the
    // set and is refused on its own; nine digits at most keep getIntValue below 2^31 before the
    // range test.
    if (! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 9
        || value.getIntValue() < low || value.getIntValue() > high)
        return std::nullopt;
    return value.getIntValue();
}

std::optional<juce::String> parseSetting (const juce::String& text, RenderOptions& out)
{
    // Splits at the first "=", so "NAME=a=b" yields ID NAME and value "a=b"; without any "=" this
    // is the whole text, hence the separate contains test below.
    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    if (! text.contains ("=") || id.isEmpty())
        return "--set needs ID=VALUE, for example --set DRIVE=40";
    // Settings keep the order given, duplicates included, and an empty value ("DRIVE=") is stored
    // as empty text.
    out.settings.emplace_back (id, text.fromFirstOccurrenceOf ("=", false, false).trim());
    return std::nullopt;
}

std::optional<juce::String> parseValue (const juce::String& key, const juce::String& value, RenderOptions& out)
{
    // Only keys from valueOptions other than --set reach here, so the final else handles --block
    // alone. Paths are stored unchecked; their extensions are tested after the walk.
    if (key == "-o" || key == "--output")
        out.outputPath = value;
    else if (key == "--preset")
        out.presetPath = value;
    else if (key == "--report")
        out.reportPath = value;
    else if (key == "--save-preset")
        out.savePresetPath = value;
    else if (key == "--target-lufs")
    {
        // The field is overwritten even on failure, but the error ends parsing, so that value is
        // never used.
        out.targetLufs = numberWithin (value, RenderOptions::minimumTargetLufs, 0.0);
        if (! out.targetLufs.has_value())
            return "--target-lufs needs a loudness from " + juce::String (RenderOptions::minimumTargetLufs) + " to 0 LUFS, not \"" + value + "\"";
    }
    else if (key == "--max-true-peak")
    {
        out.maxTruePeakDbtp = numberWithin (value, RenderOptions::minimumTruePeakDbtp, 0.0);
        if (! out.maxTruePeakDbtp.has_value())
            return "--max-true-peak needs a level from " + juce::String (RenderOptions::minimumTruePeakDbtp) + " to 0 dBTP, not \"" + value + "\"";
    }
    else if (key == "--jobs")
    {
        // "0" is refused, so jobs stays 0 (one per core) only when --jobs is absent;
        // checkPresetSaving relies on that.
        const auto jobs = wholeNumberWithin (value, 1, RenderOptions::maximumJobs);
        if (! jobs.has_value())
            return "--jobs needs a whole number from 1 to " + juce::String (RenderOptions::maximumJobs) + ", not \"" + value + "\"";
        out.jobs = *jobs;
    }
    else
    {
        const auto block = wholeNumberWithin (value, 1, 65536);
        if (! block.has_value())
            return "--block needs a whole number of samples from 1 to 65536, not \"" + value + "\"";
        out.blockSize = *block;
    }
    return std::nullopt;
}

// Saving a preset renders nothing, so options that only shape a render would be silently ignored;
// HQ is kept by the host, never by a preset file, so a preset asking for it could not deliver.
std::optional<juce::String> checkPresetSaving (const RenderOptions& options)
{
    // An empty path means no preset is being saved, so nothing here applies.
    if (options.savePresetPath.isEmpty())
        return std::nullopt;

    // Case is ignored: "Warm.TSP" is accepted.
    if (! options.savePresetPath.endsWithIgnoreCase (".tsp"))
        return "--save-preset needs a file name ending in .tsp, not \"" + options.savePresetPath + "\"";

    // jobs != 0 catches any --jobs at all, since parseValue stores only 1 to 256; --block and
    // --quiet are not tested and pass.
    if (! options.inputPaths.isEmpty() || options.outputPath.isNotEmpty() || options.reportPath.isNotEmpty()
        || options.asksForDelivery() || options.keepInputFormat || options.album || options.overwrite || options.jobs != 0)
        return "--save-preset writes a preset without rendering; it takes only --preset and --set";

    // The ID comparison ignores case, so "--set hq=on" is caught too.
    for (const auto& setting : options.settings)
        if (setting.first.equalsIgnoreCase ("HQ"))
            return "HQ is not stored in preset files (the host keeps it); leave --set HQ out of --save-preset";

    return std::nullopt;
}

// A batch names its outputs after the inputs inside one folder, and an album is a set of files
// brought to one level: both need files of their own, and the album something to bring them to.
std::optional<juce::String> checkBatch (const RenderOptions& options)
{
    // Applies to single renders as well as batches.
    if (options.reportPath.isNotEmpty() && ! options.reportPath.endsWithIgnoreCase (".json")
        && ! options.reportPath.endsWithIgnoreCase (".csv"))
        return "--report needs a file name ending in .json or .csv, not \"" + options.reportPath + "\"";

    // Leaving -o out passes this test; only a named file with several inputs is refused.
    if (options.inputPaths.size() > 1 && options.outputPath.isNotEmpty() && ! options.outputIsFolder())
        return "with several inputs -o names a folder (end it with /), not the file " + options.outputPath;

    // For example "-o out/" with no inputs would have nothing to name its file after.
    if (options.inputPaths.isEmpty() && options.outputIsFolder())
        return "an output folder needs input files; without them the demo renders to one file";

    if (options.album && options.inputPaths.isEmpty())
        return "--album needs the album's files as inputs";

    if (options.album && ! options.asksForDelivery())
        return "--album needs --target-lufs or --max-true-peak (without them every file renders with the same settings anyway)";

    return std::nullopt;
}
} // namespace

bool RenderOptions::outputIsFolder() const
{
    // Only a forward slash counts, and the folder need not exist yet.
    if (outputPath.endsWithChar ('/'))
        return true;
    // A relative path is resolved against the working directory and looked up on disk, so the
    // answer can change once the folder is created.
    return outputPath.isNotEmpty() && juce::File::getCurrentWorkingDirectory().getChildFile (outputPath).isDirectory();
}

int RenderOptions::workerCount (int files) const
{
    // Worked example: jobs 0 on 8 cores with 3 files gives min(8, 3) = 3 workers; with 0 files the
    // upper bound is raised to 1, so at least one worker is always returned.
    const int wanted = jobs > 0 ? jobs : juce::SystemStats::getNumCpus();
    return juce::jlimit (1, juce::jmax (1, files), wanted);
}

std::optional<juce::String> RenderOptions::parse (const juce::StringArray& args, RenderOptions& out)
{
    // Resetting means nothing from an earlier parse carries over; after an error out holds
    // whatever was read before it.
    out = RenderOptions {};

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto key = arg.upToFirstOccurrenceOf ("=", false, false);

        // Flags are compared with the whole word, so "--album=yes" is no flag; its key "--album"
        // takes no value, so it ends as an unknown option.
        if (arg == "-h" || arg == "--help")
            out.showHelp = true;
        else if (arg == "--list")
            out.listParameters = true;
        else if (arg == "--print-presets-folder")
            out.printPresetsFolder = true;
        else if (arg == "--keep-format")
            out.keepInputFormat = true;
        else if (arg == "--album")
            out.album = true;
        else if (arg == "--overwrite")
            out.overwrite = true;
        else if (arg == "-q" || arg == "--quiet")
            out.quiet = true;
        else if (takesValue (key))
        {
            std::optional<juce::String> value;
            // The "=" form takes the rest of the word, even when empty; otherwise the next word is
            // consumed whatever it looks like, so "--target-lufs -14" works and "-o --quiet" names
            // the output "--quiet".
            if (arg.contains ("="))
                value = arg.fromFirstOccurrenceOf ("=", false, false);
            else if (i + 1 < args.size())
                value = args[++i];

            // Handled before the empty test below, so a missing --set value gets parseSetting's
            // fuller message.
            if (key == "--set")
            {
                if (auto error = parseSetting (value.value_or (juce::String()), out))
                    return error;
                continue;
            }

            // Catches "--jobs=" as well as a value option left last on the line.
            if (! value.has_value() || value->isEmpty())
                return key + " needs a value";

            if (auto error = parseValue (key, *value, out))
                return error;
        }
        else if (arg.startsWith ("-") && arg != "-")
            return "unknown option " + arg + " (see --help)";
        else
            out.inputPaths.add (arg);
    }

    // Preset saving is checked first, so its messages win when both checks would fail.
    if (auto error = checkPresetSaving (out))
        return error;
    return checkBatch (out);
}

juce::String RenderOptions::usage()
{
    return "usage: lustrine-render [INPUT] [-o OUTPUT] [--preset FILE.tsp] [--set ID=VALUE ...]\n"
           "                       [--target-lufs L] [--max-true-peak DB] [--report FILE.json|.csv]\n"
           "                       [--quiet] [--block SIZE] [--keep-format] [--list]\n"
           "       lustrine-render INPUT... -o FOLDER/ [--album] [--jobs N] [--overwrite] [options as above]\n"
           "       lustrine-render --save-preset FILE.tsp [--preset FILE.tsp] [--set ID=VALUE ...]\n"
           "       lustrine-render --print-presets-folder\n"
           "\n"
           "Runs Lustrine over an audio file (WAV, AIFF, FLAC or Ogg Vorbis) in host-sized blocks\n"
           "and writes the result aligned sample for sample with the input.\n"
           "Without INPUT a built-in demo signal is rendered.\n"
           "Then prints the EBU R128 loudness of the input and the output: integrated loudness,\n"
           "loudness range, maximum short-term loudness, sample peak and true peak.\n"
           "\n"
           "  -o, --output FILE   output file (default: INPUT-lustrine.wav, or lustrine-demo.wav);\n"
           "                      with several inputs a folder that gets one file per input,\n"
           "                      named after it\n"
           "  --preset FILE.tsp   load a preset before the --set values\n"
           "  --set ID=VALUE      set a parameter in the units it displays, e.g. DRIVE=40,\n"
           "                      OGAIN=-1.5, LFREQ=120, HQ=on (repeatable; --list shows all)\n"
           "  --target-lufs L     find the Push that brings the output's integrated loudness to L\n"
           "                      (within 0.1 LU) by repeated renders, the other settings as given;\n"
           "                      below what Push 0 % gives, Output (OGAIN) comes down instead\n"
           "  --max-true-peak DB  bring Output (the ceiling) down until the output's true peak is\n"
           "                      at most DB dBTP; with --target-lufs, Push and Output are found\n"
           "                      together\n"
           "  --report FILE       also write the figures as JSON (.json) or as a table (.csv)\n"
           "  --album             with several inputs: one Push and one Output for all files, found\n"
           "                      on their loudness as one programme, so the songs keep their levels\n"
           "  --jobs N            render N files at once (default: one per core)\n"
           "  --overwrite         replace outputs that exist (a batch refuses them otherwise)\n"
           "  -q, --quiet         print nothing but errors\n"
           "  --block SIZE        samples per processing block (default 512)\n"
           "  --keep-format       write the input's bit depth and the output extension's format\n"
           "                      (default: 32-bit float WAV); a batch keeps each input's format\n"
           "  --list              list the parameters with their ranges and defaults\n"
           "  --save-preset FILE.tsp\n"
           "                      write the settings of --preset and --set (the rest at their\n"
           "                      defaults) as a preset named after the file, and render nothing\n"
           "  --print-presets-folder\n"
           "                      print the presets folder of the settings file and exit\n"
           "\n"
           "Exit status: 0 when everything was written, 1 when a file failed, 2 for a usage error.\n";
}
