#pragma once

// The week ahead: the seven calendar days after today, each with its timed events in start
// order, every event linked to its stored meeting and marked with the readiness of a Smart Prep
// brief for it, and the texts of the card's header and rows. Pure functions; whether a meeting
// has a brief is asked through `HasBrief`.

#include "integrations/CalendarStore.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class Meeting;

namespace today {

// Whether a fresh Smart Prep brief is cached for the meeting.
using HasBrief = std::function<bool(const QUuid& meetingId)>;

// From the start of tomorrow (local calendar) to seven calendar days later.
struct WeekWindow {
    QDateTime start;
    QDateTime end;
};
WeekWindow weekWindow(const QDateTime& now);
// The fetched events that start in the window, in fetched order.
QList<CalendarEvent> eventsInWeekWindow(const QList<CalendarEvent>& events, const QDateTime& now);

enum class PrepStatus { ready, noPrep, blocked };

// A trimmed title that is not empty and is none of the generic ones ("meeting", "sync", ...).
bool hasMeaningfulTitle(const CalendarEvent& event);
// The first meeting whose non-empty calendar event identifier is the event's; none for an
// event without identifier.
std::shared_ptr<Meeting> linkedMeeting(const CalendarEvent& event, const QList<std::shared_ptr<Meeting>>& meetings);
// Ready with a cached brief of the linked meeting; otherwise not prepared when the event has
// context (named attendees, a meaningful title, or a meeting with participants or notes), else
// blocked.
PrepStatus computePrepStatus(const CalendarEvent& event, const std::shared_ptr<Meeting>& meeting, const HasBrief& hasBrief);

struct EventEntry {
    CalendarEvent event;
    std::shared_ptr<Meeting> resolvedMeeting;
    PrepStatus prepStatus = PrepStatus::blocked;
    // The event's identifier, else its title ("?" without one), "@" and its start in seconds
    // since 2001-01-01.
    QString id() const;
};

struct DayGroup {
    QDateTime date;  // the start of the day
    QList<EventEntry> events;
};

// The seven days of the window with their timed events in start order (equal starts keep their
// order), days without events included.
QList<DayGroup> dayGroups(const QList<CalendarEvent>& events, const QList<std::shared_ptr<Meeting>>& meetings,
                          const QDateTime& now, const HasBrief& hasBrief);

// "Calendar access needed", "Next 7 days", or "3 events · 1/3 prepped".
QString weekHeaderSubtitle(bool isAuthorized, const QList<DayGroup>& groups);
// The number of named attendees when there are two or more.
std::optional<int> attendeeCountLabel(const CalendarEvent& event);

struct PrepStatusStyle {
    QString symbol;
    QString colorHex;
    QString text;
};
PrepStatusStyle prepStatusStyle(PrepStatus status);

}  // namespace today
}  // namespace tanvo
