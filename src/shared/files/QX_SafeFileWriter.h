#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tessaril
{
// Writes a file so that a crash, a full disk or a failed write never leaves a truncated or empty
// file where a good one was: the content goes to a temporary file beside the target, which only
// replaces the target once it has been written and flushed completely.
class QX_SafeFileWriter
{
public:
    // Writes the element with the default text format (declaration, "\r\n", 60-column wrap).
    static bool writeXml (const juce::XmlElement& element, const juce::File& target);

    // writeContent fills the stream and returns false if it could not finish; the target is then
    // left as it was.
    static bool write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent);
};
} // namespace tessaril
