/*
 * Drives one control's help bubble with a timer. Entering starts the delay, the timer callback
 * builds and shows the bubble, and leaving or pressing stops the timer and deletes the bubble.
 */
#include "shared/widgets/QX_HoverHelp.h"

namespace tessaril
{
void QX_HoverHelp::pointerEntered()
{
    // Starting an already running timer restarts the half-second delay.
    if (helpEnabled)
        startTimer (delayMs);
}

void QX_HoverHelp::pointerLeft()
{
    if (! helpEnabled)
        return;

    removeBubble();
    stopTimer();
}

void QX_HoverHelp::removeBubble()
{
    // The look-and-feel is detached before the bubble is deleted.
    if (helpBubble != nullptr)
        helpBubble->setLookAndFeel (nullptr);
    helpBubble.reset();
}

void QX_HoverHelp::timerCallback()
{
    // Stopping first makes the timer fire only once for each entry.
    stopTimer();

    if (! helpEnabled)
        return;

    auto bubble = std::make_unique<helpPopupDisplayComponent> (control, juce::Font (compactHelp ? 12.0f : 24.0f), helpText);
    bubble->setAlwaysOnTop (true);
    bubble->setLookAndFeel (&control.getLookAndFeel());

    if (bubbleParent != nullptr)
        bubbleParent->addChildComponent (*bubble);
    else
        bubble->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks);

    helpBubble = std::move (bubble);
    helpBubble->setVisible (true);
    helpBubble->setAllowedPlacement (allowedPlacement);
    // The bubble sits 15 pixels from the control with a 10-pixel arrow.
    helpBubble->setPosition (&control, 15, 10);
    helpBubble->repaint();
}
} // namespace tessaril
