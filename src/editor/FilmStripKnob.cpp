/*
 * Implements a slider that draws its value as a film-strip frame, hands text conversion to its
 * bound parameter, and runs a value bubble refreshed by a timer. The mouse handlers decide when
 * the bubble shows and when the refresh timer starts or stops. A press that opened the context
 * menu sets pressOpenedMenu, so the drag, release and double click after it skip the slider. The
 * bubble exists only after setPopupParent, so every handler checks it for null.
 */
#include "editor/FilmStripKnob.h"

#include <cmath>
#include <typeinfo>

namespace tessaril
{
FilmStripKnob::FilmStripKnob (const juce::Image& stripImage, int frames, juce::AudioProcessorParameter& parameter)
    : boundParameter (dynamic_cast<QX_FloatParameterBase&> (parameter)),
      parameterIndex (parameter.getParameterIndex()),
      strip (stripImage, frames),
      contextMenu (boundParameter)
{
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addAndMakeVisible (contextMenu);
    setWantsKeyboardFocus (true);
}

FilmStripKnob::~FilmStripKnob()
{
    // The timer stops first, so no callback reaches refreshBubble during destruction. The bubble's
    // look-and-feel pointer is cleared before the unique_ptr destroys it.
    stopTimer();
    if (valueBubble != nullptr)
        valueBubble->setLookAndFeel (nullptr);
}

// The step is 1 / (frames - 1) held in single precision, as the strip's frame arithmetic is. A value
// snaps to the nearest whole step counted from 0, so 0.5 on a 256-frame strip is held as step 128
// (128/255) and shows the middle frame; dividing by the single-precision step instead would round
// it down to step 127.
void FilmStripKnob::setOneStepPerFrame()
{
    // One step fewer than frames: a 256-frame strip has 255 steps and a 128-frame strip has 127.
    const int steps = strip.numFrames - 1;
    const double interval = (double) (1.0f / (float) steps);
    auto linear = [] (double start, double end, double v) { return start + (end - start) * v; };
    auto proportion = [] (double start, double end, double v) { return (v - start) / (end - start); };
    auto snap = [steps, interval] (double start, double end, double value) {
        const double step = std::floor ((value - start) * steps + 0.5);
        // jlimit keeps the snapped value inside start..end, however the single-precision step
        // rounds.
        return juce::jlimit (start, end, start + interval * step);
    };
    juce::NormalisableRange<double> range (0.0, 1.0, linear, proportion, snap);
    // The range's interval is the same single-precision step the snap lambda uses.
    range.interval = interval;
    setNormalisableRange (range);
}

void FilmStripKnob::setPopupParent (juce::Component* parent)
{
    popupParent = parent;
    // Each call makes a new bubble, replacing any earlier one. Its font and placement come from
    // the knob's look-and-feel at the time of the call.
    valueBubble = std::make_unique<KnobPopupDisplayComponent> (*this, getLookAndFeel().getSliderPopupFont (*this));
    valueBubble->setAlwaysOnTop (true);
    valueBubble->setAllowedPlacement (getLookAndFeel().getSliderPopupPlacement (*this));
    valueBubble->setLookAndFeel (&getLookAndFeel());

    // With no parent, the bubble becomes its own temporary desktop window and lets clicks pass
    // through it.
    if (popupParent != nullptr)
        popupParent->addChildComponent (*valueBubble);
    else
        valueBubble->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks);
}

juce::String FilmStripKnob::getTextFromValue (double value)
{
    // When decimals are shown, the parameter formats the text; otherwise the value is rounded to a
    // whole number and the suffix is added.
    if (getNumDecimalPlacesToDisplay() > 0)
        return boundParameter.getText ((float) value, 2);

    return juce::String (juce::roundToInt (value)) + getTextValueSuffix();
}

double FilmStripKnob::getValueFromText (const juce::String& text)
{
    return boundParameter.getValueForText (text);
}

void FilmStripKnob::paint (juce::Graphics& g)
{
    // The slider value becomes a proportion of its range, and the strip picks the frame from that.
    strip.draw (g, valueToProportionOfLength (getValue()), getWidth(), getHeight());
}

//==============================================================================
void FilmStripKnob::refreshBubble()
{
    // Text, position and repaint are renewed on each tick, so a shown bubble follows value changes
    // made elsewhere, such as the panel's refresh.
    valueBubble->setText (getTextFromValue (getValue()));
    valueBubble->setPosition (this, 15, 10);
    valueBubble->repaint();
}

// A refresh timer that already runs keeps its period: hovering refreshes every 100 ms for as
// long as the pointer stays.
void FilmStripKnob::showBubbleAndRefreshEvery (int ms)
{
    if (valueBubble == nullptr || isTimerRunning())
        return;

    valueBubble->setVisible (true);
    startTimer (ms);
}

void FilmStripKnob::mouseEnter (const juce::MouseEvent& e)
{
    // This runs only when no timer is running, so entering again during a drag or release refresh
    // does not restart that timer.
    if (valueBubble != nullptr && ! isTimerRunning())
    {
        refreshBubble();
        showBubbleAndRefreshEvery (hoverRefreshMs);
    }
    juce::Slider::mouseEnter (e);
}

void FilmStripKnob::mouseExit (const juce::MouseEvent& e)
{
    if (valueBubble != nullptr)
    {
        // Leaving hides the bubble and stops any refresh, including one that a press or release
        // started.
        valueBubble->setVisible (false);
        stopTimer();
    }
    juce::Slider::mouseExit (e);
}

void FilmStripKnob::mouseDown (const juce::MouseEvent& e)
{
    // A menu click never reaches the slider, and neither does the drag or release that follows
    // it, so a right-click can never move the knob.
    pressOpenedMenu = contextMenuEnabled && juce::ModifierKeys::getCurrentModifiers().isPopupMenu();
    if (pressOpenedMenu)
    {
        if (valueBubble != nullptr)
            valueBubble->setVisible (false);
        contextMenu.showMenu (*this);
        return;
    }

    // Only a left press shows the bubble; presses with other buttons still reach the slider.
    if (e.mods.isLeftButtonDown())
        showBubbleAndRefreshEvery (hoverRefreshMs);
    juce::Slider::mouseDown (e);
}

void FilmStripKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (pressOpenedMenu)
        return;

    showBubbleAndRefreshEvery (hoverRefreshMs);
    // A disabled knob still shows its bubble while dragged, but its value never changes.
    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void FilmStripKnob::mouseUp (const juce::MouseEvent& e)
{
    if (pressOpenedMenu)
    {
        pressOpenedMenu = false;
        return;
    }

    // After release, the bubble refreshes every 300 ms if no timer runs yet; a hover timer that is
    // already running keeps its 100 ms period.
    if (valueBubble != nullptr && ! isTimerRunning())
        startTimer (releaseRefreshMs);
    juce::Slider::mouseUp (e);
}

void FilmStripKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A shift double click hides the bubble and stops its refresh, and the slider never sees the
    // click.
    if (e.mods.isShiftDown())
    {
        if (valueBubble != nullptr)
            valueBubble->setVisible (false);
        stopTimer();
        return;
    }

    // The slider is skipped while the press that opened the menu is still in progress.
    if (! pressOpenedMenu)
        juce::Slider::mouseDoubleClick (e);
}

void FilmStripKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Wheel moves show the bubble the same way a drag does.
    showBubbleAndRefreshEvery (hoverRefreshMs);
    juce::Slider::mouseWheelMove (e, wheel);
}

void FilmStripKnob::timerCallback()
{
    // The timer only refreshes the bubble, which may not exist.
    if (valueBubble != nullptr)
        refreshBubble();
}
} // namespace tessaril
