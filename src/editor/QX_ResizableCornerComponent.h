#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaril
{
// The editor's resize corner: invisible until the pointer is over it, and a double-click returns
// the editor to its default size.
class QX_ResizableCornerComponent : public juce::ResizableCornerComponent
{
public:
    QX_ResizableCornerComponent (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* constrainerToUse);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    int defaultWidth = 400;
    int defaultHeight = 300;
};
} // namespace tessaril
