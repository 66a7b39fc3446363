/*
 * Turns events, suggestions and action items into the value maps that the rows bind to, holding no
 * state between calls. Optional fields become an empty text or 0, so a row finds each of its keys
 * whether or not the record has the value. The caller passes `now` where a date is worded, which
 * lets all rows of one list be judged at the same instant.
 */
#include "views/today/SeriesRows.h"

#include "models/Meeting.h"
#include "platform/DateFormat.h"
#include "views/today/TodayCards.h"
#include "views/today/TodayDashboard.h"
#include "platform/Text.h"

namespace tanvo::today {

QString followUpDateText(const QDateTime& date, const QDateTime& now)
{
    // Both times become local dates before they are compared, so the calendar day decides and not
    // the hours between: at 23:30, a date of 00:30 the next morning reads "Tomorrow".
    const QDate day = date.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(1))
        return QStringLiteral("Tomorrow");
    // Dates before today end here too: yesterday is shown as its month and day.
    return DateFormat::withPattern(date, QStringLiteral("MMM d"));
}

QVariantMap calendarEventRowValues(const CalendarEvent& event)
{
    return {{QStringLiteral("title"), event.title.value_or(QStringLiteral("Untitled"))},
            {QStringLiteral("startText"), event.startDate ? clockText(*event.startDate) : QString()},
            // An event without both times has no duration to show.
            {QStringLiteral("durationText"), event.durationText()},
            {QStringLiteral("attendeeCount"), event.attendees ? int(event.attendees->size()) : 0},
            {QStringLiteral("location"), event.location.value_or(QString())}};
}

namespace {

// The reason without a case of its own leaves the switch and shares the last return, which also
// gives a symbol for a value outside the enumeration. With no default label, compilers can warn
// when a new reason is not handled.
QString reasonSymbol(FollowUpSuggestion::SuggestionReason reason)
{
    using Reason = FollowUpSuggestion::SuggestionReason;
    switch (reason) {
    case Reason::pendingActionItems: return QStringLiteral("checklist");
    case Reason::overdueDeadlines: return QStringLiteral("exclamationmark.triangle");
    case Reason::upcomingDeadlines: return QStringLiteral("calendar.badge.clock");
    case Reason::recurringFollowUp: return QStringLiteral("arrow.triangle.2.circlepath");
    case Reason::noRecentActivity: break;
    }
    return QStringLiteral("clock.badge.questionmark");
}

QString priorityName(FollowUpSuggestion::Priority priority)
{
    switch (priority) {
    case FollowUpSuggestion::Priority::high: return QStringLiteral("high");
    case FollowUpSuggestion::Priority::medium: return QStringLiteral("medium");
    case FollowUpSuggestion::Priority::low: break;
    }
    return QStringLiteral("low");
}

}  // namespace

QVariantMap suggestionRowValues(const FollowUpSuggestion& suggestion, const QDateTime& now)
{
    // A suggestion may come without a meeting, so the pointer is tested before the title is read;
    // a missing meeting and an empty title then end in the same placeholder.
    const QString title = suggestion.meeting ? suggestion.meeting->title() : QString();
    return {{QStringLiteral("title"), title.isEmpty() ? QStringLiteral("Untitled Meeting") : title},
            {QStringLiteral("reasonTitle"), FollowUpSuggestion::rawValue(suggestion.reason)},
            {QStringLiteral("reasonSymbol"), reasonSymbol(suggestion.reason)},
            {QStringLiteral("priority"), priorityName(suggestion.priority)},
            {QStringLiteral("actionsText"),
             suggestion.relatedItems.isEmpty() ? QString() : Text::countedNoun(suggestion.relatedItems.size(), QStringLiteral("action"))},
            {QStringLiteral("deadlinesText"), suggestion.relatedDeadlines.isEmpty()
                                                  ? QString()
                                                  : Text::countedNoun(suggestion.relatedDeadlines.size(), QStringLiteral("deadline"))},
            {QStringLiteral("dateText"), suggestion.suggestedDate ? followUpDateText(*suggestion.suggestedDate, now) : QString()}};
}

QVariantMap actionInSeriesRowValues(const ActionItem& item, const Meeting& meeting)
{
    // The series index is written as it is stored, with nothing added: an index of 4 gives "#4".
    return {{QStringLiteral("itemDescription"), item.description},
            {QStringLiteral("isCompleted"), item.isCompleted},
            {QStringLiteral("seriesText"), u'#' + QString::number(meeting.recurringIndex())},
            {QStringLiteral("assignee"), item.assignee.value_or(QString())}};
}

}  // namespace tanvo::today
