/*
 * Maps each target index to a place on the source curve, blends the two neighbours there, and
 * passes the result through one lambda that rounds and clamps. Counts of one are handled first,
 * because a single target point would make the step divide by zero.
 */
#include <algorithm>
#include <cmath>

#include "platform/helpkit/HelpKit32.h"

void HELPER_LinearInterpolation(const WORD* source, int sourceCount, WORD* target, int targetCount, int minimum,
                                int maximum)
{
    if (source == nullptr || target == nullptr || sourceCount < 1 || targetCount < 1)
        return;
    auto clamped = [&](double value) {
        const double rounded = std::trunc(value + 0.5);
        return static_cast<WORD>(std::clamp(rounded, static_cast<double>(std::max(minimum, 0)),
                                            static_cast<double>(std::clamp(maximum, 0, 65535))));
    };
    if (targetCount == 1 || sourceCount == 1) {
        std::fill(target, target + targetCount, clamped(source[0]));
        return;
    }
    const double step = static_cast<double>(sourceCount - 1) / (targetCount - 1);
    for (int j = 0; j < targetCount; ++j) {
        // With 3 points resampled to 5 the step is 0.5, so j = 3 gives x = 1.5, i = 1 and f = 0.5.
        const double x = j * step;
        const int i = std::min(static_cast<int>(x), sourceCount - 1);
        // The last point has no right neighbour; reading source[i + 1] would run past the array.
        if (i >= sourceCount - 1) {
            target[j] = clamped(source[sourceCount - 1]);
            continue;
        }
        const double f = x - i;
        target[j] = clamped(source[i] + (static_cast<double>(source[i + 1]) - source[i]) * f);
    }
}
