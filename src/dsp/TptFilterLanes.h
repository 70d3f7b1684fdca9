#pragma once

#include "dsp/TptFilter.h"

#include <cstddef>
#include <cstring>

// Several independent TptFilters laid out side by side, so one sample of all of them runs as
// vector arithmetic. Each lane performs exactly the operations of TptFilter::processSample, in
// the same order and precision (element-wise vector arithmetic rounds each element exactly as the
// scalar operation would), so its results are bit for bit those of the scalar filter.
// Vectors of Width doubles and Width floats; conversions between them round element by element
// exactly as the scalar casts do.
template <int Width> struct LaneVectors;

template <typename DoublesType, typename FloatsType>
struct LaneVectorsOf
{
    using Doubles = DoublesType;
    using Floats = FloatsType;

    [[gnu::always_inline]] static inline void loadFloats (Doubles& v, const float* p) noexcept
    {
        Floats f;
        std::memcpy (&f, p, sizeof (f));
        v = __builtin_convertvector (f, Doubles);
    }

    [[gnu::always_inline]] static inline void storeFloats (float* p, const Doubles& v) noexcept
    {
        const Floats f = __builtin_convertvector (v, Floats);
        std::memcpy (p, &f, sizeof (f));
    }
};

typedef double LaneDoubles2 __attribute__ ((vector_size (16)));
typedef float LaneFloats2 __attribute__ ((vector_size (8)));
typedef double LaneDoubles4 __attribute__ ((vector_size (32)));
typedef float LaneFloats4 __attribute__ ((vector_size (16)));

template <> struct LaneVectors<2> : LaneVectorsOf<LaneDoubles2, LaneFloats2> {};
template <> struct LaneVectors<4> : LaneVectorsOf<LaneDoubles4, LaneFloats4> {};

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

    // A silent lane with zero coefficients, for the padding of a vector that has no filter.
    void clear (int lane) noexcept
    {
        ic1[lane] = ic2[lane] = 0.0;
        a1[lane] = a2[lane] = a3[lane] = 0.0;
        m0[lane] = m1[lane] = m2[lane] = 0.0;
    }

    // Hands the states back; coefficients never change while they are in the lanes.
    void storeState (int lane, TptFilter& f) const noexcept
    {
        f.ic1eq = ic1[lane];
        f.ic2eq = ic2[lane];
    }

    // The states of lanes 0..N-1 as vectors of Width lanes, for a run of steps: held in locals,
    // they stay in registers from one sample to the next instead of going through memory.
    template <int N, int Width>
    struct States
    {
        static constexpr int groups = (N + Width - 1) / Width;
        typename LaneVectors<Width>::Doubles ic1[static_cast<std::size_t> (groups)], ic2[static_cast<std::size_t> (groups)];
    };

    template <int N, int Width>
    [[gnu::always_inline]] inline States<N, Width> loadStates() const noexcept
    {
        States<N, Width> states;
        for (int g = 0; g < States<N, Width>::groups; ++g)
        {
            load (states.ic1[g], ic1 + Width * g);
            load (states.ic2[g], ic2 + Width * g);
        }
        return states;
    }

    template <int N, int Width>
    [[gnu::always_inline]] inline void storeStates (const States<N, Width>& states) noexcept
    {
        for (int g = 0; g < States<N, Width>::groups; ++g)
        {
            store (ic1 + Width * g, states.ic1[g]);
            store (ic2 + Width * g, states.ic2[g]);
        }
    }

    // Steps lanes 0..N-1, Width at a time (2 or 4): group g of the inputs feeds lanes
    // Width*g onwards, and y receives N outputs rounded up to a whole vector. The inputs come in
    // registers, the outputs leave as whole vectors. Always inlined, so a caller compiled for
    // wider vectors gets wide code.
    template <int N, int Width>
    [[gnu::always_inline]] inline void step (States<N, Width>& states, const typename LaneVectors<Width>::Doubles (&in)[static_cast<std::size_t> ((N + Width - 1) / Width)],
                                             float* __restrict y) const noexcept
    {
        using Vector = typename LaneVectors<Width>::Doubles;
        constexpr int groups = (N + Width - 1) / Width;
        static_assert (Width * groups <= static_cast<int> (Capacity));

        Vector c;
        for (int w = 0; w < Width; ++w)
            c[w] = TptFilter::flushConstant;

        for (int g = 0; g < groups; ++g)
        {
            const int k = Width * g;
            const Vector s1 = states.ic1[g], s2 = states.ic2[g];
            Vector g1, g2, g3, h0, h1, h2;
            load (g1, a1 + k); load (g2, a2 + k); load (g3, a3 + k);
            load (h0, m0 + k); load (h1, m1 + k); load (h2, m2 + k);

            const Vector d = in[g] - s2;
            const Vector bandRaw = g1 * s1 + g2 * d;
            const Vector lowRaw = s2 + g2 * s1 + g3 * d;
            const Vector newIc1 = 2.0 * bandRaw - s1;
            const Vector newIc2 = 2.0 * lowRaw - s2;
            const Vector band = (bandRaw + c) + (-c);
            const Vector low = (lowRaw + c) + (-c);
            states.ic1[g] = (newIc1 + c) + (-c);
            states.ic2[g] = (newIc2 + c) + (-c);

            const Vector out = h0 * in[g] + h1 * band + h2 * low;
            LaneVectors<Width>::storeFloats (y + k, out);
        }
    }

private:
    // By reference: a wide vector passed by value would depend on the caller's instruction set.
    template <typename Vector>
    [[gnu::always_inline]] static inline void load (Vector& v, const double* p) noexcept { std::memcpy (&v, p, sizeof (v)); }

    template <typename Vector>
    [[gnu::always_inline]] static inline void store (double* p, const Vector& v) noexcept { std::memcpy (p, &v, sizeof (v)); }
};
