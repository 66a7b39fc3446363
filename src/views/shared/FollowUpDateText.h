#pragma once

// The suggested date of a follow-up as the follow-ups page and the Today dashboard's suggestion
// row show it.

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace tanvo {

// "Today" when `date` falls on the current day of `zone`, "Tomorrow" on the next one, else the
// date as "MMM d" ("Mar 5" in English) in `locale` (empty: the default locale); earlier days too.
QString followUpDateText(const QDateTime& date, const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone(),
                         const QString& locale = {});

}  // namespace tanvo
