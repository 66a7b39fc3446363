#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tanvo {

// Finds a phrase naming a span of calendar time in an English question ("yesterday", "last
// week", "the past 3 days") and turns it into a label and a date interval. Every boundary is
// computed in the given calendar (time zone and first day of the week), never with fixed
// numbers of seconds. Pure: no state, no store, no I/O.
class TemporalWindowDetector {
public:
    struct Calendar {
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        Qt::DayOfWeek firstDayOfWeek = Qt::Sunday;
        // The system time zone and the default locale's first day of the week.
        static Calendar current();
    };
    struct Interval {
        QDateTime start;
        QDateTime end;  // the first moment after the span; never before `start`
        bool operator==(const Interval&) const = default;
    };
    struct Window {
        QString label;
        Interval interval;
    };

    TemporalWindowDetector() = delete;

    static std::optional<Window> detect(const QString& question, const QDateTime& now, const Calendar& calendar);

    static Interval dayWindow(const QDateTime& date, const Calendar& calendar);
    static Interval morningWindow(const QDateTime& date, const Calendar& calendar);
    static Interval afternoonWindow(const QDateTime& date, const Calendar& calendar);
    static Interval eveningWindow(const QDateTime& date, const Calendar& calendar);
};

}  // namespace tanvo
