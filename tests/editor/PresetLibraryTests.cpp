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
    // Drives the preset library through the real panel and processor: each test writes presets
    // into the processor's presets folder, opens a panel, then steps, saves, deletes, randomizes
    // or resets through panel calls and checks the preset box, the processor's preset state and
    // the files on disk. writePreset saves each file from a separate donor processor with its own
    // Drive value, so a later Drive reading tells which file was loaded. Presets written before
    // openPanel are picked up by the panel's first scan; later changes appear only when the box
    // rescans, for example while building its popup. Save dialogs and yes/no questions are
    // answered by ScriptedDialogs, whose queued files and answer the tests set before each call.
    void SetUp() override
    {
        processor = std::make_unique<LustroAudioProcessor> (makeScratchFolder());
        presets = juce::File (processor->settings.presetsPath);
    }

    void TearDown() override
    {
        // The panel is destroyed first because it was built from the processor.
        panel.reset();
        processor.reset();
    }

    // The donor lives in its own scratch folder so the tested processor's parameters stay
    // untouched. The parent folder is created for nested paths such as "User/Mine.tsp". presetName
    // is set to the file stem because saved presets carry their name. EXPECT_TRUE reports a failed
    // save without stopping the test.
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
        // Pumping 20 ms lets work queued while the panel is built finish before a test inspects
        // the box.
        runMessages (20);
    }

    tessaril::QX_PresetMenu& box() { return panel->getPresetMenu(); }
    // With presets written at distinct Drive values (0.1, 0.2, ...), this reading shows which file
    // was loaded last.
    float drive() const { return processor->parameter (ParameterTable::drive).getValue(); }

    ScriptedDialogs dialogs;
    std::unique_ptr<LustroAudioProcessor> processor;
    std::unique_ptr<QX_Plugin_Window> panel;
    juce::File presets;
};

// Flattens a popup depth first: a submenu gives "Name/" and then its items prefixed with that
// path, separators give "---", and other items "text #id", for example "User/" followed by
// "User/Mine #5".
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
    // The names check natural, case-insensitive order: "9 Y" comes before "10 X", and "a" before
    // "B".
    for (const char* name : { "B.tsp", "a.tsp", "10 X.tsp", "9 Y.tsp", "User/Mine.tsp" })
        writePreset (name, 0.1f);
    // Only .tsp files count, even when an .xml file holds preset content; an empty folder still
    // gets a submenu.
    presets.getChildFile ("notes.txt").replaceWithText ("not a preset");
    presets.getChildFile ("a.xml").replaceWithText ("<Lustro_Preset/>");
    presets.getChildFile ("Empty").createDirectory();
    openPanel();

    // Item IDs are 1-based positions in depth-first order, so Mine is #5; the open-folder entry
    // uses -1.
    const juce::StringArray expected { "9 Y #1", "10 X #2", "a #3", "B #4", "Empty/", "User/", "User/Mine #5",
                                       "---", "Open presets folder #-1" };
    EXPECT_EQ (itemsOf (box().buildPopup()).joinIntoString ("|"), expected.joinIntoString ("|"));
    EXPECT_EQ (box().presetNames.joinIntoString ("|"), "9 Y|10 X|a|B|Mine");
    // presetNames and pathAt are 0-based, so Mine, which is #5 in the popup, sits at index 4.
    EXPECT_TRUE (box().pathAt (4).endsWith ("User/Mine.tsp"));

    juce::File revealed;
    box().revealFolder = [&revealed] (const juce::File& f) { revealed = f; };
    // revealFolder is replaced so that no file browser opens; the test only records the folder it
    // is given.
    box().handlePopupResult (tessaril::QX_PresetMenu::openFolderId);
    EXPECT_EQ (revealed, presets);

    // Popup result 3 selects "a", which the processor stores as the 0-based index 2.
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

    // Starting at index 1: next gives 2, next wraps to 0, previous wraps to 2, then 1, 0, and
    // again a wrap to 2.
    struct Step { bool next; int index; } steps[] = { { true, 2 }, { true, 0 }, { false, 2 }, { false, 1 }, { false, 0 }, { false, 2 } };
    box().currentPresetIndex = 1;
    for (const auto& step : steps)
    {
        step.next ? panel->nextPreset() : panel->previousPreset();
        runMessages (20);
        EXPECT_EQ (box().currentPresetIndex, step.index);
        EXPECT_EQ (box().getText(), "P" + juce::String (step.index));
        // Drive matching the file's own value shows that each step actually loaded that preset.
        EXPECT_FLOAT_EQ (drive(), drives[step.index]);
        EXPECT_EQ (processor->presetIndex, (float) step.index);
    }
}

TEST_F (PresetLibraryTest, StepsInAnEmptyLibraryChangeNothing)
{
    openPanel();
    const float before = drive();
    // With no presets, both directions leave the text empty, the index at 0 and Drive unchanged.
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
    // A drag on any knob marks the shown preset modified, which shows as the "*" after its name
    // and as the presetsDirty setting.
    panel->sliderDragEnded (panel->knobFor (ParameterTable::drive));
    runMessages (20);
    EXPECT_EQ (box().getText(), "A*");
    EXPECT_TRUE (processor->settings.presetsDirty);

    setParameter (*processor, ParameterTable::drive, 0.7f);
    // The dialog is expected to open in User/ under the shown preset's name, and the saved file
    // gets ".tsp" added.
    dialogs.filesToSave = { presets.getChildFile ("User/Punchy") }; // typed without the extension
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
    // The written preset has no isHQ attribute and holds the Drive set after the drag (0.7).
    EXPECT_FALSE (xml->hasAttribute ("isHQ"));
    EXPECT_FLOAT_EQ ((float) xml->getDoubleAttribute ("Drive"), 0.7f);
}

TEST_F (PresetLibraryTest, SaveOutsideTheLibrarySelectsIndexOneAndFailedWritesAreReported)
{
    writePreset ("A.tsp", 0.2f);
    writePreset ("B.tsp", 0.3f);
    openPanel();

    // A file outside the presets folder is still written, but since the library does not list it,
    // the box falls back to index 1, which is B here.
    const auto elsewhere = makeScratchFolder().getChildFile ("Elsewhere.tsp");
    dialogs.filesToSave = { elsewhere };
    panel->savePreset();
    runMessages (20);
    EXPECT_TRUE (elsewhere.existsAsFile());
    EXPECT_EQ (box().currentPresetIndex, 1);
    EXPECT_EQ (box().getText(), "B");

    const auto filesBefore = presets.findChildFiles (juce::File::findFiles, true).size();
    dialogs.told.clear();
    // A path under /proc cannot be created, so the save fails: exactly one message reaches told,
    // and the library gains no file.
    dialogs.filesToSave = { juce::File ("/proc/lustrine-cannot-write-here/X.tsp") };
    panel->savePreset();
    EXPECT_EQ (dialogs.told.size(), 1) << "a failed write is reported";
    EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, true).size(), filesBefore);

    // With no queued file the script cancels the dialog, and nothing is written.
    dialogs.filesToSave.clear();
    panel->savePreset(); // cancelled
    EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, true).size(), filesBefore);
}

// The name typed in the save dialog, as the dialog returns it (in User/): which file is written,
// whether replacing an existing preset is asked here, and which names are refused. A declined
// replacement or a refused name brings the dialog back with the name as typed; the script then
// cancels it.
TEST_F (PresetLibraryTest, SaveAsksAboutTheFileItWritesAndRefusesOnlyNamesNoSystemCanStore)
{
    // written is the file name expected in User/; askedToReplace tells whether a replace question
    // should come; replace is the scripted answer to questions.
    struct Case
    {
        const char* typed;
        const char* written; // nullptr: nothing is written
        bool askedToReplace;
        bool replace;
    };
    const Case cases[] = {
        { "Mine", "Mine.tsp", true, true },        // the extension is added: the question concerns Mine.tsp
        { "Mine", nullptr, true, false },          // declined: back to the dialog, Mine.tsp untouched
        { "Mine.tsp", "Mine.tsp", false, true },   // the dialog itself asked about this very file
        { "Fresh", "Fresh.tsp", false, true },
        { "Bright, v2", "Bright, v2.tsp", false, true },
        { "#1 @home; mix & more", "#1 @home; mix & more.tsp", false, true },
        { "Vocals 1.5", "Vocals 1.5.tsp", false, true }, // a dot of its own stays in the name
        { "What?", nullptr, false, true },
        { "a:b", nullptr, false, true },
        { "x*y", nullptr, false, true },
        { "say \"hi\"", nullptr, false, true },
        { "<a>", nullptr, false, true },
        { "a|b", nullptr, false, true },
        { "back\\slash", nullptr, false, true },
        { "tab\there", nullptr, false, true },
        { "dot.", nullptr, false, true },
        { "space ", nullptr, false, true },
        { ".tsp", nullptr, false, true }, // an empty name
        { "", nullptr, false, true },     // the folder itself
    };

    openPanel();
    const auto user = presets.getChildFile ("User");
    const auto mine = user.getChildFile ("Mine.tsp");

    // Each case starts from a library that holds only User/Mine.tsp at Drive 0.1, with Drive then
    // set to 0.7, so a written file shows 0.7 and an untouched Mine still shows 0.1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        for (const auto& f : presets.findChildFiles (juce::File::findFiles, true))
            f.deleteFile();
        writePreset ("User/Mine.tsp", 0.1f);
        setParameter (*processor, ParameterTable::drive, 0.7f);
        // A fresh script per case keeps the asked, told and initialFiles counts for that case
        // alone.
        dialogs = ScriptedDialogs();
        dialogs.answer = c.replace;
        const auto typed = user.getChildFile (c.typed);
        dialogs.filesToSave = { typed };

        panel->savePreset();
        runMessages (20);

        // A refused name writes nothing and asks no replace question; it gets exactly one told
        // message instead.
        const bool refused = c.written == nullptr && ! c.askedToReplace;
        EXPECT_EQ (dialogs.told.size(), refused ? 1 : 0) << dialogs.told.joinIntoString ("|");
        // Subtracting the number of times the dialog opened from asked leaves only the replace
        // questions.
        EXPECT_EQ (dialogs.asked.size() - dialogs.initialFiles.size(), c.askedToReplace ? 1 : 0);
        if (c.askedToReplace)
        {
            EXPECT_TRUE (dialogs.asked.joinIntoString ("|").contains ("\"Mine\" already exists"));
        }

        if (c.written == nullptr)
        {
            // Declined or refused, the dialog opens a second time with the typed file; the script
            // has nothing left to return, so that second dialog is cancelled and only Mine.tsp
            // remains, still at 0.1.
            ASSERT_EQ (dialogs.initialFiles.size(), 2) << "the dialog comes back";
            EXPECT_EQ (dialogs.initialFiles[1], typed) << "with the name as typed";
            EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, true).size(), 1);
            EXPECT_FLOAT_EQ ((float) LustroAudioProcessor::readPresetFile (mine)->getDoubleAttribute ("Drive"), 0.1f);
            continue;
        }

        EXPECT_EQ (dialogs.initialFiles.size(), 1);
        const auto written = user.getChildFile (c.written);
        auto xml = LustroAudioProcessor::readPresetFile (written);
        ASSERT_NE (xml, nullptr);
        EXPECT_FLOAT_EQ ((float) xml->getDoubleAttribute ("Drive"), 0.7f);
        // The name stored inside the file is the file's stem, for example "Bright, v2".
        EXPECT_EQ (xml->getStringAttribute ("presetName"), written.getFileNameWithoutExtension());
        EXPECT_EQ (box().getCurrentPresetFile(), written);
        EXPECT_EQ (box().getText(), written.getFileNameWithoutExtension());
    }
}

TEST_F (PresetLibraryTest, PresetNamesAreRefusedOnlyForWhatAFileNameCannotHold)
{
    // Punctuation, non-ASCII letters, a lone hyphen and a leading space are accepted; refused are
    // the empty name, path separators, characters reserved by common file systems, control
    // characters, a trailing dot or space, ".." and a lone space.
    for (const char* usable : { "Bright, v2", "#1", "@home", "a;b", "50% wet", "Ünïcode ✓", "-", " lead", "1.5 dB" })
        EXPECT_TRUE (tessaril::QX_PresetMenu::isUsablePresetName (juce::String::fromUTF8 (usable))) << usable;
    for (const char* refused : { "", "a/b", "a\\b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a\nb", "a\x1f", "a.", "a ", "..", " " })
        EXPECT_FALSE (tessaril::QX_PresetMenu::isUsablePresetName (refused)) << refused;
}

// Saving under the suggested name of a factory preset writes a user copy of the same name; the
// box then shows that copy, and Delete and Reset act on it, not on the factory file listed first.
TEST_F (PresetLibraryTest, SaveShowsTheFileItWroteAndDeleteAndResetActOnTheFileShown)
{
    // "00 - INIT" sorts first, so it is the preset a fresh panel shows.
    const auto factoryInit = writePreset ("Factory/00 - INIT.tsp", 0.05f);
    writePreset ("Factory/Warm.tsp", 0.5f);
    openPanel();
    ASSERT_EQ (box().getCurrentPresetFile(), factoryInit);

    setParameter (*processor, ParameterTable::drive, 0.7f);
    panel->sliderDragStarted (panel->knobFor (ParameterTable::drive));
    const auto userInit = presets.getChildFile ("User/00 - INIT.tsp");
    dialogs.filesToSave = { presets.getChildFile ("User/00 - INIT") }; // the suggested name, accepted
    panel->savePreset();
    runMessages (20);
    EXPECT_EQ (dialogs.initialFile, presets.getChildFile ("User/00 - INIT"));
    // The box follows the written user copy, although a factory preset of the same name is listed
    // first; indexOfFile tells the two apart where their names coincide.
    EXPECT_EQ (box().getCurrentPresetFile(), userInit);
    EXPECT_EQ (box().getText(), "00 - INIT");
    EXPECT_FLOAT_EQ (drive(), 0.7f) << "the factory preset of the same name is not loaded over the saved sound";

    setParameter (*processor, ParameterTable::drive, 0.9f);
    panel->resetPreset();
    runMessages (20);
    EXPECT_FLOAT_EQ (drive(), 0.7f) << "Reset reloads the user copy";

    // Choosing the factory preset of the same name loads it, although the box's text stays.
    box().handlePopupResult (box().indexOfFile (factoryInit) + 1);
    runMessages (20);
    EXPECT_FLOAT_EQ (drive(), 0.05f);
    box().handlePopupResult (box().indexOfFile (userInit) + 1);
    runMessages (20);
    EXPECT_FLOAT_EQ (drive(), 0.7f);

    // A new editor shows the same copy again.
    panel.reset();
    // A new panel finds the same user copy again, not the factory file that has the same name.
    openPanel();
    EXPECT_EQ (box().getCurrentPresetFile(), userInit);

    panel->deletePreset();
    runMessages (20);
    EXPECT_FALSE (userInit.exists());
    EXPECT_TRUE (factoryInit.existsAsFile()) << "the start-up preset survives";
}

// A preset added in front of the shown one moves it in the lists; the next scan (here a popup
// opened and dismissed) follows it, so the tick and Delete still concern the preset shown.
TEST_F (PresetLibraryTest, AScanThatMovesTheShownPresetKeepsActingOnIt)
{
    writePreset ("A.tsp", 0.1f);
    writePreset ("B.tsp", 0.2f);
    const auto c = writePreset ("C.tsp", 0.3f);
    openPanel();
    // Index 2 is C; writing A2 afterwards puts a preset in front of it in the sorted lists.
    box().showPreset (2);
    runMessages (20);

    writePreset ("A2.tsp", 0.4f);
    // Building the popup rescans: the shown index moves from 2 to 3 with C, and only C is ticked.
    const auto popup = box().buildPopup();
    EXPECT_EQ (box().currentPresetIndex, 3);
    for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        EXPECT_EQ (it.getItem().isTicked, it.getItem().text == "C") << it.getItem().text;

    // Delete removes C and shows the preset before it, B at Drive 0.2; A, A2 and B remain.
    panel->deletePreset();
    runMessages (20);
    EXPECT_FALSE (c.exists());
    EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, false, "*.tsp").size(), 3);
    EXPECT_EQ (box().getText(), "B");
    EXPECT_FLOAT_EQ (drive(), 0.2f);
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
    // The question names the preset by its stem.
    EXPECT_EQ (dialogs.asked.joinIntoString ("|"), "Delete preset: Do you want to permanently delete A?");

    dialogs.answer = true;
    panel->deletePreset();
    runMessages (20);
    EXPECT_FALSE (presets.getChildFile ("A.tsp").exists());
    // Deleting the first preset wraps to the last one, C at Drive 0.3.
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

    // The panel's generator is seeded with 5 so that a second juce::Random(5) can replay the same
    // draws.
    panel->getRandom().setSeed (5);
    panel->randomizePreset();
    runMessages (20);

    juce::Random expected (5);
    // One nextFloat is drawn per parameter in index order, including for the locked and HQ ones,
    // so skipping a parameter never shifts the values drawn for those after it; HQ is expected at
    // 0.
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
    writePreset ("09 - Loud Master.tsp", 0.4f);
    openPanel();
    box().showPreset (0);
    runMessages (20);
    setParameter (*processor, ParameterTable::drive, 0.9f);
    processor->settings.presetsDirty = true;
    // The modified state is set by hand here: the dirty flag together with the marker on the box.
    box().showPresetName (true);

    dialogs.answer = false;
    panel->resetPreset();
    EXPECT_FLOAT_EQ (drive(), 0.9f);
    ASSERT_EQ (dialogs.asked.size(), 1);
    EXPECT_TRUE (dialogs.asked[0].startsWith ("Reset preset: "));
    // The name must stand alone on one of the message's lines.
    EXPECT_TRUE (juce::StringArray::fromLines (dialogs.asked[0]).contains ("09 - Loud Master"))
        << "the name stands on a line of its own, so the message box does not break it: " << dialogs.asked[0];

    dialogs.answer = true;
    panel->resetPreset();
    runMessages (20);
    // Confirmed, the shown file is reloaded (Drive 0.4), the flag is cleared and the marker
    // disappears.
    EXPECT_FLOAT_EQ (drive(), 0.4f);
    EXPECT_FALSE (processor->settings.presetsDirty);
    EXPECT_EQ (box().getText(), "09 - Loud Master");
}

TEST_F (PresetLibraryTest, ANewEditorShowsTheCurrentPresetAndItsMarker)
{
    writePreset ("Factory/00 - INIT.tsp", 0.0f);
    writePreset ("Factory/Warm.tsp", 0.5f);
    openPanel();
    EXPECT_EQ (box().getText(), "00 - INIT") << "a fresh instance shows the initialisation preset";

    box().showPreset (1);
    runMessages (20);
    // Starting a drag on Warm sets the flag; the new panel then restores both the index (1) and
    // the marker from the processor.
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
    // B vanishes after the scan; the next popup rescans and lists only A and C.
    presets.getChildFile ("B.tsp").deleteFile();

    EXPECT_EQ (itemsOf (box().buildPopup()).joinIntoString ("|"), "A #1|C #2|---|Open presets folder #-1");
    // The stale third slot of presetNames remains from the earlier scan.
    EXPECT_EQ (box().presetNames.joinIntoString ("|"), "A|C|C") << "the popup overwrites from the start";

    box().currentPresetIndex = 2;
    // Stepping next from index 2 lands on 0.
    panel->nextPreset();
    runMessages (20);
    EXPECT_EQ (box().currentPresetIndex, 0);

    box().showPreset (1);
    runMessages (20);
    const float before = drive();
    // An index past both lists.
    box().currentPresetIndex = 5;
    box().showPresetName (false); // an index outside the lists: empty name, nothing loaded
    runMessages (20);
    EXPECT_EQ (box().getText(), "");
    EXPECT_EQ (drive(), before);
}

// Links in the presets folder, made for real in a scratch folder: every real folder is listed
// once, where the scan first reaches it, so cycles end at once and twins are left out.
TEST_F (PresetLibraryTest, LinkedFoldersAreListedOnceSoCyclesCannotHangTheScan)
{
    struct Layout
    {
        const char* what;
        // A target of "" links to the scan root itself; the expected listing omits the trailing
        // separator and the open-folder entry.
        std::vector<std::pair<const char*, const char*>> links; // link (relative) -> target (relative, "" = the root)
        const char* listing;
    };
    // "Aa" sorts before "Factory", so the scan reaches the real folder through the link first and
    // lists it there; Factory itself is then left out.
    const Layout layouts[] = {
        { "two links to their own folder", { { "Factory/loop", "Factory" }, { "Factory/loop2", "Factory" } }, "Factory/|Factory/A #1" },
        { "a link to the root", { { "Factory/up", "" } }, "Factory/|Factory/A #1" },
        { "a twin of a folder listed before", { { "Twin", "Factory" } }, "Factory/|Factory/A #1" },
        { "a link to a folder listed later", { { "Aa", "Factory" } }, "Aa/|Aa/A #1" },
        { "links both ways", { { "Factory/Sub", "Other" }, { "Other/Back", "Factory" } }, "Factory/|Factory/A #1|Factory/Sub/|Factory/Sub/O #2" },
    };

    openPanel();
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.what);
        const auto root = makeScratchFolder();
        root.getChildFile ("Factory").createDirectory();
        root.getChildFile ("Factory/A.tsp").replaceWithText ("<Lustro_Preset/>");
        // The Other folder is made only for layouts whose listing expects its preset.
        if (juce::String (layout.listing).contains ("O #"))
        {
            root.getChildFile ("Other").createDirectory();
            root.getChildFile ("Other/O.tsp").replaceWithText ("<Lustro_Preset/>");
        }
        for (const auto& [link, target] : layout.links)
            ASSERT_TRUE (root.getChildFile (target).createSymbolicLink (root.getChildFile (link), false)) << link;

        // Each layout gets its own fresh root, so links from earlier layouts cannot affect this
        // scan.
        box().rescanPresets (root.getFullPathName());
        EXPECT_EQ (itemsOf (box().buildPopup()).joinIntoString ("|"),
                   juce::String (layout.listing) + "|---|Open presets folder #-1");
    }
}

TEST_F (PresetLibraryTest, TheScanStopsAtItsDepthAndFolderBounds)
{
    openPanel();

    // A real tree deeper than the bound, with one preset on every level.
    const auto deep = makeScratchFolder();
    auto folder = deep;
    // Levels 0 to maxFolderDepth + 3 each hold one preset in a chain of "d" folders; the scan
    // keeps levels 0 to maxFolderDepth, so maxFolderDepth + 1 presets, the deepest kept being P
    // followed by maxFolderDepth.
    for (int level = 0; level <= tessaril::QX_PresetMenu::maxFolderDepth + 3; ++level)
    {
        folder.getChildFile ("P" + juce::String (level) + ".tsp").replaceWithText ("<Lustro_Preset/>");
        folder = folder.getChildFile ("d");
        folder.createDirectory();
    }
    box().rescanPresets (deep.getFullPathName());
    EXPECT_EQ (box().getNumPresets(), tessaril::QX_PresetMenu::maxFolderDepth + 1) << "the root and as many levels below it";
    EXPECT_TRUE (box().presetNames.contains ("P" + juce::String (tessaril::QX_PresetMenu::maxFolderDepth)));

    // A very wide tree: the folders beyond the budget are left out.
    const auto wide = makeScratchFolder();
    // maxFoldersScanned + 5 empty subfolders; the root uses one unit of the budget, so
    // maxFoldersScanned - 1 submenus remain.
    for (int i = 0; i < tessaril::QX_PresetMenu::maxFoldersScanned + 5; ++i)
        wide.getChildFile ("f" + juce::String (i)).createDirectory();
    box().rescanPresets (wide.getFullPathName());
    int submenus = 0;
    const auto popup = box().buildPopup();
    for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        submenus += it.getItem().subMenu != nullptr ? 1 : 0;
    EXPECT_EQ (submenus, tessaril::QX_PresetMenu::maxFoldersScanned - 1) << "the root counts as one";
}

// The popup opens inside the panel; a long list spreads over columns there instead of showing
// a dozen rows at a time.
TEST_F (PresetLibraryTest, ALongPresetMenuSpreadsOverColumns)
{
    struct Case
    {
        int presets;
        bool columns;
    };
    // Five presets fit a single column; a thousand must spread over several.
    for (const auto& c : { Case { 5, false }, Case { 1000, true } })
    {
        SCOPED_TRACE (c.presets);
        const auto folder = makeScratchFolder();
        for (int i = 0; i < c.presets; ++i)
            folder.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 4) + ".tsp").replaceWithText ("<Lustro_Preset/>");
        openPanel();
        box().rescanPresets (folder.getFullPathName());

        // The panel's children are taken before the popup opens, so the one child added is the
        // menu.
        const auto before = panel->getChildren();
        box().showPopup(); // laid out at once
        juce::Component* menu = nullptr;
        for (auto* child : panel->getChildren())
            if (! before.contains (child))
                menu = child;
        ASSERT_NE (menu, nullptr) << "the menu opens as a child of the panel";
        // A menu at least twice the box's width is taken as several columns; it must also end
        // inside the panel.
        EXPECT_EQ (menu->getWidth() >= 2 * box().getWidth(), c.columns) << menu->getWidth();
        EXPECT_LE (menu->getBottom(), panel->getHeight());

        // Each case closes its menu and pumps messages before the panel is destroyed, so the next
        // case starts with no menu open.
        juce::PopupMenu::dismissAllActiveMenus();
        runMessages (50);
        panel.reset();
    }
}
