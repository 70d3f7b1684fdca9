/*
 * Pins down how the processor saves and restores its state. It fixes the exact bytes of a host
 * block (magic word, little-endian length word, UTF-8 text, closing zero) and the exact text of a
 * preset file. A host restore of a framed block also carries the editor size and hq. Preset loads,
 * applies made while writingPresetFile is set, the initialisation preset and raw preset bytes
 * handed over as host state apply parameter values only, and locked parameters keep their values
 * against all of these. The remaining tests fix how attribute text is parsed and check that
 * foreign, damaged or hostile documents change nothing.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ParameterTable;
using namespace testing_helpers;

namespace
{
juce::MemoryBlock blockFor (const juce::XmlElement& element)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (element, block);
    return block;
}

// A well-framed host block around any text.
juce::MemoryBlock blockForText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    // The length word counts the text's UTF-8 bytes but not the closing zero, so a 26-byte text
    // gives a block of 8 + 26 + 1 = 35 bytes.
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

void restore (LustroAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// A document as the state code would see it, from "name=value" pairs.
juce::XmlElement documentWith (std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    // Values go in as raw text, so a test controls exactly what the parser meets.
    juce::XmlElement e ("Lustro_Preset");
    for (const auto& [name, value] : attributes)
        e.setAttribute (name, value);
    return e;
}

juce::uint32 wordAt (const juce::MemoryBlock& block, int offset)
{
    // The word is read as little-endian whatever the machine's byte order, matching how the length
    // word is written.
    return juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), offset));
}

juce::File writePreset (const juce::File& file, const juce::XmlElement& element)
{
    // The parent is created first, since presets here sit in subfolders that do not exist yet.
    file.getParentDirectory().createDirectory();
    element.writeTo (file);
    return file;
}
} // namespace

TEST (State, FreshHostBlockLayout)
{
    LustroAudioProcessor p (makeScratchFolder());
    juce::MemoryBlock block;
    p.getStateInformation (block);

    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    // These four bytes are the magic word 0x21324356 in little-endian order, lowest byte first.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The 8 header bytes and the closing zero make 9, so the length word is the text's byte count.
    EXPECT_EQ (wordAt (block, 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text starts after the 8-byte header and ends at the closing zero.
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (block.getData()) + 8));
    // The text is a single line with a space after the header. The size and isHQ attributes follow
    // the parameters, and a fresh processor's name is empty.
    EXPECT_EQ (text,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Lustro_Preset presetName=\"\" majorVersion=\"1\""
               " minorVersion=\"3\" revisionVersion=\"0\" DryGain=\"0.7072217464447021\" LowFreq=\"0.5\""
               " LowGain=\"0.0\" LowMidFreq=\"0.5\" LowMidGain=\"0.0\" MidFreq=\"0.5\" MidGain=\"0.0\""
               " HiMidFreq=\"0.5\" HiMidGain=\"0.0\" PresenceFreq=\"0.5\" PresenceGain=\"0.0\" HiFreq=\"0.5\""
               " HiGain=\"0.0\" Drive=\"0.0\" Push=\"0.0\" Output=\"0.9958333373069763\" Blend=\"1.0\""
               " CurrentWidth=\"980\" CurrentHeight=\"296\" isHQ=\"0.0\"/>");

    // Every parameter value is the exact normalised default.
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Only parameters before hq in the table are compared, and attribute names are the parameter
    // names with spaces removed. The comparison is exact, so each default must survive its text
    // form.
    for (int i = 0; i < hq; ++i)
        EXPECT_EQ (xml->getDoubleAttribute (p.parameter (i).getName (64).removeCharacters (" ")),
                   (double) p.parameter (i).getDefaultValue()) << p.parameter (i).getName (64);
}

TEST (State, PresetFileLayout)
{
    const auto folder = makeScratchFolder();
    LustroAudioProcessor p (folder);
    p.presetName = "Bright";
    setParameter (p, drive, 0.8f);
    setParameter (p, hq, 1.0f);
    p.currentWidth = 1234;

    const auto file = folder.getChildFile ("Bright.tsp");
    // Although hq is 1 and the width is 1234, the file below has no size or isHQ attribute.
    // writingPresetFile must be clear again once saving returns.
    ASSERT_TRUE (p.savePresetFile (file));
    EXPECT_FALSE (p.writingPresetFile);

    // Drive 0.8f is a float written as a double, which is why it appears as 0.800000011920929.
    EXPECT_EQ (file.loadFileAsString(), juce::String (
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "\r\n"
               "<Lustro_Preset presetName=\"Bright\" majorVersion=\"1\" minorVersion=\"3\" revisionVersion=\"0\"\r\n"
               "               DryGain=\"0.7072217464447021\" LowFreq=\"0.5\" LowGain=\"0.0\" LowMidFreq=\"0.5\"\r\n"
               "               LowMidGain=\"0.0\" MidFreq=\"0.5\" MidGain=\"0.0\" HiMidFreq=\"0.5\"\r\n"
               "               HiMidGain=\"0.0\" PresenceFreq=\"0.5\" PresenceGain=\"0.0\" HiFreq=\"0.5\"\r\n"
               "               HiGain=\"0.0\" Drive=\"0.800000011920929\" Push=\"0.0\" Output=\"0.9958333373069763\"\r\n"
               "               Blend=\"1.0\"/>\r\n"));
}

TEST (State, HostRestoreCarriesSizeAndHQWhilePresetLoadsDoNot)
{
    const auto folder = makeScratchFolder();
    LustroAudioProcessor source (folder);
    source.currentWidth = 1470;
    source.currentHeight = 444;
    setParameter (source, hq, 1.0f);
    setParameter (source, drive, 0.8f);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    juce::XmlElement document ("Lustro_Preset");
    source.fillStateXml (document);
    // The same filled document goes into the file, written with writeTo rather than
    // savePresetFile.
    const auto presetFile = writePreset (folder.getChildFile ("P.tsp"), document);

    // A preset load in a processor the host has never restored: values only.
    LustroAudioProcessor loaded (folder);
    // Whatever size and hq the file holds, loading it keeps hq at 0 and the size at 980 by 296, a
    // fresh processor's values.
    loaded.loadPresetFile (presetFile.getFullPathName());
    EXPECT_EQ (loaded.parameter (drive).getValue(), 0.8f);
    EXPECT_EQ (loaded.parameter (hq).getValue(), 0.0f);
    EXPECT_EQ (loaded.currentWidth, 980);
    EXPECT_EQ (loaded.currentHeight, 296);

    // A preset document filled for a file never counts as a host restore.
    LustroAudioProcessor filling (folder);
    // An empty block changes nothing, but it makes the apply below follow a setStateInformation
    // call, as in a session.
    restore (filling, {});
    filling.writingPresetFile = true;
    filling.applyStateXml (document);
    filling.writingPresetFile = false;
    EXPECT_EQ (filling.parameter (hq).getValue(), 0.0f);
    EXPECT_EQ (filling.currentWidth, 980);

    // The host's own block: size and HQ too.
    LustroAudioProcessor restored (folder);
    restore (restored, block);
    EXPECT_EQ (restored.parameter (drive).getValue(), 0.8f);
    EXPECT_EQ (restored.parameter (hq).getValue(), 1.0f);
    EXPECT_EQ (restored.currentWidth, 1470);
    EXPECT_EQ (restored.currentHeight, 444);
}

TEST (State, HostBlockWithoutIsHQRestoresHQOff)
{
    LustroAudioProcessor p (makeScratchFolder());
    setParameter (p, hq, 1.0f);
    restore (p, blockFor (documentWith ({ { "presetName", "Old" }, { "Drive", "0.5" } })));
    // hq was 1, and a host block with no isHQ sets it to 0 rather than keeping it.
    EXPECT_EQ (p.parameter (hq).getValue(), 0.0f);
    EXPECT_EQ (p.parameter (drive).getValue(), 0.5f);
    EXPECT_EQ (p.presetName, "Old");
    EXPECT_EQ (p.currentWidth, 980) << "a missing size keeps the current one";
}

TEST (State, AttributeValuesAsTheyAreRead)
{
    // Blend's default, 1.0, is what a missing or non-finite value gives.
    const auto blendDefault = 1.0f;
    const struct { const char* attribute; const char* text; float expected; } cases[] = {
        { nullptr, nullptr, blendDefault },  // missing: the default
        { "BLEND", "0.25", blendDefault },   // names are case-sensitive
        { "blend", "0.25", blendDefault },
        { "Blend", "0.25", 0.25f },
        { "Blend", "loud", 0.0f },           // text that is no number reads as 0
        { "Blend", "", 0.0f },
        { "Blend", "0.5dB", 0.5f },          // leading number
        { "Blend", "2.5", 2.5f },            // passed on; the range conversion clamps it
        { "Blend", "-3", -3.0f },
        { "Blend", "nan", blendDefault },    // not finite: counts as missing
        { "Blend", "inf", blendDefault },
        { "Blend", "-inf", blendDefault },
        { "Blend", "1e400", blendDefault },
        { "Blend", "1e39", blendDefault },   // finite, but not as a float
    };

    LustroAudioProcessor p (makeScratchFolder());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attribute != nullptr ? juce::String (c.attribute) + "=" + c.text : juce::String ("missing"));
        // Blend is reset to 0.5 in every case, so an expected 1.0 shows that the default was
        // applied rather than the old value kept.
        setParameter (p, blend, 0.5f);
        auto document = documentWith ({ { "Drive", "0.3" } });
        if (c.attribute != nullptr)
            document.setAttribute (c.attribute, c.text);
        p.applyStateXml (document);

        // Out-of-range numbers such as 2.5 and -3 are stored as read. Only the value handed to the
        // DSP side must lie in [0, 1].
        EXPECT_EQ (p.parameter (blend).getValue(), c.expected);
        EXPECT_EQ (p.parameter (drive).getValue(), 0.3f);
        const float toDsp = p.getDspHandOver().latest (DspHandOver::blend);
        EXPECT_TRUE (toDsp >= 0.0f && toDsp <= 1.0f) << toDsp;
    }
}

TEST (State, HostOnlyAttributesAsTheyAreRead)
{
    // "1200px" and "500.7" read as their leading integers, 1200 and 500, and inf turns hq off just
    // as nan does.
    const struct { const char* width; const char* height; const char* isHQ; int expectedWidth, expectedHeight; float expectedHQ; } cases[] = {
        { "1200", "500", "1.0", 1200, 500, 1.0f },
        { "0", "-4", "0.0", 980, 296, 0.0f },        // sizes must be positive
        { "wide", "", "nan", 980, 296, 0.0f },       // no number keeps the size; no finite HQ is Off
        { "1200px", "500.7", "inf", 1200, 500, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " " + c.height + " " + c.isHQ);
        LustroAudioProcessor p (makeScratchFolder());
        // hq starts at 1 in every case, so a 0 afterwards shows that a non-finite isHQ was read as
        // off.
        setParameter (p, hq, 1.0f);
        restore (p, blockFor (documentWith ({ { "CurrentWidth", c.width }, { "CurrentHeight", c.height }, { "isHQ", c.isHQ } })));
        // Unlike the settings file, where a size with no number becomes 0, here such a size keeps
        // 980 by 296.
        EXPECT_EQ (p.currentWidth, c.expectedWidth);
        EXPECT_EQ (p.currentHeight, c.expectedHeight);
        EXPECT_EQ (p.parameter (hq).getValue(), c.expectedHQ);
    }
}

TEST (State, LockedParametersKeepTheirValues)
{
    const auto folder = makeScratchFolder();
    const auto document = documentWith ({ { "presetName", "Loud" }, { "Drive", "0.8" }, { "LowGain", "0.6" }, { "isHQ", "1.0" } });
    const auto withoutDrive = documentWith ({ { "LowGain", "0.6" } });
    const auto presetFile = writePreset (folder.getChildFile ("Loud.tsp"), document);
    const auto withoutDriveFile = writePreset (folder.getChildFile ("Quiet.tsp"), withoutDrive);

    const struct { const char* operation; std::function<void (LustroAudioProcessor&)> apply; } operations[] = {
        { "host restore", [&] (auto& p) { restore (p, blockFor (document)); } },
        { "host restore lacking Drive", [&] (auto& p) { restore (p, blockFor (withoutDrive)); } },
        { "preset load", [&] (auto& p) { p.loadPresetFile (presetFile.getFullPathName()); } },
        { "preset load lacking Drive", [&] (auto& p) { p.loadPresetFile (withoutDriveFile.getFullPathName()); } },
    };

    for (const auto& operation : operations)
    {
        SCOPED_TRACE (operation.operation);
        LustroAudioProcessor p (folder);
        // Drive starts at 0.3 rather than its default of 0.0, so a document lacking Drive that
        // reset it to the default would show up.
        setParameter (p, drive, 0.3f);
        p.lockedParameters[(size_t) drive] = true;
        p.lockedParameters[(size_t) hq] = true;

        // Each operation runs on a fresh processor with drive and hq locked.
        operation.apply (p);
        EXPECT_EQ (p.parameter (drive).getValue(), 0.3f);
        EXPECT_EQ (p.parameter (lowGain).getValue(), 0.6f) << "unlocked parameters follow the document";
        EXPECT_TRUE (p.lockedParameters[(size_t) drive]) << "applying never touches the lock table";

        // Automation and the controls still move a locked parameter.
        p.parameter (drive).setValueNotifyingHost (0.9f);
        EXPECT_EQ (p.parameter (drive).getValue(), 0.9f);
    }

    // The HQ restore of a host block ignores locks.
    LustroAudioProcessor p (folder);
    p.lockedParameters[(size_t) hq] = true;
    restore (p, blockFor (document));
    EXPECT_EQ (p.parameter (hq).getValue(), 1.0f);
}

TEST (State, PresetNamesWithMarkupCharactersSurvive)
{
    const auto folder = makeScratchFolder();
    // The ampersand, angle brackets, both kinds of quote and the non-ASCII letters must all be
    // escaped on writing and restored exactly on reading.
    const juce::String name = "Tom & Jerry <\"live\"> 'ünï'";

    LustroAudioProcessor source (folder);
    source.presetName = name;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    const auto file = folder.getChildFile ("named.tsp");
    ASSERT_TRUE (source.savePresetFile (file));

    LustroAudioProcessor restored (folder);
    restore (restored, block);
    EXPECT_EQ (restored.presetName, name);

    LustroAudioProcessor loaded (folder);
    loaded.loadPresetFile (file.getFullPathName());
    EXPECT_EQ (loaded.presetName, name);
}

TEST (State, PresetFilesThatAreNotOursAreIgnored)
{
    const auto folder = makeScratchFolder();
    // The name is 1 << 20 = 1,048,576 characters, so the document is far larger than any real
    // preset and must be refused rather than applied.
    const juce::String hugeName (juce::String::repeatedString ("x", (int) (1 << 20)));
    const struct { const char* name; juce::String content; } files[] = {
        { "empty.tsp", "" },
        { "text.tsp", "no xml here" },
        { "other.tsp", "<?xml version=\"1.0\"?><Other_Preset Drive=\"1\"/>" },
        { "case.tsp", "<?xml version=\"1.0\"?><LUSTRO_PRESET Drive=\"1\"/>" },
        { "huge.tsp", "<Lustro_Preset Drive=\"1\" presetName=\"" + hugeName + "\"/>" },
        { "deep.tsp", "<Lustro_Preset Drive=\"1\">" + juce::String::repeatedString ("<a>", 200000) },
        { "entity.tsp", "<!DOCTYPE Lustro_Preset [<!ENTITY a \"x&a;\">]><Lustro_Preset Drive=\"1\" presetName=\"&a;\"/>" },
        { "system.tsp", "<!DOCTYPE Lustro_Preset SYSTEM \"/etc/hostname\"><Lustro_Preset Drive=\"1\"/>" },
    };

    LustroAudioProcessor p (folder);
    p.presetName = "Kept";
    for (const auto& f : files)
    {
        SCOPED_TRACE (f.name);
        const auto file = folder.getChildFile (f.name);
        file.replaceWithText (f.content);
        // readPresetFile must return nullptr for each file, and the load must then leave drive at
        // its default of 0.0 and the name as it was.
        EXPECT_EQ (LustroAudioProcessor::readPresetFile (file), nullptr);
        p.loadPresetFile (file.getFullPathName());
        EXPECT_EQ (p.parameter (drive).getValue(), 0.0f);
        EXPECT_EQ (p.presetName, "Kept");
    }

    // Binary data, a missing file and a relative path.
    juce::MemoryBlock binary;
    for (int i = 0; i < 4096; ++i)
        binary.append (juce::String::charToString ((juce::juce_wchar) (i % 256)).toRawUTF8(), 1);
    folder.getChildFile ("binary.tsp").replaceWithData (binary.getData(), binary.getSize());
    for (const auto& path : { folder.getChildFile ("binary.tsp").getFullPathName(),
                              folder.getChildFile ("missing.tsp").getFullPathName(), juce::String ("other.tsp") })
    {
        p.loadPresetFile (path);
        EXPECT_EQ (p.presetName, "Kept") << path;
    }
}

TEST (State, UnreadableHostBlocksChangeNothing)
{
    LustroAudioProcessor source (makeScratchFolder());
    setParameter (source, drive, 0.8f);
    juce::MemoryBlock good;
    source.getStateInformation (good);

    // Copies the good block and overwrites 4 bytes at offset with value, in little-endian order.
    auto withWord = [&good] (int offset, juce::uint32 value) {
        auto b = good;
        const juce::uint32 le = juce::ByteOrder::swapIfBigEndian (value);
        b.copyFrom (&le, offset, 4);
        return b;
    };
    auto truncated = [&good] (size_t size) { return juce::MemoryBlock (good.getData(), size); };
    auto withTextByte = [&good] (int offset, char byte) {
        auto b = good;
        // offset counts from the start of the text, after the 8-byte header.
        static_cast<char*> (b.getData())[8 + offset] = byte;
        return b;
    };

    const struct { const char* name; juce::MemoryBlock block; } cases[] = {
        { "empty", {} },
        { "eight bytes", truncated (8) },
        { "wrong magic", withWord (0, 0x21324357) },
        { "length 0", withWord (4, 0) },
        { "negative length", withWord (4, 0x80000000u) },
        { "invalid UTF-8", withTextByte (60, (char) 0xff) },
        { "unfinished UTF-8 at the end", [&] { auto b = truncated (good.getSize() - 1); static_cast<char*> (b.getData())[b.getSize() - 1] = (char) 0xe2; return b; }() },
        { "XML that does not parse", withTextByte (1, '!') },
        { "another root", blockFor (juce::XmlElement ("Other_Preset")) },
        { "deeply nested", blockForText ("<Lustro_Preset Drive=\"1\">" + juce::String::repeatedString ("<a>", 200000)) },
        { "self-referencing entity", blockForText ("<!DOCTYPE Lustro_Preset [<!ENTITY a \"x&a;\">]><Lustro_Preset Drive=\"1\" presetName=\"&a;\"/>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LustroAudioProcessor p (makeScratchFolder());
        // Drive is set to 0.2 first, so anything applied from these blocks would move it.
        setParameter (p, drive, 0.2f);
        restore (p, c.block);
        EXPECT_EQ (p.parameter (drive).getValue(), 0.2f);
    }

    // The same framing with a plain document is read, so the cases above fail for their own reason.
    LustroAudioProcessor plain (makeScratchFolder());
    restore (plain, blockForText ("<Lustro_Preset Drive=\"1\"/>"));
    EXPECT_EQ (plain.parameter (drive).getValue(), 1.0f);

    // A length word larger than the block: the block's own end limits the text.
    LustroAudioProcessor p (makeScratchFolder());
    restore (p, withWord (4, 0x7fffffff));
    // A length word larger than the block is accepted, unlike 0 or a negative one, and the
    // document inside, with drive at 0.8, is applied.
    EXPECT_EQ (p.parameter (drive).getValue(), 0.8f);
}

TEST (State, InitialisationPresetIsFoundInASubfolderOnly)
{
    const struct { const char* relativePath; bool loaded; } cases[] = {
        { "Factory/00 - INIT.tsp", true },
        { "00 - INIT.tsp", false },                 // top level of the presets folder
        { "Factory/Deeper/00 - INIT.tsp", false },  // only direct subfolders
        { "Factory/00 - init.tsp", false },
        { "Factory/00 - INIT.xml", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.relativePath);
        const auto root = makeScratchFolder();
        const auto presets = root.getChildFile ("Tessaril/Presets/Lustrine");
        // The processor looks for the file during construction, below the presets folder named by
        // the settings on this root.
        writePreset (presets.getChildFile (c.relativePath),
                     documentWith ({ { "presetName", "00 - INIT" }, { "Drive", "0.7" }, { "isHQ", "1.0" } }));

        LustroAudioProcessor p (root);
        EXPECT_EQ (p.parameter (drive).getValue(), c.loaded ? 0.7f : 0.0f);
        EXPECT_EQ (p.presetName, c.loaded ? "00 - INIT" : "");
        EXPECT_EQ (p.parameter (hq).getValue(), 0.0f) << "the initialisation preset is no host restore";
        // presetIndex is 0 whether or not the file was found.
        EXPECT_EQ (p.presetIndex, 0.0f);
    }
}

TEST (State, InitialisationPresetFollowsThePresetsFolderOfTheSettings)
{
    const auto root = makeScratchFolder();
    const auto custom = root.getChildFile ("Elsewhere");
    writePreset (custom.getChildFile ("Mine/00 - INIT.tsp"), documentWith ({ { "Push", "0.4" } }));

    juce::XmlElement settings (tessaril::QX_PluginSettings::rootTag());
    settings.setAttribute ("pluginName", "Lustrine");
    settings.setAttribute ("settingsVersion", "3");
    settings.setAttribute ("presetsPath", custom.getFullPathName() + "/");
    settings.setAttribute ("newsfeedDisabled", "1");
    // writePreset writes any element. Here it writes a settings file that moves the presets folder
    // elsewhere and disables the newsfeed.
    writePreset (root.getChildFile ("Tessaril/Settings/Lustrine.tss"), settings);

    LustroAudioProcessor p (root);
    EXPECT_EQ (p.parameter (push).getValue(), 0.4f);
    EXPECT_FALSE (p.newsfeedEnabled);
}

// A preset file's own bytes handed over as host state, as the presets that hosts list from the LV2
// bundle and from the .vstpreset files arrive: loaded exactly as the editor loads the file, also
// right after a host restore: values only, locks respected, HQ and the editor size kept, the same
// sound.
TEST (State, PresetTextFromTheHostLoadsLikeThePresetFile)
{
    const auto folder = makeScratchFolder();
    auto files = juce::File (LUSTRINE_FACTORY_PRESETS_PATH).findChildFiles (juce::File::findFiles, false, "*.tsp");
    // The factory folder must hold exactly ten presets. Sorting fixes their order, since files[2]
    // is used below.
    ASSERT_EQ (files.size(), 10);
    files.sort();
    // This extra preset carries size and isHQ attributes, which raw preset bytes must not apply:
    // isHQ 0.0 still leaves hq on.
    files.add (writePreset (folder.getChildFile ("Host only.tsp"),
                            documentWith ({ { "presetName", "Host only" }, { "Drive", "0.6" }, { "CurrentWidth", "500" },
                                            { "CurrentHeight", "200" }, { "isHQ", "0.0" } })));

    // The host's block of a session with HQ on, a larger editor and Low Gain at 0.3.
    LustroAudioProcessor session (folder);
    setParameter (session, hq, 1.0f);
    setParameter (session, lowGain, 0.3f);
    session.currentWidth = 1470;
    session.currentHeight = 444;
    juce::MemoryBlock sessionBlock;
    session.getStateInformation (sessionBlock);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));

        // Through the host, moments after the session was restored, with Low Gain locked.
        auto viaHost = makePrepared (48000.0, 512);
        restore (*viaHost, sessionBlock);
        viaHost->lockedParameters[(size_t) lowGain] = true;
        // The raw file bytes, with no host framing, go straight to setStateInformation after the
        // session block.
        restore (*viaHost, bytes);

        // Through the editor, in the same setting.
        auto viaEditor = makePrepared (48000.0, 512);
        setParameter (*viaEditor, hq, 1.0f);
        setParameter (*viaEditor, lowGain, 0.3f);
        viaEditor->lockedParameters[(size_t) lowGain] = true;
        viaEditor->loadPresetFile (file.getFullPathName());

        // The name must come from the file's document, and for these files it equals the file
        // name.
        EXPECT_EQ (viaHost->presetName, file.getFileNameWithoutExtension());
        for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
            EXPECT_EQ (viaHost->parameter (i).getValue(), viaEditor->parameter (i).getValue()) << viaHost->parameter (i).getName (64);
        EXPECT_EQ (viaHost->parameter (hq).getValue(), 1.0f);
        EXPECT_EQ (viaHost->parameter (lowGain).getValue(), 0.3f);
        EXPECT_EQ (viaHost->currentWidth, 1470);
        EXPECT_EQ (viaHost->currentHeight, 444);

        auto hostAudio = makeSignal (2, 8192, 48000.0);
        auto editorAudio = hostAudio;
        processInBlocks (*viaHost, hostAudio, 512);
        processInBlocks (*viaEditor, editorAudio, 512);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (hostAudio.getReadPointer (c), editorAudio.getReadPointer (c), 8192 * sizeof (float)), 0);
    }

    // Text that is no preset of ours changes nothing.
    juce::MemoryBlock factoryBytes;
    files[2].loadFileAsData (factoryBytes);
    // This goes past Output=" (8 characters) by 2 more, so the cut falls inside the value itself.
    const auto insideAValue = (size_t) factoryBytes.toString().indexOf ("Output=\"") + 10;
    juce::MemoryBlock binary;
    for (int i = 0; i < 512; ++i)
        binary.append (juce::String::charToString ((juce::juce_wchar) (i % 256)).toRawUTF8(), 1);
    auto textBlock = [] (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };

    const struct { const char* name; juce::MemoryBlock block; } damaged[] = {
        { "cut inside a value", juce::MemoryBlock (factoryBytes.getData(), insideAValue) },
        { "no XML", textBlock ("no xml here") },
        { "another root", textBlock ("<?xml version=\"1.0\"?><Other_Preset Drive=\"1\"/>") },
        { "root in other case", textBlock ("<LUSTRO_PRESET Drive=\"1\"/>") },
        { "deeply nested", textBlock ("<Lustro_Preset Drive=\"1\">" + juce::String::repeatedString ("<a>", 200000)) },
        { "self-referencing entity", textBlock ("<!DOCTYPE Lustro_Preset [<!ENTITY a \"x&a;\">]><Lustro_Preset Drive=\"1\" presetName=\"&a;\"/>") },
        { "binary", binary },
        { "junk before the text", [&] { juce::MemoryBlock b ("\x01\x02", 2); b.append (factoryBytes.getData(), factoryBytes.getSize()); return b; }() },
    };

    for (const auto& c : damaged)
    {
        SCOPED_TRACE (c.name);
        LustroAudioProcessor p (makeScratchFolder());
        p.presetName = "Kept";
        setParameter (p, drive, 0.2f);
        restore (p, c.block);
        EXPECT_EQ (p.parameter (drive).getValue(), 0.2f);
        EXPECT_EQ (p.presetName, "Kept");
    }
}
