#include "TestHelpers.h"

#include "editor/LustroAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_helpers;

// Every parameter, HQ included, is automated from a second thread while the audio thread runs
// blocks and a third thread reads the meters, as a host and an editor would. Under
// ThreadSanitizer this proves the hand-over free of data races.
TEST (Concurrency, AutomationFromAnotherThreadWhileProcessing)
{
    auto p = makePrepared (48000.0, 256);
    std::atomic<bool> running { true };

    std::thread automation ([&] {
        juce::Random random (3);
        int round = 0;
        while (running.load())
        {
            for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
                p->parameter (i).setValueNotifyingHost (i == ParameterTable::hq ? (float) ((round / 50) % 2)
                                                                                 : random.nextFloat());
            ++round;
            std::this_thread::yield();
        }
    });

    std::thread editor ([&] {
        float sink = 0.0f;
        while (running.load())
        {
            for (int c = 0; c < 2; ++c)
                sink += p->getInputLevel (c) + p->getOutputLevel (c);
            sink += p->getGainReduction();
            for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
                sink += p->parameter (i).getValue();
            std::this_thread::yield();
        }
        juce::ignoreUnused (sink);
    });

    auto signal = makeSignal (2, 256, 48000.0);
    juce::MidiBuffer midi;
    for (int block = 0; block < 400; ++block)
    {
        auto buffer = signal;
        p->processBlock (buffer, midi);
        ASSERT_TRUE (std::isfinite (buffer.getMagnitude (0, 256)));
    }

    running = false;
    automation.join();
    editor.join();
}

// The open editor refreshes from the processor and turns knobs on this (message) thread while the
// audio thread runs blocks and the host automates: the editor reads and writes nothing of the
// audio path but parameters and the published meter values.
TEST (Concurrency, OpenEditorRefreshesAndTurnsKnobsWhileProcessing)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto p = makePrepared (48000.0, 256);
    setLoudSettings (*p);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditor());
    auto& panel = static_cast<LustroAudioProcessorEditor&> (*editor).getMainPanel();
    std::atomic<bool> running { true };

    std::thread audio ([&] {
        auto signal = makeSignal (2, 256, 48000.0);
        juce::MidiBuffer midi;
        for (int block = 0; running.load(); ++block)
        {
            auto buffer = signal;
            p->processBlock (buffer, midi);
            p->parameter (ParameterTable::lowFreq).setValueNotifyingHost ((float) (block % 10) / 10.0f);
        }
    });

    for (int tick = 0; tick < 300; ++tick)
    {
        static_cast<LustroAudioProcessorEditor&> (*editor).refresh();
        auto* knob = panel.getKnobs()[(size_t) (tick % 17)];
        knob->setValue ((double) (tick % 7) / 7.0, juce::sendNotificationSync);
        if (tick % 50 == 0)
            panel.getHQButton().setToggleState (tick % 100 == 0, juce::sendNotificationSync);
    }

    running = false;
    audio.join();
    p->editorBeingDeleted (editor.get());
}
