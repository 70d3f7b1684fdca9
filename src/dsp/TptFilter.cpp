/*
 * Turns the filter's type, frequency, Q and gain into the integrator gains a1..a3 and output mixes
 * m0..m2 that processSample uses, and prepares a filter for a sample rate. prepare stores the
 * rate, zeroes the state, sets the frequency limit and only then computes the coefficients, so the
 * coefficients match the parameters just stored.
 */
#include "dsp/TptFilter.h"

#include <cmath>

void TptFilter::computeCoefficients() noexcept
{
    // A type above highpassScaled leaves the earlier coefficients as they are, so the last
    // computed response stays in effect.
    if (type > highpassScaled)
        return;

    constexpr double pi = 3.141592653589793;
    // A is the amplitude of half the decibel gain (gainDb / 40), so the shelves and bells reach
    // the full gain as A squared; 6 dB gives A of about 1.41.
    const double A = std::pow (10.0, gainDb / 40.0);
    // Prewarped integrator gain: at 1 kHz and a 48 kHz rate, t = tan(pi / 48), about 0.0655.
    const double t = std::tan ((frequency * pi) / sampleRate);
    const double k = 1.0 / Q;

    double g = t, kk = k;
    double n0 = 0.0, n1 = 0.0, n2 = 0.0;

    switch (type)
    {
        case lowpass:          n2 = 1.0; break;
        case highpass:         n0 = 1.0; n1 = -kk; n2 = -1.0; break;
        case bandpass:         n1 = 1.0; break;
        case notch:            n0 = 1.0; n1 = -kk; break;
        case peak:             kk = 1.0 / (Q * A); n0 = 1.0; n1 = -kk; n2 = -2.0; break;
        case allpass:          n0 = 1.0; n1 = -2.0 * kk; break;
        case bell:             kk = 1.0 / (Q * A); n0 = 1.0; n1 = kk * (A * A - 1.0); break;
        case lowShelf:         g = t / std::sqrt (A); n0 = 1.0; n1 = kk * (A - 1.0); n2 = A * A - 1.0; break;
        case highShelf:        g = t * std::sqrt (A); n0 = A * A; n1 = kk * (1.0 - A) * A; n2 = 1.0 - A * A; break;
        case lowpassCritical:  kk = 2.0; n2 = 1.0; break;
        case highpassCritical: kk = 2.0; n0 = 1.0; n1 = -2.0; n2 = -1.0; break;
        case highpassScaled:   g = t * std::sqrt (A); n0 = 1.0; n1 = -kk; n2 = -1.0; break;
        default: break;
    }

    // Normalises the loop. With g = 0.0655 and k = 1.414, g(g + k) is about 0.097, so a1 is about
    // 0.912. a2 and a3 are g and g squared times a1, matching the band and low updates in
    // processSample.
    a1 = 1.0 / (1.0 + g * (g + kk));
    a2 = g * a1;
    a3 = g * a2;
    m0 = n0;
    m1 = n1;
    m2 = n2;
}

bool TptFilter::hasFiniteState() const noexcept
{
    return std::isfinite (ic1eq) && std::isfinite (ic2eq);
}

void TptFilter::prepare (double rate, uint32_t newType, double newFrequency, double newQ, double newGainDb) noexcept
{
    sampleRate = rate;
    clearState();
    frequencyLimit = frequencyLimitFor (rate);
    type = newType;
    frequency = newFrequency;
    Q = newQ;
    gainDb = newGainDb;
    computeCoefficients();
}
