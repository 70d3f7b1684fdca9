// The body of one vector form of ShaperMath's functions. ShaperMath.cpp includes this file once
// per instruction set, inside a region compiled for that set, after defining
//   LUSTRINE_FORM_NAMESPACE  the namespace to put this form in,
//   LUSTRINE_FORM_WIDTH      floats per vector (16 for AVX-512, 8 for AVX2, 4 for SSE2),
//   LUSTRINE_FORM_FUSED      1 where the C library's powf runs its fused multiply-add variant.
// It has no include guard on purpose, and undefines the three at its end.
//
// Each function repeats, lane by lane, the operations of the C library routine it stands for, in
// the same order and precision, so every lane rounds exactly as the library does; where the
// library branches, the branches are computed (rare ones only when a lane needs them) and each
// lane takes its own. Element-wise vector
// arithmetic rounds like the scalar instruction, conversions round like the scalar casts, and the
// fused multiply-adds are explicit (the project compiles with -ffp-contract=off).
//
// tanhf and its expm1f are the GNU C library's float versions of fdlibm's (sysdeps/ieee754/flt-32
// s_tanhf.c and s_expm1f.c), whose constants below come from fdlibm:
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunPro, a Sun Microsystems, Inc. business. Permission to use, copy, modify, and
//   distribute this software is freely granted, provided that this notice is preserved.
// powf is Arm's (optimized-routines math/powf.c, used by the GNU C library since 2.27); its
// tables and polynomials below are the published constants of optimized-routines
// math/powf_log2_data.c and math/exp2f_data.c, Copyright (c) 2017-2018 Arm Limited,
// licensed MIT OR Apache-2.0 WITH LLVM-exception.

namespace LUSTRINE_FORM_NAMESPACE
{
constexpr int width = LUSTRINE_FORM_WIDTH;
constexpr int half = width / 2;

typedef float Floats __attribute__ ((vector_size (4 * width)));
typedef int32_t Ints __attribute__ ((vector_size (4 * width)));
typedef uint32_t Bits __attribute__ ((vector_size (4 * width)));
typedef float HalfFloats __attribute__ ((vector_size (4 * half)));
typedef int32_t HalfInts __attribute__ ((vector_size (4 * half)));
typedef double Doubles __attribute__ ((vector_size (8 * half)));
typedef int64_t Longs __attribute__ ((vector_size (8 * half)));

template <typename Vector, typename Scalar>
[[gnu::always_inline]] inline Vector splat (Scalar s) noexcept
{
    Vector v;
    for (int i = 0; i < static_cast<int> (sizeof (Vector) / sizeof (Scalar)); ++i)
        v[i] = s;
    return v;
}

// The same bits seen as another type of the same size.
template <typename To, typename From>
[[gnu::always_inline]] inline To bitsAs (const From& from) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    To to;
    std::memcpy (&to, &from, sizeof (to));
    return to;
}

[[gnu::always_inline]] inline Floats asFloats (Bits b) noexcept { return bitsAs<Floats> (b); }
[[gnu::always_inline]] inline Bits asBits (Floats f) noexcept { return bitsAs<Bits> (f); }
[[gnu::always_inline]] inline Ints signBitSet (Floats f) noexcept { return bitsAs<Ints> (f) < 0; }

// True if any lane of a comparison's mask is set.
[[gnu::always_inline]] inline bool anyLane (Ints mask) noexcept
{
#if LUSTRINE_FORM_WIDTH == 16
    const __m512i bits = bitsAs<__m512i> (mask);
    return _mm512_test_epi32_mask (bits, bits) != 0;
#elif LUSTRINE_FORM_WIDTH == 8
    return _mm256_movemask_ps (bitsAs<__m256> (mask)) != 0;
#else
    return _mm_movemask_ps (bitsAs<__m128> (mask)) != 0;
#endif
}

// The low (which = 0) or the high half of a vector's lanes, and two halves joined, in registers.
template <int Offset, typename Full, int... Lane>
[[gnu::always_inline]] inline auto lanesOf (const Full& v, std::integer_sequence<int, Lane...>) noexcept
{
    return __builtin_shufflevector (v, v, (Offset + Lane)...);
}

template <typename Half, typename Full>
[[gnu::always_inline]] inline Half halfOf (const Full& v, int which) noexcept
{
    return which == 0 ? lanesOf<0> (v, std::make_integer_sequence<int, half> {}) : lanesOf<half> (v, std::make_integer_sequence<int, half> {});
}

template <typename Half, int... Lane>
[[gnu::always_inline]] inline auto joinLanes (const Half& low, const Half& high, std::integer_sequence<int, Lane...>) noexcept
{
    return __builtin_shufflevector (low, high, Lane...);
}

[[gnu::always_inline]] inline Floats joinHalves (HalfFloats low, HalfFloats high) noexcept
{
    return joinLanes (low, high, std::make_integer_sequence<int, width> {});
}

[[gnu::always_inline]] inline Doubles multiplyAdd (Doubles a, Doubles b, Doubles c) noexcept
{
#if LUSTRINE_FORM_FUSED && LUSTRINE_FORM_WIDTH == 16
    return bitsAs<Doubles> (_mm512_fmadd_pd (bitsAs<__m512d> (a), bitsAs<__m512d> (b), bitsAs<__m512d> (c)));
#elif LUSTRINE_FORM_FUSED
    return bitsAs<Doubles> (_mm256_fmadd_pd (bitsAs<__m256d> (a), bitsAs<__m256d> (b), bitsAs<__m256d> (c)));
#else
    return a * b + c;
#endif
}

//==============================================================================
// expm1f for the arguments tanhf gives it: finite, not below -2 and below 44. (expm1f's own
// early returns, for NaN, infinities, overflow and arguments below -27 ln 2, are not reached.)
[[gnu::always_inline]] inline Floats expm1Form (Floats x) noexcept
{
    const float ln2Hi = 0x1.62e300p-1f, ln2Lo = 0x1.2fefa2p-17f, invLn2 = 0x1.715476p+0f;
    const float q1 = -0x1.111112p-5f, q2 = 0x1.a01a02p-10f, q3 = -0x1.4ce19ap-14f, q4 = 0x1.0cfca8p-18f,
                q5 = -0x1.afdb76p-23f;

    const Bits hx = asBits (x) & 0x7fffffffu;
    const Ints negative = signBitSet (x);

    // Argument reduction: x = k ln2 + (xr + c).
    const Ints reduced = hx > 0x3eb17218u;
    const Ints nearLn2 = hx < 0x3f851592u;
    const Ints rounded = __builtin_convertvector (invLn2 * x + (negative ? splat<Floats> (-0.5f) : splat<Floats> (0.5f)), Ints);
    Ints k = nearLn2 ? (negative ? splat<Ints> (-1) : splat<Ints> (1)) : rounded;
    k = reduced ? k : splat<Ints> (0);
    const Floats t = __builtin_convertvector (k, Floats);
    const Floats hi = x - t * ln2Hi;
    const Floats lo = t * ln2Lo;
    const Floats xReduced = hi - lo;
    const Floats c = (hi - xReduced) - lo;
    const Floats xr = reduced ? xReduced : x;

    const Floats hfx = 0.5f * xr;
    const Floats hxs = xr * hfx;
    const Floats r1 = 1.0f + hxs * (q1 + hxs * (q2 + hxs * (q3 + hxs * (q4 + hxs * q5))));
    const Floats t3 = 3.0f - r1 * hfx;
    Floats e = hxs * ((r1 - t3) / (6.0f - xr * t3));

    const Floats withoutReduction = xr - (xr * e - hxs);

    e = xr * (e - c) - c;
    e = e - hxs;

    const Bits kInExponent = bitsAs<Bits> (k) << 23;
    const auto scaleByTwoToK = [kInExponent] (Floats v) { return asFloats (asBits (v) + kInExponent); };

    // k <= -2 or k > 56, then k from 2 to 56 (only from tanhf's arguments of 2 and up, so only
    // computed when a lane has one), k = -1 and k = 0. (k = 1 needs an argument between ln2 / 2
    // and 3 ln2 / 2, which tanhf never gives.)
    Floats y = scaleByTwoToK (1.0f - (e - xr)) - 1.0f;
    const Ints middle = (k >= 2) & (k <= 56);
    if (anyLane (middle))
    {
        const Floats twoToMinusK = asFloats (bitsAs<Bits> (splat<Ints> (0x7f) - k) << 23);
        const Floats kBelow23 = scaleByTwoToK ((1.0f - twoToMinusK) - (e - xr));
        const Floats kFrom23 = scaleByTwoToK ((xr - (e + twoToMinusK)) + 1.0f);
        y = middle ? (k < 23 ? kBelow23 : kFrom23) : y;
    }
    y = k == -1 ? 0.5f * (xr - e) - 0.5f : y;
    y = k == 0 ? withoutReduction : y;
    return hx < 0x33000000u ? x : y;
}

[[gnu::always_inline]] inline Floats tanhForm (Floats x) noexcept
{
    const Bits ix = asBits (x) & 0x7fffffffu;
    const Floats magnitude = asFloats (ix);
    const Ints negative = signBitSet (x);

    // |x| >= 1 takes expm1 (2|x|), smaller magnitudes expm1 (-2|x|); lanes that expm1 does not
    // serve get a harmless argument.
    const Ints atLeastOne = ix >= 0x3f800000u;
    const Ints usesExpm1 = (ix >= 0x24000000u) & (ix < 0x41b00000u);
    const Floats argument = atLeastOne ? 2.0f * magnitude : -2.0f * magnitude;
    const Floats t = expm1Form (usesExpm1 ? argument : splat<Floats> (0.0f));

    // 1 - 2 / (t + 2) from |x| = 1 up, -t / (t + 2) below: one division serves both.
    const Floats quotient = (atLeastOne ? splat<Floats> (2.0f) : -t) / (t + 2.0f);
    Floats z = atLeastOne ? 1.0f - quotient : quotient;
    z = ix >= 0x41b00000u ? splat<Floats> (1.0f - 1.0e-30f) : z;
    z = negative ? -z : z;

    z = ix < 0x24000000u ? x * (1.0f + x) : z;

    // Infinities and NaNs are rare enough to be worth a branch around their division.
    const Ints infinityOrNaN = ix >= 0x7f800000u;
    if (! anyLane (infinityOrNaN))
        return z;
    const Floats reciprocal = 1.0f / x;
    return infinityOrNaN ? (negative ? reciprocal - 1.0f : reciprocal + 1.0f) : z;
}

//==============================================================================
struct PowerTables
{
    static constexpr uint32_t intervalOffset = 0x3f330000;
    static constexpr double shift = 0x1.8p+52 / 32;

    // log2 (x) = log2 (c) + log1p (z / c - 1) / ln 2 on 16 subintervals: 1 / c and log2 (c) as
    // the bits of the doubles (in hexadecimal floating point: invc 0x1.661ec79f8f3bep+0, ...,
    // 0x1.767dcf5534862p-1 and logc -0x1.efec65b963019p-2, ..., 0x1.ce0a44eb17bccp-2).
    static constexpr uint64_t invc[16] = {
        0x3ff661ec79f8f3be, 0x3ff571ed4aaf883d, 0x3ff49539f0f010b0, 0x3ff3c995b0b80385,
        0x3ff30d190c8864a5, 0x3ff25e227b0b8ea0, 0x3ff1bb4a4a1a343f, 0x3ff12358f08ae5ba,
        0x3ff0953f419900a7, 0x3ff0000000000000, 0x3fee608cfd9a47ac, 0x3feca4b31f026aa0,
        0x3feb2036576afce6, 0x3fe9c2d163a1aa2d, 0x3fe886e6037841ed, 0x3fe767dcf5534862,
    };
    static constexpr uint64_t logc[16] = {
        0xbfdefec65b963019, 0xbfdb0b6832d4fca4, 0xbfd7418b0a1fb77b, 0xbfd39de91a6dcf7b,
        0xbfd01d9bf3f2b631, 0xbfc97c1d1b3b7af0, 0xbfc2f9e393af3c9f, 0xbfb960cbbf788d5c,
        0xbfaa6f9db6475fce, 0x0000000000000000, 0x3fb338ca9f24f53d, 0x3fc476a9543891ba,
        0x3fce840b4ac4e4d2, 0x3fd40645f0c6651c, 0x3fd88e9c2c1b9ff8, 0x3fdce0a44eb17bcc,
    };
    static constexpr double logPoly[5] = {
        0x1.27616c9496e0bp-2, -0x1.71969a075c67ap-2, 0x1.ec70a6ca7baddp-2, -0x1.7154748bef6c8p-1, 0x1.71547652ab82bp0,
    };

    // 2^(i/32) as bits, less i << 47, so that adding k << 47 gives 2^(k/32) for the k of the table.
    static constexpr uint64_t exp2Table[32] = {
        0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
        0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
        0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
        0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
        0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
        0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
        0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
        0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
    };
    static constexpr double exp2Poly[3] = { 0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1 };
};

// The low or the high 32 bits of each entry of a table of 64-bit values, for lookups by permutes.
template <std::size_t N>
struct TableWords
{
    uint32_t low[N] {}, high[N] {};

    constexpr explicit TableWords (const uint64_t (&table)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            low[i] = static_cast<uint32_t> (table[i]);
            high[i] = static_cast<uint32_t> (table[i] >> 32);
        }
    }
};

// The table entries that powf reads, for both halves of a vector: 1 / c and log2 (c) by the
// interval of x, and the 2^(j/32) bits by the low five bits of each lane of ki.
struct PowerLookUps
{
    Doubles invc[2], logc[2];
    Longs exp2[2];
};

#if LUSTRINE_FORM_WIDTH == 16
// With AVX-512 a table of 16 entries is two registers, and one two-register permute looks up
// eight lanes; 32 entries are two such lookups and a choice by index bit 4.
[[gnu::always_inline]] inline __m512i entriesOf (const uint64_t* table)
{
    return _mm512_loadu_si512 (table);
}

[[gnu::always_inline]] inline void lookUpLog (Ints interval, PowerLookUps& out)
{
    for (int h = 0; h < 2; ++h)
    {
        const __m512i index = _mm512_cvtepi32_epi64 (bitsAs<__m256i> (halfOf<HalfInts> (interval, h)));
        out.invc[h] = bitsAs<Doubles> (_mm512_permutex2var_epi64 (entriesOf (PowerTables::invc), index, entriesOf (PowerTables::invc + 8)));
        out.logc[h] = bitsAs<Doubles> (_mm512_permutex2var_epi64 (entriesOf (PowerTables::logc), index, entriesOf (PowerTables::logc + 8)));
    }
}

[[gnu::always_inline]] inline void lookUpExp2 (const Longs (&ki)[2], PowerLookUps& out)
{
    const uint64_t* table = PowerTables::exp2Table;
    for (int h = 0; h < 2; ++h)
    {
        const __m512i index = bitsAs<__m512i> (ki[h]);
        const __m512i low = _mm512_permutex2var_epi64 (entriesOf (table), index, entriesOf (table + 8));
        const __m512i high = _mm512_permutex2var_epi64 (entriesOf (table + 16), index, entriesOf (table + 24));
        const __mmask8 upper = _mm512_test_epi64_mask (index, _mm512_set1_epi64 (16));
        out.exp2[h] = bitsAs<Longs> (_mm512_mask_blend_epi64 (upper, low, high));
    }
}
#elif LUSTRINE_FORM_WIDTH == 8
// With AVX2 a table of 16 (or 32) words is two (four) registers, and one cross-lane permute per
// register looks up all eight lanes; each 64-bit entry is two such lookups, low and high words.
constexpr TableWords<16> invcWords { PowerTables::invc };
constexpr TableWords<16> logcWords { PowerTables::logc };
constexpr TableWords<32> exp2Words { PowerTables::exp2Table };

[[gnu::always_inline]] inline __m256i wordsOf (const uint32_t* table)
{
    return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (table));
}

[[gnu::always_inline]] inline __m256i pick (__m256i a, __m256i b, __m256i takeB)
{
    return _mm256_castps_si256 (_mm256_blendv_ps (_mm256_castsi256_ps (a), _mm256_castsi256_ps (b), _mm256_castsi256_ps (takeB)));
}

// Eight lanes' words of a 16-word table, by index bits 0-3.
[[gnu::always_inline]] inline __m256i lookUp16 (const uint32_t* table, __m256i index, __m256i bit3)
{
    return pick (_mm256_permutevar8x32_epi32 (wordsOf (table), index), _mm256_permutevar8x32_epi32 (wordsOf (table + 8), index), bit3);
}

// Eight lanes' words of a 32-word table, by index bits 0-4.
[[gnu::always_inline]] inline __m256i lookUp32 (const uint32_t* table, __m256i index, __m256i bit3, __m256i bit4)
{
    return pick (lookUp16 (table, index, bit3), lookUp16 (table + 16, index, bit3), bit4);
}

// The low words of lanes 0-3 and 4-7 interleaved with their high words: the 64-bit entries of
// lanes 0-3 and of lanes 4-7, when the index vector's middle quarters were swapped beforehand.
[[gnu::always_inline]] inline void joinWords (__m256i low, __m256i high, __m256i (&entries)[2])
{
    entries[0] = _mm256_unpacklo_epi32 (low, high);
    entries[1] = _mm256_unpackhi_epi32 (low, high);
}

[[gnu::always_inline]] inline void lookUpLog (Ints interval, PowerLookUps& out)
{
    const __m256i index = _mm256_permute4x64_epi64 (bitsAs<__m256i> (interval), 0xd8);
    const __m256i bit3 = _mm256_slli_epi32 (index, 28);
    __m256i entries[2];
    joinWords (lookUp16 (invcWords.low, index, bit3), lookUp16 (invcWords.high, index, bit3), entries);
    out.invc[0] = bitsAs<Doubles> (entries[0]);
    out.invc[1] = bitsAs<Doubles> (entries[1]);
    joinWords (lookUp16 (logcWords.low, index, bit3), lookUp16 (logcWords.high, index, bit3), entries);
    out.logc[0] = bitsAs<Doubles> (entries[0]);
    out.logc[1] = bitsAs<Doubles> (entries[1]);
}

[[gnu::always_inline]] inline void lookUpExp2 (const Longs (&ki)[2], PowerLookUps& out)
{
    // The low words of both halves' ki, in the order that joinWords undoes.
    const __m256i index = _mm256_castps_si256 (_mm256_shuffle_ps (bitsAs<__m256> (ki[0]), bitsAs<__m256> (ki[1]), 0x88));
    const __m256i bit3 = _mm256_slli_epi32 (index, 28);
    const __m256i bit4 = _mm256_slli_epi32 (index, 27);
    __m256i entries[2];
    joinWords (lookUp32 (exp2Words.low, index, bit3, bit4), lookUp32 (exp2Words.high, index, bit3, bit4), entries);
    out.exp2[0] = bitsAs<Longs> (entries[0]);
    out.exp2[1] = bitsAs<Longs> (entries[1]);
}
#else
template <std::size_t N, typename Index>
[[gnu::always_inline]] inline Longs lookUp (const uint64_t (&table)[N], Index index) noexcept
{
    Longs v;
    for (int i = 0; i < half; ++i)
        v[i] = static_cast<int64_t> (table[static_cast<std::size_t> (index[i]) % N]);
    return v;
}

[[gnu::always_inline]] inline void lookUpLog (Ints interval, PowerLookUps& out)
{
    for (int h = 0; h < 2; ++h)
    {
        const HalfInts index = halfOf<HalfInts> (interval, h);
        out.invc[h] = bitsAs<Doubles> (lookUp (PowerTables::invc, index));
        out.logc[h] = bitsAs<Doubles> (lookUp (PowerTables::logc, index));
    }
}

[[gnu::always_inline]] inline void lookUpExp2 (const Longs (&ki)[2], PowerLookUps& out)
{
    for (int h = 0; h < 2; ++h)
        out.exp2[h] = lookUp (PowerTables::exp2Table, ki[h]);
}
#endif

// powf (x, exponent) for a positive, finite exponent that is not an integer. The double
// precision part runs on the two halves of the vector side by side.
[[gnu::always_inline]] inline Floats powerForm (Floats x, double exponent) noexcept
{
    using T = PowerTables;
    Bits ix = asBits (x);
    const Ints zeroInfinityOrNaN = 2u * ix - 1u >= 2u * 0x7f800000u - 1u;
    const Ints negative = signBitSet (x);

    // Subnormals are normalised so that their exponent becomes negative.
    const Bits normalised = (asBits (x * 0x1p23f) & 0x7fffffffu) - (23u << 23);
    ix = ix < 0x00800000u ? normalised : ix;

    // x = 2^k z, with z in the table's interval around its c.
    const Bits tmp = ix - T::intervalOffset;
    const Ints interval = bitsAs<Ints> ((tmp >> 19) & 15u);
    const Bits top = tmp & 0xff800000u;
    const Floats zf = asFloats (ix - top);
    const Ints k = bitsAs<Ints> (top) >> 23;

    PowerLookUps table;
    lookUpLog (interval, table);

    // log2 (x), with the same pipelined polynomial as the library.
    const Doubles one = splat<Doubles> (1.0);
    Doubles ylogx[2], kd[2];
    Longs ki[2];
    for (int h = 0; h < 2; ++h)
    {
        const Doubles z = __builtin_convertvector (halfOf<HalfFloats> (zf, h), Doubles);
        const Doubles r = multiplyAdd (z, table.invc[h], -one);
        const Doubles y0 = table.logc[h] + __builtin_convertvector (halfOf<HalfInts> (k, h), Doubles);
        const Doubles r2 = r * r;
        Doubles y = multiplyAdd (splat<Doubles> (T::logPoly[0]), r, splat<Doubles> (T::logPoly[1]));
        const Doubles p = multiplyAdd (splat<Doubles> (T::logPoly[2]), r, splat<Doubles> (T::logPoly[3]));
        const Doubles r4 = r2 * r2;
        Doubles q = multiplyAdd (splat<Doubles> (T::logPoly[4]), r, y0);
        q = multiplyAdd (p, r2, q);
        y = multiplyAdd (y, r4, q);
        ylogx[h] = exponent * y;

        kd[h] = ylogx[h] + T::shift;
        ki[h] = bitsAs<Longs> (kd[h]);
        kd[h] = kd[h] - T::shift;
    }

    lookUpExp2 (ki, table);

    // 2^ylogx = 2^(k/32) 2^r.
    HalfFloats halves[2];
    for (int h = 0; h < 2; ++h)
    {
        const Doubles rr = ylogx[h] - kd[h];
        const Doubles s = bitsAs<Doubles> (table.exp2[h] + (ki[h] << 47));
        const Doubles zz = multiplyAdd (splat<Doubles> (T::exp2Poly[0]), rr, splat<Doubles> (T::exp2Poly[1]));
        const Doubles rr2 = rr * rr;
        Doubles result = multiplyAdd (splat<Doubles> (T::exp2Poly[2]), rr, one);
        result = multiplyAdd (zz, rr2, result);
        result = result * s;

        // The library's overflow and underflow returns (their rounding-mode test passes in the
        // default mode): infinity above, zero at -150 and below, the least subnormal just above.
        result = ylogx[h] > 0x1.fffffffd1d571p+6 ? splat<Doubles> (__builtin_inf()) : result;
        result = ylogx[h] < -149.0 ? splat<Doubles> (0x1p-149) : result;
        result = ylogx[h] <= -150.0 ? splat<Doubles> (0.0) : result;
        halves[h] = __builtin_convertvector (result, HalfFloats);
    }

    Floats result = joinHalves (halves[0], halves[1]);

    // Zero, infinity and NaN give x * x; other negative x have no real power: the invalid
    // operation's default NaN.
    result = negative ? asFloats (splat<Bits> (0xffc00000u)) : result;
    return zeroInfinityOrNaN ? x * x : result;
}

//==============================================================================
// Runs a form over a block, whole vectors first, then the rest through a padded vector.
template <typename Form>
[[gnu::always_inline]] inline void runBlock (const float* in, float* out, int n, Form&& form) noexcept
{
    int i = 0;
    for (; i + width <= n; i += width)
    {
        Floats v;
        std::memcpy (&v, in + i, sizeof (v));
        v = form (v);
        std::memcpy (out + i, &v, sizeof (v));
    }

    if (i < n)
    {
        float padded[width];
        for (int j = 0; j < width; ++j)
            padded[j] = i + j < n ? in[i + j] : 1.0f;
        Floats v;
        std::memcpy (&v, padded, sizeof (v));
        v = form (v);
        std::memcpy (padded, &v, sizeof (v));
        for (int j = 0; i + j < n; ++j)
            out[i + j] = padded[j];
    }
}

// The forms as function objects (a lambda's conversion to a function pointer would be compiled
// outside this instruction set's region).
struct TanhForm
{
    [[gnu::always_inline]] Floats operator() (Floats v) const noexcept { return tanhForm (v); }
};

struct InnerPowerForm
{
    [[gnu::always_inline]] Floats operator() (Floats v) const noexcept { return powerForm (v, static_cast<double> (ShaperMath::innerExponent)); }
};

struct OuterPowerForm
{
    [[gnu::always_inline]] Floats operator() (Floats v) const noexcept { return powerForm (v, static_cast<double> (ShaperMath::outerExponent)); }
};

struct MagnitudePowerForm
{
    [[gnu::always_inline]] Floats operator() (Floats v) const noexcept
    {
        return powerForm (asFloats (asBits (v) & 0x7fffffffu), static_cast<double> (ShaperMath::innerExponent));
    }
};

struct OuterOfOnePlusForm
{
    [[gnu::always_inline]] Floats operator() (Floats v) const noexcept
    {
        return powerForm (1.0f + v, static_cast<double> (ShaperMath::outerExponent));
    }
};

void tanhBlock (const float* in, float* out, int n) noexcept { runBlock (in, out, n, TanhForm {}); }
void innerPowerBlock (const float* in, float* out, int n) noexcept { runBlock (in, out, n, InnerPowerForm {}); }
void outerPowerBlock (const float* in, float* out, int n) noexcept { runBlock (in, out, n, OuterPowerForm {}); }
// The two powers and the division as passes of their own over pieces of the block: each pass's
// vectors are independent of each other, so their long dependency chains overlap.
void negativeShapeBlock (const float* in, float* out, int n) noexcept
{
    constexpr int piece = 64;
    alignas (32) float power[piece];
    for (int start = 0; start < n; start += piece)
    {
        const int count = n - start < piece ? n - start : piece;
        runBlock (in + start, power, count, MagnitudePowerForm {});
        runBlock (power, power, count, OuterOfOnePlusForm {});
        for (int i = 0; i < count; ++i)
            out[start + i] = in[start + i] / power[i];
    }
}

//==============================================================================
// Packs a block's positive values and its other values (negative, or NaN) into two lists, and
// puts the lists' results back in place, zeros passing through unchanged.
#if LUSTRINE_FORM_WIDTH == 16
struct SignPacker
{
    // The lanes of a step of 16 that lie inside the block.
    static __mmask16 inside (int remaining) noexcept
    {
        return remaining >= 16 ? static_cast<__mmask16> (0xffff) : static_cast<__mmask16> ((1u << remaining) - 1u);
    }

    static void pack (const float* in, int n, float* positive, int& numPositive, float* other, int& numOther) noexcept
    {
        for (int i = 0; i < n; i += 16)
        {
            const __mmask16 valid = inside (n - i);
            const __m512 y = _mm512_maskz_loadu_ps (valid, in + i);
            const __mmask16 isPositive = _mm512_mask_cmp_ps_mask (valid, y, _mm512_setzero_ps(), _CMP_GT_OQ);
            const __mmask16 isOther = _mm512_mask_cmp_ps_mask (valid, y, _mm512_setzero_ps(), _CMP_NEQ_UQ) & ~isPositive;
            _mm512_storeu_ps (positive + numPositive, _mm512_maskz_compress_ps (isPositive, y));
            _mm512_storeu_ps (other + numOther, _mm512_maskz_compress_ps (isOther, y));
            numPositive += __builtin_popcount (isPositive);
            numOther += __builtin_popcount (isOther);
        }
    }

    static void unpack (const float* in, int n, const float* positive, const float* other, float* out) noexcept
    {
        int p = 0, o = 0;
        for (int i = 0; i < n; i += 16)
        {
            const __mmask16 valid = inside (n - i);
            const __m512 y = _mm512_maskz_loadu_ps (valid, in + i);
            const __mmask16 isPositive = _mm512_mask_cmp_ps_mask (valid, y, _mm512_setzero_ps(), _CMP_GT_OQ);
            const __mmask16 isOther = _mm512_mask_cmp_ps_mask (valid, y, _mm512_setzero_ps(), _CMP_NEQ_UQ) & ~isPositive;
            __m512 result = _mm512_mask_expand_ps (y, isPositive, _mm512_loadu_ps (positive + p));
            result = _mm512_mask_expand_ps (result, isOther, _mm512_loadu_ps (other + o));
            _mm512_mask_storeu_ps (out + i, valid, result);
            p += __builtin_popcount (isPositive);
            o += __builtin_popcount (isOther);
        }
    }
};
#elif LUSTRINE_FORM_WIDTH == 8
// Four lanes at a time with byte shuffles: for each 4-bit lane mask, the shuffle that moves the
// chosen lanes to the front (packing) and the one that moves them back (unpacking).
struct SignShuffles
{
    alignas (16) uint8_t pack[16][16] {};
    alignas (16) uint8_t unpack[16][16] {};
    uint8_t count[16] {};

    constexpr SignShuffles()
    {
        for (int mask = 0; mask < 16; ++mask)
        {
            int packed = 0;
            for (int lane = 0; lane < 4; ++lane)
            {
                const bool chosen = (mask & (1 << lane)) != 0;
                for (int byte = 0; byte < 4; ++byte)
                {
                    unpack[mask][4 * lane + byte] = chosen ? static_cast<uint8_t> (4 * packed + byte) : 0x80;
                    if (chosen)
                        pack[mask][4 * packed + byte] = static_cast<uint8_t> (4 * lane + byte);
                }
                packed += chosen ? 1 : 0;
            }
            for (int byte = 4 * packed; byte < 16; ++byte)
                pack[mask][byte] = 0x80;
            count[mask] = static_cast<uint8_t> (packed);
        }
    }
};

constexpr SignShuffles signShuffles;

struct SignPacker
{
    static __m128i control (const uint8_t (&table)[16][16], int mask) noexcept
    {
        return _mm_load_si128 (reinterpret_cast<const __m128i*> (table[mask]));
    }

    static void pack (const float* in, int n, float* positive, int& numPositive, float* other, int& numOther) noexcept
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const __m128 y = _mm_loadu_ps (in + i);
            const int isPositive = _mm_movemask_ps (_mm_cmpgt_ps (y, _mm_setzero_ps()));
            const int isOther = _mm_movemask_ps (_mm_cmpneq_ps (y, _mm_setzero_ps())) & ~isPositive;
            const __m128i bits = _mm_castps_si128 (y);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (positive + numPositive), _mm_shuffle_epi8 (bits, control (signShuffles.pack, isPositive)));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (other + numOther), _mm_shuffle_epi8 (bits, control (signShuffles.pack, isOther)));
            numPositive += signShuffles.count[isPositive];
            numOther += signShuffles.count[isOther];
        }
        ScalarSignPacker::pack (in + i, n - i, positive, numPositive, other, numOther);
    }

    static void unpack (const float* in, int n, const float* positive, const float* other, float* out) noexcept
    {
        int p = 0, o = 0, i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const __m128 y = _mm_loadu_ps (in + i);
            const __m128 positiveLanes = _mm_cmpgt_ps (y, _mm_setzero_ps());
            const __m128 otherLanes = _mm_andnot_ps (positiveLanes, _mm_cmpneq_ps (y, _mm_setzero_ps()));
            const int isPositive = _mm_movemask_ps (positiveLanes), isOther = _mm_movemask_ps (otherLanes);
            const __m128 fromPositive = _mm_castsi128_ps (_mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (positive + p)),
                                                                            control (signShuffles.unpack, isPositive)));
            const __m128 fromOther = _mm_castsi128_ps (_mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (other + o)),
                                                                         control (signShuffles.unpack, isOther)));
            _mm_storeu_ps (out + i, _mm_blendv_ps (_mm_blendv_ps (y, fromPositive, positiveLanes), fromOther, otherLanes));
            p += signShuffles.count[isPositive];
            o += signShuffles.count[isOther];
        }
        ScalarSignPacker::unpack (in + i, n - i, positive + p, other + o, out + i);
    }
};
#else
using SignPacker = ScalarSignPacker;
#endif

// shape (y) for every value of a block: tanhf above zero, y / powf (1 + powf (|y|, n), p) below
// (and for NaN), zeros as they are. Each function runs over a packed list of its own.
void shapeBlock (const float* in, float* out, int n) noexcept
{
    constexpr int piece = 256;
    alignas (64) float positive[piece + 16], other[piece + 16];
    for (int start = 0; start < n; start += piece)
    {
        const int count = n - start < piece ? n - start : piece;
        int numPositive = 0, numOther = 0;
        SignPacker::pack (in + start, count, positive, numPositive, other, numOther);
        tanhBlock (positive, positive, numPositive);
        negativeShapeBlock (other, other, numOther);
        SignPacker::unpack (in + start, count, positive, other, out + start);
    }
}
} // namespace LUSTRINE_FORM_NAMESPACE

#undef LUSTRINE_FORM_NAMESPACE
#undef LUSTRINE_FORM_WIDTH
#undef LUSTRINE_FORM_FUSED
