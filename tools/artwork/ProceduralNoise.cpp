/*
 * Builds seeded textures from an integer hash. lattice hashes a grid point with the seed, value
 * blends the four lattice points around a float position, fractal sums value over several octaves,
 * and grain reads one hash per pixel. The only state is the seed, so the methods can be called in
 * any order and from any thread.
 */
#include "ProceduralNoise.h"

#include <cmath>

namespace
{
    uint32_t mix (uint32_t h) noexcept
    {
        h ^= h >> 16;
        h *= 0x7feb352dU;
        h ^= h >> 15;
        h *= 0x846ca68bU;
        h ^= h >> 16;
        return h;
    }

    float smooth (float t) noexcept { return t * t * (3.0f - 2.0f * t); }
}

float ProceduralNoise::lattice (int x, int y) const noexcept
{
    const auto h = mix (seed ^ mix ((uint32_t) x * 0x9e3779b1U ^ mix ((uint32_t) y * 0x85ebca77U)));
    // Keeps the top 24 bits of the hash and scales them, so the result covers 0..1 with both ends
    // reachable: 0xFFFFFF times 1/16777215 gives exactly 1.
    return (float) (h >> 8) * (1.0f / 16777215.0f);
}

float ProceduralNoise::value (float x, float y) const noexcept
{
    const auto fx = std::floor (x), fy = std::floor (y);
    const auto ix = (int) fx, iy = (int) fy;
    // The cubic t*t*(3-2t) flattens the blend at cell edges so no creases show; for example, t =
    // 0.25 gives 0.15625.
    const auto tx = smooth (x - fx), ty = smooth (y - fy);

    const auto a = lattice (ix, iy),     b = lattice (ix + 1, iy);
    const auto c = lattice (ix, iy + 1), d = lattice (ix + 1, iy + 1);
    const auto top = a + (b - a) * tx;
    const auto bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float ProceduralNoise::fractal (float x, float y, int octaves) const noexcept
{
    float sum = 0.0f, weight = 1.0f, total = 0.0f;

    for (int i = 0; i < octaves; ++i)
    {
        sum += value (x, y) * weight;
        total += weight;
        // The offsets shift each octave off the points the previous octave sampled; without them,
        // x = y = 0 would read lattice (0, 0) at every octave.
        x = x * 2.0f + 17.31f;
        y = y * 2.0f - 5.77f;
        weight *= 0.5f;
    }

    // Dividing by the summed weights keeps the result in 0..1; for example, three octaves weigh 1
    // + 0.5 + 0.25 = 1.75.
    return sum / total;
}

float ProceduralNoise::grain (int x, int y) const noexcept
{
    return lattice (x * 7 + 3, y * 13 + 11) * 2.0f - 1.0f;
}
