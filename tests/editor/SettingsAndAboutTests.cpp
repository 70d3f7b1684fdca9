// The settings window and the about overlay, opened from the logo menu of the real panel.

#include "EditorTestSupport.h"
#include "TestHelpers.h"

#include "editor/QX_Plugin_Window.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
class PanelWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<LustroAudioProcessor> (makeScratchFolder());
        panel = std::make_unique<QX_Plugin_Window> (*processor, dialogs);
        panel->setBounds (0, 0, 1960, 592);
        panel->setVisible (true);
        settingsFile = juce::File (processor->settings.settingsPath).getChildFile (processor->settings.settingsFileName);
    }

    void chooseFromLogoMenu (int id)
    {
        panel->getLogoMenu().setSelectedId (id, juce::sendNotificationSync);
        runMessages (20);
    }

    tessaril::SettingsGUI& settingsContent() { return panel->getSettingsWindow().getContent(); }

    ScriptedDialogs dialogs;
    std::unique_ptr<LustroAudioProcessor> processor;
    std::unique_ptr<QX_Plugin_Window> panel;
    juce::File settingsFile;
};
} // namespace

TEST_F (PanelWindowsTest, FolderChoiceSetsTheRowWithOneTrailingSlash)
{
    chooseFromLogoMenu (QX_Plugin_Window::settingsId);
    ASSERT_TRUE (panel->getSettingsWindow().isWindowVisible());

    auto& row = settingsContent().presetsRow;
    const auto before = row.getPath();
    dialogs.folderToChoose = juce::File();
    row.buttonClicked (&row.getChooseButton());
    EXPECT_EQ (row.getPath(), before) << "a cancelled chooser changes nothing";

    const auto folder = makeScratchFolder();
    dialogs.folderToChoose = folder;
    row.buttonClicked (&row.getChooseButton());
    EXPECT_EQ (row.getPath(), folder.getFullPathName() + "/");
    EXPECT_EQ (row.getPathEditor().getText(), folder.getFullPathName() + "/");
    EXPECT_EQ (dialogs.asked[0], "Select new path...");
}

TEST_F (PanelWindowsTest, SaveRewritesTheSettingsAndAsksForARestart)
{
    chooseFromLogoMenu (QX_Plugin_Window::settingsId);
    const auto folder = makeScratchFolder();
    dialogs.folderToChoose = folder;
    settingsContent().samplesRow.buttonClicked (&settingsContent().samplesRow.getChooseButton());
    settingsContent().sizeToggle.setToggleState (true, juce::dontSendNotification);
    settingsContent().newsfeedToggle.setToggleState (true, juce::dontSendNotification);

    settingsContent().buttonClicked (&settingsContent().saveButton);
    EXPECT_FALSE (panel->getSettingsWindow().isWindowVisible());
    ASSERT_EQ (dialogs.told.size(), 1);
    EXPECT_EQ (dialogs.told[0], "Lustrine: Please, restart your DAW to apply the new saved settings.");

    tessaril::QX_PluginSettings reread (juce::File (processor->settings.rootFolder));
    reread.loadSettings();
    EXPECT_EQ (reread.samplesPath, folder.getFullPathName() + "/");
    EXPECT_TRUE (reread.guiSizeSaved);
    EXPECT_TRUE (reread.newsfeedDisabled);
    EXPECT_FALSE (reread.usingLegacyParameters);
    EXPECT_EQ (reread.midiMapsPath, processor->settings.defaultMidiMapsPath) << "the MIDI-map folder has no row";
}

TEST_F (PanelWindowsTest, CancelWritesNothingAndKeepsTheChangedToggleOnScreen)
{
    const auto before = settingsFile.loadFileAsString();
    chooseFromLogoMenu (QX_Plugin_Window::settingsId);
    settingsContent().legacyToggle.setToggleState (true, juce::dontSendNotification);
    settingsContent().buttonClicked (&settingsContent().cancelButton);

    EXPECT_FALSE (panel->getSettingsWindow().isWindowVisible());
    EXPECT_EQ (settingsFile.loadFileAsString(), before);
    EXPECT_FALSE (processor->settings.usingLegacyParameters);
    EXPECT_TRUE (dialogs.told.isEmpty());

    chooseFromLogoMenu (QX_Plugin_Window::settingsId);
    EXPECT_TRUE (panel->getSettingsWindow().isWindowVisible());
    EXPECT_TRUE (settingsContent().legacyToggle.getToggleState());
    settingsContent().buttonClicked (&settingsContent().cancelButton);
}

TEST_F (PanelWindowsTest, AboutShowsVersionAndBuildYearAndOnlyItsCloseButtonHidesIt)
{
    auto& about = panel->getAbout();
    EXPECT_FALSE (about.isVisible());
    EXPECT_EQ (about.getBounds(), panel->getLocalBounds());
    EXPECT_EQ (panel->getChildren().getLast(), &about) << "the overlay lies above every control";

    chooseFromLogoMenu (QX_Plugin_Window::aboutId);
    EXPECT_TRUE (about.isVisible());

    juce::StringArray lines;
    lines.addLines (about.card.versionLabel.getText());
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "v1.3");
    const juce::String tagChars ("0123456789abcdef");
    for (const auto& [line, prefix, suffix] : { std::tuple (lines[1], juce::String ("(b"), juce::String (")")),
                                               std::tuple (lines[2], juce::String ("Framework version: b"), juce::String()) })
    {
        ASSERT_TRUE (line.startsWith (prefix)) << line;
        ASSERT_TRUE (line.endsWith (suffix)) << line;
        const auto tag = line.substring (prefix.length(), line.length() - suffix.length());
        EXPECT_EQ (tag.length(), 12) << tag;
        EXPECT_TRUE (tag.substring (0, 4).containsOnly ("0123456789")) << tag;
        EXPECT_EQ (tag[4], '.');
        EXPECT_TRUE (tag.substring (5).containsOnly (tagChars)) << tag;
    }

    const auto buildYear = juce::Time::getCompilationDate().getYear();
    EXPECT_TRUE (about.card.footerLabel.getText().contains (juce::String (buildYear)));
    EXPECT_EQ (tessaril::QX_AboutGUI::footerText (juce::Time (2031, 5, 1, 12, 0)).fromLastOccurrenceOf ("\xe2\x80\x93", false, false)
                   .upToFirstOccurrenceOf (" ", false, false), "2031") << "the range ends with the build's year";
    EXPECT_TRUE (about.card.contentLabel.getText().startsWith ("Multiband exciter and loudness maximizer."));

    // A click on the dimmed area lands on the overlay, not on the controls below, and leaves it open.
    const auto outsideCard = juce::Point<int> (20, 300);
    EXPECT_EQ (panel->getComponentAt (outsideCard), &about);
    about.mouseDown (mouseEvent (about, outsideCard.toFloat(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 outsideCard.toFloat()));
    EXPECT_TRUE (about.isVisible());
    for (auto* knob : panel->getKnobs())
    {
        auto* hit = panel->getComponentAt (knob->getBounds().getCentre());
        EXPECT_TRUE (hit == &about || about.isParentOf (hit)) << "the knobs below cannot be reached";
    }

    about.card.buttonClicked (&about.card.closeButton);
    EXPECT_FALSE (about.isVisible());
}
