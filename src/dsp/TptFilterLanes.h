#pragma once

#include "dsp/TptFilter.h"

#include <cstddef>
#include <cstring>

// Several independent TptFilters laid out side by side, so one sample of all of them runs as
// vector arithmetic. Each lane performs exactly the operations of TptFilter::processSample, in
// the same order and precision (element-wise vector arithmetic rounds each element exactly as the
// scalar operation would), so its results are bit for bit those of the scalar filter.
template <std::size_t Capacity>
struct alignas (32) TptFilterLanes
{
    double ic1[Capacity] {}, ic2[Capacity] {};
    double a1[Capacity] {}, a2[Capacity] {}, a3[Capacity] {};
    double m0[Capacity] {}, m1[Capacity] {}, m2[Capacity] {};

    void load (int lane, const TptFilter& f) noexcept
    {
        ic1[lane] = f.ic1eq; ic2[lane] = f.ic2eq;
        a1[lane] = f.a1; a2[lane] = f.a2; a3[lane] = f.a3;
        m0[lane] = f.m0; m1[lane] = f.m1; m2[lane] = f.m2;
    }

    // Hands the states back; coefficients never change while they are in the lanes.
    void storeState (int lane, TptFilter& f) const noexcept
    {
        f.ic1eq = ic1[lane];
        f.ic2eq = ic2[lane];
    }

    // Steps lanes 0..N-1 (rounded up to a whole pair: x and y need room for it), two at a time.
    template <int N>
    void step (const double* __restrict x, float* __restrict y) noexcept
    {
        static_assert (N <= static_cast<int> (Capacity));
        constexpr int pairs = (N + 1) / 2;
        static_assert (2 * pairs <= static_cast<int> (Capacity));
        const Pair c = { TptFilter::flushConstant, TptFilter::flushConstant };

        for (int p = 0; p < pairs; ++p)
        {
            const int k = 2 * p;
            const Pair in = loadPair (x + k), s1 = loadPair (ic1 + k), s2 = loadPair (ic2 + k);
            const Pair g1 = loadPair (a1 + k), g2 = loadPair (a2 + k), g3 = loadPair (a3 + k);

            const Pair d = in - s2;
            const Pair bandRaw = g1 * s1 + g2 * d;
            const Pair lowRaw = s2 + g2 * s1 + g3 * d;
            const Pair newIc1 = 2.0 * bandRaw - s1;
            const Pair newIc2 = 2.0 * lowRaw - s2;
            const Pair band = (bandRaw + c) + (-c);
            const Pair low = (lowRaw + c) + (-c);
            storePair (ic1 + k, (newIc1 + c) + (-c));
            storePair (ic2 + k, (newIc2 + c) + (-c));

            const Pair out = loadPair (m0 + k) * in + loadPair (m1 + k) * band + loadPair (m2 + k) * low;
            y[k] = static_cast<float> (out[0]);
            y[k + 1] = static_cast<float> (out[1]);
        }
    }

private:
    typedef double Pair __attribute__ ((vector_size (16)));

    static Pair loadPair (const double* p) noexcept
    {
        Pair v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    static void storePair (double* p, Pair v) noexcept { std::memcpy (p, &v, sizeof (v)); }
};
