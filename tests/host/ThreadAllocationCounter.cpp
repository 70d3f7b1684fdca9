/*
 * Counts heap allocations per thread by replacing the C allocation entry points. Each replacement
 * bumps a thread-local total when counting is on for the calling thread, then forwards to glibc's
 * own allocator. A ThreadAllocationCounter snapshots that total on construction, switches counting
 * on, and reports how far it has grown since; its destructor switches counting off again.
 */
#include "ThreadAllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

// glibc's own allocator under its exported internal names: the replacements count and hand over.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
// Thread-locals of the executable itself live in its static TLS block: reading them allocates
// nothing, so the allocator can use them.
thread_local bool countingThisThread = false;
thread_local long allocationsOnThisThread = 0;

// Runs before each forwarded allocation; the total only ever grows, and getCount subtracts the
// snapshot rather than resetting it.
void noteAllocation() noexcept
{
    if (countingThisThread)
        ++allocationsOnThisThread;
}

bool isValidAlignment (std::size_t alignment) noexcept
{
    return alignment >= sizeof (void*) && (alignment & (alignment - 1)) == 0;
}
} // namespace

ThreadAllocationCounter::ThreadAllocationCounter() noexcept
    : countAtStart (allocationsOnThisThread)
{
    countingThisThread = true;
}

ThreadAllocationCounter::~ThreadAllocationCounter()
{
    countingThisThread = false;
}

long ThreadAllocationCounter::getCount() const noexcept
{
    return allocationsOnThisThread - countAtStart;
}

extern "C"
{
void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size) noexcept
{
    noteAllocation();
    // Counted on every call, whatever the block and size, since a reallocation may hand out a new
    // block.
    return __libc_realloc (block, size);
}

// Releases are not counted: only calls that can hand out a block raise the total.
void free (void* block) noexcept
{
    __libc_free (block);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    // Bad alignments are rejected before counting, e.g. 24 fails because 24 & 23 is 16, not 0.
    if (! isValidAlignment (alignment))
        return EINVAL;

    noteAllocation();
    void* block = __libc_memalign (alignment, size);
    if (block == nullptr)
        return ENOMEM;

    *result = block;
    return 0;
}
}
