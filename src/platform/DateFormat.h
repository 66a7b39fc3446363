#pragma once

#include <QDateTime>
#include <QString>

namespace tanvo::DateFormat {

// Formats a time in the local time zone with an ICU skeleton ("EEEMMMd" gives "Fri, Dec 18" in
// en_US, "yMMMd" gives "Dec 18, 2026"): the locale decides order, separators and abbreviations.
// `locale` is an ICU/BCP 47 name; empty means the default locale (QLocale's default).
QString withSkeleton(const QDateTime& time, const QString& skeleton, const QString& locale = {});

// Formats a time in the local time zone with a fixed ICU pattern ("h:mm a" gives "2:05 PM"):
// the pattern decides order and separators, the locale only the names of months, weekdays and
// the AM/PM marker.
QString withPattern(const QDateTime& time, const QString& pattern, const QString& locale = {});

// Date styles without a time, as the platform names them.
QString abbreviatedDate(const QDateTime& time, const QString& locale = {});  // "Dec 18, 2026"
QString abbreviatedWeekdayMonthDay(const QDateTime& time, const QString& locale = {});  // "Fri, Dec 18"
QString shortDate(const QDateTime& time, const QString& locale = {});  // "12/18/26"

// The long date style with the short time style ("March 14, 2026 at 3:05 PM" in en_US).
QString longDateShortTime(const QDateTime& time, const QString& locale = {});

// `time` relative to `now` in the short units style with numbers ("in 3 days", "2 hr. ago",
// "in 1 wk."): the largest whole unit of seconds, minutes, hours, days, weeks, months or years
// between the two, truncated.
QString relativeShort(const QDateTime& time, const QDateTime& now, const QString& locale = {});

}  // namespace tanvo::DateFormat
