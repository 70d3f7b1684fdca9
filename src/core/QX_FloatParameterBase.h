#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// A host-visible float parameter with a value range; subclasses decide what a new value does.
class QX_FloatParameterBase : public juce::AudioProcessorParameterWithID
{
public:
    QX_FloatParameterBase (const juce::String& parameterID,
                           const juce::String& displayName,
                           juce::NormalisableRange<float> valueRange,
                           const juce::String& unitLabel,
                           float defaultInRealUnits);

    float getValue() const override { return normalisedValue.load (std::memory_order_relaxed); }
    float getDefaultValue() const override { return range.convertTo0to1 (defaultValue); }
    juce::String getName (int) const override { return name; }
    juce::String getLabel() const override { return {}; }

    void setValue (float newValue) override = 0;
    float getValueForText (const juce::String& text) const override = 0;

    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }
    const juce::String& getUnitLabel() const noexcept { return label; }

    // Set from a control's context menu; preset and state loads leave a locked parameter alone.
    bool isLocked = false;

protected:
    const float defaultValue;
    std::atomic<float> normalisedValue { 0.0f };
    const juce::NormalisableRange<float> range;
};
