#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaril
{
// The modal questions the plug-in asks the user: file and folder choosers and message boxes. The
// editor asks through this interface, so tests can answer in place of the native dialogs.
class QX_Dialogs
{
public:
    virtual ~QX_Dialogs() = default;

    // The chosen file, or an invalid File when the user cancelled.
    virtual juce::File chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                         const juce::String& patterns);
    // The chosen folder, or an invalid File when the user cancelled.
    virtual juce::File chooseFolder (const juce::String& title, const juce::File& initialFolder);
    virtual bool askOkCancel (const juce::String& title, const juce::String& message);
    virtual void tell (const juce::String& title, const juce::String& message);

    // The native dialogs of the platform.
    static QX_Dialogs& native();
};
} // namespace tessaril
