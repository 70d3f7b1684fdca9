/*
 * Lays out a .vstpreset in memory as a fixed 48-byte header, then the preset file's bytes as the
 * component state, then an XML metadata block, then a chunk list at the end that gives each
 * block's offset and size. metaInfo supplies the XML, presetFile puts the bytes together, and
 * writeInto checks the class ID before it clears the folder and fills it again.
 */
#include "Vst3PresetWriter.h"

namespace
{
// Header: "VST3", the format version, the 32-character class ID and the chunk list's offset.
constexpr int headerSize = 4 + 4 + 32 + 8;

// Each entry is a four-character ID followed by a 64-bit offset and a 64-bit size, written
// little-endian as MemoryOutputStream writes them.
void writeChunkEntry (juce::MemoryOutputStream& out, const char* id, juce::int64 offset, juce::int64 size)
{
    out.write (id, 4);
    out.writeInt64 (offset);
    out.writeInt64 (size);
}
} // namespace

Vst3PresetWriter::Vst3PresetWriter (Vst3ModuleClass c) : pluginClass (std::move (c)) {}

juce::String Vst3PresetWriter::metaInfo (const juce::String& presetName) const
{
    juce::XmlElement root ("MetaInfo");
    // Fields that describe the plug-in are marked writeProtected; only the preset's Name is left
    // editable.
    const auto attribute = [&root] (const char* id, const juce::String& value, bool writeProtected)
    {
        auto* attr = root.createNewChildElement ("Attr");
        attr->setAttribute ("id", id);
        attr->setAttribute ("value", value);
        attr->setAttribute ("type", "string");
        if (writeProtected)
            attr->setAttribute ("flags", "writeProtected");
    };
    attribute ("MediaType", "VstPreset", true);
    attribute ("Name", presetName, false);
    attribute ("PlugInCategory", pluginClass.category, true);
    attribute ("PlugInName", pluginClass.name, true);
    attribute ("PlugInVendor", pluginClass.vendor, true);

    // The XML declaration is added by hand so that it names utf-8; LF line ends and a wrap length
    // of 1000 keep the output the same on every platform.
    auto format = juce::XmlElement::TextFormat().withoutHeader();
    format.newLineChars = "\n";
    format.lineWrapLength = 1000;
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + root.toString (format);
}

juce::MemoryBlock Vst3PresetWriter::presetFile (const FactoryPreset& preset) const
{
    const auto info = metaInfo (preset.name);
    // Counts UTF-8 bytes rather than characters, because bytes are what is written; a name with
    // accented letters is longer in bytes.
    const auto infoSize = (juce::int64) info.getNumBytesAsUTF8();
    const auto stateSize = (juce::int64) preset.fileBytes.getSize();

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    // Writes exactly 32 bytes of the class ID, which writeInto has already checked to be 32 hex
    // digits.
    out.write (pluginClass.classId.toRawUTF8(), 32);
    // The chunk list begins after the header, the state and the metadata; for example, 48 + 1000 +
    // 300 = 1348.
    out.writeInt64 (headerSize + stateSize + infoSize);
    jassert (out.getDataSize() == (size_t) headerSize);

    out.write (preset.fileBytes.getData(), preset.fileBytes.getSize());
    out.write (info.toRawUTF8(), (size_t) infoSize);

    out.write ("List", 4);
    out.writeInt (2);
    writeChunkEntry (out, "Comp", headerSize, stateSize);
    writeChunkEntry (out, "Info", headerSize + stateSize, infoSize);
    return out.getMemoryBlock();
}

juce::Result Vst3PresetWriter::writeInto (const juce::File& folder, const std::vector<FactoryPreset>& presets) const
{
    // Checked before the folder is touched, so a bad class ID deletes no existing preset.
    if (pluginClass.classId.length() != 32 || ! pluginClass.classId.containsOnly ("0123456789ABCDEF"))
        return juce::Result::fail ("the class ID \"" + pluginClass.classId + "\" is not 32 hex digits");

    if (! folder.createDirectory())
        return juce::Result::fail ("cannot create " + folder.getFullPathName());

    // A preset that was renamed or removed does not linger from an earlier run.
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        old.deleteFile();

    // A failed write stops the loop, leaving the folder with only the presets written up to that
    // point.
    for (const auto& preset : presets)
    {
        const auto file = folder.getChildFile (preset.name + ".vstpreset");
        const auto bytes = presetFile (preset);
        if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
            return juce::Result::fail ("cannot write " + file.getFullPathName());
    }
    return juce::Result::ok();
}
