/*
 * Runs the command-line renderer and the preset shell scripts as child processes in a scratch
 * folder and checks their exit codes, messages and files against the processor run in-process. The
 * fixture's SetUp makes a fresh temporary folder with a readable in.wav, a non-audio text.wav and
 * a foreign preset, and points the renderer's documents root into it through an environment
 * variable; TearDown deletes the folder. Helpers write and read 32-bit WAV files, measure loudness
 * with LoudnessMeter, pick figures out of the printed report and parse CSV. With these the tests
 * compare renders bit for bit, loudness figures within tolerances, and refusals as one line with
 * no file left behind.
 */
#include "DeliverySearch.h"
#include "LoudnessMeter.h"
#include "TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace testing_helpers;

namespace
{
// Exit code and the combined standard output and error of a child; -1 with a fixed text means the
// process never started.
struct RunResult
{
    int exitCode;
    juce::String output;
};

RunResult runProcess (const juce::StringArray& command, const juce::File& folder)
{
    // Run inside the scratch folder so relative paths and default outputs land there.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();
    juce::ChildProcess process;
    const bool started = process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    // The child takes the working directory at start, so it is restored right away; otherwise
    // every later relative path in the test process would point into the scratch folder.
    previous.setAsCurrentWorkingDirectory();
    if (! started)
        return { -1, "could not start" };

    // All output is read before waiting, so the child cannot stall on a full pipe; the wait is
    // capped at 60 s.
    auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), text };
}

RunResult runRenderer (const juce::StringArray& args, const juce::File& folder)
{
    // The renderer's path is fixed at build time.
    juce::StringArray command { LUSTRINE_RENDER_PATH };
    command.addArray (args);
    return runProcess (command, folder);
}

RunResult runPresetTool (const char* script, const juce::StringArray& args, const juce::File& folder)
{
    // Scripts run through bash from the preset tools folder given at build time.
    juce::StringArray command { "bash", juce::File (LUSTRINE_PRESET_TOOLS_PATH).getChildFile (script).getFullPathName() };
    command.addArray (args);
    return runProcess (command, folder);
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    // 32 bits per sample; an ASSERT failing here only returns from this helper.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream once it exists, so the unique_ptr lets go of it; the writer's
    // destructor at the end of the function finishes the file.
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // An unreadable file gives an empty buffer rather than a failure, and with true the reader
    // deletes the stream if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    // The two trues take the reader's left and right channels into the buffer.
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

LoudnessFigures measureWav (const juce::File& file)
{
    const auto audio = readWav (file);
    // The meter rate is fixed at 48 kHz, whatever rate the file itself has.
    LoudnessMeter meter (audio.getNumChannels(), 48000.0);
    meter.add (audio, 0, audio.getNumSamples());
    return meter.figures();
}

// The report's rows: printed label, JSON key and the figure they show.
const struct { const char* label; const char* key; double LoudnessFigures::*figure; } reportRows[] = {
    { "Integrated loudness", "integratedLufs", &LoudnessFigures::integratedLufs },
    { "Loudness range", "loudnessRangeLu", &LoudnessFigures::loudnessRangeLu },
    { "Max short-term", "maxShortTermLufs", &LoudnessFigures::maxShortTermLufs },
    { "Sample peak", "samplePeakDbfs", &LoudnessFigures::samplePeakDbfs },
    { "True peak", "truePeakDbtp", &LoudnessFigures::truePeakDbtp },
};

// The number a printed report row shows for the input (column 0) or the output (column 1).
double printedFigure (const juce::String& output, const juce::String& label, int column)
{
    // Takes the first line starting with the label and splits the rest at spaces; each figure
    // spans two words, so the input's number is word 0 and the output's word 2.
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith (label))
        {
            auto words = juce::StringArray::fromTokens (line.substring (label.length()), " ", "");
            words.removeEmptyStrings();
            return words[column * 2].getDoubleValue();
        }
    // A missing row is recorded as a test failure, and 0 is returned so the caller can go on.
    ADD_FAILURE() << "no row \"" << label << "\" in " << output;
    return 0.0;
}

// The demo signal with its own band and Drive settings, Push left at its default.
const juce::StringArray demoWithoutPush { "--set", "LGAIN=6", "--set", "MGAIN=4", "--set", "PGAIN=6",
                                          "--set", "HGAIN=8", "--set", "DRIVE=30" };

class Renderer : public ::testing::Test
{
protected:
    juce::File folder;

    void SetUp() override
    {
        // A name that does not yet exist, so parallel or earlier runs never share a folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("lustrine-render-test", "", false);
        folder.createDirectory();
        // The renderer's settings and presets come from the scratch folder, never the user's own.
        ::setenv ("LUSTRINE_DOCUMENTS_ROOT", folder.getChildFile ("documents").getFullPathName().toRawUTF8(), 1);
        // 0.1 s of stereo at 48 kHz, the input most tests render.
        writeWav (folder.getChildFile ("in.wav"), makeSignal (2, 4800, 48000.0), 48000.0);
        // A file with an audio extension that holds text, for the cannot-read refusals.
        folder.getChildFile ("text.wav").replaceWithText ("this is not audio");
        // Well-formed XML whose root is not this plugin's preset, for the refusals of a foreign
        // preset.
        folder.getChildFile ("other.tsp").replaceWithText ("<?xml version=\"1.0\"?><Other_Preset Drive=\"1\"/>");
    }

    void TearDown() override { folder.deleteRecursively(); }
};
} // namespace

TEST_F (Renderer, RefusesBadRequestsWithOneLineAndNoOutput)
{
    // Each case breaks one thing: missing or unreadable input, unknown parameter, non-numeric or
    // out-of-range value, a bad HQ word, a missing or foreign preset, an unsupported output
    // extension, a zero block size, an unknown option, or a bad loudness target.
    const struct { juce::StringArray args; const char* mentions; } cases[] = {
        { { "missing.wav", "-o", "out.wav" }, "not found" },
        { { "text.wav", "-o", "out.wav" }, "cannot read" },
        { { "in.wav", "-o", "out.wav", "--set", "NOPE=1" }, "unknown parameter NOPE" },
        { { "in.wav", "-o", "out.wav", "--set", "DRIVE=loud" }, "DRIVE needs a number" },
        { { "in.wav", "-o", "out.wav", "--set", "OGAIN=3" }, "between -24 and 0" },
        { { "in.wav", "-o", "out.wav", "--set", "HQ=maybe" }, "on or off" },
        { { "in.wav", "-o", "out.wav", "--preset", "none.tsp" }, "preset file not found" },
        { { "in.wav", "-o", "out.wav", "--preset", "other.tsp" }, "not a Lustrine preset" },
        { { "in.wav", "-o", "out.mp3" }, ".wav, .aif, .aiff or .flac" },
        { { "in.wav", "-o", "out.wav", "--block", "0" }, "--block" },
        { { "in.wav", "-o", "out.wav", "--frobnicate" }, "unknown option" },
        { { "in.wav", "-o", "out.wav", "--target-lufs", "loud" }, "--target-lufs needs" },
        { { "in.wav", "-o", "out.wav", "--target-lufs", "-90" }, "--target-lufs needs" },
    };

    for (const auto& c : cases)
    {
        const auto result = runRenderer (c.args, folder);
        SCOPED_TRACE (c.args.joinIntoString (" "));
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.mentions)) << result.output;
        // trim drops the final newline, so any newline left means more than one line.
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
        // A refused run leaves neither the output nor a .tmp file beside it.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);
    }
}

TEST_F (Renderer, OutputMatchesTheProcessorRunDirectlyAndLinesUpWithTheInput)
{
    const int block = 300;
    // OGAIN is given with its unit, "dB", which the renderer has to accept.
    const auto result = runRenderer ({ "in.wav", "-o", "out.wav", "--block", "300", "--set", "DRIVE=40",
                                       "--set", "OGAIN=-1.5 dB", "--set", "LGAIN=6", "--set", "HQ=on" }, folder);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto rendered = readWav (folder.getChildFile ("out.wav"));
    const auto input = readWav (folder.getChildFile ("in.wav"));
    // The render is exactly as long as the input, so the renderer removes the latency itself.
    ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());
    ASSERT_EQ (rendered.getNumChannels(), 2);

    auto p = makePrepared (48000.0, block);
    setReal (*p, ParameterTable::drive, 40.0f);
    setReal (*p, ParameterTable::output, -1.5f);
    setReal (*p, ParameterTable::lowGain, 6.0f);
    setParameter (*p, ParameterTable::hq, 1.0f);

    // Process the input followed by enough silence, then drop the reported latency.
    const int padded = input.getNumSamples() + 2 * block;
    juce::AudioBuffer<float> direct (2, padded);
    direct.clear();
    for (int c = 0; c < 2; ++c)
        direct.copyFrom (c, 0, input, c, 0, input.getNumSamples());
    processInBlocks (*p, direct, block);
    const int latency = p->getLatencySamples();
    ASSERT_EQ (latency, 49);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (c, i), direct.getSample (c, i + latency)) << "channel " << c << " sample " << i;
}

TEST_F (Renderer, PresetFileIsAppliedLikeAPresetLoad)
{
    const auto preset = folder.getChildFile ("Warm.tsp");
    {
        // The preset is saved by a processor on the scratch documents root, with Drive 35 %, the
        // high band at +9 dB and Blend 80 %.
        LustroAudioProcessor source (folder.getChildFile ("documents"));
        setReal (source, ParameterTable::drive, 35.0f);
        setReal (source, ParameterTable::hiGain, 9.0f);
        setReal (source, ParameterTable::blend, 80.0f);
        ASSERT_TRUE (source.savePresetFile (preset));
    }

    const auto result = runRenderer ({ "in.wav", "-o", "out.wav", "--preset", "Warm.tsp" }, folder);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (folder.getChildFile ("documents/Tessaril/Settings/Lustrine.tss").existsAsFile())
        << "the renderer keeps its settings where LUSTRINE_DOCUMENTS_ROOT says";

    auto direct = readWav (folder.getChildFile ("in.wav"));
    auto p = makePrepared (48000.0, 512);
    p->loadPresetFile (preset.getFullPathName());
    // Loading sets the exact normalised value of 35 %, not an approximation of it.
    EXPECT_EQ (p->parameter (ParameterTable::drive).getValue(), p->parameter (ParameterTable::drive).getRange().convertTo0to1 (35.0f));
    // No latency shift is applied: presets do not carry HQ, so HQ stays off and the renders line
    // up sample for sample.
    processInBlocks (*p, direct, 512);

    const auto rendered = readWav (folder.getChildFile ("out.wav"));
    ASSERT_EQ (rendered.getNumSamples(), direct.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < direct.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (c, i), direct.getSample (c, i)) << "channel " << c << " sample " << i;
}

TEST_F (Renderer, ReportsTheLoudnessOfInputAndOutputAsTextAndJson)
{
    // Three seconds fill one 3 s short-term window, so the maximum short-term figure has something
    // to measure.
    writeWav (folder.getChildFile ("long.wav"), makeSignal (2, 3 * 48000, 48000.0), 48000.0);
    const auto result = runRenderer ({ "long.wav", "-o", "out.wav", "--report", "report.json", "--block", "300",
                                       "--set", "DRIVE=40", "--set", "PUSH=60", "--set", "HQ=on" }, folder);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto json = juce::JSON::parse (folder.getChildFile ("report.json"));
    ASSERT_TRUE (json.isObject()) << folder.getChildFile ("report.json").loadFileAsString();
    EXPECT_EQ (json["input"]["file"].toString(), folder.getChildFile ("long.wav").getFullPathName());
    EXPECT_EQ (json["output"]["file"].toString(), folder.getChildFile ("out.wav").getFullPathName());

    // The JSON holds the printed figures, and both are those of the files as written.
    const LoudnessFigures files[] = { measureWav (folder.getChildFile ("long.wav")), measureWav (folder.getChildFile ("out.wav")) };
    const char* sides[] = { "input", "output" };
    for (int side = 0; side < 2; ++side)
        for (const auto& row : reportRows)
        {
            SCOPED_TRACE (juce::String (sides[side]) + " " + row.label);
            const double saved = json[sides[side]][row.key];
            // The printed text may be off by half of one decimal and the JSON by half of two
            // decimals from a fresh measurement; the 1e-9 absorbs rounding right at the bound.
            EXPECT_NEAR (printedFigure (result.output, row.label, side), saved, 0.05 + 1e-9);
            EXPECT_NEAR (saved, files[side].*row.figure, 0.005 + 1e-9);
        }

    // --quiet prints nothing at all and still writes the file.
    const auto quiet = runRenderer ({ "long.wav", "-o", "quiet.wav", "--quiet" }, folder);
    EXPECT_EQ (quiet.exitCode, 0);
    EXPECT_EQ (quiet.output, juce::String());
    EXPECT_TRUE (folder.getChildFile ("quiet.wav").existsAsFile());
}

TEST_F (Renderer, TargetLoudnessIsReachedByThePushItReports)
{
    auto args = demoWithoutPush;
    args.addArray ({ "-o", "target.wav", "--target-lufs", "-7", "--report", "target.json" });
    const auto result = runRenderer (args, folder);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto json = juce::JSON::parse (folder.getChildFile ("target.json"));
    // The Push the search settled on, in percent, strictly between 0 and 100.
    const double push = json["target"]["push"];
    EXPECT_GT (push, 0.0);
    EXPECT_LT (push, 100.0);
    // The search stops within 12 passes.
    EXPECT_LE ((int) json["target"]["passes"], 12);
    EXPECT_NEAR (measureWav (folder.getChildFile ("target.wav")).integratedLufs, -7.0, 0.1);
    // The printed Push has two decimals, the same form passed back in the plain render below.
    EXPECT_TRUE (result.output.contains ("Push " + juce::String (push, 2) + " %")) << result.output;

    // One plain render at the reported Push gives the very same file: the search kept the pass
    // it reports, and every pass ran on a processor of its own.
    auto again = demoWithoutPush;
    again.addArray ({ "-o", "again.wav", "--set", "PUSH=" + juce::String (push, 2) });
    ASSERT_EQ (runRenderer (again, folder).exitCode, 0);
    EXPECT_TRUE (folder.getChildFile ("again.wav").hasIdenticalContentTo (folder.getChildFile ("target.wav")));

    // Starting from that Push, the first pass is already on target.
    again.addArray ({ "--target-lufs", "-7", "--report", "again.json" });
    // One pass from the reported Push shows the search first tries the Push it starts with and
    // stops once that is on target.
    ASSERT_EQ (runRenderer (again, folder).exitCode, 0);
    EXPECT_EQ ((int) juce::JSON::parse (folder.getChildFile ("again.json"))["target"]["passes"], 1);
}

TEST_F (Renderer, UnreachableTargetFailsWithOneLineAndLeavesNoFiles)
{
    // Snapshot of the folder, to show that a failed search leaves nothing behind.
    const auto before = folder.findChildFiles (juce::File::findFiles, false);
    // -3 LUFS is beyond what Push 100 % reaches; -60 LUFS is below what the lowest Output of -24
    // dB allows.
    const struct { juce::StringArray goal; const char* mentions; } cases[] = {
        { { "--target-lufs", "-3" }, "out of reach: Push 100 % gives" },
        { { "--target-lufs", "-60" }, "with Output at or above -24 dB" },
    };

    for (const auto& c : cases)
    {
        auto args = demoWithoutPush;
        args.addArray ({ "-o", "target.wav", "--report", "target.json" });
        args.addArray (c.goal);
        const auto result = runRenderer (args, folder);
        SCOPED_TRACE (c.goal.joinIntoString (" "));
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.mentions)) << result.output;
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;
        // The same listing as before: no output, no report, no temporary files.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false), before);
    }
}

TEST_F (Renderer, SavedPresetHoldsWhatPresetAndSetGiveAndNothingOfTheUsersInitialisation)
{
    const auto documents = folder.getChildFile ("documents");
    // Builds a reference preset on a processor rooted in a separate "elsewhere" folder, so the
    // user's INIT preset is never loaded into it; every parameter is first reset to its default,
    // then the listed ones are set in real units and the file is saved under the given name.
    const auto writePreset = [&] (const juce::File& file, const juce::String& name,
                                  std::initializer_list<std::pair<int, float>> values) {
        LustroAudioProcessor p (folder.getChildFile ("elsewhere"));
        for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
            setParameter (p, i, p.parameter (i).getDefaultValue());
        for (const auto& [index, value] : values)
            setReal (p, index, value);
        p.presetName = name;
        file.getParentDirectory().createDirectory();
        return p.savePresetFile (file);
    };

    // The user's own initialisation preset, which every new processor loads first.
    {
        LustroAudioProcessor user (documents);
        // presetsPath is where presets for this documents root live.
        const juce::File presets (user.settings.presetsPath);
        // The INIT preset sets Drive 50 % and Blend 30 %; none of the expected lists below contain
        // them, so any of these values in a saved file would fail the byte comparison.
        ASSERT_TRUE (writePreset (presets.getChildFile ("Mine/00 - INIT.tsp"), "00 - INIT",
                                  { { ParameterTable::drive, 50.0f }, { ParameterTable::blend, 30.0f } }));
    }
    ASSERT_TRUE (writePreset (folder.getChildFile ("Base.tsp"), "Base", { { ParameterTable::hiGain, 9.0f }, { ParameterTable::blend, 70.0f } }));

    using namespace ParameterTable;
    // Cases: a preset with --set values layered on it, --set alone, and nothing at all; the name
    // with '&' and quotes, in a subfolder that does not exist yet, tests both escaping in the file
    // and folder creation.
    const struct { juce::StringArray args; const char* file; std::initializer_list<std::pair<int, float>> expected; } cases[] = {
        { { "--save-preset", "made/Dark & \"Warm\".tsp", "--preset", "Base.tsp", "--set", "DRIVE=35", "--set", "OGAIN=-1.5 dB" },
          "made/Dark & \"Warm\".tsp", { { hiGain, 9.0f }, { blend, 70.0f }, { drive, 35.0f }, { output, -1.5f } } },
        { { "--save-preset", "Plain.tsp", "--set", "LFREQ=60" }, "Plain.tsp", { { lowFreq, 60.0f } } },
        { { "--save-preset", "Defaults.tsp" }, "Defaults.tsp", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto result = runRenderer (c.args, folder);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto made = folder.getChildFile (c.file);
        EXPECT_TRUE (result.output.contains ("wrote preset " + made.getFullPathName())) << result.output;

        // Byte for byte what the processor itself writes for those settings under that name.
        const auto expected = folder.getChildFile ("expected.tsp");
        // The name stored in the file is the file name without its extension, e.g. Dark & "Warm".
        ASSERT_TRUE (writePreset (expected, made.getFileNameWithoutExtension(), c.expected));
        EXPECT_TRUE (made.hasIdenticalContentTo (expected)) << made.loadFileAsString();
    }
}

TEST_F (Renderer, SavePresetRefusesWhatAPresetCannotHoldAndWritesNothing)
{
    // HQ is refused since presets do not store it; an input, an output or a loudness target would
    // mean rendering; a non-.tsp name, an out-of-range Drive and a foreign preset are refused as
    // elsewhere.
    const struct { juce::StringArray args; const char* mentions; } cases[] = {
        { { "--save-preset", "x.tsp", "--set", "HQ=on" }, "HQ is not stored in preset files" },
        { { "--save-preset", "x.tsp", "in.wav" }, "without rendering" },
        { { "--save-preset", "x.tsp", "-o", "x.wav" }, "without rendering" },
        { { "--save-preset", "x.tsp", "--target-lufs", "-9" }, "without rendering" },
        { { "--save-preset", "x.wav" }, "ending in .tsp" },
        { { "--save-preset", "x.tsp", "--set", "DRIVE=300" }, "between 0 and 100" },
        { { "--save-preset", "x.tsp", "--preset", "other.tsp" }, "not a Lustrine preset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto result = runRenderer (c.args, folder);
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.mentions)) << result.output;
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;
        EXPECT_FALSE (folder.getChildFile ("x.tsp").exists());
        EXPECT_FALSE (folder.getChildFile ("x.wav").exists());
    }
}

TEST_F (Renderer, PrintsThePresetsFolderTheSettingsFileNames)
{
    const auto documents = folder.getChildFile ("documents");
    auto result = runRenderer ({ "--print-presets-folder" }, folder);
    EXPECT_EQ (result.exitCode, 0);
    // With no settings file yet, the folder is the default under the documents root, printed with
    // a trailing slash and a newline.
    EXPECT_EQ (result.output, documents.getFullPathName() + "/Tessaril/Presets/Lustrine/\n");

    const auto chosen = folder.getChildFile ("my presets").getFullPathName() + "/";
    {
        // Writing another presetsPath into the settings file changes what the renderer prints, so
        // the path comes from the settings rather than from the documents root alone.
        tessaril::QX_PluginSettings settings (documents);
        settings.loadSettings();
        settings.presetsPath = chosen;
        settings.saveSettings();
    }
    result = runRenderer ({ "--print-presets-folder" }, folder);
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.output, chosen + "\n");
}

TEST_F (Renderer, FactoryPresetsAreExactlyWhatTheirRecipesMake)
{
    const auto made = folder.getChildFile ("made");
    // The script takes the renderer's path and the folder to write the presets into.
    const auto result = runPresetTool ("make-factory-presets.sh", { LUSTRINE_RENDER_PATH, made.getFullPathName() }, folder);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const juce::File shipped (LUSTRINE_FACTORY_PRESETS_PATH);
    juce::StringArray madeNames, shippedNames;
    for (const auto& file : made.findChildFiles (juce::File::findFiles, false, "*.tsp"))
        madeNames.add (file.getFileName());
    for (const auto& file : shipped.findChildFiles (juce::File::findFiles, false, "*.tsp"))
        shippedNames.add (file.getFileName());
    // Sorted, with case counting, so the order of the directory listings does not matter.
    madeNames.sort (false);
    shippedNames.sort (false);
    // The same names on both sides: no shipped preset lacks a recipe and no recipe output lacks a
    // shipped file.
    ASSERT_EQ (madeNames, shippedNames) << "a shipped preset without a recipe, or a recipe not run";

    for (const auto& name : madeNames)
        EXPECT_TRUE (made.getChildFile (name).hasIdenticalContentTo (shipped.getChildFile (name)))
            << name << " differs from its recipe; run tools/presets/make-factory-presets.sh";
}

// What the names promise, measured on the demo: the tone presets keep the loudness (so that
// comparing them compares tone) and stay below 0 dBTP, "Broadcast Safe" keeps the true peak at
// or below -1 dBTP without HQ, "Loud Master" is clearly louder and still below 0 dBTP.
TEST_F (Renderer, FactoryPresetsKeepWhatTheirNamesPromiseOnTheDemo)
{
    // 100 dB on either side is a bound no render will meet, so it stands for "no limit".
    constexpr double any = 100.0;
    const struct { const char* preset; double minLouder; double maxLouder; double maxTruePeak; } promises[] = {
        { "01 - Gentle Air", -0.5, 0.5, 0.0 },
        { "02 - Bass Weight", -0.5, 0.5, 0.0 },
        { "03 - Vocal Presence", -0.5, 0.5, 0.0 },
        { "04 - Drum Crack", -0.5, 0.5, 0.0 },
        { "05 - Tape Warmth", -0.5, 0.5, 0.0 },
        { "08 - Broadcast Safe", -any, any, -1.0 },
        { "09 - Loud Master", 3.0, any, 0.0 },
    };

    for (const auto& promise : promises)
    {
        SCOPED_TRACE (promise.preset);
        const auto preset = juce::File (LUSTRINE_FACTORY_PRESETS_PATH).getChildFile (juce::String (promise.preset) + ".tsp");
        // No input file is named, so the render is of the demo signal.
        const auto result = runRenderer ({ "-o", "demo.wav", "--report", "demo.json", "--preset", preset.getFullPathName() }, folder);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto json = juce::JSON::parse (folder.getChildFile ("demo.json"));
        // The gain in integrated loudness, output minus input, in LU.
        const double louder = (double) json["output"]["integratedLufs"] - (double) json["input"]["integratedLufs"];
        EXPECT_GE (louder, promise.minLouder);
        EXPECT_LE (louder, promise.maxLouder);
        EXPECT_LE ((double) json["output"]["truePeakDbtp"], promise.maxTruePeak);
    }
}

// The install step adds the missing factory presets and never replaces one that is there.
TEST_F (Renderer, FactoryPresetInstallAddsMissingPresetsAndKeepsExistingOnes)
{
    const auto target = folder.getChildFile ("documents/Tessaril/Presets/Lustrine/Factory");
    ASSERT_TRUE (target.createDirectory());
    const auto changed = target.getChildFile ("01 - Gentle Air.tsp");
    // A file of the same name as a shipped preset but with other content, standing for one the
    // user changed.
    ASSERT_TRUE (changed.replaceWithText ("the user's own version"));

    const juce::File shipped (LUSTRINE_FACTORY_PRESETS_PATH);
    // Run twice: the first run installs everything but the changed file, the second finds
    // everything present and installs nothing.
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE ("run " + juce::String (run + 1));
        const auto result = runPresetTool ("install-factory-presets.sh", { shipped.getFullPathName(), target.getFullPathName() }, folder);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        EXPECT_EQ (changed.loadFileAsString(), "the user's own version");
        const auto presets = shipped.findChildFiles (juce::File::findFiles, false, "*.tsp");
        for (const auto& preset : presets)
        {
            if (preset.getFileName() != changed.getFileName())
            {
                EXPECT_TRUE (target.getChildFile (preset.getFileName()).hasIdenticalContentTo (preset)) << preset.getFileName();
            }
        }
        // As many files as shipped presets: the changed one stands in place of its shipped
        // version, and nothing else appears.
        EXPECT_EQ (target.findChildFiles (juce::File::findFiles, false, "*").size(), presets.size()) << "nothing else is left behind";

        // With N shipped presets, the first run reports N - 1 installed and 1 kept, the second 0
        // installed and N kept.
        const int installed = run == 0 ? presets.size() - 1 : 0;
        EXPECT_TRUE (result.output.contains (juce::String (installed) + " installed, " + juce::String (presets.size() - installed)
                                             + " already present and kept"))
            << result.output;
    }
}

namespace
{
// RFC 4180 rows: fields split at commas outside quotes, doubled quotes inside them read as one.
std::vector<juce::StringArray> parseCsv (const juce::String& text)
{
    std::vector<juce::StringArray> rows;
    juce::StringArray row;
    juce::String field;
    bool quoted = false;
    // Walks the characters with a one-character lookahead for doubled quotes; a field ends at a
    // comma and a row at '\n', '\r' outside quotes is dropped so CRLF and LF rows read alike, and
    // a row is added only when its newline is reached.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto ch = *p;
        if (quoted)
        {
            // Inside quotes, two quote characters in a row read as one, so a""b gives a"b.
            if (ch == '"' && *(p + 1) == '"')
                field << '"', ++p;
            else if (ch == '"')
                quoted = false;
            else
                field << juce::String::charToString (ch);
        }
        else if (ch == '"')
            quoted = true;
        else if (ch == ',')
            row.add (field), field.clear();
        else if (ch == '\n')
            row.add (field), field.clear(), rows.push_back (row), row.clear();
        else if (ch != '\r')
            field << juce::String::charToString (ch);
    }
    return rows;
}

// Counts lines that begin with the renderer's error prefix, one per failed file in a batch.
int errorLines (const juce::String& output)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (output))
        count += line.startsWith ("lustrine-render: error:") ? 1 : 0;
    return count;
}

// Takes args by value and appends, leaving the caller's list intact for reuse.
juce::StringArray plus (juce::StringArray args, const juce::StringArray& more)
{
    args.addArray (more);
    return args;
}
} // namespace

TEST_F (Renderer, DeliveryReachesTheLoudnessTargetUnderTheTruePeakLimitOrSaysHowClose)
{
    auto quiet = makeSignal (2, 3 * 48000, 48000.0);
    // A quarter of the amplitude, about 12 dB quieter, so reaching -6 LUFS needs Push.
    quiet.applyGain (0.25f);
    writeWav (folder.getChildFile ("quiet.wav"), quiet, 48000.0);
    const juce::StringArray sound { "quiet.wav", "--set", "DRIVE=40", "--set", "HGAIN=9" };

    // Every case needs Output below what the settings give (-0.1 dB); Push ends where it says.
    const struct
    {
        const char* name;
        juce::StringArray goal;
        // lufs is empty when no loudness target is given; peak is set in every case and bounds the
        // true peak.
        std::optional<double> lufs, peak;
        bool pushUsed;
    } cases[] = {
        { "Push and Output together", { "--target-lufs", "-6", "--max-true-peak", "-1.5" }, -6.0, -1.5, true },
        { "quieter than Push 0 % gives: Output alone", { "--target-lufs", "-24", "--max-true-peak", "-1" }, -24.0, -1.0, false },
        { "the true peak alone, Push as given", { "--max-true-peak", "-3" }, std::nullopt, -3.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto args = sound;
        // PUSH=30 is the starting point; the peak-only case keeps it.
        args.addArray ({ "--set", "PUSH=30", "-o", "out.wav", "--report", "out.json" });
        args.addArray (c.goal);
        const auto result = runRenderer (args, folder);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto figures = measureWav (folder.getChildFile ("out.wav"));
        if (c.lufs.has_value())
        {
            EXPECT_NEAR (figures.integratedLufs, *c.lufs, 0.1);
        }
        EXPECT_LE (figures.truePeakDbtp, *c.peak);

        const auto json = juce::JSON::parse (folder.getChildFile ("out.json"));
        EXPECT_LE ((int) json["target"]["passes"], DeliverySearch::maxPasses);
        EXPECT_LE ((double) json["output"]["truePeakDbtp"], *c.peak);
        EXPECT_LT ((double) json["target"]["outputDb"], -0.1);
        // The second target is so low that Push falls to 0 and Output alone lowers the level.
        EXPECT_EQ ((double) json["target"]["push"] > 0.0, c.pushUsed) << (double) json["target"]["push"];

        // The reported Push and Output make the very same file in one plain render.
        const auto again = plus (sound, { "--set", "PUSH=" + juce::String ((double) json["target"]["push"], 2), "--set",
                                          "OGAIN=" + juce::String ((double) json["target"]["outputDb"], 2), "-o", "again.wav" });
        ASSERT_EQ (runRenderer (again, folder).exitCode, 0);
        EXPECT_TRUE (folder.getChildFile ("again.wav").hasIdenticalContentTo (folder.getChildFile ("out.wav")));
    }

    const auto before = folder.findChildFiles (juce::File::findFiles, false);
    auto unreachable = sound;
    // -5 LUFS under a -1 dBTP ceiling is beyond reach for this sound.
    unreachable.addArray ({ "--set", "PUSH=30", "-o", "loud.wav", "--report", "loud.json", "--target-lufs", "-5", "--max-true-peak", "-1" });
    const auto result = runRenderer (unreachable, folder);
    EXPECT_NE (result.exitCode, 0);
    // The one-line refusal still names the closest render it found.
    EXPECT_TRUE (result.output.contains ("out of reach") && result.output.contains ("closest render: Push")) << result.output;
    EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;
    // Nothing new in the folder: no output, no report, no temporary file.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false), before);
}

TEST_F (Renderer, BatchRendersEveryReadableFileReportsTheBrokenOneAndWritesJsonAndCsv)
{
    // A second readable input with a different signal.
    writeWav (folder.getChildFile ("in2.wav"), makeSignal (2, 4800, 48000.0, 11), 48000.0);
    // Three inputs with text.wav unreadable, written into out/ by two parallel jobs.
    const juce::StringArray batch { "in.wav", "text.wav", "in2.wav", "-o", "out/", "--jobs", "2", "--set", "DRIVE=40" };

    auto result = runRenderer (plus (batch, { "--report", "batch.json" }), folder);
    // Exit code 1 when any file of the batch fails, even though the others were written.
    EXPECT_EQ (result.exitCode, 1) << "something failed";
    EXPECT_EQ (errorLines (result.output), 1) << result.output;
    EXPECT_TRUE (result.output.contains ("error: cannot read text.wav")) << result.output;
    const auto out = folder.getChildFile ("out");
    // Only the two rendered files land in out/.
    EXPECT_EQ (out.findChildFiles (juce::File::findFiles, false).size(), 2) << "the two readable files, nothing else";

    // A file of a batch, rendered on a worker, is the file rendered alone.
    ASSERT_EQ (runRenderer ({ "in.wav", "-o", "alone.wav", "--set", "DRIVE=40" }, folder).exitCode, 0);
    EXPECT_TRUE (out.getChildFile ("in.wav").hasIdenticalContentTo (folder.getChildFile ("alone.wav")));

    const auto json = juce::JSON::parse (folder.getChildFile ("batch.json"));
    const auto* files = json["files"].getArray();
    ASSERT_NE (files, nullptr);
    ASSERT_EQ (files->size(), 3);
    // The JSON keeps the order of the inputs, so entry 1 is text.wav.
    EXPECT_EQ ((*files)[1]["status"].toString(), "failed");
    EXPECT_TRUE ((*files)[1]["error"].toString().contains ("not a WAV"));
    for (int i : { 0, 2 })
    {
        const auto& file = (*files)[i];
        EXPECT_EQ (file["status"].toString(), "ok");
        EXPECT_NEAR ((double) file["output"]["truePeakDbtp"], measureWav (juce::File (file["output"]["file"].toString())).truePeakDbtp, 0.005 + 1e-9);
        EXPECT_EQ ((double) file["settings"]["DRIVE"], 40.0);
        // Without a loudness or peak target, each file takes one pass.
        EXPECT_EQ (file["passes"].size(), 1);
    }

    // The same as a table: one row per file, every figure as the JSON has it.
    result = runRenderer (plus (batch, { "--overwrite", "--report", "batch.csv" }), folder);
    EXPECT_EQ (result.exitCode, 1);
    const auto rows = parseCsv (folder.getChildFile ("batch.csv").loadFileAsString());
    // A number as the table writes it and the JSON holds it; empty where the JSON has null.
    const auto sameNumber = [] (const juce::String& cell, const juce::var& expected) {
        return expected.isVoid() ? cell.isEmpty() : cell.isNotEmpty() && std::abs (cell.getDoubleValue() - (double) expected) < 1e-9;
    };
    // A header row and one row per input, the failed one included.
    ASSERT_EQ (rows.size(), 4u);
    const auto& header = rows[0];
    for (int i = 0; i < 3; ++i)
    {
        const auto& row = rows[(size_t) i + 1];
        const auto& file = (*files)[i];
        ASSERT_EQ (row.size(), header.size());
        // Columns are looked up by header name, so their order is free.
        const auto cell = [&] (const juce::String& column) { return row[header.indexOf (column)]; };
        SCOPED_TRACE (cell ("input"));
        EXPECT_EQ (cell ("kind"), "file");
        EXPECT_EQ (cell ("input"), file["input"]["file"].toString());
        EXPECT_EQ (cell ("status"), file["status"].toString());
        EXPECT_EQ (cell ("error"), file["error"].toString());
        for (const auto& figure : reportRows)
        {
            EXPECT_TRUE (sameNumber (cell (juce::String ("input_") + figure.key), file["input"][figure.key])) << figure.key;
            EXPECT_TRUE (sameNumber (cell (juce::String ("output_") + figure.key), file["output"][figure.key])) << figure.key;
        }
        EXPECT_TRUE (sameNumber (cell ("push"), file["push"]));
        EXPECT_TRUE (sameNumber (cell ("outputDb"), file["outputDb"]));
        EXPECT_TRUE (sameNumber (cell ("DRIVE"), file["settings"]["DRIVE"]));
        // The passes column holds the count of the JSON's passes array.
        EXPECT_EQ (cell ("passes").getIntValue(), file["passes"].size());
    }
}

TEST_F (Renderer, BatchNamesOutputsAfterTheInputsAndOverwritesNothingUnasked)
{
    // Beside the inputs without -o.
    ASSERT_EQ (runRenderer ({ "in.wav", "--quiet", "--block", "300", "-o", "named/" }, folder).exitCode, 0);
    // Two inputs without -o: each output lands beside its input, with a suffix added to its name.
    ASSERT_EQ (runRenderer ({ "in.wav", "named/in.wav", "--quiet" }, folder).exitCode, 0);
    EXPECT_TRUE (folder.getChildFile ("in-lustrine.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("named/in-lustrine.wav").existsAsFile());

    // An output of an earlier run, which a refused run must leave as it is.
    const auto kept = folder.getChildFile ("named/in.wav");
    ASSERT_TRUE (kept.replaceWithText ("the earlier output"));
    // Refused: an existing output without --overwrite, an output folder equal to the input's own,
    // two inputs mapping to the same output name, one output file for several inputs, and --album
    // without a target.
    const struct { juce::StringArray args; const char* mentions; } refused[] = {
        { { "in.wav", "-o", "named/" }, "exists (--overwrite replaces it)" },
        { { "in.wav", "-o", "./", "--overwrite" }, "would overwrite an input" },
        { { "in.wav", "named/in.wav", "-o", "again/" }, "is already that of in.wav" },
        { { "in.wav", "text.wav", "-o", "single.wav" }, "names a folder" },
        { { "in.wav", "text.wav", "--album" }, "--album needs --target-lufs or --max-true-peak" },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto result = runRenderer (c.args, folder);
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.mentions)) << result.output;
    }
    // The refused runs left the earlier output alone and created no single.wav.
    EXPECT_EQ (kept.loadFileAsString(), "the earlier output");
    EXPECT_FALSE (folder.getChildFile ("single.wav").exists());

    // With --overwrite the same run succeeds and replaces the earlier output.
    ASSERT_EQ (runRenderer ({ "in.wav", "-o", "named/", "--overwrite", "--quiet" }, folder).exitCode, 0);

    // With --keep-format each output keeps its input's format and bit depth; AIFF and FLAC are
    // complete only once their writers close.
    const auto signal = makeSignal (2, 4800, 48000.0);
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    for (juce::AudioFormat* format : std::initializer_list<juce::AudioFormat*> { &aiff, &flac })
    {
        // The format's first extension names the file, song.aiff and song.flac.
        auto stream = folder.getChildFile ("song" + format->getFileExtensions()[0]).createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
    }
    const auto result = runRenderer ({ "song.aiff", "song.flac", "-o", "kept/", "--keep-format" }, folder);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const char* name : { "kept/song.aiff", "kept/song.flac" })
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (folder.getChildFile (name)));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->lengthInSamples, signal.getNumSamples()) << name;
        // 24 bits in, 24 bits out, as --keep-format asks.
        EXPECT_EQ (reader->bitsPerSample, 24u) << name;
    }
}

TEST_F (Renderer, AlbumKeepsTheLevelDifferencesOfItsSongs)
{
    auto soft = makeSignal (2, 3 * 48000, 48000.0, 5);
    // About 10.5 dB quieter than its own unscaled signal, so the two songs start at clearly
    // different levels.
    soft.applyGain (0.3f);
    writeWav (folder.getChildFile ("loud.wav"), makeSignal (2, 3 * 48000, 48000.0, 3), 48000.0);
    writeWav (folder.getChildFile ("soft.wav"), soft, 48000.0);
    const juce::StringArray songs { "loud.wav", "soft.wav", "--target-lufs", "-20", "--max-true-peak", "-1" };
    const auto levelOf = [&] (const char* path) { return measureWav (folder.getChildFile (path)); };

    // --album renders the songs as one programme with a shared target.
    auto result = runRenderer (plus (songs, { "-o", "album/", "--album", "--report", "album.json" }), folder);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("album: ")) << result.output;

    const auto json = juce::JSON::parse (folder.getChildFile ("album.json"));
    for (int i = 0; i < 2; ++i)
    {
        // Every song gets the album's Push and Output.
        EXPECT_EQ (json["files"][i]["push"], json["album"]["push"]) << "one Push for all";
        EXPECT_EQ (json["files"][i]["outputDb"], json["album"]["outputDb"]) << "one Output for all";
    }

    const auto loud = levelOf ("album/loud.wav"), quiet = levelOf ("album/soft.wav");
    // The loudness gap between the songs survives within 0.1 LU.
    EXPECT_NEAR (loud.integratedLufs - quiet.integratedLufs, levelOf ("loud.wav").integratedLufs - levelOf ("soft.wav").integratedLufs, 0.1);
    EXPECT_LE (loud.truePeakDbtp, -1.0);
    EXPECT_LE (quiet.truePeakDbtp, -1.0);

    // The album as one programme is on target.
    LoudnessMeter first (2, 48000.0), second (2, 48000.0);
    const auto a = readWav (folder.getChildFile ("album/loud.wav")), b = readWav (folder.getChildFile ("album/soft.wav"));
    first.add (a, 0, a.getNumSamples());
    second.add (b, 0, b.getNumSamples());
    // integratedLufsOf measures both meters together as one programme, which lands on the -20 LUFS
    // target.
    EXPECT_NEAR (LoudnessMeter::integratedLufsOf ({ &first, &second }), -20.0, 0.1);

    // File by file instead, each song is brought to the target on its own.
    result = runRenderer (plus (songs, { "-o", "each/" }), folder);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_NEAR (levelOf ("each/loud.wav").integratedLufs, -20.0, 0.1);
    EXPECT_NEAR (levelOf ("each/soft.wav").integratedLufs, -20.0, 0.1);
}
