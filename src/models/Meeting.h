#pragma once

// The persisted record of one meeting: times and status, the live and final transcript, the
// summary and the lists that analysis produces (held as JSON text behind typed views), the
// recording, participants and attendee e-mail addresses, links to a client, a project, a calendar
// event and a recurring series, and a few flags.
//
// Every stored property is read and written through the record base (`Record::value` /
// `setValue`): a setter is one mutation of that field and does nothing else, `updatedAt`
// included. The member operations below that say so refresh `updatedAt` themselves. Nothing here
// saves; the caller saves its data context. Meetings live in `std::shared_ptr` and are used on
// the thread that owns their context (the main thread).
//
// Identity: two meetings are equal exactly when their `id`s are equal, and hash by `id` alone.

#include "models/MeetingValueRecords.h"
#include "models/Record.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tanvo {

enum class MeetingStatus { scheduled, inProgress, completed, cancelled };
QString rawValue(MeetingStatus status);  // "scheduled", "in_progress", "completed", "cancelled"
// Exact match only: 'Completed', 'done' and the empty text give no status.
std::optional<MeetingStatus> meetingStatusFromRaw(QStringView text);
QList<MeetingStatus> allMeetingStatuses();

// Attendee name to e-mail address, or speaker label to display name.
using TextMap = QMap<QString, QString>;

class Meeting : public Record {
public:
    // The stored properties in declaration order (the order of the schema's fields).
    enum class Field : int {
        id, title, createdAt, updatedAt, startTime, endTime, statusRaw, transcript,
        liveTranscript, summary, notes, smartPrepUserContext, richNotesData, keyTopicsJSON,
        actionItemsJSON, dismissedActionItemSignaturesJSON, decisionsJSON, deadlinesJSON,
        audioData, audioDuration, audioFormat, participantsString, attendeeEmailsJSON,
        speakerLabelsJSON, location, tagsString, isFavorite, isProcessed, clientId,
        clientName, projectId, projectName, assigneesJSON, emailLogsJSON,
        extractionConfidence, calendarEventId, calendarSyncKey, isCalendarImport,
        recurringGroupId, recurringGroupName, recurringIndex, isIndexed, sentimentRaw,
        sentimentConfidence, suggestedActionItemsJSON, comparisonNotes, highlightsJSON,
        transcriptSegmentsJSON, draftsJSON, factChecksJSON, risksJSON
    };
    static constexpr int index(Field field) { return int(field); }

    // The record type: name "Meeting", 51 fields in declaration order; only `audioData` is kept
    // in external storage; no relationships, no uniqueness constraint.
    static const RecordType& schema();

    // A meeting with every property at its default, in no data context (the store binds stored
    // values onto it).
    Meeting();

    // The designated initializer: defaults first, then, each as one mutation and in this order,
    // `id`, `title`, `startTime`, `endTime`, `statusRaw` (the status's raw text),
    // `participantsString` (the participants joined by "," as given), `location` and
    // `tagsString` (the tags joined by ","). Not inserted into any context.
    static std::shared_ptr<Meeting> create(const QUuid& id, const QString& title,
                                           const std::optional<QDateTime>& startTime,
                                           const std::optional<QDateTime>& endTime, MeetingStatus status,
                                           const QStringList& participants, const QString& location,
                                           const QStringList& tags);

    bool operator==(const Meeting& other) const { return id() == other.id(); }

    // --- Stored properties -------------------------------------------------------------
    QUuid id() const;
    void setId(const QUuid& value);
    QString title() const;
    void setTitle(const QString& value);
    QDateTime createdAt() const;
    void setCreatedAt(const QDateTime& value);
    QDateTime updatedAt() const;
    void setUpdatedAt(const QDateTime& value);
    std::optional<QDateTime> startTime() const;
    void setStartTime(const std::optional<QDateTime>& value);
    std::optional<QDateTime> endTime() const;
    void setEndTime(const std::optional<QDateTime>& value);
    // Raw text of a `MeetingStatus`; any text is kept (read it with `meetingStatusFromRaw`).
    QString statusRaw() const;
    void setStatusRaw(const QString& value);
    QString transcript() const;
    void setTranscript(const QString& value);
    QString liveTranscript() const;
    void setLiveTranscript(const QString& value);
    QString summary() const;
    void setSummary(const QString& value);
    QString notes() const;
    void setNotes(const QString& value);
    QString smartPrepUserContext() const;
    void setSmartPrepUserContext(const QString& value);
    // Part of the stored form; nothing fills it.
    std::optional<QByteArray> richNotesData() const;
    void setRichNotesData(const std::optional<QByteArray>& value);
    QString keyTopicsJSON() const;
    void setKeyTopicsJSON(const QString& value);
    QString actionItemsJSON() const;
    void setActionItemsJSON(const QString& value);
    QString dismissedActionItemSignaturesJSON() const;
    void setDismissedActionItemSignaturesJSON(const QString& value);
    QString decisionsJSON() const;
    void setDecisionsJSON(const QString& value);
    QString deadlinesJSON() const;
    void setDeadlinesJSON(const QString& value);
    // The recording; kept in external storage. Set through `attachAudio` / `clearAudio`.
    std::optional<QByteArray> audioData() const;
    void setAudioData(const std::optional<QByteArray>& value);
    std::optional<double> audioDuration() const;
    void setAudioDuration(std::optional<double> value);
    // File type of `audioData`, such as "m4a".
    QString audioFormat() const;
    void setAudioFormat(const QString& value);
    // Participant names joined by ","; read through `participants()`.
    QString participantsString() const;
    void setParticipantsString(const QString& value);
    QString attendeeEmailsJSON() const;
    void setAttendeeEmailsJSON(const QString& value);
    QString speakerLabelsJSON() const;
    void setSpeakerLabelsJSON(const QString& value);
    // The hidden inbox meeting of stand-alone action items carries its marker here.
    QString location() const;
    void setLocation(const QString& value);
    // Tags joined by ","; read through `tags()`.
    QString tagsString() const;
    void setTagsString(const QString& value);
    bool isFavorite() const;
    void setIsFavorite(bool value);
    // True once an analysis result has been stored since the last recording started.
    bool isProcessed() const;
    void setIsProcessed(bool value);
    std::optional<QUuid> clientId() const;
    void setClientId(const std::optional<QUuid>& value);
    QString clientName() const;
    void setClientName(const QString& value);
    std::optional<QUuid> projectId() const;
    void setProjectId(const std::optional<QUuid>& value);
    QString projectName() const;
    void setProjectName(const QString& value);
    QString assigneesJSON() const;
    void setAssigneesJSON(const QString& value);
    // Part of the stored form; nothing fills it beyond "[]".
    QString emailLogsJSON() const;
    void setEmailLogsJSON(const QString& value);
    // The confidence given with the last stored analysis result.
    std::optional<double> extractionConfidence() const;
    void setExtractionConfidence(std::optional<double> value);
    QString calendarEventId() const;
    void setCalendarEventId(const QString& value);
    QString calendarSyncKey() const;
    void setCalendarSyncKey(const QString& value);
    bool isCalendarImport() const;
    void setIsCalendarImport(bool value);
    std::optional<QUuid> recurringGroupId() const;
    void setRecurringGroupId(const std::optional<QUuid>& value);
    QString recurringGroupName() const;
    void setRecurringGroupName(const QString& value);
    qint64 recurringIndex() const;
    void setRecurringIndex(qint64 value);
    bool isIndexed() const;
    void setIsIndexed(bool value);
    // Raw text of a `MeetingSentiment`, or the empty text for none.
    QString sentimentRaw() const;
    void setSentimentRaw(const QString& value);
    std::optional<double> sentimentConfidence() const;
    void setSentimentConfidence(std::optional<double> value);
    // Part of the stored form; nothing fills it beyond "[]".
    QString suggestedActionItemsJSON() const;
    void setSuggestedActionItemsJSON(const QString& value);
    // Part of the stored form; nothing fills it.
    QString comparisonNotes() const;
    void setComparisonNotes(const QString& value);
    QString highlightsJSON() const;
    void setHighlightsJSON(const QString& value);
    QString transcriptSegmentsJSON() const;
    void setTranscriptSegmentsJSON(const QString& value);
    // One JSON object of drafts, or the empty text for none (not "[]").
    QString draftsJSON() const;
    void setDraftsJSON(const QString& value);
    QString factChecksJSON() const;
    void setFactChecksJSON(const QString& value);
    QString risksJSON() const;
    void setRisksJSON(const QString& value);

    // --- Derived members ---------------------------------------------------------------

    // Whole minutes from start to end, truncated toward zero (negative when the end lies before
    // the start); absent when either time is absent.
    std::optional<qint64> durationMinutes() const;
    // When the meeting is placed in time: its start, else its creation.
    QDateTime date() const;
    // Whether the meeting has taken place by `now`: it is dated at or before `now`. A meeting
    // dated later is only scheduled, so the figures of meetings held ("Last met", the meetings
    // captured in a period) leave it out.
    bool hasTakenPlace(const QDateTime& now) const { return isHeldBy(date(), now); }
    // The same rule for a meeting date read without its record.
    static bool isHeldBy(const QDateTime& meetingDate, const QDateTime& now) { return meetingDate <= now; }
    // True when a recording is present, even of zero bytes.
    bool hasAudio() const;
    // "meeting:" followed by the upper-case text of `id` (44 characters): the vector-store
    // category of the meeting's text.
    QString vectorSourceID() const;

    // --- Typed views over the JSON and comma-separated fields ---------------------------
    // Reads decode the field's current text and give the empty value when it cannot be decoded
    // (the text is never repaired on read); the action items, which lists of many meetings read
    // over and over, are decoded once per text and kept until the text changes. Writes encode the whole value and
    // replace the field's text; they never touch `updatedAt` and return whether they stored.
    //
    // A list or map write never replaces stored text that holds items but cannot be decoded: it
    // would turn a damaged list into an empty one and lose every item for good, so it is
    // refused, logged, and the text stays for repair. Blank text and "null" hold nothing and
    // are replaced. The raw field setters (`setKeyTopicsJSON`...) still replace the
    // text unconditionally, for an explicit reset or repair. When the new value cannot be
    // encoded (a number that is not finite), `risks` and `factChecks` store "[]", `drafts` the
    // empty text, and every other view leaves the field as it was.

    QList<KeyTopic> keyTopics() const;
    bool setKeyTopics(const QList<KeyTopic>& topics);
    QList<ActionItem> actionItems() const;
    bool setActionItems(const QList<ActionItem>& items);
    // The signatures of dismissed action items as a set, oldest first (duplicates collapse).
    QStringList dismissedActionItemSignatures() const;
    // Stores the set (a repeated signature counts at its last place), keeping the newest 500.
    bool setDismissedActionItemSignatures(const QStringList& signatures);
    QList<Decision> decisions() const;
    bool setDecisions(const QList<Decision>& decisions);
    QList<Deadline> deadlines() const;
    bool setDeadlines(const QList<Deadline>& deadlines);
    QList<MeetingAssignee> assignees() const;
    bool setAssignees(const QList<MeetingAssignee>& assignees);
    QList<MeetingHighlight> highlights() const;
    bool setHighlights(const QList<MeetingHighlight>& highlights);
    QList<TranscriptSegment> transcriptSegments() const;
    bool setTranscriptSegments(const QList<TranscriptSegment>& segments);
    QList<MeetingRisk> risks() const;
    bool setRisks(const QList<MeetingRisk>& risks);
    QList<SavedFactCheck> factChecks() const;
    bool setFactChecks(const QList<SavedFactCheck>& checks);

    // Lists of thousands (an analysis answer) decode for tens of milliseconds. A list text at
    // least `longListTextLength` long is decoded once and kept until the text changes; a screen
    // that must not wait reads it through the `...IfDecoded` views, which give none while it is
    // not decoded yet, and has `decodeLongLists` do the decoding on a worker.
    static constexpr qsizetype longListTextLength = 32 * 1024;
    std::optional<QList<KeyTopic>> keyTopicsIfDecoded() const;
    std::optional<QList<Decision>> decisionsIfDecoded() const;
    std::optional<QList<Deadline>> deadlinesIfDecoded() const;
    std::optional<QList<MeetingAssignee>> assigneesIfDecoded() const;
    std::optional<QList<MeetingHighlight>> highlightsIfDecoded() const;
    std::optional<QList<MeetingRisk>> risksIfDecoded() const;
    std::optional<QList<SavedFactCheck>> factChecksIfDecoded() const;
    // The long list texts not decoded yet, as they are now (read on the meeting's own thread).
    struct UndecodedLists {
        QList<std::pair<Field, QString>> texts;
        bool isEmpty() const { return texts.isEmpty(); }
    };
    UndecodedLists undecodedLongLists() const;
    // Decodes those texts and keeps each list for the reads of its text. May run on a worker
    // while the meeting is used on its own thread: it touches the kept lists alone.
    void decodeLongLists(const UndecodedLists& lists) const;
    // None for the empty text or text that is not one readable bundle; writing none stores the
    // empty text.
    std::optional<MeetingDraftBundle> drafts() const;
    bool setDrafts(const std::optional<MeetingDraftBundle>& drafts);

    // The two text maps. A write trims every key and value, skips entries whose key is blank,
    // and lets an entry with a blank value remove its key.
    TextMap attendeeEmails() const;
    bool setAttendeeEmails(const TextMap& emails);
    TextMap speakerLabels() const;
    bool setSpeakerLabels(const TextMap& labels);
    // One entry, value first then key: both trimmed; a blank key changes nothing; a blank value
    // removes the entry. Neither touches `updatedAt`.
    void setAttendeeEmail(const QString& email, const QString& attendeeName);
    void setSpeakerLabel(const QString& displayName, const QString& speakerLabel);

    // The sentiment as its raw text; none stores the empty text.
    void setSentiment(const std::optional<MeetingSentiment>& sentiment);
    // `sentimentRaw` when it is exactly one of the raw texts.
    std::optional<MeetingSentiment> sentiment() const;

    // `tagsString` / `participantsString` split at every ",", each part trimmed of spaces and
    // tabs only; empty parts stay; the empty text gives the empty list.
    QStringList tags() const;
    QStringList participants() const;
    // The same rule for any comma-separated text (lists that keep the stored text only).
    static QStringList splitCommaList(const QString& text);

    // --- Risks and fact checks (each refreshes `updatedAt` when it stores) --------------

    // Appends unchanged, then sorts by display order.
    void addRisk(const MeetingRisk& risk);
    // The first risk with `riskId`: resolved flag and time set, list re-sorted. No match: nothing.
    void setRiskResolved(const QUuid& riskId, bool resolved);
    // Removes every risk with `riskId`, keeping the others' order. No match: nothing.
    void removeRisk(const QUuid& riskId);
    // Inserts at the front (newest first) and keeps 100, unless the assertion is blank or already
    // stored (trimmed and lower-cased, both sides).
    void addFactCheck(const SavedFactCheck& check);
    void removeFactCheck(const QUuid& checkId);

    // --- Transcript and recording -------------------------------------------------------

    // `transcript` with each named speaker label replaced by its name wherever the whole label
    // stands before a colon ("label:" and "**label:**"; white space inside a label matches any
    // run of white space), in one pass so that names are never rewritten again. Unchanged when
    // no names are stored.
    QString transcriptWithSpeakerNames() const;
    // The same for any text quoting the transcript (a highlight's "Speaker A: …") against a
    // speaker-label map.
    static QString withSpeakerNames(const TextMap& speakerLabels, const QString& text);
    // The highlights with their texts through `withSpeakerNames`, for showing and sharing
    // (edits go to the stored list): a highlight taken before a rename shows the new name.
    QList<MeetingHighlight> highlightsWithSpeakerNames() const;
    static QList<MeetingHighlight> withSpeakerNames(const TextMap& speakerLabels, QList<MeetingHighlight> highlights);
    // A person named by the meeting's analysis (an action item's owner, who made a decision,
    // a risk's owner): the name the user gave it when the text is a speaker label with a name
    // (compared trimmed, white space runs alike, case-sensitive like the transcript's labels),
    // else the text unchanged. So a rename reaches every place that shows the person.
    QString withSpeakerName(const QString& person) const;
    std::optional<QString> withSpeakerName(const std::optional<QString>& person) const;
    // The action items and decisions with their owners through `withSpeakerName`, for showing,
    // exporting and prompting (edits go to the stored lists).
    QList<ActionItem> actionItemsWithSpeakerNames() const;
    QList<Decision> decisionsWithSpeakerNames() const;
    // The same against a speaker-label map read elsewhere (a list page's stored values).
    static QString withSpeakerName(const TextMap& speakerLabels, const QString& person);
    // A text map from its stored JSON text (`speakerLabelsJSON`, `attendeeEmailsJSON`): the
    // empty map for text that is not one JSON object of texts.
    static TextMap textMapFromJSON(QStringView json);
    // The people of the meeting for prompts and drafts: the participants (trimmed, blank ones
    // left out), then the names the user gave speaker labels, each name once (compared
    // ignoring case).
    QStringList attendeesWithNamedSpeakers() const;
    // The generic labels ("Speaker" + white space + 1-3 ASCII letters or digits, before a colon)
    // in `transcript`, double spaces collapsed, distinct, sorted as plain text.
    QStringList detectedSpeakerLabels() const;
    // Stores bytes, duration and format unvalidated, then refreshes `updatedAt`.
    void attachAudio(const QByteArray& data, double durationSeconds, const QString& format);
    // Clears bytes and duration, empties the format, refreshes `updatedAt` (always).
    void clearAudio();

    // --- Action items and decisions ----------------------------------------------------
    // Edits by id act on the first item with that id; without one they write nothing. An edit
    // marks the item curated (`isUserCuratedRaw` true) and refreshes `updatedAt`.

    // Appends a copy marked curated (no duplicate test).
    void addActionItem(const ActionItem& item);
    // Removes every item with the id and remembers the first one's signature as dismissed.
    void dismissActionItem(const QUuid& itemId);
    void toggleActionItemCompletion(const QUuid& itemId);
    // Blank text (after trimming) changes nothing. A new wording dismisses the replaced one, so
    // that re-extraction does not bring the uncorrected task back beside the corrected one.
    void updateActionItemDescription(const QUuid& itemId, const QString& description);
    void setActionItemDueDate(const QUuid& itemId, const std::optional<QDateTime>& dueDate);
    void setActionItemPriority(const QUuid& itemId, ActionItemPriority priority);
    // Trimmed; absent or blank clears the assignee.
    void setActionItemAssignee(const QUuid& itemId, const std::optional<QString>& assignee);
    // A list longer than this keeps a single-item edit (the edits above, adding and dismissing
    // an item) as the meeting's action items at once and leaves its text to be encoded later:
    // encoding a whole backlog takes longer than a frame. Until the text is stored,
    // `actionItems` gives the edited list, `actionItemsJSON` its encoding (made for each read),
    // and a save of the meeting's context encodes and stores it first; a text written meanwhile
    // by any other way (a raw or whole-list write, a merge, a rollback's stored value) replaces
    // the edit. Shorter lists store their text with the edit.
    static constexpr qsizetype actionItemsEncodedLaterAbove = 2'000;
    // The list whose text is still to be stored, when there is one.
    std::optional<QList<ActionItem>> actionItemsAwaitingText() const;
    // The text and its UTF-8 of `items`: pure, so it may run on any thread.
    static EncodedActionItems encodedActionItems(const QList<ActionItem>& items);
    // Stores text worked out by `encodedActionItems` while the meeting still awaits the text of
    // that very list (the same shared list, not an equal one); the save then binds the UTF-8 as
    // it is. False, storing nothing, once a later edit or write came instead.
    bool storeEncodedActionItems(EncodedActionItems encoded);
    // Re-analysis: keeps the curated items, drops the others, then appends each new item whose
    // signature is not empty, not dismissed and not yet present. Always stores.
    void mergeExtractedActionItems(const QList<ActionItem>& extracted);
    // That merge worked out from the texts of the stored action items and dismissed signatures
    // (`itemsJSON`, `dismissedJSON`), with the list encoded and decoded again: pure, so it may
    // run on any thread (the signatures and the encoding of a whole backlog take a second).
    // With `isExtracting` false only the curated items are kept. `applyExtraction` stores it
    // as it is while the meeting still holds those texts, else works it out again.
    static MergedActionItems mergedActionItems(const QString& itemsJSON, const QString& dismissedJSON,
                                               const QList<ActionItem>& extracted, bool isExtracting);
    // The co-pilot's items: each one with a new signature is appended curated; one matching an
    // existing item marks that item curated and fills its missing assignee. Returns one id per
    // accepted item, in input order; stores only when it accepted one.
    QList<QUuid> upsertActionItems(const QList<ActionItem>& items);
    void addDecision(const Decision& decision);
    // Removes every decision with the id; stores and refreshes `updatedAt` even without a match.
    void removeDecision(const QUuid& decisionId);

    // Stores one analysis result, following the analysis preferences loaded from the standard
    // user-defaults store: the summary (an empty one keeps the stored summary), the first 5, 10,
    // 15 or 25 topics by depth, the extracted action items merged with the user's curated ones
    // (curated items stay even when action-item extraction is off), the deadlines, the
    // extracted decisions after the hand-entered ones (repeats and no-decision texts dropped),
    // the confidence; then marks the meeting processed and refreshes `updatedAt`.
    void applyExtraction(const QString& summary, const QList<KeyTopic>& keyTopics,
                         const QList<ActionItem>& actionItems, const QList<Decision>& decisions,
                         const QList<Deadline>& deadlines, std::optional<double> confidence);
    // The same with the action items merged beforehand (see `mergedActionItems`); absent leaves
    // the stored action items as they are.
    void applyMergedExtraction(const QString& summary, const QList<KeyTopic>& keyTopics,
                               const std::optional<MergedActionItems>& actionItems, const QList<Decision>& decisions,
                               const QList<Deadline>& deadlines, std::optional<double> confidence);

    // The people offered for assigning action items: the participants (trimmed, with their
    // e-mail from the attendee map, fresh ids), then the extracted assignees that
    // `isLikelyPersonName` accepts, each name once (compared trimmed and lower-cased). The name
    // test lives with the record services; callers pass it.
    QList<MeetingAssignee> assignableAttendees(const std::function<bool(const QString&)>& isLikelyPersonName) const;

    // --- Related meetings ----------------------------------------------------------------

    // The title lower-cased, trimmed, with every run of white space collapsed to one space.
    QString normalizedTitle() const;
    // The candidates (never this meeting, compared by id) that share its project, its client or
    // its non-empty normalised title, newest first by start time (else creation time); equal
    // dates keep their order. Empty when the meeting has no project, no client and a blank title.
    QList<std::shared_ptr<Meeting>> relatedMeetings(const QList<std::shared_ptr<Meeting>>& candidates) const;

private:
    // The action items last decoded and the text they were decoded from. Guarded: records are
    // read from worker threads too.
    struct DecodedActionItems {
        std::mutex mutex;
        QString text;
        QList<ActionItem> items;
        bool isValid = false;
        // The UTF-8 of `text` when a merge worked it out with it, until a save takes it.
        QByteArray utf8;
        // `items` is newer than `text` (an edit of a long list): the stored text is still the
        // one before the edit until its encoding is stored.
        bool isAwaitingText = false;
    };
    mutable DecodedActionItems m_decodedActionItems;
    // The diarization labels with the transcript they were found in: a transcript of megabytes
    // is searched once, not on every look while it stays the same.
    struct DetectedSpeakerLabels {
        std::mutex mutex;
        QString transcript;
        QStringList labels;
        bool isValid = false;
    };
    mutable DetectedSpeakerLabels m_detectedSpeakerLabels;
    // The long lists as decoded from their texts, by field (see `longListTextLength`).
    struct DecodedList {
        QString text;
        bool decodes = false;
        std::shared_ptr<const void> items;  // a QList of the field's record type
    };
    struct DecodedLists {
        std::mutex mutex;
        QHash<int, DecodedList> byField;
    };
    mutable DecodedLists m_decodedLists;
    template <typename T>
    std::optional<QList<T>> keptList(Field field, const QString& text, bool* decodes = nullptr) const;
    template <typename T>
    void keepList(Field field, const QString& text) const;
    template <typename T>
    std::optional<QList<T>> readListIfDecoded(Field field) const;

    QByteArray takeReadyUtf8(int field) override;
    void completePendingValues() override;
    std::optional<QDateTime> pendingValuesEditedAt() const override;

    // Whether `text` is the very text the decoded list was read from or stored with. Needs the
    // mutex held.
    bool isDecodedText(const QString& text) const;
    // Stores an edited list in which only the item at `edited` (none: -1) is not as read back
    // from stored text: the refusal of writes over undecodable text, that item read back as
    // its text would be, then the text now or, for a long list, later. Whether it stored.
    bool storeEditedActionItems(QList<ActionItem> items, qsizetype edited);
    template <typename Change>
    bool editFirstActionItem(const QUuid& id, Change change);

    bool refuseUndecodableOverwrite(Field field, bool storedTextDecodes) const;
    // Stores a merge (worked out again when the stored texts changed since); whether it wrote.
    bool storeMergedActionItems(MergedActionItems merged);
    static QStringList dismissedSignaturesFrom(QStringView json);
    template <typename T>
    QList<T> readList(Field field) const;
    template <typename T>
    bool writeList(Field field, const QList<T>& items, bool emptyListWhenUnencodable);
    TextMap readMap(Field field) const;
    bool writeMap(Field field, const TextMap& map);
    void touch();
};

size_t qHash(const Meeting& meeting, size_t seed = 0);

// Newest first by start time, meetings without one after all that have one, then newest first
// by creation time; equal meetings keep their order. The order of the dashboards' and the
// continuity's live queries; each meeting's times are read once, not in every comparison.
void sortByStartThenCreationNewestFirst(QList<std::shared_ptr<Meeting>>& meetings);
// (A meeting's place in it, StartThenCreationKey, is declared with the value records.)

// That order for values read from the store, `a` before `b`: any type with an optional
// `startTime` and a `createdAt`.
template <typename Stored>
bool startsOrWasCreatedLater(const Stored& a, const Stored& b)
{
    if (a.startTime.has_value() != b.startTime.has_value())
        return a.startTime.has_value();
    if (a.startTime && *a.startTime != *b.startTime)
        return *a.startTime > *b.startTime;
    return a.createdAt > b.createdAt;
}

}  // namespace tanvo
