/*
 * Brings one band's left and right band filters and DC blockers to a sample rate, retunes the band
 * filters and checks or clears their states. prepare must run before setFrequency, because
 * setFrequency reuses the filter type that prepare stores.
 */
#include "dsp/HarmonicBand.h"

void HarmonicBand::prepare (double rate, int bandFilterType) noexcept
{
    sampleRate = rate;

    for (auto& f : bandFilter)
    {
        f.sampleRate = rate;
        f.clearState();
        f.frequencyLimit = TptFilter::frequencyLimitFor (rate);
        f.type = TptFilter::lowpass;
    }
    filterType = TptFilter::lowpass;

    // The filters are brought to the rate with a placeholder response first, then with the
    // band's own; frequency and Q keep the values of the last frequency update.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (auto& dc : dcBlocker)
            dc.prepare (rate, TptFilter::highpass, TptFilter::preparedFrequency (rate, 10.0), 0.707, 0.0);

        for (auto& f : bandFilter)
        {
            f.type = static_cast<uint32_t> (filterType);
            f.computeCoefficients();
        }

        filterType = bandFilterType;
    }
}

void HarmonicBand::setFrequency (float hz) noexcept
{
    for (auto& f : bandFilter)
    {
        const double ceiling = f.parameterFrequencyCeiling();
        double value;
        // Clamps the frequency to the range from 1 Hz up to the filter's ceiling rounded to float;
        // for example, 0.5 Hz becomes 1 Hz.
        if (hz < 1.0f)
            value = 1.0;
        else if (hz > ceiling)
            value = static_cast<double> (static_cast<float> (ceiling));
        else
            value = hz;

        f.frequency = value;
        f.type = static_cast<uint32_t> (filterType);
        f.Q = bandQ;
        f.gainDb = 0.0;
        f.computeCoefficients();
    }
}

bool HarmonicBand::hasFiniteState() const noexcept
{
    for (int c = 0; c < 2; ++c)
        if (! bandFilter[c].hasFiniteState() || ! dcBlocker[c].hasFiniteState())
            return false;
    return true;
}

void HarmonicBand::clearState() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        bandFilter[c].clearState();
        dcBlocker[c].clearState();
    }
}
