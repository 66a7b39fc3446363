#pragma once

// The cross-meeting trend report: a recent window of 7, 30 or 90 days against the window of the
// same length before it, for the workspace, one project or one client. Plain values; cached as
// JSON (dates as seconds since 2001-01-01 00:00:00 UTC; "narrative" left out when absent; every
// other key required; a scope is {"global":{}}, {"project":{"_0":"<UUID>"}} or
// {"client":{"_0":"<name>"}}).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tanvo {

enum class TrendWindow { week, month, quarter };
QString rawValue(TrendWindow window);  // "week", "month", "quarter"
std::optional<TrendWindow> trendWindowFromRaw(QStringView raw);
int dayCount(TrendWindow window);  // 7, 30, 90

class TrendScope {
public:
    enum class Kind { project, client, global };
    static TrendScope global() { return TrendScope(Kind::global, {}, {}); }
    static TrendScope project(const QUuid& id) { return TrendScope(Kind::project, id, {}); }
    static TrendScope client(const QString& name) { return TrendScope(Kind::client, {}, name); }

    Kind kind() const { return m_kind; }
    const QUuid& projectId() const { return m_projectId; }
    const QString& clientName() const { return m_clientName; }
    // "global", "project-<UUID>" or "client-<name lower-cased>".
    QString key() const;
    bool operator==(const TrendScope&) const = default;

private:
    TrendScope(Kind kind, QUuid projectId, QString clientName)
        : m_kind(kind), m_projectId(projectId), m_clientName(std::move(clientName))
    {
    }
    Kind m_kind;
    QUuid m_projectId;
    QString m_clientName;
};

struct TopicTrend {
    QString topic;
    qint64 currentMentions = 0;
    qint64 priorMentions = 0;
    qint64 currentMeetingCount = 0;
    bool operator==(const TopicTrend&) const = default;
};

struct EntityTrend {
    QString name;
    qint64 currentMentions = 0;
    qint64 priorMentions = 0;
    bool operator==(const EntityTrend&) const = default;
};

struct SentimentBucket {
    qint64 positive = 0;
    qint64 negative = 0;
    qint64 neutral = 0;
    qint64 unannotated = 0;
    qint64 annotated() const { return positive + negative + neutral; }
    bool operator==(const SentimentBucket&) const = default;
};

struct ClientSentimentArc {
    QString client;
    QStringList recentSentiments;
    QStringList priorSentiments;
    double score = 0;
    double priorScore = 0;
    bool operator==(const ClientSentimentArc&) const = default;
};

struct SentimentTrajectory {
    SentimentBucket currentBucket;
    SentimentBucket priorBucket;
    QList<ClientSentimentArc> perClient;
    bool operator==(const SentimentTrajectory&) const = default;
};

struct DecisionVelocity {
    qint64 currentDecisions = 0;
    qint64 priorDecisions = 0;
    qint64 currentMeetingsWithDecisions = 0;
    qint64 priorMeetingsWithDecisions = 0;
    bool operator==(const DecisionVelocity&) const = default;
};

struct TaskCompletion {
    qint64 currentTotal = 0;
    qint64 currentCompleted = 0;
    qint64 priorTotal = 0;
    qint64 priorCompleted = 0;
    bool operator==(const TaskCompletion&) const = default;
};

struct TrendReport {
    TrendScope scope = TrendScope::global();
    TrendWindow window = TrendWindow::week;
    QDateTime generatedAt;
    qint64 currentMeetings = 0;
    qint64 priorMeetings = 0;
    QList<TopicTrend> topicTrends;
    QList<EntityTrend> entityTrends;
    SentimentTrajectory sentimentTrajectory;
    DecisionVelocity decisionVelocity;
    TaskCompletion taskCompletion;
    QString recentMeetingFingerprint;
    std::optional<QString> narrative;
    bool operator==(const TrendReport&) const = default;
};

nlohmann::ordered_json toJson(const TrendReport& report);
// Throws Json::DecodeError ("Invalid number of keys found, expected one." for a scope object
// without exactly one known case key).
TrendReport trendReportFromJson(const nlohmann::ordered_json& object);
std::optional<QByteArray> encodeTrendReport(const TrendReport& report);
std::optional<TrendReport> decodeTrendReport(const QByteArray& data);

}  // namespace tanvo
