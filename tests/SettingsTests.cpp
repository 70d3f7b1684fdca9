#include "TestHelpers.h"

#include "shared/files/QX_SafeFileWriter.h"

#include <gtest/gtest.h>

#include <functional>

using tessaril::QX_PluginSettings;
using namespace testing_helpers;

namespace
{
juce::File settingsFileIn (const juce::File& root)
{
    return root.getChildFile ("Tessaril/Settings/Lustrine.tss");
}

juce::String tree (const juce::File& root, const char* rest)
{
    return root.getFullPathName() + "/Tessaril/" + rest;
}

// A settings document of this product with the given attributes after pluginName.
juce::String settingsText (std::initializer_list<std::pair<const char*, juce::String>> attributes,
                           const juce::String& tag = QX_PluginSettings::rootTag(),
                           const juce::String& pluginName = "Lustrine")
{
    juce::XmlElement root (tag);
    root.setAttribute ("pluginName", pluginName);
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
    const juce::String customList = "<CUSTOM_SETTINGS a=\"1.5\" b=\"2\" c=\"0.12345678901234567\"/><CUSTOM_SETTINGS x=\"9\"/>";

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
              EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line ends in \\r\\n";
          } },
        { "version 2 upgraded",
          [] (auto& root) { return settingsText ({ { "settingsVersion", "2" }, { "savedWidth", "1234" }, { "guiSizeSaved", "1" },
                                                   { "newsfeedDisabled", "true" }, { "presetsPath", root.getFullPathName() + "/P/" } }); },
          [] (auto& s, auto& root, auto&) {
              EXPECT_EQ (s.fileSettingsVersion, 2);
              EXPECT_EQ (s.savedWidth, 1234);
              EXPECT_TRUE (s.guiSizeSaved);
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
              EXPECT_EQ (settingsFileIn (root).loadFileAsString(), before);
          } },
        { "older format replaced",
          [] (auto&) { return settingsText ({ { "savedWidth", "1234" } }, QX_PluginSettings::olderRootTag()); },
          [] (auto& s, auto& root, auto&) {
              expectDefaults (s, root);
              EXPECT_EQ (settingsFileIn (root).loadFileAsString(), defaultFileText (root));
          } },
        { "unparsable file",
          [] (auto&) { return juce::String ("<TESPLG_1416842354_Plugin_Settings pluginName=\"Lustrine\" savedWidth=\"1"); },
          [] (auto& s, auto& root, auto& before) {
              expectDefaults (s, root);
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
              EXPECT_EQ (s.savedWidth, 0) << "a non-numeric size reads as 0";
              EXPECT_EQ (s.savedHeight, 540);
              EXPECT_EQ (s.presetsPath, tree (root, "Presets/Lustrine/")) << "a relative path counts as missing";
              EXPECT_EQ (s.samplesPath, tree (root, "Samples/Lustrine/"));
              EXPECT_FALSE (s.guiSizeSaved);
              EXPECT_EQ (s.newsfeedEndpoint, "https://news.tessaril.com/v1/feed") << "files from before the newsfeed source";
              EXPECT_EQ (s.newsfeedCredential, "");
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
                  EXPECT_EQ (s.customSettings[(size_t) i].index, i);
              }

              s.saveSettings();
              const auto written = juce::parseXML (settingsFileIn (root));
              ASSERT_NE (written, nullptr);
              ASSERT_EQ (written->getNumChildElements(), 1);
              const auto* list = written->getChildByName ("CUSTOM_SETTINGS");
              ASSERT_NE (list, nullptr);
              ASSERT_EQ (list->getNumAttributes(), 3);
              for (int i = 0; i < 3; ++i)
              {
                  EXPECT_EQ (list->getAttributeName (i), expected[i].name);
                  EXPECT_EQ (list->getAttributeValue (i).getDoubleValue(), expected[i].value) << "values survive unchanged";
              }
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
            before = c.before (root);
            settingsFileIn (root).getParentDirectory().createDirectory();
            settingsFileIn (root).replaceWithText (before);
        }

        QX_PluginSettings settings (root);
        settings.loadSettings();
        c.check (settings, root, before);
    }
}

TEST (Settings, ChangedSettingsFolderIsWrittenButTheDefaultOneIsRead)
{
    const auto root = makeScratchFolder();
    const auto elsewhere = root.getChildFile ("Elsewhere");
    elsewhere.createDirectory();

    QX_PluginSettings first (root);
    first.loadSettings();
    const auto defaultFile = settingsFileIn (root).loadFileAsString();

    first.settingsPath = elsewhere.getFullPathName() + "/";
    first.savedWidth = 1500;
    first.saveSettings();

    const auto moved = juce::parseXML (elsewhere.getChildFile ("Lustrine.tss"));
    ASSERT_NE (moved, nullptr);
    EXPECT_EQ (moved->getIntAttribute ("savedWidth"), 1500);
    EXPECT_EQ (settingsFileIn (root).loadFileAsString(), defaultFile);

    QX_PluginSettings next (root);
    next.loadSettings();
    EXPECT_EQ (next.savedWidth, 960);
    EXPECT_EQ (next.settingsPath, tree (root, "Settings/"));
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
