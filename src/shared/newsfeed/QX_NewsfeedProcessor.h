#pragma once

#include "shared/newsfeed/NewsItem.h"
#include "shared/newsfeed/QX_NewsfeedThread.h"

#include <juce_events/juce_events.h>

namespace tessaril
{
// Takes the fetched news on the message thread, compares it with the local store of seen items
// and counts what is unread. The editor reads the public fields and calls markAllRead; everything
// here runs on the message thread, and the store and storedItems are guarded by `lock`.
class QX_NewsfeedProcessor : public juce::Timer
{
public:
    static constexpr int pollIntervalMs = 500;
    static constexpr int stopTimeoutMs = 14000;

    QX_NewsfeedProcessor() = default;
    ~QX_NewsfeedProcessor() override;

    // Starts the fetch and the polling timer; the store lives at storeFile.
    void start (const juce::String& storeFile, const juce::String& tag, const NewsfeedRequest& request);

    // Stops polling and the fetch, waiting at most stopTimeoutMs. Called before destruction.
    void stop();

    void timerCallback() override;
    void loadStoredNews();

    // Rewrites the store with every current item read; does nothing unless hasUnread.
    void markAllRead();

    juce::CriticalSection lock;
    QX_NewsfeedThread thread;
    juce::Array<NewsItem> items;
    juce::Array<StoredNewsState> storedItems;
    juce::String newsfeedFile;
    juce::String productTag;
    int unreadCount = 0;
    bool hasUnread = false;
    bool newsReady = false;
    bool enabled = false;

    // A server that keeps trickling bytes slips past curl's low-speed limit; the fetch is cut
    // when it has not finished after this long.
    int fetchTimeLimitMs = 30000;

private:
    void processFetchedNews();
    void writeStore (bool asRead);
    bool storeIsFile() const;
    int countUnread (bool changed) const;
    bool storedIdsContain (int id) const;

    juce::uint32 fetchStartTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QX_NewsfeedProcessor)
};
} // namespace tessaril
