#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace tessaril
{
// One named number of the settings file's free list; nothing in this product adds any, but the
// list is read and written back unchanged.
struct CustomSetting
{
    juce::String name;
    double value = 0.0;
    int32_t index = 0; // position in the file's CUSTOM_SETTINGS element
};

// The per-product settings file and the maker's folder tree (settings, presets, samples, impulse
// responses, MIDI maps) under one root folder. All paths are full paths ending in "/".
class QX_PluginSettings
{
public:
    // rootFolderToUse is the base of the tree; the plug-in passes platformRootFolder(), tests a
    // scratch folder.
    explicit QX_PluginSettings (const juce::File& rootFolderToUse);

    // The shared documents folder of all users where this user may create the maker's folder in
    // it, otherwise the user's own documents folder. On Linux the shared folder is "/opt", which
    // ordinary users cannot write, so settings and presets would silently never be saved there.
    // An absolute folder in the environment variable named by documentsRootVariable takes the
    // place of both, so that a test run or a sandboxed host keeps the tree where it wants it.
    static juce::File platformRootFolder();
    static const char* const documentsRootVariable;

    // "off" in the environment variable named by newsfeedVariable keeps the newsfeed from starting,
    // as the "Disable Newsfeed" option does, without touching the file: builds, tests and tools
    // that create an instance set it so that no instance of theirs goes out to the network.
    static bool newsfeedSwitchedOffByEnvironment();
    static const char* const newsfeedVariable;

    // Builds the folder tree, creates the settings and MIDI-map folders, then reads the settings
    // file, upgrading or replacing it when it is old; a missing file is written with defaults.
    void loadSettings();

    // What saveSettings did. A settings file the user made read-only is left unchanged and named
    // here, so that the settings window can say so; other failures leave the old file intact.
    struct SaveResult
    {
        bool written = false;     // every file was written
        juce::File readOnlyFile;  // a file that was not changed because it is read-only, if any
    };

    // Writes the file into the current settings folder and, when that is another folder, into the
    // default one too, which is the one read at the next start. An existing file that does not
    // read as this product's settings (damaged, or someone else's) is kept beside itself as
    // "<name>.damaged" (or "<name>.damaged (2)" ...) before it is replaced.
    SaveResult saveSettings() const;

    // True for a file that parses as a settings document of this product.
    static bool isReadableSettingsFile (const juce::File& file);
    static bool isOwnSettingsDocument (const juce::XmlElement& root);
    static const char* const keptCopySuffix;

    static const juce::String productName;
    static const juce::String makerFolderName;
    static const juce::String defaultNewsfeedEndpoint;
    static juce::String rootTag();
    static juce::String olderRootTag();

    juce::String rootFolder;
    juce::String defaultSettingsPath, settingsPath;
    juce::String defaultPresetsPath, presetsPath;
    juce::String defaultSamplesPath, samplesPath;
    juce::String defaultIrFilesPath, irFilesPath;
    juce::String defaultMidiMapsPath, midiMapsPath;
    juce::String presetsRootPath;

    const int32_t currentSettingsVersion = 3;
    int32_t fileSettingsVersion = 0;
    int32_t savedWidth = 960;
    int32_t savedHeight = 540;
    const juce::String settingsFileName;
    bool presetsDirty = false;
    bool newsfeedDisabled = false;
    bool guiSizeSaved = false;
    bool usingLegacyParameters = false;
    // Where the newsfeed comes from and the credential it is fetched with. Both are the file's: no
    // credential is compiled into the program, and the address only as a plain default.
    juce::String newsfeedEndpoint = defaultNewsfeedEndpoint;
    juce::String newsfeedCredential;
    std::vector<CustomSetting> customSettings;

private:
    enum class FileOutcome
    {
        done, olderFormatRemoved
    };

    void buildFolderTree();
    void createFolders() const;
    FileOutcome readSettingsFile (const juce::File& file);
    void readAttributes (const juce::XmlElement& root);
    void readCustomSettings (const juce::XmlElement& root);
    juce::String readPath (const juce::XmlElement& root, const char* attribute, const juce::String& fallback) const;

    const juce::File rootLocation;
};
} // namespace tessaril
