#pragma once

#include "core/LustroAudioProcessor.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace testing_helpers
{
// Every process that includes this keeps the newsfeed of the instances it creates switched off,
// also when a developer runs a test binary by hand; the newsfeed tests switch it on only around
// instances that they point at a server of their own on 127.0.0.1.
inline const bool newsfeedSwitchedOff = [] { return ::setenv ("LUSTRINE_NEWSFEED", "off", 1) == 0; }();

// A documents folder of this test process's own, so that no test reads or writes the settings and
// presets of the machine's user. It is deleted when the process ends.
inline juce::File testDocumentsRoot()
{
    struct ScratchFolder
    {
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("lustrine-tests-" + juce::String (juce::Random().nextInt64()), "", false);
        ScratchFolder() { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }
    };

    static ScratchFolder scratch;
    return scratch.folder;
}

// A new, empty folder inside the test documents folder, for tests that need a tree of their own.
inline juce::File makeScratchFolder()
{
    auto folder = testDocumentsRoot().getNonexistentChildFile ("case", "", false);
    folder.createDirectory();
    return folder;
}

inline void setParameter (LustroAudioProcessor& p, int index, float normalised)
{
    p.parameter (index).setValueNotifyingHost (normalised);
}

// Sets a parameter by its value in real units.
inline void setReal (LustroAudioProcessor& p, int index, float value)
{
    setParameter (p, index, p.parameter (index).getRange().convertTo0to1 (value));
}

inline std::unique_ptr<LustroAudioProcessor> makePrepared (double rate, int blockSize, bool stereo = true)
{
    auto p = std::make_unique<LustroAudioProcessor> (testDocumentsRoot());
    const auto set = stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    p->setBusesLayout (layout);
    p->setRateAndBufferSizeDetails (rate, blockSize);
    p->prepareToPlay (rate, blockSize);
    return p;
}

// A deterministic test signal: two sines and a little noise, peaking near 0.7.
inline juce::AudioBuffer<float> makeSignal (int channels, int length, double rate, juce::int64 seed = 7)
{
    juce::AudioBuffer<float> b (channels, length);
    juce::Random r (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, static_cast<float> (0.4 * std::sin (2.0 * 3.141592653589793 * (220.0 + 110.0 * c) * i / rate)
                                                   + 0.2 * std::sin (2.0 * 3.141592653589793 * 3100.0 * i / rate)
                                                   + 0.1 * (r.nextDouble() * 2.0 - 1.0)));
    return b;
}

// Runs a whole buffer through the processor in blocks of the given size, in place.
inline void processInBlocks (LustroAudioProcessor& p, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        p.processBlock (piece, midi);
    }
}

// The "sound" settings used across tests: every band up, Drive and Push at half.
inline void setLoudSettings (LustroAudioProcessor& p, float bandGainDb = 12.0f)
{
    using namespace ParameterTable;
    for (int index : { lowGain, lowMidGain, midGain, hiMidGain, presenceGain, hiGain })
        setReal (p, index, bandGainDb);
    setReal (p, drive, 50.0f);
    setReal (p, push, 50.0f);
}
} // namespace testing_helpers
