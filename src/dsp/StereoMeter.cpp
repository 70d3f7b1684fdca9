#include "dsp/StereoMeter.h"

#include <cmath>

void StereoMeter::prepare (double rate) noexcept
{
    for (auto& e : env)
        e.prepare (rate);
}

void StereoMeter::update (const float* left, const float* right, int numSamples) noexcept
{
    if (right == nullptr)
        right = left;

    // The envelopes run in locals; only the last sample's level is published, which is what a
    // reader polling at its own pace can see anyway.
    PeakEnvelope l = env[0], r = env[1];

    for (int i = 0; static_cast<float> (i) < static_cast<float> (numSamples); ++i)
    {
        l.process (std::fabs (left[i]));
        r.process (std::fabs (right[i]));
    }

    env[0] = l;
    env[1] = r;

    if (numSamples > 0)
    {
        value[0].store (l.envelope, std::memory_order_relaxed);
        value[1].store (r.envelope, std::memory_order_relaxed);
    }
}

void StereoMeter::clearNonFiniteState() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        if (! std::isfinite (env[c].envelope))
        {
            env[c].envelope = 0.0f;
            value[c].store (0.0f, std::memory_order_relaxed);
        }
    }
}
