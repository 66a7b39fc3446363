#pragma once

#include <QtGlobal>

namespace tanvo {

// The share `part` of `whole` as whole percent, truncated toward zero: 2 of 3 is 66, 17 of 25 is
// 68. Worked out in integers, so that every view that shows the same rate shows the same figure
// (a floating-point 0.29 × 100 would truncate to 28). 0 when `whole` is below 1.
constexpr qint64 wholePercent(qint64 part, qint64 whole)
{
    return whole < 1 ? 0 : part * 100 / whole;
}

}  // namespace tanvo
