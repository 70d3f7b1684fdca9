#pragma once

#include <cmath>

// Attack/release follower of a non-negative level.
struct PeakEnvelope
{
    float envelope = 0.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;

    // 10 ms attack and 2800 ms release at the given rate.
    void prepare (double rate) noexcept
    {
        envelope = 0.0f;
        attackCoeff = static_cast<float> (std::exp (-1.0 / (10.0 * rate * 0.001)));
        releaseCoeff = static_cast<float> (std::exp (-1.0 / (rate * 2800.0 * 0.001)));
    }

    // envelope = (envelope - x) * coefficient + x, with the release coefficient while x is at or
    // below the envelope. Written with the comparison picking the finished product, so that the
    // compiler can take it off the recursion's path (as a branch that is mostly predicted); the
    // product is the same either way.
    float process (float x) noexcept
    {
        const float difference = envelope - x;
        const float released = difference * releaseCoeff + x;
        const float attacked = difference * attackCoeff + x;
        envelope = x <= envelope ? released : attacked;
        return envelope;
    }
};
