#pragma once

// The week-over-week change digest: whose changes (`DeltaScope`), the facts of one report week
// against the seven days before (`DeltaSnapshot` and its parts) and the finished, stored digest
// (`DeltaDigest`). Plain values compared field by field.
//
// JSON form: keys are the field names; dates are seconds since 2001-01-01 00:00:00 UTC; UUIDs
// upper-case; optional fields are left out when absent (a null reads as absent); the project
// risks, milestones and decisions are their own JSON objects with dates in the same number form.
// A scope is {"global":{}} or {"project":{"_0":"<UUID>"}}.

#include "models/ProjectValueRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tanvo {

class DeltaScope {
public:
    enum class Kind { global, project };
    static DeltaScope global() { return DeltaScope(); }
    static DeltaScope project(const QUuid& projectId) { return DeltaScope(projectId); }

    Kind kind() const { return m_projectId ? Kind::project : Kind::global; }
    bool isGlobal() const { return !m_projectId; }
    const std::optional<QUuid>& projectId() const { return m_projectId; }
    // "global", or "project-" and the upper-case UUID text.
    QString scopeKey() const;
    bool operator==(const DeltaScope&) const = default;

private:
    DeltaScope() = default;
    explicit DeltaScope(const QUuid& projectId) : m_projectId(projectId) {}
    std::optional<QUuid> m_projectId;
};

struct ActivityDelta {
    qint64 meetings = 0;  // this week's count minus the prior week's
    qint64 meetingsThisWeek = 0;
    qint64 decisionsAdded = 0;    // difference against the prior week
    qint64 actionItemsAdded = 0;  // difference against the prior week
    qint64 actionItemsClosedThisWeek = 0;
    bool operator==(const ActivityDelta&) const = default;
};

struct CommitmentRef {
    QUuid id;
    QString text;
    QString fromPerson;
    QString toPerson;
    std::optional<QUuid> projectId;
    QString projectName;
    std::optional<QUuid> meetingId;
    QString meetingTitle;
    bool operator==(const CommitmentRef&) const = default;
};

struct ProjectDelta {
    QList<ProjectRisk> newRisks;
    QList<ProjectRisk> criticalOpenRisks;
    QList<ProjectRisk> resolvedRisks;
    QList<ProjectMilestone> newMilestones;
    QList<ProjectMilestone> completedMilestones;
    QList<ProjectDecision> newDecisions;
    bool operator==(const ProjectDelta&) const = default;
};

struct SeriesDelta {
    QUuid meetingId;
    QString title;
    std::optional<qint64> daysSincePrevious;
    QStringList resolved;
    QStringList stillOpen;
    QStringList newItems;
    QStringList newDecisions;
    QStringList joined;
    QStringList dropped;
    QStringList newTopics;
    bool operator==(const SeriesDelta&) const = default;
};

struct RescheduledMeeting {
    QUuid meetingId;
    QString title;
    QDateTime newStart;
    QDateTime editedAt;
    bool operator==(const RescheduledMeeting&) const = default;
};

struct DeltaSnapshot {
    DeltaScope scope = DeltaScope::global();
    QDateTime weekStart;
    QDateTime weekEnd;
    ActivityDelta activity;
    QList<CommitmentRef> newCommitments;
    QList<CommitmentRef> brokenCommitments;
    QList<CommitmentRef> fulfilledCommitments;
    ProjectDelta projectChanges;
    QList<SeriesDelta> seriesDeltas;
    QList<RescheduledMeeting> rescheduled;

    // The five activity numbers and the identifiers of every changed item, each list sorted, so
    // the same facts in another order give the same text. Names and texts do not enter it.
    QString fingerprint() const;
    // Nothing changed (`meetingsThisWeek` is not consulted).
    bool isEmpty() const;
    // The changes a card counts in its header; a non-empty snapshot can count 0.
    qint64 changeCount() const;
    bool operator==(const DeltaSnapshot&) const = default;
};

struct DeltaDigest {
    DeltaScope scope = DeltaScope::global();
    QDateTime weekStart;
    QDateTime weekEnd;
    QDateTime generatedAt;
    QString fingerprint;
    DeltaSnapshot snapshot;
    QString markdown;
    // The scope key, "-" and `weekStart` in ISO 8601 UTC: "global-2026-12-13T23:00:00Z".
    QString id() const;
    bool operator==(const DeltaDigest&) const = default;
};

nlohmann::ordered_json toJson(const DeltaScope& scope);
// Throws Json::DecodeError "Invalid number of keys found, expected one." unless exactly one of
// "global" and "project" is present.
DeltaScope deltaScopeFromJson(const nlohmann::ordered_json& object);
nlohmann::ordered_json toJson(const DeltaSnapshot& snapshot);
DeltaSnapshot deltaSnapshotFromJson(const nlohmann::ordered_json& object);
nlohmann::ordered_json toJson(const DeltaDigest& digest);
DeltaDigest deltaDigestFromJson(const nlohmann::ordered_json& object);

std::optional<QByteArray> encodeDeltaDigest(const DeltaDigest& digest);
std::optional<DeltaDigest> decodeDeltaDigest(const QByteArray& data);

}  // namespace tanvo
