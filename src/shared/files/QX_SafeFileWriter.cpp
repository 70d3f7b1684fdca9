#include "shared/files/QX_SafeFileWriter.h"

namespace tessaril
{
bool QX_SafeFileWriter::writeXml (const juce::XmlElement& element, const juce::File& target)
{
    return write (target, [&element] (juce::OutputStream& out) {
        element.writeTo (out, juce::XmlElement::TextFormat());
        return true;
    });
}

bool QX_SafeFileWriter::write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent)
{
    if (target == juce::File() || target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

    // A hidden sibling with its own extension: a file left over by a crash is never taken for a
    // preset or a settings file. It deletes itself when it goes out of scope without being moved.
    const auto partial = target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName(), ".partial", false);
    juce::TemporaryFile temporary (target, partial);

    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;

        const bool complete = writeContent (out);
        out.flush(); // flushes to disk on POSIX systems before the rename below

        if (! complete || out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace tessaril
