/*
 * Synthesises an eight-second stereo groove sample by sample. Each sample time is split into its
 * place in the beat, the beat index and the bar, and the kick, bass, stab and noise hat are summed
 * from those. The noise comes from a fixed seed, so every call returns the same buffer.
 */
#include "DemoSignal.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double beat = 60.0 / 112.0; // seconds per beat at 112 BPM

double kick (double t)
{
    if (t < 0.0 || t > 0.45)
        return 0.0;
    // The phase integrates a frequency of 48 + 90·e^(−30t) Hz, so the pitch falls from 138 Hz
    // toward 48 Hz.
    const double phase = twoPi * (48.0 * t + 90.0 * (1.0 - std::exp (-t * 30.0)) / 30.0);
    return 0.8 * std::sin (phase) * std::exp (-t * 7.0);
}

double bass (double t, double hz)
{
    double s = 0.0;
    // Six harmonics at 1/h² of the fundamental's level, the third at one ninth.
    for (int h = 1; h <= 6; ++h)
        s += std::sin (twoPi * hz * h * t) / (h * h);
    return 0.22 * s * std::exp (-t * 2.5);
}

double stab (double t, const double* notes, int count)
{
    if (t < 0.0 || t > 1.2)
        return 0.0;
    double s = 0.0;
    for (int n = 0; n < count; ++n)
        s += std::sin (twoPi * notes[n] * t) + 0.3 * std::sin (twoPi * 2.0 * notes[n] * t);
    return 0.07 * s * std::exp (-t * 3.0);
}
} // namespace

juce::AudioBuffer<float> DemoSignal::make()
{
    const int length = static_cast<int> (sampleRate * seconds);
    juce::AudioBuffer<float> out (2, length);
    juce::Random random (1416842354);

    const double chordA[] = { 220.0, 261.63, 329.63 };
    const double chordB[] = { 196.0, 246.94, 293.66 };
    const double bassNotes[] = { 55.0, 55.0, 49.0, 49.0 };

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double inBeat = std::fmod (t, beat);
        const int beatIndex = static_cast<int> (t / beat);
        const int bar = beatIndex / 4;

        const double k = kick (inBeat);
        const double b = bass (std::fmod (t, 2.0 * beat), bassNotes[bar % 4]);
        const double* chord = (bar % 2 == 0) ? chordA : chordB;
        // Adding a beat and taking it off again maps the first beat of each pair to 0 onward and
        // the second to negative times, which stab() silences: chords sound on even beats only.
        const double c = stab (std::fmod (t + beat, 2.0 * beat) - beat, chord, 3);

        const double hatTime = std::fmod (t, beat / 2.0);
        const double hat = (random.nextDouble() * 2.0 - 1.0) * 0.09 * std::exp (-hatTime * 60.0);

        // The stab and the hat are quieter on the left, so the two channels differ.
        out.setSample (0, i, static_cast<float> (k + b + 0.8 * c + hat * 0.7));
        out.setSample (1, i, static_cast<float> (k + b + 1.0 * c + hat * 1.0));
    }

    return out;
}
