#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Ring buffer of the recent dry input, read back with a fractional delay so the dry signal
// lines up with the oversampled wet path.
class DryDelayLine
{
public:
    // Makes room for rings of up to this many samples, so that later size changes up to it (the
    // HQ switch on the audio thread) never allocate.
    void reserve (int32_t capacity);

    // A zeroed ring of the given length (10 ms at the processing rate); allocates only when the
    // length exceeds what was reserved.
    void setSize (int32_t newSize);

    int32_t size() const noexcept { return ringSize; }

    // Linear interpolation between taps k - 1 and k of position w - delay, so an integer delay
    // d gives the input of d + 1 samples ago.
    float read (float delaySamples) const noexcept
    {
        if (ringSize == 0)
            return 0.0f;

        float p = static_cast<float> (writeIndex) - delaySamples;
        const auto n = static_cast<float> (ringSize);
        if (p >= n) p -= n;
        if (p < 0.0f) p += n;
        const auto k = static_cast<int32_t> (p);
        const float f = p - static_cast<float> (k);
        const float older = ring[static_cast<std::size_t> (wrap (k - 1))];
        const float newer = ring[static_cast<std::size_t> (wrap (k))];
        return (1.0f - f) * older + f * newer;
    }

    void write (float sample) noexcept
    {
        if (ringSize == 0)
            return;

        writeIndex = writeIndex % ringSize;
        ring[static_cast<std::size_t> (writeIndex)] = sample;
        ++writeIndex;
    }

    // The same as writing the samples one by one.
    void writeBlock (const float* samples, int numSamples) noexcept;

private:
    int32_t wrap (int32_t index) const noexcept
    {
        if (index < 0) return index + ringSize;
        if (index >= ringSize) return index - ringSize;
        return index;
    }

    int32_t ringSize = 0;
    int32_t writeIndex = 0;
    std::vector<float> ring;
};
