/*
 * Covers its whole area with a translucent dark wash and keeps the card at cardWidth by
 * cardHeight, centred again on every resize.
 */
#include "shared/about/QX_NewAboutComponent.h"

namespace tessaril
{
QX_NewAboutComponent::QX_NewAboutComponent()
{
    addAndMakeVisible (card);
}

void QX_NewAboutComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x33000000));
}

void QX_NewAboutComponent::resized()
{
    card.setBounds (getLocalBounds().withSizeKeepingCentre (cardWidth, cardHeight));
}
} // namespace tessaril
