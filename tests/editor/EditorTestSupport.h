#pragma once

#include "shared/widgets/QX_Dialogs.h"

inline void runMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                                    juce::Point<float> downPosition = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, now, downPosition, now, clicks, position != downPosition);
}

// Helpers of the editor tests.

// Keeps a picture of what a test drew, as NAME.png among the editor renders, for a look.
inline void saveRender (const juce::Image& image, const juce::String& name)
{
    const juce::File renders (LUSTRINE_EDITOR_RENDERS_DIR);
    renders.createDirectory();
    juce::FileOutputStream out (renders.getChildFile (name + ".png"));
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Answers the plug-in's modal questions in tests and records what was asked and told.
struct ScriptedDialogs : public tessaril::QX_Dialogs
{
    // Each save dialog takes the next of filesToSave; once they are used up, it is cancelled.
    juce::File chooseFileToSave (const juce::String& title, const juce::File& initial, const juce::String&) override
    {
        asked.add (title);
        initialFile = initial;
        initialFiles.add (initial);
        return filesToSave.isEmpty() ? juce::File() : filesToSave.removeAndReturn (0);
    }

    juce::File chooseFolder (const juce::String& title, const juce::File&) override
    {
        asked.add (title);
        return folderToChoose;
    }

    bool askOkCancel (const juce::String& title, const juce::String& message) override
    {
        asked.add (title + ": " + message);
        return answer;
    }

    void tell (const juce::String& title, const juce::String& message) override { told.add (title + ": " + message); }

    juce::Array<juce::File> filesToSave, initialFiles;
    juce::File folderToChoose, initialFile;
    bool answer = true;
    juce::StringArray asked, told;
};
