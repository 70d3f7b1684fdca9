/*
 * Writes two Turtle files into an LV2 bundle. presetsTtl describes each preset, with the base64
 * preset file as its state string and one float for each parameter, and manifestEntries points the
 * manifest at that file. presetUri is the single source of preset URIs, so both files name the
 * same subjects. writeInto rejects colliding URIs, then cuts the manifest back at the marker from
 * an earlier run and appends fresh entries.
 */
#include "Lv2PresetWriter.h"

#include <charconv>
#include <set>

namespace
{
// Where our entries begin in manifest.ttl; everything from here on is replaced on each run.
constexpr const char* manifestMarker = "# Factory presets, generated from the .tsp files by lustrine-host-presets.\n";

juce::String literal (const juce::String& text)
{
    // Backslashes are escaped first, so the backslashes added for quotes and line breaks are not
    // doubled again; for example, a"b becomes "a\"b".
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", "\\n").replace ("\r", "\\r") + "\"";
}

// The shortest text that reads back as the same float.
juce::String floatLiteral (float value)
{
    char text[32];
    // std::to_chars with no format gives the shortest text that reads back as the same float: 0.1f
    // is written as 0.1, not 0.100000001.
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    return "\"" + juce::String (text, (size_t) (end - text)) + "\"^^xsd:float";
}
} // namespace

Lv2PresetWriter::Lv2PresetWriter (juce::String pluginUri) : uri (std::move (pluginUri)) {}

juce::String Lv2PresetWriter::presetUri (const juce::String& presetName) const
{
    juce::String slug;
    for (auto c : presetName.toLowerCase())
    {
        // Only ASCII letters and digits are kept. Any other run adds a single hyphen, and none at
        // the start: "01 - Gentle Air" gives "01-gentle-air".
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            slug << juce::String::charToString (c);
        else if (slug.isNotEmpty() && ! slug.endsWithChar ('-'))
            slug << "-";
    }
    // Trims a hyphen left by trailing punctuation. A name with no letters or digits gives an empty
    // slug, so two such names get the same URI, and writeInto turns them down.
    return uri + ":preset/" + slug.trimCharactersAtEnd ("-");
}

juce::String Lv2PresetWriter::presetsTtl (const std::vector<FactoryPreset>& presets) const
{
    juce::String ttl;
    ttl << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix owl:   <http://www.w3.org/2002/07/owl#> .\n"
           "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n"
           "\n"
           "<" << uri << ":StateString>\n"
           "\ta rdf:Property , owl:DatatypeProperty ;\n"
           "\trdfs:label \"plug-in state\" ;\n"
           "\trdfs:comment \"The plug-in's state in JUCE's base64 form; a factory preset holds its preset file.\" ;\n"
           "\trdfs:range xsd:string .\n";

    for (const auto& preset : presets)
    {
        ttl << "\n<" << presetUri (preset.name) << ">\n"
               "\ta pset:Preset ;\n"
               "\tlv2:appliesTo <" << uri << "> ;\n"
               "\trdfs:label " << literal (preset.name) << " ;\n"
               "\tstate:state [\n"
               "\t\t<" << uri << ":StateString> " << literal (preset.fileBytes.toBase64Encoding());

        for (const auto& [id, value] : preset.values)
            ttl << " ;\n\t\t<" << uri << ":" << juce::URL::addEscapeChars (id, true) << "> " << floatLiteral (value);

        ttl << "\n\t] .\n";
    }
    return ttl;
}

juce::String Lv2PresetWriter::manifestEntries (const std::vector<FactoryPreset>& presets) const
{
    // The marker comes first, so the next run can find these entries and cut them away.
    juce::String entries (manifestMarker);
    for (const auto& preset : presets)
        entries << "\n<" << presetUri (preset.name) << ">\n"
                   "\ta pset:Preset ;\n"
                   "\tlv2:appliesTo <" << uri << "> ;\n"
                   "\trdfs:seeAlso <" << presetsFileName << "> .\n";
    return entries;
}

juce::Result Lv2PresetWriter::writeInto (const juce::File& bundle, const std::vector<FactoryPreset>& presets) const
{
    std::set<juce::String> uris;
    // Duplicates are checked before anything is written, so a failure here leaves the bundle as it
    // was.
    for (const auto& preset : presets)
        if (! uris.insert (presetUri (preset.name)).second)
            return juce::Result::fail ("two presets share the URI " + presetUri (preset.name));

    const auto manifest = bundle.getChildFile ("manifest.ttl");
    if (! manifest.existsAsFile())
        return juce::Result::fail ("no manifest.ttl in " + bundle.getFullPathName());

    // JUCE's helper writes the manifest with the prefixes our entries use (lv2, pset, rdfs).
    auto text = manifest.loadFileAsString();
    // Everything from the marker to the end is dropped, which replaces an earlier run's entries
    // instead of adding a second copy; this works only while the entries stay last in the file.
    const auto earlier = text.indexOf (manifestMarker);
    if (earlier >= 0)
        text = text.substring (0, earlier);
    // Leaves exactly one blank line before the marker: one newline is added after a single
    // trailing newline, two when there is none, and two on an empty file.
    if (! text.endsWith ("\n\n"))
        text << (text.endsWith ("\n") ? "\n" : "\n\n");

    // presets.ttl is written before the manifest, so a failed write leaves the manifest untouched
    // and not pointing at a missing or partial file.
    if (! bundle.getChildFile (presetsFileName).replaceWithText (presetsTtl (presets), false, false, "\n"))
        return juce::Result::fail ("cannot write " + bundle.getChildFile (presetsFileName).getFullPathName());
    if (! manifest.replaceWithText (text + manifestEntries (presets), false, false, "\n"))
        return juce::Result::fail ("cannot write " + manifest.getFullPathName());
    return juce::Result::ok();
}
