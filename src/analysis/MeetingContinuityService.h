#pragma once

// Links a meeting with the other meetings of its recurring conversation (same recurring group,
// calendar event, or normalised title with overlapping participants) and tells what changed
// since the previous one. No model calls, no writes. Main thread only; each caller assigns its
// data context before a lookup. Callers that hold their own data context or meeting list (the
// reports) use the static forms over a given list instead of the shared instance.

#include "models/MeetingValueRecords.h"

#include "store/DataContext.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace tanvo {

class Meeting;

// What the previous-meeting lookup compares of one meeting, taken from its record or from its
// stored values (`storedFields`, in that order), so that a lookup over thousands of meetings
// needs neither all their records nor a pass over all of them.
struct ContinuityKey {
    QUuid id;
    std::optional<QDateTime> startTime;
    QDateTime createdAt;
    QString normalizedTitle;
    std::optional<QUuid> recurringGroupId;
    QString calendarEventId;
    // Lower-cased, as the meeting lists them.
    QStringList participants;

    static ContinuityKey of(const Meeting& meeting);
    static const QStringList& storedFields();
    static ContinuityKey fromValues(const QVariantList& values);
    // The start time, else the creation time.
    QDateTime date() const { return startTime.value_or(createdAt); }
};

// The stored meetings as the previous-meeting lookup searches them: newest start first (those
// without a start after those with one), then newest creation, then the order they were given
// or added in; each found through the meetings of its recurring group, its calendar event and
// its title only. `previousOf` gives what previousMeetingAmong gives over the same meetings.
class PreviousMeetingIndex {
public:
    // Replaces the meetings; `keys` in storage order.
    void assign(const QList<ContinuityKey>& keys);
    // A meeting saved since: a changed one keeps its place among equals, a new one comes last.
    void insertOrReplace(const ContinuityKey& key);
    void remove(const QUuid& id);
    qsizetype size() const { return qsizetype(m_keys.size()) - m_removed; }

    // The id of the newest earlier related meeting outside the reference's own time slot.
    std::optional<QUuid> previousOf(const ContinuityKey& reference) const;

private:
    void arrange() const;

    struct Slot {
        ContinuityKey key;
        qint64 sequence = 0;
        bool removed = false;
    };
    std::vector<Slot> m_keys;
    QHash<QUuid, qsizetype> m_slotOf;
    qint64 m_nextSequence = 0;
    qsizetype m_removed = 0;
    // Positions in the lookup order, per bucket; rebuilt after a change.
    mutable bool m_arranged = false;
    mutable std::vector<qsizetype> m_order;
    mutable QHash<QUuid, std::vector<qsizetype>> m_byGroup;
    mutable QHash<QString, std::vector<qsizetype>> m_byEvent;
    mutable QHash<QString, std::vector<qsizetype>> m_byTitle;
};

// A meeting and its previous instance; the comparisons run on the two records.
struct MeetingContinuityDiff {
    std::shared_ptr<Meeting> current;
    std::shared_ptr<Meeting> previous;
};

class MeetingContinuityService {
public:
    using MeetingList = QList<std::shared_ptr<Meeting>>;

    static constexpr double sameSlotSeconds = 120;

    static MeetingContinuityService& shared();

    DataContext* modelContext() const { return m_modelContext; }
    void setModelContext(DataContext* context) { m_modelContext = context; }

    // The newest earlier related meeting outside the meeting's own time slot; none without a
    // data context or when the fetch fails.
    std::shared_ptr<Meeting> previousMeeting(const Meeting& meeting);
    // Every related meeting, newest first (the meeting itself included when related to itself);
    // the meeting alone without a data context or when the fetch fails.
    QList<std::shared_ptr<Meeting>> priorInstances(const std::shared_ptr<Meeting>& meeting);
    // The other related meetings within two minutes of it, oldest created first.
    QList<std::shared_ptr<Meeting>> duplicateInstances(const Meeting& meeting);

    // The lookups over a list already fetched. `meetingsNewestFirst` gives every meeting of the
    // context in the lookup order: newest start time first, meetings without one after those
    // with one, then newest creation first; none without a context or when the fetch fails.
    static std::optional<MeetingList> meetingsNewestFirst(DataContext* context);
    // The first meeting of `newestFirst` that passes `isPreviousCandidate` for the meeting.
    static std::shared_ptr<Meeting> previousMeetingAmong(const Meeting& meeting, const MeetingList& newestFirst);
    // The same for each of `meetings`, found through a PreviousMeetingIndex of `newestFirst`
    // (one entry per meeting of `meetings`, nullptr where none qualifies).
    static MeetingList previousMeetingsAmong(const MeetingList& meetings, const MeetingList& newestFirst);
    // The meetings of `newestFirst` related to the meeting, in that order.
    static MeetingList relatedMeetingsAmong(const Meeting& meeting, const MeetingList& newestFirst);

    // Comparisons of a current meeting with its previous one.
    static QStringList joinedParticipants(const Meeting& current, const Meeting& previous);
    static QStringList droppedParticipants(const Meeting& current, const Meeting& previous);
    static QList<ActionItem> resolvedItems(const Meeting& current, const Meeting& previous);
    static QList<ActionItem> stillOpenItems(const Meeting& current, const Meeting& previous);
    static QList<ActionItem> newActionItems(const Meeting& current, const Meeting& previous);
    static QList<Decision> newDecisions(const Meeting& current, const Meeting& previous);
    static QStringList newTopics(const Meeting& current, const Meeting& previous);
    static QStringList droppedTopics(const Meeting& current, const Meeting& previous);
    // Whole local calendar days from previous's date to current's (negative when later).
    static std::optional<int> daysSincePrevious(const Meeting& current, const Meeting& previous);
    // Current's recording length minus previous's, in seconds; none when either has none.
    static std::optional<double> durationDelta(const Meeting& current, const Meeting& previous);

    // The rule tests. `isRelated` is not symmetric: the reference meeting's event id and title
    // are looked at first.
    static bool isRelated(const Meeting& reference, const Meeting& other);
    static bool isPreviousCandidate(const Meeting& candidate, const Meeting& reference, const QDateTime& referenceDate);
    static bool isSameTimeSlot(const QDateTime& referenceDate, const Meeting& other);
    static bool isGenericTitle(const QString& normalizedTitle);
    static QSet<QString> participantSet(const Meeting& meeting);
    // Lower-cased; every character but a-z, 0-9 and space becomes a space; blanks collapsed.
    static QString normalizedTitle(const QString& title);
    // The meeting's start time, else its creation time: the date every comparison uses.
    static QDateTime meetingDate(const Meeting& meeting);

private:
    QPointer<DataContext> m_modelContext;
};

}  // namespace tanvo
