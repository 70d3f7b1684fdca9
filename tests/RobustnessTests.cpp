/*
 * Fuzzes the processor's outside inputs (host state blocks, preset files and the settings file).
 * It damages one well-formed document of each with mutate and loads the result thousands of times.
 * After every load expectUsable checks each parameter, hand-over slot and the editor size, and
 * every 25th round also runs audio. The host and preset tests reuse one processor for all rounds,
 * so whatever a damaged document applies stays, and later rounds start from it.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace testing_helpers;

// Seeded, so every failure can be replayed: many thousands of damaged host blocks, preset files and
// settings files. Nothing may crash, and nothing that reaches a parameter may be unusable.
namespace
{
// The three tests use seed, seed + 1 and seed + 2, so each one replays its own fixed sequence of
// damage.
constexpr juce::int64 seed = 0x4c757374;

// Values that have hurt number parsers before.
const char* const troublesomeValues[] = { "nan", "inf", "-inf", "1e39", "-1e400", "", "x", "1e-45", "-0", "99999999999", "0x10", " 0.5 " };

// Replaces one quoted attribute value with a troublesome one.
void replaceValue (std::string& text, juce::Random& r)
{
    // The search starts at a random offset from 0 to the text size inclusive. A start past the
    // last =" finds nothing and leaves the text as it was.
    const auto from = text.find ("=\"", (size_t) r.nextInt ((int) text.size() + 1));
    if (from == std::string::npos)
        return;
    const auto end = text.find ('"', from + 2);
    if (end == std::string::npos)
        return;
    // Only the text between the quotes changes, so the document may still parse. For an empty
    // value, end is from + 2 and this becomes a plain insertion.
    text.replace (from + 2, end - from - 2, troublesomeValues[r.nextInt ((int) std::size (troublesomeValues))]);
}

// A few of the edits that damage files and blocks in practice.
std::string mutate (std::string text, juce::Random& r)
{
    // 1 + nextInt (4) gives 1 to 4 edits. size is read again on each pass, so later edits work on
    // what earlier ones left.
    for (int edits = 1 + r.nextInt (4); --edits >= 0;)
    {
        const int size = (int) text.size();
        switch (r.nextInt (6))
        {
            case 0: if (size > 0) text[(size_t) r.nextInt (size)] ^= (char) (1 << r.nextInt (8)); break;
            case 1: if (size > 0) text[(size_t) r.nextInt (size)] = (char) r.nextInt (256); break;
            case 2: text.insert ((size_t) r.nextInt (size + 1), 1, (char) r.nextInt (256)); break;
            // A count that runs past the end is cut there by std::string::erase.
            case 3: if (size > 0) text.erase ((size_t) r.nextInt (size), (size_t) (1 + r.nextInt (8))); break;
            case 4: text.resize ((size_t) r.nextInt (size + 1)); break;
            default: replaceValue (text, r); break;
        }
    }
    return text;
}

// A host block around the text: magic, length word (possibly wrong), the text, a closing zero.
juce::MemoryBlock wrap (const std::string& text, juce::uint32 lengthWord)
{
    // With the true length word the block is 8 + text size + 1 bytes, so a 100-byte text gives
    // 109.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) lengthWord);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::string textOf (const juce::String& s) { return s.toStdString(); }

void randomiseParameters (LustroAudioProcessor& p, juce::Random& r)
{
    for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
        setParameter (p, i, r.nextFloat());
    // Markup characters and a multibyte UTF-8 sequence put escaped entities and non-ASCII bytes
    // into the saved document, for the mutations to split.
    p.presetName = "A & <B> \"C\" \xc3\xbc";
}

void expectUsable (LustroAudioProcessor& p)
{
    for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
    {
        const auto& parameter = p.parameter (i);
        const float v = parameter.getValue();
        // ASSERT here returns only from this helper, so callers check HasFatalFailure. A NaN
        // anywhere fails these comparisons, since every comparison with NaN is false.
        ASSERT_TRUE (std::isfinite (v)) << parameter.getName (64);
        const auto& range = parameter.getRange();
        const float real = range.convertFrom0to1 (v);
        ASSERT_TRUE (std::isfinite (real)) << parameter.getName (64);
        const float back = range.convertTo0to1 (real);
        ASSERT_TRUE (back >= 0.0f && back <= 1.0f) << parameter.getName (64) << " " << v;
    }

    for (int slot = 0; slot < DspHandOver::numSlots; ++slot)
        ASSERT_TRUE (std::isfinite (p.getDspHandOver().latest (slot))) << "slot " << slot;

    ASSERT_GT (p.currentWidth, 0);
    ASSERT_GT (p.currentHeight, 0);
}

void expectFiniteAudio (LustroAudioProcessor& p)
{
    auto buffer = makeSignal (2, 64, 48000.0);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
}

// Hands one damaged document to the processor through `load` and checks what it left; true if
// the document reached the processor (loading one always sets the preset name).
template <typename Load>
bool loadDamaged (LustroAudioProcessor& p, int round, Load&& load)
{
    p.presetName = "unchanged";
    load();
    // The sentinel is set before each load, so a name left from an earlier round never counts as
    // applied.
    const bool applied = p.presetName != "unchanged";
    expectUsable (p);
    // This runs audio on 240 of the 6000 host rounds and 120 of the 3000 preset rounds.
    if (round % 25 == 0)
        expectFiniteAudio (p);
    return applied;
}
} // namespace

TEST (Robustness, DamagedHostBlocks)
{
    juce::Random r (seed);
    auto p = makePrepared (48000.0, 64);
    randomiseParameters (*p, r);
    juce::XmlElement document ("Lustro_Preset");
    p->fillStateXml (document);
    const auto text = textOf (document.toString (juce::XmlElement::TextFormat().singleLine()));
    int applied = 0;

    for (int round = 0; round < 6000; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        juce::MemoryBlock block;
        const auto damaged = mutate (text, r);

        switch (round % 3)
        {
            case 0: block = wrap (damaged, (juce::uint32) damaged.size()); break;            // a sound frame around damaged text
            case 1: block = wrap (damaged, (juce::uint32) r.nextInt()); break;               // any length word
            default:                                                                         // damage anywhere, the frame too
            {
                const auto whole = wrap (text, (juce::uint32) text.size());
                // The whole framed block goes through mutate as bytes. The explicit size keeps
                // embedded zero bytes in the string.
                const auto bytes = mutate (std::string (static_cast<const char*> (whole.getData()), whole.getSize()), r);
                block.replaceAll (bytes.data(), bytes.size());
                break;
            }
        }

        applied += loadDamaged (*p, round, [&] { p->setStateInformation (block.getData(), (int) block.getSize()); }) ? 1 : 0;
        // Stops at the first fatal failure instead of carrying on with a processor already known
        // to be broken.
        if (HasFatalFailure())
            return;
    }

    // Damage that leaves a readable document must still reach the parameters.
    EXPECT_GT (applied, 6000 / 5);
}

TEST (Robustness, DamagedPresetFiles)
{
    juce::Random r (seed + 1);
    const auto folder = makeScratchFolder();
    auto p = makePrepared (48000.0, 64);
    randomiseParameters (*p, r);
    const auto original = folder.getChildFile ("Original.tsp");
    ASSERT_TRUE (p->savePresetFile (original));
    const auto text = textOf (original.loadFileAsString());
    const auto file = folder.getChildFile ("Damaged.tsp");
    int applied = 0;

    for (int round = 0; round < 3000; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const auto damaged = mutate (text, r);
        file.replaceWithData (damaged.data(), damaged.size());
        applied += loadDamaged (*p, round, [&] { p->loadPresetFile (file.getFullPathName()); }) ? 1 : 0;
        if (HasFatalFailure())
            return;
    }

    EXPECT_GT (applied, 3000 / 5);
}

TEST (Robustness, DamagedSettingsFiles)
{
    juce::Random r (seed + 2);
    const auto root = makeScratchFolder();
    tessaril::QX_PluginSettings fresh (root);
    fresh.loadSettings();
    fresh.customSettings = { { "a", 1.5, 0 }, { "b", 2.0, 1 } };

    const auto file = root.getChildFile ("Tessaril/Settings/Lustrine.tss");
    fresh.saveSettings();
    const auto current = textOf (file.loadFileAsString());
    // Every attribute value that is exactly "3", settingsVersion included, becomes "2". Half the
    // rounds therefore damage a version 2 file and go through the upgrade.
    const auto older = juce::String (current).replace ("\"3\"", "\"2\"").toStdString();

    for (int round = 0; round < 2000; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const auto damaged = mutate (round % 2 == 0 ? current : older, r);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (damaged.data(), damaged.size());

        tessaril::QX_PluginSettings settings (root);
        settings.loadSettings();
        // A damaged or relative path must fall back to an absolute default.
        for (const auto* path : { &settings.settingsPath, &settings.presetsPath, &settings.samplesPath,
                                  &settings.irFilesPath, &settings.midiMapsPath })
            ASSERT_TRUE (juce::File::isAbsolutePath (*path)) << *path;

        if (round % 50 == 0)
        {
            // On every 50th round, 40 in all, a processor is built on the same root and so reads
            // the damaged settings file.
            LustroAudioProcessor p (root);
            expectUsable (p);
        }
        if (HasFatalFailure())
            return;
    }
}
