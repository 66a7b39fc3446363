/*
 * Turns plain values into model objects for the report tests. A test fills a spec, naming only the
 * fields its case needs, and the builder creates the meeting and copies the rest through setters.
 * Times go through one text parser, so expected values and meeting dates are written in the same
 * way.
 */
#pragma once

// Small builders for the report tests: meetings, commitments and projects with exactly the
// fields a case sets, and local times written as text ("2025-12-08 09:00").

#include "models/Commitment.h"
#include "models/Meeting.h"
#include "models/Project.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include <memory>
#include <optional>

namespace tanvo::test {

// A local time "yyyy-MM-dd HH:mm[:ss]".
inline QDateTime at(const QString& text)
{
    // The length picks the pattern: "2025-12-08 09:00" has 16 characters, so anything longer is
    // read with seconds.
    QDateTime time = QDateTime::fromString(text, text.size() > 16 ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                                   : QStringLiteral("yyyy-MM-dd HH:mm"));
    // The text is parsed as local time and then converted, so the result equals the typed clock
    // time only where the local zone is UTC.
    return time.toUTC();
}

// A fixed id from a small number, so orders by id are known: 00000000-0000-0000-0000-00000000000N.
inline QUuid fixedId(int number)
{
    // Pads to 12 decimal digits: 7 becomes 000000000007.
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(number, 12, 10, QLatin1Char('0')));
}

struct MeetingSpec {
    QString title = QStringLiteral("Meeting");
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    QDateTime created = at(QStringLiteral("2025-12-01 08:00"));
    std::optional<QDateTime> updated;
    std::optional<double> audioSeconds;
    QString summary;
    QString participants;
    QString clientName;
    std::optional<QUuid> projectId;
    QStringList decisions;
    QList<std::pair<QString, bool>> actionItems;  // description, completed
    QList<std::optional<QString>> assignees;      // per action item, optional
    QStringList topics;
    std::optional<QUuid> id;
    std::optional<QUuid> recurringGroupId;
    QString calendarEventId;
    QString location;
};

inline std::shared_ptr<Meeting> makeMeeting(const MeetingSpec& spec)
{
    // Without a set id each call makes a new random one, so two meetings from one spec differ.
    auto meeting = Meeting::create(spec.id.value_or(QUuid::createUuid()), spec.title, spec.start, spec.end,
                                   MeetingStatus::completed, {}, spec.location, {});
    meeting->setParticipantsString(spec.participants);
    meeting->setSummary(spec.summary);
    meeting->setClientName(spec.clientName);
    meeting->setProjectId(spec.projectId);
    meeting->setAudioDuration(spec.audioSeconds);
    meeting->setRecurringGroupId(spec.recurringGroupId);
    meeting->setCalendarEventId(spec.calendarEventId);
    QList<Decision> decisions;
    for (const QString& text : spec.decisions) {
        Decision decision;
        decision.id = QUuid::createUuid();
        decision.description = text;
        decision.createdAt = spec.created;
        decisions.append(decision);
    }
    meeting->setDecisions(decisions);
    QList<ActionItem> items;
    for (qsizetype at = 0; at < spec.actionItems.size(); ++at) {
        // assignees may be shorter than actionItems; items past its end get no assignee.
        ActionItem item = ActionItem::make(spec.actionItems[at].first,
                                           at < spec.assignees.size() ? spec.assignees[at] : std::nullopt);
        item.isCompleted = spec.actionItems[at].second;
        items.append(item);
    }
    meeting->setActionItems(items);
    QList<KeyTopic> topics;
    for (const QString& title : spec.topics)
        topics.append(KeyTopic::make(title));
    meeting->setKeyTopics(topics);
    // The times come after the other setters, so the values of the spec are the ones that remain.
    // An unset update time equals the creation time.
    meeting->setCreatedAt(spec.created);
    meeting->setUpdatedAt(spec.updated.value_or(spec.created));
    return meeting;
}

}  // namespace tanvo::test
