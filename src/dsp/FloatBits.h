#pragma once

#include <cstdint>
#include <cstring>

// A float's bit pattern, and the float of a bit pattern.
inline uint32_t bitsOf (float f) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &f, sizeof (bits));
    return bits;
}

inline float floatWithBits (uint32_t bits) noexcept
{
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}
