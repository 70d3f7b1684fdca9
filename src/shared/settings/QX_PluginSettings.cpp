/*
 * Loads and saves the product's settings file, an XML document whose root tag is built from the
 * plug-in's four-character code, and lays out the folder tree under one root folder. loadSettings
 * rebuilds every path from the root and creates the settings and MIDI-map folders. It then reads
 * the file from the default settings folder and writes it back when it is missing or older.
 * readAttributes replaces the defaults only for a document that carries both this product's tag
 * and its name. saveSettings writes one document to the chosen settings folder and also to the
 * default one, and reports a read-only target to the caller.
 */
#include "shared/settings/QX_PluginSettings.h"

#include "shared/files/QX_SafeFileWriter.h"
#include "shared/files/QX_SafeXmlReader.h"

#include <charconv>

namespace tessaril
{
namespace
{
// Packs the four characters big-endian, the first in the top byte. Each goes through unsigned char
// first, so a byte above 127 is not sign-extended into the higher bits.
constexpr uint32_t fourCharCode (const char (&code)[5]) noexcept
{
    return ((uint32_t) (unsigned char) code[0] << 24) | ((uint32_t) (unsigned char) code[1] << 16)
         | ((uint32_t) (unsigned char) code[2] << 8) | (uint32_t) (unsigned char) code[3];
}

// The plug-in's four-character code; its decimal form names the settings file's root element.
constexpr uint32_t pluginCode = fourCharCode ("TsLr");
// rootTag() is therefore "TESPLG_1416842354_Plugin_Settings" and olderRootTag() the same text
// without the prefix. Files written under any other number would match neither tag and be ignored.
static_assert (pluginCode == 1416842354u, "the root tag depends on this number");

const char* const customSettingsTag = "CUSTOM_SETTINGS";

// The shortest text that reads back as exactly the same number: "1.5", "2", and all seventeen
// digits where a value needs them (JUCE's own conversions keep six or sixteen).
juce::String exactNumberText (double value)
{
    char buffer[32];
    // Without a precision argument std::to_chars gives the shortest round-trip form. 32 bytes hold
    // the longest double text, such as "-1.2345678901234567e-308" at 24 characters.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

juce::String folderPath (const juce::String& root, const juce::String& branch, const juce::String& leaf = {})
{
    // Example: root "/Users/Shared", branch "Presets", leaf the product name gives
    // "/Users/Shared/<maker>/Presets/<product>/". With no leaf it ends at "Presets/".
    auto path = root + "/" + QX_PluginSettings::makerFolderName + "/" + branch + "/";
    return leaf.isEmpty() ? path : path + leaf + "/";
}
} // namespace

const juce::String QX_PluginSettings::productName = "Lustrine";
const juce::String QX_PluginSettings::makerFolderName = "Tessaril";
const juce::String QX_PluginSettings::defaultNewsfeedEndpoint = "https://news.tessaril.com/v1/feed";

juce::String QX_PluginSettings::rootTag()      { return "TESPLG_" + olderRootTag(); }
juce::String QX_PluginSettings::olderRootTag() { return juce::String (pluginCode) + "_Plugin_Settings"; }

QX_PluginSettings::QX_PluginSettings (const juce::File& rootFolderToUse)
    : settingsFileName (productName + ".tss"),
      rootLocation (rootFolderToUse)
{
}

const char* const QX_PluginSettings::documentsRootVariable = "LUSTRINE_DOCUMENTS_ROOT";

juce::File QX_PluginSettings::platformRootFolder()
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable (documentsRootVariable, {});
    // Only an absolute value counts. An unset variable reads as the empty default, which is not
    // absolute, so the platform folder is used.
    if (juce::File::isAbsolutePath (chosen))
        return juce::File (chosen);

    const auto shared = juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);

   #if JUCE_MAC
    return shared;
   #else
    const auto maker = shared.getChildFile (makerFolderName);
    // When the maker's folder already exists, its own write access decides. Otherwise the shared
    // folder must exist and be writable for the maker's folder to be created in it.
    const bool usable = maker.isDirectory() ? maker.hasWriteAccess()
                                            : (shared.isDirectory() && shared.hasWriteAccess());
    return usable ? shared : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
   #endif
}

const char* const QX_PluginSettings::newsfeedVariable = "LUSTRINE_NEWSFEED";

bool QX_PluginSettings::newsfeedSwitchedOffByEnvironment()
{
    // Surrounding spaces and case are ignored, so "  Off " switches the feed off, while "0" or
    // "no" does not.
    return juce::SystemStats::getEnvironmentVariable (newsfeedVariable, {}).trim().equalsIgnoreCase ("off");
}

//==============================================================================
void QX_PluginSettings::loadSettings()
{
    // The second round runs only after an older-format file was deleted, and then finds no file.
    for (int round = 0; round < 2; ++round)
    {
        buildFolderTree();
        createFolders();

        // Always the default folder, whatever the file says settingsPath is.
        const juce::File file (defaultSettingsPath + settingsFileName);

        // A missing file is written with the defaults, and the early return skips the version
        // check below.
        if (! file.existsAsFile())
        {
            saveSettings();
            return;
        }

        // Only a deleted older-format file starts a second round. That round rebuilds the
        // defaults, finds no file and saves them.
        if (readSettingsFile (file) != FileOutcome::olderFormatRemoved)
            break;
    }

    // fileSettingsVersion stays at currentSettingsVersion unless readAttributes ran. So only this
    // product's file with a lower or absent settingsVersion is rewritten here; a damaged file or
    // another product's is left as it is.
    if (fileSettingsVersion < currentSettingsVersion)
        saveSettings();
}

void QX_PluginSettings::buildFolderTree()
{
    // rootFolder has no trailing slash; folderPath adds every separator.
    rootFolder = rootLocation.getFullPathName();

    defaultSettingsPath = folderPath (rootFolder, "Settings");
    defaultPresetsPath = folderPath (rootFolder, "Presets", productName);
    presetsRootPath = folderPath (rootFolder, "Presets");
    defaultSamplesPath = folderPath (rootFolder, "Samples", productName);
    defaultIrFilesPath = folderPath (rootFolder, "IRs", productName);
    defaultMidiMapsPath = folderPath (rootFolder, "MIDI", productName);

    // The current paths are reset to the defaults on each load, so a file that is not read leaves
    // no earlier values behind.
    settingsPath = defaultSettingsPath;
    presetsPath = defaultPresetsPath;
    samplesPath = defaultSamplesPath;
    irFilesPath = defaultIrFilesPath;
    midiMapsPath = defaultMidiMapsPath;

    // Assumed current until a file says otherwise, so a file that is missing, unparsable or
    // another product's does not trigger the upgrade save in loadSettings.
    fileSettingsVersion = currentSettingsVersion;
}

void QX_PluginSettings::createFolders() const
{
    // This runs right after buildFolderTree, so these are the default folders; a settings folder
    // named in the file is not created here.
    for (const auto& path : { settingsPath, midiMapsPath })
    {
        const juce::File folder (path);
        if (! folder.isDirectory())
            folder.createDirectory(); // failures show up later as a failed write, which is silent
    }
}

QX_PluginSettings::FileOutcome QX_PluginSettings::readSettingsFile (const juce::File& file)
{
    const auto root = QX_SafeXmlReader::parseFile (file);

    // A file that does not parse is left alone; the defaults stay.
    if (root == nullptr)
        return FileOutcome::done;

    // A matching tag alone is not enough. The pluginName attribute must match as well, or nothing
    // is read.
    if (root->getTagName() == rootTag())
    {
        // Another product's file is neither read nor rewritten.
        if (isOwnSettingsDocument (*root))
            readAttributes (*root);
        return FileOutcome::done;
    }

    // deleteFile() runs only for the older tag. If deleting fails the file stays, the defaults are
    // kept and nothing is saved.
    if (root->getTagName() == olderRootTag() && file.deleteFile())
        return FileOutcome::olderFormatRemoved;

    return FileOutcome::done;
}

void QX_PluginSettings::readAttributes (const juce::XmlElement& root)
{
    // A missing attribute reads as 0, lower than the current version, so loadSettings rewrites the
    // file.
    fileSettingsVersion = root.getIntAttribute ("settingsVersion", 0);

    presetsPath = readPath (root, "presetsPath", defaultPresetsPath);
    samplesPath = readPath (root, "samplesPath", defaultSamplesPath);
    settingsPath = readPath (root, "settingsPath", defaultSettingsPath);
    irFilesPath = readPath (root, "irFilesPath", defaultIrFilesPath);
    midiMapsPath = readPath (root, "midiMapsPath", defaultMidiMapsPath);

    newsfeedDisabled = root.getBoolAttribute ("newsfeedDisabled", false);
    usingLegacyParameters = root.getBoolAttribute ("usingLegacyParameters", false);
    guiSizeSaved = root.getBoolAttribute ("guiSizeSaved", false);
    // The fallbacks equal the members' initial values, so a file without these attributes restores
    // the default window size.
    savedWidth = root.getIntAttribute ("savedWidth", 960);
    savedHeight = root.getIntAttribute ("savedHeight", 540);
    newsfeedEndpoint = root.getStringAttribute ("newsfeedEndpoint", defaultNewsfeedEndpoint);
    newsfeedCredential = root.getStringAttribute ("newsfeedCredential", {});

    readCustomSettings (root);
}

// A path that is empty or relative would be resolved against whatever the host's working folder
// happens to be, so it counts as missing.
juce::String QX_PluginSettings::readPath (const juce::XmlElement& root, const char* attribute, const juce::String& fallback) const
{
    const auto path = root.getStringAttribute (attribute, fallback);
    // Example: "Presets/" or "" yields the fallback, while "/data/Presets/" is kept.
    return juce::File::isAbsolutePath (path) ? path : fallback;
}

void QX_PluginSettings::readCustomSettings (const juce::XmlElement& root)
{
    // Cleared first, so a file without the element leaves the list empty rather than keeping
    // entries from an earlier read.
    customSettings.clear();

    const auto* list = root.getChildByName (customSettingsTag);
    if (list == nullptr)
        return;

    // Each attribute of the element is one setting, and index records its position. The text is
    // parsed as a double, so "1.5" reads as 1.5.
    for (int i = 0; i < list->getNumAttributes(); ++i)
        customSettings.push_back ({ list->getAttributeName (i), list->getAttributeValue (i).getDoubleValue(), (int32_t) i });
}

//==============================================================================
QX_PluginSettings::SaveResult QX_PluginSettings::saveSettings() const
{
    juce::XmlElement root (rootTag());
    root.setAttribute ("pluginName", productName);
    root.setAttribute ("settingsVersion", "3");
    root.setAttribute ("presetsPath", presetsPath);
    root.setAttribute ("samplesPath", samplesPath);
    root.setAttribute ("settingsPath", settingsPath);
    root.setAttribute ("irFilesPath", irFilesPath);
    root.setAttribute ("midiMapsPath", midiMapsPath);
    // Booleans are written as "1" or "0", which getBoolAttribute reads back as true or false.
    root.setAttribute ("newsfeedDisabled", newsfeedDisabled ? "1" : "0");
    root.setAttribute ("usingLegacyParameters", usingLegacyParameters ? "1" : "0");
    root.setAttribute ("guiSizeSaved", guiSizeSaved ? "1" : "0");
    root.setAttribute ("savedWidth", (int) savedWidth);
    root.setAttribute ("savedHeight", (int) savedHeight);
    root.setAttribute ("newsfeedEndpoint", newsfeedEndpoint);
    root.setAttribute ("newsfeedCredential", newsfeedCredential);

    if (! customSettings.empty())
    {
        auto* list = root.createNewChildElement (customSettingsTag);
        for (const auto& entry : customSettings)
            list->setAttribute (entry.name, exactNumberText (entry.value));
    }

    // A file that cannot be read as settings may still hold what the user wrote; it is kept.
    const auto keepUnreadable = [] (const juce::File& existing) {
        // True when the existing file is this product's settings, or when a copy with
        // keptCopySuffix was made. An invalid File from keepCopy means no copy exists.
        return isReadableSettingsFile (existing) || QX_SafeFileWriter::keepCopy (existing, keptCopySuffix) != juce::File();
    };

    // Only the default folder's file is read at a start, so a save into another settings folder
    // goes there as well; otherwise everything saved with a new folder would be lost at the next
    // start, the new folder included.
    const juce::File chosen (settingsPath + settingsFileName), readAtStart (defaultSettingsPath + settingsFileName);
    juce::Array<juce::File> files { chosen };
    // Example: settingsPath "/data/S/" with the default "<root>/<maker>/Settings/" writes both
    // files. When the two are equal, only one file is written.
    if (defaultSettingsPath.isNotEmpty() && readAtStart != chosen)
        files.add (readAtStart);

    SaveResult result { true, {} };
    for (const auto& file : files)
    {
        const auto outcome = QX_SafeFileWriter::writeXmlFile (root, file, keepUnreadable);
        // Only the first read-only file is reported, even when both are read-only.
        if (outcome == QX_SafeFileWriter::Outcome::readOnly && result.readOnlyFile == juce::File())
            result.readOnlyFile = file;
        // Both files are always attempted. written turns false as soon as any write has an outcome
        // other than written.
        result.written = result.written && outcome == QX_SafeFileWriter::Outcome::written;
    }
    return result;
}

const char* const QX_PluginSettings::keptCopySuffix = ".damaged";

bool QX_PluginSettings::isReadableSettingsFile (const juce::File& file)
{
    const auto root = QX_SafeXmlReader::parseFile (file);
    return root != nullptr && isOwnSettingsDocument (*root);
}

bool QX_PluginSettings::isOwnSettingsDocument (const juce::XmlElement& root)
{
    // A document with this tag but another pluginName counts as someone else's file.
    return root.getTagName() == rootTag() && root.getStringAttribute ("pluginName") == productName;
}
} // namespace tessaril
