#include "dsp/DryDelayLine.h"

void DryDelayLine::setSize (int32_t newSize)
{
    ringSize = newSize;
    writeIndex = 0;
    ring.assign (static_cast<std::size_t> (newSize), 0.0f);
}
