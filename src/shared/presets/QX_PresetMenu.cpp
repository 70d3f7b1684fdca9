#include "shared/presets/QX_PresetMenu.h"

#include <filesystem>
#include <set>
#include <string>

namespace tessaril
{
namespace
{
// Natural, case-insensitive order of full paths, folders and files mixed, on every platform
// (JUCE's own comparator is case-sensitive where file names are).
struct NaturalCaseInsensitiveOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareNatural (b.getFullPathName(), false);
    }
};

// The folder's path with every link resolved, so that each real folder has one key however it
// is reached; a folder that cannot be resolved keeps its own path.
std::string realFolderKey (const juce::File& folder)
{
    const auto path = std::filesystem::u8path (folder.getFullPathName().toStdString());
    std::error_code error;
    const auto resolved = std::filesystem::canonical (path, error);
    return error ? path.u8string() : resolved.u8string();
}
} // namespace

struct QX_PresetMenu::ScanState
{
    std::set<std::string> visited;
    int foldersScanned = 0;
};

QX_PresetMenu::QX_PresetMenu()
{
    revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };
}

void QX_PresetMenu::rescanPresets (const juce::String& folder)
{
    presetPaths.clear();
    presetNames.clear();
    presetsFolder = folder;
    nextItemId = 0;

    juce::PopupMenu unused;
    addPresetItems (unused, juce::File (presetsFolder));
    followCurrentPreset();
}

void QX_PresetMenu::addPresetItems (juce::PopupMenu& popup, const juce::File& folder)
{
    if (! juce::File::isAbsolutePath (folder.getFullPathName()))
        return;

    ScanState scan;
    addFolderItems (popup, folder, scan, 0);
}

// Item ids run 1..N depth-first over the whole tree; item id k stands for list index k - 1. A
// rescan that finds fewer presets than before overwrites the lists from the start and leaves the
// old tail in place until the next full rescan. A folder already listed (reached again through a
// link), one too deep or one beyond the scan's budget is left out, and false is returned for it.
bool QX_PresetMenu::addFolderItems (juce::PopupMenu& popup, const juce::File& folder, ScanState& scan, int depth)
{
    if (depth > maxFolderDepth || scan.foldersScanned >= maxFoldersScanned)
        return false;
    if (! scan.visited.insert (realFolderKey (folder)).second)
        return false;
    ++scan.foldersScanned;

    auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    NaturalCaseInsensitiveOrder naturalOrder;
    children.sort (naturalOrder);

    for (const auto& child : children)
    {
        if (child.isDirectory())
        {
            juce::PopupMenu folderMenu;
            if (addFolderItems (folderMenu, child, scan, depth + 1))
                popup.addSubMenu (child.getFileName(), folderMenu, true);
        }
        else if (child.hasFileExtension (presetExtension))
        {
            const auto name = child.getFileNameWithoutExtension();
            const bool ticked = currentPresetFile != juce::File() ? child == currentPresetFile
                                                                  : nextItemId == currentPresetIndex;
            popup.addItem (nextItemId + 1, name, true, ticked);

            if (nextItemId < presetNames.size())
            {
                presetNames.set (nextItemId, name);
                presetPaths.set (nextItemId, child.getFullPathName());
            }
            else
            {
                presetNames.add (name);
                presetPaths.add (child.getFullPathName());
            }
            ++nextItemId;
        }
    }
    return true;
}

// After a scan the index points at the shown preset's file again, wherever the scan found it; a
// file that is gone leaves the index where it was.
void QX_PresetMenu::followCurrentPreset()
{
    if (currentPresetFile == juce::File())
        return;

    for (int i = 0; i < juce::jmin (nextItemId, presetPaths.size()); ++i)
        if (juce::File (presetPaths[i]) == currentPresetFile)
        {
            currentPresetIndex = i;
            return;
        }
}

juce::PopupMenu QX_PresetMenu::buildPopup()
{
    nextItemId = 0;
    juce::PopupMenu popup;
    popup.setLookAndFeel (&getLookAndFeel());
    addPresetItems (popup, juce::File (presetsFolder));
    followCurrentPreset();
    popup.addSeparator();
    popup.addItem (openFolderId, "Open presets folder");
    return popup;
}

void QX_PresetMenu::showPopup()
{
    juce::WeakReference<QX_PresetMenu> self (this);
    auto popup = buildPopup();
    // A long list opens scrolled to the preset shown (also inside its folder's submenu).
    popup.showMenuAsync (juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withMinimumWidth (getWidth())
                             .withMaximumNumColumns (maxColumns)
                             .withStandardItemHeight (40)
                             .withItemThatMustBeVisible (currentPresetIndex + 1)
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards),
                         [self] (int result) {
                             if (auto* box = self.get())
                                 box->handlePopupResult (result);
                         });
}

void QX_PresetMenu::handlePopupResult (int result)
{
    hidePopup();

    if (result > 0)
        showPreset (result - 1);
    else if (result == openFolderId)
        revealFolder (juce::File (presetsFolder));
}

void QX_PresetMenu::showPresetName (bool modified)
{
    showsModified = modified;
    setText (nameAt (currentPresetIndex) + (modified ? "*" : ""), juce::sendNotificationAsync);
}

void QX_PresetMenu::showPreset (int index)
{
    const auto previousFile = currentPresetFile;
    currentPresetIndex = index;
    currentPresetFile = fileAt (index);

    // The box announces only a change of its text; another file of the same name must be
    // announced too, so the text is cleared quietly first.
    const auto name = nameAt (index);
    if (currentPresetFile != previousFile && getText() == name)
        setText ({}, juce::dontSendNotification);
    setText (name, juce::sendNotificationAsync);
}

juce::File QX_PresetMenu::fileAt (int index) const
{
    const auto path = pathAt (index);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

int QX_PresetMenu::indexOfFile (const juce::File& file) const
{
    if (file == juce::File())
        return -1;

    for (int i = 0; i < presetPaths.size(); ++i)
        if (fileAt (i) == file)
            return i;
    return -1;
}

int QX_PresetMenu::previousIndex() const noexcept
{
    const int n = getNumPresets(), c = currentPresetIndex;
    if (n < c)
        return 0;
    return c < 1 ? n - 1 : c - 1;
}

int QX_PresetMenu::nextIndex() const noexcept
{
    const int n = getNumPresets(), c = currentPresetIndex;
    if (c + 1 < n)
        return c < -1 ? n - 1 : c + 1;
    return 0;
}

bool QX_PresetMenu::isUsablePresetName (const juce::String& name)
{
    if (name.isEmpty() || name.endsWithChar ('.') || name.endsWithChar (' '))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < 0x20 || juce::String ("/\\:*?\"<>|").containsChar (c))
            return false;
    }
    return true;
}
} // namespace tessaril
