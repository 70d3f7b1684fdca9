// Runs one generated stereo signal through several plug-ins, all loaded by the same host (JUCE's
// plug-in hosting, fixed-size blocks), and prints each one's CPU time for the processing loop
// and its ratio to the first entry.
//
// usage: lustrine-peerbench [--seconds S] [--block N] [--repeat N] [--lv2-path DIR] ENTRY...
//   ENTRY is LABEL=FORMAT:IDENTIFIER[;PARAMETER=NORMALISED...]; a parameter is matched by the
//   end of its host ID (so "LGAIN" matches an LV2 ID ending in ":LGAIN").
#include "PluginLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{
// One command-line entry split into its parts; settings maps a parameter key to its normalised
// value, kept as text and read with getFloatValue only when applied.
struct Entry
{
    juce::String label, format, identifier;
    juce::StringPairArray settings;
};

// CPU time of the calling thread only, so time the host or plug-in spends on other threads, or
// waiting, is not counted.
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

// A fixed seed gives every entry and every run the same noise, so all plug-ins process identical
// samples.
juce::AudioBuffer<float> makeSignal (double rate, double seconds)
{
    // Truncated to whole samples: 60 s at 48000 gives 2,880,000 samples.
    const int length = (int) (rate * seconds);
    juce::AudioBuffer<float> b (2, length);
    juce::Random random (1416842354);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        // The low 55 Hz tone restarts every 0.5 s and decays with exp(-12·beat), falling to about
        // exp(-3) by 0.25 s, which gives a beat-like envelope.
        const double beat = std::fmod (t, 0.5);
        const double tones = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                             + 0.15 * std::sin (2.0 * juce::MathConstants<double>::pi * 1320.0 * t)
                             + 0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t) * std::exp (-beat * 12.0);
        // Noise bursts restart every 0.25 s and fade faster, to about exp(-3) after 0.1 s; the
        // right channel takes 0.9 of the tones minus the noise, so the two channels differ.
        const double noise = (random.nextDouble() * 2.0 - 1.0) * 0.08 * std::exp (-std::fmod (t, 0.25) * 30.0);
        b.setSample (0, i, (float) (tones + noise));
        b.setSample (1, i, (float) (0.9 * tones - noise));
    }
    return b;
}

// For example, "A=VST3:/p/x.vst3;LGAIN=0.5" gives label "A", format "VST3", identifier "/p/x.vst3"
// and LGAIN mapped to "0.5"; the identifier keeps everything after the first colon, so later
// colons stay in it.
bool parseEntry (const juce::String& text, Entry& entry)
{
    const auto head = text.upToFirstOccurrenceOf (";", false, false);
    entry.label = head.upToFirstOccurrenceOf ("=", false, false);
    const auto target = head.fromFirstOccurrenceOf ("=", false, false);
    entry.format = target.upToFirstOccurrenceOf (":", false, false);
    entry.identifier = target.fromFirstOccurrenceOf (":", false, false);

    // Tokens without "=" are dropped; a repeated key keeps its last value, because set overwrites.
    for (const auto& setting : juce::StringArray::fromTokens (text.fromFirstOccurrenceOf (";", false, false), ";", ""))
        if (setting.contains ("="))
            entry.settings.set (setting.upToFirstOccurrenceOf ("=", false, false), setting.fromFirstOccurrenceOf ("=", false, false));

    // Text without "=" leaves the target, and so the format, empty and fails here; main then exits
    // with code 2.
    return entry.label.isNotEmpty() && entry.format.isNotEmpty() && entry.identifier.isNotEmpty();
}

// Each key is compared with every parameter's host ID, either exactly or as the ID's ending after
// a colon; when several parameters match, the last one in parameter order wins.
bool applySettings (juce::AudioPluginInstance& plugin, const Entry& entry)
{
    for (const auto& key : entry.settings.getAllKeys())
    {
        juce::AudioProcessorParameter* match = nullptr;
        for (auto* p : plugin.getParameters())
            if (auto* withID = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                if (withID->getParameterID() == key || withID->getParameterID().endsWith (":" + key))
                    match = p;
        if (match == nullptr)
        {
            std::fprintf (stderr, "%s: no parameter %s\n", entry.label.toRawUTF8(), key.toRawUTF8());
            // One unknown key stops the whole run: main returns 1 without measuring the remaining
            // entries.
            return false;
        }
        match->setValueNotifyingHost (entry.settings[key].getFloatValue());
    }
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    // The Lustrine instances measured here start no newsfeed.
    ::setenv ("LUSTRINE_NEWSFEED", "off", 1);
    juce::ScopedJuceInitialiser_GUI juce;
    double seconds = 60.0;
    int blockSize = 256;
    int repeats = 3;
    juce::String lv2Path;
    std::vector<Entry> entries;

    // An option given as the last argument has no value, so it is parsed as an entry, fails for
    // lack of "=", and ends the run.
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--seconds" && i + 1 < argc) seconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--block" && i + 1 < argc) blockSize = juce::String (argv[++i]).getIntValue();
        else if (arg == "--repeat" && i + 1 < argc) repeats = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "--lv2-path" && i + 1 < argc) lv2Path = argv[++i];
        else
        {
            Entry e;
            if (! parseEntry (arg, e))
            {
                std::fprintf (stderr, "cannot read entry \"%s\"\n", arg.toRawUTF8());
                return 2;
            }
            entries.push_back (e);
        }
    }

    constexpr double rate = 48000.0;
    const auto signal = makeSignal (rate, seconds);
    const auto standardLv2 = juce::String ("/usr/lib/lv2;/usr/local/lib/lv2");
    // The baseline for the ratio column: the CPU time of the first entry that loads.
    double firstCpu = 0.0;

    std::printf ("%d s of stereo audio at 48 kHz in %d-sample blocks, one core, median of %d passes\n\n",
                 (int) seconds, blockSize, repeats);
    std::printf ("%-28s %10s %14s %12s\n", "plug-in", "CPU s", "x real time", "CPU ratio");

    for (const auto& entry : entries)
    {
        juce::String error;
        // Folders given with --lv2-path are searched before the standard ones.
        auto plugin = PluginLoader::load (entry.format, entry.identifier,
                                          lv2Path.isNotEmpty() ? lv2Path + ";" + standardLv2 : standardLv2,
                                          rate, blockSize, error);
        if (plugin == nullptr)
        {
            std::printf ("%-28s could not be loaded: %s\n", entry.label.toRawUTF8(), error.toRawUTF8());
            continue;
        }

        // Every plug-in is asked for one stereo input and one stereo output bus and is prepared
        // before its settings are applied.
        const auto stereo = juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (stereo);
        layout.outputBuses.add (stereo);
        plugin->setBusesLayout (layout);
        plugin->prepareToPlay (rate, blockSize);
        if (! applySettings (*plugin, entry))
            return 1;

        // At least two channels, and as many as the plug-in declares; only the first two carry
        // signal, and block.clear zeroes the rest for every block.
        const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels(), 2);
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;

        auto runFor = [&] (int numBlocks) {
            for (int n = 0; n < numBlocks; ++n)
            {
                // Wraps the read position so each block lies whole inside the signal: with
                // 2,880,000 samples and 256-sample blocks, block n starts at n·256 mod 2,879,744.
                const int start = (n * blockSize) % (signal.getNumSamples() - blockSize);
                block.clear();
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, signal, c, start, blockSize);
                plugin->processBlock (block, midi);
            }
        };

        // Not timed: at 48 kHz and 256 samples this is 187 blocks.
        runFor ((int) (rate / blockSize)); // one second to settle ramps and allocations
        // Samples left over after the last full block are not processed: 2,880,000 / 256 gives
        // 11,250 blocks.
        const int numBlocks = signal.getNumSamples() / blockSize;

        // The median of several passes: a shared machine slows single passes down at random.
        std::vector<double> passes;
        for (int pass = 0; pass < repeats; ++pass)
        {
            const double before = threadCpuSeconds();
            runFor (numBlocks);
            passes.push_back (threadCpuSeconds() - before);
        }
        std::sort (passes.begin(), passes.end());
        // With 3 passes this is the middle value, index 1; with an even count it is the upper of
        // the two middle values.
        const double cpu = passes[passes.size() / 2];
        plugin->releaseResources();

        if (firstCpu == 0.0)
            firstCpu = cpu;
        // For example, 11,250 blocks of 256 samples are 60 s of audio; a CPU time of 0.5 s prints
        // 120.0 times real time, and the first entry's ratio is always 1.00.
        const double audioSeconds = (double) numBlocks * blockSize / rate;
        std::printf ("%-28s %10.3f %14.1f %12.2f\n", entry.label.toRawUTF8(), cpu, audioSeconds / cpu, cpu / firstCpu);
    }
    return 0;
}
