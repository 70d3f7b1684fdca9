#pragma once

#include "core/QX_FloatParameterBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaril
{
// The right-click menu of a knob: it names the parameter and locks it, or asks for every lock to
// be cleared. It only changes flags; the main panel's refresh carries them to the processor.
class QX_ControlContextualMenu : public juce::Component
{
public:
    enum ItemId
    {
        lockParameterId = 1,
        unlockAllId = 2
    };

    explicit QX_ControlContextualMenu (QX_FloatParameterBase& parameter);

    void paint (juce::Graphics&) override {}

    // Opens the menu asynchronously over the given knob.
    void showMenu (juce::Component& knob);
    juce::PopupMenu buildMenu() const;

    // The callback that receives the menu's result: it reaches this component only while it
    // exists, so a result arriving after the editor closed does nothing.
    juce::ModalComponentManager::Callback* makeResultCallback();
    void handleResult (int result);

    QX_FloatParameterBase& boundParameter;
    bool unlockAllRequested = false;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (QX_ControlContextualMenu)
};
} // namespace tessaril
