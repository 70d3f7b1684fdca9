#include "dsp/ShaperMath.h"

#include "dsp/FloatBits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>
#include <math.h>
#include <vector>

// The vector forms exist for 64-bit x86, where the C library's float routines they follow are
// known; elsewhere the library calls are the only form.
#if defined(__x86_64__)
 #define LUSTRINE_VECTOR_MATH 1
 #include <immintrin.h>
#else
 #define LUSTRINE_VECTOR_MATH 0
#endif

namespace
{
// Packs a block's positive values and its other values (negative, or NaN) into two lists, one
// value at a time without branches, and puts the lists' results back in place, zeros unchanged.
// Each list needs room for one value more than it receives.
struct ScalarSignPacker
{
    static bool isOther (float y) noexcept { return ! (y > 0.0f) && y != 0.0f; }

    static void pack (const float* in, int n, float* positive, int& numPositive, float* other, int& numOther) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float y = in[i];
            positive[numPositive] = y;
            other[numOther] = y;
            numPositive += y > 0.0f ? 1 : 0;
            numOther += isOther (y) ? 1 : 0;
        }
    }

    static void unpack (const float* in, int n, const float* positive, const float* other, float* out) noexcept
    {
        int p = 0, o = 0;
        for (int i = 0; i < n; ++i)
        {
            const float y = in[i];
            const bool fromPositive = y > 0.0f, fromOther = isOther (y);
            out[i] = fromPositive ? positive[p] : fromOther ? other[o] : y;
            p += fromPositive ? 1 : 0;
            o += fromOther ? 1 : 0;
        }
    }
};
} // namespace

#if LUSTRINE_VECTOR_MATH
 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx512f,avx512vl,avx512dq,avx512bw,avx2,fma,popcnt"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target ("avx512f,avx512vl,avx512dq,avx512bw,avx2,fma,popcnt")
 #endif
 #define LUSTRINE_FORM_NAMESPACE avx512Form
 #define LUSTRINE_FORM_WIDTH 16
 #define LUSTRINE_FORM_FUSED 1
 #include "dsp/ShaperMathForm.h"
 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif

 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2,fma,popcnt"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target ("avx2,fma,popcnt")
 #endif
 #define LUSTRINE_FORM_NAMESPACE avx2Form
 #define LUSTRINE_FORM_WIDTH 8
 #define LUSTRINE_FORM_FUSED 1
 #include "dsp/ShaperMathForm.h"
 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif

 // SSE2 is part of every 64-bit x86 processor: this form needs no region of its own.
 #define LUSTRINE_FORM_NAMESPACE sse2Form
 #define LUSTRINE_FORM_WIDTH 4
 #define LUSTRINE_FORM_FUSED 0
 #include "dsp/ShaperMathForm.h"
#endif

namespace
{
float libraryTanh (float x) { return ::tanhf (x); }
float libraryInnerPower (float x) { return ::powf (x, ShaperMath::innerExponent); }
float libraryOuterPower (float x) { return ::powf (x, ShaperMath::outerExponent); }

enum CheckedFunction
{
    tanhFunction,
    innerPowerFunction,
    outerPowerFunction,
    numCheckedFunctions
};

// Inputs where the vector forms are most likely to part from another C library: where the fused
// and the plain powf round differently, and where these routines round differently from the
// correctly rounded result (as a library with other algorithms would). Found by the
// lustrine-shaper-math-check tool (--hard-cases).
// (No input of powf (x, 0.4466f) and only one of powf (x, p) tells the fused powf from the plain.)
constexpr uint32_t hardTanhInputs[] = {
    0x33000033u, 0x3325b475u, 0x33d66403u, 0x348fda1au, 0x354f214bu, 0x35fc1b4fu,
    0x36c71cf4u, 0x377e86a3u, 0x384eac9au, 0x39102617u, 0x39a99f42u, 0x3a26e094u,
    0x3aa57991u, 0x3b2438d3u, 0x3ba29ea9u, 0x3c2056f5u, 0x3c9c62b6u, 0x3d16367cu,
    0x3d8cb557u, 0x3df76c1au, 0x3e59a8deu, 0x3ebb3d05u, 0x3eff6af5u, 0x3f4de9dfu,
};
constexpr uint32_t hardInnerPowerInputs[] = {
    0x0000c19fu, 0x059f27cfu, 0x0a219751u, 0x0f99448fu, 0x14a04714u, 0x1a2cb496u,
    0x1f2b1553u, 0x246cf6d7u, 0x29d0c421u, 0x2f4a30dcu, 0x34c2f925u, 0x3a8eb479u,
    0x402f505eu, 0x45392fb1u, 0x4aa57c48u, 0x5000a2ddu, 0x5500daf6u, 0x5a908ddau,
    0x6018b514u, 0x65b37f1du, 0x6ad76e38u, 0x6fd3735cu, 0x74fab3f9u, 0x79fb821eu,
};
constexpr uint32_t hardOuterPowerInputs[] = {
    0x26d9212du, // the fused and the plain powf differ
    0x2295058du, 0x25c11fd5u, 0x28535920u, 0x2a8fd461u, 0x2cdaf852u, 0x2f64255cu,
    0x31dbe281u, 0x34495accu, 0x36809063u, 0x3909f3fdu, 0x3b5c2a58u, 0x3dbce564u,
    0x401dfda6u, 0x4258962du, 0x44aaebfbu, 0x4708453au, 0x4980e371u, 0x4b8bd028u,
    0x4e1f0874u, 0x509586f0u, 0x52cc0ddau, 0x5520d843u, 0x5783fff5u, 0x5a00d8b5u,
};

// Values at, just below and just above a bit pattern, with both signs.
void addAround (std::vector<uint32_t>& inputs, uint32_t magnitude)
{
    for (uint32_t sign : { 0u, 0x80000000u })
        for (uint32_t m : { magnitude - 1, magnitude, magnitude + 1 })
            inputs.push_back ((m & 0x7fffffffu) | sign);
}

// Evenly spread mantissas in each binade from `firstExponent` to `lastExponent` (biased).
void addBinades (std::vector<uint32_t>& inputs, uint32_t firstExponent, uint32_t lastExponent, uint32_t perBinade, bool bothSigns)
{
    for (uint32_t e = firstExponent; e <= lastExponent; ++e)
        for (uint32_t j = 0; j < perBinade; ++j)
        {
            const uint32_t mantissa = (j * (0x800000u / perBinade) + 0x2a5a5u * (j + e)) & 0x7fffffu;
            inputs.push_back ((e << 23) | mantissa);
            if (bothSigns)
                inputs.push_back ((e << 23) | mantissa | 0x80000000u);
        }
}

void addSpecials (std::vector<uint32_t>& inputs)
{
    for (uint32_t bits : { 0x00000000u, 0x00000001u, 0x00000002u, 0x000fffffu, 0x00400000u, 0x007fffffu, 0x00800000u,
                           0x3f7fffffu, 0x3f800000u, 0x3f800001u, 0x7f7fffffu, 0x7f800000u, 0x7f800001u, 0x7fa00000u,
                           0x7fbfffffu, 0x7fc00000u, 0x7fc12345u, 0x7fffffffu })
    {
        inputs.push_back (bits);
        inputs.push_back (bits | 0x80000000u);
    }
}

std::vector<uint32_t> makeTanhInputs()
{
    std::vector<uint32_t> inputs;
    addSpecials (inputs);

    // tanhf's own limits (2^-55, 1, 22), and expm1f's limits (2^-25, ln2 / 2, 3 ln2 / 2, 27 ln2)
    // as tanhf reaches them with 2|x| and -2|x|.
    for (uint32_t limit : { 0x24000000u, 0x3f800000u, 0x41b00000u, 0x32800000u, 0x3e317218u, 0x3f051592u, 0x4115b844u })
        addAround (inputs, limit);

    // Every binade from below 2^-55 to above 22, both signs: every reduction and every scaling
    // branch of expm1f.
    addBinades (inputs, 127 - 58, 127 + 5, 16, true);

    for (uint32_t bits : hardTanhInputs)
        inputs.push_back (bits);
    return inputs;
}

std::vector<uint32_t> makePowerInputs (const uint32_t* hard, std::size_t numHard, bool outer)
{
    std::vector<uint32_t> inputs;
    addSpecials (inputs);

    // Every binade (subnormals are covered by the specials and the sweep below), a few values each,
    // and all 16 log2 intervals and 32 exp2 entries densely in some binades.
    addBinades (inputs, 1, 254, 4, false);
    for (uint32_t e : { 127u - 40u, 126u, 127u, 127u + 12u })
        addBinades (inputs, e, e, 64, false);
    for (uint32_t bits = 1; bits < 0x00800000u; bits = bits * 3 + 1)
        inputs.push_back (bits);
    addBinades (inputs, 100, 110, 2, true); // negative: no real power

    // Where powf (x, p) overflows, and where it underflows to the least subnormal and to zero.
    if (outer)
    {
        addBinades (inputs, 127 + 56, 127 + 58, 64, false);
        addBinades (inputs, 127 - 68, 127 - 65, 64, false);
    }

    for (std::size_t i = 0; i < numHard; ++i)
        inputs.push_back (hard[i]);
    return inputs;
}

struct CheckTable
{
    std::vector<uint32_t> inputs[numCheckedFunctions];

    CheckTable()
    {
        inputs[tanhFunction] = makeTanhInputs();
        inputs[innerPowerFunction] = makePowerInputs (hardInnerPowerInputs, std::size (hardInnerPowerInputs), false);
        inputs[outerPowerFunction] = makePowerInputs (hardOuterPowerInputs, std::size (hardOuterPowerInputs), true);
    }
};

const CheckTable& checkTable()
{
    static const CheckTable table;
    return table;
}

using BlockFunction = void (*) (ShaperMath::Form, const float*, float*, int);
} // namespace

//==============================================================================
ShaperMath::References ShaperMath::libraryReferences() noexcept
{
    return { libraryTanh, libraryInnerPower, libraryOuterPower };
}

bool ShaperMath::canRun (Form form) noexcept
{
#if LUSTRINE_VECTOR_MATH
    __builtin_cpu_init();
    switch (form)
    {
        case Form::libraryCalls: return true;
        case Form::sse2:         return true;
        case Form::avx2:         return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("popcnt");
        case Form::avx512:
            return canRun (Form::avx2) && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
                   && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw");
    }
    return false;
#else
    return form == Form::libraryCalls;
#endif
}

bool ShaperMath::agreesWith (Form form, const References& references) noexcept
{
    if (! canRun (form))
        return false;

    const BlockFunction blocks[numCheckedFunctions] = { tanhBlock, innerPowerBlock, outerPowerBlock };
    float (*const library[numCheckedFunctions]) (float) = { references.tanh, references.innerPower, references.outerPower };

    constexpr int chunk = 64;
    float in[chunk], out[chunk];

    for (int f = 0; f < numCheckedFunctions; ++f)
    {
        const auto& inputs = checkTable().inputs[f];
        for (std::size_t start = 0; start < inputs.size(); start += chunk)
        {
            const int n = static_cast<int> (std::min<std::size_t> (chunk, inputs.size() - start));
            for (int i = 0; i < n; ++i)
                in[i] = floatWithBits (inputs[start + static_cast<std::size_t> (i)]);

            blocks[f] (form, in, out, n);

            for (int i = 0; i < n; ++i)
                if (bitsOf (out[i]) != bitsOf (library[f] (in[i])))
                    return false;
        }
    }
    return true;
}

ShaperMath::Form ShaperMath::chooseForm (const References& references) noexcept
{
    for (Form form : { Form::avx512, Form::avx2, Form::sse2 })
        if (agreesWith (form, references))
            return form;
    return Form::libraryCalls;
}

ShaperMath::Form ShaperMath::chosenForm() noexcept
{
    static const Form form = chooseForm (libraryReferences());
    return form;
}

int ShaperMath::numCheckedInputs (int function) noexcept
{
    return function >= 0 && function < numCheckedFunctions ? static_cast<int> (checkTable().inputs[function].size()) : 0;
}

float ShaperMath::checkedInput (int function, int index) noexcept
{
    return floatWithBits (checkTable().inputs[function][static_cast<std::size_t> (index)]);
}

const char* ShaperMath::nameOf (Form form) noexcept
{
    switch (form)
    {
        case Form::libraryCalls: return "library calls";
        case Form::sse2:         return "SSE2";
        case Form::avx2:         return "AVX2+FMA";
        case Form::avx512:       return "AVX-512+FMA";
    }
    return "";
}

//==============================================================================
namespace
{
using Block = void (*) (const float*, float*, int);

struct FormBlocks
{
    Block tanh, innerPower, outerPower, negativeShape, shape;
};

// A vector form's block functions, or null for the library calls.
const FormBlocks* blocksOf (ShaperMath::Form form) noexcept
{
#if LUSTRINE_VECTOR_MATH
    static constexpr FormBlocks avx512 { avx512Form::tanhBlock, avx512Form::innerPowerBlock, avx512Form::outerPowerBlock,
                                         avx512Form::negativeShapeBlock, avx512Form::shapeBlock };
    static constexpr FormBlocks avx2 { avx2Form::tanhBlock, avx2Form::innerPowerBlock, avx2Form::outerPowerBlock,
                                       avx2Form::negativeShapeBlock, avx2Form::shapeBlock };
    static constexpr FormBlocks sse2 { sse2Form::tanhBlock, sse2Form::innerPowerBlock, sse2Form::outerPowerBlock,
                                       sse2Form::negativeShapeBlock, sse2Form::shapeBlock };
    switch (form)
    {
        case ShaperMath::Form::avx512:       return &avx512;
        case ShaperMath::Form::avx2:         return &avx2;
        case ShaperMath::Form::sse2:         return &sse2;
        case ShaperMath::Form::libraryCalls: break;
    }
#else
    (void) form;
#endif
    return nullptr;
}
} // namespace

void ShaperMath::tanhBlock (Form form, const float* in, float* out, int n) noexcept
{
    if (const auto* blocks = blocksOf (form))
        return blocks->tanh (in, out, n);
    for (int i = 0; i < n; ++i)
        out[i] = ::tanhf (in[i]);
}

void ShaperMath::innerPowerBlock (Form form, const float* in, float* out, int n) noexcept
{
    if (const auto* blocks = blocksOf (form))
        return blocks->innerPower (in, out, n);
    for (int i = 0; i < n; ++i)
        out[i] = ::powf (in[i], innerExponent);
}

void ShaperMath::outerPowerBlock (Form form, const float* in, float* out, int n) noexcept
{
    if (const auto* blocks = blocksOf (form))
        return blocks->outerPower (in, out, n);
    for (int i = 0; i < n; ++i)
        out[i] = ::powf (in[i], outerExponent);
}

void ShaperMath::shapeBlock (Form form, const float* in, float* out, int n) noexcept
{
    if (const auto* blocks = blocksOf (form))
        return blocks->shape (in, out, n);
    constexpr int piece = 256;
    float positive[piece + 1], other[piece + 1];
    for (int start = 0; start < n; start += piece)
    {
        const int count = std::min (piece, n - start);
        int numPositive = 0, numOther = 0;
        ScalarSignPacker::pack (in + start, count, positive, numPositive, other, numOther);
        tanhBlock (form, positive, positive, numPositive);
        negativeShapeBlock (form, other, other, numOther);
        ScalarSignPacker::unpack (in + start, count, positive, other, out + start);
    }
}

void ShaperMath::negativeShapeBlock (Form form, const float* in, float* out, int n) noexcept
{
    if (const auto* blocks = blocksOf (form))
        return blocks->negativeShape (in, out, n);
    // Each power over a piece as a pass of its own: the calls within a pass are independent, so
    // consecutive calls overlap instead of each waiting for the one before.
    constexpr int piece = 64;
    float power[piece];
    for (int start = 0; start < n; start += piece)
    {
        const int count = std::min (piece, n - start);
        for (int i = 0; i < count; ++i)
            power[i] = ::powf (::fabsf (in[start + i]), innerExponent);
        for (int i = 0; i < count; ++i)
            power[i] = ::powf (1.0f + power[i], outerExponent);
        for (int i = 0; i < count; ++i)
            out[start + i] = in[start + i] / power[i];
    }
}
