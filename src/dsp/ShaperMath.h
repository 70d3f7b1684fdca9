#pragma once

#include <cstdint>

// The three C library functions the shaper evaluates, over whole blocks of values:
//   tanhf (x), powf (x, 0.4466f) and powf (x, 2.2391402721405029f).
// Besides the library calls themselves there are vector forms that repeat the C library's own
// algorithms step by step and so give its results bit for bit: for processors with AVX-512, and
// with AVX2 (both with FMA, where the library runs its FMA variant of powf), and for SSE2 (where
// it runs the plain one). Another C library may round differently, so a form is only used once it has given the
// library's results on a table of inputs that reaches every path through it; otherwise the
// library calls stay.
class ShaperMath
{
public:
    static constexpr float innerExponent = 0.4466f;
    static constexpr float outerExponent = 2.2391402721405029f;

    enum class Form
    {
        libraryCalls,
        sse2,
        avx2,
        avx512
    };

    // The form this process uses: the widest this processor can run whose results agree with the
    // C library's. Decided once per process, on the first call; later calls only read it.
    static Form chosenForm() noexcept;

    // True if this processor (and this build) can run the form at all.
    static bool canRun (Form form) noexcept;

    // Functions of one float, standing in for the C library's in the start-up comparison.
    struct References
    {
        float (*tanh) (float);
        float (*innerPower) (float);
        float (*outerPower) (float);
    };

    // The C library's functions themselves.
    static References libraryReferences() noexcept;

    // True if the form gives the references' bits for every input of the start-up table.
    static bool agreesWith (Form form, const References& references) noexcept;

    // The widest runnable form that agrees with the references, or the library calls.
    static Form chooseForm (const References& references) noexcept;

    // The start-up table's inputs of each function, for tests and tools.
    static int numCheckedInputs (int function) noexcept;
    static float checkedInput (int function, int index) noexcept;

    // Block forms; in and out may be the same array, n may be anything from 0 up.
    static void tanhBlock (Form form, const float* in, float* out, int n) noexcept;
    static void innerPowerBlock (Form form, const float* in, float* out, int n) noexcept;
    static void outerPowerBlock (Form form, const float* in, float* out, int n) noexcept;

    // The shaper's negative half: y / powf (1 + powf (|y|, 0.4466f), p) with p the outer exponent.
    static void negativeShapeBlock (Form form, const float* in, float* out, int n) noexcept;

    // The whole shaper: tanhf (y) for y above zero, the negative half below zero and for NaN,
    // zeros unchanged (the negative half would give them back anyway).
    static void shapeBlock (Form form, const float* in, float* out, int n) noexcept;

    static const char* nameOf (Form form) noexcept;
};
