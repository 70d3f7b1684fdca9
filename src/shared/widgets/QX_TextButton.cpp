/*
 * Gives a text button its own look, which is installed in the constructor and detached in the
 * destructor. The look draws a rounded translucent background whose corners turn square where the
 * button is connected to a neighbour. It draws the text in the on or off colour in a single shared
 * font, and draws bubbles with the main look's rounded helper. The mouse handlers update an
 * optional help label and the hover help, then pass each event on to juce::TextButton.
 */
#include "shared/widgets/QX_TextButton.h"

#include "shared/widgets/pluginLookAndFeel.h"

QX_TextButton::QX_TextButtonLAF::QX_TextButtonLAF()
{
    // Both background colours start fully transparent; the constructor then replaces the two text
    // colours with its arguments.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xff008000));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff0000));
}

void QX_TextButton::QX_TextButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                            const juce::Colour& backgroundColour,
                                                            bool isHighlighted, bool isDown)
{
    // One pixel less than the size; a button of one pixel or less in either direction draws
    // nothing.
    const float width = (float) button.getWidth() - 1.0f;
    const float height = (float) button.getHeight() - 1.0f;
    if (width <= 0.0f || height <= 0.0f)
        return;

    // The radius is 45% of the shorter side, capped at 15. For a 100×30 button: width 99, height
    // 29, radius 13.05, thickness 1.305, inset 0.6525.
    const float cornerSize = juce::jmin (15.0f, juce::jmin (width, height) * 0.45f);
    const float thickness = cornerSize * 0.1f;
    const float halfThickness = thickness * 0.5f;

    // Keyboard focus raises the saturation (1.3) and its absence lowers it (0.9); a disabled
    // button is drawn at half alpha instead of 0.9.
    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                  .withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);
    // Pressing contrasts more (0.2) than hovering (0.1).
    if (isDown || isHighlighted)
        colour = colour.contrasting (isDown ? 0.2f : 0.1f);

    const bool flatLeft = button.isConnectedOnLeft(), flatRight = button.isConnectedOnRight();
    const bool flatTop = button.isConnectedOnTop(), flatBottom = button.isConnectedOnBottom();

    juce::Path shape;
    // A corner is rounded only when neither edge meeting there is connected, so grouped buttons
    // join along straight edges.
    shape.addRoundedRectangle (halfThickness, halfThickness, width - thickness, height - thickness,
                               cornerSize, cornerSize,
                               ! (flatLeft || flatTop), ! (flatRight || flatTop),
                               ! (flatLeft || flatBottom), ! (flatRight || flatBottom));
    g.setColour (colour);
    g.fillPath (shape);
}

// The same font is returned whatever the button height; QX_TextButton::setFont replaces it for
// every later paint.
juce::Font QX_TextButton::QX_TextButtonLAF::getTextButtonFont (juce::TextButton&, int)
{
    return font;
}

void QX_TextButton::QX_TextButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The toggle state chooses between the on and off colours, and a disabled button draws its
    // text at half alpha.
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (font);
    // The text is fitted on one line, centred within 98% of the button measured from its top-left
    // corner.
    g.drawFittedText (button.getButtonText(), 0, 0, (int) ((float) button.getWidth() * 0.98f),
                      (int) ((float) button.getHeight() * 0.98f), juce::Justification::centred, 1);
}

void QX_TextButton::QX_TextButtonLAF::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble,
                                                  const juce::Point<float>&, const juce::Rectangle<float>& body)
{
    // Uses the main look's helper, so these bubbles share its rounded body with no arrow.
    pluginLookAndFeel::drawRoundedBubble (g, bubble, body);
}

//==============================================================================
QX_TextButton::QX_TextButton (juce::Colour textColourOff, juce::Colour textColourOn)
{
    // These overwrite the look's default text colours before it is installed on the button.
    ownLookAndFeel.setColour (juce::TextButton::textColourOffId, textColourOff);
    ownLookAndFeel.setColour (juce::TextButton::textColourOnId, textColourOn);
    setLookAndFeel (&ownLookAndFeel);
}

QX_TextButton::~QX_TextButton()
{
    // ownLookAndFeel is a member, so it is destroyed before the juce::Component base; detaching it
    // here keeps the base from pointing at a destroyed look.
    setLookAndFeel (nullptr);
}

void QX_TextButton::mouseEnter (const juce::MouseEvent& e)
{
    // The help label shows this button's help text only while the pointer is over the button, and
    // mouseExit clears it again.
    if (helpLabel != nullptr)
        helpLabel->setText (hoverHelp.helpText, juce::dontSendNotification);
    hoverHelp.pointerEntered();
    juce::TextButton::mouseEnter (e);
}

void QX_TextButton::mouseExit (const juce::MouseEvent& e)
{
    if (helpLabel != nullptr)
        helpLabel->setText ({}, juce::dontSendNotification);
    hoverHelp.pointerLeft();
    juce::TextButton::mouseExit (e);
}

void QX_TextButton::mouseDown (const juce::MouseEvent& e)
{
    // The press reaches hoverHelp before the button's own press handling runs.
    hoverHelp.controlPressed();
    juce::TextButton::mouseDown (e);
}
