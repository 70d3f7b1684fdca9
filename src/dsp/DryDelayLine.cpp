/*
 * Sizes and fills the ring: reserve allocates ahead of time, setSize zeroes the ring and rewinds,
 * and writeBlock copies contiguous runs with memcpy, wrapping at the ring's end.
 */
#include "dsp/DryDelayLine.h"

#include <algorithm>
#include <cstring>

void DryDelayLine::reserve (int32_t capacity)
{
    // A negative capacity reserves nothing.
    ring.reserve (static_cast<std::size_t> (std::max (capacity, 0)));
}

void DryDelayLine::setSize (int32_t newSize)
{
    ringSize = newSize;
    writeIndex = 0;
    ring.assign (static_cast<std::size_t> (newSize), 0.0f);
}

void DryDelayLine::writeBlock (const float* samples, int numSamples) noexcept
{
    if (ringSize == 0 || numSamples <= 0)
        return;

    writeIndex = writeIndex % ringSize;
    while (numSamples > 0)
    {
        if (writeIndex == ringSize)
            writeIndex = 0;
        // For example, with ringSize 480, writeIndex 470 and 20 samples, the first run copies 10
        // samples and the next run copies 10 from the start.
        const int run = std::min (numSamples, ringSize - writeIndex);
        std::memcpy (ring.data() + writeIndex, samples, static_cast<std::size_t> (run) * sizeof (float));
        writeIndex += run;
        samples += run;
        numSamples -= run;
    }
}
