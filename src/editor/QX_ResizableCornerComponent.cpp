/*
 * A resize corner that shows only while the pointer is over it and puts its parent back at
 * defaultWidth by defaultHeight on a double-click. Dragging is left to the JUCE base class, which
 * each hover override still calls after changing the alpha.
 */
#include "editor/QX_ResizableCornerComponent.h"

namespace tessaril
{
QX_ResizableCornerComponent::QX_ResizableCornerComponent (juce::Component* componentToResize,
                                                          juce::ComponentBoundsConstrainer* constrainerToUse)
    : juce::ResizableCornerComponent (componentToResize, constrainerToUse)
{
}

void QX_ResizableCornerComponent::mouseEnter (const juce::MouseEvent& e)
{
    // Only the opacity changes. The corner still receives mouse events at zero alpha, which is how
    // hovering can bring it back.
    setAlpha (1.0f);
    juce::ResizableCornerComponent::mouseEnter (e);
}

void QX_ResizableCornerComponent::mouseExit (const juce::MouseEvent& e)
{
    setAlpha (0.0f);
    juce::ResizableCornerComponent::mouseExit (e);
}

// The default size is set directly, not through the constrainer, so it is always exact.
void QX_ResizableCornerComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    // The parent is resized here, not the component given to the constructor, and its top-left
    // corner stays where it is. A corner without a parent ignores the double-click.
    if (auto* editor = getParentComponent())
        editor->setBounds (editor->getX(), editor->getY(), defaultWidth, defaultHeight);
}
} // namespace tessaril
