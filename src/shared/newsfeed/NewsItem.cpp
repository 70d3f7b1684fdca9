/*
 * A link counts as openable only when QX_WebAddress::parse yields a value.
 */
#include "shared/newsfeed/NewsItem.h"

#include "shared/newsfeed/QX_WebAddress.h"

namespace tessaril
{
bool NewsItem::isOpenableLink (const juce::String& link)
{
    return QX_WebAddress::parse (link).has_value();
}
} // namespace tessaril
