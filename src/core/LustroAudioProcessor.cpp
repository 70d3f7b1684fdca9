#include "core/LustroAudioProcessor.h"

#include "editor/LustroAudioProcessorEditor.h"

#include "shared/files/QX_SafeFileWriter.h"
#include "shared/files/QX_SafeXmlReader.h"

#include <cmath>
#include <limits>
#include <optional>
#include <cstring>

namespace
{
// A non-finite sample anywhere in the block switches the block loop to short chunks, so that
// poisoned filter and detector states are cleared within a fraction of a millisecond.
constexpr int nonFiniteChunk = 32;

bool isFinite (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    constexpr uint32_t exponentBits = 0x7f800000u; // all set only for infinities and NaNs

    for (int c = 0; c < numChannels; ++c)
    {
        const float* data = buffer.getReadPointer (c);
        uint32_t nonFinite = 0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, data + i, sizeof (bits));
            nonFinite |= (bits & exponentBits) == exponentBits ? 1u : 0u;
        }
        if (nonFinite != 0)
            return false;
    }
    return true;
}

// 10 ms of dry signal at the processing rate.
int32_t dryDelayLength (double processingRate) noexcept
{
    return static_cast<int32_t> (10.0 * processingRate * 0.001);
}

constexpr const char* stateTag = "Lustro_Preset";
constexpr const char* initialisationPresetName = "00 - INIT";

juce::String attributeNameFor (const juce::AudioProcessorParameter& p)
{
    return p.getName (1024).removeCharacters (" ");
}

int versionComponent (int part)
{
    juce::StringArray parts;
    parts.addTokens (LustroAudioProcessor::pluginVersionString, ".", "");
    return part < parts.size() ? parts[part].getIntValue() : 0;
}

// A number attribute as the state code sees it: text that is no number reads as 0, while a value
// that is not finite as a float counts as missing, so that no NaN or infinity ever reaches a
// parameter or the host.
std::optional<float> readNumber (const juce::XmlElement& element, const juce::String& key)
{
    if (! element.hasAttribute (key))
        return std::nullopt;

    const double v = element.getStringAttribute (key).getDoubleValue();
    if (! std::isfinite (v) || std::abs (v) > (double) std::numeric_limits<float>::max())
        return std::nullopt;

    return (float) v;
}

// The magic number that copyXmlToBinary writes first (the bytes 56 43 32 21).
bool startsWithHostBlockHeader (const void* data, int sizeInBytes)
{
    return sizeInBytes >= 4 && juce::ByteOrder::littleEndianInt (data) == 0x21324356;
}

// A host block whose text is not valid UTF-8 (JUCE's decoder would read past the block's end) or
// is not safe to parse is no state of ours and is ignored.
bool hostBlockTextIsValid (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return false;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return false;

    const auto* text = static_cast<const char*> (data) + 8;
    const int textBytes = juce::jmin (sizeInBytes - 8, length);
    return juce::CharPointer_UTF8::isValidString (text, textBytes)
        && tessaril::QX_SafeXmlReader::isSafeToParse (juce::String::fromUTF8 (text, textBytes));
}
} // namespace

LustroAudioProcessor::LustroAudioProcessor (const juce::File& documentsRoot, Newsfeed newsfeedChoice)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      settings (documentsRoot),
      creationTime (juce::Time::getMillisecondCounter())
{
    currentWidth = 980;
    currentHeight = 296;
    writingPresetFile = false;

    // juce::dsp::Oversampling (2, 1, filterHalfBandFIREquiripple, maximum quality, fractional
    // latency) in a faster form with the same bits.
    oversampling = std::make_unique<HalfBandOversampler> (2);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& info = ParameterTable::parameters[i];
        auto param = std::make_unique<QX_NewFloatParameter> (
            dspHandOver, info.id, info.name,
            juce::NormalisableRange<float> (info.start, info.end, 0.0f, info.skew),
            info.label, info.defaultValue);
        parameterPointers[(size_t) i] = param.get();
        addParameter (param.release());
    }

    lockedParameters.fill (false);
    firstPrepare = true;
    stateLoadedBeforeFirstPrepare = false;

    for (auto* p : parameterPointers)
        p->setValueNotifyingHost (p->getDefaultValue());

    settings.loadSettings();
    loadInitialisationPreset();
    presetIndex = 0.0f;

    startNewsfeed (newsfeedChoice);

    applyPendingDspValues();
}

LustroAudioProcessor::~LustroAudioProcessor()
{
    // First of all: a fetch still running must not outlive what it reports to.
    newsfeed.stop();
}

void LustroAudioProcessor::startNewsfeed (Newsfeed newsfeedChoice)
{
    newsfeedEnabled = ! settings.newsfeedDisabled
                   && newsfeedChoice == Newsfeed::asConfigured
                   && ! tessaril::QX_PluginSettings::newsfeedSwitchedOffByEnvironment();
    newsfeed.enabled = newsfeedEnabled;

    if (! newsfeedEnabled)
        return;

    const tessaril::NewsfeedRequest request { settings.newsfeedEndpoint, settings.newsfeedCredential,
                                              tessaril::QX_PluginSettings::productName + "/" + pluginVersionString };
    newsfeed.start (settings.settingsPath + "newsfeed.xml", newsfeedTag, request);
}

// The first "00 - INIT" preset in a direct subfolder of the presets folder; presets lying at the
// top level of the folder do not count.
void LustroAudioProcessor::loadInitialisationPreset()
{
    const juce::File presets (settings.presetsPath);

    for (const auto& folder : presets.findChildFiles (juce::File::findDirectories, false, "*"))
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.tsp"))
            if (file.getFileNameWithoutExtension() == initialisationPresetName)
            {
                loadPresetFile (file.getFullPathName());
                return;
            }
}

//==============================================================================
bool LustroAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    if (in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo())
        return true;

    return in == out;
}

juce::AudioProcessorEditor* LustroAudioProcessor::createEditor()
{
    return new LustroAudioProcessorEditor (*this);
}

//==============================================================================
void LustroAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Values set since the last block (a state restored before the first prepare, above all)
    // reach the stages before they are prepared, so that the prepare starts every band ramp at
    // its restored gain instead of ramping it in from the old one.
    applyPendingDspValues();

    preparedBlockSize = juce::jmax (1, maximumBlockSize);
    dryBuffer.setSize (2, preparedBlockSize, false, false, false);
    oversampling->initProcessing ((size_t) preparedBlockSize);

    // Switching HQ on while blocks run only lengthens the dry rings within this room.
    for (auto& line : dryDelay)
        line.reserve (dryDelayLength (sampleRate * 2.0));

    if (firstPrepare)
    {
        prepareDsp (sampleRate * (hqActive ? 2.0 : 1.0));
        checkHQ (sampleRate, false);
        reset();

        std::array<float, numParameters> values {};
        for (int i = 0; i < numParameters; ++i)
            values[(size_t) i] = stateLoadedBeforeFirstPrepare ? parameter (i).getValue() : parameter (i).getDefaultValue();
        pushParameters (true, values.data());

        firstPrepare = false;
    }
    else if (sampleRate != lastSampleRate)
    {
        std::array<float, numParameters> values {};
        for (int i = 0; i < numParameters; ++i)
            values[(size_t) i] = parameter (i).getValue();

        prepareDsp (sampleRate * (hqActive ? 2.0 : 1.0));
        checkHQ (sampleRate, false);
        reset();
        pushParameters (true, values.data());
    }

    lastSampleRate = sampleRate;
    applyPendingDspValues();
}

void LustroAudioProcessor::pushParameters (bool notifyHost, const float* values)
{
    for (int i = 0; i < numParameters; ++i)
    {
        if (notifyHost)
            parameter (i).setValueNotifyingHost (values[i]);
        else
            parameter (i).pushToDsp();
    }
}

void LustroAudioProcessor::prepareDsp (double rate)
{
    processingRate = rate;
    const float a = OnePoleSmoother::coefficientForRate (rate);
    previousBlockCeiling = 0.0f;

    for (auto& line : dryDelay)
        line.setSize (dryDelayLength (rate));

    for (auto& s : dryGainSmoother)
        s.prepare (a);
    blendSmoother.prepare (a);

    maximizer.prepare (rate);
    exciter.prepare (rate);
    inputMeter.prepare (rate);
    outputMeter.prepare (rate);
}

void LustroAudioProcessor::reset()
{
    oversampling->reset();
}

void LustroAudioProcessor::checkHQ (double hostRate, bool fromBlockLoop)
{
    const bool hq = parameter (ParameterTable::hq).getValue() >= 0.5f;

    if (hq == hqActive)
        return;

    hqActive = hq;
    oversampling->reset();
    prepareDsp (hostRate * (hq ? 2.0 : 1.0));

    // The new rate restarted every stage; the current settings go in again.
    if (fromBlockLoop)
        pushParameters (false, nullptr);
}

void LustroAudioProcessor::applyPendingDspValues() noexcept
{
    dspHandOver.applyPending ([this] (int slot, float value) {
        if (slot == DspHandOver::dryGain)
        {
            dryGainSmoother[0].target = value;
            dryGainSmoother[1].target = value;
        }
        else if (slot < DspHandOver::firstBandGain)
        {
            const int band = slot - DspHandOver::firstBandFreq;
            bandFreq[band] = value;
            exciter.setBandFrequency (band, value);
        }
        else if (slot < DspHandOver::drive)
        {
            const int band = slot - DspHandOver::firstBandGain;
            bandGain[band] = value;
            exciter.setBandGain (band, value);
        }
        else if (slot == DspHandOver::drive)  maximizer.driveSmoother.target = value;
        else if (slot == DspHandOver::push)   maximizer.pushSmoother.target = value;
        else if (slot == DspHandOver::output) maximizer.outputSmoother.target = value;
        else if (slot == DspHandOver::blend)  blendSmoother.target = value;
    });
}

//==============================================================================
int LustroAudioProcessor::chunkLimit() const noexcept
{
    return preparedBlockSize > 0 ? preparedBlockSize : 512;
}

void LustroAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();

    if (! buffer.hasBeenCleared())
        for (int c = juce::jmin (numIn, 2); c < numOut && c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, numSamples);

    // Pending values go in before an HQ switch re-prepares the stages, as they do before a prepare.
    applyPendingDspValues();
    checkHQ (lastSampleRate, true);
    applyPendingDspValues();

    const int channelsInUse = juce::jmin (numIn, 2, buffer.getNumChannels());
    const bool finite = isFinite (buffer, channelsInUse);
    const int chunk = finite ? chunkLimit() : juce::jmin (chunkLimit(), nonFiniteChunk);

    // Blocks longer than prepared for, or holding a non-finite sample, run in pieces; every
    // stage works sample by sample, so the pieces give the same samples as one run would. An
    // empty block still runs once, with empty loops.
    for (int start = 0; start < numSamples || start == 0; start += chunk)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                        start, juce::jmin (chunk, numSamples - start));
        processChunk (piece);
        if (! finite)
            clearNonFiniteState();
    }
}

void LustroAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    dryBuffer.makeCopyOf (buffer, true);

    const bool stereo = getTotalNumInputChannels() == 2 && getTotalNumOutputChannels() == 2
                        && buffer.getNumChannels() >= 2;

    if (stereo)
    {
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, 0, (size_t) numSamples);
        inputMeter.update (buffer.getReadPointer (0), buffer.getReadPointer (1), numSamples);
        processWet (juce::dsp::ProcessContextReplacing<float> (block));

        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        blendWithDry (left, right, numSamples);

        outputMeter.update (left, right, numSamples);
        return;
    }

    if (buffer.getNumChannels() < 1)
        return;

    float* mono = buffer.getWritePointer (0);
    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 1, 0, (size_t) numSamples);
    inputMeter.update (mono, nullptr, numSamples);
    processWet (juce::dsp::ProcessContextReplacing<float> (block));
    blendWithDry (mono, nullptr, numSamples);

    // Further output channels carry the finished channel, so a mono-to-stereo layout sounds the
    // same on both sides at every Blend setting.
    for (int c = 1; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, mono, numSamples);

    outputMeter.update (mono, nullptr, numSamples);
}

void LustroAudioProcessor::blendWithDry (float* left, float* right, int numSamples) noexcept
{
    const float* dryL = dryBuffer.getReadPointer (0);
    const float* dryR = right != nullptr ? dryBuffer.getReadPointer (1) : nullptr;
    const float latency = hqActive ? oversampling->getLatencyInSamples() : 0.0f;

    // Reads the dry sample that lines up with the wet one, then stores the current input.
    auto nextDry = [this, latency] (DryDelayLine& delay, float input) {
        const float d = hqActive ? delay.read (latency) : input;
        delay.write (input);
        return d;
    };

    int i = 0;
    const bool steadyWithoutDelay = ! hqActive;
    for (; i < numSamples && ! (steadyWithoutDelay && blendSmoother.isSettled()); ++i)
    {
        const float dl = nextDry (dryDelay[0], dryL[i]);
        const float dr = right != nullptr ? nextDry (dryDelay[1], dryR[i]) : 0.0f;
        const float b = blendSmoother.next();
        left[i] = dl * (1.0f - b) + left[i] * b;
        if (right != nullptr)
            right[i] = dr * (1.0f - b) + right[i] * b;
    }

    if (i == numSamples)
        return;

    // Without HQ the dry signal is the undelayed input and a settled blend is a constant, so the
    // rest of the block mixes in one pass and the rings take the input in one copy.
    const float b = blendSmoother.y;
    const float dryAmount = 1.0f - b;
    const int rest = numSamples - i;
    auto mix = [rest, i, b, dryAmount] (float* wet, const float* dry) {
        for (int k = i; k < i + rest; ++k)
            wet[k] = dry[k] * dryAmount + wet[k] * b;
    };

    mix (left, dryL);
    dryDelay[0].writeBlock (dryL + i, rest);
    if (right != nullptr)
    {
        mix (right, dryR);
        dryDelay[1].writeBlock (dryR + i, rest);
    }
}

void LustroAudioProcessor::processWet (const juce::dsp::ProcessContextReplacing<float>& context)
{
    juce::ScopedNoDenormals noDenormals;

    const int latency = hqActive ? juce::roundToInt (oversampling->getLatencyInSamples()) : 0;
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    auto& hostBlock = context.getOutputBlock();
    const auto numChannels = juce::jmin ((int) hostBlock.getNumChannels(), 2);
    auto block = hqActive ? oversampling->processSamplesUp (hostBlock) : hostBlock;
    const int numSamples = (int) block.getNumSamples();

    float* left = block.getChannelPointer (0);
    float* right = numChannels > 1 ? block.getChannelPointer (1) : nullptr;

    for (int c = 0; c < numChannels; ++c)
        dryGainSmoother[c].applyGain (block.getChannelPointer ((size_t) c), numSamples);

    // The limiter's state before this block, for the hold after the down-sampling filter.
    const bool limitingBefore = hqActive && maximizer.isLimiting();
    const float ceilingBefore = hqActive ? maximizer.currentCeiling() : 0.0f;

    exciter.process (left, right, numSamples);
    maximizer.process (left, right, numSamples);

    if (hqActive)
    {
        oversampling->processSamplesDown (hostBlock);
        if (limitingBefore || maximizer.isLimiting())
            holdCeilingAfterDownsampling (hostBlock, numChannels, ceilingBefore);
    }
}

// The limiter holds the Output level at the doubled rate, but the down-sampling filter rings over
// it on steep peaks (by several dB on hot, bright material). Samples beyond the level are held at
// it; every other sample passes bit for bit. The level is the highest the limiter used over this
// block and the one before, which the filter's memory still reaches, so a falling Output
// setting cuts nothing the limiter let through.
void LustroAudioProcessor::holdCeilingAfterDownsampling (juce::dsp::AudioBlock<float>& block, int numChannels,
                                                          float ceilingBefore) noexcept
{
    const float ceilingNow = juce::jmax (ceilingBefore, maximizer.currentCeiling());
    const float ceiling = juce::jmax (ceilingNow, previousBlockCeiling);
    previousBlockCeiling = ceilingNow;

    const int numSamples = (int) block.getNumSamples();
    for (int c = 0; c < numChannels; ++c)
    {
        float* samples = block.getChannelPointer ((size_t) c);
        juce::FloatVectorOperations::clip (samples, samples, -ceiling, ceiling, numSamples);
    }
}

void LustroAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    for (int c = getTotalNumInputChannels(); c < getTotalNumOutputChannels() && c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());
}

void LustroAudioProcessor::clearNonFiniteState() noexcept
{
    exciter.clearNonFiniteState();
    maximizer.clearNonFiniteState();
    inputMeter.clearNonFiniteState();
    outputMeter.clearNonFiniteState();
}

//==============================================================================
void LustroAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root (stateTag);
    fillStateXml (root);
    destData.reset();
    copyXmlToBinary (root, destData);
}

void LustroAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    lastSetStateTime = juce::Time::getMillisecondCounter();
    hasSetState = true;

    if (data == nullptr || sizeInBytes <= 0)
        return;

    // The blocks we give hosts start with JUCE's binary XML header. The presets that hosts list
    // from the LV2 bundle and the .vstpreset files hand over a preset file's own text instead,
    // read as a preset file is read and loaded as the editor loads one: values only, locks
    // respected, HQ and the editor size left alone, also moments after a host restore (which is
    // when applyStateXml would otherwise take the size and HQ from the document).
    if (! startsWithHostBlockHeader (data, sizeInBytes))
    {
        auto preset = tessaril::QX_SafeXmlReader::parseData (data, (size_t) sizeInBytes);
        if (preset != nullptr && preset->getTagName() == stateTag)
        {
            const juce::ScopedValueSetter<bool> neverAHostRestore (hasSetState, false);
            applyStateXml (*preset);
        }
        return;
    }

    if (! hostBlockTextIsValid (data, sizeInBytes))
        return;

    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        applyStateXml (*xml);
}

void LustroAudioProcessor::fillStateXml (juce::XmlElement& root) const
{
    root.setAttribute ("presetName", presetName);
    root.setAttribute ("majorVersion", versionComponent (0));
    root.setAttribute ("minorVersion", versionComponent (1));
    root.setAttribute ("revisionVersion", versionComponent (2));

    for (int i = 0; i < numParameters; ++i)
        if (i != ParameterTable::hq)
            root.setAttribute (attributeNameFor (parameter (i)), (double) parameter (i).getValue());

    if (writingPresetFile)
        return;

    root.setAttribute ("CurrentWidth", currentWidth);
    root.setAttribute ("CurrentHeight", currentHeight);
    root.setAttribute ("isHQ", (double) parameter (ParameterTable::hq).getValue());
}

void LustroAudioProcessor::applyStateXml (const juce::XmlElement& element)
{
    stateLoadedBeforeFirstPrepare = firstPrepare;

    // Tag names are compared exactly; JUCE's hasTagName would ignore case.
    if (element.getTagName() != stateTag)
        return;

    presetName = element.getStringAttribute ("presetName");

    // Only a document handed over by the host moments ago carries the editor size and HQ; a
    // preset loaded later leaves both alone.
    const bool hostRestore = ! writingPresetFile && hasSetState
                             && juce::Time::getMillisecondCounter() - lastSetStateTime <= 199u;

    if (hostRestore)
    {
        const int width = element.getIntAttribute ("CurrentWidth");
        const int height = element.getIntAttribute ("CurrentHeight");
        if (width > 0) currentWidth = width;
        if (height > 0) currentHeight = height;
        parameter (ParameterTable::hq).setValue (readNumber (element, "isHQ").value_or (0.0f));
    }

    for (int i = 0; i < numParameters; ++i)
    {
        auto& p = parameter (i);
        const float value = readNumber (element, attributeNameFor (p)).value_or (p.getDefaultValue());

        if (lockedParameters[(size_t) p.getParameterIndex()] || p.getName (1024) == "HQ")
            continue;

        p.setValueNotifyingHost (value);
    }
}

std::unique_ptr<juce::XmlElement> LustroAudioProcessor::readPresetFile (const juce::File& file)
{
    auto xml = tessaril::QX_SafeXmlReader::parseFile (file);
    if (xml == nullptr || xml->getTagName() != stateTag)
        return {};

    return xml;
}

void LustroAudioProcessor::loadPresetFile (const juce::String& fullPath)
{
    // A relative path would be resolved against the host's working folder.
    if (! juce::File::isAbsolutePath (fullPath))
        return;

    if (auto xml = readPresetFile (juce::File (fullPath)))
        applyStateXml (*xml);
}

bool LustroAudioProcessor::savePresetFile (const juce::File& file)
{
    juce::XmlElement root (stateTag);
    writingPresetFile = true;
    fillStateXml (root);
    writingPresetFile = false;
    return tessaril::QX_SafeFileWriter::writeXml (root, file);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LustroAudioProcessor (tessaril::QX_PluginSettings::platformRootFolder());
}
