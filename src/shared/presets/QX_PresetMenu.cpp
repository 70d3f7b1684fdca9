#include "shared/presets/QX_PresetMenu.h"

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
} // namespace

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
}

// Item ids run 1..N depth-first over the whole tree; item id k stands for list index k - 1. A
// rescan that finds fewer presets than before overwrites the lists from the start and leaves the
// old tail in place until the next full rescan.
void QX_PresetMenu::addPresetItems (juce::PopupMenu& popup, const juce::File& folder)
{
    if (! juce::File::isAbsolutePath (folder.getFullPathName()))
        return;

    auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    NaturalCaseInsensitiveOrder naturalOrder;
    children.sort (naturalOrder);

    for (const auto& child : children)
    {
        if (child.isDirectory())
        {
            juce::PopupMenu folderMenu;
            addPresetItems (folderMenu, child);
            popup.addSubMenu (child.getFileName(), folderMenu, true);
        }
        else if (child.hasFileExtension (presetExtension))
        {
            const auto name = child.getFileNameWithoutExtension();
            popup.addItem (nextItemId + 1, name, true, nextItemId == currentPresetIndex);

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
}

juce::PopupMenu QX_PresetMenu::buildPopup()
{
    nextItemId = 0;
    juce::PopupMenu popup;
    popup.setLookAndFeel (&getLookAndFeel());
    addPresetItems (popup, juce::File (presetsFolder));
    popup.addSeparator();
    popup.addItem (openFolderId, "Open presets folder");
    return popup;
}

void QX_PresetMenu::showPopup()
{
    juce::WeakReference<QX_PresetMenu> self (this);
    buildPopup().showMenuAsync (juce::PopupMenu::Options()
                                    .withTargetComponent (this)
                                    .withMinimumWidth (getWidth())
                                    .withMaximumNumColumns (maxColumns)
                                    .withStandardItemHeight (40)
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
    currentPresetIndex = index;
    setText (nameAt (index), juce::sendNotificationAsync);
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
} // namespace tessaril
