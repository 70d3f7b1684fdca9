#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tessaril
{
// Reads the small XML documents the plug-in keeps (presets, settings, host state) without letting
// a damaged or hostile one take the host down. JUCE's parser descends recursively, so some hundred
// kilobytes of nested tags overflow the stack, and it expands entities declared in a DOCTYPE, where
// a self-referencing entity recurses without end and a SYSTEM identifier reads other files. Our
// documents hold a handful of elements and never a DOCTYPE; text with either is not parsed.
class QX_SafeXmlReader
{
public:
    static constexpr int maxTags = 256;
    static constexpr juce::int64 largestFile = 1 << 20;

    static bool isSafeToParse (const juce::String& text);

    // The file's root element, or nothing for a file that is missing, larger than largestFile,
    // not safe to parse or not parsable.
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    // The same for a document held in memory (a file's bytes handed over by a host), read exactly
    // as parseFile reads a file with these bytes; more than largestFile bytes are not parsed.
    static std::unique_ptr<juce::XmlElement> parseData (const void* data, size_t sizeInBytes);
};
} // namespace tessaril
