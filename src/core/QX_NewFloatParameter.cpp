/*
 * Converts each new normalised parameter value into the form the signal-processing state expects
 * and publishes it to DspHandOver straight away. The constructor chooses the route, the band and
 * the text style once, from the display name. setValue stores the value and then publishes it,
 * pushToDsp publishes the stored value again, and getText formats a value for the host.
 */
#include "core/QX_NewFloatParameter.h"

#include "core/DspHandOver.h"

#include <cmath>

namespace
{
// The position in this list is the band index, which is added to firstBandFreq or firstBandGain;
// for example, "Mid Gain" lands on band 2.
const char* const bandNames[] = { "Low", "LowMid", "Mid", "HiMid", "Presence", "Hi" };

// Levels at or below floorDb give a gain of exactly 0.
float decibelsToGain (float dB, float floorDb) noexcept
{
    return juce::Decibels::decibelsToGain (dB, floorDb);
}
} // namespace

QX_NewFloatParameter::QX_NewFloatParameter (DspHandOver& ownerToUse,
                                            const juce::String& parameterID,
                                            const juce::String& displayName,
                                            juce::NormalisableRange<float> valueRange,
                                            const juce::String& unitLabel,
                                            float defaultInRealUnits)
    : QX_FloatParameterBase (parameterID, displayName, valueRange, unitLabel, defaultInRealUnits),
      owner (ownerToUse),
      pushRange (-30.0f, 0.0f, 0.0f, valueRange.skew),
      driveRange (0.0f, 3.0f, 0.0f, valueRange.skew),
      dispatchName (displayName),
      route (routeFor (displayName, band))
{
    // Frequencies, Blend, Drive and Push are shown as whole numbers, and every other parameter
    // with one decimal.
    textAsWholeNumber = dispatchName.endsWith (" Freq") || dispatchName == "Blend"
                     || dispatchName == "Drive" || dispatchName == "Push";
}

QX_NewFloatParameter::Route QX_NewFloatParameter::routeFor (const juce::String& name, int& bandIndex)
{
    // bandIndex is set before each test, so a match returns with it already pointing at that band;
    // for example, "Presence Freq" leaves 4.
    for (int b = 0; b < 6; ++b)
    {
        bandIndex = b;
        if (name == juce::String (bandNames[b]) + " Freq") return Route::bandFreq;
        if (name == juce::String (bandNames[b]) + " Gain") return Route::bandGain;
    }

    // Names outside the bands get band 0, and any name matched below falls to Route::hq, including
    // HQ itself.
    bandIndex = 0;
    if (name == "Dry Gain") return Route::dryGain;
    if (name == "Drive")    return Route::drive;
    if (name == "Push")     return Route::push;
    if (name == "Output")   return Route::output;
    if (name == "Blend")    return Route::blend;
    return Route::hq;
}

void QX_NewFloatParameter::setValue (float newValue)
{
    // A non-number would poison every smoother and filter it reached; the value stays as it was.
    if (! std::isfinite (newValue))
        return;

    normalisedValue.store (newValue, std::memory_order_relaxed);
    pushToDsp();
}

void QX_NewFloatParameter::pushToDsp() const noexcept
{
    const float v = getValue();
    const float r = range.convertFrom0to1 (v);

    switch (route)
    {
        // The floor equals the range start, so Dry Gain at -60 dB publishes a gain of 0.
        case Route::dryGain:  owner.publish (DspHandOver::dryGain, decibelsToGain (r, -60.0f)); break;
        case Route::bandFreq: owner.publish (DspHandOver::firstBandFreq + band, r); break;
        // Band gains of 0..24 dB publish gains from 1 up to about 15.85.
        case Route::bandGain: owner.publish (DspHandOver::firstBandGain + band, decibelsToGain (r, -100.0f)); break;
        case Route::drive:    owner.publish (DspHandOver::drive, driveRange.convertFrom0to1 (v)); break;
        // Push is inverted: v = 0 maps to 0 dB (gain 1), while v = 1 maps to -30 dB (gain ≈
        // 0.032).
        case Route::push:     owner.publish (DspHandOver::push, decibelsToGain (pushRange.convertFrom0to1 (1.0f - v), -100.0f)); break;
        case Route::output:   owner.publish (DspHandOver::output, decibelsToGain (r, -100.0f)); break;
        // Blend uses the normalised value itself, kept inside 0..1 like every converted value.
        case Route::blend:    owner.publish (DspHandOver::blend, juce::jlimit (0.0f, 1.0f, v)); break;
        case Route::hq:       break; // the block loop reads the HQ value itself
    }
}

int QX_NewFloatParameter::getNumSteps() const
{
    // HQ has two steps, Off and On; the other parameters take JUCE's default step count.
    return isHQ() ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool QX_NewFloatParameter::isDiscrete() const
{
    return isHQ();
}

juce::String QX_NewFloatParameter::getText (float value, int) const
{
    if (isHQ())
        return value >= 0.5f ? "On" : "Off";

    const float r = range.convertFrom0to1 (value);

    // For example, Low Freq at v = 0.5 shows "135 Hz", whereas Output at its default shows "-0.1
    // dB".
    if (textAsWholeNumber)
        return juce::String (juce::roundToInt (r)) + " " + label;

    return juce::String (r, 1) + " " + label;
}
