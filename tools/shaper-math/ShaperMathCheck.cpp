// Compares ShaperMath's vector forms with the C library for every float input, bit for bit:
// tanhf (x), powf (x, 0.4466f) and powf (x, 2.2391403f) over all 2^32 bit patterns (every finite
// float of both signs, both infinities and every NaN).
//
// usage: lustrine-shaper-math-check [--form chosen|all|avx512|avx2|sse2] [--function tanh|inner|outer]
//                                   [--every N] [--expect FORM] [--flush-denormals] [--coverage]
//                                   [--hard-cases]
//   --form      the form to compare (default: the one the start-up check chose; all: every vector
//               form this processor runs that the start-up check accepts)
//   --function  one function only (default: all three)
//   --every N   every N-th bit pattern only (default 1: all of them)
//   --expect    fail unless the start-up check chose this form (avx512, avx2, sse2, library, or
//               widest: the widest this processor runs)
//   --flush-denormals  compare with denormals flushed to zero, as the plug-in's wet path runs
//   --coverage  check that the start-up table takes every path through the routines that any
//               input takes (branches, table entries, special ranges)
//   --hard-cases  print inputs where the forms round differently from each other or from the
//               correctly rounded result, for the start-up table
#include "dsp/FloatBits.h"
#include "dsp/ShaperMath.h"

#include <algorithm>
#if defined(__x86_64__) || defined(__i386__)
 #include <xmmintrin.h>
#endif
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
using Form = ShaperMath::Form;
using BlockFunction = void (*) (Form, const float*, float*, int);

struct Function
{
    const char* name;
    BlockFunction block;
    float (*library) (float);
    long double (*exact) (long double);
};

float libraryTanh (float x) { return ::tanhf (x); }
float libraryInner (float x) { return ::powf (x, ShaperMath::innerExponent); }
float libraryOuter (float x) { return ::powf (x, ShaperMath::outerExponent); }
long double exactTanh (long double x) { return ::tanhl (x); }
long double exactInner (long double x) { return ::powl (x, (long double) ShaperMath::innerExponent); }
long double exactOuter (long double x) { return ::powl (x, (long double) ShaperMath::outerExponent); }

const Function functions[] = {
    { "tanhf (x)", ShaperMath::tanhBlock, libraryTanh, exactTanh },
    { "powf (x, 0.4466f)", ShaperMath::innerPowerBlock, libraryInner, exactInner },
    { "powf (x, 2.2391403f)", ShaperMath::outerPowerBlock, libraryOuter, exactOuter },
};

bool parseForm (const std::string& name, Form& form)
{
    if (name == "avx512") form = Form::avx512;
    else if (name == "avx2") form = Form::avx2;
    else if (name == "sse2") form = Form::sse2;
    else if (name == "library") form = Form::libraryCalls;
    else if (name == "chosen") form = ShaperMath::chosenForm();
    else if (name == "widest")
    {
        form = Form::libraryCalls;
        for (Form f : { Form::sse2, Form::avx2, Form::avx512 })
            if (ShaperMath::canRun (f))
                form = f;
    }
    else return false;
    return true;
}

// Visits the bit patterns 0, every, 2 every, ... below 2^32 in blocks.
template <typename Visit>
void sweep (uint64_t every, Visit&& visit)
{
    constexpr int block = 4096;
    std::vector<float> in (block);
    uint64_t bits = 0;
    while (bits < (1ull << 32))
    {
        int n = 0;
        for (; n < block && bits < (1ull << 32); ++n, bits += every)
            in[(size_t) n] = floatWithBits ((uint32_t) bits);
        visit (in.data(), n);
    }
}

int compare (const Function& f, Form form, uint64_t every)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<float> got (4096);
    uint64_t checked = 0, mismatches = 0;

    sweep (every, [&] (const float* in, int n) {
        f.block (form, in, got.data(), n);
        for (int i = 0; i < n; ++i)
        {
            const float expected = f.library (in[i]);
            if (bitsOf (expected) != bitsOf (got[(size_t) i]))
            {
                if (mismatches < 10)
                    std::printf ("  %s: input 0x%08x (%.9g): library 0x%08x, %s 0x%08x\n", f.name, bitsOf (in[i]), (double) in[i],
                                 bitsOf (expected), ShaperMath::nameOf (form), bitsOf (got[(size_t) i]));
                ++mismatches;
            }
        }
        checked += (uint64_t) n;
    });

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    std::printf ("%-22s %-13s %11llu inputs  %llu differ  %6.1f s\n", f.name, ShaperMath::nameOf (form),
                 (unsigned long long) checked, (unsigned long long) mismatches, seconds);
    return mismatches == 0 ? 0 : 1;
}

// The float nearest the exact value; long double carries 11 more bits than needed.
bool correctlyRounded (const Function& f, float x, float got)
{
    const float exact = (float) f.exact ((long double) x);
    return bitsOf (exact) == bitsOf (got) || (std::isnan (exact) && std::isnan (got));
}

void printHardCases (const Function& f, int maxCount)
{
    std::vector<uint32_t> fusedDiffers, notCorrectlyRounded;
    std::vector<float> fused (4096), plain (4096);
    const bool haveFused = ShaperMath::canRun (Form::avx2);

    // The fused and the plain form differ so rarely that every input is compared; for the
    // correctly rounded results a stride spreads a sample over the binades. Positive finite
    // inputs only: the ones the shaper sees.
    if (haveFused)
        sweep (1, [&] (const float* in, int n) {
            f.block (Form::avx2, in, fused.data(), n);
            f.block (Form::sse2, in, plain.data(), n);
            for (int i = 0; i < n; ++i)
                if (in[i] > 0.0f && std::isfinite (in[i]) && bitsOf (fused[(size_t) i]) != bitsOf (plain[(size_t) i]))
                    fusedDiffers.push_back (bitsOf (in[i]));
        });

    sweep (97, [&] (const float* in, int n) {
        f.block (Form::sse2, in, plain.data(), n);
        for (int i = 0; i < n; ++i)
            if (in[i] > 0.0f && std::isfinite (in[i]) && ! correctlyRounded (f, in[i], plain[(size_t) i]))
                notCorrectlyRounded.push_back (bitsOf (in[i]));
    });

    auto printSpread = [maxCount] (const char* what, const std::vector<uint32_t>& list) {
        std::printf ("    // %s: %zu of the sampled inputs, %d spread over them:\n   ", what, list.size(), std::min<int> (maxCount, (int) list.size()));
        const int count = std::min<int> (maxCount, (int) list.size());
        for (int i = 0; i < count; ++i)
            std::printf (" 0x%08xu,%s", list[(size_t) i * list.size() / (size_t) count], (i % 6 == 5 && i + 1 < count) ? "\n   " : "");
        std::printf ("\n");
    };

    std::printf ("%s\n", f.name);
    if (haveFused)
        printSpread ("the fused and the plain form differ", fusedDiffers);
    printSpread ("not correctly rounded", notCorrectlyRounded);
}

// What an input meets on its way through the library routine (and so through the vector form,
// which takes the same branches lane by lane): its branch, and for powf the log2 and exp2 table
// entries it reads. Features are small numbers; featureName spells them out.
struct Features
{
    int count = 0;
    int id[4] {};
    void add (int feature) { id[count++] = feature; }
};

const char* const tanhBranches[] = { "inf", "NaN", "|x|>=22", "zero", "|x|<2^-55", "expm1 tiny", "expm1 k=0", "expm1 k=-1",
                                     "expm1 k=1", "expm1 k<=-2 or k>56", "expm1 k=2..22", "expm1 k=23..56" };
constexpr int numTanhBranches = 12;

// tanh: branch + 12 (argument -2|x|) + 24 (negative x)
Features tanhFeatures (float x)
{
    Features features;
    const uint32_t jx = bitsOf (x), ix = jx & 0x7fffffffu;
    const int sign = (jx >> 31) != 0 ? 2 * numTanhBranches : 0;
    const bool atLeastOne = ix >= 0x3f800000u;
    const int argument = atLeastOne ? 0 : numTanhBranches;
    int branch;
    if (ix >= 0x7f800000u) branch = ix == 0x7f800000u ? 0 : 1;
    else if (ix >= 0x41b00000u) branch = 2;
    else if (ix == 0) branch = 3;
    else if (ix < 0x24000000u) branch = 4;
    else
    {
        const float a = atLeastOne ? 2.0f * std::fabs (x) : -2.0f * std::fabs (x);
        const uint32_t ha = bitsOf (a) & 0x7fffffffu;
        int k = 0;
        if (ha > 0x3eb17218u)
            k = ha < 0x3f851592u ? (a < 0 ? -1 : 1) : (int) (0x1.715476p+0f * a + (a < 0 ? -0.5f : 0.5f));
        if (ha < 0x33000000u) branch = 5;
        else if (k == 0) branch = 6;
        else if (k == -1) branch = 7;
        else if (k == 1) branch = 8;
        else if (k <= -2 || k > 56) branch = 9;
        else branch = k < 23 ? 10 : 11;
        features.add (sign + argument + branch);
        return features;
    }
    features.add (sign + branch);
    return features;
}

const char* const powerKinds[] = { "zero", "inf", "NaN", "negative", "subnormal", "overflow", "next to overflow",
                                   "underflow to zero", "underflow to the least subnormal", "|y log2 x|>=126" };
constexpr int logEntryBase = 10, expEntryBase = 26; // 58 features in all

Features powerFeatures (float x, double exponent)
{
    Features features;
    uint32_t ix = bitsOf (x);
    if (2u * ix - 1u >= 2u * 0x7f800000u - 1u)
    {
        features.add (ix << 1 == 0 ? 0 : (ix & 0x7fffffffu) == 0x7f800000u ? 1 : 2);
        return features;
    }
    if ((ix >> 31) != 0)
    {
        features.add (3);
        return features;
    }
    if (ix < 0x00800000u)
    {
        ix = (bitsOf (x * 0x1p23f) & 0x7fffffffu) - (23u << 23);
        features.add (4);
    }
    features.add (logEntryBase + (int) (((ix - 0x3f330000u) >> 19) & 15u));

    const double ylogx = exponent * std::log2 ((double) x);
    if (ylogx > 0x1.fffffffd1d571p+6) features.add (5);
    else if (ylogx > 0x1.fffffffa3aae2p+6) features.add (6);
    else if (ylogx <= -150.0) features.add (7);
    else if (ylogx < -149.0) features.add (8);
    else
    {
        if (std::fabs (ylogx) >= 126.0)
            features.add (9);
        features.add (expEntryBase + (int) (std::lround (ylogx * 32.0) & 31));
    }
    return features;
}

std::string featureName (int function, int id)
{
    if (function == 0)
        return std::string (id >= 2 * numTanhBranches ? "-" : "+") + ((id % (2 * numTanhBranches)) >= numTanhBranches ? "x, -2|x|: " : "x: ")
               + tanhBranches[id % numTanhBranches];
    if (id < logEntryBase) return powerKinds[id];
    if (id < expEntryBase) return "log2 entry " + std::to_string (id - logEntryBase);
    return "exp2 entry " + std::to_string (id - expEntryBase);
}

// Everything that some input meets must be met by an input of the start-up table.
int checkCoverage()
{
    int failures = 0;
    for (int f = 0; f < 3; ++f)
    {
        const auto features = [f] (float x) {
            return f == 0 ? tanhFeatures (x) : powerFeatures (x, f == 1 ? (double) ShaperMath::innerExponent : (double) ShaperMath::outerExponent);
        };
        std::vector<uint64_t> reached (64), covered (64);
        sweep (1, [&] (const float* in, int n) {
            for (int i = 0; i < n; ++i)
            {
                const auto met = features (in[i]);
                for (int j = 0; j < met.count; ++j)
                    ++reached[(size_t) met.id[j]];
            }
        });
        for (int i = 0; i < ShaperMath::numCheckedInputs (f); ++i)
        {
            const auto met = features (ShaperMath::checkedInput (f, i));
            for (int j = 0; j < met.count; ++j)
                ++covered[(size_t) met.id[j]];
        }

        int numReached = 0, missing = 0;
        for (size_t id = 0; id < reached.size(); ++id)
        {
            if (reached[id] == 0)
                continue;
            ++numReached;
            if (covered[id] == 0)
            {
                std::printf ("  %s: \"%s\" (met by %llu inputs) is not in the start-up table\n", functions[f].name,
                             featureName (f, (int) id).c_str(), (unsigned long long) reached[id]);
                ++missing;
            }
        }
        std::printf ("%-22s %d branches and table entries met by all inputs, %d of them by the start-up table\n", functions[f].name,
                     numReached, numReached - missing);
        failures += missing > 0 ? 1 : 0;
    }
    return failures;
}
} // namespace

int main (int argc, char* argv[])
{
    std::string formName = "chosen", expected, only;
    uint64_t every = 1;
    bool hardCases = false, coverage = false, flushDenormals = false;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--form" && i + 1 < argc) formName = argv[++i];
        else if (arg == "--function" && i + 1 < argc) only = argv[++i];
        else if (arg == "--every" && i + 1 < argc) every = std::max (1ull, std::stoull (argv[++i]));
        else if (arg == "--expect" && i + 1 < argc) expected = argv[++i];
        else if (arg == "--hard-cases") hardCases = true;
        else if (arg == "--coverage") coverage = true;
        else if (arg == "--flush-denormals") flushDenormals = true;
        else
        {
            std::fprintf (stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }

    const auto before = std::chrono::steady_clock::now();
    const Form chosen = ShaperMath::chosenForm();
    const double microseconds = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - before).count();
    std::printf ("start-up check chose: %s, in %.0f us, with %d + %d + %d inputs\n", ShaperMath::nameOf (chosen), microseconds,
                 ShaperMath::numCheckedInputs (0), ShaperMath::numCheckedInputs (1), ShaperMath::numCheckedInputs (2));

    std::vector<Form> forms;
    if (formName == "all")
    {
        // Every vector form the start-up check would accept here: the others follow another
        // variant of the library's powf than the one this library runs.
        for (Form f : { Form::avx512, Form::avx2, Form::sse2 })
            if (ShaperMath::agreesWith (f, ShaperMath::libraryReferences()))
                forms.push_back (f);
    }
    else
    {
        Form form;
        if (! parseForm (formName, form) || ! ShaperMath::canRun (form))
        {
            std::fprintf (stderr, "form %s cannot run here\n", formName.c_str());
            return 2;
        }
        forms.push_back (form);
    }

    int failures = 0;
    if (! expected.empty())
    {
        Form expectedForm;
        if (! parseForm (expected, expectedForm))
            return 2;
        if (expectedForm != chosen)
        {
            std::printf ("expected the start-up check to choose %s\n", ShaperMath::nameOf (expectedForm));
            ++failures;
        }
    }

    if (coverage)
        return checkCoverage() == 0 ? 0 : 1;

    // Flush-to-zero and denormals-are-zero, the mode juce::ScopedNoDenormals sets on x86.
    if (flushDenormals)
    {
#if defined(__x86_64__) || defined(__i386__)
        _mm_setcsr (_mm_getcsr() | 0x8040u);
#else
        std::fprintf (stderr, "--flush-denormals is for x86 processors\n");
        return 2;
#endif
    }

    for (const auto& f : functions)
    {
        if (! only.empty() && std::string (f.name).find (only == "inner" ? "0.4466" : only == "outer" ? "2.239" : only) == std::string::npos)
            continue;
        if (hardCases)
            printHardCases (f, 24);
        else
            for (Form form : forms)
                failures += compare (f, form, every);
    }

    return failures == 0 ? 0 : 1;
}
