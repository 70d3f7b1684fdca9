// CPU the open editor costs on the message thread: idle, and while the meters follow audio that
// another thread processes at real-time pace. Run by hand under a display, for example:
//   tests/editor/with-display.sh build/bench/lustrine-editor-bench
#include "TestHelpers.h"

#include "editor/LustroAudioProcessorEditor.h"

#include <atomic>
#include <cmath>
#include <ctime>
#include <iostream>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int secondsPerPhase = 10;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// CPU and wall clock of the message thread at one moment.
struct Mark
{
    double cpu = threadCpuSeconds();
    double wall = juce::Time::getMillisecondCounterHiRes() * 0.001;

    double percentOfOneCoreSince (const Mark& earlier) const { return 100.0 * (cpu - earlier.cpu) / (wall - earlier.wall); }
};

// Music-like input whose level swings, so every meter keeps moving.
void fillSwinging (juce::AudioBuffer<float>& b, long offset)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = (double) (offset + i) / rate;
        const double swing = 0.5 + 0.5 * std::sin (2.0 * 3.141592653589793 * 0.7 * t);
        for (int c = 0; c < b.getNumChannels(); ++c)
            b.setSample (c, i, (float) (swing * (0.6 * std::sin (2.0 * 3.141592653589793 * (110.0 + 55.0 * c) * t)
                                                 + 0.3 * std::sin (2.0 * 3.141592653589793 * 2300.0 * t))));
    }
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto processor = testing_helpers::makePrepared (rate, blockSize);
    testing_helpers::setLoudSettings (*processor);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    editor->setSize (LustroAudioProcessorEditor::defaultWidth, LustroAudioProcessorEditor::defaultHeight);
    editor->addToDesktop (0);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000); // first paint and settling

    // One blocking dispatch loop, as a host runs it (the polling loop of runDispatchLoopUntil
    // would cost more than the editor): an idle phase, then a phase with audio running.
    std::atomic<bool> running { false };
    std::thread audio;
    Mark start, idleEnd, busyEnd;

    auto startAudio = [&] {
        running = true;
        audio = std::thread ([&] {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            long position = 0;
            auto next = std::chrono::steady_clock::now();
            const auto period = std::chrono::microseconds ((long) (1.0e6 * blockSize / rate));
            while (running)
            {
                fillSwinging (buffer, position);
                processor->processBlock (buffer, midi);
                position += blockSize;
                next += period;
                std::this_thread::sleep_until (next);
            }
        });
    };

    juce::Timer::callAfterDelay (secondsPerPhase * 1000, [&] {
        idleEnd = Mark();
        startAudio();
        juce::Timer::callAfterDelay (secondsPerPhase * 1000, [&] {
            busyEnd = Mark();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    });
    start = Mark();
    juce::MessageManager::getInstance()->runDispatchLoop();
    running = false;
    audio.join();

    const double idle = idleEnd.percentOfOneCoreSince (start);
    const double busy = busyEnd.percentOfOneCoreSince (idleEnd);

    std::cout << "Editor at " << editor->getWidth() << " x " << editor->getHeight()
              << ", message thread, percent of one core over " << secondsPerPhase << " s\n"
              << "  idle:          " << juce::String (idle, 2) << " %\n"
              << "  moving meters: " << juce::String (busy, 2) << " %\n";

    processor->editorBeingDeleted (editor.get());
    editor.reset();
    return 0;
}
