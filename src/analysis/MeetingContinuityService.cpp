#include "analysis/MeetingContinuityService.h"

#include "analysis/LocalCalendar.h"
#include "models/Meeting.h"
#include "platform/Text.h"
#include "store/DataContext.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tanvo {
namespace {

using MeetingList = MeetingContinuityService::MeetingList;

// Records of `current` whose lower-cased description `previous` lacks.
template <typename Record>
QList<Record> newByDescription(const QList<Record>& current, const QList<Record>& previous)
{
    QSet<QString> known;
    for (const Record& record : previous)
        known.insert(Text::lowercased(record.description));
    QList<Record> added;
    for (const Record& record : current) {
        if (!known.contains(Text::lowercased(record.description)))
            added.append(record);
    }
    return added;
}

QStringList topicsMissingFrom(const Meeting& source, const Meeting& other)
{
    QSet<QString> known;
    for (const KeyTopic& topic : other.keyTopics())
        known.insert(Text::lowercased(topic.title));
    QStringList missing;
    for (const KeyTopic& topic : source.keyTopics()) {
        if (!known.contains(Text::lowercased(topic.title)))
            missing.append(topic.title);
    }
    return missing;
}

// Open items of `previous` with a counterpart in `current` whose completion is `completed`.
QList<ActionItem> openItemsMatching(const Meeting& current, const Meeting& previous, bool completed)
{
    QSet<QString> counterparts;
    for (const ActionItem& item : current.actionItems()) {
        if (item.isCompleted == completed)
            counterparts.insert(Text::lowercased(item.description));
    }
    QList<ActionItem> matching;
    for (const ActionItem& item : previous.actionItems()) {
        if (!item.isCompleted && counterparts.contains(Text::lowercased(item.description)))
            matching.append(item);
    }
    return matching;
}

QStringList sorted(QSet<QString> names)
{
    QStringList list(names.begin(), names.end());
    list.sort();
    return list;
}

}  // namespace

MeetingContinuityService& MeetingContinuityService::shared()
{
    static MeetingContinuityService service;
    return service;
}

QDateTime MeetingContinuityService::meetingDate(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}

QString MeetingContinuityService::normalizedTitle(const QString& title)
{
    // Lookups compare one title with those of every stored meeting, and titles repeat: each
    // thread keeps the texts it has worked out (a few thousand at most).
    constexpr qsizetype maximumRemembered = 4096;
    thread_local QHash<QString, QString> remembered;
    if (const auto found = remembered.constFind(title); found != remembered.constEnd())
        return *found;
    static const QRegularExpression other(QStringLiteral("[^a-z0-9 ]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString text = Text::lowercased(title);
    text.replace(other, QStringLiteral(" "));
    text = text.split(blanks, Qt::SkipEmptyParts).join(u' ');
    if (remembered.size() >= maximumRemembered)
        remembered.clear();
    remembered.insert(title, text);
    return text;
}

bool MeetingContinuityService::isGenericTitle(const QString& normalizedTitle)
{
    static const QSet<QString> generic = {QStringLiteral("meeting"), QStringLiteral("call"),    QStringLiteral("sync"),
                                          QStringLiteral("standup"), QStringLiteral("daily"),   QStringLiteral("weekly"),
                                          QStringLiteral("monthly"), QStringLiteral("review"),  QStringLiteral("checkin"),
                                          QStringLiteral("huddle"),  QStringLiteral("untitled"), QStringLiteral("event")};
    const QStringList words = normalizedTitle.split(u' ', Qt::SkipEmptyParts);
    return words.size() == 1 && generic.contains(words.front());
}

QSet<QString> MeetingContinuityService::participantSet(const Meeting& meeting)
{
    QSet<QString> names;
    for (const QString& name : meeting.participants())
        names.insert(Text::lowercased(name));
    return names;
}

namespace {

// What isRelated reads of the meeting that others are compared with, read once for a whole
// list of candidates.
struct Reference {
    explicit Reference(const Meeting& meeting)
        : group(meeting.recurringGroupId()), eventId(meeting.calendarEventId()),
          title(MeetingContinuityService::normalizedTitle(meeting.title())), m_meeting(meeting)
    {
    }
    const QSet<QString>& participants() const
    {
        if (!m_participants)
            m_participants = MeetingContinuityService::participantSet(m_meeting);
        return *m_participants;
    }
    std::optional<QUuid> group;
    QString eventId;
    QString title;

private:
    const Meeting& m_meeting;
    mutable std::optional<QSet<QString>> m_participants;
};

bool isRelatedTo(const Reference& reference, const Meeting& other)
{
    if (reference.group && other.recurringGroupId() && *reference.group == *other.recurringGroupId())
        return true;
    if (!reference.eventId.isEmpty() && reference.eventId == other.calendarEventId())
        return true;
    if (reference.title.isEmpty() || reference.title != MeetingContinuityService::normalizedTitle(other.title()))
        return false;
    const QSet<QString>& mine = reference.participants();
    const QSet<QString> theirs = MeetingContinuityService::participantSet(other);
    if (!mine.isEmpty() && !theirs.isEmpty()) {
        const qsizetype shared = QSet<QString>(mine).intersect(theirs).size();
        return double(shared) / double(std::min(mine.size(), theirs.size())) >= 0.5;
    }
    return !MeetingContinuityService::isGenericTitle(reference.title);
}

}  // namespace

bool MeetingContinuityService::isRelated(const Meeting& reference, const Meeting& other)
{
    return isRelatedTo(Reference(reference), other);
}

bool MeetingContinuityService::isSameTimeSlot(const QDateTime& referenceDate, const Meeting& other)
{
    return std::abs(double(referenceDate.msecsTo(meetingDate(other))) / 1000.0) <= sameSlotSeconds;
}

bool MeetingContinuityService::isPreviousCandidate(const Meeting& candidate, const Meeting& reference, const QDateTime& referenceDate)
{
    if (candidate.id() == reference.id())
        return false;
    if (!(meetingDate(candidate) < referenceDate))
        return false;
    if (isSameTimeSlot(referenceDate, candidate))
        return false;
    return isRelated(reference, candidate);
}

std::optional<MeetingList> MeetingContinuityService::meetingsNewestFirst(DataContext* context)
{
    if (!context)
        return std::nullopt;
    MeetingList meetings;
    try {
        meetings = context->fetch<Meeting>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    sortByStartThenCreationNewestFirst(meetings);
    return meetings;
}

std::shared_ptr<Meeting> MeetingContinuityService::previousMeetingAmong(const Meeting& meeting, const MeetingList& newestFirst)
{
    // isPreviousCandidate for each candidate, with the meeting's side read once.
    const QDateTime date = meetingDate(meeting);
    const Reference reference(meeting);
    for (const auto& candidate : newestFirst) {
        if (candidate->id() == meeting.id() || !(meetingDate(*candidate) < date) || isSameTimeSlot(date, *candidate))
            continue;
        if (isRelatedTo(reference, *candidate))
            return candidate;
    }
    return nullptr;
}

MeetingList MeetingContinuityService::relatedMeetingsAmong(const Meeting& meeting, const MeetingList& newestFirst)
{
    const Reference reference(meeting);
    MeetingList related;
    for (const auto& other : newestFirst) {
        if (isRelatedTo(reference, *other))
            related.append(other);
    }
    return related;
}

std::shared_ptr<Meeting> MeetingContinuityService::previousMeeting(const Meeting& meeting)
{
    const auto meetings = meetingsNewestFirst(m_modelContext);
    return meetings ? previousMeetingAmong(meeting, *meetings) : nullptr;
}

MeetingList MeetingContinuityService::priorInstances(const std::shared_ptr<Meeting>& meeting)
{
    const auto meetings = meetingsNewestFirst(m_modelContext);
    return meetings ? relatedMeetingsAmong(*meeting, *meetings) : MeetingList{meeting};
}

QList<std::shared_ptr<Meeting>> MeetingContinuityService::duplicateInstances(const Meeting& meeting)
{
    if (!m_modelContext)
        return {};
    QList<std::shared_ptr<Meeting>> meetings;
    try {
        meetings = m_modelContext->fetch<Meeting>();
    } catch (const std::exception&) {
        return {};
    }
    std::stable_sort(meetings.begin(), meetings.end(),
                     [](const auto& first, const auto& second) { return first->createdAt() < second->createdAt(); });
    const QDateTime date = meetingDate(meeting);
    QList<std::shared_ptr<Meeting>> copies;
    for (const auto& other : meetings) {
        if (other->id() != meeting.id() && isRelated(meeting, *other) && isSameTimeSlot(date, *other))
            copies.append(other);
    }
    return copies;
}

QStringList MeetingContinuityService::joinedParticipants(const Meeting& current, const Meeting& previous)
{
    return sorted(participantSet(current).subtract(participantSet(previous)));
}

QStringList MeetingContinuityService::droppedParticipants(const Meeting& current, const Meeting& previous)
{
    return sorted(participantSet(previous).subtract(participantSet(current)));
}

QList<ActionItem> MeetingContinuityService::resolvedItems(const Meeting& current, const Meeting& previous)
{
    return openItemsMatching(current, previous, true);
}

QList<ActionItem> MeetingContinuityService::stillOpenItems(const Meeting& current, const Meeting& previous)
{
    return openItemsMatching(current, previous, false);
}

QList<ActionItem> MeetingContinuityService::newActionItems(const Meeting& current, const Meeting& previous)
{
    return newByDescription(current.actionItems(), previous.actionItems());
}

QList<Decision> MeetingContinuityService::newDecisions(const Meeting& current, const Meeting& previous)
{
    return newByDescription(current.decisions(), previous.decisions());
}

QStringList MeetingContinuityService::newTopics(const Meeting& current, const Meeting& previous)
{
    return topicsMissingFrom(current, previous);
}

QStringList MeetingContinuityService::droppedTopics(const Meeting& current, const Meeting& previous)
{
    return topicsMissingFrom(previous, current);
}

std::optional<int> MeetingContinuityService::daysSincePrevious(const Meeting& current, const Meeting& previous)
{
    const QDateTime from = meetingDate(previous);
    const QDateTime to = meetingDate(current);
    if (!from.isValid() || !to.isValid())
        return std::nullopt;
    return int(LocalCalendar::wholeDaysBetween(from, to));
}

std::optional<double> MeetingContinuityService::durationDelta(const Meeting& current, const Meeting& previous)
{
    if (!current.audioDuration() || !previous.audioDuration())
        return std::nullopt;
    return *current.audioDuration() - *previous.audioDuration();
}

}  // namespace tanvo
