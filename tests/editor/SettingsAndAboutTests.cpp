// The settings window and the about overlay, opened from the logo menu of the real panel.

#include "EditorTestSupport.h"
#include "TestHelpers.h"

#include "editor/LustroAudioProcessorEditor.h"
#include "editor/QX_Plugin_Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <unistd.h>

using namespace testing_helpers;

namespace
{
class PanelWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The processor is made before the panel because the panel's constructor takes it by
        // reference. Members are destroyed in reverse order of declaration, so the panel goes
        // first, then the processor, then the dialogs it was given.
        processor = std::make_unique<LustroAudioProcessor> (makeScratchFolder());
        panel = std::make_unique<QX_Plugin_Window> (*processor, dialogs);
        // A real size lays out the panel's children, so the hit tests in the about test land on
        // actual controls rather than on an empty area.
        panel->setBounds (0, 0, 1960, 592);
        panel->setVisible (true);
        // The path comes from the processor's own settings folder and file name, so the tests read
        // and lock the same file that Save writes.
        settingsFile = juce::File (processor->settings.settingsPath).getChildFile (processor->settings.settingsFileName);
    }

    void chooseFromLogoMenu (int id)
    {
        // sendNotificationSync runs the menu's change handler inside this call. runMessages then
        // lets any posted follow-up run before the test inspects the windows.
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

// The four rows are read-only. A chooser that returns nothing leaves the path unchanged. A chosen
// folder is stored with one "/" appended, so a folder /tmp/x becomes /tmp/x/ in both the stored
// path and the editor text.
TEST_F (PanelWindowsTest, FolderChoiceSetsTheRowWithOneTrailingSlash)
{
    chooseFromLogoMenu (QX_Plugin_Window::settingsId);
    ASSERT_TRUE (panel->getSettingsWindow().isWindowVisible());

    // The rows only show their paths: typing, which Save would not take, is not offered.
    for (auto* path : { &settingsContent().settingsRow, &settingsContent().presetsRow, &settingsContent().samplesRow,
                        &settingsContent().irRow })
        EXPECT_TRUE (path->getPathEditor().isReadOnly());

    auto& row = settingsContent().presetsRow;
    const auto before = row.getPath();
    // A default juce::File makes the scripted chooser return no folder, which is the cancelled
    // case.
    dialogs.folderToChoose = juce::File();
    row.buttonClicked (&row.getChooseButton());
    EXPECT_EQ (row.getPath(), before) << "a cancelled chooser changes nothing";

    const auto folder = makeScratchFolder();
    dialogs.folderToChoose = folder;
    row.buttonClicked (&row.getChooseButton());
    EXPECT_EQ (row.getPath(), folder.getFullPathName() + "/");
    EXPECT_EQ (row.getPathEditor().getText(), folder.getFullPathName() + "/");
    // asked records each chooser title in order. Index 0 comes from the first, cancelled click, so
    // the title is shown even when nothing is picked.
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

    // After Save the window closes and exactly one message is told. The values are then checked by
    // loading a second settings object from the same root folder, so the test sees what reached
    // the disk, not the panel's memory.
    settingsContent().buttonClicked (&settingsContent().saveButton);
    EXPECT_FALSE (panel->getSettingsWindow().isWindowVisible());
    ASSERT_EQ (dialogs.told.size(), 1);
    EXPECT_EQ (dialogs.told[0], "Lustrine: Please, restart your DAW to apply the new saved settings.");

    tessaril::QX_PluginSettings reread (juce::File (processor->settings.rootFolder));
    reread.loadSettings();
    EXPECT_EQ (reread.samplesPath, folder.getFullPathName() + "/");
    EXPECT_TRUE (reread.guiSizeSaved);
    EXPECT_TRUE (reread.newsfeedDisabled);
    // legacy was never toggled, so it must stay false. The MIDI-map path must remain the default
    // because no row can change it.
    EXPECT_FALSE (reread.usingLegacyParameters);
    EXPECT_EQ (reread.midiMapsPath, processor->settings.defaultMidiMapsPath) << "the MIDI-map folder has no row";
}

TEST_F (PanelWindowsTest, SaveOverAReadOnlySettingsFileSaysSoAndChangesNothing)
{
    const struct { const char* name; bool readOnly; const char* told; bool changed; } cases[] = {
        { "writable", false, "Lustrine: Please, restart your DAW to apply the new saved settings.", true },
        { "read-only", true, nullptr, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialogs.told.clear();
        // The read-only pass starts from the file the writable pass just rewrote, so before holds
        // that newer content.
        ASSERT_TRUE (settingsFile.setReadOnly (c.readOnly));
        const auto before = settingsFile.loadFileAsString();

        chooseFromLogoMenu (QX_Plugin_Window::settingsId);
        // Flipping the toggle, rather than setting it, guarantees Save would produce different
        // text. An unchanged file in the read-only case therefore shows that the write was
        // refused, not that it matched.
        settingsContent().legacyToggle.setToggleState (! settingsContent().legacyToggle.getToggleState(), juce::dontSendNotification);
        settingsContent().buttonClicked (&settingsContent().saveButton);

        EXPECT_FALSE (panel->getSettingsWindow().isWindowVisible());
        const juce::String told = c.told != nullptr ? c.told
                                                    : "Lustrine: The settings file \"" + settingsFile.getFullPathName()
                                                          + "\" is read-only and was not changed.";
        EXPECT_EQ (dialogs.told, juce::StringArray (told));
        EXPECT_EQ (settingsFile.loadFileAsString() != before, c.changed);
        // Root ignores file permissions, so under euid 0 the file still reports write access even
        // when marked read-only, and the check allows for that.
        EXPECT_EQ (settingsFile.hasWriteAccess(), ! c.readOnly || ::geteuid() == 0);
    }
    // Leaves the file writable after the loop, whichever case ran last.
    settingsFile.setReadOnly (false);
}

TEST_F (PanelWindowsTest, CancelWritesNothingAndKeepsTheChangedToggleOnScreen)
{
    const auto before = settingsFile.loadFileAsString();
    chooseFromLogoMenu (QX_Plugin_Window::settingsId);
    settingsContent().legacyToggle.setToggleState (true, juce::dontSendNotification);
    settingsContent().buttonClicked (&settingsContent().cancelButton);

    EXPECT_FALSE (panel->getSettingsWindow().isWindowVisible());
    EXPECT_EQ (settingsFile.loadFileAsString(), before);
    // The processor's own flag also stays false, so Cancel neither writes the file nor applies the
    // change.
    EXPECT_FALSE (processor->settings.usingLegacyParameters);
    EXPECT_TRUE (dialogs.told.isEmpty());

    // Reopening shows the toggle still on, because Cancel hides the window but does not reset its
    // controls.
    chooseFromLogoMenu (QX_Plugin_Window::settingsId);
    EXPECT_TRUE (panel->getSettingsWindow().isWindowVisible());
    EXPECT_TRUE (settingsContent().legacyToggle.getToggleState());
    settingsContent().buttonClicked (&settingsContent().cancelButton);
}

TEST_F (PanelWindowsTest, AboutShowsVersionAndBuildYearAndOnlyItsCloseButtonHidesIt)
{
    auto& about = panel->getAbout();
    EXPECT_FALSE (about.isVisible());
    // The overlay covers the whole panel and is the last child, which is topmost in the component
    // order. So it hides every control even before it is shown.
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
    // footerText is given a fixed time, so this checks that the year comes from its argument. The
    // text after the last occurrence of the separator bytes, cut at the first space, must read
    // 2031.
    EXPECT_EQ (tessaril::QX_AboutGUI::footerText (juce::Time (2031, 5, 1, 12, 0)).fromLastOccurrenceOf ("\xe2\x80\x93", false, false)
                   .upToFirstOccurrenceOf (" ", false, false), "2031") << "the range ends with the build's year";
    EXPECT_TRUE (about.card.contentLabel.getText().startsWith ("Multiband exciter and loudness maximizer."));

    // A click on the dimmed area lands on the overlay, not on the controls below, and leaves it open.
    const auto outsideCard = juce::Point<int> (20, 300);
    // A point outside the card still resolves to the overlay itself, so the dimmed area swallows
    // clicks.
    EXPECT_EQ (panel->getComponentAt (outsideCard), &about);
    about.mouseDown (mouseEvent (about, outsideCard.toFloat(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 outsideCard.toFloat()));
    EXPECT_TRUE (about.isVisible());
    // Every knob's centre resolves to the overlay or one of its children, so no knob can be hit
    // while the overlay is shown.
    for (auto* knob : panel->getKnobs())
    {
        auto* hit = panel->getComponentAt (knob->getBounds().getCentre());
        EXPECT_TRUE (hit == &about || about.isParentOf (hit)) << "the knobs below cannot be reached";
    }

    about.card.buttonClicked (&about.card.closeButton);
    EXPECT_FALSE (about.isVisible());
}

namespace
{
// Whether the window manager shows the native window on screen, as xwininfo reports it.
bool isViewable (juce::ComponentPeer& peer)
{
    // Asks xwininfo about the peer's native id in hex and looks for the viewable map state. If the
    // tool cannot start, the test fails and the window counts as not shown.
    const auto id = (juce::pointer_sized_uint) peer.getNativeHandle();
    juce::ChildProcess xwininfo;
    if (! xwininfo.start (juce::StringArray { "xwininfo", "-id", "0x" + juce::String::toHexString ((juce::int64) id) }))
    {
        ADD_FAILURE() << "xwininfo did not start";
        return false;
    }
    return xwininfo.readAllProcessOutput().contains ("Map State: IsViewable");
}

// The process's windows that are on screen: "editor" for the editor, others by their names.
juce::StringArray windowsOnScreen (const juce::Component& editor)
{
    juce::StringArray names;
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); isViewable (*peer))
            names.add (&peer->getComponent() == &editor ? juce::String ("editor") : peer->getComponent().getName());
    // A case-sensitive ascending sort puts "Settings" before "editor", because upper case sorts
    // first. That matches the order of the expected lists.
    names.sort (false);
    return names;
}

// The window manager maps windows in the order they asked for it; this waits until it has
// answered every request up to the expected state (or gives up after a generous while), so a
// window mapped before the editor shows up here.
juce::StringArray windowsOnScreenOnceSettled (const juce::Component& editor, const juce::StringArray& expected)
{
    auto names = windowsOnScreen (editor);
    // Polls up to 200 rounds of runMessages(50). It returns the last list even if it never
    // matches, so the expectation prints the windows actually shown.
    for (int attempt = 0; attempt < 200 && names != expected; ++attempt)
    {
        runMessages (50);
        names = windowsOnScreen (editor);
    }
    return names;
}
} // namespace

TEST (SettingsWindowOnScreen, OnlyTheEditorIsShownUntilSettingsIsChosenAndClosingHidesItAgain)
{
    auto processor = std::make_unique<LustroAudioProcessor> (makeScratchFolder());
    // createEditor returns a base-class pointer. The cast relies on this processor creating this
    // editor type, and the unique_ptr takes ownership.
    std::unique_ptr<LustroAudioProcessorEditor> editor (static_cast<LustroAudioProcessorEditor*> (processor->createEditor()));
    // Gives the editor its own native peer, so it appears among the peers under the name "editor".
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto& panel = editor->getMainPanel();

    // Finds the peer whose component is named "Settings". It returns nullptr when there is none.
    auto settingsPeer = [] () -> juce::ComponentPeer* {
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (juce::ComponentPeer::getPeer (i)->getComponent().getName() == "Settings")
                return juce::ComponentPeer::getPeer (i);
        return nullptr;
    };

    // The steps run in order, and each one starts from the windows the previous step left.
    const struct { const char* step; std::function<void()> action; juce::StringArray expected; } steps[] = {
        { "editor opened", [] {}, { "editor" } },
        { "Settings chosen", [&] { panel.getLogoMenu().setSelectedId (QX_Plugin_Window::settingsId, juce::sendNotificationSync); },
          { "Settings", "editor" } },
        // What the window manager's close button and Alt+F4 end in.
        { "closed by the window manager", [&] { ASSERT_NE (settingsPeer(), nullptr); settingsPeer()->handleUserClosingWindow(); },
          { "editor" } },
        { "Settings chosen again", [&] { panel.getLogoMenu().setSelectedId (0, juce::dontSendNotification);
                                         // The selection is first reset to 0 without notification.
                                         // Choosing the already-selected id again would not count
                                         // as a change, so no notification would reach the panel.
                                         panel.getLogoMenu().setSelectedId (QX_Plugin_Window::settingsId, juce::sendNotificationSync); },
          { "Settings", "editor" } },
        { "cancelled", [&] { panel.getSettingsWindow().getContent().buttonClicked (&panel.getSettingsWindow().getContent().cancelButton); },
          { "editor" } },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.step);
        s.action();
        EXPECT_EQ (windowsOnScreenOnceSettled (*editor, s.expected), s.expected);
        // Checks that the window's own visibility flag agrees with what the window manager shows.
        EXPECT_EQ (panel.getSettingsWindow().isWindowVisible(), s.expected.contains ("Settings"));
    }

    processor->editorBeingDeleted (editor.get());
    editor.reset();
}
