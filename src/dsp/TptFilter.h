#pragma once

#include <cstdint>

// Second-order state-variable filter in trapezoidal (topology-preserving) form.
// Coefficients and states are double precision; samples enter and leave as float.
struct TptFilter
{
    enum FilterType : uint32_t
    {
        lowpass = 0,
        highpass,
        bandpass,
        notch,
        peak,
        allpass,
        bell,
        lowShelf,
        highShelf,
        lowpassCritical,
        highpassCritical,
        highpassScaled
    };

    // Adding and removing this constant after every state update flushes values below
    // about 7e-18 to exactly zero, keeping the recursion out of the denormal range.
    static constexpr double flushConstant = 0.10000000149011612;

    static double flush (double v) noexcept { return (v + flushConstant) + (-flushConstant); }

    uint32_t type = lowpass;
    double sampleRate = 44100.0;
    double ic1eq = 0.0, ic2eq = 0.0;
    double a1 = 1.0, a2 = 0.0, a3 = 0.0;
    double m0 = 0.0, m1 = 0.0, m2 = 0.0;
    double frequency = 0.0;
    double Q = 0.0;
    double gainDb = 0.0;
    double frequencyLimit = 44100.0;

    void computeCoefficients() noexcept;

    float processSample (float input) noexcept
    {
        const double x = input;
        const double d = x - ic2eq;
        const double bandRaw = a1 * ic1eq + a2 * d;
        const double lowRaw = ic2eq + a2 * ic1eq + a3 * d;
        const double newIc1 = 2.0 * bandRaw - ic1eq;
        const double newIc2 = 2.0 * lowRaw - ic2eq;
        const double band = flush (bandRaw);
        const double low = flush (lowRaw);
        ic1eq = flush (newIc1);
        ic2eq = flush (newIc2);
        return static_cast<float> (m0 * x + m1 * band + m2 * low);
    }

    void clearState() noexcept { ic1eq = ic2eq = 0.0; }

    bool hasFiniteState() const noexcept;

    // The upper bound for parameter-driven frequencies at this filter's rate.
    double parameterFrequencyCeiling() const noexcept { return sampleRate < 44100.0 ? frequencyLimit : 19000.0; }

    // The frequency limit that prepare sets for a rate.
    static double frequencyLimitFor (double rate) noexcept { return static_cast<double> (0.43f) * rate; }

    // A fixed frequency as prepared for a rate: held below the parameter ceiling, then passed
    // through single precision.
    static double preparedFrequency (double rate, double wanted) noexcept
    {
        const double ceiling = rate < 44100.0 ? frequencyLimitFor (rate) : 19000.0;
        return static_cast<double> (static_cast<float> (wanted < ceiling ? wanted : ceiling));
    }

    // Prepares the filter for a processing rate with zero state and the given response.
    void prepare (double rate, uint32_t newType, double newFrequency, double newQ, double newGainDb) noexcept;
};
