#pragma once

// The "story so far" of a recurring meeting series: the facts at the current instance
// (`SeriesSnapshot` with its `RecurringTopic`s) and the stored story (`SeriesNarrative`, one per
// series key). JSON: keys are the field names; dates as seconds since 2001-01-01 00:00:00 UTC;
// absent optionals left out (a null reads as absent); every other key required.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tanvo {

struct RecurringTopic {
    QString title;
    qint64 instanceCount = 0;
    const QString& id() const { return title; }
    bool operator==(const RecurringTopic&) const = default;
};

struct SeriesSnapshot {
    QString seriesKey;
    QString title;
    QUuid currentMeetingId;
    std::optional<QDateTime> firstInstanceDate;
    std::optional<QDateTime> mostRecentPriorDate;
    qint64 instanceCount = 0;
    std::optional<qint64> cadenceDays;
    QList<RecurringTopic> recurringTopics;
    QStringList openItemsOnCurrent;
    qint64 resolvedSinceLast = 0;
    QString instanceFingerprint;

    // "k:<key>|t:<title>|i:<count>|c:<cadence or -1>|r:<resolved>|o:<open count>|rt:<topic:count,...>|if:<instances>"
    QString fingerprint() const;
    bool operator==(const SeriesSnapshot&) const = default;
};

struct SeriesNarrative {
    QString seriesKey;
    QDateTime generatedAt;
    QString fingerprint;
    SeriesSnapshot snapshot;
    QString markdown;
    const QString& id() const { return seriesKey; }
    bool operator==(const SeriesNarrative&) const = default;
};

nlohmann::ordered_json toJson(const SeriesNarrative& narrative);
SeriesNarrative seriesNarrativeFromJson(const nlohmann::ordered_json& object);
std::optional<QByteArray> encodeSeriesNarrative(const SeriesNarrative& narrative);
std::optional<SeriesNarrative> decodeSeriesNarrative(const QByteArray& data);

}  // namespace tanvo
