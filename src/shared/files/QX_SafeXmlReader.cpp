#include "shared/files/QX_SafeXmlReader.h"

namespace tessaril
{
bool QX_SafeXmlReader::isSafeToParse (const juce::String& text)
{
    int tags = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<' && ++tags > maxTags)
            return false;

    return ! text.containsIgnoreCase ("<!DOCTYPE");
}

std::unique_ptr<juce::XmlElement> QX_SafeXmlReader::parseFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > largestFile)
        return {};

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};

    return parseData (data.getData(), data.getSize());
}

std::unique_ptr<juce::XmlElement> QX_SafeXmlReader::parseData (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes > (size_t) largestFile)
        return {};

    // Damaged UTF-8 at the very end makes the decoder read up to three bytes further; they are
    // zeros of our own.
    juce::MemoryBlock copy (data, sizeInBytes);
    copy.append ("\0\0\0\0", 4);
    const auto text = juce::String::createStringFromData (copy.getData(), (int) sizeInBytes);

    if (! isSafeToParse (text))
        return {};

    return juce::parseXML (text);
}
} // namespace tessaril
