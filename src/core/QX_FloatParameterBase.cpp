/*
 * Builds the base parameter: JUCE receives the identifier with version 1, the unit label and
 * generic, automatable, non-meta attributes, while the real-unit default and the range are kept
 * here for conversions.
 */
#include "core/QX_FloatParameterBase.h"

// The default is stored in real units, and getDefaultValue maps it through the range; for example,
// Output's -0.1 dB on the linear -24..0 range gives (−0.1 + 24) / 24 ≈ 0.996.
QX_FloatParameterBase::QX_FloatParameterBase (const juce::String& parameterID,
                                              const juce::String& displayName,
                                              juce::NormalisableRange<float> valueRange,
                                              const juce::String& unitLabel,
                                              float defaultInRealUnits)
    : juce::AudioProcessorParameterWithID (juce::ParameterID { parameterID, 1 },
                                           displayName,
                                           juce::AudioProcessorParameterWithIDAttributes()
                                               .withLabel (unitLabel)
                                               .withCategory (juce::AudioProcessorParameter::genericParameter)
                                               .withMeta (false)
                                               .withAutomatable (true)
                                               .withInverted (false)),
      defaultValue (defaultInRealUnits),
      range (valueRange)
{
}
