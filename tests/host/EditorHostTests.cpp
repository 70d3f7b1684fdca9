// The editor of the built VST3 and LV2 binaries, opened in our own host through JUCE's hosting on a
// (virtual) display, while another thread keeps processing audio and automating parameters.

#include "HostTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace
{
using namespace host_tests;

void runMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Resident memory of this process, in bytes.
long residentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return resident * sysconf (_SC_PAGESIZE);
}

// Plays blocks of a sine and moves every parameter but HQ from its own thread, as a host's audio
// thread does with automation, until stopped; it counts blocks whose output is not finite.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    std::atomic<int> blocks { 0 }, nonFiniteBlocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (9);
        const auto& parameters = plugin.getParameters();
        for (int n = 0; running; ++n)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 220.0 * (n * blockSize + i) / rate));

            auto* parameter = parameters[n % 17];
            parameter->setValue (random.nextFloat());
            plugin.processBlock (buffer, midi);
            if (! std::isfinite (buffer.getMagnitude (0, blockSize)))
                ++nonFiniteBlocks;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::thread thread;
};

std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor != nullptr)
    {
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
    }
    return editor;
}

void closeEditor (juce::AudioPluginInstance& plugin, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    plugin.editorBeingDeleted (editor.get());
    editor.reset();
}

class HostedEditor : public ::testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P (HostedEditor, OpensAndClosesFiftyTimesWhileAudioAndAutomationRun)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (rate, blockSize);

    long residentAfterWarmUp = 0;
    {
        AudioThread audio (*plugin);
        for (int cycle = 0; cycle < 55; ++cycle)
        {
            auto editor = openEditor (*plugin);
            ASSERT_NE (editor, nullptr) << "cycle " << cycle;
            runMessages (40);
            EXPECT_GT (editor->getWidth(), 0);
            closeEditor (*plugin, editor);
            runMessages (10);
            if (cycle == 4)
                residentAfterWarmUp = residentBytes();
        }
        EXPECT_GT (audio.blocks.load(), 100);
        EXPECT_EQ (audio.nonFiniteBlocks.load(), 0);
    }

    const long growth = residentBytes() - residentAfterWarmUp;
    std::cout << "  " << GetParam() << ": resident memory grew by " << growth / 1024 << " KiB over 50 editors\n";
    EXPECT_LT (growth, 8L * 1024 * 1024) << "an editor that leaks would grow the host by its images every time";
    plugin->releaseResources();
}

TEST_P (HostedEditor, SurvivesAStateRestoreWhileOpenAndTwoInstancesShowSideBySide)
{
    auto first = loadPlugin (GetParam());
    auto second = loadPlugin (GetParam());
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    first->prepareToPlay (rate, blockSize);
    second->prepareToPlay (rate, blockSize);

    // A state with every parameter moved, taken from the second instance.
    juce::Random random (4);
    for (auto* p : second->getParameters())
        p->setValueNotifyingHost (random.nextFloat());
    juce::MemoryBlock state;
    second->getStateInformation (state);

    AudioThread audioFirst (*first), audioSecond (*second);
    auto editorFirst = openEditor (*first);
    auto editorSecond = openEditor (*second);
    ASSERT_NE (editorFirst, nullptr);
    ASSERT_NE (editorSecond, nullptr);
    editorSecond->setTopLeftPosition (0, 400);
    runMessages (200);

    first->setStateInformation (state.getData(), (int) state.getSize());
    runMessages (200);
    EXPECT_TRUE (editorFirst->isVisible());
    EXPECT_TRUE (editorSecond->isVisible());

    closeEditor (*first, editorFirst);
    closeEditor (*second, editorSecond);
    runMessages (50);
    EXPECT_EQ (audioFirst.nonFiniteBlocks.load(), 0);
    EXPECT_EQ (audioSecond.nonFiniteBlocks.load(), 0);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, ::testing::Values ("VST3", "LV2"));

int main (int argc, char** argv)
{
    return host_tests::runInScratchHome (argc, argv, "lustrine-editor-host-tests");
}
