#pragma once

#include "shared/about/QX_AboutGUI.h"

namespace tessaril
{
// The about overlay: dims the whole panel, takes every click so the controls below stay still,
// and shows the about card in its centre.
class QX_NewAboutComponent : public juce::Component
{
public:
    QX_NewAboutComponent();

    void paint (juce::Graphics&) override;
    void resized() override;

    QX_AboutGUI card;
    int cardWidth = 570;
    int cardHeight = 490;
};
} // namespace tessaril
