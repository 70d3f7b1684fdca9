#pragma once

#include "core/LustroAudioProcessor.h"
#include "editor/FilmStripKnob.h"
#include "editor/QX_Animation.h"
#include "editor/QX_ScaledImage.h"
#include "shared/widgets/QX_ComboBox.h"
#include "shared/widgets/QX_Dialogs.h"
#include "shared/about/QX_NewAboutComponent.h"
#include "shared/newsfeed/QX_NewsFeedComponent.h"
#include "shared/presets/QX_PresetMenu.h"
#include "shared/settings/QX_SettingsWindow.h"
#include "shared/widgets/QX_TextButton.h"
#include "shared/widgets/pluginLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The whole visible interface, laid out once in the 1960 x 592 design space and scaled as a whole
// by the editor: background, logo and logo menu, the preset bar, seventeen knobs and five LED
// meters, refreshed from the processor by the editor's timer.
class QX_Plugin_Window : public juce::Component,
                         public juce::Slider::Listener,
                         public juce::ComboBox::Listener,
                         public juce::Button::Listener
{
public:
    static constexpr int designWidth = 1960;
    static constexpr int designHeight = 592;
    static constexpr juce::uint32 justOpenedMs = 500;

    static constexpr juce::uint32 textColour = 0xffb7b3ad;
    static constexpr juce::uint32 shadeColour = 0xff3f3f3f;
    static constexpr juce::uint32 panelFill = 0xff171819;

    enum LogoMenuId
    {
        websiteId = 1,
        manualId = 2,
        aboutId = 4,
        settingsId = 5,
        youtubeId = 100,
        facebookPageId = 101,
        facebookGroupId = 102,
        userAreaId = 103,
        sizeSmallId = 203,
        sizeDefaultId = 204,
        sizeBigId = 205
    };

    // dialogs answers the preset bar's and the settings window's questions (the native dialogs in
    // the plug-in, scripted answers in tests).
    explicit QX_Plugin_Window (LustroAudioProcessor&, tessaril::QX_Dialogs& dialogs = tessaril::QX_Dialogs::native());
    ~QX_Plugin_Window() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Called every 50 ms by the editor: locks, HQ, meters and knobs follow the processor.
    void updateFromProcessor();

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    // Finds the processor's current preset in the preset box (by name; "00 - INIT" for a fresh
    // instance; the processor's preset index decides between presets of the same name) and shows
    // it, with "*" when the sound was changed since.
    void syncPresetMenu();

    // A long preset list spreads over up to this many columns of the panel before it scrolls.
    static constexpr int presetMenuColumns = 4;

    // The preset bar's actions. Save, Delete and Reset act on files: Save shows exactly the file
    // it wrote, Delete and Reset act on exactly the file shown.
    void previousPreset();
    void nextPreset();
    void savePreset();
    void deletePreset();
    void randomizePreset();
    void resetPreset();

    // The address behind a logo-menu entry, or an empty URL for entries that are no web page.
    static juce::URL webPageFor (int logoMenuId);

    // Opens web pages; the default launches the system's browser.
    std::function<void (const juce::URL&)> openWebPage;

    // The controls, for the editor and for tests.
    const std::vector<tessaril::FilmStripKnob*>& getKnobs() const noexcept { return knobList; }
    tessaril::FilmStripKnob* knobFor (int parameterIndex) const noexcept;
    QX_TextButton& getHQButton() noexcept { return *hqButton; }
    std::array<QX_TextButton*, 7> getPresetBarButtons() noexcept;
    tessaril::QX_ComboBox& getLogoMenu() noexcept { return *logoMenu; }
    tessaril::QX_PresetMenu& getPresetMenu() noexcept { return *presetMenu; }
    tessaril::QX_NewAboutComponent& getAbout() noexcept { return *about; }
    tessaril::QX_SettingsWindow& getSettingsWindow() noexcept { return *settingsWindow; }
    tessaril::QX_NewsFeedComponent& getNewsfeedIcon() noexcept { return *newsfeedIcon; }
    juce::Random& getRandom() noexcept { return random; }
    QX_Animation& getInputLedLeft() noexcept { return *inputLedLeft; }
    QX_Animation& getInputLedRight() noexcept { return *inputLedRight; }
    QX_Animation& getReductionLed() noexcept { return *reductionLed; }
    QX_Animation& getOutputLedLeft() noexcept { return *outputLedLeft; }
    QX_Animation& getOutputLedRight() noexcept { return *outputLedRight; }

    // Level in decibels as the level meters show it: at least -100, and -100 for 0 or less.
    static double levelToDecibels (float level) noexcept;

private:
    void createLogo();
    void createLogoMenu();
    void createPresetMenu();
    void loadChosenPreset();
    void stepToPreset (int index);
    void createButtons();
    void createMeters();
    void createKnobs();
    std::unique_ptr<QX_TextButton> makeButton (const juce::String& face, const juce::String& name, const juce::String& help);
    std::unique_ptr<QX_Animation> makeMeter (const juce::Image& strip, double minimum, double maximum, double silentValue);
    void setSizeOfEditor (int width, int height);
    void copyLockFlagsFromProcessor();
    void copyLockFlagsToProcessor();
    void updateNewsfeedIcon();

    LustroAudioProcessor& processor;
    tessaril::QX_Dialogs& dialogs;
    bool justOpened = false;

    std::unique_ptr<pluginLookAndFeel> lookAndFeel;
    std::unique_ptr<tessaril::QX_NewAboutComponent> about;
    std::unique_ptr<tessaril::QX_SettingsWindow> settingsWindow;
    juce::Image backgroundImage;
    tessaril::QX_ScaledImage background;
    std::unique_ptr<juce::Drawable> logo;
    std::unique_ptr<tessaril::QX_ComboBox> logoMenu;
    std::unique_ptr<tessaril::QX_PresetMenu> presetMenu;
    std::unique_ptr<QX_TextButton> prevButton, nextButton, saveButton, delButton, randButton, resetButton, hqButton;
    std::unique_ptr<QX_Animation> inputLedLeft, inputLedRight;
    std::vector<std::unique_ptr<tessaril::FilmStripKnob>> knobs;
    std::unique_ptr<QX_Animation> outputLedLeft, reductionLed, outputLedRight;
    std::unique_ptr<tessaril::QX_NewsFeedComponent> newsfeedIcon;
    bool newsTaken = false, newsMarked = false;
    std::vector<tessaril::FilmStripKnob*> knobList;
    juce::String currentPresetName;
    // The preset file whose values this editor last loaded, saved or found current when it opened;
    // the box's notifications load the file shown only when it is another one.
    juce::File loadedPresetFile;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QX_Plugin_Window)
};
