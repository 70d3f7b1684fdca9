/*
 * Replaces the global new and delete with versions backed by malloc and free that count
 * allocations while a flag is set. Each test prepares a processor, resets the counter, turns
 * counting on around a run of blocks, then expects a count of zero. The first test processes one
 * block before counting starts; blocks then run while parameters move and buffers vary in length.
 * The second test also flips HQ during the counted blocks.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };

void* countedAllocation (std::size_t size)
{
    // Allocations from any thread are counted while the flag is on.
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    // A zero-byte request still gets one byte, so each call returns a distinct pointer; a failed
    // malloc throws std::bad_alloc, as operator new must.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

// These replace the operators for the whole test program, so allocations made by gtest and JUCE
// are counted as well while the flag is set.
void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

using namespace testing_helpers;

TEST (Allocation, SteadyStateProcessingNeverAllocates)
{
    for (bool hqOn : { false, true })
    {
        for (bool stereo : { true, false })
        {
            auto p = makePrepared (48000.0, 512, stereo);
            setLoudSettings (*p);
            setParameter (*p, ParameterTable::hq, hqOn ? 1.0f : 0.0f);

            auto buffer = makeSignal (stereo ? 2 : 1, 512, 48000.0);
            juce::MidiBuffer midi;
            p->processBlock (buffer, midi); // the HQ switch may allocate here, once

            // Resetting after the first block leaves only steady-state allocations in the count.
            allocations = 0;
            counting = true;
            for (int block = 0; block < 50; ++block)
            {
                setParameter (*p, ParameterTable::lowFreq, (float) (block % 10) / 10.0f);
                setParameter (*p, ParameterTable::drive, (float) (block % 7) / 7.0f);
                p->processBlock (buffer, midi);
                // A 100-sample buffer over the same channel data, so the processor also meets
                // blocks shorter than the prepared size.
                juce::AudioBuffer<float> shorter (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, 100);
                p->processBlock (shorter, midi);
            }
            counting = false;
            // The message names the failing combination, for example "HQ mono".
            EXPECT_EQ (allocations.load(), 0) << (hqOn ? "HQ " : "") << (stereo ? "stereo" : "mono");
        }
    }
}

TEST (Allocation, SwitchingHQAndMovingEveryParameterWhileBlocksRunNeverAllocates)
{
    for (bool stereo : { true, false })
    {
        auto p = makePrepared (48000.0, 512, stereo);
        auto buffer = makeSignal (stereo ? 2 : 1, 512, 48000.0);
        juce::MidiBuffer midi;
        juce::Random random (3);

        allocations = 0;
        counting = true;
        for (int block = 0; block < 40; ++block)
        {
            // HQ flips every third block; every other parameter takes a new value every block.
            for (int index = 0; index < LustroAudioProcessor::numParameters; ++index)
                if (index != ParameterTable::hq)
                    setParameter (*p, index, random.nextFloat());
            // Blocks 0–2 run with HQ on and blocks 3–5 with it off, repeating throughout the run.
            setParameter (*p, ParameterTable::hq, (block / 3) % 2 == 0 ? 1.0f : 0.0f);

            // Even blocks use the full 512 samples; odd blocks use a random length from 1 to 511.
            const int length = block % 2 == 0 ? 512 : 1 + random.nextInt (511);
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, length);
            p->processBlock (piece, midi);
        }
        counting = false;
        EXPECT_EQ (allocations.load(), 0) << (stereo ? "stereo" : "mono");
    }
}
