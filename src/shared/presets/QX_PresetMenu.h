#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tessaril
{
// The preset box: its popup is the preset folder tree itself, scanned anew each time it opens
// (folders and presets mixed in natural order, folders as submenus), and it keeps the full path
// and display name of every preset found, in that order. The box's own item list stays empty;
// its text is the current preset's name, with "*" while the sound differs from the preset.
//
// The preset shown is known by its file, not only by its position in the lists: several presets
// may share a name, and a rescan may move the file to another position, which the index then
// follows.
class QX_PresetMenu : public juce::ComboBox
{
public:
    static constexpr const char* presetExtension = ".tsp";
    static constexpr int openFolderId = -1;

    // A scan lists each real folder once, however many links lead to it, goes at most this many
    // folders deep below the presets folder and reads at most this many folders in all, so that
    // link cycles or a link to a huge tree cannot stall the editor.
    static constexpr int maxFolderDepth = 8;
    static constexpr int maxFoldersScanned = 1000;

    QX_PresetMenu();

    void rescanPresets (const juce::String& folder);
    void addPresetItems (juce::PopupMenu& popup, const juce::File& folder);

    // The popup as the user sees it: the tree, a separator and "Open presets folder".
    juce::PopupMenu buildPopup();
    void showPopup() override;
    void handlePopupResult (int result);
    bool keyPressed (const juce::KeyPress&) override { return false; }

    void showPresetName (bool modified);
    // Makes the preset at index current and shows its name; the box's change notification, which
    // arrives asynchronously, loads it. Showing another file of the same name notifies as well.
    void showPreset (int index);

    int getNumPresets() const noexcept { return presetPaths.size(); }
    juce::String nameAt (int index) const { return presetNames[index]; }
    juce::String pathAt (int index) const { return presetPaths[index]; }
    juce::File fileAt (int index) const;
    int indexOfName (const juce::String& name) const { return presetNames.indexOf (name); }
    int indexOfFile (const juce::File& file) const;

    // The file of the preset last shown with showPreset (an invalid File before that, or when the
    // index lay outside the lists).
    juce::File getCurrentPresetFile() const { return currentPresetFile; }

    // Where Previous and Next go from the current preset (-1: nowhere).
    int previousIndex() const noexcept;
    int nextIndex() const noexcept;

    // Whether a preset may carry this name: every desktop system must be able to store it as a
    // file name (with the extension appended). Empty names, path separators, : * ? " < > |,
    // control characters and a trailing dot or space are refused; everything else is allowed.
    static bool isUsablePresetName (const juce::String& name);

    // Shows a folder in the system's file browser; tests replace it.
    std::function<void (const juce::File&)> revealFolder;

    juce::String presetsFolder;
    juce::StringArray presetPaths, presetNames;
    int currentPresetIndex = 1;
    int nextItemId = 0;
    int maxColumns = 1;
    bool showsModified = false;

private:
    struct ScanState;
    bool addFolderItems (juce::PopupMenu& popup, const juce::File& folder, ScanState& scan, int depth);
    void followCurrentPreset();

    juce::File currentPresetFile;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QX_PresetMenu)
};
} // namespace tessaril
