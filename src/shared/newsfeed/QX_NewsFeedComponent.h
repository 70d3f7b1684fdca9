#pragma once

#include "shared/newsfeed/NewsItem.h"
#include "shared/widgets/QX_HoverHelp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tessaril
{
// The newsfeed bell: a badge with the number of unread items, a "News" hint on hover, and a list
// of the fetched items on click; choosing one opens its link. Two seconds after a list with the
// news in it was opened the news counts as seen, which the main panel passes on to the newsfeed
// service. A list opened before the news arrived ("No news to display") shows nothing to be seen.
class QX_NewsFeedComponent : public juce::Component,
                             private juce::Timer
{
public:
    // The unread badge: a red rounded square with the count, drawn only while the count is above 0.
    class notificationIcon : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
        int count = 0;
    };

    static constexpr juce::juce_wchar bellGlyph = 0xf0a2;
    static constexpr int seenAfterMs = 2000;
    static constexpr const char* noNewsText = "No news to display";

    explicit QX_NewsFeedComponent (juce::Component* bubbleParentToUse);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    // The list as the user sees it, and what choosing an entry does.
    juce::PopupMenu buildList() const;
    void handleListResult (int result);

    // The star of this product's items and the dot of the general news, at the current scale.
    juce::Image makeStarIcon() const;
    juce::Image makeDotIcon() const;

    // Opens a news link (only http and https links are handed to it); the default launches the
    // system's browser.
    std::function<void (const juce::String&)> openLink;

    juce::Array<NewsItem> items;
    juce::Array<StoredNewsState> storedItems;
    juce::Colour glyphColour { 0xffb7b3ad };
    int hoverState = 0; // 0 idle, 1 list opened, 2 pointer over the bell
    float scaleX = 1.0f, scaleY = 1.0f;
    bool newsSeen = false;
    bool compact = false;
    bool listShowedNews = false; // whether the list opened last held the fetched items
    int glyphSize = 12;
    notificationIcon badge;
    QX_HoverHelp hint { *this };

private:
    void timerCallback() override;
    bool isGreyedOut (const NewsItem&) const;
};
} // namespace tessaril
