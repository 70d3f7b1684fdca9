// The editor of the built VST3 and LV2 binaries, opened in our own host through JUCE's hosting on a
// (virtual) display, while another thread keeps processing audio and automating parameters.

#include "HostTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>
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

namespace
{
// Where a screenshot of the editor shows the panel: the box between its two wooden sides (the only
// brown that runs the panel's whole height), or why it shows no whole panel.
struct PanelInShot
{
    juce::Rectangle<int> box;
    juce::String fault;
};

PanelInShot findPanel (const juce::Image& shot, int width, int height)
{
    const juce::Image::BitmapData pixels (shot, juce::Image::BitmapData::readOnly);
    const auto isWood = [&] (int x, int y)
    {
        const auto c = pixels.getPixelColour (x, y);
        const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
        return r >= 30 && r > g && g > b && 10 * (r - b) >= 3 * r;
    };

    std::vector<int> columns ((size_t) width);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            columns[(size_t) x] += isWood (x, y) ? 1 : 0;
    const int tallest = *std::max_element (columns.begin(), columns.end());
    if (tallest < 10)
        return { {}, "no wooden side in the editor" };

    std::vector<juce::Range<int>> sides;
    for (int x = 0; x < width; ++x)
        if (columns[(size_t) x] * 10 >= tallest * 6)
        {
            if (! sides.empty() && x - sides.back().getEnd() <= 3)
                sides.back().setEnd (x + 1);
            else
                sides.push_back ({ x, x + 1 });
        }
    if (sides.size() < 2 || sides.back().getStart() - sides.front().getEnd() < width / 4)
        return { {}, "only one wooden side in the editor: the panel is cut off at the "
                         + juce::String (sides.front().getStart() < width / 2 ? "right" : "left") };

    std::vector<int> rows;
    for (int y = 0; y < height; ++y)
    {
        int wood = 0, all = 0;
        for (auto side : { sides.front(), sides.back() })
            for (int x = side.getStart(); x < side.getEnd(); ++x, ++all)
                wood += isWood (x, y) ? 1 : 0;
        if (wood * 10 >= all * 6)
            rows.push_back (y);
    }
    if (rows.empty())
        return { {}, "the wooden sides run down no row of the editor" };
    const auto box = juce::Rectangle<int>::leftTopRightBottom (sides.front().getStart(), rows.front(),
                                                               sides.back().getEnd(), rows.back() + 1);

    // Around the panel (past its anti-aliased edge) only the editor's flat fill.
    const auto inner = box.expanded (3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            if (! inner.contains (x, y)
                && (std::abs (c.getRed() - 0x17) > 8 || std::abs (c.getGreen() - 0x18) > 8 || std::abs (c.getBlue() - 0x19) > 8))
                return { box, "not the panel's fill outside the panel at " + juce::String (x) + "," + juce::String (y) };
        }
    return { box, {} };
}

// The editor's window as the screen shows it (the plug-in's own window is embedded in it, out of
// reach of our components' painting), once two screenshots in a row agree.
juce::Image screenshot (juce::Component& editor, const juce::File& file)
{
    juce::Image previous;
    for (int attempt = 0; attempt < 30; ++attempt)
    {
        runMessages (300);
        auto* peer = editor.getPeer();
        if (peer == nullptr)
            return {};
        juce::ChildProcess import;
        if (! import.start (juce::StringArray { "import", "-window", "0x" + juce::String::toHexString ((juce::pointer_sized_int) peer->getNativeHandle()),
                                                "-depth", "8", "png24:" + file.getFullPathName() })
            || ! import.waitForProcessToFinish (30000) || import.getExitCode() != 0)
            return {};
        auto shot = juce::ImageFileFormat::loadFrom (file).convertedToFormat (juce::Image::RGB);
        if (previous.isValid() && shot.getBounds() == previous.getBounds())
        {
            const juce::Image::BitmapData a (shot, juce::Image::BitmapData::readOnly), b (previous, juce::Image::BitmapData::readOnly);
            bool same = true;
            for (int y = 0; y < a.height && same; ++y)
                same = std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (a.width * a.pixelStride)) == 0;
            if (same)
                return shot;
        }
        previous = shot;
    }
    return previous;
}
} // namespace

// A host resizing the editor's window (its own layout, a user dragging the border): at the menu
// sizes, at taller and wider sizes of other ratios and below the minimum, the host's window ends
// up no larger than it asked (but for the minimum), and shows the whole panel scaled to fit it,
// with only the flat fill around. Screenshots stay in LUSTRINE_HOST_SCREENSHOTS when it is set.
TEST_P (HostedEditor, ShowsTheWholePanelAtEverySizeTheHostGives)
{
    struct Size
    {
        const char* name;
        int width, height;
    };
    const Size sizes[] = { { "default", 1306, 394 }, { "big", 2612, 788 }, { "taller", 1306, 600 },
                           { "wider", 2000, 394 }, { "small", 870, 262 }, { "below-minimum", 700, 200 } };
    constexpr int minimumWidth = 870, minimumHeight = 262;

    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);
    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    // The pointer away from every window, so that no hover help opens over the panel.
    juce::Desktop::setMousePosition ({ 2799, 999 });

    const auto keep = juce::SystemStats::getEnvironmentVariable ("LUSTRINE_HOST_SCREENSHOTS", {});
    const auto folder = keep.isNotEmpty() ? juce::File (keep)
                                          : juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("lustrine-host-screenshots", "", false);
    folder.createDirectory();

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.name);
        // Inside the screen at any size, right of the windows the window manager puts at the top left.
        editor->setTopLeftPosition (150, 40);
        editor->setSize (size.width, size.height);
        const auto file = folder.getChildFile (juce::String (GetParam()) + "-" + size.name + ".png");
        const auto shot = screenshot (*editor, file);
        ASSERT_TRUE (shot.isValid()) << "no screenshot of the editor's window";

        // Never larger than given but for the minimum size, give or take the constrainer's rounding.
        const int width = editor->getWidth(), height = editor->getHeight();
        EXPECT_LE (width, std::max (size.width, minimumWidth) + 1) << "the host's window grew past the size given";
        EXPECT_LE (height, std::max (size.height, minimumHeight) + 1) << "the host's window grew past the size given";
        ASSERT_GE (shot.getWidth(), width);
        ASSERT_GE (shot.getHeight(), height);

        const bool installedRatio = std::abs (height * 1306 - width * 394) <= 1306;
        const double scale = installedRatio ? width / 1960.0 : std::min (width / 1960.0, height / 592.0);
        const double expectedWidth = scale * 1960.0, expectedHeight = std::min (scale * 592.0, (double) height);

        const auto panel = findPanel (shot, width, height);
        EXPECT_TRUE (panel.fault.isEmpty()) << panel.fault << " (editor " << width << "x" << height << ", " << file.getFullPathName() << ")";
        if (panel.fault.isEmpty())
        {
            EXPECT_NEAR (panel.box.getWidth(), expectedWidth, 4.0) << "panel drawn at " << panel.box.toString() << " in " << width << "x" << height;
            EXPECT_NEAR (panel.box.getHeight(), expectedHeight, 4.0) << "panel drawn at " << panel.box.toString() << " in " << width << "x" << height;
        }
    }

    closeEditor (*plugin, editor);
    runMessages (50);
    if (keep.isEmpty())
        folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, ::testing::Values ("VST3", "LV2"));

int main (int argc, char** argv)
{
    return host_tests::runInScratchHome (argc, argv, "lustrine-editor-host-tests");
}
