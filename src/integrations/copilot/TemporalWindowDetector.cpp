#include "integrations/copilot/TemporalWindowDetector.h"

#include "platform/Text.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace tanvo {

namespace {

using Calendar = TemporalWindowDetector::Calendar;
using Interval = TemporalWindowDetector::Interval;

QDate localDate(const QDateTime& time, const Calendar& calendar)
{
    return time.toTimeZone(calendar.timeZone).date();
}

QDateTime startOf(const QDate& date, const Calendar& calendar)
{
    return date.startOfDay(calendar.timeZone);
}

// The clock time on that day; a time skipped by a daylight-saving change moves to the next
// existing one.
QDateTime clockTime(const QDate& date, int hour, const Calendar& calendar)
{
    return QDateTime(date, QTime(hour, 0), calendar.timeZone);
}

Interval ordered(QDateTime start, QDateTime end)
{
    if (!end.isValid() || end < start)
        end = start;
    return {start, end};
}

QDate startOfWeek(const QDate& date, const Calendar& calendar)
{
    const int back = (date.dayOfWeek() - int(calendar.firstDayOfWeek) + 7) % 7;
    return date.addDays(-back);
}

}  // namespace

TemporalWindowDetector::Calendar TemporalWindowDetector::Calendar::current()
{
    return {QTimeZone::systemTimeZone(), QLocale().firstDayOfWeek()};
}

Interval TemporalWindowDetector::dayWindow(const QDateTime& date, const Calendar& calendar)
{
    const QDate day = localDate(date, calendar);
    return ordered(startOf(day, calendar), startOf(day.addDays(1), calendar));
}

Interval TemporalWindowDetector::morningWindow(const QDateTime& date, const Calendar& calendar)
{
    const QDate day = localDate(date, calendar);
    return ordered(startOf(day, calendar), clockTime(day, 12, calendar));
}

Interval TemporalWindowDetector::afternoonWindow(const QDateTime& date, const Calendar& calendar)
{
    const QDate day = localDate(date, calendar);
    QDateTime noon = clockTime(day, 12, calendar);
    if (!noon.isValid())
        noon = startOf(day, calendar);
    return ordered(noon, clockTime(day, 18, calendar));
}

Interval TemporalWindowDetector::eveningWindow(const QDateTime& date, const Calendar& calendar)
{
    const QDate day = localDate(date, calendar);
    QDateTime evening = clockTime(day, 18, calendar);
    if (!evening.isValid())
        evening = startOf(day, calendar);
    return ordered(evening, startOf(day.addDays(1), calendar));
}

std::optional<TemporalWindowDetector::Window> TemporalWindowDetector::detect(const QString& question, const QDateTime& now,
                                                                             const Calendar& calendar)
{
    const QString q = Text::lowercased(question);
    const QDate today = localDate(now, calendar);
    auto contains = [&](const char* phrase) { return q.contains(QLatin1String(phrase)); };

    if (contains("this morning"))
        return Window{QStringLiteral("this morning"), morningWindow(now, calendar)};
    if (contains("this afternoon"))
        return Window{QStringLiteral("this afternoon"), afternoonWindow(now, calendar)};
    if (contains("this evening") || contains("tonight"))
        return Window{QStringLiteral("this evening"), eveningWindow(now, calendar)};
    if (contains("day before yesterday"))
        return Window{QStringLiteral("the day before yesterday"), dayWindow(startOf(today.addDays(-2), calendar), calendar)};
    if (contains("yesterday"))
        return Window{QStringLiteral("yesterday"), dayWindow(startOf(today.addDays(-1), calendar), calendar)};
    if (contains("today") || contains("earlier today"))
        return Window{QStringLiteral("today"), dayWindow(now, calendar)};

    const QDate weekStart = startOfWeek(today, calendar);
    if (contains("last week"))
        return Window{QStringLiteral("last week"),
                      ordered(startOf(weekStart.addDays(-7), calendar), startOf(weekStart, calendar))};
    if (contains("this week"))
        return Window{QStringLiteral("this week"),
                      ordered(startOf(weekStart, calendar), startOf(weekStart.addDays(7), calendar))};
    const QDate monthStart(today.year(), today.month(), 1);
    if (contains("last month"))
        return Window{QStringLiteral("last month"),
                      ordered(startOf(monthStart.addMonths(-1), calendar), startOf(monthStart, calendar))};
    if (contains("this month"))
        return Window{QStringLiteral("this month"),
                      ordered(startOf(monthStart, calendar), startOf(monthStart.addMonths(1), calendar))};

    // Counted spans end with today: the start of tomorrow.
    const QDate tomorrow = today.addDays(1);
    auto counted = [&](const QRegularExpression& pattern, const char* unit, int daysPerUnit) -> std::optional<Window> {
        const QRegularExpressionMatch match = pattern.match(q);
        if (!match.hasMatch())
            return std::nullopt;
        bool readable = false;
        const int count = match.captured(1).toInt(&readable, 10);
        if (!readable || count < 1)
            return std::nullopt;
        const QString label = QStringLiteral("the past %1 %2%3").arg(count).arg(QLatin1String(unit),
                                                                                 count == 1 ? QString() : QStringLiteral("s"));
        return Window{label, ordered(startOf(tomorrow.addDays(-qint64(count) * daysPerUnit), calendar), startOf(tomorrow, calendar))};
    };
    static const QRegularExpression days(QStringLiteral("(?:past|last)\\s+(\\d{1,3})\\s+days?"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression weeks(QStringLiteral("(?:past|last)\\s+(\\d{1,2})\\s+weeks?"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    if (auto window = counted(days, "day", 1))
        return window;
    return counted(weeks, "week", 7);
}

}  // namespace tanvo
