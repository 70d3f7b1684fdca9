#pragma once

// Counts the heap allocations that the calling thread makes while an instance lives. The host
// executable replaces the C allocator (malloc and its relatives, which operator new also calls)
// and exports the replacements, so the plug-in modules it loads allocate through them as well.
class ThreadAllocationCounter
{
public:
    ThreadAllocationCounter() noexcept;
    ~ThreadAllocationCounter();

    long getCount() const noexcept;

    ThreadAllocationCounter (const ThreadAllocationCounter&) = delete;
    ThreadAllocationCounter& operator= (const ThreadAllocationCounter&) = delete;

private:
    long countAtStart;
};
