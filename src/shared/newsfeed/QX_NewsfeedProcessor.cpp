#include "shared/newsfeed/QX_NewsfeedProcessor.h"

#include "shared/files/QX_SafeFileWriter.h"
#include "shared/files/QX_SafeXmlReader.h"

namespace tessaril
{
QX_NewsfeedProcessor::~QX_NewsfeedProcessor()
{
    stop();
}

void QX_NewsfeedProcessor::start (const juce::String& storeFile, const juce::String& tag, const NewsfeedRequest& request)
{
    newsfeedFile = storeFile;
    productTag = tag;
    thread.configure (request, tag);
    fetchStartTime = juce::Time::getMillisecondCounter();
    thread.startThread (juce::Thread::Priority::normal);
    startTimer (pollIntervalMs);
}

void QX_NewsfeedProcessor::stop()
{
    stopTimer();
    thread.stopThread (stopTimeoutMs);
}

void QX_NewsfeedProcessor::timerCallback()
{
    if (! thread.isFetchDone())
    {
        if (juce::Time::getMillisecondCounter() - fetchStartTime > (juce::uint32) fetchTimeLimitMs)
            thread.signalThreadShouldExit();
        return;
    }

    stopTimer();
    processFetchedNews();
}

void QX_NewsfeedProcessor::processFetchedNews()
{
    items = thread.items;

    const juce::ScopedLock sl (lock);
    bool changed = false;
    if (! storeIsFile())
    {
        writeStore (false);
        loadStoredNews();
    }
    else
    {
        loadStoredNews();
        const int firstId = items.isEmpty() ? 0 : items.getReference (0).id;
        const int firstStoredId = storedItems.isEmpty() ? 0 : storedItems.getReference (0).id;
        changed = firstId != firstStoredId || items.size() != storedItems.size();
    }

    if (storeIsFile())
    {
        unreadCount = countUnread (changed);
        hasUnread = unreadCount > 0;
    }

    newsReady = true;
}

void QX_NewsfeedProcessor::loadStoredNews()
{
    const juce::ScopedLock sl (lock);
    if (! storeIsFile())
        return;

    storedItems.clearQuick();

    // A store that is damaged or holds something else counts as empty.
    const auto root = QX_SafeXmlReader::parseFile (juce::File (newsfeedFile));
    if (root == nullptr || ! root->hasTagName ("NEWSFEED"))
        return;

    for (const auto* entry : root->getChildWithTagNameIterator ("NEWS_ITEM"))
        storedItems.add ({ entry->getIntAttribute ("newsID", 0),
                           entry->getBoolAttribute ("newsRead", false),
                           entry->getBoolAttribute ("isForThisPlugin", false) });
}

void QX_NewsfeedProcessor::markAllRead()
{
    if (! hasUnread)
        return;

    const juce::ScopedLock sl (lock);
    writeStore (true);
    hasUnread = false;
    loadStoredNews();

    if (storeIsFile())
    {
        unreadCount = countUnread (false);
        hasUnread = unreadCount > 0;
    }
}

// Write failures are ignored: the counts then follow whatever store is on disk.
void QX_NewsfeedProcessor::writeStore (bool asRead)
{
    juce::XmlElement root ("NEWSFEED");
    for (const auto& item : items)
    {
        auto* entry = root.createNewChildElement ("NEWS_ITEM");
        entry->setAttribute ("newsID", item.id);
        entry->setAttribute ("newsRead", asRead ? "1" : "0");
        entry->setAttribute ("isForThisPlugin", item.isForThisPlugin ? "1" : "0");
    }

    if (juce::File::isAbsolutePath (newsfeedFile))
        QX_SafeFileWriter::writeXml (root, juce::File (newsfeedFile));
}

bool QX_NewsfeedProcessor::storeIsFile() const
{
    return juce::File::isAbsolutePath (newsfeedFile) && juce::File (newsfeedFile).existsAsFile();
}

// A changed feed counts the items the store does not know; an unchanged one the stored entries
// not yet read.
int QX_NewsfeedProcessor::countUnread (bool changed) const
{
    int count = 0;
    if (changed)
    {
        for (const auto& item : items)
            count += storedIdsContain (item.id) ? 0 : 1;
    }
    else
    {
        for (const auto& entry : storedItems)
            count += entry.newsRead ? 0 : 1;
    }
    return count;
}

bool QX_NewsfeedProcessor::storedIdsContain (int id) const
{
    for (const auto& entry : storedItems)
        if (entry.id == id)
            return true;
    return false;
}
} // namespace tessaril
