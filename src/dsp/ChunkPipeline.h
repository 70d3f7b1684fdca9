#pragma once

#include <algorithm>

// Runs a block through two recursive steps with a block-wise step between them, chunk by chunk,
// with the first step one chunk ahead of the second in the same loop. The two recursions are
// independent of each other, so their latencies overlap instead of adding up. Each sample still
// goes through ahead, then between, then behind.
//
// ahead (i, row) and behind (i, row) handle sample i, at `row` within its chunk;
// between (start, count) handles a whole chunk after its ahead steps and before its behind steps.
template <int Chunk>
struct ChunkPipeline
{
    template <typename Ahead, typename Between, typename Behind>
    [[gnu::always_inline]] static inline void run (int numSamples, Ahead&& ahead, Between&& between, Behind&& behind)
    {
        const int firstCount = std::min (Chunk, numSamples);
        for (int row = 0; row < firstCount; ++row)
            ahead (row, row);

        for (int start = 0; start < numSamples; start += Chunk)
        {
            const int count = std::min (Chunk, numSamples - start);
            between (start, count);

            const int next = start + Chunk;
            const int nextCount = std::max (0, std::min (Chunk, numSamples - next));

            int row = 0;
            for (; row < nextCount; ++row)
            {
                behind (start + row, row);
                ahead (next + row, row);
            }
            for (; row < count; ++row)
                behind (start + row, row);
        }
    }
};
