#include "HostTestSupport.h"
#include "ThreadAllocationCounter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float defaultValue;
    const char* defaultText;
};

const ExpectedParameter expectedParameters[] = {
    { "DGAIN", "Dry Gain", 0.7072f, "0.0" },          { "LFREQ", "Low Freq", 0.5f, "135 Hz" },
    { "LGAIN", "Low Gain", 0.0f, "0.0 dB" },          { "LMFREQ", "LowMid Freq", 0.5f, "375 Hz" },
    { "LMGAIN", "LowMid Gain", 0.0f, "0.0 dB" },      { "MFREQ", "Mid Freq", 0.5f, "1250 Hz" },
    { "MGAIN", "Mid Gain", 0.0f, "0.0 dB" },          { "HMFREQ", "HiMid Freq", 0.5f, "3000 Hz" },
    { "HMGAIN", "HiMid Gain", 0.0f, "0.0 dB" },       { "PFREQ", "Presence Freq", 0.5f, "5000 Hz" },
    { "PGAIN", "Presence Gain", 0.0f, "0.0 dB" },     { "HFREQ", "Hi Freq", 0.5f, "9000 Hz" },
    { "HGAIN", "Hi Gain", 0.0f, "0.0 dB" },           { "DRIVE", "Drive", 0.0f, "0 %" },
    { "PUSH", "Push", 0.0f, "0 %" },                  { "OGAIN", "Output", 0.9958f, "-0.1 dB" },
    { "BLEND", "Blend", 1.0f, "100 %" },              { "HQ", "HQ", 0.0f, "Off" },
};

using namespace host_tests;

juce::String expectedHostID (const juce::String& format, const juce::String& id)
{
    if (format == "VST3")
        return juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu); // the VST3 wrapper's parameter hash
    return "des:" LUSTRINE_LV2_URI ":" + id;
}

juce::AudioProcessorParameter* findByHostID (juce::AudioPluginInstance& plugin, const juce::String& hostID)
{
    for (auto* p : plugin.getParameters())
        if (auto* withID = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (withID->getParameterID() == hostID)
                return p;
    return nullptr;
}

// Hosts learn of a latency change through the plug-in's message-thread notifications, so the
// message loop runs until the change arrives (or a generous time has passed on a busy machine).
void runMessagesUntil (const std::function<bool()>& done)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

juce::AudioBuffer<float> sineBlock (int offset)
{
    juce::AudioBuffer<float> b (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            b.setSample (c, i, 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 440.0 * (offset + i) / rate));
    return b;
}

class LoadedPlugin : public ::testing::TestWithParam<const char*>
{
};

void expectParametersFiniteAndInRange (juce::AudioPluginInstance& plugin)
{
    for (auto* p : plugin.getParameters())
    {
        const auto value = p->getValue();
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << p->getName (100) << " = " << value;
    }
}

void expectFiniteAudio (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::MidiBuffer midi;
    for (int n = 0; n < blocks; ++n)
    {
        auto block = sineBlock (n * blockSize);
        plugin.processBlock (block, midi);
        for (int c = 0; c < block.getNumChannels(); ++c)
            ASSERT_TRUE (std::isfinite (block.getMagnitude (c, 0, blockSize))) << "channel " << c;
    }
}

// JUCE's VST3 hosting keeps the plug-in component's own state block as base64 text in an XML
// wrapper of its own; damaged blocks go into that wrapper as a project file would bring them.
juce::MemoryBlock vst3ComponentState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock component;
    if (xml != nullptr)
        if (auto* text = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (text->getAllSubText());
    return component;
}

void loadVst3ComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& component)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

// The VST3 wrapper appends a trailer to our state: 8 zero bytes, its private data (a ValueTree
// with the bypass flag), the private data's length as 64 bits and the text "JUCEPrivateData".
struct Vst3StateTrailer
{
    static constexpr const char* identifier = "JUCEPrivateData";
    static constexpr size_t identifierSize = 15;

    size_t start = 0;       // where our own data ends
    size_t lengthField = 0; // where the stored private-data length sits
};

bool findTrailer (const juce::MemoryBlock& block, Vst3StateTrailer& trailer)
{
    const auto size = block.getSize();
    const auto* bytes = static_cast<const char*> (block.getData());
    if (size < Vst3StateTrailer::identifierSize + 16
        || std::memcmp (bytes + size - Vst3StateTrailer::identifierSize, Vst3StateTrailer::identifier, Vst3StateTrailer::identifierSize) != 0)
        return false;

    trailer.lengthField = size - Vst3StateTrailer::identifierSize - 8;
    std::uint64_t privateSize = 0;
    std::memcpy (&privateSize, bytes + trailer.lengthField, 8);
    if (privateSize + 8 > trailer.lengthField)
        return false;
    trailer.start = trailer.lengthField - (size_t) privateSize - 8;
    return true;
}

struct DamagedState
{
    juce::String damage;
    juce::MemoryBlock block;
};

// Damaged copies of a VST3 component state: stored trailer lengths, truncations, huge counts in
// the private data, random bytes in our data and in the trailer, and every single bit flip in the
// trailer. Seeded and bounded.
std::vector<DamagedState> damagedCopiesOf (const juce::MemoryBlock& original, const Vst3StateTrailer& trailer)
{
    std::mt19937_64 random (0x4c757374u);
    std::vector<DamagedState> copies;
    const auto size = original.getSize();

    auto randomIn = [&] (size_t begin, size_t end) { return begin + (size_t) (random() % (end - begin)); };
    auto withBytesReplaced = [&] (const juce::String& damage, size_t begin, size_t end) {
        auto block = original;
        const auto count = 1 + (int) (random() % 8);
        for (int i = 0; i < count; ++i)
            static_cast<std::uint8_t*> (block.getData())[randomIn (begin, end)] = (std::uint8_t) random();
        copies.push_back ({ damage, block });
    };

    const std::uint64_t privateSize = trailer.lengthField - trailer.start - 8;
    std::vector<std::uint64_t> lengths { 0, 1, privateSize - 1, privateSize + 1, trailer.lengthField - 8,
                                         trailer.lengthField - 7, trailer.lengthField, size, size + 1,
                                         0x7fffffffu, 0x80000000u, 0xffffffffu, 1ull << 32, 1ull << 63, ~0ull };
    for (int i = 0; i < 16; ++i)
        lengths.push_back (random() >> (random() % 64));
    for (const auto length : lengths)
    {
        auto block = original;
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (static_cast<char*> (block.getData()) + trailer.lengthField, &littleEndian, 8);
        copies.push_back ({ "stored trailer length " + juce::String ((juce::uint64) length), block });
    }

    std::vector<size_t> cuts;
    for (size_t n = 0; n < 32; ++n)
        cuts.push_back (size - 1 - n);
    for (int i = 0; i < 32; ++i)
        cuts.push_back (randomIn (0, size));
    for (const auto cut : cuts)
    {
        copies.push_back ({ "cut to " + juce::String (cut) + " bytes", juce::MemoryBlock (original.getData(), cut) });
        copies.push_back ({ "first " + juce::String (cut) + " bytes missing",
                            juce::MemoryBlock (static_cast<const char*> (original.getData()) + cut, size - cut) });
    }

    // Counts inside the private data made huge: a reader that believes them loops for minutes.
    const std::uint8_t hugeCount[] = { 0x04, 0xff, 0xff, 0xff, 0x7f };
    for (size_t at = trailer.start + 8; at + sizeof (hugeCount) <= trailer.lengthField; ++at)
    {
        auto block = original;
        std::memcpy (static_cast<char*> (block.getData()) + at, hugeCount, sizeof (hugeCount));
        copies.push_back ({ "huge count at private-data byte " + juce::String (at - trailer.start - 8), block });
    }

    for (int i = 0; i < 64; ++i)
        withBytesReplaced ("random bytes in our data", 0, trailer.start);
    for (int i = 0; i < 128; ++i)
        withBytesReplaced ("random bytes in the trailer", trailer.start, size);

    for (size_t byte = trailer.start; byte < size; ++byte)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            auto block = original;
            static_cast<std::uint8_t*> (block.getData())[byte] ^= (std::uint8_t) (1u << bit);
            copies.push_back ({ "bit " + juce::String (bit) + " of trailer byte " + juce::String (byte - trailer.start) + " flipped", block });
        }
    }

    return copies;
}

// A program started with some of its descriptors on a pipe that the caller reads; its other
// standard streams go to /dev/null.
struct Spawned
{
    pid_t pid = -1;
    int output = -1;
};

Spawned spawn (const std::vector<std::string>& args, std::initializer_list<int> descriptorsOnPipe)
{
    int fds[2];
    if (::pipe (fds) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_addclose (&actions, fds[0]);
    ::posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    for (const auto fd : descriptorsOnPipe)
        ::posix_spawn_file_actions_adddup2 (&actions, fds[1], fd);
    if (std::find (descriptorsOnPipe.begin(), descriptorsOnPipe.end(), fds[1]) == descriptorsOnPipe.end())
        ::posix_spawn_file_actions_addclose (&actions, fds[1]);

    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back (const_cast<char*> (arg.c_str()));
    argv.push_back (nullptr);

    Spawned spawned;
    if (::posix_spawnp (&spawned.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        spawned.pid = -1;
    ::posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);

    if (spawned.pid > 0)
        spawned.output = fds[0];
    else
        ::close (fds[0]);
    return spawned;
}

// Reads up to and including `end`, or to the end of the stream.
std::string readFrom (int fd, char end = '\0')
{
    std::string text;
    char c = 0;
    while (::read (fd, &c, 1) == 1)
    {
        text += c;
        if (end != '\0' && c == end)
            break;
    }
    return text;
}

// A private Xvfb for a plug-in to find through DISPLAY. Its numbers start at :300, away from the
// editor tests' displays and from the :0 that JUCE tries without DISPLAY; Xvfb's lock file settles
// a race for a number with another run, and the loser tries the next one. Xvfb writes its number
// to descriptor 3 once it accepts connections.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        for (int number = 300; number < 400 && name.empty(); ++number)
        {
            server = spawn ({ "Xvfb", ":" + std::to_string (number), "-nolisten", "tcp", "-displayfd", "3" }, { 3 });
            if (server.pid <= 0)
                return;

            if (readFrom (server.output, '\n') == std::to_string (number) + "\n")
                name = ":" + std::to_string (number);
            else
                stop();
        }
    }

    ~VirtualDisplay() { stop(); }

    const std::string& getName() const { return name; } // empty if no server started

    // The server ends as it does when a session ends: its clients' connections break.
    void stop()
    {
        if (server.output >= 0)
            ::close (server.output);
        if (server.pid > 0)
        {
            ::kill (server.pid, SIGTERM);
            ::waitpid (server.pid, nullptr, 0);
        }
        server = {};
    }

private:
    Spawned server;
    std::string name;
};

constexpr const char* renderAsTheDisplayGoesOption = "--render-as-the-display-goes";

// The host of the test below, in a process of its own: JUCE started and shut down as a host does,
// the plug-in rendering with DISPLAY on a private X server that stops halfway through. Returns 0
// only at the program's normal end; Xlib ends a process whose connection breaks with 1.
int renderAsTheDisplayGoes (const juce::String& format)
{
    {
        // Its end unloads the plug-in's module, as a quitting host does.
        const juce::ScopedJuceInitialiser_GUI hostJuce;

        VirtualDisplay display;
        if (display.getName().empty())
        {
            std::cout << "Xvfb did not start" << std::endl;
            return 2;
        }
        ::setenv ("DISPLAY", display.getName().c_str(), 1);

        juce::String error;
        auto plugin = loadPlugin (format, error);
        if (plugin == nullptr)
        {
            std::cout << error << std::endl;
            return 2;
        }

        plugin->prepareToPlay (rate, blockSize);
        juce::MidiBuffer midi;
        constexpr int blocks = 400;
        for (int n = 0; n < blocks; ++n)
        {
            if (n == blocks / 2)
            {
                display.stop();
                std::cout << "the X server stopped" << std::endl;
            }
            auto block = sineBlock (n * blockSize);
            plugin->processBlock (block, midi);
        }
        plugin->releaseResources();
        plugin.reset();
        std::cout << "rendered " << blocks << " blocks" << std::endl;
    }
    std::cout << "the host finished" << std::endl;
    return 0;
}
} // namespace

TEST_P (LoadedPlugin, ShowsTheParametersLayoutsLatencyAndProcesses)
{
    const juce::String format = GetParam();
    auto plugin = loadPlugin (format);
    ASSERT_NE (plugin, nullptr) << "the built " << format << " could not be loaded";

    EXPECT_EQ (plugin->getName(), "Lustrine");
    ASSERT_GE (plugin->getParameters().size(), 18);

    for (const auto& e : expectedParameters)
    {
        SCOPED_TRACE (e.id);
        auto* p = findByHostID (*plugin, expectedHostID (format, e.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_NEAR (p->getDefaultValue(), e.defaultValue, 1.0e-4f);
        // JUCE's LV2 hosting shows plain numbers; only VST3 carries the plug-in's own texts.
        if (format == "VST3")
            EXPECT_EQ (p->getText (p->getDefaultValue(), 100).trim(), e.defaultText);
    }

    using S = juce::AudioChannelSet;
    auto layout = [] (S in, S out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (S::stereo(), S::stereo())));
    if (format == "VST3")
    {
        // LV2 fixes its ports in the bundle's description, so only VST3 renegotiates.
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (S::mono(), S::mono())));
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (S::mono(), S::stereo())));
        EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (S::stereo(), S::mono())));
    }

    plugin->prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;

    double inEnergy = 0.0, outEnergy = 0.0;
    for (int n = 0; n < 40; ++n)
    {
        auto block = sineBlock (n * blockSize);
        const auto input = block;
        plugin->processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_TRUE (std::isfinite (block.getMagnitude (c, 0, blockSize)));
            if (n >= 20)
            {
                inEnergy += std::pow (input.getRMSLevel (c, 0, blockSize), 2.0f);
                outEnergy += std::pow (block.getRMSLevel (c, 0, blockSize), 2.0f);
            }
        }
    }
    // Defaults add nothing but the -0.1 dB output ceiling.
    EXPECT_NEAR (std::sqrt (outEnergy / inEnergy), 0.98855, 0.01);
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    auto* hq = findByHostID (*plugin, expectedHostID (format, "HQ"));
    hq->setValueNotifyingHost (1.0f);
    for (int n = 0; n < 4; ++n)
    {
        auto block = sineBlock (n * blockSize);
        plugin->processBlock (block, midi);
        ASSERT_TRUE (std::isfinite (block.getMagnitude (0, 0, blockSize)));
    }
    runMessagesUntil ([&] { return plugin->getLatencySamples() == 49; });
    EXPECT_EQ (hq->getValue(), 1.0f);
    EXPECT_EQ (plugin->getLatencySamples(), 49) << "HQ reports the oversampler's latency";

    plugin->releaseResources();
}

TEST_P (LoadedPlugin, ProcessesWithoutAllocatingOnTheAudioThread)
{
    const juce::String format = GetParam();
    auto plugin = loadPlugin (format);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, blockSize);
    auto* drive = findByHostID (*plugin, expectedHostID (format, "DRIVE"));
    auto* hq = findByHostID (*plugin, expectedHostID (format, "HQ"));
    ASSERT_TRUE (drive != nullptr && hq != nullptr);

    juce::MidiBuffer midi;
    for (const float hqValue : { 0.0f, 1.0f })
    {
        hq->setValueNotifyingHost (hqValue);
        for (int n = 0; n < 8; ++n) // the first blocks may switch HQ and settle the host's queues
        {
            auto block = sineBlock (n * blockSize);
            plugin->processBlock (block, midi);
        }

        constexpr int countedBlocks = 64;
        long allocations = 0;
        for (int n = 0; n < countedBlocks; ++n)
        {
            // Automation reaches the plug-in with the next block, as a host's would.
            drive->setValueNotifyingHost ((float) (n % 7) / 7.0f);
            auto block = sineBlock (n * blockSize);

            const ThreadAllocationCounter counter;
            plugin->processBlock (block, midi);
            allocations += counter.getCount();
        }
        EXPECT_EQ (allocations, 0) << format << (hqValue > 0.5f ? " HQ" : "") << ": "
                                   << (double) allocations / countedBlocks << " allocations per block";
    }
    plugin->releaseResources();
}

// Xlib ends the whole process when a connection it holds breaks, so a plug-in that connects to an
// X server before it shows a window ties its host to that server. A host that never opens the
// editor renders through the plug-in while the X server it could reach goes away, and must come
// to its normal end.
TEST_P (LoadedPlugin, LetsItsHostFinishWhenTheXServerGoesAwayMidRender)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    const auto host = spawn ({ self, renderAsTheDisplayGoesOption, GetParam() }, { STDOUT_FILENO, STDERR_FILENO });
    ASSERT_GT (host.pid, 0);
    const auto output = readFrom (host.output);
    ::close (host.output);

    int status = 0;
    ASSERT_EQ (::waitpid (host.pid, &status, 0), host.pid);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0 && output.find ("the host finished") != std::string::npos)
        << "the host's output:\n" << output;
}

namespace
{
juce::File normalised (const juce::String& path)
{
    return juce::File (juce::String (std::filesystem::path (path.toStdString()).lexically_normal().string()));
}

// This source file's checkout: the factory presets and the install script.
juce::File sourceTree()
{
    return normalised (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
}

// The plug-in's own state document, as the host's saved state holds it (VST3: the component's
// block; LV2: JUCE's state string in the host's Turtle).
std::unique_ptr<juce::XmlElement> pluginStateDocument (juce::AudioPluginInstance& plugin, const juce::String& format)
{
    juce::MemoryBlock block;
    if (format == "VST3")
    {
        block = vst3ComponentState (plugin);
    }
    else
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        const auto text = hostState.toString().fromFirstOccurrenceOf (":StateString>", false, false)
                              .fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        block.fromBase64Encoding (text);
    }
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// A VST3 host's preset calls: load a .vstpreset file's bytes, or write the instance's state as one.
struct Vst3Presets : juce::ExtensionsVisitor
{
    std::function<void (const VST3Client&)> call;
    void visitVST3Client (const VST3Client& client) override { call (client); }

    static bool load (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file)
    {
        bool loaded = false;
        Vst3Presets visitor;
        visitor.call = [&] (const VST3Client& client) { loaded = client.setPreset (file); };
        plugin.getExtensions (visitor);
        return loaded;
    }

    static juce::MemoryBlock write (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock file;
        Vst3Presets visitor;
        visitor.call = [&] (const VST3Client& client) { file = client.getPreset(); };
        plugin.getExtensions (visitor);
        return file;
    }
};
} // namespace

// Each factory preset as hosts list and load it, through JUCE's hosting: a .vstpreset that the
// install script puts into the VST3 preset folder, or a preset of the LV2 bundle (JUCE shows those
// as programs). The plug-in's own state then holds the preset file's name and values with HQ as it
// was, and the host's parameters show the values.
TEST_P (LoadedPlugin, LoadsEachFactoryPresetAsTheHostListsIt)
{
    const juce::String format = GetParam();
    auto factory = sourceTree().getChildFile ("resources/presets/Factory").findChildFiles (juce::File::findFiles, false, "*.tsp");
    factory.sort();
    ASSERT_EQ (factory.size(), 10);

    auto plugin = loadPlugin (format);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, blockSize);
    auto* hq = findByHostID (*plugin, expectedHostID (format, "HQ"));
    hq->setValueNotifyingHost (1.0f);
    expectFiniteAudio (*plugin, 2);

    // What the host lists, by name, and how it loads each.
    std::map<juce::String, std::function<bool()>> listed;
    if (format == "VST3")
    {
        const auto built = normalised (LUSTRINE_VST3_BUNDLE).getParentDirectory().getSiblingFile ("VST3 Presets");
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/presets/Tessaril/Lustrine");
        for (const char* expected : { "10 installed, 0 already present", "0 installed, 10 already present" })
        {
            juce::ChildProcess install;
            ASSERT_TRUE (install.start (juce::StringArray { "bash", sourceTree().getChildFile ("tools/presets/install-factory-presets.sh").getFullPathName(),
                                                            built.getFullPathName(), folder.getFullPathName(), "vstpreset" }));
            const auto output = install.readAllProcessOutput();
            ASSERT_TRUE (install.waitForProcessToFinish (30000));
            EXPECT_EQ (install.getExitCode(), 0u) << output;
            EXPECT_TRUE (output.contains (expected)) << output;
        }
        // Our files name the class that JUCE's hosting writes into a .vstpreset of the instance.
        const auto hostsOwn = Vst3Presets::write (*plugin);
        ASSERT_GT (hostsOwn.getSize(), 40u);
        const auto classId = juce::String::fromUTF8 (static_cast<const char*> (hostsOwn.getData()) + 8, 32);
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.hasFileExtension ("vstpreset") && file.loadFileAsData (bytes) && bytes.getSize() > 40u) << file.getFileName();
            EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + 8, 32), classId) << file.getFileName();
            listed[file.getFileNameWithoutExtension()] = [bytes, &plugin] { return Vst3Presets::load (*plugin, bytes); };
        }
    }
    else
    {
        for (int i = 0; i < plugin->getNumPrograms(); ++i)
            listed[plugin->getProgramName (i)] = [i, &plugin] { plugin->setCurrentProgram (i); return true; };
        ASSERT_EQ (listed.count ("Default"), 1u) << "JUCE's own program preset stays";
        listed.erase ("Default");
    }

    juce::StringArray names;
    for (const auto& [name, load] : listed)
        names.add (name);
    juce::StringArray expectedNames;
    for (const auto& file : factory)
        expectedNames.add (file.getFileNameWithoutExtension());
    EXPECT_EQ (names.joinIntoString (", "), expectedNames.joinIntoString (", "));

    for (const auto& file : factory)
    {
        const auto name = file.getFileNameWithoutExtension();
        SCOPED_TRACE (name.toStdString());
        ASSERT_EQ (listed.count (name), 1u);
        ASSERT_TRUE (listed[name]());
        expectFiniteAudio (*plugin, 2);

        const auto preset = juce::parseXML (file);
        const auto state = pluginStateDocument (*plugin, format);
        ASSERT_NE (preset, nullptr);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->getStringAttribute ("presetName"), name);
        EXPECT_EQ (state->getDoubleAttribute ("isHQ"), 1.0) << "a preset leaves HQ alone";
        for (const auto& e : expectedParameters)
        {
            const auto attribute = juce::String (e.name).removeCharacters (" ");
            if (attribute == "HQ")
                continue;
            ASSERT_TRUE (preset->hasAttribute (attribute)) << attribute;
            const auto expected = (float) preset->getDoubleAttribute (attribute);
            EXPECT_EQ ((float) state->getDoubleAttribute (attribute), expected) << attribute;
            EXPECT_EQ (findByHostID (*plugin, expectedHostID (format, e.id))->getValue(), expected) << e.id;
        }
        EXPECT_EQ (hq->getValue(), 1.0f);
    }
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, LoadedPlugin, ::testing::Values ("VST3", "LV2"));

TEST (AllocationCounter, SeesAllocationsMadeInsideModulesTheHostLoads)
{
    // Modules resolve malloc through the executable's exported replacement, not glibc's.
    EXPECT_EQ (::dlsym (RTLD_DEFAULT, "malloc"), reinterpret_cast<void*> (&::malloc));

    auto* module = ::dlopen (LUSTRINE_ALLOCATING_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << ::dlerror();
    using Allocate = void* (*) ();
    using Release = void (*) (void*);
    const auto allocateWithNew = reinterpret_cast<Allocate> (::dlsym (module, "allocateWithNew"));
    const auto allocateWithMalloc = reinterpret_cast<Allocate> (::dlsym (module, "allocateWithMalloc"));
    const auto releaseWithDelete = reinterpret_cast<Release> (::dlsym (module, "releaseWithDelete"));
    const auto releaseWithFree = reinterpret_cast<Release> (::dlsym (module, "releaseWithFree"));
    ASSERT_TRUE (allocateWithNew && allocateWithMalloc && releaseWithDelete && releaseWithFree);

    void* fromNew = nullptr;
    void* fromMalloc = nullptr;
    {
        const ThreadAllocationCounter counter;
        fromNew = allocateWithNew();
        EXPECT_EQ (counter.getCount(), 1) << "operator new inside a loaded module";
        fromMalloc = allocateWithMalloc();
        EXPECT_EQ (counter.getCount(), 2) << "malloc inside a loaded module";
    }
    releaseWithDelete (fromNew);
    releaseWithFree (fromMalloc);

    // Only the counting thread's allocations count.
    std::atomic<bool> start { false }, finished { false };
    std::thread other ([&] {
        while (! start)
            std::this_thread::yield();
        releaseWithDelete (allocateWithNew());
        finished = true;
    });
    {
        const ThreadAllocationCounter counter;
        start = true;
        while (! finished)
            std::this_thread::yield();
        EXPECT_EQ (counter.getCount(), 0);
    }
    other.join();
    ::dlclose (module);
}

TEST (Vst3HostState, DamagedBlocksNeverCrashAndLeaveParametersAndAudioSound)
{
    auto plugin = loadPlugin ("VST3");
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, blockSize);

    // A state away from the defaults, so that a restore is visible; bypass travels in the trailer.
    for (const auto* id : { "LGAIN", "DRIVE", "PUSH", "BLEND" })
        findByHostID (*plugin, expectedHostID ("VST3", id))->setValueNotifyingHost (0.6f);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
    std::vector<float> saved;
    for (auto* p : plugin->getParameters())
        saved.push_back (p->getValue());

    const auto original = vst3ComponentState (*plugin);
    Vst3StateTrailer trailer;
    ASSERT_TRUE (findTrailer (original, trailer)) << "the VST3 state ends with the wrapper's trailer";

    for (const auto& damaged : damagedCopiesOf (original, trailer))
    {
        SCOPED_TRACE (damaged.damage.toStdString());
        loadVst3ComponentState (*plugin, damaged.block);
        expectParametersFiniteAndInRange (*plugin);
        expectFiniteAudio (*plugin, 1);
        if (::testing::Test::HasFailure())
            break;
    }

    // The plug-in still restores an intact block exactly.
    loadVst3ComponentState (*plugin, original);
    const auto parameters = plugin->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (parameters[i]->getValue(), saved[(size_t) i], 1.0e-6f) << parameters[i]->getName (100);
    EXPECT_EQ (plugin->getBypassParameter()->getValue(), 1.0f) << "bypass comes back from the trailer";
    expectFiniteAudio (*plugin, 4);
    plugin->releaseResources();
}

int main (int argc, char** argv)
{
    if (argc == 3 && std::strcmp (argv[1], renderAsTheDisplayGoesOption) == 0)
        return renderAsTheDisplayGoes (argv[2]);
    return host_tests::runInScratchHome (argc, argv, "lustrine-host-tests");
}
