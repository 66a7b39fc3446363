#pragma once

// The values a project keeps as JSON lists in its text fields (milestones, risks, hand-entered
// decisions, document references, stand-alone tasks) and the enumerations whose raw text they
// carry. All are plain values; equality compares every field in declaration order.
//
// JSON form: one object per record, keys are the field names; optional fields are written only
// when present and read absent when missing or null; unknown keys are ignored; a UUID is written
// as upper-case text (either case is read). Inside a project's fields timestamps are ISO 8601
// text to the whole second in UTC ("2026-12-18T09:30:00Z"); other owners of these values (a
// cached report) may write them as seconds since 2001, hence the `JsonDates` choice.

#include "models/MeetingValueRecords.h"
#include "platform/Dates.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tanvo {

enum class JsonDates { Iso8601, ReferenceSeconds };

enum class MilestoneStatus { upcoming, inProgress, completed, missed };
enum class RiskSeverity { low, medium, high, critical };
enum class RiskStatus { open, monitoring, mitigating, closed };

QString rawValue(MilestoneStatus status);
QString rawValue(RiskSeverity severity);
QString rawValue(RiskStatus status);
// Exact, case-sensitive; any other text gives no case.
std::optional<MilestoneStatus> milestoneStatusFromRaw(QStringView raw);
std::optional<RiskSeverity> riskSeverityFromRaw(QStringView raw);
std::optional<RiskStatus> riskStatusFromRaw(QStringView raw);
// All cases in case order.
QList<MilestoneStatus> allMilestoneStatuses();
QList<RiskSeverity> allRiskSeverities();
QList<RiskStatus> allRiskStatuses();

struct ProjectMilestone {
    QUuid id = QUuid::createUuid();
    QString title;
    QString details;
    std::optional<QDateTime> dueDate;
    std::optional<QDateTime> completedAt;
    QString statusRaw = QStringLiteral("upcoming");
    QString owner;

    // Stores the raw text; `completed` stamps `completedAt` once (a set time stays), any other
    // status clears it.
    void setStatus(MilestoneStatus status);

    bool operator==(const ProjectMilestone&) const = default;
};

struct ProjectRisk {
    QUuid id = QUuid::createUuid();
    QString title;
    QString details;
    QString severityRaw = QStringLiteral("medium");
    QString statusRaw = QStringLiteral("open");
    QString owner;
    QString mitigation;
    QDateTime createdAt = Dates::now();
    std::optional<QDateTime> resolvedAt;

    // Stores the raw text; `closed` stamps `resolvedAt` once, any other status clears it.
    void setStatus(RiskStatus status);

    // The order a project's risks are read in: the ones still open (any status but closed; an
    // unknown one counts as open) before the closed ones, then by severity, critical first (an
    // unknown severity counts as medium), then the newest first. The stored list keeps the order
    // in which the risks were added.
    static bool displayOrder(const ProjectRisk& a, const ProjectRisk& b);

    bool operator==(const ProjectRisk&) const = default;
};

struct ProjectDecision {
    QUuid id = QUuid::createUuid();
    QString summary;
    QString rationale;
    QString madeBy;
    QDateTime madeAt = Dates::now();

    bool operator==(const ProjectDecision&) const = default;
};

struct ProjectDocumentRef {
    QUuid id = QUuid::createUuid();
    QString title;
    QString urlString;
    // The identifier under which a picked file was indexed for document chat; absent for a link.
    std::optional<QUuid> pdfDocumentID;
    QString notes;
    QDateTime addedAt = Dates::now();

    bool operator==(const ProjectDocumentRef&) const = default;
};

struct ProjectActionItem {
    QUuid id = QUuid::createUuid();
    QString title;
    QString assignee;
    std::optional<QDateTime> dueDate;
    bool isCompleted = false;
    std::optional<QDateTime> completedAt;
    // Raw text of an `ActionItemPriority`; unlike a meeting's items, normal is stored as "normal".
    QString priorityRaw = rawValue(ActionItemPriority::normal);
    QString notes;
    QDateTime createdAt = Dates::now();

    bool operator==(const ProjectActionItem&) const = default;
};

// Hashing feeds every field in declaration order (an optional: presence, then its value).
size_t qHash(const ProjectMilestone& value, size_t seed = 0);
size_t qHash(const ProjectRisk& value, size_t seed = 0);
size_t qHash(const ProjectDecision& value, size_t seed = 0);
size_t qHash(const ProjectDocumentRef& value, size_t seed = 0);
size_t qHash(const ProjectActionItem& value, size_t seed = 0);

// One record as a JSON object, and back. Reading throws `Json::DecodeError` when a required key
// is missing or a value has the wrong type (a timestamp in the other encoding included).
nlohmann::ordered_json toJson(const ProjectMilestone& value, JsonDates dates = JsonDates::Iso8601);
nlohmann::ordered_json toJson(const ProjectRisk& value, JsonDates dates = JsonDates::Iso8601);
nlohmann::ordered_json toJson(const ProjectDecision& value, JsonDates dates = JsonDates::Iso8601);
nlohmann::ordered_json toJson(const ProjectDocumentRef& value, JsonDates dates = JsonDates::Iso8601);
nlohmann::ordered_json toJson(const ProjectActionItem& value, JsonDates dates = JsonDates::Iso8601);
ProjectMilestone projectMilestoneFromJson(const nlohmann::ordered_json& object, JsonDates dates = JsonDates::Iso8601);
ProjectRisk projectRiskFromJson(const nlohmann::ordered_json& object, JsonDates dates = JsonDates::Iso8601);
ProjectDecision projectDecisionFromJson(const nlohmann::ordered_json& object, JsonDates dates = JsonDates::Iso8601);
ProjectDocumentRef projectDocumentRefFromJson(const nlohmann::ordered_json& object, JsonDates dates = JsonDates::Iso8601);
ProjectActionItem projectActionItemFromJson(const nlohmann::ordered_json& object, JsonDates dates = JsonDates::Iso8601);

// Whole lists as a project stores them (ISO 8601 dates). Decoding gives no list when the text
// is not a JSON array or any element breaks the rules; encoding is compact JSON.
std::optional<QList<ProjectMilestone>> decodeProjectMilestones(QStringView text);
std::optional<QList<ProjectRisk>> decodeProjectRisks(QStringView text);
std::optional<QList<ProjectDecision>> decodeProjectDecisions(QStringView text);
std::optional<QList<ProjectDocumentRef>> decodeProjectDocumentRefs(QStringView text);
std::optional<QList<ProjectActionItem>> decodeProjectActionItems(QStringView text);
QString encodeProjectMilestones(const QList<ProjectMilestone>& values);
QString encodeProjectRisks(const QList<ProjectRisk>& values);
QString encodeProjectDecisions(const QList<ProjectDecision>& values);
QString encodeProjectDocumentRefs(const QList<ProjectDocumentRef>& values);
QString encodeProjectActionItems(const QList<ProjectActionItem>& values);

}  // namespace tanvo
