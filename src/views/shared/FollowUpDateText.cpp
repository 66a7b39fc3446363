/*
 * Compares calendar days rather than elapsed hours, with both times taken into one zone: at 23:59,
 * a date two minutes ahead already reads "Tomorrow".
 */
#include "views/shared/FollowUpDateText.h"

#include "platform/DateFormat.h"

namespace tanvo {

QString followUpDateText(const QDateTime& date, const QDateTime& now, const QTimeZone& zone, const QString& locale)
{
    const QDate day = date.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(1))
        return QStringLiteral("Tomorrow");
    return DateFormat::withPattern(date, QStringLiteral("MMM d"), locale);
}

}  // namespace tanvo
