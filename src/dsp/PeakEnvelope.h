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

    float process (float x) noexcept
    {
        const float coefficient = x <= envelope ? releaseCoeff : attackCoeff;
        envelope = (envelope - x) * coefficient + x;
        return envelope;
    }
};
