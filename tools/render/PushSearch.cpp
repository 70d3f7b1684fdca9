#include "PushSearch.h"

#include <algorithm>
#include <cmath>

bool PushSearch::record (double push, double lufs)
{
    ++count;
    const Point point { push, lufs };
    const bool closest = ! best.has_value() || std::abs (lufs - target) < std::abs (best->lufs - target);
    if (closest)
        best = point;

    if (std::abs (lufs - target) <= tolerance)
    {
        current = Outcome::reached;
        return closest;
    }

    // The newest point on each side always replaces the older one: it lies inside the bracket,
    // so the bracket still holds the target even if the loudness curve is not strictly rising.
    (lufs < target ? below : above) = point;
    chooseNext();
    return closest;
}

void PushSearch::chooseNext()
{
    if (! above.has_value())
    {
        if (below->push >= 100.0)
            finishWithBest (Outcome::tooQuietAtFullPush);
        else
            next = 100.0;
        return;
    }

    if (! below.has_value())
    {
        if (above->push <= 0.0)
            finishWithBest (Outcome::tooLoudAtNoPush);
        else
            next = 0.0;
        return;
    }

    if (count >= maxPasses)
        return finishWithBest (Outcome::unsettled);

    next = std::round ((below->push + above->push) / 2.0 / gridPercent) * gridPercent;

    const bool insideBracket = next > std::min (below->push, above->push) && next < std::max (below->push, above->push);
    if (! insideBracket)
        finishWithBest (Outcome::unsettled); // the grid has no setting left between the two ends
}

void PushSearch::finishWithBest (Outcome otherwise)
{
    current = std::abs (best->lufs - target) <= acceptableMiss ? Outcome::reached : otherwise;
}
