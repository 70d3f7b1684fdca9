// The preset library as the preset bar drives it: the folder scan, stepping, saving, deleting,
// randomizing and resetting, with the modified marker, through the real panel and processor. The
// modal dialogs are answered by a script.

#include "EditorTestSupport.h"
#include "TestHelpers.h"

#include "editor/QX_Plugin_Window.h"

#include <gtest/gtest.h>

using namespace ParameterTable;
using namespace testing_helpers;

namespace
{
// A processor whose presets folder holds the given presets (relative paths), each saved with its
// own Drive value so that loads can be told apart.
class PresetLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<LustroAudioProcessor> (makeScratchFolder());
        presets = juce::File (processor->settings.presetsPath);
    }

    void TearDown() override
    {
        panel.reset();
        processor.reset();
    }

    juce::File writePreset (const juce::String& relativePath, float drive)
    {
        LustroAudioProcessor donor (makeScratchFolder());
        setParameter (donor, ParameterTable::drive, drive);
        const auto file = presets.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        donor.presetName = file.getFileNameWithoutExtension();
        EXPECT_TRUE (donor.savePresetFile (file));
        return file;
    }

    void openPanel()
    {
        panel = std::make_unique<QX_Plugin_Window> (*processor, dialogs);
        panel->setBounds (0, 0, 1960, 592);
        runMessages (20);
    }

    tessaril::QX_PresetMenu& box() { return panel->getPresetMenu(); }
    float drive() const { return processor->parameter (ParameterTable::drive).getValue(); }

    ScriptedDialogs dialogs;
    std::unique_ptr<LustroAudioProcessor> processor;
    std::unique_ptr<QX_Plugin_Window> panel;
    juce::File presets;
};

juce::StringArray itemsOf (const juce::PopupMenu& menu, const juce::String& prefix = {})
{
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            items.add (prefix + item.text + "/");
            items.addArray (itemsOf (*item.subMenu, prefix + item.text + "/"));
        }
        else if (item.isSeparator)
            items.add ("---");
        else
            items.add (prefix + item.text + " #" + juce::String (item.itemID));
    }
    return items;
}
} // namespace

TEST_F (PresetLibraryTest, ScanListsFoldersAndPresetsInNaturalOrderDepthFirst)
{
    for (const char* name : { "B.tsp", "a.tsp", "10 X.tsp", "9 Y.tsp", "User/Mine.tsp" })
        writePreset (name, 0.1f);
    presets.getChildFile ("notes.txt").replaceWithText ("not a preset");
    presets.getChildFile ("a.xml").replaceWithText ("<Lustro_Preset/>");
    presets.getChildFile ("Empty").createDirectory();
    openPanel();

    const juce::StringArray expected { "9 Y #1", "10 X #2", "a #3", "B #4", "Empty/", "User/", "User/Mine #5",
                                       "---", "Open presets folder #-1" };
    EXPECT_EQ (itemsOf (box().buildPopup()).joinIntoString ("|"), expected.joinIntoString ("|"));
    EXPECT_EQ (box().presetNames.joinIntoString ("|"), "9 Y|10 X|a|B|Mine");
    EXPECT_TRUE (box().pathAt (4).endsWith ("User/Mine.tsp"));

    juce::File revealed;
    box().revealFolder = [&revealed] (const juce::File& f) { revealed = f; };
    box().handlePopupResult (tessaril::QX_PresetMenu::openFolderId);
    EXPECT_EQ (revealed, presets);

    box().handlePopupResult (3);
    runMessages (20);
    EXPECT_EQ (box().getText(), "a");
    EXPECT_EQ (processor->presetIndex, 2.0f);
    EXPECT_EQ (processor->presetName, "a");
}

TEST_F (PresetLibraryTest, PreviousAndNextWrapAroundAndLoadEachPresetOnce)
{
    const float drives[] = { 0.1f, 0.2f, 0.3f };
    for (int i = 0; i < 3; ++i)
        writePreset ("P" + juce::String (i) + ".tsp", drives[i]);
    openPanel();
    ASSERT_EQ (box().getNumPresets(), 3);

    struct Step { bool next; int index; } steps[] = { { true, 2 }, { true, 0 }, { false, 2 }, { false, 1 }, { false, 0 }, { false, 2 } };
    box().currentPresetIndex = 1;
    for (const auto& step : steps)
    {
        step.next ? panel->nextPreset() : panel->previousPreset();
        runMessages (20);
        EXPECT_EQ (box().currentPresetIndex, step.index);
        EXPECT_EQ (box().getText(), "P" + juce::String (step.index));
        EXPECT_FLOAT_EQ (drive(), drives[step.index]);
        EXPECT_EQ (processor->presetIndex, (float) step.index);
    }
}

TEST_F (PresetLibraryTest, StepsInAnEmptyLibraryChangeNothing)
{
    openPanel();
    const float before = drive();
    panel->previousPreset();
    runMessages (20);
    EXPECT_EQ (box().getText(), "");
    panel->nextPreset();
    runMessages (20);
    EXPECT_EQ (box().currentPresetIndex, 0);
    EXPECT_EQ (box().getText(), "");
    EXPECT_EQ (drive(), before);
}

TEST_F (PresetLibraryTest, DraggingMarksThePresetAndSaveSelectsTheNewOneWithoutTheMarker)
{
    writePreset ("Factory/A.tsp", 0.2f);
    openPanel();
    box().showPreset (0);
    runMessages (20);

    panel->sliderDragStarted (panel->knobFor (ParameterTable::drive));
    panel->sliderDragEnded (panel->knobFor (ParameterTable::drive));
    runMessages (20);
    EXPECT_EQ (box().getText(), "A*");
    EXPECT_TRUE (processor->settings.presetsDirty);

    setParameter (*processor, ParameterTable::drive, 0.7f);
    dialogs.fileToSave = presets.getChildFile ("User/Punchy"); // typed without the extension
    panel->savePreset();
    runMessages (20);

    EXPECT_EQ (dialogs.initialFile, presets.getChildFile ("User/A"));
    const auto saved = presets.getChildFile ("User/Punchy.tsp");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_EQ (box().getText(), "Punchy");
    EXPECT_EQ (box().currentPresetIndex, box().indexOfName ("Punchy"));
    EXPECT_FALSE (processor->settings.presetsDirty);
    EXPECT_EQ (processor->presetName, "Punchy");
    auto xml = LustroAudioProcessor::readPresetFile (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("isHQ"));
    EXPECT_FLOAT_EQ ((float) xml->getDoubleAttribute ("Drive"), 0.7f);
}

TEST_F (PresetLibraryTest, SaveOutsideTheLibrarySelectsIndexOneAndBadNamesOrFailedWritesAreRefused)
{
    writePreset ("A.tsp", 0.2f);
    writePreset ("B.tsp", 0.3f);
    openPanel();

    dialogs.fileToSave = makeScratchFolder().getChildFile ("Elsewhere.tsp");
    panel->savePreset();
    runMessages (20);
    EXPECT_TRUE (dialogs.fileToSave.existsAsFile());
    EXPECT_EQ (box().currentPresetIndex, 1);
    EXPECT_EQ (box().getText(), "B");

    const auto filesBefore = presets.findChildFiles (juce::File::findFiles, true).size();
    for (const char* badName : { "What?.tsp", "a:b.tsp" })
    {
        dialogs.told.clear();
        dialogs.fileToSave = presets.getChildFile (badName);
        panel->savePreset();
        EXPECT_EQ (dialogs.told.size(), 1) << badName << ": a clear refusal";
        EXPECT_FALSE (dialogs.fileToSave.exists());
    }

    dialogs.told.clear();
    dialogs.fileToSave = juce::File ("/proc/lustrine-cannot-write-here/X.tsp");
    panel->savePreset();
    EXPECT_EQ (dialogs.told.size(), 1) << "a failed write is reported";
    EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, true).size(), filesBefore);

    dialogs.fileToSave = juce::File();
    panel->savePreset(); // cancelled
    EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, true).size(), filesBefore);
}

TEST_F (PresetLibraryTest, DeleteAsksFirstAndShowsThePreviousPreset)
{
    writePreset ("A.tsp", 0.1f);
    writePreset ("B.tsp", 0.2f);
    const auto c = writePreset ("C.tsp", 0.3f);
    openPanel();
    box().showPreset (0);
    runMessages (20);

    dialogs.answer = false;
    panel->deletePreset();
    EXPECT_TRUE (presets.getChildFile ("A.tsp").existsAsFile()) << "Cancel keeps the file";
    EXPECT_EQ (dialogs.asked.joinIntoString ("|"), "Delete preset: Do you want to permanently delete A?");

    dialogs.answer = true;
    panel->deletePreset();
    runMessages (20);
    EXPECT_FALSE (presets.getChildFile ("A.tsp").exists());
    EXPECT_EQ (box().getText(), "C") << "deleting the first preset shows the last";
    EXPECT_FLOAT_EQ (drive(), 0.3f);
    EXPECT_EQ (box().getNumPresets(), 2);
}

TEST_F (PresetLibraryTest, RandomizeSkipsLockedParametersAndHQAndMarksThePreset)
{
    writePreset ("A.tsp", 0.1f);
    openPanel();
    box().showPreset (0);
    runMessages (20);
    processor->parameter (ParameterTable::lowGain).isLocked = true;
    const float lockedBefore = processor->parameter (ParameterTable::lowGain).getValue();

    panel->getRandom().setSeed (5);
    panel->randomizePreset();
    runMessages (20);

    juce::Random expected (5);
    for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
    {
        const float drawn = expected.nextFloat();
        const float value = processor->parameter (i).getValue();
        if (i == ParameterTable::lowGain)
            EXPECT_EQ (value, lockedBefore);
        else if (i == ParameterTable::hq)
            EXPECT_EQ (value, 0.0f);
        else
            EXPECT_EQ (value, drawn) << "parameter " << i << ": one draw per parameter, skipped ones included";
    }
    EXPECT_TRUE (processor->settings.presetsDirty);
    EXPECT_EQ (box().getText(), "A*");
}

TEST_F (PresetLibraryTest, ResetReloadsTheShownPresetAndClearsTheMarker)
{
    writePreset ("A.tsp", 0.4f);
    openPanel();
    box().showPreset (0);
    runMessages (20);
    setParameter (*processor, ParameterTable::drive, 0.9f);
    processor->settings.presetsDirty = true;
    box().showPresetName (true);

    dialogs.answer = false;
    panel->resetPreset();
    EXPECT_FLOAT_EQ (drive(), 0.9f);

    dialogs.answer = true;
    panel->resetPreset();
    runMessages (20);
    EXPECT_FLOAT_EQ (drive(), 0.4f);
    EXPECT_FALSE (processor->settings.presetsDirty);
    EXPECT_EQ (box().getText(), "A");
}

TEST_F (PresetLibraryTest, ANewEditorShowsTheCurrentPresetAndItsMarker)
{
    writePreset ("Factory/00 - INIT.tsp", 0.0f);
    writePreset ("Factory/Warm.tsp", 0.5f);
    openPanel();
    EXPECT_EQ (box().getText(), "00 - INIT") << "a fresh instance shows the initialisation preset";

    box().showPreset (1);
    runMessages (20);
    panel->sliderDragStarted (panel->knobFor (ParameterTable::drive));
    panel.reset();

    openPanel();
    EXPECT_EQ (box().getText(), "Warm*");
    EXPECT_EQ (processor->presetIndex, 1.0f);

    // Choosing another preset loads it without the marker, but the flag stays until Save or Reset.
    box().showPreset (0);
    runMessages (20);
    EXPECT_EQ (box().getText(), "00 - INIT");
    panel.reset();
    openPanel();
    EXPECT_EQ (box().getText(), "00 - INIT*");
}

TEST_F (PresetLibraryTest, AVanishedFileLeavesTheListsLongUntilTheNextRescan)
{
    writePreset ("A.tsp", 0.1f);
    writePreset ("B.tsp", 0.2f);
    writePreset ("C.tsp", 0.3f);
    openPanel();
    presets.getChildFile ("B.tsp").deleteFile();

    EXPECT_EQ (itemsOf (box().buildPopup()).joinIntoString ("|"), "A #1|C #2|---|Open presets folder #-1");
    EXPECT_EQ (box().presetNames.joinIntoString ("|"), "A|C|C") << "the popup overwrites from the start";

    box().currentPresetIndex = 2;
    panel->nextPreset();
    runMessages (20);
    EXPECT_EQ (box().currentPresetIndex, 0);

    box().showPreset (1);
    runMessages (20);
    const float before = drive();
    box().currentPresetIndex = 5;
    box().showPresetName (false); // an index outside the lists: empty name, nothing loaded
    runMessages (20);
    EXPECT_EQ (box().getText(), "");
    EXPECT_EQ (drive(), before);
}
