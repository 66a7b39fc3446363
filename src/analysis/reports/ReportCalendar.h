#pragma once

// Calendar and text helpers shared by the cached cross-meeting reports: the report week (an
// ISO-8601 week in the local time zone, Monday 00:00 to the next Monday 00:00), the meeting date,
// the day texts of storage keys, the medium date of report texts and the text orders that keep
// report rows reproducible.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tanvo {
class Meeting;
class MLXService;
}

namespace tanvo::reports {

// Monday 00:00 local time of the ISO-8601 week (first weekday Monday) that holds `time`.
QDateTime isoWeekStart(const QDateTime& time);
// The following Monday 00:00 local time: seven calendar days after `weekStart`, so a week with a
// daylight-saving change lasts 167 or 169 hours.
QDateTime isoWeekEnd(const QDateTime& weekStart);
// `days` calendar days later (or earlier) at the same local clock time.
QDateTime addCalendarDays(const QDateTime& time, int days);
// Whole calendar days from the local day of `from` to the local day of `to`.
qint64 calendarDaysBetween(const QDateTime& from, const QDateTime& to);
// Complete days from `from` to `to` as the local calendar counts them (23 hours give 0; a day
// with a clock change still counts as one day); negative when `to` is earlier.
qint64 wholeDaysBetween(const QDateTime& from, const QDateTime& to);
// Half-open window test: at or after `start` and before `end`.
bool isInWindow(const QDateTime& time, const QDateTime& start, const QDateTime& end);

// "yyyy-MM-dd" of the local calendar day (the en_US_POSIX pattern of storage keys).
QString dayKeyText(const QDateTime& time);
// The medium date style of the current locale in the local time zone, no time ("Dec 8, 2025").
QString mediumDateText(const QDateTime& time);

// A meeting's `startTime`, else its `createdAt`.
QDateTime meetingDate(const Meeting& meeting);
// The title, or "Untitled meeting" when it is the empty text (spaces are kept).
QString titleOrUntitled(const QString& title);

// Seconds since 1970 rounded to the nearest whole second (halves away from zero), written as a
// floating-point number in its shortest form: "1765184400.0".
QString roundedUnixSecondsText(const QDateTime& time);
// Whole seconds since 1970, truncated toward zero: "1765184400".
QString truncatedUnixSecondsText(const QDateTime& time);

// Plain text order: Unicode scalar values after canonical (NFC) normalisation, so "Zeta" sorts
// before "alpha".
bool plainTextLess(const QString& a, const QString& b);
// The order a file browser uses: locale-aware, case-insensitive, digit runs by value.
int localizedStandardCompare(const QString& a, const QString& b);

// The first `limit` user-perceived characters followed by "…" when the text is longer.
QString cutToCharacters(const QString& text, qsizetype limit);
// "Low", "Medium", "High", "Critical" for the four raw severities; "Medium" for any other text.
QString riskSeverityWord(const QString& severityRaw);

// "<id>:<updatedAt rounded to the second>" of each meeting, in the given order, joined by "|".
QString meetingUpdateFingerprint(const QList<std::shared_ptr<Meeting>>& meetings);
// The head of a meeting's block in a structured text: "### <title> — <date>", then (when asked
// and set) "Client: <client>", then "Summary: <trimmed summary cut to summaryLimit>" when there
// is one, then "Decisions:" with the first four decisions when there are any.
enum class ClientLine { omitted, shown };
void appendMeetingHeading(QStringList& lines, const Meeting& meeting, qsizetype summaryLimit,
                          ClientLine client = ClientLine::omitted);

// True when the loaded on-device model is a catalogue entry with the thinking badge.
bool loadedModelSupportsThinking(const MLXService& service);

}  // namespace tanvo::reports
