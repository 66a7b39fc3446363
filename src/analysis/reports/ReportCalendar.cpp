/*
 * Holds the date, text and ordering helpers that the reports share. Day and week boundaries are
 * worked out in the local time zone and handed back in UTC, so stored times compare directly while
 * keys follow the user's calendar. The week and day-shifting functions return their input when it
 * is invalid or the result would be. The text helpers shorten, label and fingerprint meetings, and
 * their exact output matters because fingerprints are compared as strings.
 */
#include "analysis/reports/ReportCalendar.h"

#include "ai/MLXService.h"
#include "analysis/LocalCalendar.h"
#include "models/Meeting.h"
#include "models/ProjectValueRecords.h"
#include "platform/DateFormat.h"
#include "platform/Ids.h"
#include "platform/Text.h"

#include <QCollator>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace tanvo::reports {

QDateTime isoWeekStart(const QDateTime& time)
{
    if (!time.isValid())
        return time;
    const QDate day = time.toLocalTime().date();
    // Qt numbers Monday 1 to Sunday 7, so a Thursday moves back 3 days and a Sunday 6, staying in
    // the week that is ending.
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    // Asks for the first moment of the day instead of 00:00, which does not exist where a clock
    // change skips midnight.
    const QDateTime start = monday.startOfDay(Qt::LocalTime);
    return start.isValid() ? start.toUTC() : time;
}

QDateTime isoWeekEnd(const QDateTime& weekStart)
{
    // Seven calendar days, not 168 hours: in a week with a one-hour clock change the span is 167
    // or 169 hours and still ends at local midnight.
    const QDateTime end = addCalendarDays(weekStart, 7);
    return end.isValid() ? end : weekStart;
}

QDateTime addCalendarDays(const QDateTime& time, int days)
{
    if (!time.isValid())
        return time;
    const QDateTime moved = time.toLocalTime().addDays(days);
    return moved.isValid() ? moved.toUTC() : time;
}

qint64 calendarDaysBetween(const QDateTime& from, const QDateTime& to)
{
    // Counts date changes, not elapsed time: 23:59 to 00:01 the next day is 1, and a later first
    // argument gives a negative number.
    return from.toLocalTime().date().daysTo(to.toLocalTime().date());
}

qint64 wholeDaysBetween(const QDateTime& from, const QDateTime& to)
{
    return LocalCalendar::wholeDaysBetween(from, to);
}

bool isInWindow(const QDateTime& time, const QDateTime& start, const QDateTime& end)
{
    // The end is excluded, so a meeting at exactly Monday 00:00 belongs to the new week and never
    // to two weeks.
    return time >= start && time < end;
}

QString dayKeyText(const QDateTime& time)
{
    return time.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString mediumDateText(const QDateTime& time)
{
    return DateFormat::abbreviatedDate(time);
}

QDateTime meetingDate(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}

QString titleOrUntitled(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("Untitled meeting") : title;
}

QString roundedUnixSecondsText(const QDateTime& time)
{
    // Rounds to the nearest second, halves away from zero: 1,500 ms gives "2.0" and 1,499 ms gives
    // "1.0".
    const double seconds = std::round(double(time.toMSecsSinceEpoch()) / 1000.0);
    return QString::number(qint64(seconds)) + QStringLiteral(".0");
}

QString truncatedUnixSecondsText(const QDateTime& time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    return QString::number(ms / 1000);  // C++ division truncates toward zero
}

bool plainTextLess(const QString& a, const QString& b)
{
    // Composed and decomposed forms of a letter become equal, and comparison goes by code point.
    // Comparing UTF-16 units instead would put characters above U+FFFF before those from U+E000 to
    // U+FFFF.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

int localizedStandardCompare(const QString& a, const QString& b)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Compares digit runs as numbers, so "Item 2" sorts before "Item 10".
    collator.setNumericMode(true);
    return collator.compare(a, b);
}

QString cutToCharacters(const QString& text, qsizetype limit)
{
    // The limit counts user-visible characters, so an emoji or accented letter is never split. The
    // ellipsis comes on top: a cut text has limit + 1 characters.
    if (Text::graphemeCount(text) <= limit)
        return text;
    return Text::graphemePrefix(text, limit) + QStringLiteral("…");
}

QString riskSeverityWord(const QString& severityRaw)
{
    for (const RiskSeverity severity : allRiskSeverities()) {
        if (severityRaw == rawValue(severity))
            return Text::capitalizedFirst(severityRaw);
    }
    // Reached by an empty or unrecognised severity, so each risk line still gets a word.
    return QStringLiteral("Medium");
}

QString meetingUpdateFingerprint(const QList<std::shared_ptr<Meeting>>& meetings)
{
    QStringList parts;
    // Parts follow the order of the list, so the same meetings in another order give a different
    // fingerprint. An empty list gives an empty string.
    for (const auto& meeting : meetings)
        parts << uuidText(meeting->id()) + u':' + roundedUnixSecondsText(meeting->updatedAt());
    return parts.join(u'|');
}

void appendMeetingHeading(QStringList& lines, const Meeting& meeting, qsizetype summaryLimit, ClientLine client)
{
    lines << QStringLiteral("### ") + titleOrUntitled(meeting.title()) + QStringLiteral(" — ") +
                 mediumDateText(meetingDate(meeting));
    if (client == ClientLine::shown && !meeting.clientName().isEmpty())
        lines << QStringLiteral("Client: ") + meeting.clientName();
    // Trimmed before the test, so a summary of nothing but whitespace adds no line.
    const QString summary = Text::trimmed(meeting.summary());
    if (!summary.isEmpty())
        lines << QStringLiteral("Summary: ") + cutToCharacters(summary, summaryLimit);
    const QList<Decision> decisions = meeting.decisions();
    if (!decisions.isEmpty()) {
        lines << QStringLiteral("Decisions:");
        for (const Decision& decision : decisions.mid(0, 4))
            lines << QStringLiteral("- ") + decision.description;
    }
}

bool loadedModelSupportsThinking(const MLXService& service)
{
    const std::optional<QString>& loaded = service.loadedModelID();
    if (!loaded)
        return false;
    for (const LMModel& model : MLXService::availableModels()) {
        if (model.id == *loaded)
            return model.supportsThinking();
    }
    // A loaded model that is not in the list counts as not supporting thinking, the same answer as
    // when none is loaded.
    return false;
}

}  // namespace tanvo::reports
