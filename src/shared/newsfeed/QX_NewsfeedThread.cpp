#include "shared/newsfeed/QX_NewsfeedThread.h"

#include "shared/newsfeed/QX_WebAddress.h"

#include <limits>

namespace tessaril
{
namespace
{
const char* const generalNewsTag = "news";

// JUCE's JSON parser descends recursively, so a body of some ten thousand "[" would overflow the
// thread's stack. The feed is an array of flat objects; anything nested much deeper is no feed.
bool nestingWithin (const juce::String& text, int deepest)
{
    int depth = 0;
    bool inString = false, escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (inString)
        {
            if (escaped)        escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"')  inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > deepest)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }
    return true;
}

// JSON integers arrive as int or, beyond 32 bits, int64; fractions, text and booleans are no id.
bool readId (const juce::var& value, int& id)
{
    if (value.isInt())
    {
        id = (int) value;
        return true;
    }

    if (value.isInt64())
    {
        const auto wide = (juce::int64) value;
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
            return false;
        id = (int) wide;
        return true;
    }

    return false;
}

bool readItem (const juce::var& element, const juce::String& productTag, NewsItem& item)
{
    const auto* object = element.getDynamicObject();
    if (object == nullptr)
        return false;

    const auto& title = object->getProperty ("title");
    const auto& url = object->getProperty ("url");
    const auto& tags = object->getProperty ("tags");
    if (! readId (object->getProperty ("id"), item.id) || ! title.isString() || ! url.isString() || ! tags.isString())
        return false;

    item.title = title.toString();
    item.tags = tags.toString();
    item.link = url.toString() + "?utm_source=" + productTag + "&utm_medium=newsfeed&utm_campaign=plugin_newsfeed";
    item.isForThisPlugin = item.tags == productTag;
    item.newsRead = false;
    return item.isForThisPlugin || item.tags == generalNewsTag;
}
} // namespace

QX_NewsfeedThread::QX_NewsfeedThread()
    : juce::Thread ("Newsfeed Thread")
{
    addListener (this);
}

QX_NewsfeedThread::~QX_NewsfeedThread()
{
    stopThread (14000);
    removeListener (this);
}

void QX_NewsfeedThread::configure (const NewsfeedRequest& requestToUse, const juce::String& productTagToUse)
{
    request = requestToUse;
    productTag = productTagToUse;
}

void QX_NewsfeedThread::run()
{
    juce::MemoryBlock body;
    if (fetchBody (body))
        items = parseFeed (body, productTag);

    fetchDone.store (true, std::memory_order_release);
}

bool QX_NewsfeedThread::fetchBody (juce::MemoryBlock& body)
{
    if (! isFetchableEndpoint (request.endpoint))
        return false;

    // No redirects: a redirect could carry the request, and the credential with it, to an address
    // that the checks above never saw.
    juce::WebInputStream stream (juce::URL::createWithoutParsing (request.endpoint), false);
    stream.withExtraHeaders (requestHeaders (request))
          .withConnectionTimeout (connectionTimeoutMs)
          .withNumRedirectsToFollow (0);

    {
        // A stop signalled before this point finds no stream to cut, so it is checked here.
        const juce::ScopedLock sl (streamLock);
        if (threadShouldExit())
            return false;
        activeStream = &stream;
    }

    const bool fetched = stream.connect (nullptr) && stream.getStatusCode() == 200 && readBody (stream, body);

    const juce::ScopedLock sl (streamLock);
    activeStream = nullptr;
    return fetched;
}

bool QX_NewsfeedThread::readBody (juce::WebInputStream& stream, juce::MemoryBlock& body)
{
    char chunk[4096];
    while (! threadShouldExit())
    {
        const int numRead = stream.read (chunk, (int) sizeof (chunk));
        if (numRead <= 0)
            return ! stream.isError();

        body.append (chunk, (size_t) numRead);
        if (body.getSize() > (size_t) largestBody)
            return false;
    }
    return false;
}

// Runs on the thread that asks this one to stop: a connection that hangs is cut at once instead
// of holding the stop until curl's own timeouts end it.
void QX_NewsfeedThread::exitSignalSent()
{
    const juce::ScopedLock sl (streamLock);
    if (activeStream != nullptr)
        activeStream->cancel();
}

//==============================================================================
bool QX_NewsfeedThread::isFetchableEndpoint (const juce::String& endpoint)
{
    const auto address = QX_WebAddress::parse (endpoint);
    return address.has_value() && ! address->hasUserInfo;
}

bool QX_NewsfeedThread::mayCarryCredential (const juce::String& endpoint)
{
    const auto address = QX_WebAddress::parse (endpoint);
    return isFetchableEndpoint (endpoint) && (address->isHttps() || address->isLoopback());
}

juce::String QX_NewsfeedThread::requestHeaders (const NewsfeedRequest& r)
{
    juce::String headers;
    headers << "Content-Type: application/json\r\n"
            << "User-Agent: " << r.userAgent << "\r\n";

    if (r.credential.isNotEmpty() && mayCarryCredential (r.endpoint))
        headers << "Authorization: Basic " << juce::Base64::toBase64 (r.credential) << "\r\n";

    return headers;
}

juce::Array<NewsItem> QX_NewsfeedThread::parseFeed (const juce::MemoryBlock& body, const juce::String& productTag)
{
    juce::Array<NewsItem> listed;
    const auto* data = static_cast<const char*> (body.getData());
    const auto size = (int) body.getSize();

    if (body.getSize() > (size_t) largestBody || ! juce::CharPointer_UTF8::isValidString (data, size))
        return listed;

    const auto text = juce::String::fromUTF8 (data, size);
    juce::var feed;
    if (! nestingWithin (text, deepestNesting) || juce::JSON::parse (text, feed).failed() || ! feed.isArray())
        return listed;

    for (const auto& element : *feed.getArray())
    {
        NewsItem item;
        if (readItem (element, productTag, item))
            listed.add (item);
        if (listed.size() == mostItems)
            break;
    }
    return listed;
}
} // namespace tessaril
