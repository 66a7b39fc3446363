#pragma once

// The two shapes of one analysis before it is stored on a meeting: `ExtractedMeetingData` (what
// the meeting service's own readers make of an answer) and `MeetingExtractionResult` (what the
// chunked workflow returns, its sentiment still as text).

#include "models/MeetingValueRecords.h"

#include <QList>
#include <QString>

#include <optional>

namespace tanvo {

struct ExtractedMeetingData {
    QString title;
    QString summary;
    QList<KeyTopic> keyTopics;
    QList<MeetingAssignee> assignees;
    QList<ActionItem> actionItems;
    QList<Decision> decisions;
    QList<Deadline> deadlines;
    std::optional<MeetingSentiment> sentiment;
    QList<MeetingRisk> risks;
    // The answer had an action-items section (a header, or a key in a JSON answer), empty or
    // not. Without one the answer says nothing about the meeting's tasks, which then stay.
    bool hasActionItemsSection = true;

    // Nothing at all was read: no title, no summary, every list empty, no sentiment.
    bool isEmpty() const;
};

struct MeetingExtractionResult {
    QString title;
    QString summary;
    QList<KeyTopic> keyTopics;
    QList<ActionItem> actionItems;
    QList<Decision> decisions;
    QList<Deadline> deadlines;
    QList<MeetingAssignee> assignees;
    std::optional<QString> sentiment;  // one of the five sentiment words, or absent
    QList<MeetingRisk> risks;
    // Some answer behind the result had an action-items section (a chunk's or the final one),
    // empty or not; as `ExtractedMeetingData::hasActionItemsSection`.
    bool hasActionItemsSection = true;
};

// Field by field; the sentiment text becomes a `MeetingSentiment` only when it is exactly one of
// the raw values.
ExtractedMeetingData extractedData(const MeetingExtractionResult& result);

// `MeetingExtractionError`: the meeting service's errors, raised as DomainError with this domain,
// the case's code and its user-facing description.
namespace MeetingExtractionError {
inline const QString domain = QStringLiteral("MeetingExtractionError");
enum Code { extractionFailedCode = 1, emptyTranscriptCode = 2, modelNotLoadedCode = 3 };
QString extractionFailedDescription(const QString& text);  // "Extraction failed: " + text
inline const QString emptyTranscriptDescription = QStringLiteral("Cannot extract data from an empty transcript");
inline const QString modelNotLoadedDescription = QStringLiteral("AI model is not loaded");
}  // namespace MeetingExtractionError

}  // namespace tanvo
