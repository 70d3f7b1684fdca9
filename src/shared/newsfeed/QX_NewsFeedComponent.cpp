/*
 * Draws the news bell with a red count badge and, on a click, opens a popup list of the fetched
 * items. Choosing an item hands its link to openLink only when NewsItem accepts it. hoverState
 * links the steps: 2 while the pointer hovers with help enabled, 1 after a click, and 0 after
 * leaving or when the timer fires. The timer started by the click sets newsSeen only if that
 * click's state is still in place and the list showed news. hint is told of each enter, exit and
 * press.
 */
#include "shared/newsfeed/QX_NewsFeedComponent.h"

#include "resources/EmbeddedResources.h"

namespace tessaril
{
void QX_NewsFeedComponent::notificationIcon::paint (juce::Graphics& g)
{
    // Nothing is drawn for a count of zero or less.
    if (count <= 0)
        return;

    // The 1-pixel inset and jmax keep the rounded box's size from going negative on a badge
    // smaller than 2 pixels.
    const int width = juce::jmax (getWidth(), 2) - 2, height = juce::jmax (getHeight(), 2) - 2;
    g.setColour (juce::Colour (0xffb22c2c));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) width, (float) height, 4.0f);

    const juce::Rectangle<int> textArea (3, 3, juce::jmax (0, getWidth() - 6), juce::jmax (0, getHeight() - 6));
    g.setColour (juce::Colour (0xffffffff));
    // The font is as tall as the text area, and drawFittedText squeezes a wider number such as 120
    // onto its one line.
    g.setFont (EmbeddedResources::textFontBold ((float) textArea.getHeight()));
    g.drawFittedText (juce::String (count), textArea, juce::Justification::centred, 1);
}

//==============================================================================
QX_NewsFeedComponent::QX_NewsFeedComponent (juce::Component* bubbleParentToUse)
{
    // openLink is a replaceable member; this default hands the link to the system's browser.
    openLink = [] (const juce::String& link) { juce::URL (link).launchInDefaultBrowser(); };

    addAndMakeVisible (badge);
    // The badge ignores clicks, so a click on it reaches the bell.
    badge.setInterceptsMouseClicks (false, false);
    hint.helpEnabled = true;
    hint.bubbleParent = bubbleParentToUse;
    hint.helpText = "News";
    hint.compactHelp = compact;
    // Left of the bell the hint would hide the preset bar's Save and Delete buttons; to its right
    // there is only the panel's empty top strip.
    hint.allowedPlacement = juce::BubbleComponent::right;
}

void QX_NewsFeedComponent::paint (juce::Graphics& g)
{
    g.setColour (glyphColour);
    // The glyph's height follows scaleY only.
    g.setFont (EmbeddedResources::iconFont ((float) glyphSize * scaleY));
    g.drawFittedText (juce::String::charToString (bellGlyph), getLocalBounds(), juce::Justification::centred, 1);
}

void QX_NewsFeedComponent::resized()
{
    // A square badge with sides a third of the width, starting at the centre and 4 pixels from the
    // top: a 60-pixel bell gets a 20 by 20 badge at x 30.
    badge.setBounds (getWidth() / 2, 4, getWidth() / 3, getWidth() / 3);
}

void QX_NewsFeedComponent::mouseEnter (const juce::MouseEvent&)
{
    if (! hint.helpEnabled)
        return;
    // Set only while help is enabled, so with help off a hover leaves the state alone.
    hoverState = 2;
    hint.pointerEntered();
}

void QX_NewsFeedComponent::mouseExit (const juce::MouseEvent&)
{
    hint.pointerLeft();
    // State 1 is kept, so a click's timer still counts the list after the pointer leaves.
    if (hoverState == 2)
        hoverState = 0;
}

void QX_NewsFeedComponent::mouseDown (const juce::MouseEvent&)
{
    hint.controlPressed();

    // The menu's callback runs after this method returns, possibly after the component is deleted;
    // the SafePointer turns that case into a no-op.
    juce::Component::SafePointer<QX_NewsFeedComponent> self (this);
    // 40 pixels, or 30 when compact, times scaleY: 40 at a scale of 1.5 gives 60.
    const int itemHeight = (int) ((compact ? 30.0f : 40.0f) * scaleY);
    buildList().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withStandardItemHeight (itemHeight),
                               [self] (int result) {
                                   if (self != nullptr)
                                       self->handleListResult (result);
                               });

    // Recorded when the list opens; items that arrive while it is open do not count until the next
    // click.
    listShowedNews = ! items.isEmpty();
    hoverState = 1;
    // Each click restarts the timer, and timerCallback stops it, so it fires once per click.
    startTimer (seenAfterMs);
}

// A general news item that was read already is shown grey and without its dot; this product's
// items keep their star.
bool QX_NewsFeedComponent::isGreyedOut (const NewsItem& item) const
{
    if (item.isForThisPlugin)
        return false;

    for (const auto& stored : storedItems)
        if (stored.id == item.id)
            return stored.newsRead;
    return false;
}

juce::PopupMenu QX_NewsFeedComponent::buildList() const
{
    juce::PopupMenu list;
    // The menu is drawn with this component's LookAndFeel.
    list.setLookAndFeel (&getLookAndFeel());

    if (items.isEmpty())
    {
        // The placeholder's id 1 falls outside 1..0 when items is empty, so handleListResult
        // ignores it.
        list.addItem (1, noNewsText);
        return list;
    }

    for (int j = 0; j < items.size(); ++j)
    {
        const auto& news = items.getReference (j);
        juce::PopupMenu::Item entry (news.title);
        // Ids start at 1 because PopupMenu reports 0 for a dismissed menu; handleListResult
        // subtracts the 1 again.
        entry.itemID = j + 1;

        if (isGreyedOut (news))
            entry.colour = juce::Colour (0xffacacac);
        else
            entry.image = std::make_unique<juce::DrawableImage> (news.isForThisPlugin ? makeStarIcon() : makeDotIcon());

        list.addItem (std::move (entry));
    }
    return list;
}

// Only http and https links reach the browser; the feed's text decides nothing else.
void QX_NewsFeedComponent::handleListResult (int result)
{
    // Results outside 1..items.size(), including 0 for a dismissed menu, are ignored.
    if (result < 1 || result > items.size())
        return;

    const auto& link = items.getReference (result - 1).link;
    if (NewsItem::isOpenableLink (link))
        openLink (link);
}

juce::Image QX_NewsFeedComponent::makeStarIcon() const
{
    // 15 pixels times each scale, at least 1 pixel each way. The star's radii follow the height
    // only: at a scale of 2 the image is 30 by 30 with radii 6 and 13.5.
    const int width = juce::roundToInt (15.0f * scaleX), height = juce::roundToInt (15.0f * scaleY);
    juce::Image icon (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (icon);
    juce::Path star;
    const float h = (float) icon.getHeight();
    star.addStar ({ (float) icon.getWidth() * 0.5f, h * 0.5f }, 5, 0.2f * h, 0.45f * h);
    g.setColour (juce::Colour (0xffc8c842));
    g.fillPath (star);
    return icon;
}

juce::Image QX_NewsFeedComponent::makeDotIcon() const
{
    // The ellipse fills the whole image, so unequal scales give an oval, not a dot.
    const int width = juce::roundToInt (8.0f * scaleX), height = juce::roundToInt (8.0f * scaleY);
    juce::Image icon (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (icon);
    g.setColour (juce::Colour (0xff42a2c8));
    g.fillEllipse (icon.getBounds().toFloat());
    return icon;
}

// Only a list that showed the news makes it seen: one opened while the fetch was still under way
// must not mark the items that arrive later as read.
void QX_NewsFeedComponent::timerCallback()
{
    // A mouseEnter between the click and the timer sets hoverState to 2, and then nothing is
    // marked seen.
    if (hoverState == 1 && listShowedNews)
        newsSeen = true;

    // Always reset, whether or not the list was counted.
    hoverState = 0;
    stopTimer();
}
} // namespace tessaril
