#pragma once

#include <juce_core/juce_core.h>

namespace tessaril
{
// One item of the fetched newsfeed.
struct NewsItem
{
    int id = 0;
    juce::String title; // shown as plain text, never interpreted
    juce::String link;  // the item's address with the tracking suffix
    juce::String tags;
    bool newsRead = false;
    bool isForThisPlugin = false;

    // Only http and https addresses are handed to the browser: a feed could otherwise make a click
    // open a local file or start another program through its scheme.
    static bool isOpenableLink (const juce::String& link);
};

// One entry of the local news store.
struct StoredNewsState
{
    int id = 0;
    bool newsRead = false;
    bool isForThisPlugin = false;
};
} // namespace tessaril
