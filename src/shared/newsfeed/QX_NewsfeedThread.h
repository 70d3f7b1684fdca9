#pragma once

#include "shared/newsfeed/NewsItem.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace tessaril
{
// Where the newsfeed is fetched from and how the request introduces itself.
struct NewsfeedRequest
{
    juce::String endpoint;   // an http or https address
    juce::String credential; // sent as Basic authorization; empty for none
    juce::String userAgent;  // product name + "/" + version
};

// Fetches the newsfeed once, on its own thread, and keeps the items meant for this product and the
// general news. The message thread may read `items` only after isFetchDone() has returned true;
// the thread does not touch them after that.
class QX_NewsfeedThread : public juce::Thread,
                          private juce::Thread::Listener
{
public:
    static constexpr int connectionTimeoutMs = 5000;
    static constexpr int largestBody = 256 * 1024;
    static constexpr int mostItems = 100;
    static constexpr int deepestNesting = 16;

    QX_NewsfeedThread();
    ~QX_NewsfeedThread() override;

    // Called before the thread starts.
    void configure (const NewsfeedRequest& requestToUse, const juce::String& productTagToUse);

    void run() override;

    bool isFetchDone() const noexcept { return fetchDone.load (std::memory_order_acquire); }

    // An endpoint is fetched only when it is a plain http or https address without user
    // information (which would send a credential of its own, and hides the real host).
    static bool isFetchableEndpoint (const juce::String& endpoint);

    // The credential travels only encrypted, or to this machine for testing.
    static bool mayCarryCredential (const juce::String& endpoint);

    // The header lines of the request, in order: "Content-Type", "User-Agent" and, when there is a
    // credential and the endpoint may carry it, "Authorization".
    static juce::String requestHeaders (const NewsfeedRequest& request);

    // The listed items of a response body: elements of a JSON array whose "id" is an integer and
    // whose "title", "url" and "tags" are strings, tagged with the product tag or "news", at most
    // mostItems of them. Anything else in the body is skipped; a body that is no array, is nested
    // deeper than deepestNesting or is no valid UTF-8 lists nothing.
    static juce::Array<NewsItem> parseFeed (const juce::MemoryBlock& body, const juce::String& productTag);

    juce::Array<NewsItem> items;
    juce::String productTag;

private:
    bool fetchBody (juce::MemoryBlock& body);
    bool readBody (juce::WebInputStream& stream, juce::MemoryBlock& body);
    void exitSignalSent() override;

    NewsfeedRequest request;
    std::atomic<bool> fetchDone { false };

    // The request in progress, so that a stop can cut a connection that hangs.
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QX_NewsfeedThread)
};
} // namespace tessaril
