#pragma once

#include <atomic>
#include <cstdint>

// Carries parameter values from whichever thread sets them to the audio thread without a lock:
// the writer stores the value, then raises the slot's bit; the audio thread takes all raised
// bits at once and applies the newest value of each slot in slot order.
class DspHandOver
{
public:
    enum Slot : int
    {
        dryGain = 0,
        firstBandFreq = 1,  // six slots, one per band
        firstBandGain = 7,  // six slots, one per band
        drive = 13,
        push = 14,
        output = 15,
        blend = 16,
        numSlots = 17
    };

    static constexpr uint32_t allSlots = (1u << numSlots) - 1u;

    void publish (int slot, float value) noexcept
    {
        values[slot].store (value, std::memory_order_relaxed);
        pending.fetch_or (1u << slot, std::memory_order_release);
    }

    float latest (int slot) const noexcept { return values[slot].load (std::memory_order_relaxed); }

    template <typename Apply>
    void applyPending (Apply&& apply) noexcept
    {
        auto bits = pending.exchange (0, std::memory_order_acquire);

        for (int slot = 0; bits != 0; ++slot, bits >>= 1)
            if ((bits & 1u) != 0)
                apply (slot, values[slot].load (std::memory_order_relaxed));
    }

private:
    std::atomic<float> values[numSlots] {};
    std::atomic<uint32_t> pending { 0 };
};
