#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tessaril
{
// Writes a file so that a crash, a full disk or a failed write never leaves a truncated or empty
// file where a good one was: the content goes to a temporary file beside the target, which only
// replaces the target once it has been written and flushed completely.
//
// The replaced file keeps what the user gave it: a target that is a symbolic link is written
// through to the file it points at (the link stays a link), the new file gets the old one's
// permissions (and owner and group where the system allows), and a file the user made read-only
// is not replaced at all.
class QX_SafeFileWriter
{
public:
    enum class Outcome
    {
        written,
        readOnly, // the existing file is read-only and was left as it was
        failed    // nothing was changed
    };

    using ContentWriter = std::function<bool (juce::OutputStream&)>;

    // Called with the existing file (links resolved) just before it is replaced; returning false
    // leaves it as it was and fails the write.
    using BeforeReplacing = std::function<bool (const juce::File& existing)>;

    // Writes the element with the default text format (declaration, "\r\n", 60-column wrap).
    static bool writeXml (const juce::XmlElement& element, const juce::File& target);

    // writeContent fills the stream and returns false if it could not finish; the target is then
    // left as it was.
    static bool write (const juce::File& target, const ContentWriter& writeContent);

    // The same, telling a read-only target apart from other failures.
    static Outcome writeXmlFile (const juce::XmlElement& element, const juce::File& target,
                                 const BeforeReplacing& beforeReplacing = nullptr);
    static Outcome writeFile (const juce::File& target, const ContentWriter& writeContent,
                              const BeforeReplacing& beforeReplacing = nullptr);

    // The file a path finally names once every symbolic link on it is followed (the path itself
    // when it is no link); an invalid File for a loop of links.
    static juce::File resolveLinks (const juce::File& file);

    // True for an existing file that the user made read-only (no write permission left for
    // anyone) or that this process may not write.
    static bool isReadOnly (const juce::File& file);

    // Copies the file beside itself as its name + suffix, or with " (2)", " (3)" ... after that
    // when such a copy is already there, so an earlier copy is never overwritten. Returns the
    // copy, or an invalid File when it could not be made.
    static juce::File keepCopy (const juce::File& file, const juce::String& suffix);
};
} // namespace tessaril
