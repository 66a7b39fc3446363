#pragma once

// Links a meeting with the other meetings of its recurring conversation (same recurring group,
// calendar event, or normalised title with overlapping participants) and tells what changed
// since the previous one. No model calls, no writes. Main thread only; each caller assigns its
// data context before a lookup.

#include "models/MeetingValueRecords.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tanvo {

class DataContext;
class Meeting;

// A meeting and its previous instance; the comparisons run on the two records.
struct MeetingContinuityDiff {
    std::shared_ptr<Meeting> current;
    std::shared_ptr<Meeting> previous;
};

class MeetingContinuityService {
public:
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

private:
    // Newest start time first, meetings without one after those with one, then newest
    // creation first.
    QList<std::shared_ptr<Meeting>> fetchNewestFirst(bool& failed);

    QPointer<DataContext> m_modelContext;
};

}  // namespace tanvo
