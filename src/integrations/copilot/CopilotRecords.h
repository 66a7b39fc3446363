#pragma once

// The value records the co-pilot produces while it follows a recording: marks, questions and
// answers, suggested questions, live action items and live fact checks. Plain values, compared
// over all their fields.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include "platform/Ids.h"

#include <optional>

namespace tanvo {

// Whole seconds (truncated toward zero, 0 for negative or non-finite values) as "%d:%02d"
// minutes and seconds; minutes are not folded into hours ("62:05").
QString minutesAndSeconds(double seconds);

// A bookmarked moment of the recording.
struct LiveMark {
    QUuid id;
    double timestamp = 0;  // seconds into the recording when the mark was made
    QString note;          // may be empty
    QDateTime createdAt;

    // `minutesAndSeconds` of the timestamp.
    QString timeLabel() const { return minutesAndSeconds(timestamp); }
    QString formattedTime() const { return timeLabel(); }

    bool operator==(const LiveMark&) const = default;
};

// One numbered source of an answer; `index` counts from 1 and matches the number the model saw.
struct AskSource {
    int index = 0;
    QUuid meetingID;
    QString meetingTitle;
    QString excerpt;

    bool operator==(const AskSource&) const = default;
};

// One question and its answer.
struct AskExchange {
    QUuid id;
    QString question;  // trimmed
    QString answer;    // grows while streaming
    QList<AskSource> sources;
    bool isStreaming = false;

    bool operator==(const AskExchange&) const = default;
};

struct SuggestedQuestion {
    QUuid id;
    QString text;

    bool operator==(const SuggestedQuestion&) const = default;
};

// An action item heard in the live transcript.
struct LiveActionItem {
    QUuid id;
    QString text;      // at most 160 characters
    QString assignee;  // may be empty
    bool confirmed = false;
    bool dismissed = false;
    std::optional<QUuid> persistedActionItemID;  // the meeting's action item this became
    QDateTime detectedAt;

    bool operator==(const LiveActionItem&) const = default;
};

enum class LiveFactCheckVerdict { supported, uncertain, contradicted };
// "supported", "uncertain", "contradicted": the saved form.
QString rawValue(LiveFactCheckVerdict verdict);

// One piece of evidence. A project document's excerpt names the document (`documentID` and
// `documentURL`) and no meeting (`meetingID` is null).
struct LiveFactCheckSource {
    QUuid id;
    QUuid meetingID;
    QString meetingTitle;
    QString snippet;
    std::optional<QUuid> documentID;
    QString documentURL;

    bool isDocument() const { return documentID.has_value(); }
    bool operator==(const LiveFactCheckSource&) const = default;
};

struct LiveFactCheck {
    QUuid id;
    QString assertion;
    LiveFactCheckVerdict verdict = LiveFactCheckVerdict::uncertain;
    QString rationale;
    QList<LiveFactCheckSource> sources;
    QDateTime detectedAt;

    bool operator==(const LiveFactCheck&) const = default;
};

size_t qHash(const LiveMark& mark, size_t seed = 0);
size_t qHash(const AskSource& source, size_t seed = 0);
size_t qHash(const AskExchange& exchange, size_t seed = 0);
size_t qHash(const SuggestedQuestion& question, size_t seed = 0);
size_t qHash(const LiveActionItem& item, size_t seed = 0);

}  // namespace tanvo
