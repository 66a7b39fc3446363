#pragma once

// Calendar arithmetic in the user's local calendar (days added on the local clock, so a
// daylight-saving change does not shift the time of day), results in UTC.

#include <QDateTime>

namespace tanvo::LocalCalendar {

QDateTime addDays(const QDateTime& time, int days);
// Whole days elapsed from `from` to `to` on the local calendar: 23 hours give 0; negative when
// `to` lies before `from`.
qint64 wholeDaysBetween(const QDateTime& from, const QDateTime& to);

}  // namespace tanvo::LocalCalendar
