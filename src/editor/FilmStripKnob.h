#pragma once

#include "core/QX_FloatParameterBase.h"
#include "editor/FilmStrip.h"
#include "editor/QX_ControlContextualMenu.h"
#include "shared/widgets/QX_TextBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessaril
{
// A knob bound to one parameter that shows a frame of a film strip, a value bubble while the
// pointer is over it, and a lock menu on right-click.
class FilmStripKnob : public juce::Slider,
                      private juce::Timer
{
public:
    using KnobPopupDisplayComponent = QX_TextBubble;

    static constexpr int hoverRefreshMs = 100;
    static constexpr int releaseRefreshMs = 300;

    // Throws std::bad_cast for a parameter that is not one of ours.
    FilmStripKnob (const juce::Image& strip, int frames, juce::AudioProcessorParameter& parameter);
    ~FilmStripKnob() override;

    // Range 0..1 with one step per frame; see the source for how values snap.
    void setOneStepPerFrame();

    // The component that holds the value bubble (the main panel), so the bubble scales with it.
    void setPopupParent (juce::Component* parent);

    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;

    void paint (juce::Graphics&) override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    int getShownFrame() { return strip.frameFor (valueToProportionOfLength (getValue())); }
    KnobPopupDisplayComponent* getValueBubble() const noexcept { return valueBubble.get(); }
    bool isBubbleTimerRunning() const noexcept { return isTimerRunning(); }

    QX_FloatParameterBase& boundParameter;
    const int parameterIndex;
    const FilmStrip strip;
    bool contextMenuEnabled = false;
    QX_ControlContextualMenu contextMenu;

private:
    void timerCallback() override;
    void refreshBubble();
    void showBubbleAndRefreshEvery (int ms);

    std::unique_ptr<KnobPopupDisplayComponent> valueBubble;
    juce::Component* popupParent = nullptr;
    bool pressOpenedMenu = false;
};
} // namespace tessaril
