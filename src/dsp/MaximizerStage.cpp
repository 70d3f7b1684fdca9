/*
 * Shapes a mono or stereo block in place: an optional saturator sits between a high-shelf boost
 * and cut, then a stereo-linked limiter scales peaks towards the Output level. `process` picks the
 * channel form, and `processSamples` steps the Drive, Push and Output smoothers one sample at a
 * time until all three settle. The rest of the block goes to `processSteady`, which runs the
 * saturator over the whole block and then the limiter on local copies of the detector and
 * envelope. `prepare` must run first. The meter is written once per block and read through
 * `getGainReduction`.
 */
#include "dsp/MaximizerStage.h"

#include "dsp/ChunkPipeline.h"
#include "dsp/TptFilterLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
// Soft saturation with small-signal gain D + 1, tending to +-(D + 1) / D.
inline float saturate (float e, float D) noexcept
{
    // With D = 3 and e = 0.5 this gives (4 × 0.5) / (1.5 + 1) = 0.8. With D = 0 it would return e
    // unchanged, but callers skip it at that value.
    return ((D + 1.0f) * e) / (std::fabs (e) * D + 1.0f);
}
} // namespace

void MaximizerStage::prepare (double rate) noexcept
{
    sampleRate = rate;
    detectorState = 0.0f;
    const float m = static_cast<float> (std::exp (-62.83185307 / rate));
    detectorFeedback = -m;
    detectorCoeff = 1.0f - m;

    grEnvelope.prepare (rate);

    const double shelfHz = TptFilter::preparedFrequency (rate, 6300.0);
    for (int c = 0; c < 2; ++c)
    {
        // The emphasis and de-emphasis shelves share a corner and Q and have opposite gains, so
        // the saturator sees the highs lifted by 3 dB and the cut takes the lift back off.
        emphasis[c].prepare (rate, TptFilter::highShelf, shelfHz, 0.1, 3.0);
        deEmphasis[c].prepare (rate, TptFilter::highShelf, shelfHz, 0.1, -3.0);
    }

    const float a = OnePoleSmoother::coefficientForRate (rate);
    driveSmoother.prepare (a);
    pushSmoother.prepare (a);
    outputSmoother.prepare (a);
    // `prepare` leaves every smoother's value at 0, so Push and Output glide up from 0 after
    // `prepare`, and the output fades in.
    driveSmoother.target = 0.0f;
    pushSmoother.target = 1.0f;
    outputSmoother.target = 1.0f;

    // A meter value of 1 means no gain reduction.
    gainReductionMeter.store (1.0f, std::memory_order_relaxed);
}

void MaximizerStage::process (float* left, float* right, int numSamples) noexcept
{
    if (right != nullptr)
        processSamples<true> (left, right, numSamples);
    else
        processSamples<false> (left, nullptr, numSamples);
}

bool MaximizerStage::smoothersSettled() const noexcept
{
    // A block may use the smoothers' values as constants only once all three would stay unchanged
    // on another step.
    return driveSmoother.isSettled() && pushSmoother.isSettled() && outputSmoother.isSettled();
}

template <bool Stereo>
void MaximizerStage::processSamples (float* left, float* right, int numSamples) noexcept
{
    // If the block is empty, the loaded value is stored back unchanged.
    float meter = gainReductionMeter.load (std::memory_order_relaxed);
    int i = 0;

    // Sample by sample while a setting glides; once all three have settled they are constants.
    for (; i < numSamples && ! smoothersSettled(); ++i)
    {
        const float D = driveSmoother.next();
        const float P = pushSmoother.next();
        const float O = outputSmoother.next();
        float L = left[i];
        float R = Stereo ? right[i] : 0.0f;

        // At zero drive the shelves are not stepped, so they keep their last state and resume from
        // it.
        if (D > 0.0f)
        {
            L = deEmphasis[0].processSample (saturate (emphasis[0].processSample (L), D));
            if (Stereo)
                R = deEmphasis[1].processSample (saturate (emphasis[1].processSample (R), D));
        }

        if (P < 1.0f)
        {
            // The ratio O / P makes up gain after limiting. With P = 0.5 and O = 0.9, a level of
            // 1.0 is scaled by 0.5 × 1.8, so it comes out at 0.9.
            limitSample<Stereo> (L, R, P, O / P, detectorState, grEnvelope, meter);
        }
        else
        {
            // At the top of Push the limiter is bypassed: the detector and the envelope are left
            // untouched.
            meter = 1.0f;
            L = L * O;
            R = R * O;
        }

        left[i] = L;
        if (Stereo)
            right[i] = R;
    }

    // The remaining samples see settled smoothers, for which `next()` would keep returning `y`.
    if (i < numSamples)
        processSteady<Stereo> (left + i, Stereo ? right + i : nullptr, numSamples - i, meter);

    gainReductionMeter.store (meter, std::memory_order_relaxed);
}

// Settled settings are constants, so each step of the chain runs over the whole block in turn:
// the saturator then vectorises, and the filters' recursions no longer wait for it.
template <bool Stereo>
void MaximizerStage::processSteady (float* left, float* right, int numSamples, float& meter) noexcept
{
    const float D = driveSmoother.y;
    const float P = pushSmoother.y;
    const float O = outputSmoother.y;

    if (D > 0.0f)
        runSaturator<Stereo> (left, right, numSamples, D);

    if (P >= 1.0f)
    {
        meter = 1.0f;
        applyGain (left, numSamples, O);
        if (Stereo)
            applyGain (right, numSamples, O);
        return;
    }

    // The recursions run in locals: the compiler cannot keep members in registers across
    // stores through the sample pointers.
    const float ratio = O / P;
    // These locals must be written back at the end of the function; otherwise the next block
    // restarts from stale detector and envelope states.
    float detector = detectorState;
    PeakEnvelope envelope = grEnvelope;

    for (int i = 0; i < numSamples; ++i)
    {
        float L = left[i], R = Stereo ? right[i] : 0.0f;
        limitSample<Stereo> (L, R, P, ratio, detector, envelope, meter);
        left[i] = L;
        if (Stereo)
            right[i] = R;
    }

    detectorState = detector;
    grEnvelope = envelope;
}

// The emphasis runs one chunk ahead of the de-emphasis, in the same loop: the two filters'
// recursions are independent, so they overlap instead of each waiting out its own latency.
template <bool Stereo>
void MaximizerStage::runSaturator (float* left, float* right, int numSamples, float D) noexcept
{
    constexpr int channels = Stereo ? 2 : 1;
    constexpr int chunk = 64;
    // A mono block uses only the first lane, and the second lane is fed zeros.
    TptFilterLanes<2> pre, post;
    for (int c = 0; c < channels; ++c)
    {
        pre.load (c, emphasis[c]);
        post.load (c, deEmphasis[c]);
    }

    auto preStates = pre.loadStates<channels, 2>();
    auto postStates = post.loadStates<channels, 2>();

    const auto shelve = [left, right] (const TptFilterLanes<2>& lanes, TptFilterLanes<2>::States<channels, 2>& states, int i)
        __attribute__ ((always_inline))
    {
        LaneVectors<2>::Doubles in[1];
        in[0][0] = left[i];
        in[0][1] = Stereo ? right[i] : 0.0f;
        float y[2];
        lanes.step<channels, 2> (states, in, y);
        left[i] = y[0];
        if (Stereo)
            right[i] = y[1];
    };

    ChunkPipeline<chunk>::run (
        numSamples,
        [&] (int i, int) __attribute__ ((always_inline)) { shelve (pre, preStates, i); },
        [&] (int start, int count) __attribute__ ((always_inline))
        {
            // Between the two shelf passes, each chunk is saturated in place.
            saturateBlock (left + start, count, D);
            if (Stereo)
                saturateBlock (right + start, count, D);
        },
        [&] (int i, int) __attribute__ ((always_inline)) { shelve (post, postStates, i); });

    // The lane states are copied back into the member filters, so the next block continues from
    // them, whether it is per-sample or steady.
    pre.storeStates (preStates);
    post.storeStates (postStates);
    for (int c = 0; c < channels; ++c)
    {
        pre.storeState (c, emphasis[c]);
        post.storeState (c, deEmphasis[c]);
    }
}

void MaximizerStage::saturateBlock (float* data, int numSamples, float D) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = saturate (data[i], D);
}

void MaximizerStage::applyGain (float* data, int numSamples, float gain) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = data[i] * gain;
}

template <bool Stereo>
inline void MaximizerStage::limitSample (float& L, float& R, float P, float ratio, float& detector,
                                         PeakEnvelope& envelope, float& meter) const noexcept
{
    // Both channels are driven by their larger peak, so both get the same gain.
    const float peak = Stereo ? std::max (std::fabs (L), std::fabs (R)) : std::fabs (L);
    detector = (detectorCoeff * peak - detectorFeedback * detector) + detectorEpsilon;
    // The level is never below the peak, so |L × gain| ≤ P × ratio = O. While limiting, output
    // peaks cannot exceed Output.
    const float level = std::max (peak, std::sqrt (detector - detectorEpsilon));
    float gain = ratio;

    // Above the threshold the gain brings the level down to P; the meter follows that factor.
    if (level > P)
    {
        const float reduction = P / level;
        gain = reduction * ratio;
        // The meter follows the reduction factor, which is at most 1, through the envelope's
        // attack and release.
        meter = envelope.process (std::fabs (reduction));
    }
    else
    {
        // Below the threshold the meter jumps straight back to 1, and the envelope is not stepped.
        meter = 1.0f;
    }

    L = L * gain;
    R = R * gain;
}

bool MaximizerStage::clearNonFiniteState() noexcept
{
    bool poisoned = false;

    // Both channels' filters are checked, even when only mono blocks have run.
    for (int c = 0; c < 2; ++c)
    {
        for (auto* f : { &emphasis[c], &deEmphasis[c] })
        {
            if (! f->hasFiniteState())
            {
                f->clearState();
                poisoned = true;
            }
        }
    }

    // The detector, the envelope and the meter are reset together, so the limiter restarts from
    // silence.
    if (! std::isfinite (detectorState) || ! std::isfinite (grEnvelope.envelope))
    {
        detectorState = 0.0f;
        grEnvelope.envelope = 0.0f;
        gainReductionMeter.store (1.0f, std::memory_order_relaxed);
        poisoned = true;
    }

    return poisoned;
}
