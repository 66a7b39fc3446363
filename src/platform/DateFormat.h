#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace tanvo::DateFormat {

// Formats a time in the local time zone with an ICU skeleton ("EEEMMMd" gives "Fri, Dec 18" in
// en_US, "yMMMd" gives "Dec 18, 2026"): the locale decides order, separators and abbreviations.
// `locale` is an ICU/BCP 47 name; empty means the default locale (QLocale's default).
QString withSkeleton(const QDateTime& time, const QString& skeleton, const QString& locale = {});

// Formats a time in the local time zone with a fixed ICU pattern ("h:mm a" gives "2:05 PM"):
// the pattern decides order and separators, the locale only the names of months, weekdays and
// the AM/PM marker.
QString withPattern(const QDateTime& time, const QString& pattern, const QString& locale = {});

// The time of day in the locale's short time style, in the local time zone: "3:05 PM" in
// en_US, "15:05" in en_GB or de_DE. Every time of day the user reads goes through here, so the
// tray and the window agree.
QString shortTime(const QDateTime& time, const QString& locale = {});

// Date styles without a time, as the platform names them.
QString abbreviatedDate(const QDateTime& time, const QString& locale = {});  // "Dec 18, 2026"
QString abbreviatedWeekdayMonthDay(const QDateTime& time, const QString& locale = {});  // "Fri, Dec 18"
QString shortDate(const QDateTime& time, const QString& locale = {});  // "12/18/26"

// The long date style with the short time style ("March 14, 2026 at 3:05 PM" in en_US).
QString longDateShortTime(const QDateTime& time, const QString& locale = {});
// The abbreviated date with the short time style ("Mar 14, 2026, 3:05 PM" in en_US).
QString abbreviatedDateShortTime(const QDateTime& time, const QString& locale = {});

// A time relative to `now` with abbreviated units in the largest whole unit that fits
// ("3 days ago", "2 hr. ago", "in 5 min." in en_US; seconds, minutes, hours, days, weeks,
// months or years).
QString relativeAbbreviated(const QDateTime& time, const QDateTime& now, const QString& locale = {});

// One formatter for many times: making it is the slow part, each `format` is quick. Formats in
// the local time zone of when it was made. Use one per thread.
class Formatter {
public:
    static Formatter withSkeleton(const QString& skeleton, const QString& locale = {});
    static Formatter withPattern(const QString& pattern, const QString& locale = {});
    // The abbreviated date, with the short time when `withTime`.
    static Formatter abbreviatedDate(bool withTime, const QString& locale = {});

    QString format(const QDateTime& time) const;

private:
    struct Implementation;
    std::shared_ptr<Implementation> m_implementation;
};

// `time` relative to `now` in the short units style with numbers ("in 3 days", "2 hr. ago",
// "in 1 wk."): the largest whole unit of seconds, minutes, hours, days, weeks, months or years
// between the two, truncated.
QString relativeShort(const QDateTime& time, const QDateTime& now, const QString& locale = {});

}  // namespace tanvo::DateFormat
