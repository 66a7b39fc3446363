#include "analysis/LocalCalendar.h"

namespace tanvo::LocalCalendar {

QDateTime addDays(const QDateTime& time, int days)
{
    return time.toLocalTime().addDays(days).toUTC();
}

qint64 wholeDaysBetween(const QDateTime& from, const QDateTime& to)
{
    const QDateTime start = from.toLocalTime();
    const QDateTime end = to.toLocalTime();
    qint64 days = start.date().daysTo(end.date());
    // A day counts once its time of day has been reached again.
    if (days > 0 && start.addDays(days) > end)
        --days;
    else if (days < 0 && start.addDays(days) < end)
        ++days;
    return days;
}

}  // namespace tanvo::LocalCalendar
