#pragma once

// The small value records a meeting keeps as JSON text in its fields (action items, decisions,
// deadlines, topics, highlights, drafts, risks, fact checks, transcript segments), the
// enumerations whose raw text they carry, and the text keys by which re-analysis recognises an
// action item or decision it has seen before.
//
// JSON form (every store written so far holds it): one object per record, keys exactly the
// field names, members written in declaration order, optional fields omitted when absent (an
// optional key that is null reads as absent), timestamps as numbers of seconds since
// 2001-01-01 00:00:00 UTC, UUIDs as upper-case text (either case is read), enumeration values as
// their raw text. Decoding fails when a non-optional key is missing or null, holds the wrong JSON
// type, a UUID is malformed or a highlight type names no case; nothing is defaulted. Encoding
// fails only for a number JSON cannot carry (not finite) or an invalid time.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <stdexcept>

namespace tanvo {

// Thrown by the record encoders for a value that JSON cannot carry.
class JsonEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --- Enumerations ------------------------------------------------------------------------
// Each: cases in declaration order, `rawValue`, `fromRaw` (exact, case-sensitive; any other
// text gives none) and the list of all cases.

enum class ActionItemPriority { low, normal, high };
QString rawValue(ActionItemPriority priority);  // "low", "normal", "high"
std::optional<ActionItemPriority> actionItemPriorityFromRaw(QStringView text);
QList<ActionItemPriority> allActionItemPriorities();

enum class MeetingRiskSeverity { low, medium, high };
QString rawValue(MeetingRiskSeverity severity);  // "low", "medium", "high"
std::optional<MeetingRiskSeverity> meetingRiskSeverityFromRaw(QStringView text);
QList<MeetingRiskSeverity> allMeetingRiskSeverities();

enum class MeetingSentiment { productive, collaborative, tense, neutral, unfocused };
QString rawValue(MeetingSentiment sentiment);
std::optional<MeetingSentiment> meetingSentimentFromRaw(QStringView text);
QList<MeetingSentiment> allMeetingSentiments();

// --- Records -------------------------------------------------------------------------------
// Plain values. Equality compares every field; `qHash` feeds every field. The `make` helpers
// give the system's initial values: a fresh id and the current time where the field has them.

struct ActionItem {
    QUuid id;
    QString description;
    std::optional<QString> assignee;
    bool isCompleted = false;
    QDateTime createdAt;
    std::optional<QDateTime> completedAt;
    QStringList sentToEmails;
    std::optional<QDateTime> dueDate;
    std::optional<QString> priorityRaw;  // absent means normal
    std::optional<QString> notes;
    std::optional<bool> isUserCuratedRaw;

    // A new uncurated item: fresh id, not completed, created now, no e-mails, optionals absent.
    static ActionItem make(const QString& description, std::optional<QString> assignee = std::nullopt);

    // "low" gives low, "high" gives high, anything else (absent, "normal", unknown text) normal.
    ActionItemPriority priority() const;
    // low and high store their raw text; normal makes `priorityRaw` absent.
    void setPriority(ActionItemPriority priority);
    // True when the item carries state the user gave it: curated flag true, completed, a due
    // date, a priority text other than exactly "normal" (unknown text counts), non-blank notes,
    // or any e-mail it was sent to.
    bool isUserCurated() const;

    bool operator==(const ActionItem&) const = default;
};

struct MeetingAssignee {
    QUuid id;
    QString name;
    QString email;  // may be empty
    std::optional<QUuid> contactId;

    bool operator==(const MeetingAssignee&) const = default;
};

struct Decision {
    QUuid id;
    QString description;
    std::optional<QString> madeBy;
    std::optional<QString> context;
    QDateTime createdAt;
    bool isManual = false;

    static Decision make(const QString& description, bool isManual);
    // A decision as an analysis answer writes it, "Decision | Who decided": the text before the
    // first " | " is the description, the next field (unless blank or "none") who made it, and
    // any further fields the context. Text without " | " is the description alone.
    static Decision fromAnswerEntry(const QString& entry);
    // The same reading for a decision stored before answers were split: one that is not manual,
    // names nobody and holds " | " in its description comes back split; any other is unchanged.
    Decision withAnswerFieldsSplit() const;

    bool operator==(const Decision&) const = default;
};

struct Deadline {
    QUuid id;
    QString description;
    QDateTime dueDate;
    std::optional<QUuid> relatedActionItemId;
    bool isCompleted = false;
    QDateTime createdAt;

    bool operator==(const Deadline&) const = default;
};

struct KeyTopic {
    QUuid id;
    QString title;
    std::optional<QString> summary;
    std::optional<double> discussionDuration;

    static KeyTopic make(const QString& title);
    // A topic as an analysis answer writes it, "Topic | Brief context": the text before the first
    // " | " is the title, the rest (unless blank or "none") the summary.
    static KeyTopic fromAnswerEntry(const QString& entry);
    // The same reading for a topic stored before answers were split: one without a summary whose
    // title holds " | " comes back split; any other is unchanged.
    KeyTopic withAnswerFieldsSplit() const;

    bool operator==(const KeyTopic&) const = default;
};

struct MeetingHighlight {
    enum class HighlightType { important, decision, actionItem, question, insight };

    QUuid id;
    double timestamp = 0;  // seconds from the start of the recording
    QString text;
    QString note;  // may be empty
    HighlightType highlightType = HighlightType::important;
    QDateTime createdAt;

    // Whole seconds truncated toward zero as "%d:%02d" minutes:seconds; no hours ("60:00").
    QString formattedTimestamp() const;

    bool operator==(const MeetingHighlight&) const = default;
};
QString rawValue(MeetingHighlight::HighlightType type);  // "important", ..., "action_item", ...
std::optional<MeetingHighlight::HighlightType> highlightTypeFromRaw(QStringView text);
QList<MeetingHighlight::HighlightType> allHighlightTypes();

struct MeetingDraft {
    QString subject;
    QString body;
    QString recipientsHint;

    bool operator==(const MeetingDraft&) const = default;
};

struct MeetingDraftBundle {
    std::optional<MeetingDraft> followUpEmail;
    std::optional<MeetingDraft> teamChatMessage;
    std::optional<MeetingDraft> docUpdate;
    QDateTime generatedAt;

    // True when every draft is absent or has a body of no characters at all (spaces count).
    bool isEmpty() const;

    bool operator==(const MeetingDraftBundle&) const = default;
};

struct MeetingRisk {
    QUuid id;
    QString description;
    QString severityRaw;  // ranked "medium" when it names no case
    std::optional<QString> mitigation;
    QString owner;  // may be empty
    bool isResolved = false;
    bool isManual = false;
    QDateTime createdAt;
    std::optional<QDateTime> resolvedAt;

    // True when `a` goes before `b`: unresolved first, then higher severity ("high" 2, "low" 0,
    // any other text 1), then manual first, then newer `createdAt` first (equal gives false).
    static bool displayOrder(const MeetingRisk& a, const MeetingRisk& b);

    bool operator==(const MeetingRisk&) const = default;
};

struct SavedFactCheckSource {
    QUuid id;
    std::optional<QUuid> meetingID;
    QString meetingTitle;
    QString snippet;

    bool operator==(const SavedFactCheckSource&) const = default;
};

struct SavedFactCheck {
    QUuid id;
    QString assertion;
    QString verdictRaw;  // the co-pilot writes "supported", "uncertain" or "contradicted"
    QString rationale;
    QList<SavedFactCheckSource> sources;
    QDateTime detectedAt;

    bool operator==(const SavedFactCheck&) const = default;
};

struct TranscriptSegment {
    QUuid id;
    double startTime = 0;  // seconds from the start of the recording
    double endTime = 0;
    std::optional<QString> speaker;
    QString text;

    bool operator==(const TranscriptSegment&) const = default;
};

size_t qHash(const ActionItem& item, size_t seed = 0);
size_t qHash(const MeetingAssignee& assignee, size_t seed = 0);
size_t qHash(const Decision& decision, size_t seed = 0);
size_t qHash(const Deadline& deadline, size_t seed = 0);
size_t qHash(const KeyTopic& topic, size_t seed = 0);
size_t qHash(const MeetingHighlight& highlight, size_t seed = 0);
size_t qHash(const MeetingDraft& draft, size_t seed = 0);
size_t qHash(const MeetingDraftBundle& bundle, size_t seed = 0);
size_t qHash(const MeetingRisk& risk, size_t seed = 0);
size_t qHash(const SavedFactCheckSource& source, size_t seed = 0);
size_t qHash(const SavedFactCheck& check, size_t seed = 0);
size_t qHash(const TranscriptSegment& segment, size_t seed = 0);

// --- JSON ----------------------------------------------------------------------------------
// One object per record. `toJson` throws JsonEncodeError; `fromJson` throws Json::DecodeError
// (see platform/Json.h) or a nlohmann exception for a value of the wrong shape.

nlohmann::ordered_json toJson(const ActionItem& item);
nlohmann::ordered_json toJson(const MeetingAssignee& assignee);
nlohmann::ordered_json toJson(const Decision& decision);
nlohmann::ordered_json toJson(const Deadline& deadline);
nlohmann::ordered_json toJson(const KeyTopic& topic);
nlohmann::ordered_json toJson(const MeetingHighlight& highlight);
nlohmann::ordered_json toJson(const MeetingDraft& draft);
nlohmann::ordered_json toJson(const MeetingDraftBundle& bundle);
nlohmann::ordered_json toJson(const MeetingRisk& risk);
nlohmann::ordered_json toJson(const SavedFactCheckSource& source);
nlohmann::ordered_json toJson(const SavedFactCheck& check);
nlohmann::ordered_json toJson(const TranscriptSegment& segment);

void fromJson(const nlohmann::ordered_json& object, ActionItem& item);
void fromJson(const nlohmann::ordered_json& object, MeetingAssignee& assignee);
void fromJson(const nlohmann::ordered_json& object, Decision& decision);
void fromJson(const nlohmann::ordered_json& object, Deadline& deadline);
void fromJson(const nlohmann::ordered_json& object, KeyTopic& topic);
void fromJson(const nlohmann::ordered_json& object, MeetingHighlight& highlight);
void fromJson(const nlohmann::ordered_json& object, MeetingDraft& draft);
void fromJson(const nlohmann::ordered_json& object, MeetingDraftBundle& bundle);
void fromJson(const nlohmann::ordered_json& object, MeetingRisk& risk);
void fromJson(const nlohmann::ordered_json& object, SavedFactCheckSource& source);
void fromJson(const nlohmann::ordered_json& object, SavedFactCheck& check);
void fromJson(const nlohmann::ordered_json& object, TranscriptSegment& segment);

// Text forms. A list decodes only when the text is a JSON array and every element decodes;
// an object only when the text is one decodable object. Encoding gives nothing when a value
// cannot be carried. Instantiated for every record type above.
template <typename T>
std::optional<QList<T>> decodeJsonList(QStringView text);
template <typename T>
std::optional<QString> encodeJsonList(const QList<T>& items);
template <typename T>
std::optional<T> decodeJsonObject(QStringView text);
template <typename T>
std::optional<QString> encodeJsonObject(const T& record);

// An analysis's action items merged with a meeting's stored ones (`Meeting::mergedActionItems`),
// worked out from the texts of its stored lists, and what it was worked out from.
struct MergedActionItems {
    QString fromItemsJSON;
    QString fromDismissedJSON;
    QList<ActionItem> extracted;
    bool isExtracting = true;
    bool storedTextDecodes = true;
    std::optional<QString> itemsJSON;  // absent when the list cannot be encoded
    QByteArray itemsUtf8;  // the UTF-8 of `itemsJSON`, for the store
    QList<ActionItem> items;  // as read back from `itemsJSON`
};

// A list of action items with its text and the UTF-8 of that text, worked out together (on a
// worker) for a store that binds the bytes as they are.
struct EncodedActionItems {
    QList<ActionItem> items;
    std::optional<QString> text;  // absent when the list cannot be encoded
    QByteArray utf8;
};

// --- Text keys -----------------------------------------------------------------------------

// True when a decision text says that no decision was made: blank, "none" or "none." (trimmed,
// lower-cased), or at most 220 characters and containing one of the known no-decision phrases.
bool isNoDecisionText(QStringView text);

// The Unicode scalars that are letters, marks or numbers, or the space U+0020, in order.
QString keepAlphanumericsAndSpaces(QStringView text);
// Lower-cased, reduced to letters, marks, numbers and spaces, trimmed, runs of spaces collapsed:
// 'Send the Q3 report!' gives 'send the q3 report'. Punctuation-only text gives the empty text.
QString actionItemSignature(QStringView text);
// Lower-cased, split at white space and line breaks, joined by single spaces (punctuation stays).
QString collapsedLowercaseText(QStringView text);

// A meeting's place in the order of sortByStartThenCreationNewestFirst (newest start first,
// meetings without a start after those with one, then newest creation first), from its start
// time (if any) and creation time.
struct StartThenCreationKey {
    bool hasStart = false;
    qint64 startMs = 0;
    qint64 createdMs = 0;

    static StartThenCreationKey of(const std::optional<QDateTime>& startTime, const QDateTime& createdAt);
    // Whether a meeting of this key comes before one of `other` (false for equal keys).
    bool precedes(const StartThenCreationKey& other) const
    {
        if (hasStart != other.hasStart)
            return hasStart;
        if (hasStart && startMs != other.startMs)
            return startMs > other.startMs;
        return createdMs > other.createdMs;
    }
};

}  // namespace tanvo
