#pragma once

#include "dsp/TptFilter.h"

#include <cstddef>

// Several independent TptFilters laid out side by side, so one sample of all of them runs as
// vector arithmetic. Each lane performs exactly the operations of TptFilter::processSample, in
// the same order and precision, so its results are bit for bit those of the scalar filter.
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

    template <int N>
    void step (const double* __restrict x, float* __restrict y) noexcept
    {
        static_assert (N <= static_cast<int> (Capacity));
        double* __restrict s1 = ic1;
        double* __restrict s2 = ic2;

        for (int k = 0; k < N; ++k)
        {
            const double d = x[k] - s2[k];
            const double bandRaw = a1[k] * s1[k] + a2[k] * d;
            const double lowRaw = s2[k] + a2[k] * s1[k] + a3[k] * d;
            const double newIc1 = 2.0 * bandRaw - s1[k];
            const double newIc2 = 2.0 * lowRaw - s2[k];
            const double band = TptFilter::flush (bandRaw);
            const double low = TptFilter::flush (lowRaw);
            s1[k] = TptFilter::flush (newIc1);
            s2[k] = TptFilter::flush (newIc2);
            y[k] = static_cast<float> (m0[k] * x[k] + m1[k] * band + m2[k] * low);
        }
    }
};
