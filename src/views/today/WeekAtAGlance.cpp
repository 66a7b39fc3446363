/*
 * Sorts calendar events into local days and joins them to stored meetings by calendar event
 * identifier. `weekDays` does this on plain values and returns positions in the events list, so
 * its result is valid only with that same list, unchanged. `dayGroups` builds on it: it reduces
 * the records to `LinkedMeeting`, then puts events, records and statuses back in place of
 * positions and ids. Whether an event has context is settled while grouping; whether a brief
 * exists is asked later, through `HasBrief`, when a status is needed.
 */
#include "views/today/WeekAtAGlance.h"

#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Text.h"
#include "views/today/TodayDashboard.h"
#include "views/today/UpcomingPrep.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace tanvo::today {

WeekWindow weekWindow(const QDateTime& now)
{
    QDateTime start = startOfNextDay(now);
    if (!start.isValid())
        start = now;
    // Adds calendar days to the date, not 7 × 24 hours to the instant, so the window ends at a
    // local midnight also when the clocks change within it. Called on a Monday, it runs from
    // Tuesday 0:00 to the next Tuesday 0:00.
    QDateTime end = QDateTime(start.date().addDays(7), QTime(0, 0), Qt::LocalTime);
    // Falling back to the start makes the window empty, since no instant is both at or after the
    // start and before it.
    if (!end.isValid())
        end = start;
    return {start, end};
}

QList<CalendarEvent> eventsInWeekWindow(const QList<CalendarEvent>& events, const QDateTime& now)
{
    const WeekWindow window = weekWindow(now);
    // Instants compared as numbers: comparing local date-times converts both sides every time.
    const qint64 startMs = window.start.toMSecsSinceEpoch();
    const qint64 endMs = window.end.toMSecsSinceEpoch();
    QList<CalendarEvent> kept;
    for (const CalendarEvent& event : events) {
        if (!event.startDate || !event.startDate->isValid())
            continue;
        const qint64 ms = event.startDate->toMSecsSinceEpoch();
        // The end is exclusive: an event at the closing midnight belongs to the day after the
        // window.
        if (ms >= startMs && ms < endMs)
            kept.append(event);
    }
    return kept;
}

bool hasMeaningfulTitle(const CalendarEvent& event)
{
    // Compared with the whole lower-cased title, so "Sync" is generic but "Sync with design" is
    // not. New entries must be in lower case, or they never match.
    static const QStringList generic{
        QStringLiteral("new event"), QStringLiteral("untitled"), QStringLiteral("untitled meeting"), QStringLiteral("meeting"),
        QStringLiteral("call"),      QStringLiteral("sync"),     QStringLiteral("standup"),          QStringLiteral("huddle"),
        QStringLiteral("event"),     QStringLiteral("block"),
    };
    if (!event.title)
        return false;
    const QString title = Text::trimmed(*event.title);
    return !title.isEmpty() && !generic.contains(Text::lowercased(title));
}

std::shared_ptr<Meeting> linkedMeeting(const CalendarEvent& event, const QList<std::shared_ptr<Meeting>>& meetings)
{
    // The loop accepts only non-empty identifiers, so nothing could match; leaving here spares the
    // walk.
    if (event.eventIdentifier.isEmpty())
        return nullptr;
    for (const auto& meeting : meetings) {
        if (!meeting->calendarEventId().isEmpty() && meeting->calendarEventId() == event.eventIdentifier)
            return meeting;
    }
    return nullptr;
}

bool eventHasPrepContext(const CalendarEvent& event)
{
    return !attendeeNames(event).isEmpty() || hasMeaningfulTitle(event);
}

namespace {

bool meetingHasPrepContext(const QString& participants, const QString& notes)
{
    // Shared by `LinkedMeeting::of` and `LinkedMeeting::fromValues`, so a meeting is judged alike
    // whether it comes from its record or from bare values.
    return !Meeting::splitCommaList(participants).isEmpty() || !Text::trimmed(notes).isEmpty();
}

}  // namespace

PrepStatus computePrepStatus(const CalendarEvent& event, const std::shared_ptr<Meeting>& meeting, const HasBrief& hasBrief)
{
    // The callback is tested before the call because calling an empty `std::function` throws. A
    // brief decides first: the meeting is ready even when neither it nor the event has context.
    if (meeting && hasBrief && hasBrief(meeting->id()))
        return PrepStatus::ready;
    // The meeting's participants and notes are read only when the event has no context of its own.
    const bool hasContext = eventHasPrepContext(event) || (meeting && LinkedMeeting::of(*meeting).hasContext);
    return hasContext ? PrepStatus::noPrep : PrepStatus::blocked;
}

LinkedMeeting LinkedMeeting::of(const Meeting& meeting)
{
    return {meeting.id(), meeting.calendarEventId(), meetingHasPrepContext(meeting.participantsString(), meeting.notes())};
}

const QStringList& LinkedMeeting::fields()
{
    // `fromValues` reads by position, so a change in this order must be made there too.
    static const QStringList names{QStringLiteral("id"), QStringLiteral("calendarEventId"), QStringLiteral("participantsString"),
                                   QStringLiteral("notes")};
    return names;
}

LinkedMeeting LinkedMeeting::fromValues(const QVariantList& values)
{
    // `value` gives an invalid variant past the end of the list, which converts to a null id or an
    // empty text, so a short list yields a meeting without context instead of failing.
    return {values.value(0).toUuid(), values.value(1).toString(), meetingHasPrepContext(values.value(2).toString(), values.value(3).toString())};
}

PrepStatus WeekEntry::status(const HasBrief& hasBrief) const
{
    // Follows the same order as `computePrepStatus`, but with the context that `weekDays` has
    // already worked out, so it needs neither the event nor the record.
    if (meetingId && hasBrief && hasBrief(*meetingId))
        return PrepStatus::ready;
    return hasContext ? PrepStatus::noPrep : PrepStatus::blocked;
}

namespace {

QString entryIdOf(const CalendarEvent& event)
{
    if (!event.eventIdentifier.isEmpty())
        return event.eventIdentifier;
    const double start = event.startDate ? Dates::toReferenceSeconds(*event.startDate) : 0.0;
    return event.title.value_or(QStringLiteral("?")) + u'@' + QString::number(start, 'f', 1);
}

}  // namespace

QString EventEntry::id() const
{
    return entryIdOf(event);
}

QList<WeekDay> weekDays(const QList<CalendarEvent>& events, const QList<LinkedMeeting>& meetings, const QDateTime& now)
{
    const WeekWindow window = weekWindow(now);
    // Each event's meeting, as linkedMeeting finds it (the first in order), looked up by hash.
    QHash<QString, const LinkedMeeting*> linked;
    for (const LinkedMeeting& meeting : meetings) {
        // `insert` replaces an existing entry, so without the `contains` check the last meeting
        // would win instead of the first. The stored pointers lead into `meetings`, which must
        // stay unchanged while the hash is in use.
        if (!meeting.calendarEventId.isEmpty() && !linked.contains(meeting.calendarEventId))
            linked.insert(meeting.calendarEventId, &meeting);
    }
    // Each timed event's instant once: comparing local date-times converts both sides each time
    // (the C library's mktime, which checks the time zone file), thousands of times for a full week.
    struct Timed {
        qint64 startMs;
        // The position in `events`, so that sorting moves small pairs instead of whole events.
        qsizetype event;
    };
    std::vector<Timed> timed;
    timed.reserve(std::size_t(events.size()));
    for (qsizetype i = 0; i < events.size(); ++i) {
        const CalendarEvent& event = events[i];
        // All-day events and those without a valid start are left out here and so appear under no
        // day.
        if (!event.isAllDay && event.startDate && event.startDate->isValid())
            timed.push_back({event.startDate->toMSecsSinceEpoch(), i});
    }
    // In start order, the events' own order kept for equal starts.
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.startMs < b.startMs; });
    QList<WeekDay> days;
    for (int day = 0; day < 7; ++day) {
        const QDateTime dayStart(window.start.date().addDays(day), QTime(0, 0), Qt::LocalTime);
        if (!dayStart.isValid())
            continue;
        // Taken from the date as well, so a day of 23 or 25 hours keeps exactly its own events.
        QDateTime dayEnd(dayStart.date().addDays(1), QTime(0, 0), Qt::LocalTime);
        if (!dayEnd.isValid())
            dayEnd = dayStart;
        const qint64 startMs = dayStart.toMSecsSinceEpoch();
        const qint64 endMs = dayEnd.toMSecsSinceEpoch();
        // The binary search needs the sort above. It jumps to the first event at or after the
        // day's start, and the loop stops at the first one of a later day, so events outside the
        // week are not walked through.
        const auto first = std::lower_bound(timed.begin(), timed.end(), startMs,
                                            [](const Timed& entry, qint64 ms) { return entry.startMs < ms; });
        WeekDay group{dayStart, {}};
        for (auto it = first; it != timed.end() && it->startMs < endMs; ++it) {
            const CalendarEvent& event = events[it->event];
            const LinkedMeeting* meeting = event.eventIdentifier.isEmpty() ? nullptr : linked.value(event.eventIdentifier);
            WeekEntry entry;
            entry.event = it->event;
            entry.entryId = entryIdOf(event);
            if (meeting)
                entry.meetingId = meeting->id;
            entry.attendeeCount = int(attendeeNames(event).size());
            // The rule of `eventHasPrepContext` written out, to reuse the attendee count instead
            // of collecting the names a second time, with the linked meeting's context added.
            entry.hasContext = entry.attendeeCount > 0 || hasMeaningfulTitle(event) || (meeting && meeting->hasContext);
            group.entries.append(std::move(entry));
        }
        // Appended even without entries, so an empty day keeps its place in the week.
        days.append(std::move(group));
    }
    return days;
}

QList<DayGroup> dayGroups(const QList<CalendarEvent>& events, const QList<std::shared_ptr<Meeting>>& meetings,
                          const QDateTime& now, const HasBrief& hasBrief)
{
    QList<LinkedMeeting> linked;
    QHash<QUuid, std::shared_ptr<Meeting>> records;
    for (const auto& meeting : meetings) {
        // Keeps the order of `meetings`, on which the choice of the first match in `weekDays`
        // depends; the hash beside it leads from the chosen id back to the record.
        linked.append(LinkedMeeting::of(*meeting));
        records.insert(meeting->id(), meeting);
    }
    QList<DayGroup> groups;
    for (const WeekDay& day : weekDays(events, linked, now)) {
        DayGroup group{day.date, {}};
        // `entry.event` indexes the very list that was passed to `weekDays`. The brief is asked
        // for here, once for each linked event when a callback is given.
        for (const WeekEntry& entry : day.entries)
            group.events.append({events[entry.event], entry.meetingId ? records.value(*entry.meetingId) : nullptr, entry.status(hasBrief)});
        groups.append(std::move(group));
    }
    return groups;
}

QString weekHeaderSubtitle(bool isAuthorized, const QList<DayGroup>& groups)
{
    if (!isAuthorized)
        return QStringLiteral("Calendar access needed");
    int total = 0;
    int ready = 0;
    for (const DayGroup& group : groups) {
        total += int(group.events.size());
        ready += int(std::count_if(group.events.begin(), group.events.end(),
                                   [](const EventEntry& entry) { return entry.prepStatus == PrepStatus::ready; }));
    }
    return weekHeaderSubtitle(total, ready);
}

QString weekHeaderSubtitle(int total, int ready)
{
    // Without events there is no share to show, so "0/0 prepped" never appears.
    if (total == 0)
        return QStringLiteral("Next 7 days");
    // A total of 1 with none ready gives "1 event · 0/1 prepped".
    return QString::number(total) + QStringLiteral(" event") + (total == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" · ")
           + QString::number(ready) + u'/' + QString::number(total) + QStringLiteral(" prepped");
}

std::optional<int> attendeeCountLabel(const CalendarEvent& event)
{
    const int count = int(attendeeNames(event).size());
    // A single named attendee gives no label: 1 becomes none, 2 stays 2.
    return count >= 2 ? std::optional(count) : std::nullopt;
}

PrepStatusStyle prepStatusStyle(PrepStatus status)
{
    // There is no default case, so a compiler can warn when a new status is not handled. `blocked`
    // leaves the switch for the return below it, which gives every path a value.
    switch (status) {
    case PrepStatus::ready:
        return {QStringLiteral("checkmark"), QStringLiteral("10B981"), QStringLiteral("Smart Prep is ready — open this meeting to review.")};
    case PrepStatus::noPrep:
        return {QStringLiteral("exclamationmark"), QStringLiteral("F59E0B"),
                QStringLiteral("No prep yet — open the meeting to generate a Smart Prep brief.")};
    case PrepStatus::blocked: break;
    }
    return {QStringLiteral("xmark"), QStringLiteral("94A3B8"),
            QStringLiteral("Not enough context for Smart Prep. Add attendees, a meaningful title, or notes.")};
}

}  // namespace tanvo::today
