// The typed views over a meeting's JSON and comma-separated text fields, and the member
// operations that edit the risk list, the fact-check list and the two text maps in one step.
#include "models/Meeting.h"

#include "models/HorizontalSpace.h"
#include "models/JsonListGuard.h"
#include "platform/Dates.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QSet>

#include <algorithm>
#include <type_traits>

namespace tanvo {

namespace {

// When the list is longer, setDismissedActionItemSignatures drops entries from the front, where
// the oldest signatures are.
constexpr int kMaximumDismissedSignatures = 500;
// New checks go in at the front, so addFactCheck trims the list at its end, where the oldest
// checks are.
constexpr int kMaximumFactChecks = 100;

// Nullopt means the text is not a JSON array made up of strings alone. One element of another type
// rejects the whole text, so a write can tell a real empty list from a text it could not read.
std::optional<QStringList> decodeTextList(QStringView text)
{
    const auto parsed = Json::parse(text);
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    QStringList texts;
    for (const Json::Value& element : *parsed) {
        if (!element.is_string())
            return std::nullopt;
        texts.append(Json::toString(element));
    }
    return texts;
}

// As strict as decodeTextList: a single value that is not a string rejects the whole object
// instead of being skipped, since a later write would otherwise lose that entry without notice.
std::optional<TextMap> decodeTextMap(QStringView text)
{
    const auto parsed = Json::parse(text);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    TextMap map;
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        if (!it.value().is_string())
            return std::nullopt;
        map.insert(QString::fromStdString(it.key()), Json::toString(it.value()));
    }
    return map;
}

// Later occurrences win: a repeated signature counts at its last (newest) place.
QStringList distinctKeepingLast(const QStringList& texts)
{
    // The walk goes from newest to oldest so that the first sighting is the one to keep, and the
    // reverse restores the order: a, b, a is collected as a, b and returned as b, a.
    QStringList distinct;
    QSet<QString> seen;
    for (auto it = texts.crbegin(); it != texts.crend(); ++it) {
        if (!seen.contains(*it)) {
            seen.insert(*it);
            distinct.append(*it);
        }
    }
    std::reverse(distinct.begin(), distinct.end());
    return distinct;
}

QStringList commaList(const QString& text)
{
    // Splitting an empty text would give a list with one empty string, so it is answered here.
    // Empty parts inside a text are kept: "a,,b" gives three entries.
    if (text.isEmpty())
        return {};
    QStringList parts = text.split(QLatin1Char(','));
    for (QString& part : parts)
        part = trimmedOfHorizontalSpace(part);
    return parts;
}

// Used only to compare assertions; the stored assertion keeps its own case and spacing.
QString normalizedAssertion(const QString& assertion)
{
    return Text::lowercased(Text::trimmed(assertion));
}

}  // namespace

// --- Shared read and write paths ---

bool Meeting::refuseUndecodableOverwrite(Field field, bool storedTextDecodes) const
{
    // True tells the caller to leave the field as it is. The caller does the decoding because only
    // it knows whether the field holds a list of records, a text list or a map.
    if (mayReplaceListText(textValue(index(field)), storedTextDecodes))
        return false;
    logRefusedListWrite(u"Meeting", recordType().fields[index(field)].name, id());
    return true;
}

// Answers from the kept decode only if it was made from exactly this text, so a field changed
// since then counts as a miss. On a miss, decodes is left untouched.
template <typename T>
std::optional<QList<T>> Meeting::keptList(Field field, const QString& text, bool* decodes) const
{
    const std::lock_guard lock(m_decodedLists.mutex);
    const auto kept = m_decodedLists.byField.constFind(int(field));
    if (kept == m_decodedLists.byField.cend() || kept->text != text)
        return std::nullopt;
    if (decodes)
        *decodes = kept->decodes;
    // The items are held without their type, so T must be the type that keepList used for this
    // field. Nothing checks this at run time.
    return *static_cast<const QList<T>*>(kept->items.get());
}

// A failed decode is kept too, as an empty list with decodes set to false, so that reading an
// undecodable long text does not parse it again each time.
template <typename T>
void Meeting::keepList(Field field, const QString& text) const
{
    // Decoding happens before the lock is taken, so other threads that use the kept lists do not
    // wait for a long parse.
    const std::optional<QList<T>> decoded = decodeJsonList<T>(text);
    auto items = std::make_shared<const QList<T>>(decoded.value_or(QList<T>()));
    const std::lock_guard lock(m_decodedLists.mutex);
    m_decodedLists.byField.insert(int(field), DecodedList{text, decoded.has_value(), std::move(items)});
}

// Short texts are decoded on each call and never kept. Texts of at least longListTextLength are
// decoded once and then answered from the kept list until the field's text changes. Undecodable
// text reads as an empty list.
template <typename T>
QList<T> Meeting::readList(Field field) const
{
    const QString text = textValue(index(field));
    if (text.size() < longListTextLength)
        return decodeJsonList<T>(text).value_or(QList<T>());
    if (auto kept = keptList<T>(field, text))
        return *std::move(kept);
    keepList<T>(field, text);
    return keptList<T>(field, text).value_or(QList<T>());
}

// Never starts a long decode. Nullopt means that a long text has no matching kept list yet, not
// that the text is bad: an undecodable one gives an empty list here, as in readList.
template <typename T>
std::optional<QList<T>> Meeting::readListIfDecoded(Field field) const
{
    const QString text = textValue(index(field));
    if (text.size() < longListTextLength)
        return decodeJsonList<T>(text).value_or(QList<T>());
    return keptList<T>(field, text);
}

namespace {

// The long list fields and their record types, for decoding them together.
constexpr Meeting::Field longListFields[] = {
    Meeting::Field::keyTopicsJSON, Meeting::Field::decisionsJSON, Meeting::Field::deadlinesJSON,
    Meeting::Field::assigneesJSON, Meeting::Field::highlightsJSON, Meeting::Field::transcriptSegmentsJSON,
    Meeting::Field::factChecksJSON, Meeting::Field::risksJSON,
};

}  // namespace

// First half of decoding ahead: it copies out the long texts that have no matching kept list, for
// decodeLongLists to work through. Short texts are left out because readList never looks for them
// among the kept lists.
Meeting::UndecodedLists Meeting::undecodedLongLists() const
{
    UndecodedLists lists;
    for (const Field field : longListFields) {
        const QString text = textValue(index(field));
        if (text.size() < longListTextLength)
            continue;
        const std::lock_guard lock(m_decodedLists.mutex);
        const auto kept = m_decodedLists.byField.constFind(int(field));
        if (kept == m_decodedLists.byField.cend() || kept->text != text)
            lists.texts.append({field, text});
    }
    return lists;
}

// Works from the collected texts alone and does not read the fields again. If a field changes in
// between, the list kept here no longer matches its text and readers ignore it.
void Meeting::decodeLongLists(const UndecodedLists& lists) const
{
    for (const auto& [field, text] : lists.texts) {
        // Turns the field into the record type, which must be the one its getter and setter use. A
        // field added to longListFields also needs a case here, or it falls to the default and is
        // never decoded ahead.
        switch (field) {
        case Field::keyTopicsJSON: keepList<KeyTopic>(field, text); break;
        case Field::decisionsJSON: keepList<Decision>(field, text); break;
        case Field::deadlinesJSON: keepList<Deadline>(field, text); break;
        case Field::assigneesJSON: keepList<MeetingAssignee>(field, text); break;
        case Field::highlightsJSON: keepList<MeetingHighlight>(field, text); break;
        case Field::transcriptSegmentsJSON: keepList<TranscriptSegment>(field, text); break;
        case Field::factChecksJSON: keepList<SavedFactCheck>(field, text); break;
        case Field::risksJSON: keepList<MeetingRisk>(field, text); break;
        default: break;
        }
    }
}

// Returns false, with the field unchanged, when the stored text may not be overwritten or the
// items cannot be encoded. With emptyListWhenUnencodable, the second case stores an empty list and
// returns true instead.
template <typename T>
bool Meeting::writeList(Field field, const QList<T>& items, bool emptyListWhenUnencodable)
{
    const QString current = textValue(index(field));
    bool decodes = false;
    if constexpr (std::is_same_v<T, ActionItem>) {
        // The action items decoded from this very text are known: a text that does not decode
        // leaves an empty list, so a list with items came from a decode (megabytes are not
        // decoded again for each edit of one item).
        const std::lock_guard lock(m_decodedActionItems.mutex);
        decodes = field == Field::actionItemsJSON && m_decodedActionItems.isValid && !m_decodedActionItems.items.isEmpty()
                  && m_decodedActionItems.text == current;
    } else if (current.size() >= longListTextLength) {
        // A long list kept from this very text says whether it decoded.
        bool keptDecodes = false;
        // Both tests are needed: a kept entry may stand for a failed decode, which has a value
        // (the empty list) but keptDecodes false.
        decodes = keptList<T>(field, current, &keptDecodes).has_value() && keptDecodes;
    }
    // The full decode runs only when neither shortcut above has shown that the stored text
    // decodes.
    if (refuseUndecodableOverwrite(field, decodes || decodeJsonList<T>(current).has_value()))
        return false;
    const auto encoded = encodeJsonList(items);
    if (!encoded) {
        if (!emptyListWhenUnencodable)
            return false;
        setValue(index(field), QStringLiteral("[]"));
        return true;
    }
    // The kept list is not updated here. Its text no longer equals the field's once the content
    // differs, so the next read decodes the new text.
    setValue(index(field), *encoded);
    return true;
}

// Undecodable text becomes an empty map, so a caller cannot tell it from a map without entries.
TextMap Meeting::textMapFromJSON(QStringView json)
{
    return decodeTextMap(json).value_or(TextMap());
}

TextMap Meeting::readMap(Field field) const
{
    return decodeTextMap(textValue(index(field))).value_or(TextMap());
}

// Takes the whole new map, not a change to the stored one: entries missing from it are gone after
// the write. The stored text is decoded first only to decide whether it may be replaced.
bool Meeting::writeMap(Field field, const TextMap& map)
{
    const QString current = textValue(index(field));
    if (refuseUndecodableOverwrite(field, decodeTextMap(current).has_value()))
        return false;
    TextMap cleaned;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString key = Text::trimmed(it.key());
        const QString value = Text::trimmed(it.value());
        // Trimming can make two keys equal: "Ann" and "Ann " both become "Ann". The one visited
        // later wins, and if its value is blank it removes the entry that the earlier one left.
        if (key.isEmpty())
            continue;
        if (value.isEmpty())
            cleaned.remove(key);
        else
            cleaned.insert(key, value);
    }
    // Starting from an explicit object makes an empty map an empty JSON object, which
    // decodeTextMap accepts, and not a null, which it rejects.
    Json::Value object = Json::Value::object();
    for (auto it = cleaned.cbegin(); it != cleaned.cend(); ++it)
        object[it.key().toStdString()] = it.value().toStdString();
    setValue(index(field), Json::dump(object));
    return true;
}

// --- List views ---

QList<KeyTopic> Meeting::keyTopics() const { return readList<KeyTopic>(Field::keyTopicsJSON); }
bool Meeting::setKeyTopics(const QList<KeyTopic>& topics) { return writeList(Field::keyTopicsJSON, topics, false); }
// Action items have their own kept decode, apart from the one readList uses, and it serves texts
// of any length. The lock is held through the decode, so callers that arrive together wait for one
// parse instead of each doing their own.
QList<ActionItem> Meeting::actionItems() const
{
    const QString text = textValue(index(Field::actionItemsJSON));
    std::lock_guard lock(m_decodedActionItems.mutex);
    if (m_decodedActionItems.isAwaitingText) {
        // An edit whose text is still to be stored, unless a text written since replaced it.
        if (isDecodedText(text))
            return m_decodedActionItems.items;
        // Clearing both flags drops the waiting edit and forces the decode below, even if the
        // remembered text happens to equal the field's.
        m_decodedActionItems.isAwaitingText = false;
        m_decodedActionItems.isValid = false;
    }
    // Equal texts decode to equal lists: comparing the text costs far less than decoding it.
    if (!m_decodedActionItems.isValid || m_decodedActionItems.text != text) {
        // A failed decode also ends up as a valid empty list, which is why writeList trusts this
        // state only when it holds items.
        m_decodedActionItems.items = decodeJsonList<ActionItem>(text).value_or(QList<ActionItem>());
        m_decodedActionItems.text = text;
        m_decodedActionItems.isValid = true;
        m_decodedActionItems.utf8 = QByteArray();
    }
    return m_decodedActionItems.items;
}
bool Meeting::setActionItems(const QList<ActionItem>& items) { return writeList(Field::actionItemsJSON, items, false); }
QList<Decision> Meeting::decisions() const { return readList<Decision>(Field::decisionsJSON); }
bool Meeting::setDecisions(const QList<Decision>& list) { return writeList(Field::decisionsJSON, list, false); }
QList<Deadline> Meeting::deadlines() const { return readList<Deadline>(Field::deadlinesJSON); }
bool Meeting::setDeadlines(const QList<Deadline>& list) { return writeList(Field::deadlinesJSON, list, false); }
QList<MeetingAssignee> Meeting::assignees() const { return readList<MeetingAssignee>(Field::assigneesJSON); }
bool Meeting::setAssignees(const QList<MeetingAssignee>& list) { return writeList(Field::assigneesJSON, list, false); }
QList<MeetingHighlight> Meeting::highlights() const { return readList<MeetingHighlight>(Field::highlightsJSON); }
bool Meeting::setHighlights(const QList<MeetingHighlight>& list) { return writeList(Field::highlightsJSON, list, false); }
QList<TranscriptSegment> Meeting::transcriptSegments() const { return readList<TranscriptSegment>(Field::transcriptSegmentsJSON); }
bool Meeting::setTranscriptSegments(const QList<TranscriptSegment>& list) { return writeList(Field::transcriptSegmentsJSON, list, false); }
QList<MeetingRisk> Meeting::risks() const { return readList<MeetingRisk>(Field::risksJSON); }
// Unlike the setters that pass false, this one and setFactChecks store an empty list when the
// items cannot be encoded, and report success.
bool Meeting::setRisks(const QList<MeetingRisk>& list) { return writeList(Field::risksJSON, list, true); }
QList<SavedFactCheck> Meeting::factChecks() const { return readList<SavedFactCheck>(Field::factChecksJSON); }
bool Meeting::setFactChecks(const QList<SavedFactCheck>& list) { return writeList(Field::factChecksJSON, list, true); }
std::optional<QList<KeyTopic>> Meeting::keyTopicsIfDecoded() const { return readListIfDecoded<KeyTopic>(Field::keyTopicsJSON); }
std::optional<QList<Decision>> Meeting::decisionsIfDecoded() const { return readListIfDecoded<Decision>(Field::decisionsJSON); }
std::optional<QList<Deadline>> Meeting::deadlinesIfDecoded() const { return readListIfDecoded<Deadline>(Field::deadlinesJSON); }
std::optional<QList<MeetingAssignee>> Meeting::assigneesIfDecoded() const { return readListIfDecoded<MeetingAssignee>(Field::assigneesJSON); }
std::optional<QList<MeetingHighlight>> Meeting::highlightsIfDecoded() const { return readListIfDecoded<MeetingHighlight>(Field::highlightsJSON); }
std::optional<QList<MeetingRisk>> Meeting::risksIfDecoded() const { return readListIfDecoded<MeetingRisk>(Field::risksJSON); }
std::optional<QList<SavedFactCheck>> Meeting::factChecksIfDecoded() const { return readListIfDecoded<SavedFactCheck>(Field::factChecksJSON); }

QStringList Meeting::dismissedActionItemSignatures() const
{
    return dismissedSignaturesFrom(dismissedActionItemSignaturesJSON());
}

QStringList Meeting::dismissedSignaturesFrom(QStringView json)
{
    return distinctKeepingLast(decodeTextList(json).value_or(QStringList()));
}

// Signatures must come oldest first, because both the removal of repeats and the cap favour the
// end of the list.
bool Meeting::setDismissedActionItemSignatures(const QStringList& signatures)
{
    const Field field = Field::dismissedActionItemSignaturesJSON;
    const QString current = textValue(index(field));
    if (refuseUndecodableOverwrite(field, decodeTextList(current).has_value()))
        return false;
    // Repeats go before the cap is applied, so they take no places: 503 distinct signatures lose
    // their first 3, while 503 with 3 repeats lose only the repeats.
    QStringList kept = distinctKeepingLast(signatures);
    if (kept.size() > kMaximumDismissedSignatures)
        kept = kept.mid(kept.size() - kMaximumDismissedSignatures);
    Json::Value list = Json::Value::array();
    for (const QString& signature : kept)
        list.push_back(signature.toStdString());
    setValue(index(field), Json::dump(list));
    return true;
}

std::optional<MeetingDraftBundle> Meeting::drafts() const
{
    const QString text = draftsJSON();
    if (text.isEmpty())
        return std::nullopt;
    return decodeJsonObject<MeetingDraftBundle>(text);
}

// There is no check of the stored text here, so the result is always true. No bundle, or one that
// cannot be encoded, clears the field to an empty text, which drafts() reads as no drafts.
bool Meeting::setDrafts(const std::optional<MeetingDraftBundle>& bundle)
{
    const auto encoded = bundle ? encodeJsonObject(*bundle) : std::nullopt;
    setDraftsJSON(encoded.value_or(QString()));
    return true;
}

// --- Maps ---

TextMap Meeting::attendeeEmails() const { return readMap(Field::attendeeEmailsJSON); }
bool Meeting::setAttendeeEmails(const TextMap& emails) { return writeMap(Field::attendeeEmailsJSON, emails); }
TextMap Meeting::speakerLabels() const { return readMap(Field::speakerLabelsJSON); }
bool Meeting::setSpeakerLabels(const TextMap& labels) { return writeMap(Field::speakerLabelsJSON, labels); }

namespace {

// A blank value removes the entry; a blank key leaves the map alone. The changed flag only says
// that the key was usable, so it is true even when the map ends up the same.
void updateEntry(TextMap& map, const QString& value, const QString& key, bool& changed)
{
    const QString trimmedKey = Text::trimmed(key);
    changed = !trimmedKey.isEmpty();
    if (!changed)
        return;
    const QString trimmedValue = Text::trimmed(value);
    if (trimmedValue.isEmpty())
        map.remove(trimmedKey);
    else
        map.insert(trimmedKey, trimmedValue);
}

}  // namespace

// The name is the key and the email the value, so a blank email removes that attendee's entry. The
// whole map is read, edited and written back, and a refused write leaves the field as it was.
void Meeting::setAttendeeEmail(const QString& email, const QString& attendeeName)
{
    TextMap map = attendeeEmails();
    bool changed = false;
    updateEntry(map, email, attendeeName, changed);
    if (changed)
        setAttendeeEmails(map);
}

// Works like setAttendeeEmail, with speakerLabel as the key: a blank displayName removes the name
// given to that label.
void Meeting::setSpeakerLabel(const QString& displayName, const QString& speakerLabel)
{
    TextMap map = speakerLabels();
    bool changed = false;
    updateEntry(map, displayName, speakerLabel, changed);
    if (changed)
        setSpeakerLabels(map);
}

// --- Sentiment and comma lists ---

void Meeting::setSentiment(const std::optional<MeetingSentiment>& value)
{
    setSentimentRaw(value ? rawValue(*value) : QString());
}

std::optional<MeetingSentiment> Meeting::sentiment() const
{
    return meetingSentimentFromRaw(sentimentRaw());
}

QStringList Meeting::tags() const { return commaList(tagsString()); }
QStringList Meeting::participants() const { return commaList(participantsString()); }
QStringList Meeting::splitCommaList(const QString& text) { return commaList(text); }

// --- Risks and fact checks ---

void Meeting::addRisk(const MeetingRisk& risk)
{
    // The stable sort places the new risk after stored ones that rank equal to it, since it was
    // appended last. As in the other edits below, touch() runs only when the write was accepted.
    QList<MeetingRisk> list = risks();
    list.append(risk);
    std::stable_sort(list.begin(), list.end(), MeetingRisk::displayOrder);
    if (setRisks(list))
        touch();
}

// An unknown id changes nothing and does not touch the meeting. Resolving a risk that is already
// resolved sets resolvedAt to the present time again, and reopening it clears the time.
void Meeting::setRiskResolved(const QUuid& riskId, bool resolved)
{
    QList<MeetingRisk> list = risks();
    const auto it = std::find_if(list.begin(), list.end(), [&](const MeetingRisk& r) { return r.id == riskId; });
    if (it == list.end())
        return;
    it->isResolved = resolved;
    it->resolvedAt = resolved ? std::optional(Dates::now()) : std::nullopt;
    std::stable_sort(list.begin(), list.end(), MeetingRisk::displayOrder);
    if (setRisks(list))
        touch();
}

void Meeting::removeRisk(const QUuid& riskId)
{
    QList<MeetingRisk> list = risks();
    // With nothing removed, the write and the touch are skipped. Removal keeps the order of the
    // remaining risks, so no new sort is needed.
    if (list.removeIf([&](const MeetingRisk& r) { return r.id == riskId; }) == 0)
        return;
    if (setRisks(list))
        touch();
}

// Ignores a check whose assertion is blank or matches a stored one apart from case and outer
// spaces. The stored check stays as it is, in its place, and is not replaced by the newer one.
void Meeting::addFactCheck(const SavedFactCheck& check)
{
    const QString assertion = normalizedAssertion(check.assertion);
    if (assertion.isEmpty())
        return;
    QList<SavedFactCheck> list = factChecks();
    for (const SavedFactCheck& stored : list) {
        if (normalizedAssertion(stored.assertion) == assertion)
            return;
    }
    list.prepend(check);
    // With 100 checks stored, the new one makes 101 and the resize drops the last, which is the
    // oldest.
    if (list.size() > kMaximumFactChecks)
        list.resize(kMaximumFactChecks);
    if (setFactChecks(list))
        touch();
}

void Meeting::removeFactCheck(const QUuid& checkId)
{
    QList<SavedFactCheck> list = factChecks();
    if (list.removeIf([&](const SavedFactCheck& c) { return c.id == checkId; }) == 0)
        return;
    if (setFactChecks(list))
        touch();
}

}  // namespace tanvo
