#pragma once

#include "shared/widgets/QX_TextBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessaril
{
// Hover help for one control: half a second after the pointer enters, a bubble with the help
// text points at the control; leaving or pressing the control removes it. The text buttons and
// combo boxes of the panel each own one and forward their mouse events to it.
class QX_HoverHelp : private juce::Timer
{
public:
    using helpPopupDisplayComponent = QX_TextBubble;

    static constexpr int delayMs = 500;

    explicit QX_HoverHelp (juce::Component& controlToHelp) : control (controlToHelp) {}
    ~QX_HoverHelp() override { removeBubble(); }

    juce::String helpText;
    bool compactHelp = false;           // bubble font 12 instead of 24
    juce::Component* bubbleParent = nullptr; // the desktop when none
    bool helpEnabled = false;
    // Where the bubble may sit around the control (juce::BubbleComponent's placement flags); among
    // these it takes the side with the most room.
    int allowedPlacement = juce::BubbleComponent::above | juce::BubbleComponent::below
                         | juce::BubbleComponent::left | juce::BubbleComponent::right;

    void pointerEntered();
    void pointerLeft();
    void controlPressed() { pointerLeft(); }

    // The bubble on screen, if any.
    helpPopupDisplayComponent* getBubble() const noexcept { return helpBubble.get(); }

private:
    void timerCallback() override;
    void removeBubble();

    juce::Component& control;
    std::unique_ptr<helpPopupDisplayComponent> helpBubble;
};
} // namespace tessaril
