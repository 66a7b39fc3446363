/*
 * Words and colours the facts of events, projects, meetings and action items for the row cards.
 * The functions are pure, given `now`, except that MeetingCardDates keeps the texts it has made,
 * keyed by the meeting's time in milliseconds. Its texts hold for the `now` it was built with, so
 * a new instant needs a new object.
 */
#include "views/today/TodayCards.h"

#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/DateFormat.h"
#include "views/today/TodayDashboard.h"

#include <QHash>

namespace tanvo::today {

QString clockText(const QDateTime& time)
{
    return DateFormat::shortTime(time);
}

QString monthDayText(const QDateTime& time)
{
    return DateFormat::withSkeleton(time, QStringLiteral("MMMd"));
}

QString eventTimeText(const CalendarEvent& event)
{
    const QString start = event.startDate ? clockText(*event.startDate) : QStringLiteral("—");
    if (!event.endDate)
        return start;
    return start + QStringLiteral(" – ") + clockText(*event.endDate);
}

// The order of the tests matters. At 8:15 an event at 9:00 is 2700 seconds away and gets the
// colour of a near start; at 8:00 it is exactly 3600 away and does not. An event that has ended
// has a negative distance, so it passes the same test once the test for being under way has
// failed.
QString eventBarColor(const CalendarEvent& event, const QDateTime& now)
{
    if (!event.startDate)
        return QStringLiteral("0EA5E9");
    const QDateTime start = *event.startDate;
    // Without an end the event lasts no time at all, so it is under way only at the very instant
    // it starts.
    const QDateTime end = event.endDate.value_or(start);
    if (start <= now && end >= now)
        return QStringLiteral("EF4444");
    if (now.secsTo(start) < 3600)
        return QStringLiteral("F59E0B");
    return QStringLiteral("0EA5E9");
}

ColoredText projectHealthLabel(const QString& healthRaw)
{
    // Text that cannot be read falls back to green, which is not the same as the value `unknown`:
    // that one is read successfully and shows "Not Set".
    switch (projectHealthFromRaw(healthRaw).value_or(ProjectHealth::green)) {
    case ProjectHealth::green: break;
    case ProjectHealth::amber: return {QStringLiteral("At Risk"), QStringLiteral("F59E0B")};
    case ProjectHealth::red: return {QStringLiteral("Off Track"), QStringLiteral("EF4444")};
    case ProjectHealth::unknown: return {QStringLiteral("Not Set"), QStringLiteral("94A3B8")};
    }
    return {QStringLiteral("On Track"), QStringLiteral("10B981")};
}

ColoredText projectStatusLabel(const QString& statusRaw)
{
    switch (projectStatusFromRaw(statusRaw).value_or(ProjectStatus::active)) {
    case ProjectStatus::planning: return {QStringLiteral("Planning"), QStringLiteral("8B5CF6")};
    case ProjectStatus::active: break;
    case ProjectStatus::onHold: return {QStringLiteral("On Hold"), QStringLiteral("F59E0B")};
    case ProjectStatus::completed: return {QStringLiteral("Completed"), QStringLiteral("0EA5E9")};
    case ProjectStatus::archived: return {QStringLiteral("Archived"), QStringLiteral("64748B")};
    case ProjectStatus::cancelled: return {QStringLiteral("Cancelled"), QStringLiteral("EF4444")};
    }
    return {QStringLiteral("Active"), QStringLiteral("10B981")};
}

QString meetingCardDateText(const Meeting& meeting, const QDateTime& now)
{
    // Works out the day's bounds for a single text; for a list, keep one MeetingCardDates instead.
    return MeetingCardDates(now).textOf(meeting);
}

struct MeetingCardDates::State {
    explicit State(const QDateTime& now) : now(now), day(now) {}
    QDateTime now;
    LocalDay day;
    QHash<qint64, QString> texts;
};

MeetingCardDates::MeetingCardDates(const QDateTime& now) : m_state(std::make_unique<State>(now)) {}

// Defined here because State is complete only in this file, and the unique_ptr needs the complete
// type to delete it.
MeetingCardDates::~MeetingCardDates() = default;

QString MeetingCardDates::textOf(const Meeting& meeting)
{
    const QDateTime date = meetingDate(meeting);
    // An invalid time has no meaningful milliseconds to key a text by, so it goes round the kept
    // texts.
    if (!date.isValid())
        return isSameLocalDay(date, m_state->now) ? DateFormat::withSkeleton(date, QStringLiteral("jmm")) : monthDayText(date);
    const qint64 ms = date.toMSecsSinceEpoch();
    const auto kept = m_state->texts.constFind(ms);
    if (kept != m_state->texts.cend())
        return kept.value();
    const QString text = m_state->day.contains(ms) ? DateFormat::withSkeleton(date, QStringLiteral("jmm")) : monthDayText(date);
    m_state->texts.insert(ms, text);
    return text;
}

int openActionItemCount(const Meeting& meeting)
{
    int count = 0;
    for (const ActionItem& item : meeting.actionItems())
        count += item.isCompleted ? 0 : 1;
    return count;
}

QString meetingCardTitle(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("Untitled meeting") : title;
}

std::optional<ColoredText> dueLabel(const std::optional<QDateTime>& dueDate, const QDateTime& now)
{
    if (!dueDate)
        return std::nullopt;
    // A due time earlier today is still "Today": at 15:00, an item due at 9:00 turns overdue only
    // when the next local day begins. `none` cannot occur here, as a missing date has already
    // returned.
    switch (dueBucket(dueDate, now)) {
    case DueBucket::overdue: return ColoredText{QStringLiteral("Overdue · ") + monthDayText(*dueDate), QStringLiteral("EF4444")};
    case DueBucket::today: return ColoredText{QStringLiteral("Today"), QStringLiteral("F59E0B")};
    case DueBucket::later:
    case DueBucket::none: break;
    }
    return ColoredText{monthDayText(*dueDate), QString()};
}

}  // namespace tanvo::today
