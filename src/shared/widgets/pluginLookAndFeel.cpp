/*
 * Sets the panel's colours for menus, bubbles, tooltip text, text editors and the caret, and
 * overrides the drawing of each of these. Fonts are chosen by the component's name from
 * EmbeddedResources, and combo box labels carry the box's name so the label font can be matched to
 * it. Popup menus are parented to the target's parent component when one exists. The menu
 * background follows the opacity test in menuWindowsAreOpaque. The two static helpers can be
 * called without an instance, and QX_TextButton's look uses drawRoundedBubble.
 */
#include "shared/widgets/pluginLookAndFeel.h"

#include "resources/EmbeddedResources.h"

pluginLookAndFeel::pluginLookAndFeel()
{
    // A highlighted item swaps the normal text and background colours, so it reads as the inverse
    // of the other items.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffe8e0cb));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xe62b302c));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xe62b302c));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffe8e0cb));
    // The bubble outline and the tooltip text use the same colour.
    setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xd525251d));
    setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xd5eeece7));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xd5eeece7));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffdedddd));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff313030));
    setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffdedddd));
}

// The body is inset by 1 pixel, filled, then stroked 2 pixels wide, using the Slider text-box
// colours found from the editor.
void pluginLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    juce::Path body;
    body.addRoundedRectangle (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, 6.0f);
    g.setColour (editor.findColour (juce::Slider::textBoxBackgroundColourId));
    g.fillPath (body);
    g.setColour (editor.findColour (juce::Slider::textBoxOutlineColourId));
    g.strokePath (body, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Left empty so the stroke drawn in fillTextEditorBackground is the only outline.
void pluginLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

void pluginLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>&,
                                    const juce::Rectangle<float>& body)
{
    drawRoundedBubble (g, bubble, body);
}

// Takes any juce::Component so both looks can call it; the tip point is never used, so no arrow is
// drawn. Radius 6, stroke 2, in the bubble's own colours.
void pluginLookAndFeel::drawRoundedBubble (juce::Graphics& g, juce::Component& bubble, const juce::Rectangle<float>& body)
{
    juce::Path shape;
    shape.addRoundedRectangle (body, 6.0f);
    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (shape);
    g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (shape, juce::PathStrokeType (2.0f));
}

void pluginLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Passes the same opacity test JUCE applies to the menu window, so the background matches the
    // kind of window it is drawn into.
    drawMenuBackground (g, width, height, findColour (juce::PopupMenu::backgroundColourId), menuWindowsAreOpaque());
}

// JUCE makes a menu opaque, and paints it white before this, when its background colour is opaque
// or the window system cannot show translucent windows (an X server without a compositor). Such a
// menu gets a square background of the full colour, so no white corners or light rim show round it.
bool pluginLookAndFeel::menuWindowsAreOpaque() const
{
    return findColour (juce::PopupMenu::backgroundColourId).isOpaque() || ! juce::Desktop::canUseSemiTransparentWindows();
}

void pluginLookAndFeel::drawMenuBackground (juce::Graphics& g, int width, int height, juce::Colour colour, bool opaqueWindow)
{
    if (opaqueWindow)
    {
        g.fillAll (colour.withAlpha (1.0f));
        return;
    }

    g.setColour (colour);
    // The half-pixel inset keeps the 8-pixel rounded edge inside the window.
    g.fillRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 8.0f);
}

void pluginLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // The separator is a dark 1-pixel line with a light one below it, each inset 5 pixels from
        // both sides.
        const int y = area.getY() + juce::jmin (area.getHeight(), area.getHeight() / 2 - 1);
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (area.getX() + 5, y, area.getWidth() - 10, 1);
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (area.getX() + 5, y + 1, area.getWidth() - 10, 1);
        return;
    }

    // The area is reduced by 2 pixels on each side, but never by more than half its size, so a
    // tiny item keeps a non-negative area.
    auto r = area.reduced (juce::jmin (2, area.getWidth() / 2), juce::jmin (2, area.getHeight() / 2));
    auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (r.toFloat().reduced (4.0f, 2.0f), 8.0f);
        textColour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    // Inactive items are drawn at 40% of the text colour's alpha.
    g.setColour (isActive ? textColour : textColour.withMultipliedAlpha (0.4f));

    auto font = getPopupMenuFont();
    // The 34-pixel menu font is capped at the item height divided by 1.3; a 26-pixel item limits
    // it to 20.
    const float maxFontHeight = (float) area.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // The icon column is 5/4 of the reduced height, but no wider than the item; a 36-pixel reduced
    // height gives a 45-pixel column.
    const int iconSide = juce::jmin (r.getWidth(), (r.getHeight() * 5) / 4);
    const juce::Rectangle<float> iconArea ((float) area.getX() + 5.0f, (float) area.getY() + 5.0f,
                                           (float) (iconSide - 6), (float) (r.getHeight() - 10));

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto centre = iconArea.getCentre();
        g.fillEllipse (centre.x - 4.0f, centre.y - 4.0f, 10.0f, 10.0f);
    }

    // The text starts after the icon column whether or not an icon or tick was drawn.
    auto textArea = r.withTrimmedLeft (iconSide);

    if (hasSubMenu)
    {
        // The arrow's height is 60% of the font ascent, drawn in a strip 1.5 times that height
        // taken from the right of the text area.
        const float arrowHeight = 0.6f * font.getAscent();
        const int stripWidth = juce::jmin (textArea.getWidth(), (int) (1.5f * arrowHeight));
        const auto strip = textArea.removeFromRight (stripWidth).toFloat();
        const float x = strip.getCentreX() - arrowHeight * 0.3f;
        const float midY = strip.getCentreY();

        juce::Path arrow;
        arrow.addTriangle (x, midY - arrowHeight * 0.5f, x, midY + arrowHeight * 0.5f, x + arrowHeight * 0.6f, midY);
        g.fillPath (arrow);
    }

    // Keeps a gap of up to 3 pixels at the right edge.
    textArea.removeFromRight (juce::jmin (3, textArea.getWidth()));
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        // The shortcut shares the text area, right-aligned, at 75% of the font height and 95% of
        // its width.
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

juce::Font pluginLookAndFeel::getPopupMenuFont()
{
    return juce::Font (34.0f, juce::Font::plain);
}

// Menus opened from a control of the panel become children of the panel, so they scale with the
// editor instead of opening as desktop windows at the system's size.
juce::Component* pluginLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // The target's parent comes first; without a target or parent, the options' own parent
    // component is used.
    if (auto* target = options.getTargetComponent())
        if (auto* parent = target->getParentComponent())
            return parent;

    return options.getParentComponent();
}

// Only a fill and an outline are drawn; the button geometry is ignored, so the box has no arrow.
void pluginLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0.0f, 0.0f, (float) width, (float) height, box.isEnabled() && box.hasKeyboardFocus (false) ? 2.0f : 1.0f);
    g.drawRect (0.0f, 0.0f, (float) width, (float) height, 1.0f);
}

juce::Font pluginLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Names are matched exactly; any other box gets a plain 28-pixel font.
    if (box.getName() == "presetMenu" || box.getName() == "logoMenu")
        return EmbeddedResources::textFontRegular (24.0f);

    return juce::Font (28.0f, juce::Font::plain);
}

juce::Label* pluginLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    // The label is named after its box, so getLabelFont can pick the font for "presetMenu" by the
    // same name.
    return new juce::Label (box.getName());
}

void pluginLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The logo menu's label is narrower: a 200×40 box gives a label 175 pixels wide and 38 high,
    // starting at (1, 1).
    if (box.getName() == "logoMenu")
        label.setBounds (1, 1, box.getWidth() - box.getHeight() + 15, box.getHeight() - 2);
    else
        label.setBounds (1, 0, box.getWidth() - 1, box.getHeight() - 1);

    label.setFont (getComboBoxFont (box));
}

// The placeholder ("Default" in the preset box) takes the box's own text colour, half transparent,
// so it reads on the dark panel like the box's other texts.
void pluginLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    // The label's font, border and justification are used, so the placeholder sits where selected
    // text would. The line count is how many font heights fit, at least one: a 30-pixel area with
    // a 24-pixel font gives one line.
    const auto font = label.getLookAndFeel().getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    g.setColour (box.findColour (juce::ComboBox::textColourId).withMultipliedAlpha (0.5f));
    g.setFont (font);
    g.drawFittedText (box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())), label.getMinimumHorizontalScale());
}

juce::Font pluginLookAndFeel::getLabelFont (juce::Label& label)
{
    // Names are matched exactly; any label not listed gets the bold 24-pixel font.
    const auto name = label.getName();

    if (name == "presetMenu")
        return EmbeddedResources::textFontRegular (28.0f);
    if (name == "about_title")
        return EmbeddedResources::textFontBold (24.0f);
    if (name == "about_contentBox" || name == "about_versionLabel" || name == "about_footerLabel")
        return EmbeddedResources::textFontRegular (20.0f);

    return EmbeddedResources::textFontBold (24.0f);
}

juce::Font pluginLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    // Slider value popups use the bold 24-pixel font and always open above the slider.
    return EmbeddedResources::textFontBold (24.0f);
}

int pluginLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above;
}

void pluginLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    // The line thickness is 7.5% of the shorter side (1.5 for a 20-pixel resizer). Each of the
    // four steps draws a light diagonal, then a dark one offset by one thickness.
    const float thickness = juce::jmin ((float) w, (float) h) * 0.075f;

    for (float k : { 0.0f, 0.3f, 0.6f, 0.9f })
    {
        g.setColour (resizerLightColour);
        // Lines run 1 pixel past the bottom and right edges, so their ends are clipped square at
        // the corner.
        g.drawLine ((float) w * k, (float) h + 1.0f, (float) w + 1.0f, (float) h * k, thickness);
        g.setColour (resizerDarkColour);
        g.drawLine ((float) w * k + thickness, (float) h + 1.0f, (float) w + 1.0f, (float) h * k + thickness, thickness);
    }
}

// The editor's frame stays invisible: the artwork reaches the window's edges.
void pluginLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) {}
