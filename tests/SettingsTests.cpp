/*
 * Checks how QX_PluginSettings reads, upgrades, rejects and writes its settings file, and checks
 * the file writer underneath it. Each case works in its own scratch root and writes any starting
 * file as text. It then constructs settings on that root and calls loadSettings before checking
 * the fields and what is on disk. The writer tests cover interrupted writes, symbolic links,
 * permissions, owners and read-only files, and use directory listings to check that no partial
 * file is left. The last tests cover read-only and unreadable settings files: saving reports the
 * first and keeps a copy of the second.
 */
#include "TestHelpers.h"

#include "shared/files/QX_SafeFileWriter.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using tessaril::QX_PluginSettings;
using namespace testing_helpers;

namespace
{
juce::File settingsFileIn (const juce::File& root)
{
    // This is the one location read at every start, whatever settingsPath says.
    return root.getChildFile ("Tessaril/Settings/Lustrine.tss");
}

juce::String tree (const juce::File& root, const char* rest)
{
    // Paths are compared as strings, so the trailing slash these carry is part of what is checked.
    return root.getFullPathName() + "/Tessaril/" + rest;
}

// A settings document of this product with the given attributes after pluginName.
juce::String settingsText (std::initializer_list<std::pair<const char*, juce::String>> attributes,
                           const juce::String& tag = QX_PluginSettings::rootTag(),
                           const juce::String& pluginName = "Lustrine")
{
    juce::XmlElement root (tag);
    root.setAttribute ("pluginName", pluginName);
    // Attributes follow pluginName in the order given, which matters wherever whole texts are
    // compared.
    for (const auto& [name, value] : attributes)
        root.setAttribute (name, value);
    return root.toString(); // the default text format, as the settings are written
}

void expectDefaults (const QX_PluginSettings& s, const juce::File& root)
{
    EXPECT_EQ (s.settingsPath, tree (root, "Settings/"));
    EXPECT_EQ (s.presetsPath, tree (root, "Presets/Lustrine/"));
    EXPECT_EQ (s.samplesPath, tree (root, "Samples/Lustrine/"));
    EXPECT_EQ (s.irFilesPath, tree (root, "IRs/Lustrine/"));
    EXPECT_EQ (s.midiMapsPath, tree (root, "MIDI/Lustrine/"));
    EXPECT_EQ (s.savedWidth, 960);
    EXPECT_EQ (s.savedHeight, 540);
    EXPECT_FALSE (s.newsfeedDisabled);
    EXPECT_FALSE (s.guiSizeSaved);
    EXPECT_FALSE (s.usingLegacyParameters);
    EXPECT_EQ (s.newsfeedEndpoint, "https://news.tessaril.com/v1/feed");
    EXPECT_EQ (s.newsfeedCredential, "");
    EXPECT_TRUE (s.customSettings.empty());
}

// What a fresh file holds, in this order, written in the default text format.
juce::String defaultFileText (const juce::File& root)
{
    // This order and text format must match the save byte for byte, because the first-start case
    // compares the whole file with this string.
    return settingsText ({ { "settingsVersion", "3" },
                           { "presetsPath", tree (root, "Presets/Lustrine/") },
                           { "samplesPath", tree (root, "Samples/Lustrine/") },
                           { "settingsPath", tree (root, "Settings/") },
                           { "irFilesPath", tree (root, "IRs/Lustrine/") },
                           { "midiMapsPath", tree (root, "MIDI/Lustrine/") },
                           { "newsfeedDisabled", "0" },
                           { "usingLegacyParameters", "0" },
                           { "guiSizeSaved", "0" },
                           { "savedWidth", "960" },
                           { "savedHeight", "540" },
                           { "newsfeedEndpoint", "https://news.tessaril.com/v1/feed" },
                           { "newsfeedCredential", "" } });
}
} // namespace

TEST (Settings, LoadingAsTheFileOnDiskSays)
{
    using Check = std::function<void (const QX_PluginSettings&, const juce::File& root, const juce::String& before)>;
    // There are two lists, and only the first must be read. c has 17 significant digits, to test
    // that a double survives reading and writing exactly.
    const juce::String customList = "<CUSTOM_SETTINGS a=\"1.5\" b=\"2\" c=\"0.12345678901234567\"/><CUSTOM_SETTINGS x=\"9\"/>";

    // Each case has a name, a function that returns the starting file text for a root (nullptr for
    // no file), and a check that gets the loaded settings, the root and that text.
    const struct { const char* name; std::function<juce::String (const juce::File&)> before; Check check; } cases[] = {
        { "first start", nullptr,
          [] (auto& s, auto& root, auto&) {
              expectDefaults (s, root);
              EXPECT_TRUE (root.getChildFile ("Tessaril/Settings").isDirectory());
              EXPECT_TRUE (root.getChildFile ("Tessaril/MIDI/Lustrine").isDirectory());
              EXPECT_FALSE (root.getChildFile ("Tessaril/Presets").exists()) << "no other folder is created";
              const auto text = settingsFileIn (root).loadFileAsString();
              EXPECT_EQ (text, defaultFileText (root));
              EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TESPLG_1416842354_Plugin_Settings "));
              // containsAnyOf finds any lone \r or \n left once every \r\n pair is removed.
              EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line ends in \\r\\n";
          } },
        { "version 2 upgraded",
          [] (auto& root) { return settingsText ({ { "settingsVersion", "2" }, { "savedWidth", "1234" }, { "guiSizeSaved", "1" },
                                                   { "newsfeedDisabled", "true" }, { "presetsPath", root.getFullPathName() + "/P/" } }); },
          [] (auto& s, auto& root, auto&) {
              // fileSettingsVersion keeps the version that was read, while the file is rewritten
              // at 3.
              EXPECT_EQ (s.fileSettingsVersion, 2);
              EXPECT_EQ (s.savedWidth, 1234);
              EXPECT_TRUE (s.guiSizeSaved);
              // "true" is read as set, and the rewrite stores it as "1".
              EXPECT_TRUE (s.newsfeedDisabled);
              const auto written = juce::parseXML (settingsFileIn (root));
              ASSERT_NE (written, nullptr);
              EXPECT_EQ (written->getStringAttribute ("settingsVersion"), "3");
              EXPECT_EQ (written->getStringAttribute ("savedWidth"), "1234");
              EXPECT_EQ (written->getStringAttribute ("newsfeedDisabled"), "1");
              EXPECT_EQ (written->getStringAttribute ("presetsPath"), root.getFullPathName() + "/P/");
          } },
        { "another product's file",
          [] (auto&) { return settingsText ({ { "settingsVersion", "2" }, { "savedWidth", "1234" } }, QX_PluginSettings::rootTag(), "Otherine"); },
          [] (auto& s, auto& root, auto& before) {
              expectDefaults (s, root);
              // A file that names another product is neither read nor rewritten.
              EXPECT_EQ (settingsFileIn (root).loadFileAsString(), before);
          } },
        { "older format replaced",
          [] (auto&) { return settingsText ({ { "savedWidth", "1234" } }, QX_PluginSettings::olderRootTag()); },
          [] (auto& s, auto& root, auto&) {
              expectDefaults (s, root);
              // A file with the older root tag also gives defaults, but unlike the cases that keep
              // the file, it is replaced by a default file while loading.
              EXPECT_EQ (settingsFileIn (root).loadFileAsString(), defaultFileText (root));
          } },
        { "unparsable file",
          [] (auto&) { return juce::String ("<TESPLG_1416842354_Plugin_Settings pluginName=\"Lustrine\" savedWidth=\"1"); },
          [] (auto& s, auto& root, auto& before) {
              expectDefaults (s, root);
              // The cut-off text fails to parse, so defaults are used and the file stays byte for
              // byte.
              EXPECT_EQ (settingsFileIn (root).loadFileAsString(), before);
          } },
        { "any other root",
          [] (auto&) { return settingsText ({ { "savedWidth", "1234" } }, "Plugin_Settings"); },
          [] (auto& s, auto& root, auto& before) {
              expectDefaults (s, root);
              EXPECT_EQ (settingsFileIn (root).loadFileAsString(), before);
          } },
        { "newsfeed source",
          [] (auto&) { return settingsText ({ { "settingsVersion", "3" }, { "newsfeedEndpoint", "http://127.0.0.1:8080/feed" },
                                              { "newsfeedCredential", "reader:s3cret \"&<" } }); },
          [] (auto& s, auto& root, auto&) {
              EXPECT_EQ (s.newsfeedEndpoint, "http://127.0.0.1:8080/feed");
              EXPECT_EQ (s.newsfeedCredential, "reader:s3cret \"&<");

              // Saving and loading again must give back the endpoint and credential exactly,
              // including the quote, ampersand and angle bracket.
              s.saveSettings();
              QX_PluginSettings again (root);
              again.loadSettings();
              EXPECT_EQ (again.newsfeedEndpoint, s.newsfeedEndpoint);
              EXPECT_EQ (again.newsfeedCredential, s.newsfeedCredential);

              const auto written = juce::parseXML (settingsFileIn (root));
              ASSERT_NE (written, nullptr);
              const int count = written->getNumAttributes();
              ASSERT_GE (count, 2);
              EXPECT_EQ (written->getAttributeName (count - 2), "newsfeedEndpoint") << "written after the older attributes";
              EXPECT_EQ (written->getAttributeName (count - 1), "newsfeedCredential");
          } },
        { "missing and odd attributes",
          [] (auto&) { return settingsText ({ { "settingsVersion", "3" }, { "savedWidth", "wide" }, { "presetsPath", "relative/" },
                                              { "samplesPath", "" }, { "guiSizeSaved", "no" } }); },
          [] (auto& s, auto& root, auto& before) {
              // Unlike the processor's state, where a size with no number keeps the current one, a
              // settings size with no number becomes 0.
              EXPECT_EQ (s.savedWidth, 0) << "a non-numeric size reads as 0";
              EXPECT_EQ (s.savedHeight, 540);
              // Both a relative path and an empty one fall back to their defaults.
              EXPECT_EQ (s.presetsPath, tree (root, "Presets/Lustrine/")) << "a relative path counts as missing";
              EXPECT_EQ (s.samplesPath, tree (root, "Samples/Lustrine/"));
              EXPECT_FALSE (s.guiSizeSaved);
              EXPECT_EQ (s.newsfeedEndpoint, "https://news.tessaril.com/v1/feed") << "files from before the newsfeed source";
              EXPECT_EQ (s.newsfeedCredential, "");
              // A version 3 file is only read, so the odd values stay in it.
              EXPECT_EQ (settingsFileIn (root).loadFileAsString(), before) << "a current file is not rewritten";
          } },
        { "custom settings",
          [customList] (auto&) { return settingsText ({ { "settingsVersion", "3" } }).replace ("/>", ">" + customList + "</TESPLG_1416842354_Plugin_Settings>"); },
          [] (auto& s, auto& root, auto&) {
              ASSERT_EQ (s.customSettings.size(), 3u) << "only the first list counts";
              const struct { const char* name; double value; } expected[] = { { "a", 1.5 }, { "b", 2.0 }, { "c", 0.12345678901234567 } };
              for (int i = 0; i < 3; ++i)
              {
                  EXPECT_EQ (s.customSettings[(size_t) i].name, expected[i].name);
                  EXPECT_EQ (s.customSettings[(size_t) i].value, expected[i].value);
                  // index records each entry's position in the first list, from 0 to 2.
                  EXPECT_EQ (s.customSettings[(size_t) i].index, i);
              }

              s.saveSettings();
              const auto written = juce::parseXML (settingsFileIn (root));
              ASSERT_NE (written, nullptr);
              // Only the first list is written back, as the single child.
              ASSERT_EQ (written->getNumChildElements(), 1);
              const auto* list = written->getChildByName ("CUSTOM_SETTINGS");
              ASSERT_NE (list, nullptr);
              ASSERT_EQ (list->getNumAttributes(), 3);
              for (int i = 0; i < 3; ++i)
              {
                  EXPECT_EQ (list->getAttributeName (i), expected[i].name);
                  EXPECT_EQ (list->getAttributeValue (i).getDoubleValue(), expected[i].value) << "values survive unchanged";
              }
              // Values are written in their shortest form: 1.5 as "1.5" and 2.0 as "2".
              EXPECT_EQ (list->getAttributeValue (0), "1.5");
              EXPECT_EQ (list->getAttributeValue (1), "2");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto root = makeScratchFolder();
        juce::String before;
        if (c.before != nullptr)
        {
            // The starting text is written to disk and handed to the check, which compares the
            // file with it to see that it was left untouched.
            before = c.before (root);
            settingsFileIn (root).getParentDirectory().createDirectory();
            settingsFileIn (root).replaceWithText (before);
        }

        QX_PluginSettings settings (root);
        settings.loadSettings();
        c.check (settings, root, before);
    }
}

TEST (Settings, ChangedSettingsFolderIsWrittenAndWhatWasSavedIsReadAtTheNextStart)
{
    const auto root = makeScratchFolder();
    // Elsewhere exists before saving; a settings folder that does not exist is not written, as
    // FailedWritesLeaveThePreviousFile shows.
    const auto elsewhere = root.getChildFile ("Elsewhere");
    elsewhere.createDirectory();

    QX_PluginSettings first (root);
    first.loadSettings();
    first.settingsPath = elsewhere.getFullPathName() + "/";
    first.savedWidth = 1500;
    first.newsfeedDisabled = true;
    EXPECT_TRUE (first.saveSettings().written);

    // The new folder gets the file, and the default folder's file, the one read at a start, the
    // same content.
    const auto moved = elsewhere.getChildFile ("Lustrine.tss").loadFileAsString();
    EXPECT_EQ (settingsFileIn (root).loadFileAsString(), moved);
    const auto parsed = juce::parseXML (moved);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getIntAttribute ("savedWidth"), 1500);

    // A new instance reads the default file, which now points settingsPath at Elsewhere.
    QX_PluginSettings next (root);
    next.loadSettings();
    EXPECT_EQ (next.savedWidth, 1500);
    EXPECT_TRUE (next.newsfeedDisabled);
    EXPECT_EQ (next.settingsPath, elsewhere.getFullPathName() + "/");
}

TEST (Settings, FailedWritesLeaveThePreviousFile)
{
    const auto folder = makeScratchFolder();
    const auto target = folder.getChildFile ("Lustrine.tss");
    target.replaceWithText ("previous");

    // Interrupted half way, as by a full disk.
    EXPECT_FALSE (tessaril::QX_SafeFileWriter::write (target, [] (juce::OutputStream& out) {
        out << "<TESPLG_1416842354_Plugin_Settings pluginName=\"Lust";
        return false;
    }));
    EXPECT_EQ (target.loadFileAsString(), "previous");
    // The first count skips hidden files and the second includes them, so a leftover hidden file
    // would show up in the second.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no partial file is left";

    // A settings folder that does not exist: nothing is written, nothing is reported.
    QX_PluginSettings settings (folder);
    settings.loadSettings();
    settings.settingsPath = folder.getChildFile ("missing").getFullPathName() + "/";
    settings.saveSettings();
    EXPECT_FALSE (folder.getChildFile ("missing").exists());

    // A complete write replaces the file.
    EXPECT_TRUE (tessaril::QX_SafeFileWriter::write (target, [] (juce::OutputStream& out) { return out.writeText ("next", false, false, nullptr); }));
    EXPECT_EQ (target.loadFileAsString(), "next");
}

namespace
{
using Outcome = tessaril::QX_SafeFileWriter::Outcome;

struct stat statOf (const juce::File& file)
{
    // ::stat follows links, so for a link this gives the metadata of the file it reaches. EXPECT
    // rather than ASSERT lets the test go on with a zeroed struct.
    struct stat info {};
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info;
}

void makeLink (const juce::File& linkFile, const juce::String& pointsAt)
{
    // The false argument means an existing entry at linkFile is not overwritten. The target text
    // is stored as given, so a relative target resolves from the link's folder.
    ASSERT_TRUE (juce::File::createSymbolicLink (linkFile, pointsAt, false)) << linkFile.getFullPathName();
}

// Puts exactly this text into the file in place (an empty text too).
void putText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    // A FileOutputStream opens positioned at the file's end, so it is moved to 0 and truncated
    // before writing. Writing in place keeps an existing file's mode.
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    out.setPosition (0);
    out.truncate();
    out.writeText (text, false, false, nullptr);
}

juce::File writtenFile (const juce::File& dir, const char* name, const char* text, int mode)
{
    const auto file = dir.getChildFile (name);
    putText (file, text);
    ::chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode);
    return file;
}

// Every file and link below dir, hidden ones too, by their paths relative to dir.
juce::StringArray everythingIn (const juce::File& dir)
{
    juce::StringArray names;
    // The listing is recursive and has no ignoreHiddenFiles, so a hidden temporary file anywhere
    // below dir is listed.
    for (const auto& entry : juce::RangedDirectoryIterator (dir, true, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getRelativePathFrom (dir));
    // sort (false) is case-sensitive, so the before and after lists compare in a fixed order.
    names.sort (false);
    return names;
}
} // namespace

TEST (Settings, AtomicWritesKeepLinksPermissionsAndReadOnlyFiles)
{
    // Each case prepares dir and returns the path to write "new" to.
    const struct
    {
        const char* name;
        std::function<juce::File (const juce::File& dir)> prepare;
        // The outcome is written, readOnly or failed, exactly as writeFile must return it.
        Outcome outcome;
        const char* realFile;    // the file that holds the content afterwards, relative to dir
        const char* realContent; // its content afterwards
    } cases[] = {
        { "plain file", [] (auto& dir) { return writtenFile (dir, "s.tss", "old", 0640); },
          Outcome::written, "s.tss", "new" },
        { "new file", [] (auto& dir) { return dir.getChildFile ("s.tss"); },
          Outcome::written, "s.tss", "new" },
        { "relative link to another folder",
          [] (auto& dir) { writtenFile (dir, "real/s.tss", "old", 0600);
                           dir.getChildFile ("links").createDirectory();
                           // The link text is relative to links/, so it reaches real/s.tss only
                           // when resolved from the link's own folder.
                           makeLink (dir.getChildFile ("links/s.tss"), "../real/s.tss");
                           return dir.getChildFile ("links/s.tss"); },
          Outcome::written, "real/s.tss", "new" },
        { "chain of links, one absolute",
          [] (auto& dir) { writtenFile (dir, "real.tss", "old", 0604);
                           makeLink (dir.getChildFile ("b.tss"), dir.getChildFile ("real.tss").getFullPathName());
                           // a.tss points at b.tss by a relative name, and b.tss points at
                           // real.tss by an absolute one.
                           makeLink (dir.getChildFile ("a.tss"), "b.tss");
                           return dir.getChildFile ("a.tss"); },
          Outcome::written, "real.tss", "new" },
        { "dangling link", [] (auto& dir) { makeLink (dir.getChildFile ("a.tss"), "real.tss"); return dir.getChildFile ("a.tss"); },
          Outcome::written, "real.tss", "new" },
        { "read-only file", [] (auto& dir) { return writtenFile (dir, "s.tss", "old", 0444); },
          Outcome::readOnly, "s.tss", "old" },
        { "link to a read-only file",
          [] (auto& dir) { writtenFile (dir, "real.tss", "old", 0400); makeLink (dir.getChildFile ("a.tss"), "real.tss");
                           return dir.getChildFile ("a.tss"); },
          Outcome::readOnly, "real.tss", "old" },
        { "loop of links",
          [] (auto& dir) { makeLink (dir.getChildFile ("a.tss"), "b.tss"); makeLink (dir.getChildFile ("b.tss"), "a.tss");
                           return dir.getChildFile ("a.tss"); },
          Outcome::failed, nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto dir = makeScratchFolder();
        const auto target = c.prepare (dir);
        // This is an empty File for the loop case, where no real file exists before or after.
        const auto real = c.realFile != nullptr ? dir.getChildFile (c.realFile) : juce::File();

        // What must survive the write: every link as it was, and the replaced file's metadata
        // (root gives it away first, to see the owner kept too).
        juce::StringArray linksBefore;
        for (const auto& name : everythingIn (dir))
            if (dir.getChildFile (name).isSymbolicLink())
                linksBefore.add (name + " -> " + dir.getChildFile (name).getNativeLinkedTarget());
        // replacing is false for the new-file and dangling-link cases, where the write creates the
        // real file.
        const bool replacing = real.existsAsFile();
        if (replacing && ::geteuid() == 0)
        {
            ASSERT_EQ (::chown (real.getFullPathName().toRawUTF8(), 4321, 4322), 0);
        }
        struct stat before {};
        if (replacing)
            before = statOf (real);
        const auto entriesBefore = everythingIn (dir);

        EXPECT_EQ (tessaril::QX_SafeFileWriter::writeFile (target, [] (juce::OutputStream& out) {
            return out.writeText ("new", false, false, nullptr);
        }), c.outcome);

        if (real != juce::File())
        {
            EXPECT_EQ (real.loadFileAsString(), c.realContent);
        }

        juce::StringArray linksAfter;
        for (const auto& name : everythingIn (dir))
            if (dir.getChildFile (name).isSymbolicLink())
                linksAfter.add (name + " -> " + dir.getChildFile (name).getNativeLinkedTarget());
        EXPECT_EQ (linksAfter, linksBefore) << "links stay links to the same place";

        auto expectedEntries = entriesBefore;
        if (real != juce::File() && ! replacing)
            expectedEntries.addIfNotAlreadyThere (c.realFile);
        expectedEntries.sort (false);
        EXPECT_EQ (everythingIn (dir), expectedEntries) << "no partial file is left, nothing else appears";

        if (replacing)
        {
            const auto after = statOf (real);
            // st_mode includes the file type bits, so this also checks that the real file is still
            // a regular file.
            EXPECT_EQ (after.st_mode, before.st_mode);
            EXPECT_EQ (after.st_uid, before.st_uid);
            EXPECT_EQ (after.st_gid, before.st_gid);
        }
    }
}

TEST (Settings, ReadOnlySettingsFileIsLeftAndNamed)
{
    const auto root = makeScratchFolder();
    QX_PluginSettings settings (root);
    settings.loadSettings();
    const auto file = settingsFileIn (root);
    const auto before = file.loadFileAsString();
    // The mask check below confirms that no write bit is left for owner, group or others.
    ASSERT_TRUE (file.setReadOnly (true));

    settings.savedWidth = 1234;
    const auto result = settings.saveSettings();
    EXPECT_FALSE (result.written);
    // The result names the file that was left alone.
    EXPECT_EQ (result.readOnlyFile, file);
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (statOf (file).st_mode & 0222, 0u);

    ASSERT_TRUE (file.setReadOnly (false));
    const auto again = settings.saveSettings();
    EXPECT_TRUE (again.written);
    EXPECT_EQ (again.readOnlyFile, juce::File());
    EXPECT_TRUE (file.loadFileAsString().contains ("savedWidth=\"1234\""));
}

TEST (Settings, UnreadableFileIsKeptBeforeAnythingReplacesIt)
{
    const juce::String current = settingsText ({ { "settingsVersion", "3" }, { "newsfeedDisabled", "1" } });
    const struct { const char* name; juce::String text; } cases[] = {
        { "cut short", current.dropLastCharacters (10) },
        { "empty", {} },
        { "with a DOCTYPE", current.replace ("<TESPLG", "<!DOCTYPE x>\r\n<TESPLG") },
        { "another product's", settingsText ({ { "settingsVersion", "3" } }, QX_PluginSettings::rootTag(), "Otherine") },
        { "another root", settingsText ({ { "newsfeedDisabled", "1" } }, "Plugin_Settings") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto root = makeScratchFolder();
        const auto file = settingsFileIn (root);
        putText (file, c.text);

        QX_PluginSettings settings (root);
        settings.loadSettings();
        EXPECT_FALSE (settings.newsfeedDisabled) << "what cannot be read gives the defaults";
        EXPECT_EQ (file.loadFileAsString(), c.text) << "and loading leaves it alone";

        // Each save over a file that cannot be read keeps it first, under a name of its own.
        const juce::String second = c.text + " again";
        // The second pass puts a different text in place, so the numbered copy can be told apart
        // from the first.
        for (const auto& [text, copyName] : { std::pair (c.text, "Lustrine.tss.damaged"), std::pair (second, "Lustrine.tss.damaged (2)") })
        {
            putText (file, text);
            EXPECT_TRUE (settings.saveSettings().written);
            EXPECT_TRUE (QX_PluginSettings::isReadableSettingsFile (file));
            EXPECT_EQ (file.getSiblingFile (copyName).loadFileAsString(), text);
        }
        EXPECT_EQ (file.getSiblingFile ("Lustrine.tss.damaged").loadFileAsString(), c.text) << "an earlier copy stays";

        // A readable file is simply replaced.
        EXPECT_TRUE (settings.saveSettings().written);
        // This counts the settings file plus the two copies, so saving over a readable file makes
        // no further copy.
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 3);
    }
}
