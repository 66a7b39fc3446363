/*
 * Ties the stored properties of a meeting to numbered slots of the record base and builds the
 * table that gives those slots their names, kinds and defaults. The link is by position alone:
 * `index` turns a `Field` into a slot number, and the accessors read and write that slot. Text
 * passes through `storedText` on its way in, and the action items' text has a special way out
 * because an edited list may still await its encoding. The derived members are worked out from the
 * getters on each call and keep nothing. The sort at the end orders small keys instead of the
 * records.
 */
#include "models/Meeting.h"

#include "models/RawText.h"
#include "models/StoredText.h"
#include "platform/Dates.h"
#include "platform/Ids.h"

#include <algorithm>
#include <vector>

namespace tanvo {

namespace {

// The one mapping between statuses and their stored texts, used in both directions by the three
// functions below. Records already stored hold these spellings, so a changed text would no longer
// be recognised in them. The default of `statusRaw` in `schema` spells out "scheduled" a second
// time and has to agree with the first row.
constexpr RawCase<MeetingStatus> statusTable[] = {
    {MeetingStatus::scheduled, u"scheduled"},
    {MeetingStatus::inProgress, u"in_progress"},
    {MeetingStatus::completed, u"completed"},
    {MeetingStatus::cancelled, u"cancelled"},
};

}  // namespace

QString rawValue(MeetingStatus status) { return rawTextIn(statusTable, status); }
std::optional<MeetingStatus> meetingStatusFromRaw(QStringView text) { return caseIn(statusTable, text); }
// Built from the table, not from the enum: a new `MeetingStatus` shows up here, and can be read
// back from text, once it has a row there.
QList<MeetingStatus> allMeetingStatuses() { return casesIn(statusTable); }

// The position of an entry is its meaning: `Field::statusRaw` has the value 6, so it addresses the
// seventh entry, whatever name that entry carries. A field added or moved here must be added or
// moved at the same place in the `Field` enum, or the accessors from that place on reach a
// neighbouring field. The kind matters too: an entry made with `optionalDateField` is read with
// `optionalDateValue` and written with `setOptional`.
const RecordType& Meeting::schema()
{
    // Built once, on the first call, and the language makes that safe when several threads arrive
    // together. The factory at the end creates a `Meeting`, whose constructor calls `schema`
    // again, so it must not run while this object is still being built. List texts start as "[]"
    // and the two maps as "{}", so a new meeting holds decodable JSON there; `draftsJSON` has no
    // such default because its empty state is the empty text.
    static const RecordType type{
        QStringLiteral("Meeting"),
        {
        uuidField(QStringLiteral("id")),
        textField(QStringLiteral("title")),
        dateField(QStringLiteral("createdAt")),
        dateField(QStringLiteral("updatedAt")),
        optionalDateField(QStringLiteral("startTime")),
        optionalDateField(QStringLiteral("endTime")),
        textField(QStringLiteral("statusRaw"), QStringLiteral("scheduled")),
        deferredTextField(QStringLiteral("transcript")),
        deferredTextField(QStringLiteral("liveTranscript")),
        textField(QStringLiteral("summary")),
        textField(QStringLiteral("notes")),
        textField(QStringLiteral("smartPrepUserContext")),
        bytesField(QStringLiteral("richNotesData")),
        textField(QStringLiteral("keyTopicsJSON"), QStringLiteral("[]")),
        textField(QStringLiteral("actionItemsJSON"), QStringLiteral("[]")),
        textField(QStringLiteral("dismissedActionItemSignaturesJSON"), QStringLiteral("[]")),
        textField(QStringLiteral("decisionsJSON"), QStringLiteral("[]")),
        textField(QStringLiteral("deadlinesJSON"), QStringLiteral("[]")),
        bytesField(QStringLiteral("audioData"), ExternalStorage),
        optionalDoubleField(QStringLiteral("audioDuration")),
        textField(QStringLiteral("audioFormat"), QStringLiteral("m4a")),
        textField(QStringLiteral("participantsString")),
        textField(QStringLiteral("attendeeEmailsJSON"), QStringLiteral("{}")),
        textField(QStringLiteral("speakerLabelsJSON"), QStringLiteral("{}")),
        textField(QStringLiteral("location")),
        textField(QStringLiteral("tagsString")),
        indexed(boolField(QStringLiteral("isFavorite"))),
        boolField(QStringLiteral("isProcessed")),
        optionalUuidField(QStringLiteral("clientId")),
        textField(QStringLiteral("clientName")),
        indexed(optionalUuidField(QStringLiteral("projectId"))),
        textField(QStringLiteral("projectName")),
        textField(QStringLiteral("assigneesJSON"), QStringLiteral("[]")),
        textField(QStringLiteral("emailLogsJSON"), QStringLiteral("[]")),
        optionalDoubleField(QStringLiteral("extractionConfidence")),
        indexedTextField(QStringLiteral("calendarEventId")),
        indexedTextField(QStringLiteral("calendarSyncKey")),
        boolField(QStringLiteral("isCalendarImport")),
        optionalUuidField(QStringLiteral("recurringGroupId")),
        textField(QStringLiteral("recurringGroupName")),
        integerField(QStringLiteral("recurringIndex")),
        boolField(QStringLiteral("isIndexed")),
        textField(QStringLiteral("sentimentRaw")),
        optionalDoubleField(QStringLiteral("sentimentConfidence")),
        textField(QStringLiteral("suggestedActionItemsJSON"), QStringLiteral("[]")),
        textField(QStringLiteral("comparisonNotes")),
        textField(QStringLiteral("highlightsJSON"), QStringLiteral("[]")),
        deferredTextField(QStringLiteral("transcriptSegmentsJSON"), QStringLiteral("[]")),
        textField(QStringLiteral("draftsJSON")),
        textField(QStringLiteral("factChecksJSON"), QStringLiteral("[]")),
        textField(QStringLiteral("risksJSON"), QStringLiteral("[]")),
        },
        {},
        [] { return std::make_shared<Meeting>(); }};
    return type;
}

// The schema object lives until the program ends, so the base is handed a reference that outlasts
// the meeting. No property is assigned here: the starting values come from the schema's defaults.
Meeting::Meeting()
    : Record(schema())
{
}

// Goes through the public setters, so the texts get the same `storedText` treatment as later
// edits. `createdAt` and `updatedAt` are not among the arguments and keep what the schema gives
// them; a caller that needs particular times sets them afterwards.
std::shared_ptr<Meeting> Meeting::create(const QUuid& id, const QString& title,
                                         const std::optional<QDateTime>& startTime,
                                         const std::optional<QDateTime>& endTime, MeetingStatus status,
                                         const QStringList& participants, const QString& location,
                                         const QStringList& tags)
{
    auto meeting = std::make_shared<Meeting>();
    meeting->setId(id);
    meeting->setTitle(title);
    meeting->setStartTime(startTime);
    meeting->setEndTime(endTime);
    // The status is kept as text and not as the enum's number, so reordering `MeetingStatus` does
    // not change what stored meetings mean.
    meeting->setStatusRaw(rawValue(status));
    // "Ann" and "Bo" become "Ann,Bo", and an empty list becomes the empty text, which
    // `participants` reads back as the empty list. The separator has to stay the one that
    // `splitCommaList` splits at; the tags below follow the same rule.
    meeting->setParticipantsString(participants.join(QLatin1Char(',')));
    meeting->setLocation(location);
    meeting->setTagsString(tags.join(QLatin1Char(',')));
    return meeting;
}

QUuid Meeting::id() const { return uuidValue(index(Field::id)); }
// Equality and `qHash` rest on this field alone. Changing it while the meeting is filed somewhere
// by its id or hash leaves it under the old one, so set it before the meeting is put there.
void Meeting::setId(const QUuid& value) { setValue(index(Field::id), value); }
QString Meeting::title() const { return textValue(index(Field::title)); }
// The pattern of the text setters: the value goes through `storedText` first, whereas ids, dates,
// numbers, flags and bytes are passed on as they are. A new text property should follow it.
void Meeting::setTitle(const QString& value) { setValue(index(Field::title), storedText(value)); }
QDateTime Meeting::createdAt() const { return dateValue(index(Field::createdAt)); }
// Also moves a meeting without a start time, since `date` falls back to this value and the
// newest-first sort uses it to order such meetings.
void Meeting::setCreatedAt(const QDateTime& value) { setValue(index(Field::createdAt), value); }
QDateTime Meeting::updatedAt() const { return dateValue(index(Field::updatedAt)); }
void Meeting::setUpdatedAt(const QDateTime& value) { setValue(index(Field::updatedAt), value); }
std::optional<QDateTime> Meeting::startTime() const { return optionalDateValue(index(Field::startTime)); }
// Absence is a state of its own and not a zero date: without a start, `durationMinutes` gives
// none, `date` uses the creation time, and the sort places the meeting after those that have one.
void Meeting::setStartTime(const std::optional<QDateTime>& value) { setOptional(index(Field::startTime), value); }
std::optional<QDateTime> Meeting::endTime() const { return optionalDateValue(index(Field::endTime)); }
void Meeting::setEndTime(const std::optional<QDateTime>& value) { setOptional(index(Field::endTime), value); }
QString Meeting::statusRaw() const { return textValue(index(Field::statusRaw)); }
void Meeting::setStatusRaw(const QString& value) { setValue(index(Field::statusRaw), storedText(value)); }
QString Meeting::transcript() const { return textValue(index(Field::transcript)); }
void Meeting::setTranscript(const QString& value) { setValue(index(Field::transcript), storedText(value)); }
QString Meeting::liveTranscript() const { return textValue(index(Field::liveTranscript)); }
void Meeting::setLiveTranscript(const QString& value) { setValue(index(Field::liveTranscript), storedText(value)); }
QString Meeting::summary() const { return textValue(index(Field::summary)); }
void Meeting::setSummary(const QString& value) { setValue(index(Field::summary), storedText(value)); }
QString Meeting::notes() const { return textValue(index(Field::notes)); }
void Meeting::setNotes(const QString& value) { setValue(index(Field::notes), storedText(value)); }
QString Meeting::smartPrepUserContext() const { return textValue(index(Field::smartPrepUserContext)); }
void Meeting::setSmartPrepUserContext(const QString& value) { setValue(index(Field::smartPrepUserContext), storedText(value)); }
std::optional<QByteArray> Meeting::richNotesData() const { return bytesValue(index(Field::richNotesData)); }
void Meeting::setRichNotesData(const std::optional<QByteArray>& value) { setOptional(index(Field::richNotesData), value); }
QString Meeting::keyTopicsJSON() const { return textValue(index(Field::keyTopicsJSON)); }
void Meeting::setKeyTopicsJSON(const QString& value) { setValue(index(Field::keyTopicsJSON), storedText(value)); }
// The one getter here that may return something other than its slot's value. While an edited list
// awaits its text, the slot still holds the text from before the edit, and returning that would
// hide the edit from whoever reads the raw JSON.
QString Meeting::actionItemsJSON() const
{
    // An edit of a long list whose text is still to be stored reads as that list's text.
    if (const std::optional<QList<ActionItem>> awaiting = actionItemsAwaitingText()) {
        // The result is not kept, so two reads during the wait encode the list twice; code that
        // needs the text repeatedly should hold on to it. If the list cannot be encoded, control
        // falls through to the stored text, which is then the state before the edit.
        if (std::optional<QString> text = encodeJsonList(*awaiting))
            return *std::move(text);
    }
    return textValue(index(Field::actionItemsJSON));
}
void Meeting::setActionItemsJSON(const QString& value) { setValue(index(Field::actionItemsJSON), storedText(value)); }
QString Meeting::dismissedActionItemSignaturesJSON() const { return textValue(index(Field::dismissedActionItemSignaturesJSON)); }
void Meeting::setDismissedActionItemSignaturesJSON(const QString& value) { setValue(index(Field::dismissedActionItemSignaturesJSON), storedText(value)); }
QString Meeting::decisionsJSON() const { return textValue(index(Field::decisionsJSON)); }
void Meeting::setDecisionsJSON(const QString& value) { setValue(index(Field::decisionsJSON), storedText(value)); }
QString Meeting::deadlinesJSON() const { return textValue(index(Field::deadlinesJSON)); }
void Meeting::setDeadlinesJSON(const QString& value) { setValue(index(Field::deadlinesJSON), storedText(value)); }
std::optional<QByteArray> Meeting::audioData() const { return bytesValue(index(Field::audioData)); }
// Bytes, duration and format are three separate slots, and setting one leaves the other two alone.
// `attachAudio` and `clearAudio` change them together, which keeps a duration from describing a
// recording that is gone.
void Meeting::setAudioData(const std::optional<QByteArray>& value) { setOptional(index(Field::audioData), value); }
std::optional<double> Meeting::audioDuration() const { return optionalDoubleValue(index(Field::audioDuration)); }
void Meeting::setAudioDuration(std::optional<double> value) { setOptional(index(Field::audioDuration), value); }
QString Meeting::audioFormat() const { return textValue(index(Field::audioFormat)); }
void Meeting::setAudioFormat(const QString& value) { setValue(index(Field::audioFormat), storedText(value)); }
QString Meeting::participantsString() const { return textValue(index(Field::participantsString)); }
void Meeting::setParticipantsString(const QString& value) { setValue(index(Field::participantsString), storedText(value)); }
QString Meeting::attendeeEmailsJSON() const { return textValue(index(Field::attendeeEmailsJSON)); }
void Meeting::setAttendeeEmailsJSON(const QString& value) { setValue(index(Field::attendeeEmailsJSON), storedText(value)); }
QString Meeting::speakerLabelsJSON() const { return textValue(index(Field::speakerLabelsJSON)); }
void Meeting::setSpeakerLabelsJSON(const QString& value) { setValue(index(Field::speakerLabelsJSON), storedText(value)); }
QString Meeting::location() const { return textValue(index(Field::location)); }
void Meeting::setLocation(const QString& value) { setValue(index(Field::location), storedText(value)); }
QString Meeting::tagsString() const { return textValue(index(Field::tagsString)); }
void Meeting::setTagsString(const QString& value) { setValue(index(Field::tagsString), storedText(value)); }
bool Meeting::isFavorite() const { return boolValue(index(Field::isFavorite)); }
void Meeting::setIsFavorite(bool value) { setValue(index(Field::isFavorite), value); }
bool Meeting::isProcessed() const { return boolValue(index(Field::isProcessed)); }
void Meeting::setIsProcessed(bool value) { setValue(index(Field::isProcessed), value); }
std::optional<QUuid> Meeting::clientId() const { return optionalUuidValue(index(Field::clientId)); }
// Does not touch `clientName`: the id and the name are independent slots, so a caller that links
// or unlinks a client sets both. The same holds for the project and the recurring group.
void Meeting::setClientId(const std::optional<QUuid>& value) { setOptional(index(Field::clientId), value); }
QString Meeting::clientName() const { return textValue(index(Field::clientName)); }
void Meeting::setClientName(const QString& value) { setValue(index(Field::clientName), storedText(value)); }
std::optional<QUuid> Meeting::projectId() const { return optionalUuidValue(index(Field::projectId)); }
void Meeting::setProjectId(const std::optional<QUuid>& value) { setOptional(index(Field::projectId), value); }
QString Meeting::projectName() const { return textValue(index(Field::projectName)); }
void Meeting::setProjectName(const QString& value) { setValue(index(Field::projectName), storedText(value)); }
QString Meeting::assigneesJSON() const { return textValue(index(Field::assigneesJSON)); }
void Meeting::setAssigneesJSON(const QString& value) { setValue(index(Field::assigneesJSON), storedText(value)); }
QString Meeting::emailLogsJSON() const { return textValue(index(Field::emailLogsJSON)); }
void Meeting::setEmailLogsJSON(const QString& value) { setValue(index(Field::emailLogsJSON), storedText(value)); }
std::optional<double> Meeting::extractionConfidence() const { return optionalDoubleValue(index(Field::extractionConfidence)); }
void Meeting::setExtractionConfidence(std::optional<double> value) { setOptional(index(Field::extractionConfidence), value); }
QString Meeting::calendarEventId() const { return textValue(index(Field::calendarEventId)); }
void Meeting::setCalendarEventId(const QString& value) { setValue(index(Field::calendarEventId), storedText(value)); }
QString Meeting::calendarSyncKey() const { return textValue(index(Field::calendarSyncKey)); }
void Meeting::setCalendarSyncKey(const QString& value) { setValue(index(Field::calendarSyncKey), storedText(value)); }
bool Meeting::isCalendarImport() const { return boolValue(index(Field::isCalendarImport)); }
void Meeting::setIsCalendarImport(bool value) { setValue(index(Field::isCalendarImport), value); }
std::optional<QUuid> Meeting::recurringGroupId() const { return optionalUuidValue(index(Field::recurringGroupId)); }
void Meeting::setRecurringGroupId(const std::optional<QUuid>& value) { setOptional(index(Field::recurringGroupId), value); }
QString Meeting::recurringGroupName() const { return textValue(index(Field::recurringGroupName)); }
void Meeting::setRecurringGroupName(const QString& value) { setValue(index(Field::recurringGroupName), storedText(value)); }
qint64 Meeting::recurringIndex() const { return integerValue(index(Field::recurringIndex)); }
void Meeting::setRecurringIndex(qint64 value) { setValue(index(Field::recurringIndex), value); }
bool Meeting::isIndexed() const { return boolValue(index(Field::isIndexed)); }
void Meeting::setIsIndexed(bool value) { setValue(index(Field::isIndexed), value); }
QString Meeting::sentimentRaw() const { return textValue(index(Field::sentimentRaw)); }
// Leaves `sentimentConfidence` as it was, so a new sentiment text needs its own confidence written
// beside it.
void Meeting::setSentimentRaw(const QString& value) { setValue(index(Field::sentimentRaw), storedText(value)); }
std::optional<double> Meeting::sentimentConfidence() const { return optionalDoubleValue(index(Field::sentimentConfidence)); }
void Meeting::setSentimentConfidence(std::optional<double> value) { setOptional(index(Field::sentimentConfidence), value); }
QString Meeting::suggestedActionItemsJSON() const { return textValue(index(Field::suggestedActionItemsJSON)); }
void Meeting::setSuggestedActionItemsJSON(const QString& value) { setValue(index(Field::suggestedActionItemsJSON), storedText(value)); }
QString Meeting::comparisonNotes() const { return textValue(index(Field::comparisonNotes)); }
void Meeting::setComparisonNotes(const QString& value) { setValue(index(Field::comparisonNotes), storedText(value)); }
QString Meeting::highlightsJSON() const { return textValue(index(Field::highlightsJSON)); }
void Meeting::setHighlightsJSON(const QString& value) { setValue(index(Field::highlightsJSON), storedText(value)); }
QString Meeting::transcriptSegmentsJSON() const { return textValue(index(Field::transcriptSegmentsJSON)); }
void Meeting::setTranscriptSegmentsJSON(const QString& value) { setValue(index(Field::transcriptSegmentsJSON), storedText(value)); }
QString Meeting::draftsJSON() const { return textValue(index(Field::draftsJSON)); }
void Meeting::setDraftsJSON(const QString& value) { setValue(index(Field::draftsJSON), storedText(value)); }
QString Meeting::factChecksJSON() const { return textValue(index(Field::factChecksJSON)); }
void Meeting::setFactChecksJSON(const QString& value) { setValue(index(Field::factChecksJSON), storedText(value)); }
QString Meeting::risksJSON() const { return textValue(index(Field::risksJSON)); }
void Meeting::setRisksJSON(const QString& value) { setValue(index(Field::risksJSON), storedText(value)); }

// Either time missing ends the calculation with none, which keeps an unknown length apart from a
// true 0, the result for a meeting shorter than a minute.
std::optional<qint64> Meeting::durationMinutes() const
{
    const auto start = startTime();
    if (!start)
        return std::nullopt;
    const auto end = endTime();
    if (!end)
        return std::nullopt;
    // Dividing as floating point leaves the cut to the final conversion. From 10:00:00 to 10:01:59
    // there are 119000 ms, so 119.0 s, 1.98 minutes and a result of 1; with the two times swapped
    // it is -1, not -2.
    const double seconds = double(start->msecsTo(*end)) / 1000.0;
    return qint64(seconds / 60.0);
}

QDateTime Meeting::date() const
{
    // The argument of `value_or` is evaluated in any case, so `createdAt` is read even when a
    // start time exists.
    return startTime().value_or(createdAt());
}

bool Meeting::hasAudio() const
{
    // Asks for the bytes themselves, not the duration or the format, so a leftover duration does
    // not count as a recording. Present but empty bytes do count, because the test is for a value
    // and not for its size.
    return audioData().has_value();
}

QString Meeting::vectorSourceID() const
{
    // Text filed in the vector store is found again by this exact string, so a different prefix or
    // spelling of the id would no longer match earlier entries.
    return QStringLiteral("meeting:") + uuidText(id());
}

// The setters never call this, so an operation that counts as an edit must do so itself after its
// writes.
void Meeting::touch()
{
    setUpdatedAt(Dates::now());
}

// Has to use nothing beyond what `operator==` compares: if another property were mixed in, two
// meetings with the same id could hash differently and lookups would miss.
size_t qHash(const Meeting& meeting, size_t seed)
{
    return qHash(meeting.id(), seed);
}

StartThenCreationKey StartThenCreationKey::of(const std::optional<QDateTime>& startTime, const QDateTime& createdAt)
{
    // A missing start is written as 0 ms, which is also the real value of a start at the 1970
    // epoch. The leading flag tells the two apart, so the 0 must not be read without it.
    return {startTime.has_value(), startTime ? startTime->toMSecsSinceEpoch() : 0, createdAt.toMSecsSinceEpoch()};
}

// Works in three steps: take a key from each meeting, sort the keys, then move the pointers into
// the new order. Every entry is dereferenced for its times, so the list must not hold a null
// pointer. An empty list passes through unchanged.
void sortByStartThenCreationNewestFirst(QList<std::shared_ptr<Meeting>>& meetings)
{
    // The index is the meeting's place in the list before sorting; it leads from a sorted key back
    // to its pointer and takes no part in the comparison.
    struct Key {
        StartThenCreationKey order;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(meetings.size()));
    for (qsizetype i = 0; i < meetings.size(); ++i)
        keys.push_back({StartThenCreationKey::of(meetings[i]->startTime(), meetings[i]->createdAt()), i});
    // The stable sort is what keeps meetings with equal times in their given order. With A lacking
    // a start, B starting at 10:00 and C at 11:00 the same day, at places 0, 1 and 2, the keys end
    // up with the indexes 2, 1, 0, so the list becomes C, B, A.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.order.precedes(b.order); });
    QList<std::shared_ptr<Meeting>> sorted;
    sorted.reserve(meetings.size());
    // Each index occurs in exactly one key, so no pointer is moved out twice. Moving avoids a
    // change of the reference count per meeting but leaves null pointers behind in `meetings`.
    for (const Key& key : keys)
        sorted.append(std::move(meetings[key.index]));
    // Replaces the emptied pointers with the sorted ones; until this assignment the caller's list
    // is not usable, so nothing that reads it may come in between.
    meetings = std::move(sorted);
}

}  // namespace tanvo
