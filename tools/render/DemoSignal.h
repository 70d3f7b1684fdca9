#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A short stereo groove (kick, bass, chord stabs and hats) that shows what the exciter and the
// maximizer do, for machines without audio files of their own.
namespace DemoSignal
{
constexpr double sampleRate = 48000.0;
constexpr double seconds = 8.0;

juce::AudioBuffer<float> make();
} // namespace DemoSignal
