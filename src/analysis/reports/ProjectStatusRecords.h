#pragma once

// The stored status report of one project (`ProjectStatusReport`) and its numbers
// (`ProjectStats`). JSON: every key always written and required on reading; dates as seconds
// since 2001-01-01 00:00:00 UTC; unknown keys ignored.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tanvo {

struct ProjectStats {
    qint64 meetingCount = 0;
    qint64 recentMeetingCount = 0;  // dated within the last 14 days
    qint64 openActionItems = 0;
    qint64 completedActionItems = 0;
    qint64 openRisks = 0;
    qint64 upcomingMilestones = 0;  // not completed, due within 30 days (overdue included)
    double progress = 0;
    bool operator==(const ProjectStats&) const = default;
};

struct ProjectStatusReport {
    QUuid projectID;
    QDateTime generatedAt;
    QString fingerprint;
    ProjectStats stats;
    QString markdown;
    const QUuid& id() const { return projectID; }
    bool operator==(const ProjectStatusReport&) const = default;
};

nlohmann::ordered_json toJson(const ProjectStatusReport& report);
ProjectStatusReport projectStatusReportFromJson(const nlohmann::ordered_json& object);
std::optional<QByteArray> encodeProjectStatusReport(const ProjectStatusReport& report);
std::optional<ProjectStatusReport> decodeProjectStatusReport(const QByteArray& data);

}  // namespace tanvo
