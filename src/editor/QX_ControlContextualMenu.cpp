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
    menu.addItem (lockParameterId, "Lock parameter", true, boundParameter.isLocked);
    menu.addItem (unlockAllId, "Unlock All", true, false);
    return menu;
}

void QX_ControlContextualMenu::showMenu (juce::Component& knob)
{
    juce::WeakReference<QX_ControlContextualMenu> self (this);
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withParentComponent (&knob).withTargetComponent (&knob),
                               juce::ModalCallbackFunction::create ([self] (int result) {
                                   handleResult (result, self.get());
                               }));
}

void QX_ControlContextualMenu::handleResult (int result, QX_ControlContextualMenu* menu)
{
    if (menu == nullptr)
        return; // the editor closed while the menu was open

    if (result == lockParameterId)
        menu->boundParameter.isLocked = ! menu->boundParameter.isLocked;
    else if (result == unlockAllId)
        menu->unlockAllRequested = true;
}
} // namespace tessaril
