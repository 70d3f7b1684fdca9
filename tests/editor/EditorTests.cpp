// The editor as a user meets it: the real processor, editor, panel and controls, rendered into
// images and driven with mouse events on a (virtual) display.

#include "EditorTestSupport.h"
#include "JuceGuiTestEnvironment.h"
#include "TestHelpers.h"

#include "resources/EmbeddedResources.h"
#include "editor/LustroAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ParameterTable;
using namespace testing_helpers;

namespace
{
// Holds only the left button; presses and drags pass it, while releases pass empty modifiers
// because no button is held at that moment.
const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);

// Renders the component and its children over its local bounds at scale 1, so the image is as many
// pixels as the component's bounds. The tests compare these images with film-strip frames and
// background artwork.
juce::Image snapshotOf (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// Images of different sizes count as different. Otherwise every pixel's full ARGB value must
// match, and the first mismatch ends the scan.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;
    return true;
}

// Records what a host hears from the processor about one parameter.
struct HostRecorder : public juce::AudioProcessorListener
{
    // Counts calls only for the one watched parameter index; calls for other indices still arrive
    // but add nothing.
    explicit HostRecorder (int index) : watched (index) {}

    // The comparison converts to 0 or 1, so each change of the watched parameter adds one and
    // changes of any other parameter add zero.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes += index == watched; }
    // Changes to the processor as a whole are not counted.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // A single drag should give one begin and one matching end here.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins += index == watched; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends += index == watched; }

    // Fixed at construction, so one recorder watches a single parameter for its whole life.
    const int watched;
    int changes = 0, begins = 0, ends = 0;
};

// A processor with its editor open on screen, as a host shows it.
class EditorTest : public ::testing::Test
{
protected:
    // Each test gets a fresh processor rooted in a new scratch folder, so settings, locks and
    // presets written by one test never reach another. The editor is then opened on the desktop.
    void SetUp() override
    {
        processor = std::make_unique<LustroAudioProcessor> (makeScratchFolder());
        open();
    }

    // The editor must go first: close() calls editorBeingDeleted on the processor, which needs
    // both objects to still exist.
    void TearDown() override
    {
        close();
        processor.reset();
    }

    // Adding the editor to the desktop with no style flags and making it visible gives it a real
    // peer. Mouse, popup-menu and modal code then run as they would inside a host.
    void open()
    {
        editor.reset (static_cast<LustroAudioProcessorEditor*> (processor->createEditor()));
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    // Tests may close and reopen the editor themselves, so the null check lets TearDown's later
    // close skip editorBeingDeleted.
    void close()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    QX_Plugin_Window& panel() { return editor->getMainPanel(); }
    // The result of knobFor is dereferenced directly, so the index must be one that has a knob on
    // the panel.
    tessaril::FilmStripKnob& knob (int parameterIndex) { return *panel().knobFor (parameterIndex); }

    std::unique_ptr<LustroAudioProcessor> processor;
    std::unique_ptr<LustroAudioProcessorEditor> editor;
};
} // namespace

//==============================================================================
TEST_F (EditorTest, PanelRendersAtTheFirstOpenSizeAndEveryMenuSize)
{
    // A fresh editor opens at 980 x 296, which is checked first. The other three sizes are the
    // entries of the logo menu's size choices.
    struct Case { const char* name; int width, height; } cases[] = {
        { "first-open", 980, 296 }, { "small", 870, 262 }, { "default", 1306, 394 }, { "big", 2612, 788 },
    };

    const auto background = EmbeddedResources::backgroundImage();
    // Raising the gain and calling refresh copies the new value into the controls at once, without
    // waiting for the editor's timer.
    setReal (*processor, lowGain, 12.0f);
    editor->refresh();

    EXPECT_EQ (editor->getWidth(), 980);
    for (const auto& c : cases)
    {
        // The snapshot is taken straight after setSize and must already have the requested pixel
        // size.
        editor->setSize (c.width, c.height);
        const auto image = snapshotOf (*editor);
        ASSERT_EQ (image.getWidth(), c.width);
        ASSERT_EQ (image.getHeight(), c.height);

        saveRender (image, juce::String ("panel-") + c.name);

        // Every third pixel in each direction is sampled, about one pixel in nine. Any alpha below
        // 255 counts as a gap.
        int transparent = 0;
        for (int y = 0; y < image.getHeight(); y += 3)
            for (int x = 0; x < image.getWidth(); x += 3)
                transparent += image.getPixelAt (x, y).getAlpha() != 255;
        EXPECT_EQ (transparent, 0) << c.name << ": every pixel of the window is painted";

        // The Low Gain knob's cap is drawn over the background where the artwork is dark.
        const float scale = editor->getScale();
        // The Low Gain knob sits at (442, 362) and is 116 x 118 in design pixels, so its centre is
        // offset (58, 59). Scaling turns this into window pixels: at 980 wide the scale is 0.5,
        // giving (250, 210.5), which is read as (250, 210). The bare artwork is read at the same
        // design point, (500, 421).
        const auto capCentre = juce::Point<float> (442.0f + 58.0f, 362.0f + 59.0f) * scale;
        const auto drawn = image.getPixelAt ((int) capCentre.x, (int) capCentre.y);
        const auto bare = background.getPixelAt (500, 421);
        EXPECT_GT (drawn.getBrightness(), bare.getBrightness() + 0.3f) << c.name;
    }

    // The about card over the dimmed panel, for a look.
    panel().getAbout().setVisible (true);
    // Saved only for inspection; nothing is asserted on this render.
    saveRender (snapshotOf (*editor), "panel-about");
}

TEST_F (EditorTest, KnobsAndMetersDrawTheFrameOfTheirValue)
{
    // The large strip has 256 frames and the small one 128. The expected frames are value ×
    // (frames − 1), rounded: 0.5 × 255 = 127.5 gives frame 128, and 1.0 × 127 gives frame 127.
    struct KnobCase { int parameter; int frames; double value; int frame; } knobCases[] = {
        { dryGain, 256, 0.0, 0 }, { dryGain, 256, 0.5, 128 }, { dryGain, 256, 1.0, 255 },
        { lowFreq, 128, 0.0, 0 }, { lowFreq, 128, 1.0, 127 },
    };

    for (const auto& c : knobCases)
    {
        auto& k = knob (c.parameter);
        // dontSendNotification leaves the parameter alone, so only the knob's drawing of its own
        // value is checked.
        k.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (k.getShownFrame(), c.frame);
        const auto strip = c.frames == 256 ? EmbeddedResources::knobLargeStrip() : EmbeddedResources::knobSmallStrip();
        // The expected image is the frame's rectangle cut from the strip. An exact pixel match
        // also requires the knob to be exactly one frame in size.
        const auto expected = strip.getClippedImage (EmbeddedResources::frameBounds (strip, c.frames, c.frame));
        EXPECT_TRUE (samePixels (snapshotOf (k), expected)) << "value " << c.value;
    }

    // For level meters, −60 dB gives frame 0 and 0 dB gives frame 16, spread evenly: −30 gives 8,
    // and −3.75 gives 56.25 / 60 × 16 = 15. A silent level lies below the range and shows frame 0.
    // The reduction meter takes 0 to 1, so 0.5 gives frame 8.
    struct MeterCase { QX_Animation* meter; double value; int frame; } meterCases[] = {
        { &panel().getInputLedLeft(), -60.0, 0 }, { &panel().getInputLedLeft(), -30.0, 8 },
        { &panel().getInputLedLeft(), 0.0, 16 }, { &panel().getInputLedLeft(), QX_Plugin_Window::levelToDecibels (0.0f), 0 },
        { &panel().getInputLedLeft(), -3.75, 15 }, { &panel().getOutputLedRight(), QX_Plugin_Window::levelToDecibels (1.0f), 16 },
        { &panel().getReductionLed(), 1.0, 16 }, { &panel().getReductionLed(), 0.5, 8 },
    };

    for (const auto& c : meterCases)
    {
        // The meter's snapshot must equal its film strip cut at the source rectangle of the
        // expected frame.
        c.meter->showValue (c.value);
        EXPECT_EQ (c.meter->getShownFrame(), c.frame) << c.value;
        const auto& strip = c.meter->strip;
        EXPECT_TRUE (samePixels (snapshotOf (*c.meter), strip.filmStrip.getClippedImage (strip.sourceOf (c.frame)))) << c.value;
    }
}

//==============================================================================
TEST_F (EditorTest, ScaleFollowsTheWidthAndAHostsSizeOfAnotherRatioShowsTheWholePanel)
{
    // The expected scale is the smaller of width / 1960 and height / 592. For example, 1306 / 1960
    // = 0.66633 at 1306 x 394, and for 2000 x 394 the height wins with 394 / 592 = 0.66554. For
    // 600 x 150, 150 / 592 = 0.25338 beats 600 / 1960.
    struct Case { int width, height; float scale; } cases[] = {
        // The installed ratio, up to the height's rounding: the width alone.
        { 980, 296, 0.5f }, { 1306, 394, 0.66633f }, { 870, 262, 0.44388f }, { 2612, 788, 1.33265f },
        { 1000, 302, 0.5102f },
        // Taller than the ratio: still the width; wider: the height.
        { 1306, 600, 0.66633f }, { 960, 540, 0.48980f }, { 2000, 394, 0.66554f }, { 2612, 600, 1.01351f },
        // Below the limits, as a host may give.
        { 600, 150, 0.25338f },
    };

    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        // mat00 is the horizontal scale; the equality with mat11 checked below confirms the
        // scaling is uniform.
        EXPECT_NEAR (panel().getTransform().mat00, c.scale, 0.00001f) << c.width << " x " << c.height;
        const auto shown = panel().getBoundsInParent();
        // One pixel of slack allows for rounding of the scaled bounds.
        EXPECT_LE (shown.getRight(), c.width + 1) << c.width << " x " << c.height;
        EXPECT_LE (shown.getBottom(), c.height + 1) << c.width << " x " << c.height;
        EXPECT_EQ (panel().getTransform().mat00, panel().getTransform().mat11);
        // The panel keeps its 1960 x 592 design bounds, and only its transform changes with the
        // window size.
        EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 0, 1960, 592)) << "the panel is never laid out again";
        // The processor records every size it is given, including the 600 x 150 that falls below
        // the editor's limits.
        EXPECT_EQ (processor->currentWidth, c.width);
        EXPECT_EQ (processor->currentHeight, c.height);
    }
}

TEST_F (EditorTest, CornerDragStaysWithinLimitsAtTheFixedRatioAndDoubleClickGivesTheDefault)
{
    // The resize corner is invisible (alpha 0) until the mouse enters it and hides again on exit.
    juce::Component& corner = editor->getResizer();
    EXPECT_EQ (corner.getAlpha(), 0.0f);
    corner.mouseEnter (mouseEvent (corner, { 5, 5 }, {}));
    EXPECT_EQ (corner.getAlpha(), 1.0f);
    corner.mouseExit (mouseEvent (corner, { 5, 5 }, {}));
    EXPECT_EQ (corner.getAlpha(), 0.0f);

    // The default size's ratio is computed in float and then widened. The constrainer's fixed
    // ratio must equal that value exactly.
    const double ratio = (double) (1306.0f / 394.0f);
    EXPECT_DOUBLE_EQ (editor->getSizeConstrainer().getFixedAspectRatio(), ratio);

    // The drags move vertically only one fifth as far as horizontally, which is not the panel's
    // ratio. Large drags in either direction must stop at 870 to 2612 wide and 262 to 788 high,
    // with the ratio kept to within 0.02.
    for (float offset : { 5000.0f, -5000.0f, 300.0f, -40.0f })
    {
        const juce::Point<float> start (10.0f, 10.0f);
        corner.mouseDown (mouseEvent (corner, start, leftButton, start));
        corner.mouseDrag (mouseEvent (corner, start + juce::Point<float> (offset, offset * 0.2f), leftButton, start));
        corner.mouseUp (mouseEvent (corner, start + juce::Point<float> (offset, offset * 0.2f), {}, start));

        EXPECT_GE (editor->getWidth(), 870);
        EXPECT_LE (editor->getWidth(), 2612);
        EXPECT_GE (editor->getHeight(), 262);
        EXPECT_LE (editor->getHeight(), 788);
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), ratio, 0.02) << offset;
    }

    // Starting from a size off the ratio, a double-click on the corner must still give the default
    // 1306 x 394.
    editor->setSize (2000, 600);
    corner.mouseDoubleClick (mouseEvent (corner, { 5, 5 }, leftButton));
    EXPECT_EQ (editor->getWidth(), 1306);
    EXPECT_EQ (editor->getHeight(), 394);
}

TEST_F (EditorTest, SavedGuiSizeIsWrittenOnCloseOnlyWhenSaveGuiSizeIsOn)
{
    // A non-empty settings file must already exist before any editor change, so later contents can
    // be compared with it.
    const juce::File settingsFile = juce::File (processor->settings.settingsPath).getChildFile (processor->settings.settingsFileName);
    const auto before = settingsFile.loadFileAsString();
    ASSERT_TRUE (before.isNotEmpty());

    // With Save GUI Size off, as it is in a fresh folder, closing after a resize must leave the
    // file byte for byte unchanged.
    editor->setSize (1306, 394);
    close();
    EXPECT_EQ (settingsFile.loadFileAsString(), before) << "with Save GUI Size off, closing writes nothing";

    // The flag is switched on in memory only. On reopening, the saved size of 960 x 540 is used
    // even though it is off the fixed ratio.
    processor->settings.guiSizeSaved = true;
    open();
    EXPECT_EQ (editor->getWidth(), 960) << "the saved size (the settings' default) is applied unchanged";
    EXPECT_EQ (editor->getHeight(), 540);
    editor->setSize (2612, 788);
    close();

    // A separate settings object reads the root folder again, which proves that close wrote the
    // new size to disk.
    tessaril::QX_PluginSettings reread (juce::File (processor->settings.rootFolder));
    reread.loadSettings();
    EXPECT_TRUE (reread.guiSizeSaved);
    EXPECT_EQ (reread.savedWidth, 2612);
    EXPECT_EQ (reread.savedHeight, 788);
}

TEST_F (EditorTest, LogoMenuSizesAndWebPages)
{
    juce::Array<juce::URL> opened;
    // Web pages are recorded here instead of opened in a browser.
    panel().openWebPage = [&opened] (const juce::URL& url) { opened.add (url); };
    auto& menu = panel().getLogoMenu();
    editor->removeFromDesktop(); // sizes are the editor's alone here, with no window manager's say

    struct Case { int id, width, height; } cases[] = {
        { QX_Plugin_Window::sizeBigId, 2612, 788 }, { QX_Plugin_Window::sizeSmallId, 870, 262 },
        { QX_Plugin_Window::sizeDefaultId, 1306, 394 }, { QX_Plugin_Window::sizeDefaultId, 1306, 394 },
    };
    for (const auto& c : cases)
    {
        // 1000 x 400 matches no menu size, so each entry must change the size. Default is listed
        // twice to show an entry works again once the selection has been cleared.
        editor->setSize (1000, 400);
        // The synchronous notification runs the menu handler at once, and running messages lets
        // any posted resize complete.
        menu.setSelectedId (c.id, juce::sendNotificationSync);
        runMessages (30);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (menu.getSelectedId(), 0) << "the selection is cleared, so the same entry works again";
    }

    // Each of these six entries must open exactly one page, and every one of those pages must be
    // an https address.
    for (int id : { 1, 2, 100, 101, 102, 103 })
    {
        menu.setSelectedId (id, juce::sendNotificationSync);
        runMessages (30);
    }
    ASSERT_EQ (opened.size(), 6);
    for (const auto& url : opened)
        EXPECT_TRUE (url.toString (false).startsWith ("https://")) << url.toString (false);
}

//==============================================================================
TEST_F (EditorTest, KnobDragSendsOneGestureAndMarksThePreset)
{
    // Attached to the processor, the recorder sees what a host would see during the drag.
    HostRecorder host (lowGain);
    processor->addListener (&host);
    auto& k = knob (lowGain);

    // The centre of the 116 x 118 knob. Hovering shows the value bubble at once with the
    // parameter's current text.
    const juce::Point<float> start (58.0f, 59.0f);
    k.mouseEnter (mouseEvent (k, start, {}));
    ASSERT_NE (k.getValueBubble(), nullptr);
    EXPECT_TRUE (k.getValueBubble()->isVisible());
    EXPECT_EQ (k.getValueBubble()->getText(), "0.0 dB");

    // Drag offsets are measured from the press point, so the last one is 50 pixels up. Over 250
    // design pixels of travel that is 0.2, checked to within one 1/255 step.
    k.mouseDown (mouseEvent (k, start, leftButton, start));
    for (float dy : { 10.0f, 30.0f, 50.0f })
        k.mouseDrag (mouseEvent (k, start - juce::Point<float> (0.0f, dy), leftButton, start));
    k.mouseUp (mouseEvent (k, start - juce::Point<float> (0.0f, 50.0f), {}, start));
    processor->removeListener (&host);

    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_GE (host.changes, 3);
    EXPECT_NEAR (processor->parameter (lowGain).getValue(), 0.2f, 1.0f / 255.0f) << "50 of 250 design pixels";
    // The parameter must hold exactly the knob's value. A user edit also marks the current preset
    // as changed.
    EXPECT_EQ (processor->parameter (lowGain).getValue(), (float) k.getValue());
    EXPECT_TRUE (processor->settings.presetsDirty);

    // After the bubble's timer has run, its text shows the parameter's own text for its value.
    runMessages (150);
    EXPECT_EQ (k.getValueBubble()->getText(), processor->parameter (lowGain).getText (processor->parameter (lowGain).getValue(), 2));
    k.mouseExit (mouseEvent (k, start, {}));
    EXPECT_FALSE (k.getValueBubble()->isVisible());
}

TEST_F (EditorTest, DoubleClickAndAltClickResetShiftDoubleClickAndRightClickDoNot)
{
    auto& k = knob (dryGain);
    const float defaultValue = processor->parameter (dryGain).getDefaultValue();
    const juce::Point<float> p (58.0f, 59.0f);

    // Each case first moves the value to 0.2 and refreshes, so the knob starts away from its
    // default.
    setParameter (*processor, dryGain, 0.2f);
    editor->refresh();
    k.mouseDoubleClick (mouseEvent (k, p, leftButton, p, 2));
    // Half a 1/255 step of tolerance allows for the knob's quantised values.
    EXPECT_NEAR (processor->parameter (dryGain).getValue(), defaultValue, 0.5f / 255.0f);

    setParameter (*processor, dryGain, 0.2f);
    editor->refresh();
    // An alt-press followed by a release resets the value with no double-click needed.
    k.mouseDown (mouseEvent (k, p, leftButton.withFlags (juce::ModifierKeys::altModifier), p));
    k.mouseUp (mouseEvent (k, p, juce::ModifierKeys (juce::ModifierKeys::altModifier), p));
    EXPECT_NEAR (processor->parameter (dryGain).getValue(), defaultValue, 0.5f / 255.0f);

    setParameter (*processor, dryGain, 0.2f);
    editor->refresh();
    // A shift double-click keeps the value and starts no bubble timer.
    k.mouseDoubleClick (mouseEvent (k, p, leftButton.withFlags (juce::ModifierKeys::shiftModifier), p, 2));
    EXPECT_FLOAT_EQ (processor->parameter (dryGain).getValue(), 0.2f);
    EXPECT_FALSE (k.isBubbleTimerRunning());

    // A right-click opens the lock menu as a child of the panel and never moves the knob, not even
    // with a drag after it.
    const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
    // The global modifier state is set as well as the event's, and cleared afterwards, so code
    // that reads the global state also sees a right button.
    juce::ModifierKeys::currentModifiers = rightButton;
    k.mouseDown (mouseEvent (k, p, rightButton, p));
    // The lock menu is the modal component, and it must be parented to the panel.
    auto* menuWindow = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (menuWindow, nullptr);
    EXPECT_EQ (menuWindow->getParentComponent(), &panel()) << "the menu scales with the panel instead of opening on the desktop";
    EXPECT_FALSE (k.getValueBubble()->isVisible());
    // An 80-pixel drag with the right button still held must leave the value at 0.2.
    k.mouseDrag (mouseEvent (k, p - juce::Point<float> (0.0f, 80.0f), rightButton, p));
    k.mouseUp (mouseEvent (k, p - juce::Point<float> (0.0f, 80.0f), {}, p));
    juce::ModifierKeys::currentModifiers = {};
    runMessages (50);
    EXPECT_FLOAT_EQ (processor->parameter (dryGain).getValue(), 0.2f);
    // Closing the menu without a choice must leave the parameter unlocked.
    juce::PopupMenu::dismissAllActiveMenus();
    runMessages (50);
    EXPECT_FALSE (processor->parameter (dryGain).isLocked) << "a dismissed menu changes nothing";
}

TEST_F (EditorTest, HostAutomationMovesTheKnobWithinOneTickWithoutMarkingThePreset)
{
    // These calls change the processor only. The knob still reads 0 until refresh or the editor's
    // timer copies the value across.
    setParameter (*processor, lowGain, 0.5f);
    setParameter (*processor, hq, 1.0f);
    EXPECT_EQ (knob (lowGain).getValue(), 0.0);
    editor->refresh();
    // The knob holds values in 255 steps: 0.5 × 255 = 127.5 rounds to step and frame 128.
    EXPECT_DOUBLE_EQ (knob (lowGain).getValue(), 128.0 * (double) (1.0f / 255.0f)) << "held as 128/255";
    EXPECT_EQ (knob (lowGain).getShownFrame(), 128);
    EXPECT_TRUE (panel().getHQButton().getToggleState());
    // Changes from the host side do not mark the preset, unlike the drag above.
    EXPECT_FALSE (processor->settings.presetsDirty);

    setParameter (*processor, lowGain, 1.0f);
    // No refresh is called here, so within 150 ms the editor's own timer has to pick up the new
    // value.
    runMessages (150);
    EXPECT_EQ (knob (lowGain).getValue(), 1.0) << "the editor's own timer refreshes too";
}

TEST_F (EditorTest, HQButtonAndParameterStayInStep)
{
    auto& button = panel().getHQButton();
    EXPECT_FALSE (button.getToggleState());

    // triggerClick delivers its click through the message loop, so messages are run before the
    // parameter is read.
    button.triggerClick();
    runMessages (50);
    EXPECT_EQ (processor->parameter (hq).getValue(), 1.0f);
    editor->refresh();
    EXPECT_TRUE (button.getToggleState());

    button.triggerClick();
    runMessages (50);
    EXPECT_EQ (processor->parameter (hq).getValue(), 0.0f);

    // A change made on the processor's side reaches the button on refresh.
    setParameter (*processor, hq, 1.0f);
    editor->refresh();
    EXPECT_TRUE (button.getToggleState());
}

//==============================================================================
TEST_F (EditorTest, LocksReachTheProcessorSurviveReopeningAndUnlockAllClearsThem)
{
    // Locks chosen in a knob's menu reach the processor's lockedParameters only when the editor
    // refreshes, so drive is still unlocked before that refresh.
    knob (drive).contextMenu.handleResult (tessaril::QX_ControlContextualMenu::lockParameterId);
    knob (lowGain).contextMenu.handleResult (tessaril::QX_ControlContextualMenu::lockParameterId);
    EXPECT_FALSE (processor->lockedParameters[drive]);
    editor->refresh();
    EXPECT_TRUE (processor->lockedParameters[drive]);
    EXPECT_TRUE (processor->lockedParameters[lowGain]);

    // The lock entry, item id 1, must appear ticked in the drive knob's rebuilt menu.
    const auto menu = knob (drive).contextMenu.buildMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    bool tickedLock = false;
    while (items.next())
        tickedLock = tickedLock || (items.getItem().itemID == 1 && items.getItem().isTicked);
    EXPECT_TRUE (tickedLock) << "the menu shows the lock";

    // After clearing the parameter's own flag, reopening must take the lock back from the
    // processor's table.
    close();
    processor->parameter (drive).isLocked = false; // only the processor's table carries locks
    open();
    EXPECT_TRUE (knob (drive).boundParameter.isLocked);

    // Unlock All from any single knob clears, after refresh, every knob's lock, its menu's pending
    // request and the processor's table.
    knob (hiFreq).contextMenu.handleResult (tessaril::QX_ControlContextualMenu::unlockAllId);
    editor->refresh();
    for (auto* k : panel().getKnobs())
    {
        EXPECT_FALSE (k->boundParameter.isLocked);
        EXPECT_FALSE (k->contextMenu.unlockAllRequested);
        EXPECT_FALSE (processor->lockedParameters[(size_t) k->parameterIndex]);
    }
}

TEST_F (EditorTest, MenuResultArrivingAfterTheEditorClosedDoesNothing)
{
    // The callback is taken as a pending menu would hold it, and the unique_ptr owns it. When it
    // arrives after close, a lock result must change neither the parameter nor the table.
    std::unique_ptr<juce::ModalComponentManager::Callback> callback (knob (push).contextMenu.makeResultCallback());
    close();
    callback->modalStateFinished (tessaril::QX_ControlContextualMenu::lockParameterId);
    EXPECT_FALSE (processor->parameter (push).isLocked);
    EXPECT_FALSE (processor->lockedParameters[push]);
}

//==============================================================================
TEST_F (EditorTest, HoverHelpAppearsAfterHalfASecondAndGoesOnLeaveOrPress)
{
    // The second preset-bar button is the random button, as its name check confirms.
    auto buttons = panel().getPresetBarButtons();
    auto& rand = *buttons[1];
    ASSERT_EQ (rand.getName(), "randButton");

    // Leaving after 200 ms, then waiting another 600 ms, shows that no bubble appears once the
    // pointer has gone.
    rand.mouseEnter (mouseEvent (rand, { 5, 5 }, {}));
    runMessages (200);
    rand.mouseExit (mouseEvent (rand, { 5, 5 }, {}));
    runMessages (600);
    EXPECT_EQ (rand.hoverHelp.getBubble(), nullptr) << "leaving within 500 ms shows no bubble";

    rand.mouseEnter (mouseEvent (rand, { 5, 5 }, {}));
    // 700 ms passes the 500 ms delay. The bubble is parented to the panel, and leaving removes it
    // at once, with no messages run in between.
    runMessages (700);
    auto* bubble = rand.hoverHelp.getBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->getText(), "Randomize");
    EXPECT_EQ (bubble->getParentComponent(), &panel());
    EXPECT_TRUE (bubble->isVisible());
    rand.mouseExit (mouseEvent (rand, { 5, 5 }, {}));
    EXPECT_EQ (rand.hoverHelp.getBubble(), nullptr);

    auto& combo = panel().getLogoMenu();
    // The logo box's help is switched on, parented and given text here, so that its bubble can be
    // tested.
    combo.hoverHelp.helpEnabled = true;
    combo.hoverHelp.bubbleParent = &panel();
    combo.hoverHelp.helpText = "Menu";
    combo.mouseEnter (mouseEvent (combo, { 5, 5 }, {}));
    runMessages (700);
    ASSERT_NE (combo.hoverHelp.getBubble(), nullptr);
    combo.mouseDown (mouseEvent (combo, { 5, 5 }, leftButton, { 5, 5 }));
    EXPECT_EQ (combo.hoverHelp.getBubble(), nullptr) << "pressing the box removes its bubble";
    combo.mouseUp (mouseEvent (combo, { 5, 5 }, {}, { 5, 5 }));
    // Closes any menu the press opened, so it does not stay open into later tests.
    juce::PopupMenu::dismissAllActiveMenus();
    runMessages (50);
}

TEST_F (EditorTest, PresetBarSitsAroundThePresetBox)
{
    // Expected bounds in panel design pixels, in the order getPresetBarButtons returns them. The
    // HQ button sits two pixels higher than the rest.
    struct Case { const char* name; juce::Rectangle<int> bounds; } cases[] = {
        { "hqButton", { 539, 14, 54, 54 } },   { "randButton", { 593, 16, 54, 54 } }, { "resetButton", { 647, 16, 54, 54 } },
        { "prevButton", { 701, 16, 54, 54 } }, { "nextButton", { 1205, 16, 54, 54 } }, { "saveButton", { 1259, 16, 54, 54 } },
        { "delButton", { 1313, 16, 54, 54 } },
    };
    auto buttons = panel().getPresetBarButtons();
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        EXPECT_EQ (buttons[i]->getName(), cases[i].name);
        EXPECT_EQ (buttons[i]->getBounds(), cases[i].bounds) << cases[i].name;
    }
    // The Low Gain bounds are the ones the render test uses to find the knob's cap.
    EXPECT_EQ (knob (lowGain).getBounds(), juce::Rectangle<int> (442, 362, 116, 118));
    EXPECT_EQ (knob (hiFreq).getBounds(), juce::Rectangle<int> (1256, 236, 88, 90));
    EXPECT_EQ (knob (output).getBounds(), juce::Rectangle<int> (1600, 362, 116, 118));
    EXPECT_EQ (knob (blend).getBounds(), juce::Rectangle<int> (1614, 236, 88, 90));
    EXPECT_EQ (panel().getReductionLed().getBounds(), juce::Rectangle<int> (1832, 196, 24, 320));
}

//==============================================================================
// Without a compositor (as here, Xvfb with openbox) JUCE makes menu windows opaque and paints them
// white before the look draws its background; the background must then cover every pixel.
TEST_F (EditorTest, MenuBackgroundsLeaveNoWhiteCornersWhereMenusAreOpaque)
{
    // The cast to a reference fails unless the panel uses this look. Menu windows must count as
    // opaque when the background colour is opaque or when the desktop cannot show semi-transparent
    // windows.
    auto& look = dynamic_cast<pluginLookAndFeel&> (panel().getLookAndFeel());
    const auto background = look.findColour (juce::PopupMenu::backgroundColourId);
    EXPECT_EQ (look.menuWindowsAreOpaque(), background.isOpaque() || ! juce::Desktop::canUseSemiTransparentWindows());

    // Drawn as JUCE draws it: over white in an opaque menu, over nothing in a translucent one.
    const struct { bool opaqueWindow; juce::Colour corner, middle; } forms[] = {
        { true, background.withAlpha (1.0f), background.withAlpha (1.0f) },
        { false, juce::Colour(), background },
    };
    for (const auto& form : forms)
    {
        SCOPED_TRACE (form.opaqueWindow ? "opaque" : "translucent");
        // The image starts fully transparent; only the opaque form is painted white first, as JUCE
        // does.
        juce::Image image (juce::Image::ARGB, 300, 120, true);
        {
            juce::Graphics g (image);
            if (form.opaqueWindow)
                g.fillAll (juce::Colours::white);
            pluginLookAndFeel::drawMenuBackground (g, image.getWidth(), image.getHeight(), background, form.opaqueWindow);
        }
        // In the opaque form every corner must be the background at full alpha. In the translucent
        // form every corner must be fully transparent, which is what juce::Colour() is, so no
        // white or partly drawn edge shows.
        for (const auto corner : { juce::Point<int> (0, 0), { 299, 0 }, { 0, 119 }, { 299, 119 } })
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getARGB(), form.corner.getARGB()) << corner.toString();
        // The middle pixel must carry the background colour itself, including its own alpha in the
        // translucent form.
        EXPECT_EQ (image.getPixelAt (150, 60).getARGB(), form.middle.getARGB());
    }

    // The panel's own menus, as they open here.
    const std::pair<const char*, std::function<void()>> menus[] = {
        { "logo", [this] { panel().getLogoMenu().showPopup(); } },
        { "preset", [this] { panel().getPresetMenu().showPopup(); } },
        { "knob", [this] { knob (drive).contextMenu.showMenu (knob (drive)); } },
    };
    for (const auto& [name, show] : menus)
    {
        SCOPED_TRACE (name);
        // Menus open asynchronously, which under load can take a while; a menu opened without a
        // click can also be closed again by a focus change of the virtual display's window
        // manager, so it is opened again (a few times at most) until it stays.
        juce::Component* window = nullptr;
        // Up to five attempts are made. Each waits at most 100 × 20 ms = 2 s for a modal
        // component, then 50 ms more, and if all five fail the assertion below stops this menu's
        // check.
        for (int attempt = 0; attempt < 5 && window == nullptr; ++attempt)
        {
            show();
            for (int wait = 0; wait < 100 && juce::Component::getCurrentlyModalComponent() == nullptr; ++wait)
                runMessages (20);
            runMessages (50);
            window = juce::Component::getCurrentlyModalComponent();
        }
        ASSERT_NE (window, nullptr);
        const auto shown = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);

        saveRender (shown, juce::String ("menu-") + name);

        // The four corners and two pixels one step inside must each be transparent or dark, with
        // brightness below 0.5, so no white shows there.
        const int right = shown.getWidth() - 1, bottom = shown.getHeight() - 1;
        for (const auto corner : { juce::Point<int> (0, 0), { right, 0 }, { 0, bottom }, { right, bottom }, { 1, 1 }, { right - 1, bottom - 1 } })
        {
            const auto pixel = shown.getPixelAt (corner.x, corner.y);
            EXPECT_TRUE (pixel.getAlpha() == 0 || pixel.getBrightness() < 0.5f) << corner.toString() << " " << pixel.toDisplayString (true);
        }
        juce::PopupMenu::dismissAllActiveMenus();
        // Waits up to 2 s for the menu to go, so the next menu's search does not find this one
        // still open.
        for (int wait = 0; wait < 100 && juce::Component::getCurrentlyModalComponent() != nullptr; ++wait)
            runMessages (20);
        runMessages (50);
    }
}
