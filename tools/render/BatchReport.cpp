/*
 * Turns a batch's outcomes into three kinds of text: one terminal line per file and one for the
 * album, a JSON document, and a CSV table with a header, one row per file and an album row. Every
 * form reads the same FileOutcome and AlbumOutcome fields. A file counts as done only with no
 * error and a kept render, and otherwise its output figures and settings stay empty. Non-finite
 * figures become words on the terminal and empty CSV cells. writeTo picks JSON or CSV by the
 * target's extension.
 */
#include "BatchReport.h"

#include "LoudnessReport.h"

#include "core/ParameterTable.h"

#include <cmath>

namespace
{
// "-18.2 -> -14.0 LUFS, true peak +0.4 -> -1.0 dBTP"
juce::String change (double lufsBefore, double lufsAfter, double peakBefore, double peakAfter)
{
    // A non-finite loudness reads "below gate" and a non-finite peak reads "silent"; peaks carry a
    // sign, so 0.4 shows as +0.4.
    const auto lufs = [] (double v) { return std::isfinite (v) ? juce::String::formatted ("%.1f", v) : juce::String ("below gate"); };
    const auto peak = [] (double v) { return std::isfinite (v) ? juce::String::formatted ("%+.1f", v) : juce::String ("silent"); };
    return lufs (lufsBefore) + " -> " + lufs (lufsAfter) + " LUFS, true peak " + peak (peakBefore) + " -> " + peak (peakAfter) + " dBTP";
}

juce::String settingsUsed (const DeliveryPass& pass, int passes)
{
    // Two decimals, so Push 23.1 shows as 23.10 %; a count of one reads "pass", any other count
    // "passes".
    return "Push " + juce::String (pass.pushPercent, 2) + " %, Output " + juce::String (pass.outputDb, 2) + " dB ("
           + juce::String (passes) + (passes == 1 ? " pass" : " passes") + ")";
}

juce::var optionalNumber (const std::optional<double>& value)
{
    return value.has_value() ? juce::var (*value) : juce::var();
}

juce::var optionalText (const std::optional<juce::String>& text)
{
    return text.has_value() ? juce::var (*text) : juce::var();
}

juce::var passAsJson (const DeliveryPass& pass)
{
    // The object is handed to a var, which keeps it alive by reference count from then on.
    auto* object = new juce::DynamicObject();
    object->setProperty ("push", pass.pushPercent);
    object->setProperty ("outputDb", pass.outputDb);
    object->setProperty ("integratedLufs", LoudnessReport::figureToJson (pass.lufs));
    object->setProperty ("truePeakDbtp", LoudnessReport::figureToJson (pass.truePeakDbtp));
    return juce::var (object);
}

juce::var passesAsJson (const std::vector<DeliveryPass>& passes)
{
    juce::Array<juce::var> list;
    for (const auto& pass : passes)
        list.add (passAsJson (pass));
    return list;
}

juce::var fileAsJson (const FileOutcome& file)
{
    // All figures at minus infinity fill the input or output of a file that has none, so every
    // file's JSON has the same keys.
    const LoudnessFigures none { -HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL };
    // Without a kept render, a file leaves its settings empty and its Push and Output void, even
    // when it has no error.
    const bool done = ! file.error.has_value() && file.kept.has_value();

    auto* settings = new juce::DynamicObject();
    if (done)
        for (const auto& [id, value] : file.settings)
            settings->setProperty (id, value);

    auto* object = new juce::DynamicObject();
    object->setProperty ("input", LoudnessReport::figuresToJson (file.input.value_or (none), file.inputPath));
    object->setProperty ("output", LoudnessReport::figuresToJson (done ? *file.output : none, file.outputPath));
    object->setProperty ("status", done ? "ok" : "failed");
    object->setProperty ("error", optionalText (file.error));
    object->setProperty ("settings", juce::var (settings));
    object->setProperty ("push", done ? juce::var (file.kept->pushPercent) : juce::var());
    object->setProperty ("outputDb", done ? juce::var (file.kept->outputDb) : juce::var());
    object->setProperty ("passes", passesAsJson (file.passes));
    return juce::var (object);
}

juce::var programmeAsJson (double lufs, double truePeak)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("integratedLufs", LoudnessReport::figureToJson (lufs));
    object->setProperty ("truePeakDbtp", LoudnessReport::figureToJson (truePeak));
    return juce::var (object);
}

// RFC 4180: a field holding a comma, a quote or a line break is quoted, its quotes doubled.
juce::String csvField (const juce::String& text)
{
    // Say "hi", now becomes "Say ""hi"", now"; text without any of the four characters is returned
    // unchanged.
    if (! text.containsAnyOf (",\"\r\n"))
        return text;
    return "\"" + text.replace ("\"", "\"\"") + "\"";
}

juce::String csvNumber (double value)
{
    // Rounded to two decimals, so -14.037 gives -14.04; infinity or NaN gives an empty cell.
    return std::isfinite (value) ? juce::String (std::round (value * 100.0) / 100.0) : juce::String();
}

juce::String csvNumber (const std::optional<double>& value)
{
    return value.has_value() ? csvNumber (*value) : juce::String();
}

juce::StringArray csvHeader()
{
    juce::StringArray header { "kind", "input", "output", "status", "error" };
    // The keys come from namedFigures on default figures, so the header lists them in the same
    // order addFigures writes each row, with the input columns before the output ones.
    for (const char* side : { "input", "output" })
        for (const auto& [key, value] : LoudnessReport::namedFigures ({}))
            header.add (juce::String (side) + "_" + key);
    header.addArray ({ "targetLufs", "maxTruePeakDbtp", "push", "outputDb", "passes" });
    // One column per parameter of the table, matching the loop in fileRow and the empty cells in
    // albumRow.
    for (const auto& parameter : ParameterTable::parameters)
        header.add (parameter.id);
    return header;
}

void addFigures (juce::StringArray& row, const std::optional<LoudnessFigures>& figures)
{
    // Absent figures still add one empty cell per key, so every row keeps the header's width.
    for (const auto& [key, value] : LoudnessReport::namedFigures (figures.value_or (LoudnessFigures {})))
        row.add (figures.has_value() ? csvNumber (value) : juce::String());
}

juce::String joinRow (const juce::StringArray& fields)
{
    juce::StringArray quoted;
    for (const auto& field : fields)
        quoted.add (csvField (field));
    return quoted.joinIntoString (",") + "\r\n";
}
} // namespace

juce::String BatchReport::fileLine (const FileOutcome& file)
{
    // An error that already contains the input text is shown alone; otherwise it is prefixed, as
    // in "song.wav: ...".
    if (file.error.has_value())
        return file.error->contains (file.inputText) ? *file.error : file.inputText + ": " + *file.error;

    // Shown relative to the working directory, so out/song.wav rather than the full path.
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (file.outputPath)
                            .getRelativePathFrom (juce::File::getCurrentWorkingDirectory());
    // This branch reads input, output and kept without checks, so a file without an error must
    // have all three.
    return (file.inputText.isEmpty() ? juce::String ("demo") : file.inputText) + " -> " + output + ": "
           + change (file.input->integratedLufs, file.output->integratedLufs, file.input->truePeakDbtp, file.output->truePeakDbtp)
           + ", " + settingsUsed (*file.kept, (int) file.passes.size());
}

juce::String BatchReport::albumLine() const
{
    if (! album.has_value())
        return {};
    if (album->error.has_value())
        return "album: not rendered: " + *album->error;
    // The Push, Output and pass count are the album's own, not those of any file.
    return "album: " + change (album->input.lufs, album->output->lufs, album->input.truePeakDbtp, album->output->truePeakDbtp)
           + ", " + settingsUsed (*album->output, (int) album->passes.size());
}

bool BatchReport::anyFailed() const
{
    for (const auto& file : files)
        if (file.error.has_value())
            return true;
    // A failed album makes the batch fail even when no file has an error of its own.
    return album.has_value() && album->error.has_value();
}

juce::String BatchReport::toJson() const
{
    auto* goalObject = new juce::DynamicObject();
    goalObject->setProperty ("targetLufs", optionalNumber (goal.targetLufs));
    goalObject->setProperty ("maxTruePeakDbtp", optionalNumber (goal.maxTruePeakDbtp));
    // This flag records only whether the run was an album; the album's figures are under the
    // top-level album key, which holds an empty var for a per-file batch.
    goalObject->setProperty ("album", album.has_value());

    juce::Array<juce::var> fileList;
    for (const auto& file : files)
        fileList.add (fileAsJson (file));

    auto* root = new juce::DynamicObject();
    root->setProperty ("goal", juce::var (goalObject));
    root->setProperty ("files", fileList);
    root->setProperty ("album", albumAsJson());
    // The trailing newline ends the file on a complete line.
    return juce::JSON::toString (juce::var (root)) + "\n";
}

juce::var BatchReport::albumAsJson() const
{
    if (! album.has_value())
        return {};

    const auto& kept = album->output;
    auto* object = new juce::DynamicObject();
    object->setProperty ("status", kept.has_value() ? "ok" : "failed");
    object->setProperty ("error", optionalText (album->error));
    object->setProperty ("input", programmeAsJson (album->input.lufs, album->input.truePeakDbtp));
    // A failed album still gets an output object with both figures at minus infinity, keeping the
    // JSON's shape.
    object->setProperty ("output", kept.has_value() ? programmeAsJson (kept->lufs, kept->truePeakDbtp) : programmeAsJson (-HUGE_VAL, -HUGE_VAL));
    object->setProperty ("push", kept.has_value() ? juce::var (kept->pushPercent) : juce::var());
    object->setProperty ("outputDb", kept.has_value() ? juce::var (kept->outputDb) : juce::var());
    object->setProperty ("passes", passesAsJson (album->passes));
    return juce::var (object);
}

juce::String BatchReport::toCsv() const
{
    juce::String text = joinRow (csvHeader());
    for (const auto& file : files)
        text << joinRow (fileRow (file));
    // The album row comes last, and only in album runs.
    if (album.has_value())
        text << joinRow (albumRow());
    return text;
}

juce::StringArray BatchReport::goalFields() const
{
    return { csvNumber (goal.targetLufs), csvNumber (goal.maxTruePeakDbtp) };
}

juce::StringArray BatchReport::fileRow (const FileOutcome& file) const
{
    const bool done = ! file.error.has_value() && file.kept.has_value();
    // The error cell is empty on success, and the status reads ok only for a done file.
    juce::StringArray row { "file", file.inputPath, file.outputPath, done ? "ok" : "failed", file.error.value_or ("") };
    addFigures (row, file.input);
    addFigures (row, done ? file.output : std::optional<LoudnessFigures>());
    row.addArray (goalFields());
    row.add (done ? csvNumber (file.kept->pushPercent) : juce::String());
    row.add (done ? csvNumber (file.kept->outputDb) : juce::String());
    row.add (juce::String ((int) file.passes.size()));
    for (const auto& parameter : ParameterTable::parameters)
    {
        juce::String value;
        // Each parameter's cell is looked up by ID among the kept settings; a parameter missing
        // from the settings, or any parameter of a file not done, leaves the cell empty.
        for (const auto& [id, number] : file.settings)
            if (done && id == parameter.id)
                value = csvNumber (number);
        row.add (value);
    }
    return row;
}

// Only the figures an album has as one programme: its integrated loudness and its true peak.
juce::StringArray BatchReport::albumRow() const
{
    const auto programme = [] (const DeliveryPass& figures) {
        // The programme's loudness and peak fill the first and last figures, and the three between
        // are minus infinity, which csvNumber writes as empty cells.
        return LoudnessFigures { figures.lufs, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL, figures.truePeakDbtp };
    };
    const auto& kept = album->output;
    juce::StringArray row { "album", "", "", kept.has_value() ? "ok" : "failed", album->error.value_or ("") };
    addFigures (row, programme (album->input));
    addFigures (row, kept.has_value() ? std::optional<LoudnessFigures> (programme (*kept)) : std::nullopt);
    row.addArray (goalFields());
    row.add (kept.has_value() ? csvNumber (kept->pushPercent) : juce::String());
    row.add (kept.has_value() ? csvNumber (kept->outputDb) : juce::String());
    row.add (juce::String ((int) album->passes.size()));
    // One empty cell per parameter keeps the album row as wide as the header.
    for (int i = 0; i < ParameterTable::numParameters; ++i)
        row.add ({});
    return row;
}

std::optional<juce::String> BatchReport::writeTo (const juce::File& file) const
{
    // The folder is made first, so a report can go into a directory that does not exist yet.
    file.getParentDirectory().createDirectory();
    // The text is written to a temporary file that then replaces the target, so a failed write
    // leaves any earlier report as it was.
    juce::TemporaryFile temporary (file);
    // Only a .csv extension gives CSV; any other extension, or none, gives JSON.
    const auto text = file.hasFileExtension ("csv") ? toCsv() : toJson();
    if (! temporary.getFile().replaceWithText (text, false, false, nullptr) || ! temporary.overwriteTargetFileWithTemporary())
        return "cannot write the report " + file.getFullPathName();
    return std::nullopt;
}
