#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <ebur128.h>

#include <memory>
#include <vector>

// The EBU R128 figures of one signal. Loudness in LUFS (range in LU), peaks in dBFS and dBTP.
// Minus infinity stands for "no value": nothing above the -70 LUFS gate, or digital silence.
struct LoudnessFigures
{
    double integratedLufs;
    double loudnessRangeLu;
    double maxShortTermLufs;
    double samplePeakDbfs;
    double truePeakDbtp;
};

// Measures a mono or stereo signal block by block to ITU-R BS.1770-4 / EBU R128 with libebur128.
// A mono signal counts as dual mono: it is heard on both loudspeakers, so it measures as loud as
// the same signal on both channels of a stereo file.
class LoudnessMeter
{
public:
    LoudnessMeter (int numChannels, double sampleRate);

    void add (const juce::AudioBuffer<float>& audio, int startSample, int numSamples);

    LoudnessFigures figures() const;

    // The integrated loudness of several signals heard one after the other, as one programme:
    // EBU R128 gates the blocks of all of them together, so an album measures as its songs
    // played in a row, not as an average of their figures. Minus infinity when nothing is above
    // the gate.
    static double integratedLufsOf (const std::vector<const LoudnessMeter*>& meters);

private:
    struct StateDeleter
    {
        void operator() (ebur128_state* state) const { ebur128_destroy (&state); }
    };

    void addInterleaved (const float* frames, int numFrames);
    double maxPeakDb (int (*peakOf) (ebur128_state*, unsigned int, double*)) const;

    std::unique_ptr<ebur128_state, StateDeleter> state;
    std::vector<float> interleaved;
    int numChannels;
    int framesPerShortTermStep;
    int framesIntoStep = 0;
    double maxShortTerm;
};
