#pragma once

#include <cstdint>

/** Deterministic value noise for the artwork's textures (panel grain, wood).

    Everything is integer hashing and plain float arithmetic, so the same seed gives the same
    texture on every machine and every run: the committed images can be checked against a fresh
    rendering.
*/
class ProceduralNoise
{
public:
    explicit ProceduralNoise (uint32_t seedToUse) noexcept : seed (seedToUse) {}

    /** A hash of one lattice point, in 0..1. */
    float lattice (int x, int y) const noexcept;

    /** Smoothly interpolated value noise, in 0..1, with one lattice cell per unit. */
    float value (float x, float y) const noexcept;

    /** Sum of octaves of value noise (each twice the frequency, half the weight), in 0..1. */
    float fractal (float x, float y, int octaves) const noexcept;

    /** A hash of one pixel in -1..1, for fine grain. */
    float grain (int x, int y) const noexcept;

private:
    uint32_t seed;
};
