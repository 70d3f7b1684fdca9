#pragma once

#include "core/QX_FloatParameterBase.h"

class DspHandOver;

// The one concrete parameter class. Every new value is converted with the parameter's range
// and handed to the signal-processing state straight away, whoever sets it.
class QX_NewFloatParameter : public QX_FloatParameterBase
{
public:
    QX_NewFloatParameter (DspHandOver& owner,
                          const juce::String& parameterID,
                          const juce::String& displayName,
                          juce::NormalisableRange<float> valueRange,
                          const juce::String& unitLabel,
                          float defaultInRealUnits);

    void setValue (float newValue) override;
    float getValueForText (const juce::String&) const override { return 0.0f; }
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isMetaParameter() const override { return false; }
    juce::String getText (float value, int maximumStringLength) const override;

    // Sends the current value to the signal-processing state again, as a value change would.
    void pushToDsp() const noexcept;

private:
    enum class Route
    {
        dryGain, bandFreq, bandGain, drive, push, output, blend, hq
    };

    static Route routeFor (const juce::String& name, int& bandIndex);
    bool isHQ() const { return paramID == "HQ"; }

    DspHandOver& owner;
    const juce::NormalisableRange<float> pushRange;
    const juce::NormalisableRange<float> driveRange;
    const juce::String dispatchName;
    int band = 0;
    Route route;
    bool textAsWholeNumber;
};
