#pragma once

#include <QtGlobal>

#include <cmath>

namespace tanvo {

// The share `part` of `whole` as whole percent: divided, then multiplied by 100 and truncated
// toward zero, as the reports define their rates (2 of 3 is 66, 17 of 25 is 68). Every view that
// shows the same rate takes it from here, so the figures agree. 0 when `whole` is below 1.
inline qint64 wholePercent(qint64 part, qint64 whole)
{
    return whole < 1 ? 0 : qint64(std::trunc(double(part) / double(whole) * 100));
}

}  // namespace tanvo
