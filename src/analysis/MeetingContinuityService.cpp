#include "analysis/MeetingContinuityService.h"

#include "analysis/LocalCalendar.h"
#include "models/Meeting.h"
#include "platform/Text.h"
#include "store/DataContext.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tanvo {
namespace {

QDateTime meetingDate(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}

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

QString MeetingContinuityService::normalizedTitle(const QString& title)
{
    static const QRegularExpression other(QStringLiteral("[^a-z0-9 ]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString text = Text::lowercased(title);
    text.replace(other, QStringLiteral(" "));
    return text.split(blanks, Qt::SkipEmptyParts).join(u' ');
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

bool MeetingContinuityService::isRelated(const Meeting& reference, const Meeting& other)
{
    if (reference.recurringGroupId() && other.recurringGroupId() && *reference.recurringGroupId() == *other.recurringGroupId())
        return true;
    if (!reference.calendarEventId().isEmpty() && reference.calendarEventId() == other.calendarEventId())
        return true;
    const QString title = normalizedTitle(reference.title());
    if (title.isEmpty() || title != normalizedTitle(other.title()))
        return false;
    const QSet<QString> mine = participantSet(reference);
    const QSet<QString> theirs = participantSet(other);
    if (!mine.isEmpty() && !theirs.isEmpty()) {
        const qsizetype shared = QSet<QString>(mine).intersect(theirs).size();
        return double(shared) / double(std::min(mine.size(), theirs.size())) >= 0.5;
    }
    return !isGenericTitle(title);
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

QList<std::shared_ptr<Meeting>> MeetingContinuityService::fetchNewestFirst(bool& failed)
{
    failed = false;
    QList<std::shared_ptr<Meeting>> meetings;
    try {
        meetings = m_modelContext->fetch<Meeting>();
    } catch (const std::exception&) {
        failed = true;
        return {};
    }
    std::stable_sort(meetings.begin(), meetings.end(), [](const auto& first, const auto& second) {
        const auto firstStart = first->startTime();
        const auto secondStart = second->startTime();
        if (firstStart.has_value() != secondStart.has_value())
            return firstStart.has_value();
        if (firstStart && *firstStart != *secondStart)
            return *firstStart > *secondStart;
        return first->createdAt() > second->createdAt();
    });
    return meetings;
}

std::shared_ptr<Meeting> MeetingContinuityService::previousMeeting(const Meeting& meeting)
{
    if (!m_modelContext)
        return nullptr;
    bool failed = false;
    const auto meetings = fetchNewestFirst(failed);
    const QDateTime date = meetingDate(meeting);
    for (const auto& candidate : meetings) {
        if (isPreviousCandidate(*candidate, meeting, date))
            return candidate;
    }
    return nullptr;
}

QList<std::shared_ptr<Meeting>> MeetingContinuityService::priorInstances(const std::shared_ptr<Meeting>& meeting)
{
    if (!m_modelContext)
        return {meeting};
    bool failed = false;
    const auto meetings = fetchNewestFirst(failed);
    if (failed)
        return {meeting};
    QList<std::shared_ptr<Meeting>> related;
    for (const auto& other : meetings) {
        if (isRelated(*meeting, *other))
            related.append(other);
    }
    return related;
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
