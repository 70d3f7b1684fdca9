/*
 * Implements the dialog interface with JUCE's native file choosers and message boxes. A cancelled
 * chooser returns a default File.
 */
#include "shared/widgets/QX_Dialogs.h"

namespace tessaril
{
juce::File QX_Dialogs::chooseFileToSave (const juce::String& title, const juce::File& initialFile, const juce::String& patterns)
{
    juce::FileChooser chooser (title, initialFile, patterns, true);
    // The true argument asks the user before an existing file is overwritten.
    return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();
}

juce::File QX_Dialogs::chooseFolder (const juce::String& title, const juce::File& initialFolder)
{
    juce::FileChooser chooser (title, initialFolder, {}, true);
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    // The flags let the chooser open folders rather than files.
    return chooser.showDialog (flags, nullptr) ? chooser.getResult() : juce::File();
}

bool QX_Dialogs::askOkCancel (const juce::String& title, const juce::String& message)
{
    return juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, nullptr, nullptr);
}

void QX_Dialogs::tell (const juce::String& title, const juce::String& message)
{
    juce::NativeMessageBox::showMessageBox (juce::MessageBoxIconType::InfoIcon, title, message, nullptr);
}

QX_Dialogs& QX_Dialogs::native()
{
    // Created on the first call and shared by every caller.
    static QX_Dialogs dialogs;
    return dialogs;
}
} // namespace tessaril
