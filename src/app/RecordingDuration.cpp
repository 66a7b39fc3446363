/*
 * Turns a count of seconds into clock text, using whole-number arithmetic once the value is in
 * range.
 */
#include "app/RecordingDuration.h"

#include <cmath>
#include <limits>

namespace tanvo {

QString formatRecordingDuration(double seconds)
{
    qint64 total = 0;
    // Converting an out-of-range double to an integer is undefined, so huge values are clamped
    // first.
    if (std::isfinite(seconds) && seconds > 0)
        total = seconds >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                         : qint64(std::trunc(seconds));
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 secs = total % 60;
    // 3599.9 gives "59:59"; 3725 gives "1:02:05".
    if (total < 3600)
        return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'));
}

}  // namespace tanvo
