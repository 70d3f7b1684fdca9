/*
 * Turns command-line choices into a configured processor. makeForRender builds an instance, gives
 * it a layout, rate and block size, then applies the preset, the --set text and finally the
 * render's Push and Output, each later step overriding the earlier ones. applySetting is the
 * single path from user text to a parameter, shared by --set, the demo values and the render's
 * Push and Output, so every value passes the same unit, number and range checks. valueOf and
 * settingsOf read values back rounded to hundredths, savePreset writes a preset from defaults plus
 * the command line, and describeParameters lists every parameter.
 */
#include "ProcessorSetup.h"

#include <cmath>
#include <mutex>

namespace
{
// Matches IDs without regard to case, so "push" and "PUSH" find the same parameter; returns null
// when no parameter has that ID.
QX_NewFloatParameter* findParameter (LustroAudioProcessor& processor, const juce::String& id)
{
    for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
        if (processor.parameter (i).getParameterID().equalsIgnoreCase (id))
            return &processor.parameter (i);
    return nullptr;
}

// Settings that make the demo audible when no preset or --set values are given.
const std::pair<const char*, const char*> demoSettings[] = {
    { "LGAIN", "6" }, { "MGAIN", "4" }, { "PGAIN", "6" }, { "HGAIN", "8" }, { "DRIVE", "30" }, { "PUSH", "40" },
};

std::optional<juce::String> applySwitch (QX_NewFloatParameter& parameter, const juce::String& valueText)
{
    // Trimmed and lowercased first, so " ON " and "True" are accepted too.
    const auto word = valueText.trim().toLowerCase();
    if (word == "on" || word == "1" || word == "true")
        parameter.setValueNotifyingHost (1.0f);
    else if (word == "off" || word == "0" || word == "false")
        parameter.setValueNotifyingHost (0.0f);
    else
        return "HQ takes on or off, not \"" + valueText + "\"";
    return std::nullopt;
}
} // namespace

std::unique_ptr<LustroAudioProcessor> ProcessorSetup::makeInstance()
{
    // An instance reads, and on first use writes, the settings file shared by all of them and
    // loads the initialisation preset: workers starting together make them one at a time, so that
    // no two write that file at once. Everything else an instance does stays on its own thread
    // (JUCE's AudioProcessor and its parameters call their listeners synchronously, and this
    // processor has no timer or asynchronous update unless the newsfeed runs, which it never does
    // here).
    static std::mutex construction;
    const std::lock_guard<std::mutex> lock (construction);
    return std::make_unique<LustroAudioProcessor> (tessaril::QX_PluginSettings::platformRootFolder(),
                                                  LustroAudioProcessor::Newsfeed::off);
}

std::optional<juce::String> ProcessorSetup::makeForRender (const RenderOptions& options, bool demo, int channels,
                                                           double sampleRate, const DeliverySettings& settings,
                                                           std::unique_ptr<LustroAudioProcessor>& processor)
{
    // Replaces whatever the caller's pointer held; on an early error return it still holds the
    // partly set-up instance.
    processor = makeInstance();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // Input and output get the same set, so a mono file renders to mono and stereo to stereo; a
    // refusal ends the setup before any parameter is touched.
    if (! processor->setBusesLayout (layout))
        return "the processor refused a " + set.getDescription() + " layout";

    // Uses the same block size processAll feeds later, so the processor is prepared for exactly
    // the blocks it will receive.
    processor->setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor->prepareToPlay (sampleRate, options.blockSize);

    // The path is taken relative to the working directory; getChildFile leaves an absolute path as
    // it is.
    if (options.presetPath.isNotEmpty())
        if (auto error = applyPreset (*processor, juce::File::getCurrentWorkingDirectory().getChildFile (options.presetPath)))
            return error;

    // The demo values apply only when the user gave neither a preset nor any --set value, and the
    // results of these calls are not checked.
    if (demo && options.presetPath.isEmpty() && options.settings.empty())
        for (const auto& [id, value] : demoSettings)
            applySetting (*processor, id, value);

    // Applied after the preset so they override it; the first unusable value stops the setup and
    // its message is returned.
    for (const auto& [id, value] : options.settings)
        if (auto error = applySetting (*processor, id, value))
            return error;

    // Set through the same text a user would pass to --set, so the reported values reproduce the render.
    if (settings.pushPercent.has_value())
        if (auto error = applySetting (*processor, "PUSH", juce::String (*settings.pushPercent, 2)))
            return error;
    // Last, so the render's Output wins over any OGAIN from the preset or --set; an outputDb of
    // -1.234, for example, becomes the text "-1.23", the value the report then shows.
    if (settings.outputDb.has_value())
        return applySetting (*processor, "OGAIN", juce::String (*settings.outputDb, 2));
    return std::nullopt;
}

std::optional<juce::String> ProcessorSetup::applySetting (LustroAudioProcessor& processor, const juce::String& parameterID,
                                                          const juce::String& valueText)
{
    // The ID given is matched without regard to case, but the HQ test below uses the parameter's
    // own ID, so "hq" still reaches the switch parsing.
    auto* parameter = findParameter (processor, parameterID);
    if (parameter == nullptr)
        return "unknown parameter " + parameterID + " (--list shows the IDs)";

    if (parameter->getParameterID() == "HQ")
        return applySwitch (*parameter, valueText);

    const auto& range = parameter->getRange();
    const auto unit = parameter->getUnitLabel();
    auto number = valueText.trim();
    // A trailing unit is optional and matched without case: with the unit dB, "-1.5 dB" and
    // "-1.5dB" both leave "-1.5".
    if (unit.isNotEmpty() && number.endsWithIgnoreCase (unit))
        number = number.dropLastCharacters (unit.length()).trim();

    // Rejects text that getDoubleValue would quietly read as zero or as a prefix, such as "loud",
    // "-" or "3x"; at least one digit is required.
    const bool looksNumeric = number.isNotEmpty()
                              && number.containsOnly ("0123456789.-+eE")
                              && number.containsAnyOf ("0123456789");
    const double value = number.getDoubleValue();

    if (! looksNumeric || ! std::isfinite (value))
        return parameterID + " needs a number" + (unit.isNotEmpty() ? " in " + unit : juce::String()) + ", not \"" + valueText + "\"";

    // Checked in the parameter's own units before converting, so the message can name the range in
    // the units the user typed.
    if (value < range.start || value > range.end)
        return parameterID + " must be between " + juce::String (range.start) + " and " + juce::String (range.end)
               + (unit.isNotEmpty() ? " " + unit : juce::String()) + ", not " + number;

    // The parameter takes a 0..1 value, so the plain value is mapped through its range first.
    parameter->setValueNotifyingHost (range.convertTo0to1 (static_cast<float> (value)));
    return std::nullopt;
}

std::optional<juce::String> ProcessorSetup::applyPreset (LustroAudioProcessor& processor, const juce::File& preset)
{
    // Checked separately so that a missing file and an unreadable one give different messages.
    if (! preset.existsAsFile())
        return "preset file not found: " + preset.getFullPathName();

    // Parsed here only to validate; loadPresetFile below reads the file again by its path.
    if (LustroAudioProcessor::readPresetFile (preset) == nullptr)
        return "not a Lustrine preset: " + preset.getFullPathName();

    processor.loadPresetFile (preset.getFullPathName());
    return std::nullopt;
}

double ProcessorSetup::valueOf (const LustroAudioProcessor& processor, int index)
{
    const auto& parameter = processor.parameter (index);
    // Rounds to hundredths: a raw value of 37.456 becomes 3745.6, rounds to 3746 and gives 37.46.
    return std::round (parameter.getRange().convertFrom0to1 (parameter.getValue()) * 100.0) / 100.0;
}

ProcessorSetup::Settings ProcessorSetup::settingsOf (const LustroAudioProcessor& processor)
{
    Settings settings;
    // One entry per parameter, in index order.
    for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
        settings.emplace_back (processor.parameter (i).getParameterID(), valueOf (processor, i));
    return settings;
}

std::optional<juce::String> ProcessorSetup::savePreset (const RenderOptions& options, juce::File& written)
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    // Resolved against the working directory and set before any error, so the caller can name the
    // file in its message.
    written = here.getChildFile (options.savePresetPath);

    auto processor = makeInstance();

    // The processor has just loaded the user's "00 - INIT" preset, which may differ from the
    // defaults; a preset made here holds only what the command line asks for.
    for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
        processor->parameter (i).setValueNotifyingHost (processor->parameter (i).getDefaultValue());

    // Same order as a render: the preset first, then the --set values overriding it.
    if (options.presetPath.isNotEmpty())
        if (auto error = applyPreset (*processor, here.getChildFile (options.presetPath)))
            return error;

    for (const auto& [id, value] : options.settings)
        if (auto error = applySetting (*processor, id, value))
            return error;

    // Named after the file without its extension, so a file called "Loud Master" with any
    // extension names the preset "Loud Master".
    processor->presetName = written.getFileNameWithoutExtension();
    // Creates any missing folders so that a path into a new directory still saves.
    written.getParentDirectory().createDirectory();
    if (! processor->savePresetFile (written))
        return "cannot write the preset " + written.getFullPathName();
    return std::nullopt;
}

juce::String ProcessorSetup::describeParameters (const LustroAudioProcessor& processor)
{
    juce::String text;
    for (int i = 0; i < LustroAudioProcessor::numParameters; ++i)
    {
        const auto& p = processor.parameter (i);
        const auto& range = p.getRange();
        // Fixed column widths: the ID padded to 8 characters and the name, up to 64, padded to 15,
        // so the ranges line up for short names.
        text << p.getParameterID().paddedRight (' ', 8) << p.getName (64).paddedRight (' ', 15);
        // HQ is a switch, so it shows its accepted words instead of a numeric range.
        if (p.getParameterID() == "HQ")
            text << "on | off";
        else
            text << juce::String (range.start) << " .. " << juce::String (range.end) << " " << p.getUnitLabel();
        // The default is shown as the parameter formats it, trimmed.
        text << "   (default " << p.getText (p.getDefaultValue(), 32).trim() << ")\n";
    }
    return text;
}
