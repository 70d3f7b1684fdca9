// The newsfeed bell on the real panel, fed by the processor's newsfeed controller (filled in by the
// test: nothing here fetches anything).

#include "EditorTestSupport.h"
#include "TestHelpers.h"

#include "editor/QX_Plugin_Window.h"

#include <gtest/gtest.h>

using namespace testing_helpers;
using tessaril::NewsItem;

namespace
{
// Tests the panel's news bell against a newsfeed controller whose items, stored read state and
// unread figures are set directly by the fixture, so no fetch takes place. SetUp fills three
// items: one tagged for this plugin, one general, and one with a non-http link that already has a
// stored entry. It then builds the panel. Each test sets newsReady and calls updateFromProcessor
// before the bell takes the news. listed() turns the bell's popup list into plain strings so that
// whole lists compare as one joined line, and runMessages advances the message loop for the timed
// behaviour.
NewsItem news (int id, const juce::String& title, bool forThisPlugin, const juce::String& link = "https://www.tessaril.com/n")
{
    NewsItem item;
    item.id = id;
    item.title = title;
    item.link = link;
    item.tags = forThisPlugin ? "lustrine" : "news";
    item.isForThisPlugin = forThisPlugin;
    return item;
}

class NewsfeedDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<LustroAudioProcessor> (makeScratchFolder());
        // newsfeedEnabled on the processor decides whether the panel shows and places the bell at
        // all; the hint test builds a second panel with it off.
        processor->newsfeedEnabled = true; // as if the settings allowed it; the service itself stays idle
        auto& feed = processor->newsfeed;
        feed.enabled = true;
        // The store file sits in a fresh scratch folder, so it is absent until the bell marks news
        // read; two tests parse it afterwards.
        feed.newsfeedFile = makeScratchFolder().getChildFile ("newsfeed.xml").getFullPathName();
        feed.items.add (news (3, "New in Lustrine", true));
        feed.items.add (news (2, "Summer sale", false));
        feed.items.add (news (1, "Old news", false, "javascript:alert(1)"));
        // Item 1 already has a stored entry, and every listing expects it grey, before and after
        // the list is opened.
        feed.storedItems.add ({ 1, true, false });
        // The badge is expected to show this figure (3) once the news is taken, not the number of
        // entries listed without grey.
        feed.unreadCount = 3;
        feed.hasUnread = true;

        // The panel is built only after the feed is filled, so its first layout already sees the
        // newsfeed enabled and places the bell.
        panel = std::make_unique<QX_Plugin_Window> (*processor, dialogs);
        panel->setBounds (0, 0, 1960, 592);
        panel->setVisible (true);
    }

    tessaril::QX_NewsFeedComponent& bell() { return panel->getNewsfeedIcon(); }

    // Each entry is the item text, then " star" for a 15-pixel-wide image or " dot" for any other
    // image, then " grey" when the text colour is the read grey; for example "Summer sale dot".
    juce::StringArray listed()
    {
        juce::StringArray entries;
        const auto list = bell().buildList();
        for (juce::PopupMenu::MenuItemIterator it (list); it.next();)
        {
            const auto& item = it.getItem();
            const auto icon = item.image != nullptr ? (item.image->getWidth() == 15 ? " star" : " dot") : "";
            entries.add (item.text + icon + (item.colour == juce::Colour (0xffacacac) ? " grey" : ""));
        }
        return entries;
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<LustroAudioProcessor> processor;
    std::unique_ptr<QX_Plugin_Window> panel;
};
} // namespace

TEST_F (NewsfeedDisplayTest, BeforeTheFetchEndsTheListSaysThereIsNoNews)
{
    EXPECT_TRUE (bell().isVisible());
    // The bell's place is fixed within the 1960 by 592 panel, so any change to the preset bar
    // layout shows up here.
    EXPECT_EQ (bell().getBounds(), juce::Rectangle<int> (1347, 4, 80, 80));
    // newsReady is still false, so the update hands no news to the bell: the list shows only its
    // placeholder and the badge stays at 0, although unreadCount is 3.
    panel->updateFromProcessor();
    EXPECT_EQ (listed().joinIntoString ("|"), "No news to display");
    EXPECT_EQ (bell().badge.count, 0);
}

TEST_F (NewsfeedDisplayTest, TakesTheNewsShowsTheBadgeAndListsStarsDotsAndReadItems)
{
    processor->newsfeed.newsReady = true;
    panel->updateFromProcessor();

    EXPECT_EQ (bell().badge.count, 3);
    // Items keep the controller's order; the item for this plugin gets the star, the unread
    // general item a dot, and the item with a stored entry is grey without an icon.
    EXPECT_EQ (listed().joinIntoString ("|"), "New in Lustrine star|Summer sale dot|Old news grey");

    // The preset bar with the bell, for a look.
    saveRender (panel->createComponentSnapshot ({ 500, 0, 960, 90 }, true, 1.0f), "preset-bar-with-news");

    // The badge is a red rounded square with the count in white; without unread news it is not drawn.
    auto& badge = bell().badge;
    const auto drawn = badge.createComponentSnapshot (badge.getLocalBounds(), true, 1.0f);
    // At x = 3 on the middle row the pixel is inside the square but left of the digits, so it
    // samples the fill.
    EXPECT_EQ (drawn.getPixelAt (3, badge.getHeight() / 2), juce::Colour (0xffb22c2c));
    bool whiteText = false;
    // The whole middle row is searched for any near-white pixel, so a shift in font or centring
    // does not break the check.
    for (int x = 0; x < badge.getWidth(); ++x)
        whiteText = whiteText || drawn.getPixelAt (x, badge.getHeight() / 2).getBrightness() > 0.9f;
    EXPECT_TRUE (whiteText);
    // The count is set by hand to 0; the centre of the snapshot must then be fully transparent,
    // since nothing is drawn.
    badge.count = 0;
    const auto blank = badge.createComponentSnapshot (badge.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (blank.getPixelAt (badge.getWidth() / 2, badge.getHeight() / 2).getAlpha(), 0);
}

TEST_F (NewsfeedDisplayTest, OnlyHttpLinksAreOpened)
{
    processor->newsfeed.newsReady = true;
    panel->updateFromProcessor();
    juce::StringArray opened;
    // openLink is replaced so that no browser starts; it only records each link it is given.
    bell().openLink = [&opened] (const juce::String& link) { opened.add (link); };

    // Results 1 to 3 are the three entries and 0, 4 and -1 fall outside them; only entries 1 and 2
    // carry http links, so the same link is expected twice.
    for (int result : { 0, 1, 2, 3, 4, -1 })
        bell().handleListResult (result);
    EXPECT_EQ (opened.joinIntoString ("|"), "https://www.tessaril.com/n|https://www.tessaril.com/n")
        << "the javascript: link of the third item and results outside the list open nothing";
}

TEST_F (NewsfeedDisplayTest, TwoSecondsAfterTheListOpensTheNewsIsMarkedReadOnce)
{
    processor->newsfeed.newsReady = true;
    panel->updateFromProcessor();

    // The click opens the list, which sets hoverState to 1, and starts the two-second wait before
    // the news counts as seen.
    bell().mouseDown (mouseEvent (bell(), { 40, 40 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), { 40, 40 }));
    EXPECT_EQ (bell().hoverState, 1);
    runMessages (1000);
    panel->updateFromProcessor();
    // After 1000 ms the wait has not elapsed, so the controller still reports 3; after another
    // 1200 ms (2200 in all) it has.
    EXPECT_EQ (bell().badge.count, 3) << "not yet seen after one second";

    runMessages (1200);
    EXPECT_TRUE (bell().newsSeen);
    panel->updateFromProcessor();
    // Marking read happens while the list stays open, and it also resets the controller's
    // unreadCount.
    EXPECT_EQ (bell().badge.count, 0) << "gone while the list is still open";
    EXPECT_EQ (processor->newsfeed.unreadCount, 0);

    auto store = juce::parseXML (juce::File (processor->newsfeed.newsfeedFile));
    ASSERT_NE (store, nullptr);
    // One entry per item is written, 3 in all, each with newsRead true, including item 1 that
    // already had an entry.
    EXPECT_EQ (store->getNumChildElements(), 3);
    for (auto* entry : store->getChildIterator())
        EXPECT_TRUE (entry->getBoolAttribute ("newsRead"));
    // Rebuilt after marking, the general item loses its dot and turns grey, while the item for
    // this plugin keeps its star.
    EXPECT_EQ (listed().joinIntoString ("|"), "New in Lustrine star|Summer sale grey|Old news grey");

    // The list is still open; dismissing it and pumping messages lets it close before the fixture
    // destroys the panel.
    juce::PopupMenu::dismissAllActiveMenus();
    runMessages (50);
}

TEST_F (NewsfeedDisplayTest, HintAfterHalfASecondAndTheBellHiddenWhenTheNewsfeedIsOff)
{
    bell().mouseEnter (mouseEvent (bell(), { 40, 40 }, {}));
    // 200 ms of hovering followed by leaving must not produce the hint, because the delay is cut
    // off on exit.
    runMessages (200);
    bell().mouseExit (mouseEvent (bell(), { 40, 40 }, {}));
    runMessages (500);
    EXPECT_EQ (bell().hint.getBubble(), nullptr);

    bell().mouseEnter (mouseEvent (bell(), { 40, 40 }, {}));
    // 700 ms is past the half-second delay, so the bubble exists and reads "News".
    runMessages (700);
    ASSERT_NE (bell().hint.getBubble(), nullptr);
    EXPECT_EQ (bell().hint.getBubble()->getText(), "News");
    const auto hintArea = bell().hint.getBubble()->getBounds();
    EXPECT_GE (hintArea.getX(), bell().getBounds().getCentreX()) << "beside the bell, on its right";
    EXPECT_TRUE (panel->getLocalBounds().contains (hintArea));
    for (auto* button : panel->getPresetBarButtons())
        EXPECT_FALSE (hintArea.intersects (button->getBounds())) << "the hint hides " << button->getName();

    // The preset bar with the hint, for a look.
    saveRender (panel->createComponentSnapshot ({ 500, 0, 1200, 180 }, true, 1.0f), "preset-bar-with-news-hint");
    bell().mouseExit (mouseEvent (bell(), { 40, 40 }, {}));
    // Leaving removes the bubble at once, with no messages pumped.
    EXPECT_EQ (bell().hint.getBubble(), nullptr);

    processor->newsfeedEnabled = false;
    // A second panel is built with the newsfeed off; its bell is never laid out, so its bounds
    // stay empty.
    QX_Plugin_Window withoutNews (*processor, dialogs);
    withoutNews.setBounds (0, 0, 1960, 592);
    EXPECT_FALSE (withoutNews.getNewsfeedIcon().isVisible());
    EXPECT_TRUE (withoutNews.getNewsfeedIcon().getBounds().isEmpty()) << "never positioned";
}

TEST_F (NewsfeedDisplayTest, AListOpenedBeforeTheNewsArrivedMarksNothing)
{
    const auto click = [this] {
        bell().mouseDown (mouseEvent (bell(), { 40, 40 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), { 40, 40 }));
    };
    // Lists "newsID:newsRead" for each NEWS_ITEM in the store; a missing or unparsable file gives
    // an empty string.
    const auto storeEntries = [this] {
        juce::StringArray entries;
        if (const auto store = juce::parseXML (juce::File (processor->newsfeed.newsfeedFile)))
            for (const auto* e : store->getChildWithTagNameIterator ("NEWS_ITEM"))
                entries.add (e->getStringAttribute ("newsID") + ":" + e->getStringAttribute ("newsRead"));
        return entries.joinIntoString (" ");
    };

    // The fetch is still under way: the list says there is no news, and stays open past two seconds.
    panel->updateFromProcessor();
    click();
    EXPECT_EQ (listed().joinIntoString ("|"), "No news to display");
    // 2200 ms runs past the marking delay while the list holds only the placeholder.
    runMessages (2200);
    panel->updateFromProcessor();
    juce::PopupMenu::dismissAllActiveMenus();
    runMessages (50);
    EXPECT_FALSE (bell().newsSeen) << "a list without the news shows nothing to be seen";

    // The fetch ends: the news arrives unread.
    processor->newsfeed.newsReady = true;
    panel->updateFromProcessor();
    EXPECT_EQ (bell().badge.count, 3);
    EXPECT_EQ (processor->newsfeed.unreadCount, 3);
    EXPECT_TRUE (processor->newsfeed.hasUnread);
    // The earlier open list wrote nothing, so the store file is still missing and the news arrives
    // unread.
    EXPECT_EQ (storeEntries(), "") << "nothing was written as read";
    EXPECT_EQ (listed().joinIntoString ("|"), "New in Lustrine star|Summer sale dot|Old news grey");

    // Opened with the news in it, the list marks it read two seconds later.
    click();
    runMessages (2200);
    panel->updateFromProcessor();
    EXPECT_TRUE (bell().newsSeen);
    EXPECT_EQ (bell().badge.count, 0);
    // All three items are written as read, in the items' order 3, 2, 1, with the bool attribute
    // stored as "1".
    EXPECT_EQ (storeEntries(), "3:1 2:1 1:1");

    juce::PopupMenu::dismissAllActiveMenus();
    runMessages (50);
}
