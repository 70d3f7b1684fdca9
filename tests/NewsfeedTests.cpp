#include "LoopbackHttpServer.h"
#include "TestHelpers.h"

#include "shared/newsfeed/QX_WebAddress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using tessaril::NewsItem;
using tessaril::QX_NewsfeedProcessor;
using tessaril::QX_NewsfeedThread;
using tessaril::QX_PluginSettings;
using namespace testing_helpers;

namespace
{
const char* const productTag = LustroAudioProcessor::newsfeedTag;

bool isLoopbackEndpoint (const juce::String& endpoint)
{
    const auto address = tessaril::QX_WebAddress::parse (endpoint);
    return address.has_value() && address->isLoopback();
}

// Called before any fetch starts. curl would send even a request for 127.0.0.1 through a proxy
// named in the environment; "*" keeps every request of this process direct.
void prepareFetch()
{
    ::setenv ("no_proxy", "*", 1);
    ::setenv ("NO_PROXY", "*", 1);
}

void runMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// A fresh documents folder whose settings point the newsfeed at the given endpoint.
juce::File documentsWithFeed (const juce::String& endpoint, const juce::String& credential = {}, bool disabled = false)
{
    const auto root = makeScratchFolder();
    QX_PluginSettings settings (root);
    settings.loadSettings();
    settings.newsfeedEndpoint = endpoint;
    settings.newsfeedCredential = credential;
    settings.newsfeedDisabled = disabled;
    settings.saveSettings();
    return root;
}

juce::File storeIn (const juce::File& root)
{
    return root.getChildFile ("Tessaril/Settings/newsfeed.xml");
}

// An instance created as a host creates it, the environment not switching the newsfeed off. Only
// settings that point at this machine are allowed here.
std::unique_ptr<LustroAudioProcessor> startInstance (const juce::File& root)
{
    QX_PluginSettings settings (root);
    settings.loadSettings();
    if (! isLoopbackEndpoint (settings.newsfeedEndpoint))
    {
        ADD_FAILURE() << "a test instance may only fetch from 127.0.0.1: " << settings.newsfeedEndpoint;
        return std::make_unique<LustroAudioProcessor> (root, LustroAudioProcessor::Newsfeed::off);
    }

    prepareFetch();
    ::unsetenv (QX_PluginSettings::newsfeedVariable);
    auto processor = std::make_unique<LustroAudioProcessor> (root);
    ::setenv (QX_PluginSettings::newsfeedVariable, "off", 1);
    return processor;
}

std::unique_ptr<LustroAudioProcessor> startAndTakeNews (const juce::File& root)
{
    auto processor = startInstance (root);
    runMessagesUntil ([&] { return processor->newsfeed.newsReady; }, 10000);
    EXPECT_TRUE (processor->newsfeed.newsReady);
    return processor;
}

void startController (QX_NewsfeedProcessor& controller, const juce::File& store, const juce::String& endpoint)
{
    ASSERT_TRUE (isLoopbackEndpoint (endpoint)) << endpoint;
    prepareFetch();
    controller.enabled = true;
    controller.start (store.getFullPathName(), productTag, { endpoint, {}, "Lustrine/1.3" });
}

juce::String item (int id, const juce::String& tags)
{
    return "{\"id\":" + juce::String (id) + ",\"title\":\"Item " + juce::String (id) + "\",\"url\":\"https://www.tessaril.com/news/"
         + juce::String (id) + "\",\"tags\":\"" + tags + "\",\"extra\":[1,2]}";
}

juce::String feed (std::initializer_list<juce::String> items)
{
    return "[" + juce::StringArray (items.begin(), (int) items.size()).joinIntoString (",") + "]";
}

// Two product items and a general news item, with a featured item among them that is not listed.
const juce::String firstFeed = feed ({ item (30, "lustrine"), item (25, "featured"), item (20, "lustrine"), item (10, "news") });

juce::MemoryBlock bytes (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

std::vector<int> idsOf (const juce::Array<NewsItem>& items)
{
    std::vector<int> ids;
    for (const auto& i : items)
        ids.push_back (i.id);
    return ids;
}

// The store's entries as "id:read:forThisPlugin", in order.
juce::StringArray storeEntries (const juce::File& store)
{
    juce::StringArray entries;
    if (const auto root = juce::parseXML (store))
        for (const auto* e : root->getChildWithTagNameIterator ("NEWS_ITEM"))
            entries.add (e->getStringAttribute ("newsID") + ":" + e->getStringAttribute ("newsRead") + ":"
                         + e->getStringAttribute ("isForThisPlugin"));
    return entries;
}

juce::StringArray headerNames (const juce::StringArray& headLines)
{
    juce::StringArray names;
    for (int i = 1; i < headLines.size(); ++i)
        names.add (headLines[i].upToFirstOccurrenceOf (":", false, false));
    return names;
}
} // namespace

// JUCE starts its timer thread through a message, which is lost while no message manager exists,
// and stops that thread only when it shuts down; a host does both, and so does every test here.
class Newsfeed : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

//==============================================================================
TEST (NewsfeedAddresses, LinksEndpointsAndTheCredential)
{
    const struct { const char* address; bool openable, fetchable, carriesCredential; } cases[] = {
        { "https://www.tessaril.com/news/1?utm_source=x", true, true, true },
        { "HTTPS://news.tessaril.com:8443/v1/feed", true, true, true },
        { "http://127.0.0.1:8080/v1/feed", true, true, true },
        { "http://127.200.3.4/feed", true, true, true },
        { "http://[::1]:9000/feed", true, true, true },
        { "http://news.tessaril.com/v1/feed", true, true, false },
        { "http://localhost:8080/feed", true, true, false },
        { "http://10.0.0.1/feed", true, true, false },
        { "http://128.0.0.1/feed", true, true, false },
        { "http://127.0.0.1.example.com/feed", true, true, false },
        { "http://127.0.0.1:80@example.com/feed", true, false, false },
        { "https://user:pass@news.tessaril.com/feed", true, false, false },
        { "http://127.0.0.1:99999999/feed", false, false, false },
        { "http://127.0.0.1:8o/feed", false, false, false },
        { "file:///etc/passwd", false, false, false },
        { "javascript:alert(1)", false, false, false },
        { "ftp://example.com/x", false, false, false },
        { "mailto:news@tessaril.com", false, false, false },
        { "https://", false, false, false },
        { "https:///path", false, false, false },
        { "https://host name/", false, false, false },
        { "https://host/\npath", false, false, false },
        { "https://host\\@evil.com/", false, false, false },
        { " https://host/", false, false, false },
        { "https://[::1/", false, false, false },
        { "", false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (NewsItem::isOpenableLink (c.address), c.openable);
        EXPECT_EQ (QX_NewsfeedThread::isFetchableEndpoint (c.address), c.fetchable);
        EXPECT_EQ (QX_NewsfeedThread::mayCarryCredential (c.address), c.carriesCredential);

        // Built without any traffic: the header text that would go out.
        const auto headers = QX_NewsfeedThread::requestHeaders ({ c.address, "reader:s3cret", "Lustrine/1.3" });
        EXPECT_EQ (headers.contains ("Authorization"), c.carriesCredential);
        EXPECT_FALSE (headers.contains ("s3cret"));
    }

    EXPECT_EQ (QX_NewsfeedThread::requestHeaders ({ "https://news.tessaril.com/v1/feed", "reader:s3cret", "Lustrine/1.3" }),
               "Content-Type: application/json\r\nUser-Agent: Lustrine/1.3\r\nAuthorization: Basic cmVhZGVyOnMzY3JldA==\r\n");
    EXPECT_EQ (QX_NewsfeedThread::requestHeaders ({ "https://news.tessaril.com/v1/feed", {}, "Lustrine/1.3" }),
               "Content-Type: application/json\r\nUser-Agent: Lustrine/1.3\r\n");
}

TEST (NewsfeedParsing, ListsOnlyWellFormedItemsOfThisProductAndTheNews)
{
    const auto listed = QX_NewsfeedThread::parseFeed (bytes (firstFeed), productTag);
    ASSERT_EQ (idsOf (listed), (std::vector<int> { 30, 20, 10 })) << "the featured item is dropped, the order kept";
    EXPECT_EQ (listed[0].title, "Item 30");
    EXPECT_EQ (listed[0].link, "https://www.tessaril.com/news/30?utm_source=lustrine&utm_medium=newsfeed&utm_campaign=plugin_newsfeed");
    EXPECT_TRUE (listed[0].isForThisPlugin);
    EXPECT_FALSE (listed[2].isForThisPlugin);
    EXPECT_EQ (listed[2].tags, "news");
    for (const auto& i : listed)
        EXPECT_FALSE (i.newsRead);

    const juce::String good = item (1, "news");
    const struct { const char* name; juce::String body; std::vector<int> ids; } cases[] = {
        { "wrong field types are skipped",
          feed ({ good, "{\"id\":\"2\",\"title\":\"t\",\"url\":\"u\",\"tags\":\"news\"}", "{\"id\":3.5,\"title\":\"t\",\"url\":\"u\",\"tags\":\"news\"}",
                  "{\"id\":true,\"title\":\"t\",\"url\":\"u\",\"tags\":\"news\"}", "{\"id\":4,\"title\":7,\"url\":\"u\",\"tags\":\"news\"}",
                  "{\"id\":5,\"title\":\"t\",\"url\":[\"u\"],\"tags\":\"news\"}", "{\"id\":6,\"title\":\"t\",\"url\":\"u\",\"tags\":[\"news\"]}",
                  "{\"id\":7,\"title\":\"t\",\"url\":\"u\"}", "{\"id\":8000000000,\"title\":\"t\",\"url\":\"u\",\"tags\":\"news\"}",
                  "{\"id\":-9,\"title\":\"t\",\"url\":\"u\",\"tags\":\"lustrine\"}", "[1]", "\"text\"", "null", "12" }),
          { 1, -9 } },
        { "tags must match exactly", feed ({ item (1, "News"), item (2, "lustrine,news"), item (3, " lustrine"), item (4, "") }), {} },
        { "no array", "{\"items\":" + feed ({ good }) + "}", {} },
        { "not JSON", "<html>503</html>", {} },
        { "truncated", feed ({ good, good }).dropLastCharacters (3), {} },
        { "empty", "", {} },
        { "nested too deep", "[" + juce::String::repeatedString ("[", 100000) + "]", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (idsOf (QX_NewsfeedThread::parseFeed (bytes (c.body), productTag)), c.ids);
    }

    // Bytes that are no UTF-8: inside a title, and a lead byte without its continuation at the end.
    for (const std::string& body : { std::string ("[{\"id\":1,\"title\":\"It\xff\xfe\",\"url\":\"u\",\"tags\":\"news\"}]"),
                                    std::string ("[{\"id\":1,\"title\":\"t\",\"url\":\"u\",\"tags\":\"news\"}]\xc3") })
        EXPECT_TRUE (QX_NewsfeedThread::parseFeed (juce::MemoryBlock (body.data(), body.size()), productTag).isEmpty());

    juce::StringArray many;
    for (int i = 0; i < 150; ++i)
        many.add (item (i, "news"));
    EXPECT_EQ (QX_NewsfeedThread::parseFeed (bytes ("[" + many.joinIntoString (",") + "]"), productTag).size(),
               QX_NewsfeedThread::mostItems);

    auto oversized = feed ({ good });
    oversized = oversized.dropLastCharacters (1) + ",\"" + juce::String::repeatedString ("x", QX_NewsfeedThread::largestBody) + "\"]";
    EXPECT_TRUE (QX_NewsfeedThread::parseFeed (bytes (oversized), productTag).isEmpty());
}

TEST (NewsfeedParsing, MutatedBodiesNeverCrash)
{
    const auto original = bytes (firstFeed);
    juce::Random random (12);
    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock body (original);
        auto* data = static_cast<char*> (body.getData());
        for (int n = random.nextInt ({ 1, 8 }); --n >= 0;)
        {
            const auto at = (size_t) random.nextInt ((int) body.getSize());
            const char pick[] = { '[', ']', '{', '}', '"', '\\', ',', ':', '0', '\0', (char) 0xc3, (char) random.nextInt (256) };
            data[at] = pick[random.nextInt ((int) sizeof (pick))];
        }
        if (random.nextBool())
            body.setSize ((size_t) random.nextInt ((int) body.getSize()));

        for (const auto& listed : QX_NewsfeedThread::parseFeed (body, productTag))
        {
            EXPECT_TRUE (listed.tags == "lustrine" || listed.tags == "news");
            EXPECT_TRUE (listed.link.endsWith ("&utm_campaign=plugin_newsfeed"));
        }
    }
}

//==============================================================================
TEST_F (Newsfeed, RequestCarriesItsHeadersInOrder)
{
    const struct { const char* credential; const char* authorization; } cases[] = {
        { "reader:s3cret", "Basic cmVhZGVyOnMzY3JldA==" },
        { "", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.credential);
        LoopbackHttpServer server;
        ASSERT_TRUE (server.isListening());
        server.answer (200, "[]");

        const auto root = documentsWithFeed (server.address(), c.credential);
        auto processor = startAndTakeNews (root);

        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), 1) << "one fetch per instance";
        const auto lines = juce::StringArray::fromLines (requests[0]);
        EXPECT_EQ (lines[0], "GET /v1/feed HTTP/1.1");

        const auto names = headerNames (lines);
        const int contentType = names.indexOf ("Content-Type");
        const int userAgent = names.indexOf ("User-Agent");
        ASSERT_GE (contentType, 0);
        EXPECT_EQ (userAgent, contentType + 1);
        EXPECT_EQ (lines[contentType + 1], "Content-Type: application/json");
        EXPECT_EQ (lines[userAgent + 1], "User-Agent: Lustrine/1.3") << "the product's agent replaces curl's";
        EXPECT_LT (names.indexOf ("User-Agent", false, userAgent + 1), 0) << "one agent only";

        if (c.authorization != nullptr)
        {
            EXPECT_EQ (names.indexOf ("Authorization"), userAgent + 1);
            EXPECT_EQ (lines[userAgent + 2], juce::String ("Authorization: ") + c.authorization);
        }
        else
        {
            EXPECT_FALSE (requests[0].containsIgnoreCase ("Authorization"));
        }
    }
}

TEST_F (Newsfeed, StoreFollowsTheFeedAcrossStarts)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isListening());
    const auto root = documentsWithFeed (server.address());
    const auto store = storeIn (root);

    server.answer (200, firstFeed);
    {
        auto first = startAndTakeNews (root);
        const auto& news = first->newsfeed;
        EXPECT_EQ (idsOf (news.items), (std::vector<int> { 30, 20, 10 }));
        EXPECT_EQ (news.newsfeedFile, store.getFullPathName());
        EXPECT_EQ (storeEntries (store), juce::StringArray ({ "30:0:1", "20:0:1", "10:0:0" }));
        EXPECT_TRUE (store.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<NEWSFEED>\r\n"));
        EXPECT_EQ (news.unreadCount, 3);
        EXPECT_TRUE (news.hasUnread);
        EXPECT_FALSE (news.isTimerRunning()) << "the controller is done";
    }

    {
        auto second = startAndTakeNews (root);
        auto& news = second->newsfeed;
        EXPECT_EQ (news.unreadCount, 3) << "the stored entries still unread";

        news.markAllRead();
        EXPECT_EQ (storeEntries (store), juce::StringArray ({ "30:1:1", "20:1:1", "10:1:0" }));
        EXPECT_EQ (news.unreadCount, 0);
        EXPECT_FALSE (news.hasUnread);
        ASSERT_EQ (news.storedItems.size(), 3);
        EXPECT_TRUE (news.storedItems[0].newsRead);
    }

    {
        auto third = startAndTakeNews (root);
        EXPECT_EQ (third->newsfeed.unreadCount, 0);
        EXPECT_FALSE (third->newsfeed.hasUnread);
    }

    server.answer (200, feed ({ item (40, "news"), item (30, "lustrine"), item (20, "lustrine"), item (10, "news") }));
    {
        auto fourth = startAndTakeNews (root);
        EXPECT_EQ (fourth->newsfeed.unreadCount, 1) << "only the new head item is unknown";
        EXPECT_TRUE (fourth->newsfeed.hasUnread);
        EXPECT_EQ (storeEntries (store), juce::StringArray ({ "30:1:1", "20:1:1", "10:1:0" })) << "the store changes only when read";

        fourth->newsfeed.markAllRead();
        EXPECT_EQ (storeEntries (store), juce::StringArray ({ "40:1:0", "30:1:1", "20:1:1", "10:1:0" }));
        EXPECT_EQ (fourth->newsfeed.unreadCount, 0);
    }
    EXPECT_EQ (server.requests().size(), 4);
}

TEST_F (Newsfeed, FailuresCompleteWithTheRulesCounts)
{
    const juce::String unreadStore = "<?xml version=\"1.0\"?><NEWSFEED><NEWS_ITEM newsID=\"30\" newsRead=\"0\" isForThisPlugin=\"1\"/>"
                                     "<NEWS_ITEM newsID=\"20\" newsRead=\"0\" isForThisPlugin=\"1\"/></NEWSFEED>";
    const char* const noStore = nullptr;

    const struct { const char* name; int status; juce::String body; bool serverUp; const char* store; int items, unread; } cases[] = {
        { "no server, no store", 0, {}, false, noStore, 0, 0 },
        { "no server, unread store", 0, {}, false, unreadStore.toRawUTF8(), 0, 0 },
        { "status 500", 500, firstFeed, true, noStore, 0, 0 },
        { "status 404 with a store", 404, firstFeed, true, unreadStore.toRawUTF8(), 0, 0 },
        { "body is no array", 200, "{\"id\":1}", true, noStore, 0, 0 },
        { "body is not JSON", 200, "<html>", true, unreadStore.toRawUTF8(), 0, 0 },
        { "oversized body", 200, "[" + juce::String::repeatedString ("0,", QX_NewsfeedThread::largestBody) + "0]", true, noStore, 0, 0 },
        { "store with another root", 200, firstFeed, true, "<?xml version=\"1.0\"?><OTHER><NEWS_ITEM newsID=\"30\"/></OTHER>", 3, 3 },
        { "unparsable store", 200, firstFeed, true, "<NEWSFEED><NEWS_ITEM newsID=\"30\"", 3, 3 },
        { "store with a DOCTYPE", 200, firstFeed, true, "<!DOCTYPE x [<!ENTITY a \"b\">]><NEWSFEED/>", 3, 3 },
        { "store of binary junk", 200, firstFeed, true, "\x01\x02\xff\xfe", 3, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackHttpServer server;
        server.answer (c.status, c.body);
        const auto endpoint = c.serverUp ? server.address() : "http://127.0.0.1:" + juce::String (LoopbackHttpServer::closedPort()) + "/v1/feed";

        const auto store = makeScratchFolder().getChildFile ("newsfeed.xml");
        if (c.store != nullptr)
            store.replaceWithText (c.store);
        const auto before = store.loadFileAsString();

        QX_NewsfeedProcessor controller;
        startController (controller, store, endpoint);
        runMessagesUntil ([&] { return controller.newsReady; }, 10000);

        ASSERT_TRUE (controller.newsReady);
        EXPECT_EQ (controller.items.size(), c.items);
        EXPECT_EQ (controller.unreadCount, c.unread);
        EXPECT_EQ (controller.hasUnread, c.unread > 0);
        if (c.store != nullptr)
            EXPECT_EQ (store.loadFileAsString(), before) << "an existing store is rewritten only when read";
        else
        {
            EXPECT_TRUE (store.existsAsFile()) << "the first store holds the (empty) list";
            EXPECT_EQ (storeEntries (store), juce::StringArray());
        }

        controller.markAllRead();
        EXPECT_EQ (controller.unreadCount, 0);
    }

    // A store path that is a folder: nothing can be written, nothing is counted.
    LoopbackHttpServer server;
    server.answer (200, firstFeed);
    const auto folder = makeScratchFolder();
    QX_NewsfeedProcessor controller;
    startController (controller, folder, server.address());
    runMessagesUntil ([&] { return controller.newsReady; }, 10000);
    EXPECT_TRUE (controller.newsReady);
    EXPECT_EQ (controller.items.size(), 3);
    EXPECT_EQ (controller.unreadCount, 0);
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (Newsfeed, SwitchedOffStartsNothing)
{
    const struct { const char* name; bool settingDisabled; const char* environment; LustroAudioProcessor::Newsfeed choice; } cases[] = {
        { "Disable Newsfeed option", true, nullptr, LustroAudioProcessor::Newsfeed::asConfigured },
        { "LUSTRINE_NEWSFEED=off", false, "off", LustroAudioProcessor::Newsfeed::asConfigured },
        { "LUSTRINE_NEWSFEED=OFF", false, "OFF", LustroAudioProcessor::Newsfeed::asConfigured },
        { "constructed with the newsfeed off", false, nullptr, LustroAudioProcessor::Newsfeed::off },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Should the switch fail, the request still goes only to this server.
        LoopbackHttpServer server;
        const auto root = documentsWithFeed (server.address(), "reader:s3cret", c.settingDisabled);

        prepareFetch();
        if (c.environment != nullptr)
            ::setenv (QX_PluginSettings::newsfeedVariable, c.environment, 1);
        else
            ::unsetenv (QX_PluginSettings::newsfeedVariable);
        auto processor = std::make_unique<LustroAudioProcessor> (root, c.choice);
        ::setenv (QX_PluginSettings::newsfeedVariable, "off", 1);

        EXPECT_FALSE (processor->newsfeedEnabled);
        EXPECT_FALSE (processor->newsfeed.enabled);
        EXPECT_FALSE (processor->newsfeed.thread.isThreadRunning());
        EXPECT_FALSE (processor->newsfeed.isTimerRunning());

        juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
        EXPECT_TRUE (server.requests().isEmpty());
        EXPECT_FALSE (processor->newsfeed.newsReady);
        EXPECT_FALSE (storeIn (root).exists());
    }
}

//==============================================================================
TEST_F (Newsfeed, StoppingCutsAFetchThatHangs)
{
    LoopbackHttpServer server;
    server.behave (LoopbackHttpServer::Behaviour::silent);
    auto processor = startInstance (documentsWithFeed (server.address(), "reader:s3cret"));

    runMessagesUntil ([&] { return server.requests().size() == 1; }, 5000);
    ASSERT_EQ (server.requests().size(), 1) << "the fetch is under way";
    ASSERT_TRUE (processor->newsfeed.thread.isThreadRunning());

    const auto started = juce::Time::getMillisecondCounterHiRes();
    processor.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

    std::printf ("destroying an instance whose fetch hangs took %.1f ms\n", elapsed);
    EXPECT_LT (elapsed, (double) QX_NewsfeedProcessor::stopTimeoutMs);
    EXPECT_LT (elapsed, 2000.0) << "the hanging connection is cut, not waited out";
}

TEST_F (Newsfeed, ServersThatNeverFinishAreCutOff)
{
    const struct { const char* name; LoopbackHttpServer::Behaviour behaviour; int timeLimitMs, boundMs; } cases[] = {
        // curl gives up when less than 100 bytes a second arrive for the 5 s of the connection timeout.
        { "silent server", LoopbackHttpServer::Behaviour::silent, 30000, 9000 },
        // Bytes trickling fast enough to pass that check are cut by the controller's own limit.
        { "trickling server", LoopbackHttpServer::Behaviour::trickle, 2000, 5000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackHttpServer server;
        server.behave (c.behaviour);

        QX_NewsfeedProcessor controller;
        controller.fetchTimeLimitMs = c.timeLimitMs;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        startController (controller, makeScratchFolder().getChildFile ("newsfeed.xml"), server.address());
        runMessagesUntil ([&] { return controller.newsReady; }, c.boundMs);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

        std::printf ("%s: the fetch ended after %.1f ms\n", c.name, elapsed);
        EXPECT_TRUE (controller.newsReady);
        EXPECT_TRUE (controller.items.isEmpty());
        EXPECT_EQ (server.requests().size(), 1);
    }
}
