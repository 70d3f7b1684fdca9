/*
 * Builds the main panel in its design space (logo menu, preset box and bar buttons, LED meters and
 * film-strip knobs) and keeps it in step with the processor. The editor's timer calls
 * updateFromProcessor, which pushes lock flags out, takes the news, and pulls parameter values and
 * levels into the knobs and meters. Knob gestures and buttons flow the other way through the
 * listener callbacks. knobPlaces gives positions in creation order, so knobList and that list must
 * stay aligned. loadedPresetFile records the file the processor last loaded, so a box change loads
 * only a different one.
 */
#include "editor/QX_Plugin_Window.h"

#include "resources/EmbeddedResources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using namespace ParameterTable;

// Horizontal distance between neighbouring band columns; the maximizer's second column also sits
// one pitch to the right of its first.
constexpr int columnPitch = 160;
// Top edges of the small row (frequencies, drive, blend) and the large row (gains, dry, push,
// output).
constexpr int smallKnobY = 236;
constexpr int largeKnobY = 362;

// One knob: its parameter index, whether it uses the large strip, and its top-left corner in
// design pixels.
struct KnobPlace
{
    int parameter;
    bool large;
    int x;
    int y;
};

// The knobs in creation order, each centred under its printed column: the Dry column, six band
// columns 160 pixels apart, and the maximizer's two columns (Drive over Push, Blend over Output).
std::vector<KnobPlace> knobPlaces()
{
    // Dry comes first, so knob 0 is the dry gain; resized reads this list by the same position as
    // knobList.
    std::vector<KnobPlace> places { { dryGain, true, 242, largeKnobY } };

    const int bandFreqs[] = { lowFreq, lowMidFreq, midFreq, hiMidFreq, presenceFreq, hiFreq };
    const int bandGains[] = { lowGain, lowMidGain, midGain, hiMidGain, presenceGain, hiGain };
    for (int band = 0; band < 6; ++band)
    {
        // Band b's frequency knob sits at x = 456 + 160b and its gain knob at 442 + 160b, so band
        // 2's knobs stand at 776 and 762.
        places.push_back ({ bandFreqs[band], false, 456 + columnPitch * band, smallKnobY });
        places.push_back ({ bandGains[band], true, 442 + columnPitch * band, largeKnobY });
    }

    // The bands bring the list to 13 knobs, and these four make 17.
    places.push_back ({ drive, false, 1454, smallKnobY });
    places.push_back ({ push, true, 1440, largeKnobY });
    places.push_back ({ blend, false, 1454 + columnPitch, smallKnobY });
    places.push_back ({ output, true, 1440 + columnPitch, largeKnobY });
    return places;
}

// Every meter is 24 by 320 design pixels with its top at 196; only x differs between them.
constexpr int meterWidth = 24, meterHeight = 320, meterY = 196;

juce::Colour withAlpha (juce::uint32 colour, juce::uint8 alpha)
{
    // Replaces the alpha of an ARGB colour, for example 0xf2 for the nearly opaque popup shades.
    return juce::Colour (colour).withAlpha (alpha);
}

// The panel's combo boxes: no background, outline or button of their own, text in the panel's
// text colour.
void setBoxColours (juce::ComboBox& box, juce::Colour arrow)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::buttonColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::textColourId, juce::Colour (QX_Plugin_Window::textColour));
    box.setColour (juce::ComboBox::arrowColourId, arrow);
}

juce::String icon (juce::juce_wchar character)
{
    // A one-character string holding a glyph of the icon font.
    return juce::String::charToString (character);
}
} // namespace

QX_Plugin_Window::QX_Plugin_Window (LustroAudioProcessor& processorToUse, tessaril::QX_Dialogs& dialogsToUse)
    : processor (processorToUse), dialogs (dialogsToUse)
{
    // The opener is stored in a member that comboBoxChanged calls for every link entry.
    openWebPage = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
    about = std::make_unique<tessaril::QX_NewAboutComponent>();
    settingsWindow = std::make_unique<tessaril::QX_SettingsWindow> (*this, processor.settings, dialogs);
    // True for a panel built within justOpenedMs of the processor's creation; the first
    // updateFromProcessor then syncs the preset box again and repaints.
    justOpened = juce::Time::getMillisecondCounter() - processor.creationTime < justOpenedMs;

    const juce::Colour light (textColour), lightF2 = withAlpha (textColour, 0xf2), darkF2 = withAlpha (shadeColour, 0xf2);
    lookAndFeel = std::make_unique<pluginLookAndFeel>();
    lookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, light);
    lookAndFeel->setColour (juce::PopupMenu::highlightedTextColourId, darkF2);
    lookAndFeel->setColour (juce::PopupMenu::backgroundColourId, darkF2);
    lookAndFeel->setColour (juce::PopupMenu::textColourId, light);
    lookAndFeel->setColour (juce::PopupMenu::headerTextColourId, light);
    lookAndFeel->setColour (juce::BubbleComponent::backgroundColourId, darkF2);
    lookAndFeel->setColour (juce::BubbleComponent::outlineColourId, lightF2);
    lookAndFeel->setColour (juce::TooltipWindow::textColourId, lightF2);
    lookAndFeel->setColour (juce::Slider::textBoxBackgroundColourId, darkF2);
    lookAndFeel->setColour (juce::Slider::textBoxOutlineColourId, lightF2);
    lookAndFeel->setColour (juce::Slider::textBoxHighlightColourId, lightF2);
    lookAndFeel->setColour (juce::Slider::textBoxTextColourId, lightF2);
    lookAndFeel->setColour (juce::TextEditor::textColourId, lightF2);
    // Children without a look-and-feel of their own take these colours through this panel.
    setLookAndFeel (lookAndFeel.get());

    createLogo();
    createLogoMenu();
    createPresetMenu();
    createButtons();

    newsfeedIcon = std::make_unique<tessaril::QX_NewsFeedComponent> (this);
    newsfeedIcon->glyphSize = 24;
    addChildComponent (*newsfeedIcon);
    // Added hidden and shown only while the processor has the news feed enabled; resized also
    // places it only then.
    newsfeedIcon->setVisible (processor.newsfeedEnabled);

    backgroundImage = EmbeddedResources::backgroundImage();
    background.setName ("Plugin BG");
    background.setImage (backgroundImage, 1.0f);
    // The background is added after the logo, menus and buttons; resized sends it to the back.
    addAndMakeVisible (background);

    createMeters();
    createKnobs();
    // This must come after createKnobs, because it walks knobList.
    copyLockFlagsFromProcessor();

    // Last and always on top, so that the overlay lies above every control and every bubble.
    about->setAlwaysOnTop (true);
    addChildComponent (*about);
}

QX_Plugin_Window::~QX_Plugin_Window()
{
    setLookAndFeel (nullptr);
}

void QX_Plugin_Window::createLogo()
{
    logo = EmbeddedResources::createLogo();
    // Without a logo the panel simply has none; resized checks for null too.
    if (logo == nullptr)
        return;

    addAndMakeVisible (*logo);
    // The logo's black is drawn in the panel's text colour instead.
    logo->replaceColour (juce::Colours::black, juce::Colour (textColour));
}

void QX_Plugin_Window::createLogoMenu()
{
    logoMenu = std::make_unique<tessaril::QX_ComboBox>();
    addAndMakeVisible (*logoMenu);
    logoMenu->setName ("logoMenu");
    logoMenu->addListener (this);
    logoMenu->setEditableText (false);
    // The arrow is transparent too, so the box is an invisible click area over the logo at the
    // same position.
    setBoxColours (*logoMenu, juce::Colours::transparentBlack);

    auto* menu = logoMenu->getRootMenu();
    menu->addItem (websiteId, "Visit Tessaril Website");
    menu->addItem (manualId, "Open Online Manual");
    menu->addSeparator();

    juce::PopupMenu online;
    online.addItem (youtubeId, "Tessaril YouTube");
    online.addItem (facebookPageId, "Facebook Page");
    online.addItem (facebookGroupId, "Facebook User Group");
    online.addItem (userAreaId, "Tessaril User Area");
    menu->addSubMenu ("Tessaril Online", online);
    menu->addSeparator();
    menu->addItem (aboutId, "About");
    menu->addSeparator();
    menu->addItem (settingsId, "Settings");
    menu->addSeparator();

    juce::PopupMenu sizes;
    sizes.addItem (sizeSmallId, "Small");
    sizes.addItem (sizeDefaultId, "Default");
    sizes.addItem (sizeBigId, "Big");
    menu->addSubMenu ("Size", sizes);
}

void QX_Plugin_Window::createPresetMenu()
{
    presetMenu = std::make_unique<tessaril::QX_PresetMenu>();
    // The box is filled from the presets folder before syncPresetMenu looks up the processor's
    // preset in it.
    presetMenu->maxColumns = presetMenuColumns;
    presetMenu->rescanPresets (processor.settings.presetsPath);
    // Starts on entry 0, then syncPresetMenu moves to the processor's preset.
    presetMenu->currentPresetIndex = 0;
    presetMenu->setText (presetMenu->nameAt (0), juce::dontSendNotification);
    syncPresetMenu();

    addAndMakeVisible (*presetMenu);
    presetMenu->setName ("presetMenu");
    // The listener is added only after syncPresetMenu, so the first showPreset cannot reach
    // comboBoxChanged.
    presetMenu->addListener (this);
    presetMenu->setEditableText (false);
    presetMenu->setJustificationType (juce::Justification::centred);
    presetMenu->setTextWhenNothingSelected ("Default");
    setBoxColours (*presetMenu, juce::Colour (0xffececec));
}

void QX_Plugin_Window::syncPresetMenu()
{
    // An index of 0 with no name means the processor never loaded a preset; such an instance shows
    // as the init preset.
    const bool freshInstance = processor.presetIndex == 0.0f && processor.presetName.isEmpty();
    currentPresetName = freshInstance ? juce::String ("00 - INIT") : processor.presetName;

    // The index the processor kept still names the same preset unless the folder changed; it tells
    // apart presets of the same name (a user copy of a factory preset, say).
    const int kept = (int) processor.presetIndex;
    // The stored float must be a whole number in range whose entry still has the current name. For
    // example, 7.0 naming "Bass" is kept, while 7.5, or an entry renamed since, falls back to a
    // search by name.
    const bool keptStillFits = (float) kept == processor.presetIndex && kept >= 0 && kept < presetMenu->getNumPresets()
                               && presetMenu->nameAt (kept) == currentPresetName;
    const int found = keptStillFits ? kept : presetMenu->indexOfName (currentPresetName);
    // When the name is not found, entry 1 is used.
    const int index = found >= 0 ? found : 1;
    // Written back, so the processor holds the index actually shown.
    processor.presetIndex = (float) index;
    // Set before showPreset, so that if the box change reaches loadChosenPreset, it finds this
    // file already loaded and loads nothing.
    loadedPresetFile = presetMenu->fileAt (index);
    presetMenu->showPreset (index);

    // Only a restored preset's name is redrawn with the saved dirty flag.
    if (! freshInstance)
        presetMenu->showPresetName (processor.settings.presetsDirty);
}

std::unique_ptr<QX_TextButton> QX_Plugin_Window::makeButton (const juce::String& face, const juce::String& name,
                                                             const juce::String& help)
{
    auto button = std::make_unique<QX_TextButton> (juce::Colour (textColour), juce::Colour (textColour));
    button->setButtonText (face);
    button->setName (name);
    // Every bar button toggles on click; buttonClicked reads the HQ toggle to set its parameter.
    button->setClickingTogglesState (true);
    button->addListener (this);
    button->hoverHelp.helpEnabled = true;
    button->hoverHelp.bubbleParent = this;
    button->hoverHelp.helpText = help;

    // Each button's own look-and-feel colours its help bubble, at alpha 0xd9 rather than the
    // panel's 0xf2.
    auto& buttonLook = button->getOwnLookAndFeel();
    buttonLook.setColour (juce::BubbleComponent::backgroundColourId, withAlpha (shadeColour, 0xd9));
    buttonLook.setColour (juce::BubbleComponent::outlineColourId, withAlpha (textColour, 0xd9));
    buttonLook.setColour (juce::TooltipWindow::textColourId, withAlpha (textColour, 0xd9));

    addAndMakeVisible (*button);
    return button;
}

void QX_Plugin_Window::createButtons()
{
    prevButton = makeButton (icon (0xf0d9), "prevButton", "Previous Preset");
    nextButton = makeButton (icon (0xf0da), "nextButton", "Next Preset");
    saveButton = makeButton (icon (0xf0c7), "saveButton", "Save Preset");
    delButton = makeButton (icon (0xf00d), "delButton", "Delete Preset");
    randButton = makeButton (icon (0xf074), "randButton", "Randomize");
    resetButton = makeButton (icon (0xf01e), "resetButton", "Reset Preset");
    hqButton = makeButton ("HQ", "hqButton", "Oversampling");

    // Provisional sizes; resized sets the ones shown.
    prevButton->setFont (EmbeddedResources::iconFont (18.0f));
    nextButton->setFont (EmbeddedResources::iconFont (18.0f));
    saveButton->setFont (EmbeddedResources::iconFont (16.0f));
    delButton->setFont (EmbeddedResources::iconFont (16.0f));
    randButton->setFont (EmbeddedResources::iconFont (15.0f));
    resetButton->setFont (EmbeddedResources::iconFont (15.0f));
    hqButton->setFont (EmbeddedResources::textFontBold (15.0f));

    // HQ's text is drawn at half alpha while the button is off.
    hqButton->getOwnLookAndFeel().setColour (juce::TextButton::textColourOffId, withAlpha (textColour, 0x80));
    // Set without notification, so building the panel does not write the hq parameter back.
    hqButton->setToggleState (processor.parameter (hq).getValue() > 0.5f, juce::dontSendNotification);
}

std::unique_ptr<QX_Animation> QX_Plugin_Window::makeMeter (const juce::Image& strip, double minimum, double maximum,
                                                           double silentValue)
{
    auto meter = std::make_unique<QX_Animation> (strip);
    meter->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    meter->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    meter->setTextValueSuffix ({});
    // Interval 0 means meter values are not snapped; the strip's frames alone quantise what is
    // shown.
    meter->setRange (minimum, maximum, 0.0);
    // Until the first refresh a meter shows silence rather than whatever its range starts with.
    meter->setValue (silentValue, juce::dontSendNotification);
    addAndMakeVisible (*meter);
    return meter;
}

void QX_Plugin_Window::createMeters()
{
    const auto level = EmbeddedResources::ledLevelStrip();
    // Level meters span -60..0 dB and start at -60, their silent end.
    inputLedLeft = makeMeter (level, -60.0, 0.0, -60.0);
    inputLedRight = makeMeter (level, -60.0, 0.0, -60.0);
}

void QX_Plugin_Window::createKnobs()
{
    const auto large = EmbeddedResources::knobLargeStrip();
    const auto small = EmbeddedResources::knobSmallStrip();

    for (const auto& place : knobPlaces())
    {
        // Large strips have 256 frames and small ones 128, which gives setOneStepPerFrame 255 and
        // 127 steps.
        const int frames = place.large ? 256 : 128;
        auto knob = std::make_unique<tessaril::FilmStripKnob> (place.large ? large : small, frames,
                                                                processor.parameter (place.parameter));
        addAndMakeVisible (*knob);
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // Called once the knob is a child, so the bubble gets this panel's look-and-feel through
        // the knob.
        knob->setPopupParent (this);
        knob->setTextValueSuffix ({});
        knob->addListener (this);
        // The range is set before the value, so the parameter's value is snapped to a frame step.
        knob->setOneStepPerFrame();
        // A double click with alt held returns the knob to the parameter's default.
        knob->setDoubleClickReturnValue (true, processor.parameter (place.parameter).getDefaultValue(),
                                         juce::ModifierKeys::altModifier);
        knob->contextMenuEnabled = true;
        knob->setValue (processor.parameter (place.parameter).getValue(), juce::dontSendNotification);
        // knobList holds raw pointers in the same order as knobs, which owns the knobs.
        knobList.push_back (knob.get());
        knobs.push_back (std::move (knob));
    }

    // The output and reduction meters are made after the knobs. The reduction meter spans 0..1 and
    // starts at 1, its silent value.
    const auto level = EmbeddedResources::ledLevelStrip();
    outputLedLeft = makeMeter (level, -60.0, 0.0, -60.0);
    reductionLed = makeMeter (EmbeddedResources::ledReductionStrip(), 0.0, 1.0, 1.0);
    outputLedRight = makeMeter (level, -60.0, 0.0, -60.0);
}

// An "Unlock All" from any knob clears every lock; the table then follows the flags in the same
// tick, so a preset loaded right after sees no lock.
void QX_Plugin_Window::copyLockFlagsToProcessor()
{
    const bool unlockAll = std::any_of (knobList.begin(), knobList.end(),
                                        [] (auto* knob) { return knob->contextMenu.unlockAllRequested; });

    for (auto* knob : knobList)
    {
        if (unlockAll)
        {
            knob->boundParameter.isLocked = false;
            // Each request is cleared once acted on, so one menu choice unlocks everything once.
            knob->contextMenu.unlockAllRequested = false;
        }
        // The table is indexed by parameter index and rewritten for every knob on each refresh,
        // whether or not its flag changed.
        processor.lockedParameters[(size_t) knob->parameterIndex] = knob->boundParameter.isLocked;
    }
}

// The bell takes the news once the fetch has been processed, and passes "seen" back once, two
// seconds after its list was first opened with the news in it.
void QX_Plugin_Window::updateNewsfeedIcon()
{
    auto& news = processor.newsfeed;
    if (! processor.newsfeedEnabled)
        return;

    // Stored items are copied under the feed's lock: once when the news is taken, and again after
    // it is marked read.
    auto takeStoredItems = [this, &news] {
        const juce::ScopedLock sl (news.lock);
        newsfeedIcon->storedItems = news.storedItems;
    };

    // newsTaken makes the take happen once per panel; until newsReady, nothing is copied.
    if (! newsTaken && news.newsReady)
    {
        newsfeedIcon->items = news.items;
        takeStoredItems();
        newsfeedIcon->badge.count = news.unreadCount;
        newsfeedIcon->badge.repaint();
        newsfeedIcon->repaint();
        newsTaken = true;
    }

    // Marking read runs once, only after the take and after the icon reports the news as seen; the
    // badge then shows the count left after marking.
    if (newsTaken && ! newsMarked && newsfeedIcon->newsSeen)
    {
        news.markAllRead();
        newsfeedIcon->badge.count = news.unreadCount;
        newsfeedIcon->badge.repaint();
        newsfeedIcon->repaint();
        takeStoredItems();
        newsMarked = true;
    }
}

// Locks survive closing and reopening the editor: the processor's table holds them meanwhile.
void QX_Plugin_Window::copyLockFlagsFromProcessor()
{
    for (auto* knob : knobList)
        knob->boundParameter.isLocked = processor.lockedParameters[(size_t) knob->parameterIndex];
}

tessaril::FilmStripKnob* QX_Plugin_Window::knobFor (int parameterIndex) const noexcept
{
    for (auto* knob : knobList)
        if (knob->parameterIndex == parameterIndex)
            return knob;
    // Parameters without a knob, such as hq, give nullptr.
    return nullptr;
}

std::array<QX_TextButton*, 7> QX_Plugin_Window::getPresetBarButtons() noexcept
{
    // The buttons are listed left to right as resized places them.
    return { hqButton.get(), randButton.get(), resetButton.get(), prevButton.get(),
             nextButton.get(), saveButton.get(), delButton.get() };
}

//==============================================================================
void QX_Plugin_Window::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (panelFill));
}

void QX_Plugin_Window::resized()
{
    // The about overlay covers the whole panel.
    about->setBounds (getLocalBounds());

    if (logo != nullptr)
    {
        // The logo is fitted at 24% of its drawable size, at the logo menu's corner (48, 24).
        const auto logoSize = logo->getDrawableBounds() * 0.24f;
        if (! logoSize.isEmpty())
            logo->setTransformToFit ({ 48.0f, 24.0f, logoSize.getWidth(), logoSize.getHeight() },
                                     juce::RectanglePlacement::centred);
    }

    logoMenu->setBounds (48, 24, 206, 60);
    // The 450-wide box is centred: at a width of 1000 it starts at x = 275.
    presetMenu->setBounds ((int) ((float) getWidth() * 0.5f - 225.0f), 16, 450, 54);

    // Each bar button is a square as tall as the box (54 pixels), touching its neighbour. Previous
    // and next frame the box, save and delete follow next, and reset, randomize and HQ extend left
    // from previous; HQ sits 2 pixels higher.
    const int side = presetMenu->getHeight();
    const int y = presetMenu->getY();
    prevButton->setBounds (presetMenu->getX() - side, y, side, side);
    nextButton->setBounds (presetMenu->getRight(), y, side, side);
    saveButton->setBounds (nextButton->getRight(), y, side, side);
    delButton->setBounds (saveButton->getRight(), y, side, side);
    resetButton->setBounds (prevButton->getX() - side, y, side, side);
    randButton->setBounds (resetButton->getX() - side, y, side, side);
    hqButton->setBounds (randButton->getX() - side, y - 2, side, side);

    // These sizes replace the provisional ones set in createButtons.
    prevButton->setFont (EmbeddedResources::iconFont (36.0f));
    nextButton->setFont (EmbeddedResources::iconFont (36.0f));
    saveButton->setFont (EmbeddedResources::iconFont (28.0f));
    delButton->setFont (EmbeddedResources::iconFont (28.0f));
    resetButton->setFont (EmbeddedResources::iconFont (24.0f));
    randButton->setFont (EmbeddedResources::iconFont (24.0f));
    hqButton->setFont (EmbeddedResources::textFontBold (24.0f));

    if (processor.newsfeedEnabled)
        newsfeedIcon->setBounds (delButton->getRight() - 20, 4, 80, 80);

    // The background keeps the image's own size at the origin, whatever the panel's size.
    background.setBounds (0, 0, backgroundImage.getWidth(), backgroundImage.getHeight());
    background.toBack();

    // Meters stand 24 pixels apart, so they touch: inputs at 92 and 116; output left, reduction
    // and output right at 1808, 1832 and 1856.
    inputLedLeft->setBounds (92, meterY, meterWidth, meterHeight);
    inputLedRight->setBounds (116, meterY, meterWidth, meterHeight);
    outputLedLeft->setBounds (1808, meterY, meterWidth, meterHeight);
    reductionLed->setBounds (1832, meterY, meterWidth, meterHeight);
    outputLedRight->setBounds (1856, meterY, meterWidth, meterHeight);

    const auto places = knobPlaces();
    // Knob i takes place i, and its size is one frame of its strip.
    for (size_t i = 0; i < knobList.size(); ++i)
        knobList[i]->setBounds (places[i].x, places[i].y, knobList[i]->strip.frameWidth, knobList[i]->strip.frameHeight);
}

//==============================================================================
double QX_Plugin_Window::levelToDecibels (float level) noexcept
{
    // Zero and negative levels, where the logarithm is undefined, give -100 dB.
    if (level <= 0.0f)
        return -100.0;
    // Floored at -100 dB: a level of 1e-6 gives -120 and is raised to -100, while 0.5 gives about
    // -6.02.
    return juce::jmax (-100.0, 20.0 * std::log10 ((double) level));
}

void QX_Plugin_Window::updateFromProcessor()
{
    // Runs once, on the first refresh of a panel made right after its processor.
    if (justOpened)
    {
        syncPresetMenu();
        repaint();
        justOpened = false;
    }

    // Locks are pushed on every tick, so menu choices reach the processor within one refresh.
    copyLockFlagsToProcessor();
    updateNewsfeedIcon();

    // HQ follows its parameter, so a change from the host or a preset shows on the button.
    hqButton->setToggleState (processor.parameter (hq).getValue() >= 0.5f, juce::dontSendNotification);

    // Linear levels become decibels for the -60..0 dB meters.
    inputLedLeft->showValue (levelToDecibels (processor.getInputLevel (0)));
    inputLedRight->showValue (levelToDecibels (processor.getInputLevel (1)));

    for (auto* knob : knobList)
        knob->setValue (knob->boundParameter.getValue(), juce::dontSendNotification);

    outputLedLeft->showValue (levelToDecibels (processor.getOutputLevel (0)));
    outputLedRight->showValue (levelToDecibels (processor.getOutputLevel (1)));
    // Gain reduction is passed on as given, for the 0..1 meter.
    reductionLed->showValue (processor.getGainReduction());
}

//==============================================================================
void QX_Plugin_Window::sliderValueChanged (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<tessaril::FilmStripKnob*> (slider))
        knob->boundParameter.setValueNotifyingHost ((float) knob->getValue());
}

void QX_Plugin_Window::sliderDragStarted (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<tessaril::FilmStripKnob*> (slider))
        knob->boundParameter.beginChangeGesture();

    // Any drag start, on a knob or not, marks the preset as changed and shows that in the box.
    processor.settings.presetsDirty = true;
    presetMenu->showPresetName (true);
}

void QX_Plugin_Window::sliderDragEnded (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<tessaril::FilmStripKnob*> (slider))
        knob->boundParameter.endChangeGesture();
}

juce::URL QX_Plugin_Window::webPageFor (int logoMenuId)
{
    // Each link entry maps to one page; any other id gives an empty URL, which comboBoxChanged
    // uses to tell link entries from actions.
    switch (logoMenuId)
    {
        case websiteId:       return juce::URL ("https://www.tessaril.com");
        case manualId:        return juce::URL ("https://www.tessaril.com/manuals/lustrine");
        case youtubeId:       return juce::URL ("https://www.youtube.com/@tessaril");
        case facebookPageId:  return juce::URL ("https://www.facebook.com/tessaril");
        case facebookGroupId: return juce::URL ("https://www.facebook.com/groups/tessaril.users");
        case userAreaId:      return juce::URL ("https://www.tessaril.com/user-area");
        default:              return {};
    }
}

void QX_Plugin_Window::setSizeOfEditor (int width, int height)
{
    // Resizes the parent, which is the editor window; without a parent nothing happens.
    if (auto* editor = getParentComponent())
        editor->setSize (width, height);
}

void QX_Plugin_Window::comboBoxChanged (juce::ComboBox* box)
{
    if (box == presetMenu.get())
    {
        // Every change of the box, from its menu or from showPreset, goes through
        // loadChosenPreset, which ignores the file already loaded.
        loadChosenPreset();
        return;
    }

    if (box != logoMenu.get())
        return;

    const int id = logoMenu->getSelectedId();
    // Id 0 is the cleared state, reached through the asynchronous reset below.
    if (id == 0)
        return;

    const auto page = webPageFor (id);
    if (! page.isEmpty())
        openWebPage (page);
    else if (id == aboutId)
        about->setVisible (true);
    else if (id == settingsId)
        settingsWindow->showWindow();
    else if (id == sizeSmallId)
        setSizeOfEditor (870, 262);
    else if (id == sizeDefaultId)
        setSizeOfEditor (1306, 394);
    else if (id == sizeBigId)
        setSizeOfEditor (2612, 788);

    // Cleared, so that choosing the same entry again works.
    logoMenu->setSelectedId (0, juce::sendNotificationAsync);
}

void QX_Plugin_Window::buttonClicked (juce::Button* button)
{
    // The click has already flipped the toggle, so the parameter takes the new state, 1 or 0.
    if (button == hqButton.get())
        processor.parameter (hq).setValueNotifyingHost (hqButton->getToggleState() ? 1.0f : 0.0f);
    else if (button == prevButton.get())
        previousPreset();
    else if (button == nextButton.get())
        nextPreset();
    else if (button == saveButton.get())
        savePreset();
    else if (button == delButton.get())
        deletePreset();
    else if (button == randButton.get())
        randomizePreset();
    else if (button == resetButton.get())
        resetPreset();
}

//==============================================================================
namespace
{
// The file a save writes for the file chosen in the save dialog: ".tsp" is appended to a name
// typed without it (also to one holding a dot of its own, as in "Vocals 1.5").
juce::File presetFileFor (const juce::File& chosen)
{
    // A name that already ends in the preset extension is used unchanged.
    if (chosen.hasFileExtension (tessaril::QX_PresetMenu::presetExtension))
        return chosen;
    return chosen.getSiblingFile (chosen.getFileName() + tessaril::QX_PresetMenu::presetExtension);
}
} // namespace

// A preset chosen in the box (from its menu, the preset bar or a save) is loaded once: a text
// change that still shows the file loaded (the "*" marker coming or going) loads nothing.
void QX_Plugin_Window::loadChosenPreset()
{
    const auto file = presetMenu->getCurrentPresetFile();
    if (file == loadedPresetFile)
        return;

    // The name shown comes from the processor after loading, not from the box.
    processor.loadPresetFile (file.getFullPathName());
    currentPresetName = processor.presetName;
    // The box's index is kept, so presets with the same name stay apart.
    processor.presetIndex = (float) presetMenu->currentPresetIndex;
    loadedPresetFile = file;
}

void QX_Plugin_Window::previousPreset()
{
    stepToPreset (presetMenu->previousIndex());
}

void QX_Plugin_Window::nextPreset()
{
    stepToPreset (presetMenu->nextIndex());
}

void QX_Plugin_Window::stepToPreset (int index)
{
    // A negative index from previousIndex or nextIndex means there is no entry to move to.
    if (index >= 0)
        presetMenu->showPreset (index);
}

// A refused name, or an existing preset the user does not want to replace, brings the dialog
// back with the name as typed, to be corrected rather than typed again.
void QX_Plugin_Window::savePreset()
{
    // Saves go into the User folder under presetsPath, created if missing; the suggested name is
    // the shown name without its "*" marker.
    const juce::File userFolder (processor.settings.presetsPath + "User");
    userFolder.createDirectory();
    auto suggestion = userFolder.getChildFile (presetMenu->getText().removeCharacters ("*").trim());

    for (;;)
    {
        const auto chosen = dialogs.chooseFileToSave ("Save Preset", suggestion, "*.tsp");
        // A cancelled dialog returns the default File, which ends the save.
        if (chosen == juce::File())
            return;
        suggestion = chosen;

        // The name is what precedes the extension; a folder or a bare ".tsp" leaves it empty.
        const auto file = presetFileFor (chosen);
        // For a chosen "Bass.tsp", or "Bass" with the extension added here, the name is "Bass".
        const auto name = chosen.isDirectory() ? juce::String()
                                               : file.getFileName().dropLastCharacters (
                                                   (int) std::strlen (tessaril::QX_PresetMenu::presetExtension));
        if (! tessaril::QX_PresetMenu::isUsablePresetName (name))
        {
            dialogs.tell ("Save Preset", "The name \"" + name + "\" cannot be used for a preset file.\n\n"
                                         "A name must not be empty, hold any of the characters / \\ : * ? \" < > | "
                                         "or control characters, or end with a dot or a space.");
            continue;
        }

        // The dialog asked about the file it returned; when the extension was added here, the
        // file really written is another one, and the question is asked here.
        if (file != chosen && file.exists()
            && ! dialogs.askOkCancel ("Save Preset", "A preset named \"" + name + "\" already exists in "
                                                         + file.getParentDirectory().getFullPathName()
                                                         + ".\n\nDo you want to replace it?"))
            continue;

        // The name is set before saving and restored if the save fails, so a failed save leaves
        // the processor's name as it was.
        const auto previousName = processor.presetName;
        processor.presetName = name;
        if (! processor.savePresetFile (file))
        {
            processor.presetName = previousName;
            dialogs.tell ("Save Preset", "The preset could not be saved to " + file.getFullPathName() + ".");
            return;
        }

        processor.settings.presetsDirty = false;
        // Rescanned, so the new file gets its own entry.
        presetMenu->rescanPresets (processor.settings.presetsPath);

        // The file written becomes the one shown and loaded, even when another preset of the same
        // name comes first in the list.
        const int found = presetMenu->indexOfFile (file);
        if (found >= 0)
        {
            // Set before showPreset, so the box change this causes does not load the file again.
            loadedPresetFile = file;
            currentPresetName = name;
            processor.presetIndex = (float) found;
        }
        // If the file is not found after the rescan, the box shows entry 1.
        presetMenu->showPreset (found >= 0 ? found : 1);
        return;
    }
}

void QX_Plugin_Window::deletePreset()
{
    const auto file = presetMenu->getCurrentPresetFile();
    // Only an existing file is deleted; a missing one ends here without asking.
    if (! file.existsAsFile())
        return;

    if (! dialogs.askOkCancel ("Delete preset", "Do you want to permanently delete " + file.getFileNameWithoutExtension() + "?"))
        return;

    if (! file.deleteFile())
    {
        dialogs.tell ("Delete preset", "The preset " + file.getFullPathName() + " could not be deleted.");
        return;
    }

    presetMenu->rescanPresets (processor.settings.presetsPath);
    // After the rescan, the box steps back one entry from its current index.
    previousPreset();
}

void QX_Plugin_Window::randomizePreset()
{
    for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
    {
        // A number is drawn for every parameter, locked or not, so locked parameters and HQ use up
        // their draw and don't shift the values the others get.
        const float value = random.nextFloat();
        auto& parameter = processor.parameter (i);
        // Locked parameters and hq keep their values; the others take a normalised value in 0..1.
        if (! parameter.isLocked && i != hq)
            parameter.setValueNotifyingHost (value);
    }

    processor.settings.presetsDirty = true;
    presetMenu->showPresetName (true);
}

// The name stands on a line of its own, so that the message box never breaks it.
void QX_Plugin_Window::resetPreset()
{
    const auto file = presetMenu->getCurrentPresetFile();
    if (! dialogs.askOkCancel ("Reset preset", "Do you want to reload the preset\n\n" + file.getFileNameWithoutExtension()
                                                   + "\n\nand discard your changes?"))
        return;

    // Reloaded from disk; the box index stays, as the file is the one already shown, and the dirty
    // marker is cleared.
    processor.loadPresetFile (file.getFullPathName());
    loadedPresetFile = file;
    processor.settings.presetsDirty = false;
    presetMenu->showPresetName (false);
}
