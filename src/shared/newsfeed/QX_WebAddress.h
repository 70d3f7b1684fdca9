#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tessaril
{
// The parts of an http or https address that decide where a request goes. Only plain addresses are
// accepted: a scheme of "http" or "https", "://", a host, an optional decimal port, then anything
// after the first "/", "?" or "#". Spaces, control characters and backslashes anywhere reject the
// address, because browsers and libraries disagree on how to read them.
struct QX_WebAddress
{
    juce::String scheme; // lower case
    juce::String host;   // lower case, without the brackets of an IPv6 literal
    bool hasUserInfo = false;

    static std::optional<QX_WebAddress> parse (const juce::String& text);

    // A literal loopback address (127.0.0.0/8 or ::1). Host names do not count: what they resolve
    // to is not ours to decide.
    bool isLoopback() const;
    bool isHttps() const { return scheme == "https"; }
};
} // namespace tessaril
