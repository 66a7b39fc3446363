/*
 * Gives the parts of a meeting, such as action items, decisions and risks, their JSON form, their
 * hashes and the values derived from them. On writing, `encodeJsonList()` and `encodeJsonObject()`
 * call the `toJson()` of the type, whose helpers throw on numbers or times JSON cannot carry; the
 * caller sees that as no text. On reading, `fromJson()` throws on a value that does not fit, and
 * decisions and topics are also split into fields, as fresh answer entries are. The text keys at
 * the end reduce entries and titles to their words. Nothing here keeps state between calls beyond
 * constant tables.
 */
#include "models/MeetingValueRecords.h"

#include "models/RawText.h"
#include "platform/Dates.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QHashFunctions>

#include <cmath>
#include <utility>

namespace tanvo {

namespace {

// `ActionItem::priority()` and `isUserCurated()` compare with these texts as literals of their
// own, so a changed text has to change there too.
constexpr RawCase<ActionItemPriority> priorityTable[] = {
    {ActionItemPriority::low, u"low"},
    {ActionItemPriority::normal, u"normal"},
    {ActionItemPriority::high, u"high"},
};

// A risk keeps its severity as raw text, and `MeetingRisk::displayOrder()` has its own literals
// for "high" and "low"; keep them equal to these.
constexpr RawCase<MeetingRiskSeverity> severityTable[] = {
    {MeetingRiskSeverity::low, u"low"},
    {MeetingRiskSeverity::medium, u"medium"},
    {MeetingRiskSeverity::high, u"high"},
};

constexpr RawCase<MeetingSentiment> sentimentTable[] = {
    {MeetingSentiment::productive, u"productive"},
    {MeetingSentiment::collaborative, u"collaborative"},
    {MeetingSentiment::tense, u"tense"},
    {MeetingSentiment::neutral, u"neutral"},
    {MeetingSentiment::unfocused, u"unfocused"},
};

using HighlightType = MeetingHighlight::HighlightType;
// These texts are what `toJson()` writes for a highlight. Changing one makes highlights already
// stored under the old text fail to decode.
constexpr RawCase<HighlightType> highlightTable[] = {
    {HighlightType::important, u"important"},
    {HighlightType::decision, u"decision"},
    {HighlightType::actionItem, u"action_item"},
    {HighlightType::question, u"question"},
    {HighlightType::insight, u"insight"},
};

// --- Encoding helpers that refuse values JSON cannot carry ---

void putNumber(Json::Value& object, const char* key, double number)
{
    // JSON has no NaN or infinity, and the JSON library would write either as null, losing the
    // value without a word. Throwing here makes the whole encoding fail instead.
    if (!std::isfinite(number))
        throw JsonEncodeError(std::string("JSON key \"") + key + "\": number is not finite");
    Json::put(object, key, number);
}

void putNumber(Json::Value& object, const char* key, const std::optional<double>& number)
{
    // An absent number leaves its key out altogether; it is not written as null or zero.
    if (number)
        putNumber(object, key, *number);
}

void putTime(Json::Value& object, const char* key, const QDateTime& time)
{
    // A default-constructed `QDateTime` is invalid, so a record whose required time was never set
    // cannot be encoded.
    if (!time.isValid())
        throw JsonEncodeError(std::string("JSON key \"") + key + "\": invalid time");
    Json::putDate(object, key, time);
}

void putTime(Json::Value& object, const char* key, const std::optional<QDateTime>& time)
{
    if (time)
        putTime(object, key, *time);
}

// Reads a nested record that may be absent. A missing key and an explicit null both give nothing,
// while a value that is there but does not decode throws, so damaged content is not mistaken for
// absent content.
template <typename T>
std::optional<T> optionalRecord(const Json::Value& object, const char* key)
{
    // The library's `find()` on something other than an object just reports no match, which would
    // pass for an absent key; this check makes it an error.
    if (!object.is_object())
        throw Json::DecodeError(std::string("JSON key \"") + key + "\": not inside an object");
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    T record;
    fromJson(*it, record);
    return record;
}

// --- Hash helpers: optionals feed whether they are present, then the value ---

template <typename T>
size_t hashOptional(const std::optional<T>& value, size_t seed)
{
    // The flag separates an empty optional from one that holds an empty text or zero, and it keeps
    // neighbouring optionals apart: none then "A" feeds false, true, "A", while "A" then none
    // feeds true, "A", false.
    seed = qHashMulti(seed, value.has_value());
    return value ? qHashMulti(seed, *value) : seed;
}

bool isPhraseScalar(char32_t scalar)
{
    // The plain space is the only white space let through; tabs, line breaks and no-break spaces
    // have other code points and fall to the default below.
    if (scalar == U' ')
        return true;
    // The letter, mark and number categories pass. Marks matter for text in decomposed form, where
    // an accent is a scalar of its own: dropping it would turn "é" into "e". Punctuation and
    // symbols do not pass, so "-", "_" and emoji are removed, while "½" stays as a number.
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

}  // namespace

// --- Enumerations ---

QString rawValue(ActionItemPriority priority) { return rawTextIn(priorityTable, priority); }
// Text that names no priority gives no value here, whereas `ActionItem::priority()` reads such
// text as normal.
std::optional<ActionItemPriority> actionItemPriorityFromRaw(QStringView text) { return caseIn(priorityTable, text); }
QList<ActionItemPriority> allActionItemPriorities() { return casesIn(priorityTable); }

QString rawValue(MeetingRiskSeverity severity) { return rawTextIn(severityTable, severity); }
std::optional<MeetingRiskSeverity> meetingRiskSeverityFromRaw(QStringView text) { return caseIn(severityTable, text); }
QList<MeetingRiskSeverity> allMeetingRiskSeverities() { return casesIn(severityTable); }

QString rawValue(MeetingSentiment sentiment) { return rawTextIn(sentimentTable, sentiment); }
std::optional<MeetingSentiment> meetingSentimentFromRaw(QStringView text) { return caseIn(sentimentTable, text); }
QList<MeetingSentiment> allMeetingSentiments() { return casesIn(sentimentTable); }

QString rawValue(MeetingHighlight::HighlightType type) { return rawTextIn(highlightTable, type); }
std::optional<MeetingHighlight::HighlightType> highlightTypeFromRaw(QStringView text) { return caseIn(highlightTable, text); }
QList<MeetingHighlight::HighlightType> allHighlightTypes() { return casesIn(highlightTable); }

// --- Derived members ---

ActionItem ActionItem::make(const QString& description, std::optional<QString> assignee)
{
    // Each call makes a new id, so two items with the same description remain different items.
    // Members not set here keep the struct's defaults.
    ActionItem item;
    item.id = QUuid::createUuid();
    item.description = description;
    item.assignee = std::move(assignee);
    item.createdAt = Dates::now();
    return item;
}

// Gives a priority for whatever text is stored: nothing, "normal", an unknown word or "High" with
// a capital all read as normal, since only the exact "low" and "high" are recognised. The raw text
// itself is left alone.
ActionItemPriority ActionItem::priority() const
{
    const QString raw = priorityRaw.value_or(QString());
    if (raw == u"low")
        return ActionItemPriority::low;
    if (raw == u"high")
        return ActionItemPriority::high;
    return ActionItemPriority::normal;
}

void ActionItem::setPriority(ActionItemPriority value)
{
    // Normal is stored as no text, so setting it does not make the item look curated to
    // `isUserCurated()`, and the item reads back as normal through `priority()`.
    if (value == ActionItemPriority::normal)
        priorityRaw.reset();
    else
        priorityRaw = rawValue(value);
}

// Tells whether the item shows a trace of the user's hand: the flag itself, or a sign found in the
// other fields. Changes to the description or the assignee are not among the signs, so they count
// only if the flag is set.
bool ActionItem::isUserCurated() const
{
    // Only a stored true settles the answer. A stored false is treated like no flag, and the signs
    // below can still give true.
    if (isUserCuratedRaw.value_or(false))
        return true;
    if (isCompleted)
        return true;
    if (dueDate)
        return true;
    // Looks at the raw text and not at `priority()`: an unknown word such as "urgent" counts as
    // curated although it ranks as normal.
    if (priorityRaw && !priorityRaw->isEmpty() && *priorityRaw != u"normal")
        return true;
    // Notes of nothing but white space do not count.
    if (notes && !Text::isBlank(*notes))
        return true;
    return !sentToEmails.isEmpty();
}

Decision Decision::make(const QString& description, bool isManual)
{
    // `isManual` decides more than a label: `withAnswerFieldsSplit()` leaves a manual decision
    // whole, so a description typed with " | " in it keeps its bars.
    Decision decision;
    decision.id = QUuid::createUuid();
    decision.description = description;
    decision.createdAt = Dates::now();
    decision.isManual = isManual;
    return decision;
}

KeyTopic KeyTopic::make(const QString& title)
{
    // Takes the title as it is, neither trimmed nor split; `fromAnswerEntry()` does both.
    KeyTopic topic;
    topic.id = QUuid::createUuid();
    topic.title = title;
    return topic;
}

namespace {

// The fields of an answer's list entry, split at " | " and trimmed.
QStringList answerFields(const QString& entry)
{
    // The separator needs a space on both sides, so "yes|no" stays one field. Empty fields are
    // kept, which holds later ones in their places: "Ship |  | budget" gives "Ship", "" and
    // "budget". There is always at least one field, so callers may use `first()`.
    QStringList fields;
    for (const QString& field : entry.split(QStringLiteral(" | ")))
        fields.append(Text::trimmed(field));
    return fields;
}

// A field the answer left open: blank, or a word standing for nobody and nothing.
bool isOpenField(const QString& field)
{
    static const QStringList placeholders{QStringLiteral("none"), QStringLiteral("n/a"), QStringLiteral("unknown"),
                                          QStringLiteral("-"), QStringLiteral("\u2014"), QStringLiteral("tbd")};
    // The whole field has to match once lowercased: "N/A" and "TBD" are open, "none yet" is not.
    return field.isEmpty() || placeholders.contains(Text::lowercased(field));
}

// The fields from `first` on that hold something, joined again with " | "; none when there are none.
std::optional<QString> fieldsFrom(const QStringList& fields, qsizetype first)
{
    // From {"Pricing", "n/a", "raise in May", "tbd", "ask sales"} and first = 1 this keeps "raise
    // in May | ask sales". A `first` past the end skips the loop and gives nothing.
    QStringList kept;
    for (qsizetype at = first; at < fields.size(); ++at) {
        if (!isOpenField(fields[at]))
            kept.append(fields[at]);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QStringLiteral(" | "));
}

}  // namespace

KeyTopic KeyTopic::fromAnswerEntry(const QString& entry)
{
    // Trimming comes first because an entry without a separator is returned by the split as it
    // stands.
    KeyTopic topic = make(Text::trimmed(entry));
    return topic.withAnswerFieldsSplit();
}

// Moves what follows the first " | " of the title into the summary: "Budget | cut by 10% | none"
// becomes title "Budget" and summary "cut by 10%". The new title holds no separator, so a second
// run changes nothing, which lets `fromJson()` apply this on each read.
KeyTopic KeyTopic::withAnswerFieldsSplit() const
{
    // A summary that already holds text is not overwritten; the title then keeps its bars.
    if ((summary && !Text::isBlank(*summary)) || !title.contains(QStringLiteral(" | ")))
        return *this;
    const QStringList fields = answerFields(title);
    // Splitting " | cut costs" would leave a topic without a title, so such text stays whole.
    if (fields.first().isEmpty())
        return *this;
    // Working on a copy keeps the id and the discussion duration, so the split topic is still the
    // same topic to whoever refers to it by id.
    KeyTopic split = *this;
    split.title = fields.first();
    split.summary = fieldsFrom(fields, 1);
    return split;
}

Decision Decision::fromAnswerEntry(const QString& entry)
{
    // Passing false for `isManual` is what allows the split to happen.
    return make(Text::trimmed(entry), false).withAnswerFieldsSplit();
}

// Reads the fields by position as decision, who made it, context: "Ship in May | Finance | after
// tests | tbd" gives "Ship in May", made by "Finance", with the context "after tests".
Decision Decision::withAnswerFieldsSplit() const
{
    // Three cases are left whole: a decision entered by hand, one that already names who made it,
    // and a description without a separator.
    if (isManual || (madeBy && !Text::isBlank(*madeBy)) || !description.contains(QStringLiteral(" | ")))
        return *this;
    const QStringList fields = answerFields(description);
    if (fields.first().isEmpty())
        return *this;
    Decision split = *this;
    split.description = fields.first();
    // An open second field such as "unknown" means nobody is named. It still holds its place, so
    // the context starts at the third field either way.
    split.madeBy = fields.size() > 1 && !isOpenField(fields[1]) ? std::optional<QString>(fields[1]) : std::nullopt;
    // A context that already holds text is kept.
    if (!context || Text::isBlank(*context))
        split.context = fieldsFrom(fields, 2);
    return split;
}

QString MeetingHighlight::formattedTimestamp() const
{
    // Truncation toward zero, as an integer conversion of the seconds does. A time that no
    // integer holds (not finite, or beyond 64 bits) shows as zero rather than overflowing.
    const double whole = std::trunc(timestamp);
    // The bound of 9.0e18 lies below 2^63, about 9.22e18, so the conversion to 64 bits stays in
    // range.
    const qint64 seconds = std::isfinite(whole) && std::fabs(whole) < 9.0e18 ? qint64(whole) : 0;
    // Minutes are not carried into hours: 3725.9 is cut to 3725, which gives 62 minutes and 5
    // seconds, shown as "62:05".
    return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
}

bool MeetingDraftBundle::isEmpty() const
{
    // Only the body counts. A draft with a subject and no body is empty, while a body of spaces is
    // not, as nothing is trimmed here.
    const auto emptyDraft = [](const std::optional<MeetingDraft>& draft) { return !draft || draft->body.isEmpty(); };
    return emptyDraft(followUpEmail) && emptyDraft(teamChatMessage) && emptyDraft(docUpdate);
}

// A sort comparator that goes to the next criterion only on a tie: open before resolved, then
// higher severity, then manual entries, then the newest. An open risk of low severity thus comes
// before a resolved one of high severity.
bool MeetingRisk::displayOrder(const MeetingRisk& a, const MeetingRisk& b)
{
    if (a.isResolved != b.isResolved)
        return !a.isResolved;
    const auto rank = [](const QString& severity) {
        if (severity == u"high")
            return 2;
        if (severity == u"low")
            return 0;
        // "medium" and each text the table does not know share the middle rank.
        return 1;
    };
    const int rankA = rank(a.severityRaw);
    const int rankB = rank(b.severityRaw);
    if (rankA != rankB)
        return rankA > rankB;
    if (a.isManual != b.isManual)
        return a.isManual;
    // The comparison is strict, so two risks equal in all four criteria give false both ways
    // round, as `std::sort` requires of its comparator.
    return a.createdAt > b.createdAt;
}

// --- Hashing ---

size_t qHash(const ActionItem& item, size_t seed)
{
    // Each step passes its result on as the next seed, so a field's place counts as well as its
    // value. For this and the hashes below, hash a field only if equality compares it too;
    // otherwise equal records could get different hashes.
    seed = qHashMulti(seed, item.id, item.description);
    seed = hashOptional(item.assignee, seed);
    seed = qHashMulti(seed, item.isCompleted, item.createdAt);
    seed = hashOptional(item.completedAt, seed);
    seed = qHashMulti(seed, item.sentToEmails);
    seed = hashOptional(item.dueDate, seed);
    seed = hashOptional(item.priorityRaw, seed);
    seed = hashOptional(item.notes, seed);
    return hashOptional(item.isUserCuratedRaw, seed);
}

size_t qHash(const MeetingAssignee& assignee, size_t seed)
{
    // The inner call runs first, and its result is the seed for the optional contact.
    return hashOptional(assignee.contactId, qHashMulti(seed, assignee.id, assignee.name, assignee.email));
}

size_t qHash(const Decision& decision, size_t seed)
{
    seed = qHashMulti(seed, decision.id, decision.description);
    seed = hashOptional(decision.madeBy, seed);
    seed = hashOptional(decision.context, seed);
    return qHashMulti(seed, decision.createdAt, decision.isManual);
}

size_t qHash(const Deadline& deadline, size_t seed)
{
    seed = qHashMulti(seed, deadline.id, deadline.description, deadline.dueDate);
    seed = hashOptional(deadline.relatedActionItemId, seed);
    return qHashMulti(seed, deadline.isCompleted, deadline.createdAt);
}

size_t qHash(const KeyTopic& topic, size_t seed)
{
    seed = qHashMulti(seed, topic.id, topic.title);
    seed = hashOptional(topic.summary, seed);
    return hashOptional(topic.discussionDuration, seed);
}

size_t qHash(const MeetingHighlight& highlight, size_t seed)
{
    // The highlight type is hashed as its number, while JSON stores it as text.
    return qHashMulti(seed, highlight.id, highlight.timestamp, highlight.text, highlight.note,
                      int(highlight.highlightType), highlight.createdAt);
}

size_t qHash(const MeetingDraft& draft, size_t seed)
{
    return qHashMulti(seed, draft.subject, draft.body, draft.recipientsHint);
}

size_t qHash(const MeetingDraftBundle& bundle, size_t seed)
{
    // The presence flags tell the three places apart: the same draft as e-mail or as document
    // update gives a different sequence.
    seed = hashOptional(bundle.followUpEmail, seed);
    seed = hashOptional(bundle.teamChatMessage, seed);
    seed = hashOptional(bundle.docUpdate, seed);
    return qHashMulti(seed, bundle.generatedAt);
}

size_t qHash(const MeetingRisk& risk, size_t seed)
{
    seed = qHashMulti(seed, risk.id, risk.description, risk.severityRaw);
    seed = hashOptional(risk.mitigation, seed);
    seed = qHashMulti(seed, risk.owner, risk.isResolved, risk.isManual, risk.createdAt);
    return hashOptional(risk.resolvedAt, seed);
}

size_t qHash(const SavedFactCheckSource& source, size_t seed)
{
    seed = qHashMulti(seed, source.id);
    seed = hashOptional(source.meetingID, seed);
    return qHashMulti(seed, source.meetingTitle, source.snippet);
}

size_t qHash(const SavedFactCheck& check, size_t seed)
{
    seed = qHashMulti(seed, check.id, check.assertion, check.verdictRaw, check.rationale);
    // The sources are chained in list order, so the same sources in another order feed a different
    // sequence. Their number follows to mark where the list ended.
    for (const SavedFactCheckSource& source : check.sources)
        seed = qHash(source, seed);
    return qHashMulti(seed, check.sources.size(), check.detectedAt);
}

size_t qHash(const TranscriptSegment& segment, size_t seed)
{
    seed = qHashMulti(seed, segment.id, segment.startTime, segment.endTime);
    seed = hashOptional(segment.speaker, seed);
    return qHashMulti(seed, segment.text);
}

// --- JSON ---

nlohmann::ordered_json toJson(const ActionItem& item)
{
    // The ordered JSON type keeps keys in the order they are put in, so the order of these lines
    // is the order in the text.
    Json::Value object = Json::Value::object();
    Json::put(object, "id", item.id);
    Json::put(object, "description", item.description);
    Json::put(object, "assignee", item.assignee);
    Json::put(object, "isCompleted", item.isCompleted);
    putTime(object, "createdAt", item.createdAt);
    putTime(object, "completedAt", item.completedAt);
    Json::put(object, "sentToEmails", item.sentToEmails);
    putTime(object, "dueDate", item.dueDate);
    // The raw text is written, not the result of `priority()`, so a word this code does not know
    // survives reading and writing again.
    Json::put(object, "priorityRaw", item.priorityRaw);
    Json::put(object, "notes", item.notes);
    Json::put(object, "isUserCuratedRaw", item.isUserCuratedRaw);
    return object;
}

void fromJson(const nlohmann::ordered_json& object, ActionItem& item)
{
    // The fields are filled one after another, and a failing one throws with the earlier ones
    // already changed. The callers here therefore decode into a fresh record and drop it on
    // failure.
    item.id = Json::requireUuid(object, "id");
    item.description = Json::requireString(object, "description");
    item.assignee = Json::optionalString(object, "assignee");
    item.isCompleted = Json::requireBool(object, "isCompleted");
    item.createdAt = Json::requireDate(object, "createdAt");
    item.completedAt = Json::optionalDate(object, "completedAt");
    item.sentToEmails = Json::requireStringList(object, "sentToEmails");
    item.dueDate = Json::optionalDate(object, "dueDate");
    item.priorityRaw = Json::optionalString(object, "priorityRaw");
    item.notes = Json::optionalString(object, "notes");
    item.isUserCuratedRaw = Json::optionalBool(object, "isUserCuratedRaw");
}

nlohmann::ordered_json toJson(const MeetingAssignee& assignee)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", assignee.id);
    Json::put(object, "name", assignee.name);
    Json::put(object, "email", assignee.email);
    Json::put(object, "contactId", assignee.contactId);
    return object;
}

void fromJson(const nlohmann::ordered_json& object, MeetingAssignee& assignee)
{
    assignee.id = Json::requireUuid(object, "id");
    assignee.name = Json::requireString(object, "name");
    assignee.email = Json::requireString(object, "email");
    assignee.contactId = Json::optionalUuid(object, "contactId");
}

nlohmann::ordered_json toJson(const Decision& decision)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", decision.id);
    Json::put(object, "description", decision.description);
    Json::put(object, "madeBy", decision.madeBy);
    Json::put(object, "context", decision.context);
    putTime(object, "createdAt", decision.createdAt);
    Json::put(object, "isManual", decision.isManual);
    return object;
}

void fromJson(const nlohmann::ordered_json& object, Decision& decision)
{
    decision.id = Json::requireUuid(object, "id");
    decision.description = Json::requireString(object, "description");
    decision.madeBy = Json::optionalString(object, "madeBy");
    decision.context = Json::optionalString(object, "context");
    decision.createdAt = Json::requireDate(object, "createdAt");
    decision.isManual = Json::requireBool(object, "isManual");
    // Has to come last: the split looks at `isManual`, `madeBy` and `context`, which must have
    // been read by then. Entries stored with their fields still joined are thus separated on
    // reading.
    decision = decision.withAnswerFieldsSplit();
}

nlohmann::ordered_json toJson(const Deadline& deadline)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", deadline.id);
    Json::put(object, "description", deadline.description);
    putTime(object, "dueDate", deadline.dueDate);
    Json::put(object, "relatedActionItemId", deadline.relatedActionItemId);
    Json::put(object, "isCompleted", deadline.isCompleted);
    putTime(object, "createdAt", deadline.createdAt);
    return object;
}

void fromJson(const nlohmann::ordered_json& object, Deadline& deadline)
{
    deadline.id = Json::requireUuid(object, "id");
    deadline.description = Json::requireString(object, "description");
    deadline.dueDate = Json::requireDate(object, "dueDate");
    deadline.relatedActionItemId = Json::optionalUuid(object, "relatedActionItemId");
    deadline.isCompleted = Json::requireBool(object, "isCompleted");
    deadline.createdAt = Json::requireDate(object, "createdAt");
}

nlohmann::ordered_json toJson(const KeyTopic& topic)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", topic.id);
    Json::put(object, "title", topic.title);
    Json::put(object, "summary", topic.summary);
    // Resolves to the optional overload, so a topic without a duration is written without this
    // key.
    putNumber(object, "discussionDuration", topic.discussionDuration);
    return object;
}

void fromJson(const nlohmann::ordered_json& object, KeyTopic& topic)
{
    topic.id = Json::requireUuid(object, "id");
    topic.title = Json::requireString(object, "title");
    topic.summary = Json::optionalString(object, "summary");
    topic.discussionDuration = Json::optionalDouble(object, "discussionDuration");
    // Runs after the summary is read, since a summary with text in it prevents the split.
    topic = topic.withAnswerFieldsSplit();
}

nlohmann::ordered_json toJson(const MeetingHighlight& highlight)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", highlight.id);
    putNumber(object, "timestamp", highlight.timestamp);
    Json::put(object, "text", highlight.text);
    Json::put(object, "note", highlight.note);
    // Written as text, so reordering the enumerators does not change the meaning of stored
    // highlights.
    Json::put(object, "highlightType", rawValue(highlight.highlightType));
    putTime(object, "createdAt", highlight.createdAt);
    return object;
}

void fromJson(const nlohmann::ordered_json& object, MeetingHighlight& highlight)
{
    highlight.id = Json::requireUuid(object, "id");
    highlight.timestamp = Json::requireDouble(object, "timestamp");
    highlight.text = Json::requireString(object, "text");
    highlight.note = Json::requireString(object, "note");
    const auto type = highlightTypeFromRaw(Json::requireString(object, "highlightType"));
    // An unknown type rejects the highlight, because the enum has no place for it. Priority and
    // severity are kept as raw text and so accept unknown words.
    if (!type)
        throw Json::DecodeError("JSON key \"highlightType\": names no highlight type");
    highlight.highlightType = *type;
    highlight.createdAt = Json::requireDate(object, "createdAt");
}

nlohmann::ordered_json toJson(const MeetingDraft& draft)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "subject", draft.subject);
    Json::put(object, "body", draft.body);
    Json::put(object, "recipientsHint", draft.recipientsHint);
    return object;
}

void fromJson(const nlohmann::ordered_json& object, MeetingDraft& draft)
{
    draft.subject = Json::requireString(object, "subject");
    draft.body = Json::requireString(object, "body");
    draft.recipientsHint = Json::requireString(object, "recipientsHint");
}

nlohmann::ordered_json toJson(const MeetingDraftBundle& bundle)
{
    Json::Value object = Json::Value::object();
    // A missing draft gets no key, which `optionalRecord()` reads back as absent. The time below
    // is required even when there are no drafts at all.
    if (bundle.followUpEmail)
        object["followUpEmail"] = toJson(*bundle.followUpEmail);
    if (bundle.teamChatMessage)
        object["teamChatMessage"] = toJson(*bundle.teamChatMessage);
    if (bundle.docUpdate)
        object["docUpdate"] = toJson(*bundle.docUpdate);
    putTime(object, "generatedAt", bundle.generatedAt);
    return object;
}

void fromJson(const nlohmann::ordered_json& object, MeetingDraftBundle& bundle)
{
    // The first of these calls also rejects a value that is not an object.
    bundle.followUpEmail = optionalRecord<MeetingDraft>(object, "followUpEmail");
    bundle.teamChatMessage = optionalRecord<MeetingDraft>(object, "teamChatMessage");
    bundle.docUpdate = optionalRecord<MeetingDraft>(object, "docUpdate");
    bundle.generatedAt = Json::requireDate(object, "generatedAt");
}

nlohmann::ordered_json toJson(const MeetingRisk& risk)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", risk.id);
    Json::put(object, "description", risk.description);
    Json::put(object, "severityRaw", risk.severityRaw);
    Json::put(object, "mitigation", risk.mitigation);
    Json::put(object, "owner", risk.owner);
    Json::put(object, "isResolved", risk.isResolved);
    Json::put(object, "isManual", risk.isManual);
    putTime(object, "createdAt", risk.createdAt);
    putTime(object, "resolvedAt", risk.resolvedAt);
    return object;
}

void fromJson(const nlohmann::ordered_json& object, MeetingRisk& risk)
{
    risk.id = Json::requireUuid(object, "id");
    risk.description = Json::requireString(object, "description");
    // Not checked against the severity table; an unknown word is kept and sorts as medium.
    risk.severityRaw = Json::requireString(object, "severityRaw");
    risk.mitigation = Json::optionalString(object, "mitigation");
    risk.owner = Json::requireString(object, "owner");
    risk.isResolved = Json::requireBool(object, "isResolved");
    risk.isManual = Json::requireBool(object, "isManual");
    risk.createdAt = Json::requireDate(object, "createdAt");
    risk.resolvedAt = Json::optionalDate(object, "resolvedAt");
}

nlohmann::ordered_json toJson(const SavedFactCheckSource& source)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", source.id);
    Json::put(object, "meetingID", source.meetingID);
    Json::put(object, "meetingTitle", source.meetingTitle);
    Json::put(object, "snippet", source.snippet);
    return object;
}

void fromJson(const nlohmann::ordered_json& object, SavedFactCheckSource& source)
{
    source.id = Json::requireUuid(object, "id");
    source.meetingID = Json::optionalUuid(object, "meetingID");
    source.meetingTitle = Json::requireString(object, "meetingTitle");
    source.snippet = Json::requireString(object, "snippet");
}

nlohmann::ordered_json toJson(const SavedFactCheck& check)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", check.id);
    Json::put(object, "assertion", check.assertion);
    Json::put(object, "verdictRaw", check.verdictRaw);
    Json::put(object, "rationale", check.rationale);
    // Starting from an array and not from a null value makes an empty list come out as [], which
    // the reader requires; it rejects null here.
    Json::Value sources = Json::Value::array();
    for (const SavedFactCheckSource& source : check.sources)
        sources.push_back(toJson(source));
    object["sources"] = std::move(sources);
    putTime(object, "detectedAt", check.detectedAt);
    return object;
}

void fromJson(const nlohmann::ordered_json& object, SavedFactCheck& check)
{
    check.id = Json::requireUuid(object, "id");
    check.assertion = Json::requireString(object, "assertion");
    check.verdictRaw = Json::requireString(object, "verdictRaw");
    check.rationale = Json::requireString(object, "rationale");
    const Json::Value& sources = Json::require(object, "sources");
    // Needed because the library also lets a loop run over the values of an object, or over a
    // single value as if it were a list of one.
    if (!sources.is_array())
        throw Json::DecodeError("JSON key \"sources\": expected a list");
    // Clears what the record held, so decoding into one already in use does not append to its old
    // sources.
    check.sources.clear();
    for (const Json::Value& element : sources) {
        SavedFactCheckSource source;
        // A source that does not decode throws out of this function, so the check fails as a whole
        // and is not returned with fewer sources.
        fromJson(element, source);
        check.sources.append(source);
    }
    check.detectedAt = Json::requireDate(object, "detectedAt");
}

nlohmann::ordered_json toJson(const TranscriptSegment& segment)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", segment.id);
    // Both times go through the finite check, so a segment with an infinite end cannot be written.
    putNumber(object, "startTime", segment.startTime);
    putNumber(object, "endTime", segment.endTime);
    Json::put(object, "speaker", segment.speaker);
    Json::put(object, "text", segment.text);
    return object;
}

void fromJson(const nlohmann::ordered_json& object, TranscriptSegment& segment)
{
    segment.id = Json::requireUuid(object, "id");
    segment.startTime = Json::requireDouble(object, "startTime");
    segment.endTime = Json::requireDouble(object, "endTime");
    segment.speaker = Json::optionalString(object, "speaker");
    segment.text = Json::requireString(object, "text");
}

template <typename T>
std::optional<QList<T>> decodeJsonList(QStringView text)
{
    // The overload of `fromJson()` is picked by T, and each element gets a record of its own, so
    // an optional absent in one cannot show a value from the one before.
    return Json::decodeList<T>(text, [](const Json::Value& element) {
        T record;
        fromJson(element, record);
        return record;
    });
}

template <typename T>
std::optional<QString> encodeJsonList(const QList<T>& items)
{
    // One bad number or time in one item leaves the whole list without text; no shortened list is
    // returned. Callers must tell this apart from an empty list, which is not an error.
    try {
        return Json::encodeList(items, [](const T& item) { return toJson(item); });
    } catch (const JsonEncodeError&) {
        return std::nullopt;
    }
}

template <typename T>
std::optional<T> decodeJsonObject(QStringView text)
{
    const auto parsed = Json::parse(text);
    // Text that is not JSON and JSON whose top level is a list, number or null both end here,
    // before a field is read.
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    // Turns both kinds of failure into no value: the decode errors thrown by the readers and the
    // library's own exceptions. Other exceptions, such as running out of memory, pass through to
    // the caller.
    try {
        T record;
        fromJson(*parsed, record);
        return record;
    } catch (const Json::DecodeError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

template <typename T>
std::optional<QString> encodeJsonObject(const T& record)
{
    // The record is turned into a complete JSON value before text is made of it, so a refused
    // number or time leaves no partial text behind.
    try {
        return Json::dump(toJson(record));
    } catch (const JsonEncodeError&) {
        return std::nullopt;
    }
}

// The four templates are defined in this source file, so code elsewhere can link only to the
// instances made here. A new record type needs a `toJson()`, a `fromJson()` and a line below;
// without the line its use elsewhere fails at link time.
#define TANVO_INSTANTIATE_RECORD_JSON(T)                                        \
    template std::optional<QList<T>> decodeJsonList<T>(QStringView);            \
    template std::optional<QString> encodeJsonList<T>(const QList<T>&);         \
    template std::optional<T> decodeJsonObject<T>(QStringView);                 \
    template std::optional<QString> encodeJsonObject<T>(const T&);

TANVO_INSTANTIATE_RECORD_JSON(ActionItem)
TANVO_INSTANTIATE_RECORD_JSON(MeetingAssignee)
TANVO_INSTANTIATE_RECORD_JSON(Decision)
TANVO_INSTANTIATE_RECORD_JSON(Deadline)
TANVO_INSTANTIATE_RECORD_JSON(KeyTopic)
TANVO_INSTANTIATE_RECORD_JSON(MeetingHighlight)
TANVO_INSTANTIATE_RECORD_JSON(MeetingDraft)
TANVO_INSTANTIATE_RECORD_JSON(MeetingDraftBundle)
TANVO_INSTANTIATE_RECORD_JSON(MeetingRisk)
TANVO_INSTANTIATE_RECORD_JSON(SavedFactCheckSource)
TANVO_INSTANTIATE_RECORD_JSON(SavedFactCheck)
TANVO_INSTANTIATE_RECORD_JSON(TranscriptSegment)

#undef TANVO_INSTANTIATE_RECORD_JSON

// --- Text keys ---

bool isNoDecisionText(QStringView text)
{
    // Phrases are searched for inside the lowercased text, so they must be written in lower case
    // themselves.
    static const char16_t* const phrases[] = {
        u"no decision", u"no major decision", u"no decisions", u"no major decisions",
        u"no formal decision", u"no formal decisions", u"no immediate decision",
        u"no explicit decision", u"no key decisions", u"no key decision", u"none explicitly",
        u"none was made", u"none made", u"none stated", u"nothing was decided", u"nothing decided",
        u"no concrete decision", u"no firm decision", u"no final decision", u"no clear decision",
        u"no specific decision", u"no agreement was reached", u"no agreement reached", u"n/a",
        u"not applicable", u"tbd",
    };
    const QString normalized = Text::lowercased(Text::trimmed(text));
    // "none" is compared as the whole text and not searched for, since it also begins real
    // sentences such as "none of the offers was accepted". Blank text counts as no decision.
    if (normalized.isEmpty() || normalized == u"none" || normalized == u"none.")
        return true;
    // Beyond 220 visible characters the phrases are not consulted, so a long entry that mentions
    // "no final decision" in passing still counts as a decision. A text of exactly 220 is still
    // searched.
    if (Text::graphemeCount(normalized) > 220)
        return false;
    for (const char16_t* phrase : phrases) {
        if (normalized.contains(QStringView(phrase)))
            return true;
    }
    return false;
}

QString keepAlphanumericsAndSpaces(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    // Goes by whole code points: a letter outside the basic plane is two `QChar` halves, and
    // neither half on its own has a letter category, so it would be lost.
    for (const char32_t scalar : text.toUcs4()) {
        if (isPhraseScalar(scalar))
            kept.append(QString::fromUcs4(&scalar, 1));
    }
    return kept;
}

// Reduces an action item to a key that ignores case, punctuation and extra spaces: "Send the Q3
// report!" and " send  the q3 report" both give "send the q3 report". Text of punctuation alone
// gives an empty key.
QString actionItemSignature(QStringView text)
{
    const QString kept = Text::trimmed(keepAlphanumericsAndSpaces(Text::lowercased(text)));
    // Removing a sign can leave two spaces side by side: "call - now" becomes "call  now".
    // Splitting and joining brings that back to one.
    return kept.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

// Unlike `actionItemSignature()`, this keeps punctuation and treats tabs and line breaks as word
// gaps: "  Weekly\tSync: Q3 " gives "weekly sync: q3". Meeting titles are compared by it.
QString collapsedLowercaseText(QStringView text)
{
    const QString lower = Text::lowercased(text);
    QStringList words;
    QString word;
    for (const QChar character : lower) {
        if (character.isSpace()) {
            // `std::exchange` hands the word over and leaves an empty one behind. The check before
            // it means leading spaces and runs of spaces add no empty words.
            if (!word.isEmpty())
                words.append(std::exchange(word, QString()));
        } else {
            word.append(character);
        }
    }
    // A last word with no space after it has not been added by the loop.
    if (!word.isEmpty())
        words.append(word);
    return words.join(QLatin1Char(' '));
}

}  // namespace tanvo
