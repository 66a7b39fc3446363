#pragma once

// The numbers and the stored form of the weekly digest: `WeeklyDigest` (one per week, JSON in
// the user-defaults store), `WeeklyHeadlineStats` with its day, person and project rows and its
// week-over-week differences. Plain values compared field by field.
//
// JSON form: one object per record, keys the field names, every field always written; dates as
// seconds since 2001-01-01 00:00:00 UTC, UUIDs upper-case. Reading is strict: a missing key, a
// null or a value of the wrong type fails the whole value; unknown keys are ignored.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tanvo {

struct DailyActivity {
    QDateTime date;  // start of the local day
    qint64 meetingCount = 0;
    qint64 minutes = 0;
    const QDateTime& id() const { return date; }
    bool operator==(const DailyActivity&) const = default;
};

struct PersonStat {
    QString name;
    qint64 meetingCount = 0;
    const QString& id() const { return name; }
    bool operator==(const PersonStat&) const = default;
};

struct ProjectStat {
    QUuid projectId;
    QString name;
    QString colorHex;
    qint64 meetingCount = 0;
    const QUuid& id() const { return projectId; }
    bool operator==(const ProjectStat&) const = default;
};

// Each field: this week's value minus the previous week's.
struct WeekDelta {
    qint64 meetingDelta = 0;
    qint64 minutesDelta = 0;
    qint64 recordedMinutesDelta = 0;
    qint64 decisionDelta = 0;
    qint64 openTaskDelta = 0;
    bool operator==(const WeekDelta&) const = default;
};

struct WeeklyHeadlineStats {
    QDateTime weekStart;
    QDateTime weekEnd;  // exclusive
    qint64 meetingCount = 0;
    qint64 totalMinutes = 0;
    qint64 recordedMinutes = 0;
    qint64 decisionCount = 0;
    qint64 openActionItems = 0;
    qint64 completedActionItems = 0;
    QStringList topTopics;
    QList<DailyActivity> dailyDistribution;
    QList<PersonStat> topPeople;
    QList<ProjectStat> topProjects;
    WeekDelta weekOverWeek;

    // Position in `dailyDistribution` of the day with most meetings (ties: the earlier day);
    // none when no day has a meeting.
    std::optional<qsizetype> busiestDayIndex() const;
    bool operator==(const WeeklyHeadlineStats&) const = default;
};

struct WeeklyDigest {
    QDateTime weekStart;
    QDateTime weekEnd;
    QDateTime generatedAt;
    QString fingerprint;
    WeeklyHeadlineStats stats;
    QString markdown;
    const QDateTime& id() const { return weekStart; }
    bool operator==(const WeeklyDigest&) const = default;
};

nlohmann::ordered_json toJson(const WeeklyHeadlineStats& stats);
nlohmann::ordered_json toJson(const WeeklyDigest& digest);
// Throw Json::DecodeError (or a JSON type error) on a value that breaks the form.
WeeklyHeadlineStats weeklyHeadlineStatsFromJson(const nlohmann::ordered_json& object);
WeeklyDigest weeklyDigestFromJson(const nlohmann::ordered_json& object);

// Data forms as stored: nothing when the value cannot be encoded or the data does not decode.
std::optional<QByteArray> encodeWeeklyDigest(const WeeklyDigest& digest);
std::optional<WeeklyDigest> decodeWeeklyDigest(const QByteArray& data);

}  // namespace tanvo
