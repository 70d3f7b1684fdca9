#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tessaril
{
// The preset box: its popup is the preset folder tree itself, scanned anew each time it opens
// (folders and presets mixed in natural order, folders as submenus), and it keeps the full path
// and display name of every preset found, in that order. The box's own item list stays empty;
// its text is the current preset's name, with "*" while the sound differs from the preset.
class QX_PresetMenu : public juce::ComboBox
{
public:
    static constexpr const char* presetExtension = ".tsp";
    static constexpr int openFolderId = -1;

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
    // arrives asynchronously and only when the text changes, loads it.
    void showPreset (int index);

    int getNumPresets() const noexcept { return presetPaths.size(); }
    juce::String nameAt (int index) const { return presetNames[index]; }
    juce::String pathAt (int index) const { return presetPaths[index]; }
    int indexOfName (const juce::String& name) const { return presetNames.indexOf (name); }

    // Where Previous and Next go from the current preset (-1: nowhere).
    int previousIndex() const noexcept;
    int nextIndex() const noexcept;

    // Shows a folder in the system's file browser; tests replace it.
    std::function<void (const juce::File&)> revealFolder;

    juce::String presetsFolder;
    juce::StringArray presetPaths, presetNames;
    int currentPresetIndex = 1;
    int nextItemId = 0;
    int maxColumns = 1;
    bool showsModified = false;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (QX_PresetMenu)
};
} // namespace tessaril
