/*
 * Builds and shows a knob's lock menu asynchronously and applies its result. Item 1 flips the
 * bound parameter's lock flag. Item 2 only raises unlockAllRequested, which the panel's
 * copyLockFlagsToProcessor acts on and clears.
 */
#include "editor/QX_ControlContextualMenu.h"

namespace tessaril
{
QX_ControlContextualMenu::QX_ControlContextualMenu (QX_FloatParameterBase& parameter)
    : boundParameter (parameter)
{
    setName ("contextMenu");
}

juce::PopupMenu QX_ControlContextualMenu::buildMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader ("Parameter: " + boundParameter.getName (255));
    menu.addSeparator();
    // The lock item is ticked while the parameter is locked, so choosing it again unlocks.
    menu.addItem (lockParameterId, "Lock parameter", true, boundParameter.isLocked);
    menu.addItem (unlockAllId, "Unlock All", true, false);
    return menu;
}

void QX_ControlContextualMenu::showMenu (juce::Component& knob)
{
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withParentComponent (&knob).withTargetComponent (&knob),
                               makeResultCallback());
}

juce::ModalComponentManager::Callback* QX_ControlContextualMenu::makeResultCallback()
{
    juce::WeakReference<QX_ControlContextualMenu> self (this);
    return juce::ModalCallbackFunction::create ([self] (int result) {
        if (auto* menu = self.get())
            menu->handleResult (result);
    });
}

void QX_ControlContextualMenu::handleResult (int result)
{
    // A dismissed menu gives result 0, which matches neither item, so nothing changes.
    if (result == lockParameterId)
        boundParameter.isLocked = ! boundParameter.isLocked;
    else if (result == unlockAllId)
        unlockAllRequested = true;
}
} // namespace tessaril
