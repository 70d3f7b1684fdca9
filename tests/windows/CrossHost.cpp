// A small VST3 host of ours, built for Linux and cross-built for Windows from the same source, so
// that the two builds of the plug-in can be compared: the Windows one runs under Wine, the Linux
// one natively. Each command prints one line saying what it found and exits non-zero on a fault.
//
//   lustrine-cross-host render BUNDLE IN.wav OUT.wav PRESET.tsp [hq]
//       runs the plug-in over a 32-bit float WAV in 512-sample blocks with the preset's values
//       (handed over as hosts hand over a preset file) and HQ on or off, and writes the output
//       without the reported latency, as lustrine-render does
//   lustrine-cross-host save-state BUNDLE STATE VALUES
//       moves every parameter to a seeded random value (a switch to on or off), saves the host's state of the plug-in to
//       STATE and each parameter's value and text to VALUES
//   lustrine-cross-host restore-state BUNDLE STATE VALUES
//       restores STATE into a fresh instance and compares every parameter with VALUES
//   lustrine-cross-host editor BUNDLE READY DONE
//       opens the editor at its default size, writes its screen bounds to READY once it has
//       shown for a while, and closes it when the file DONE appears (or after two minutes)
//
// BUNDLE is the .vst3 bundle folder, or on Windows the module inside it (JUCE's Windows host
// wants the DLL's own path).

#include "PluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

namespace
{
constexpr int blockSize = 512;

int fail (const juce::String& message)
{
    std::cout << "FAIL: " << message << std::endl;
    return 1;
}

void runMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

//==============================================================================
// 32-bit float WAV files: the only kind the tests make and compare.
struct Audio
{
    double sampleRate = 0.0;
    int channels = 0;
    std::vector<float> interleaved;

    int frames() const { return channels > 0 ? (int) (interleaved.size() / (size_t) channels) : 0; }
};

uint32_t readLittle (const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

bool readWav (const juce::File& file, Audio& audio, juce::String& error)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() < 12)
        return (error = "cannot read " + file.getFullPathName()), false;
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const size_t size = data.getSize();
    if (std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 8, "WAVE", 4) != 0)
        return (error = file.getFileName() + " is not a WAV file"), false;

    int format = 0, bits = 0;
    for (size_t at = 12; at + 8 <= size;)
    {
        const uint32_t chunkSize = readLittle (bytes + at + 4, 4);
        const uint8_t* body = bytes + at + 8;
        if (at + 8 + chunkSize > size)
            break;
        if (std::memcmp (bytes + at, "fmt ", 4) == 0 && chunkSize >= 16)
        {
            format = (int) readLittle (body, 2);
            audio.channels = (int) readLittle (body + 2, 2);
            audio.sampleRate = readLittle (body + 4, 4);
            bits = (int) readLittle (body + 14, 2);
            if (format == 0xfffe && chunkSize >= 40)
                format = (int) readLittle (body + 24, 2); // the sub-format of WAVE_FORMAT_EXTENSIBLE
        }
        else if (std::memcmp (bytes + at, "data", 4) == 0)
        {
            if (format != 3 || bits != 32 || audio.channels < 1)
                return (error = file.getFileName() + " is not 32-bit float audio"), false;
            audio.interleaved.resize (chunkSize / 4);
            std::memcpy (audio.interleaved.data(), body, audio.interleaved.size() * 4);
            return true;
        }
        at += 8 + chunkSize + (chunkSize & 1);
    }
    return (error = file.getFileName() + " has no audio data"), false;
}

bool writeWav (const juce::File& file, const Audio& audio)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = (uint32_t) (audio.interleaved.size() * 4);
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort ((short) audio.channels);
    out.writeInt ((int) audio.sampleRate);
    out.writeInt ((int) audio.sampleRate * audio.channels * 4);
    out.writeShort ((short) (audio.channels * 4));
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out.write (audio.interleaved.data(), dataBytes);
    return file.replaceWithData (out.getData(), out.getDataSize());
}

//==============================================================================
std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& bundle, double rate, int channels, juce::String& error)
{
    auto plugin = PluginLoader::load ("VST3", juce::File (bundle).getFullPathName(), {}, rate, blockSize, error);
    if (plugin == nullptr)
        return nullptr;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! plugin->setBusesLayout (layout))
    {
        error = "the plug-in refused a " + set.getDescription() + " layout";
        return nullptr;
    }
    plugin->setRateAndBufferSizeDetails (rate, blockSize);
    return plugin;
}

juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

// A preset file's text, handed to the plug-in as a host hands over a .vstpreset's component
// state: JUCE's VST3 hosting keeps that block as base64 inside an XML wrapper of its own.
void applyPresetText (juce::AudioPluginInstance& plugin, const juce::String& text)
{
    juce::MemoryBlock component (text.toRawUTF8(), text.getNumBytesAsUTF8());
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

int render (const juce::StringArray& args)
{
    if (args.size() < 4)
        return fail ("render needs BUNDLE IN.wav OUT.wav PRESET.tsp [hq]");
    Audio input;
    juce::String error;
    if (! readWav (juce::File (args[1]), input, error))
        return fail (error);
    const auto presetText = juce::File (args[3]).loadFileAsString();
    if (presetText.isEmpty())
        return fail ("cannot read the preset " + args[3]);
    const bool hq = args.size() > 4 && args[4] == "hq";

    auto plugin = load (args[0], input.sampleRate, input.channels, error);
    if (plugin == nullptr)
        return fail (error);
    plugin->prepareToPlay (input.sampleRate, blockSize);
    applyPresetText (*plugin, presetText);
    auto* hqParameter = findByName (*plugin, "HQ");
    if (hqParameter == nullptr)
        return fail ("the plug-in has no HQ parameter");
    hqParameter->setValueNotifyingHost (hq ? 1.0f : 0.0f);

    // Enough blocks for the input and the longest latency after it; the latency is read once
    // the plug-in has told the host of any change, after the first block.
    const int channels = input.channels, length = input.frames();
    const int maxLatency = (int) input.sampleRate; // far more than any setting reports
    std::vector<float> output;
    output.reserve ((size_t) (length + maxLatency + blockSize) * (size_t) channels);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < length + maxLatency; start += blockSize)
    {
        block.clear();
        for (int i = 0; i < blockSize && start + i < length; ++i)
            for (int c = 0; c < channels; ++c)
                block.setSample (c, i, input.interleaved[(size_t) (start + i) * (size_t) channels + (size_t) c]);
        plugin->processBlock (block, midi);
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < channels; ++c)
                output.push_back (block.getSample (c, i));
        if (start == 0)
            runMessages (200);
    }
    runMessages (200);
    const int latency = plugin->getLatencySamples();
    if (latency < 0 || latency > maxLatency)
        return fail ("implausible latency " + juce::String (latency));
    plugin->releaseResources();

    Audio result { input.sampleRate, channels, {} };
    result.interleaved.assign (output.begin() + (std::ptrdiff_t) latency * channels,
                               output.begin() + (std::ptrdiff_t) (latency + length) * channels);
    for (float v : result.interleaved)
        if (! std::isfinite (v))
            return fail ("the output is not finite");
    if (! writeWav (juce::File (args[2]), result))
        return fail ("cannot write " + args[2]);
    std::cout << "rendered " << length << " frames, latency " << latency << ", HQ " << (hq ? "on" : "off") << std::endl;
    return 0;
}

//==============================================================================
juce::String describeValues (juce::AudioPluginInstance& plugin)
{
    juce::String text;
    for (auto* p : plugin.getParameters())
        text << p->getName (64) << "\t" << juce::String (p->getValue(), 7) << "\t" << p->getCurrentValueAsText() << "\n";
    return text;
}

int saveState (const juce::StringArray& args)
{
    if (args.size() < 3)
        return fail ("save-state needs BUNDLE STATE VALUES");
    juce::String error;
    auto plugin = load (args[0], 48000.0, 2, error);
    if (plugin == nullptr)
        return fail (error);
    plugin->prepareToPlay (48000.0, blockSize);
    juce::Random random (20240611);
    for (auto* p : plugin->getParameters())
        p->setValueNotifyingHost (p->isDiscrete() ? (random.nextBool() ? 1.0f : 0.0f) : random.nextFloat());
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    block.clear();
    plugin->processBlock (block, midi);
    runMessages (200);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    if (state.isEmpty() || ! juce::File (args[1]).replaceWithData (state.getData(), state.getSize()))
        return fail ("cannot save the state to " + args[1]);
    if (! juce::File (args[2]).replaceWithText (describeValues (*plugin)))
        return fail ("cannot write " + args[2]);
    std::cout << "saved " << plugin->getParameters().size() << " parameters in " << (int) state.getSize() << " bytes" << std::endl;
    return 0;
}

int restoreState (const juce::StringArray& args)
{
    if (args.size() < 3)
        return fail ("restore-state needs BUNDLE STATE VALUES");
    juce::MemoryBlock state;
    if (! juce::File (args[1]).loadFileAsData (state))
        return fail ("cannot read " + args[1]);
    juce::StringArray expected;
    expected.addLines (juce::File (args[2]).loadFileAsString());
    expected.removeEmptyStrings();

    juce::String error;
    auto plugin = load (args[0], 48000.0, 2, error);
    if (plugin == nullptr)
        return fail (error);
    plugin->prepareToPlay (48000.0, blockSize);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    runMessages (200);

    juce::StringArray restored;
    restored.addLines (describeValues (*plugin));
    restored.removeEmptyStrings();
    if (expected.isEmpty() || restored.size() != expected.size())
        return fail (juce::String (restored.size()) + " parameters, the saved instance had " + juce::String (expected.size()));
    int differing = 0;
    for (int i = 0; i < expected.size(); ++i)
    {
        const auto want = juce::StringArray::fromTokens (expected[i], "\t", {});
        const auto got = juce::StringArray::fromTokens (restored[i], "\t", {});
        if (want.size() != 3 || got.size() != 3 || want[0] != got[0] || want[2] != got[2]
            || std::abs (want[1].getFloatValue() - got[1].getFloatValue()) > 1.0e-6f)
        {
            std::cout << "  saved " << expected[i].replace ("\t", " | ") << ", restored " << restored[i].replace ("\t", " | ") << std::endl;
            ++differing;
        }
    }
    if (differing > 0)
        return fail (juce::String (differing) + " of " + juce::String (expected.size()) + " parameters differ after the restore");
    std::cout << "restored " << expected.size() << " parameters as saved" << std::endl;
    return 0;
}

//==============================================================================
int showEditor (const juce::StringArray& args)
{
    if (args.size() < 3)
        return fail ("editor needs BUNDLE READY DONE");
    juce::String error;
    auto plugin = load (args[0], 48000.0, 2, error);
    if (plugin == nullptr)
        return fail (error);
    plugin->prepareToPlay (48000.0, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    if (editor == nullptr)
        return fail ("the plug-in gave no editor");
    editor->addToDesktop (0); // no title bar: the screenshot shows the editor alone
    editor->setTopLeftPosition (40, 40);
    editor->setVisible (true);
    // The pointer away from the editor, so that no hover help opens over the panel.
    juce::Desktop::setMousePosition ({ 2700, 950 });
    runMessages (3000);

    const auto bounds = editor->getScreenBounds();
    if (bounds.isEmpty() || ! editor->isShowing())
        return fail ("the editor does not show");
    juce::File (args[1]).replaceWithText (juce::String (bounds.getX()) + " " + juce::String (bounds.getY()) + " "
                                          + juce::String (bounds.getWidth()) + " " + juce::String (bounds.getHeight()) + "\n");
    const auto done = juce::File (args[2]);
    for (int waited = 0; waited < 120000 && ! done.exists(); waited += 100)
        runMessages (100);

    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    runMessages (100);
    plugin->releaseResources();
    std::cout << "editor shown at " << bounds.toString() << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 2; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    const juce::String command = argc > 1 ? argv[1] : "";

    juce::ScopedJuceInitialiser_GUI juce;
    if (command == "render") return render (args);
    if (command == "save-state") return saveState (args);
    if (command == "restore-state") return restoreState (args);
    if (command == "editor") return showEditor (args);
    std::cout << "usage: lustrine-cross-host render|save-state|restore-state|editor ..." << std::endl;
    return 2;
}
