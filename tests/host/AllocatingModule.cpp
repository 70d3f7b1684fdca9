// A module that the host tests load with dlopen, the way JUCE loads a plug-in binary, to show that
// the allocation counter sees allocations made inside such modules.
#include <cstdlib>

#define LUSTRINE_EXPORT extern "C" __attribute__ ((visibility ("default")))

LUSTRINE_EXPORT void* allocateWithNew() { return new char[64]; }
LUSTRINE_EXPORT void releaseWithDelete (void* block) { delete[] static_cast<char*> (block); }

LUSTRINE_EXPORT void* allocateWithMalloc() { return std::malloc (64); }
LUSTRINE_EXPORT void releaseWithFree (void* block) { std::free (block); }
