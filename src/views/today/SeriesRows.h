#pragma once

// What the three small list rows kept with the dashboard show: a calendar event to select (its
// title, start, duration, attendees and place), a follow-up suggestion (its reason, counts and
// suggested date) and an action item of a recurring series (its text, completion, place in the
// series and assignee). Each function gives the row's values by the names of its QML properties.

#include "analysis/FollowUpService.h"
#include "integrations/CalendarStore.h"

#include <QDateTime>
#include <QVariantMap>

namespace tanvo {

class Meeting;

namespace today {

// "Today", "Tomorrow", or the date as "MMM d".
QString followUpDateText(const QDateTime& date, const QDateTime& now);

// "title" ("Untitled" without one), "startText" (empty without a start), "durationText" (empty
// unless both times are known), "attendeeCount" (0 without attendees), "location".
QVariantMap calendarEventRowValues(const CalendarEvent& event);
// "title" ("Untitled Meeting" for an empty one), "reasonTitle", "reasonSymbol", "priority"
// ("high", "medium", "low"), "actionsText" ("2 actions", empty without items), "deadlinesText",
// "dateText" (empty without a suggested date).
QVariantMap suggestionRowValues(const FollowUpSuggestion& suggestion, const QDateTime& now);
// "itemDescription", "isCompleted", "seriesText" ("#4"), "assignee" (empty without one).
QVariantMap actionInSeriesRowValues(const ActionItem& item, const Meeting& meeting);

}  // namespace today
}  // namespace tanvo
