#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The product's look for everything on the main panel: dark translucent menus with rounded
// highlights, rounded bubbles and text boxes, flat combo boxes without arrows, and fonts chosen
// by component name from the compiled-in typefaces.
class pluginLookAndFeel : public juce::LookAndFeel_V3
{
public:
    pluginLookAndFeel();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isMouseButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    // Whether JUCE makes this look's menu windows opaque, and the menu background drawn for either
    // kind: rounded and translucent, or (opaque) the whole rectangle in the full colour.
    bool menuWindowsAreOpaque() const;
    static void drawMenuBackground (juce::Graphics&, int width, int height, juce::Colour, bool opaqueWindow);

    // The rounded bubble body shared with the text buttons' own look: no arrow towards the tip.
    static void drawRoundedBubble (juce::Graphics&, juce::Component& bubble, const juce::Rectangle<float>& body);

    const juce::Colour resizerLightColour { 0xffe8e0cb };
    const juce::Colour resizerDarkColour { 0xff2b302c };
};
