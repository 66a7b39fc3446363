#pragma once

// The data sets of the Today dashboard, computed afresh from the records each time: the
// meetings of the day and of the last week, the open action items in plate order with their
// due counts, the active projects with their counts, the calendar events still worth showing
// and the next one to prepare for, and the greeting. Pure functions of their inputs and of the
// instant `now` they are given; days are local calendar days.

#include "integrations/CalendarStore.h"
#include "models/MeetingValueRecords.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <limits>
#include <memory>
#include <optional>
#include <set>

namespace tanvo {

class Meeting;
class Project;

namespace weekly {
struct MeetingStatsFacts;
}

namespace today {

using MeetingList = QList<std::shared_ptr<Meeting>>;
using ProjectList = QList<std::shared_ptr<Project>>;

// How many days back the dashboard's meetings reach (by update or creation time).
inline constexpr int meetingWindowDays = 90;
inline constexpr int recentMeetingLimit = 5;
inline constexpr int plateLimit = 6;
inline constexpr int activeProjectLimit = 5;
// Events that ended longer ago than this leave today's list.
inline constexpr qint64 endedEventGraceSeconds = 1800;
// How far ahead the preparation card looks.
inline constexpr qint64 prepHorizonSeconds = 7200;

// The first instant of the dashboard's meeting window: 90 local calendar days before `now`. A
// meeting is in the window when it was updated or created at or after it.
QDateTime meetingWindowStart(const QDateTime& now);

// "Good morning" (5-11), "Good afternoon" (12-16), "Good evening" (17-21), else "Hello", by the
// local hour of `now`; followed by ", " and the first space-separated word of the trimmed name
// when there is one.
QString greetingText(const QDateTime& now, const QString& userName);

// A meeting's date for the day tests: its start time, else its creation time.
QDateTime meetingDate(const Meeting& meeting);
// The start of the local day holding `now`, and of the next one.
QDateTime startOfDay(const QDateTime& now);
QDateTime startOfNextDay(const QDateTime& now);
bool isSameLocalDay(const QDateTime& time, const QDateTime& now);

// An action item's due date as the plate orders it, in milliseconds since the epoch: `noDueMs`
// without one, the lowest number for an invalid one (QDateTime orders those first).
inline constexpr qint64 noDueMs = std::numeric_limits<qint64>::max();
qint64 dueMsOf(const std::optional<QDateTime>& dueDate);

// What the dashboard keeps of an open action item: what a plate row shows of it. The whole item
// (its creation and completion times, e-mails, notes, priority) was kept for every open item of
// the window, some two hundred bytes each over a quarter of a million items.
struct OpenActionItem {
    QUuid id;
    QString description;
    std::optional<QString> assignee;
    std::optional<QDateTime> dueDate;

    static OpenActionItem of(const ActionItem& item) { return {item.id, item.description, item.assignee, item.dueDate}; }
    // As an open action item with these values and the others as a new item has them.
    ActionItem item() const;
};

// What the dashboard reads of a meeting, read from its record once: a recompute passes over
// thousands of meetings several times, and reading their values from the records in every pass
// (a lookup and a conversion each) held the window for tens of milliseconds after an import.
struct MeetingFacts {
    // Null while the facts were read from the stored values alone (factsFromValues); the
    // dashboard holds the record only of a meeting it shows with its record (see
    // `RecordHolders`), so a large window costs its facts, not its records.
    std::shared_ptr<Meeting> meeting;
    QUuid id;
    // The later of its update and creation times (milliseconds since the epoch; the lowest
    // number when neither is valid): in the window while at or after its start.
    qint64 windowMs = 0;
    // What a plate row shows of its meeting, kept only while it has open items: its title and
    // the names the user gave its speaker labels.
    QString title;
    QMap<QString, QString> speakerLabels;
    // Its open action items, in stored order: the dashboard counts and lists no other, and a
    // store's completed items are most of its items (kept for 50,000 meetings, they were over a
    // hundred megabytes).
    QList<OpenActionItem> actionItems;
    // Their due dates (dueMsOf), in the same order: the plate counts and orders the open items
    // of a whole store after each save, and reading each item for its date there walked a
    // quarter of a million items of some two hundred bytes each at 50,000 meetings.
    QList<qint64> dueMs;
    std::optional<QUuid> projectId;
    // Its place in the dashboard's order.
    StartThenCreationKey order;
    // The date the day tests use (the start time, else the creation time); the lowest number
    // when that time is invalid.
    qint64 dateMs = 0;
    // The action-items inbox, by the stored identifier or the location marker; and whether it
    // has the marker (what the inbox flag is judged by again when the identifier changes).
    bool isInbox = false;
    bool hasInboxLocation = false;
    // What the action items were decoded from: its length and hash.
    qsizetype itemsTextLength = 0;
    size_t itemsTextHash = 0;
    // What the weekly digest card reads of it, for a meeting dated at or after the card's first
    // date (`digestCardStartMs`) when the facts were read: the card's two weeks (and the days
    // after) are worked out from these, without their records. Null for earlier meetings.
    std::shared_ptr<const weekly::MeetingStatsFacts> stats;

    // Read from the meeting's values and stored action items; `inboxID` is the stored inbox
    // identifier (ActionItemsInbox::storedActionItemsInboxMeetingID). With the facts read
    // `before` of the same meeting, its items are taken from them when their stored text is
    // the same: most saves (an index flag, a title) leave the items as they were.
    // Its `stats` are read when it is dated at or after `digestStartMs`.
    static MeetingFacts of(const std::shared_ptr<Meeting>& meeting, const std::optional<QUuid>& inboxID,
                           const MeetingFacts* before = nullptr, qint64 digestStartMs = std::numeric_limits<qint64>::min());
    // Whether it was updated or created at or after `cutoff`.
    bool isInWindow(const QDateTime& cutoff) const;
    // The inbox flag judged again against another stored inbox identifier.
    void judgeInbox(const std::optional<QUuid>& inboxID);
};
using FactList = QList<MeetingFacts>;
// The stored fields of a meeting that factsFromValues reads, in its order: those of
// weekly::MeetingStatsFacts::storedFields() first, in theirs.
const QStringList& storedFactFields();
// The facts of one meeting read from the values of storedFactFields(), without its record
// (`meeting` stays null), its `stats` when it is dated at or after `digestStartMs`; none when
// the meeting was neither updated nor created at or after `cutoff`. Safe to call on any thread
// (a worker reads thousands of meetings with it).
std::optional<MeetingFacts> factsFromValues(const QVariantList& values, const QDateTime& cutoff, const std::optional<QUuid>& inboxID,
                                            qint64 digestStartMs);
// Each meeting's facts, in order, judged against the inbox identifier stored when called.
FactList factsOf(const MeetingList& meetings);

// Newest first by start time, meetings without one last, then newest first by creation time;
// equal meetings keep their order (the order of the dashboard's query).
void sortByStartThenCreation(FactList& meetings);

// The meetings without the action-items inbox, in order. The lists below hold records: a
// meeting whose record the facts do not hold is left out of them.
MeetingList visibleMeetings(const FactList& meetings);
// How many days before the start of today the weekly digest card's meetings reach: its week and
// the week before it, a day to spare for a change of clocks.
inline constexpr int digestCardDays = 15;
// What the weekly digest card reads of those of them dated at or after `digestCardDays` local
// days before the start of the day of `now` (later dates included), in order: the card works
// its numbers out from these, and reads the records of its week only to write a digest.
using StatsFactsList = QList<std::shared_ptr<const weekly::MeetingStatsFacts>>;
StatsFactsList digestCardFacts(const FactList& meetings, const QDateTime& now);
// The first instant of those dates (milliseconds since the epoch).
qint64 digestCardStartMs(const QDateTime& now);
// Those of them dated today, in order.
MeetingList todayMeetings(const FactList& meetings, const QDateTime& now);
// The first five of them not dated today but dated at or after seven days before `now` (later
// dates included), in order.
MeetingList recentMeetings(const FactList& meetings, const QDateTime& now);

// One open action item with what a plate row shows of the meeting that holds it.
struct OpenItem {
    ActionItem item;
    QUuid meetingId;
    QString meetingTitle;
    bool isInbox = false;
    // Its owner through the meeting's speaker names (Meeting::withSpeakerName).
    std::optional<QString> assignee;

    static OpenItem of(const OpenActionItem& item, const MeetingFacts& facts);
    static OpenItem of(const OpenActionItem& item, const QUuid& meetingId, const QString& meetingTitle, bool isInbox,
                       const QMap<QString, QString>& speakerLabels);
};

// 0 overdue (before the start of today), 1 due today, 2 later, 3 without a due date.
enum class DueBucket { overdue = 0, today = 1, later = 2, none = 3 };
DueBucket dueBucket(const std::optional<QDateTime>& dueDate, const QDateTime& now);
// The local day holding `now`, as two instants: what every due bucket is judged against, worked
// out once for a whole list (turning times to local time is the costly part).
struct LocalDay {
    explicit LocalDay(const QDateTime& now);
    DueBucket bucket(const std::optional<QDateTime>& dueDate) const;
    // The same for a due date given by dueMsOf.
    DueBucket bucketAt(qint64 dueMs) const;
    // Whether the instant `ms` (milliseconds since the epoch) lies within the day.
    bool contains(qint64 ms) const { return ms >= startMs && ms < nextStartMs; }
    qint64 startMs;
    qint64 nextStartMs;
};
// Which meetings (of a list in the dashboard's order) the dashboard needs the records of on the
// day of `now`: those the sections show by their records, today's and the recent ones (the
// preparation card's are today's). The plate, the counts, the projects and the weekly digest
// card are worked out from the facts alone: a calendar import of the coming week holds no
// records. Judged per meeting without a table of them: it runs after every save of an import.
class RecordHolders {
public:
    RecordHolders(const FactList& meetings, const QDateTime& now);
    bool holds(const MeetingFacts& facts) const
    {
        return !facts.isInbox
               && (m_day.contains(facts.dateMs) || (facts.dateMs >= m_recentFromMs && m_recent.contains(facts.id)));
    }

private:
    LocalDay m_day;
    // The recent ones, found by the walk recentMeetings makes, whether their records are held,
    // and the earliest of their dates: most meetings are older, and are told apart without a
    // look-up (the judge runs over every meeting after each save of an import).
    QSet<QUuid> m_recent;
    qint64 m_recentFromMs = std::numeric_limits<qint64>::max();
};

// True when `a` stands before `b` on the plate: the lower bucket first; within one bucket the
// earlier due date first; items without a due date never precede each other.
bool openItemPrecedes(const OpenItem& a, const OpenItem& b, const QDateTime& now);
// A stable sort by `openItemPrecedes`.
void sortOpenItems(QList<OpenItem>& items, const QDateTime& now);
// The open items of the meetings but the inbox, then those of the inbox meetings, sorted.
QList<OpenItem> openItems(const FactList& meetings, const QDateTime& now);
// The plate's figures without every open item copied and sorted: the first `limit` items of
// `openItems` (in its order), their number and the overdue and due-today counts.
struct Plate {
    QList<OpenItem> first;
    int count = 0;
    int overdue = 0;
    int dueToday = 0;
};
Plate plate(const FactList& meetings, const QDateTime& now, qsizetype limit);

// The plate kept meeting by meeting, so that after a save it costs what the saved meetings
// changed: the open items of each meeting noted as its facts are read, the meetings ordered by
// their earliest due date (and, apart, those with items without a due date) so that the first
// items are found among the first few meetings. It gives what `plate` gives over the same facts
// ordered by `sortByStartThenCreation`. The counts are judged against one local day: `reset`
// again when the day changes.
class PlateIndex {
public:
    // Every meeting's open items again, judged against the local day holding `now`.
    void reset(const FactList& meetings, const QDateTime& now);
    // The meeting's facts as read now, in place of what was noted of it.
    void note(const MeetingFacts& facts);
    void forget(const QUuid& id);
    // The local day the counts were judged against (null before the first reset).
    const QDate& day() const { return m_date; }
    Plate plate(qsizetype limit) const;

private:
    // A meeting's place among the others: by its earliest due date (0 among those without one),
    // then as forEachInPlateOrder and the dashboard's order take it.
    struct Place {
        qint64 dueMs = 0;
        bool isInbox = false;
        StartThenCreationKey order;
        QUuid id;
        bool operator<(const Place& other) const;
    };
    // What a plate row and a meeting's place take of its facts: a whole copy of them per
    // meeting made the index some 250 bytes a meeting.
    struct Noted {
        StartThenCreationKey order;
        bool isInbox = false;
        QString title;
        QMap<QString, QString> speakerLabels;
        QList<OpenActionItem> actionItems;
        QList<qint64> dueMs;
        int overdue = 0;
        int dueToday = 0;
        bool isDated = false;
        bool isUndated = false;
    };
    static Place placeOf(const QUuid& id, const Noted& noted, qint64 dueMs);
    static OpenItem openItem(const QUuid& id, const Noted& noted, qsizetype item);
    void add(const MeetingFacts& facts);

    LocalDay m_day{QDateTime::fromMSecsSinceEpoch(0)};
    QDate m_date;
    QHash<QUuid, Noted> m_meetings;
    std::set<Place> m_dated;
    std::set<Place> m_undated;
    int m_count = 0;
    int m_overdue = 0;
    int m_dueToday = 0;
};
int overdueCount(const QList<OpenItem>& items, const QDateTime& now);
int dueTodayCount(const QList<OpenItem>& items, const QDateTime& now);

// The projects that are planning, active or on hold (an unknown status counts as active), in
// the given order, and the first five of them with the favourites first.
struct ActiveProjects {
    ProjectList all;
    ProjectList shown;
};
ActiveProjects activeProjects(const ProjectList& projects);
// The meetings of `meetings` linked to the project.
int projectMeetingCount(const Project& project, const MeetingList& meetings);
// The open action items of those meetings plus the project's open stand-alone tasks.
int projectOpenItemCount(const Project& project, const MeetingList& meetings);
// Both counts for each project that `meetings` link to, in one pass over the meetings (the
// stand-alone tasks are not included: add them per project).
struct ProjectTally {
    int meetingCount = 0;
    int openMeetingItemCount = 0;
};
QHash<QUuid, ProjectTally> projectTallies(const FactList& meetings);

// Today's events (as fetched) without those that ended more than 30 minutes before `now`; an
// event without an end is judged by its start, one without either is dropped.
QList<CalendarEvent> eventsWorthShowing(const QList<CalendarEvent>& events, const QDateTime& now);
// The earliest event starting after `now` and at most two hours later.
std::optional<CalendarEvent> nextPrepEvent(const QList<CalendarEvent>& events, const QDateTime& now);
// The first of today's meetings created from the event; none for an event without identifier.
std::shared_ptr<Meeting> meetingForEvent(const MeetingList& todayMeetings, const CalendarEvent& event);
// The events that are not already shown as one of today's meetings, in order.
QList<CalendarEvent> eventsWithoutMeeting(const QList<CalendarEvent>& events, const MeetingList& todayMeetings);

}  // namespace today
}  // namespace tanvo

// Calendar events travel between the Today view and its cards inside QVariants.
Q_DECLARE_METATYPE(tanvo::CalendarEvent)
