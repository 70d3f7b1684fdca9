#include "shared/newsfeed/QX_WebAddress.h"

namespace tessaril
{
namespace
{
bool hasUnsafeCharacter (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c <= 0x20 || c == 0x7f || c == '\\')
            return true;
    }
    return false;
}

bool isDecimalNumber (const juce::String& text, int maxDigits)
{
    return text.isNotEmpty() && text.length() <= maxDigits && text.containsOnly ("0123456789");
}

bool isLoopbackIPv4 (const juce::String& host)
{
    juce::StringArray parts;
    parts.addTokens (host, ".", "");
    if (parts.size() != 4)
        return false;

    for (const auto& part : parts)
        if (! isDecimalNumber (part, 3) || part.getIntValue() > 255)
            return false;

    return parts[0].getIntValue() == 127;
}
} // namespace

std::optional<QX_WebAddress> QX_WebAddress::parse (const juce::String& text)
{
    if (hasUnsafeCharacter (text))
        return std::nullopt;

    const int schemeEnd = text.indexOf ("://");
    if (schemeEnd <= 0)
        return std::nullopt;

    QX_WebAddress address;
    address.scheme = text.substring (0, schemeEnd).toLowerCase();
    if (address.scheme != "http" && address.scheme != "https")
        return std::nullopt;

    const auto rest = text.substring (schemeEnd + 3);
    const int authorityEnd = rest.indexOfAnyOf ("/?#");
    auto hostAndPort = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);

    address.hasUserInfo = hostAndPort.containsChar ('@');
    hostAndPort = hostAndPort.fromLastOccurrenceOf ("@", false, false);

    // What follows the host: nothing, or ":" and a port.
    juce::String afterHost;
    if (hostAndPort.startsWithChar ('['))
    {
        const int close = hostAndPort.indexOfChar (']');
        if (close < 0)
            return std::nullopt;
        address.host = hostAndPort.substring (1, close);
        afterHost = hostAndPort.substring (close + 1);
    }
    else
    {
        address.host = hostAndPort.upToFirstOccurrenceOf (":", false, false);
        afterHost = hostAndPort.substring (address.host.length());
    }

    if (afterHost.isNotEmpty() && ! (afterHost.startsWithChar (':') && isDecimalNumber (afterHost.substring (1), 5)))
        return std::nullopt;

    if (address.host.isEmpty())
        return std::nullopt;

    address.host = address.host.toLowerCase();
    return address;
}

bool QX_WebAddress::isLoopback() const
{
    return host == "::1" || isLoopbackIPv4 (host);
}
} // namespace tessaril
