#include "shared/files/QX_SafeFileWriter.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace tessaril
{
namespace
{
// As many links as the system itself follows on one path before it calls it a loop.
constexpr int mostLinksFollowed = 40;

// Gives the freshly written file the replaced one's owner, group and permissions. An owner or
// group this process may not hand out stays its own (only the system's administrator may give a
// file away); the permissions must come across, or the write does not go ahead.
bool copyPermissions (const juce::File& from, const juce::File& to)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (from, to);
    return true;
   #else
    struct stat old;
    if (::stat (from.getFullPathName().toRawUTF8(), &old) != 0)
        return false;

    const auto path = to.getFullPathName().toRawUTF8();
    const bool ownerKept = ::chown (path, old.st_uid, old.st_gid) == 0 || ::chown (path, (uid_t) -1, old.st_gid) == 0;
    juce::ignoreUnused (ownerKept);

    // After chown, which may clear the set-id bits.
    return ::chmod (path, old.st_mode & 07777) == 0;
   #endif
}
} // namespace

bool QX_SafeFileWriter::writeXml (const juce::XmlElement& element, const juce::File& target)
{
    return writeXmlFile (element, target) == Outcome::written;
}

bool QX_SafeFileWriter::write (const juce::File& target, const ContentWriter& writeContent)
{
    return writeFile (target, writeContent) == Outcome::written;
}

QX_SafeFileWriter::Outcome QX_SafeFileWriter::writeXmlFile (const juce::XmlElement& element, const juce::File& target,
                                                            const BeforeReplacing& beforeReplacing)
{
    return writeFile (target, [&element] (juce::OutputStream& out) {
        element.writeTo (out, juce::XmlElement::TextFormat());
        return true;
    }, beforeReplacing);
}

QX_SafeFileWriter::Outcome QX_SafeFileWriter::writeFile (const juce::File& requested, const ContentWriter& writeContent,
                                                         const BeforeReplacing& beforeReplacing)
{
    if (requested == juce::File())
        return Outcome::failed;

    // Renaming over a link would put a plain file in its place and leave the file it points at
    // as it was, so the file the link points at is the one replaced, from beside itself.
    const auto target = resolveLinks (requested);
    if (target == juce::File() || target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return Outcome::failed;

    // The rename below needs only the folder's permission, so the file's own is checked here.
    const bool replacing = target.existsAsFile();
    if (replacing && isReadOnly (target))
        return Outcome::readOnly;

    if (replacing && beforeReplacing != nullptr && ! beforeReplacing (target))
        return Outcome::failed;

    // A hidden sibling with its own extension: a file left over by a crash is never taken for a
    // preset or a settings file. It deletes itself when it goes out of scope without being moved.
    const auto partial = target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName(), ".partial", false);
    juce::TemporaryFile temporary (target, partial);

    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return Outcome::failed;

        const bool complete = writeContent (out);
        out.flush(); // flushes to disk on POSIX systems before the rename below

        if (! complete || out.getStatus().failed())
            return Outcome::failed;
    }

    if (replacing && ! copyPermissions (target, temporary.getFile()))
        return Outcome::failed;

    return temporary.overwriteTargetFileWithTemporary() ? Outcome::written : Outcome::failed;
}

juce::File QX_SafeFileWriter::resolveLinks (const juce::File& file)
{
    auto resolved = file;
    for (int followed = 0; resolved.isSymbolicLink(); ++followed)
    {
        if (followed == mostLinksFollowed)
            return {};
        resolved = resolved.getLinkedTarget(); // a relative link counts from the link's own folder
    }
    return resolved;
}

bool QX_SafeFileWriter::isReadOnly (const juce::File& file)
{
   #if JUCE_WINDOWS
    return file.existsAsFile() && ! file.hasWriteAccess();
   #else
    // The permission bits first: the system's administrator may write any file, but a file
    // without any write permission was still made read-only on purpose.
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info;
    if (::stat (path, &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (path, W_OK) != 0;
   #endif
}

juce::File QX_SafeFileWriter::keepCopy (const juce::File& file, const juce::String& suffix)
{
    const auto folder = file.getParentDirectory();
    const auto name = file.getFileName() + suffix;

    auto copy = folder.getChildFile (name);
    for (int number = 2; copy.exists() || copy.isSymbolicLink(); ++number)
        copy = folder.getChildFile (name + " (" + juce::String (number) + ")");

    if (file.copyFileTo (copy))
        return copy;

    copy.deleteFile(); // a partial copy, if any
    return {};
}
} // namespace tessaril
