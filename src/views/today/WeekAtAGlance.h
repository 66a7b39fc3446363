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
#include <QVariantList>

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
// The event's own part of that context: named attendees or a meaningful title.
bool eventHasPrepContext(const CalendarEvent& event);

// What the week needs of a stored meeting that an event may link to, read without its record (on
// a worker for a large store).
struct LinkedMeeting {
    QUuid id;
    QString calendarEventId;
    bool hasContext = false;  // participants, or notes that are not blank
    static LinkedMeeting of(const Meeting& meeting);
    static LinkedMeeting fromValues(const QVariantList& values);  // of `fields()`, in order
    static const QStringList& fields();
};

// One event of the week: its place in the week's events, its identity (`EventEntry::id`), the
// first meeting linked to it, its named attendees and whether it has context for a brief.
struct WeekEntry {
    qsizetype event = 0;
    QString entryId;
    std::optional<QUuid> meetingId;
    int attendeeCount = 0;
    bool hasContext = false;
    PrepStatus status(const HasBrief& hasBrief) const;
};
struct WeekDay {
    QDateTime date;  // the start of the day
    QList<WeekEntry> entries;
};
// The seven days of the window with their timed events in start order (equal starts keep their
// order), days without events included, each event linked to the first of `meetings` (in their
// order) that holds its identifier. Pure, for any thread: a week of 100,000 events is grouped on
// a worker.
QList<WeekDay> weekDays(const QList<CalendarEvent>& events, const QList<LinkedMeeting>& meetings, const QDateTime& now);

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
// With access, for `total` events of which `ready` are prepared.
QString weekHeaderSubtitle(int total, int ready);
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
