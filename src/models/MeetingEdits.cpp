// The user's and the co-pilot's edits of a meeting's action items and decisions, and the storing
// of one analysis result, which keeps what the user curated or entered by hand.
#include "models/Meeting.h"

#include "models/AnalysisPreferences.h"
#include "platform/Dates.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace tanvo {

namespace {

// Position of the first item with `id`, or -1 for none. Should ids repeat, an edit changes the
// first item only, whereas `dismissActionItem` removes all that carry the id.
qsizetype firstMatch(const QList<ActionItem>& items, const QUuid& id)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].id == id)
            return i;
    }
    return -1;
}

// How many key topics `applyMergedExtraction` keeps at each depth: of 22 topics, `detailed` keeps
// the first 15.
qsizetype topicLimit(AnalysisDepth depth)
{
    switch (depth) {
    case AnalysisDepth::concise:
        return 5;
    case AnalysisDepth::standard:
        return 10;
    case AnalysisDepth::detailed:
        return 15;
    case AnalysisDepth::exhaustive:
        return 25;
    }
    // Reached only by a value outside the four enumerators; it gets the `standard` limit.
    return 10;
}

// The items that outlive a re-analysis, in their stored order. The rest are dropped by
// `mergedActionItems` and come back only if they are extracted again.
QList<ActionItem> curatedOnly(const QList<ActionItem>& items)
{
    QList<ActionItem> kept;
    for (const ActionItem& item : items) {
        if (item.isUserCurated())
            kept.append(item);
    }
    return kept;
}

}  // namespace

// --- Single-item edits ---

// Applies `change` to the first item with `id`, marks it curated and stores the list. False
// (nothing stored) when no item matched, `change` declined or the write was refused.
template <typename Change>
bool Meeting::editFirstActionItem(const QUuid& id, Change change)
{
    // `change` works on a copy of the list, so one that declines after altering the item still
    // leaves the meeting as it was.
    QList<ActionItem> items = actionItems();
    const qsizetype at = firstMatch(items, id);
    if (at < 0 || !change(items[at]))
        return false;
    // Without the mark, `curatedOnly` would drop the edited item at the next merge and the edit
    // would be lost.
    items[at].isUserCuratedRaw = true;
    return storeEditedActionItems(std::move(items), at);
}

// Tells whether the kept list belongs to `text`. It reads the shared `m_decodedActionItems`, so
// the caller holds its mutex. An equal text in another buffer counts as different, and so does a
// null text.
bool Meeting::isDecodedText(const QString& text) const
{
    // The same shared string, not an equal one: comparing megabytes for each read would cost
    // what the kept list saves.
    return m_decodedActionItems.isValid && !text.isNull() && text.constData() == m_decodedActionItems.text.constData()
           && text.size() == m_decodedActionItems.text.size();
}

// Stores a changed list in one of two ways. A short list is encoded and written to the field at
// once; a long one is only kept in memory, marked as awaiting its text, while the field still
// holds the old text. `edited` is the position of the one changed item, or -1 when items were only
// removed. True means the edit was taken, not that the text is already written.
bool Meeting::storeEditedActionItems(QList<ActionItem> items, qsizetype edited)
{
    const Field field = Field::actionItemsJSON;
    const QString current = textValue(index(field));
    bool decodes = false;
    {
        // A list with items came from a decode of this text (text that does not decode leaves
        // an empty list): megabytes are not decoded again for each edit of one item.
        const std::lock_guard lock(m_decodedActionItems.mutex);
        decodes = m_decodedActionItems.isValid && !m_decodedActionItems.items.isEmpty() && m_decodedActionItems.text == current;
    }
    if (refuseUndecodableOverwrite(field, decodes || decodeJsonList<ActionItem>(current).has_value()))
        return false;
    // The edited item as its text reads back (times to the stored precision), so that the list
    // kept is the one a later read of the text gives; the others were read from text already.
    if (edited >= 0) {
        // Only the one item makes the round trip, as a list of one, so the cost does not grow with
        // the list. If it fails, the method returns before the field or the kept list has changed.
        const std::optional<QString> one = encodeJsonList(QList<ActionItem>{items.at(edited)});
        const std::optional<QList<ActionItem>> readBack = one ? decodeJsonList<ActionItem>(*one) : std::nullopt;
        if (!readBack || readBack->size() != 1)
            return false;
        items[edited] = readBack->front();
    }
    // Strictly above: a list of exactly this many items is still encoded at once.
    if (items.size() > actionItemsEncodedLaterAbove) {
        const std::lock_guard lock(m_decodedActionItems.mutex);
        // The field's present text, not that of the new list. `isDecodedText` compares it with the
        // field later, so a pending edit is recognised only while nobody has put another text
        // there.
        m_decodedActionItems.text = current;
        m_decodedActionItems.items = std::move(items);
        m_decodedActionItems.isValid = true;
        m_decodedActionItems.isAwaitingText = true;
        // Bytes made earlier belong to the list before this edit.
        m_decodedActionItems.utf8 = QByteArray();
        return true;
    }
    const std::optional<QString> encoded = encodeJsonList(items);
    if (!encoded)
        return false;
    setValue(index(field), *encoded);
    const std::lock_guard lock(m_decodedActionItems.mutex);
    // Taken from the field rather than from `encoded`, because `isDecodedText` compares the
    // address of the string's data and not its content.
    m_decodedActionItems.text = textValue(index(field));
    m_decodedActionItems.items = std::move(items);
    m_decodedActionItems.isValid = true;
    m_decodedActionItems.isAwaitingText = false;
    m_decodedActionItems.utf8 = QByteArray();
    return true;
}

// The list whose text is still to be made, or nothing when no edit is pending or the field's text
// was replaced since. The returned list shares its data with the kept one, and
// `storeEncodedActionItems` relies on that sharing to recognise it.
std::optional<QList<ActionItem>> Meeting::actionItemsAwaitingText() const
{
    const QString text = textValue(index(Field::actionItemsJSON));
    const std::lock_guard lock(m_decodedActionItems.mutex);
    if (!m_decodedActionItems.isAwaitingText || !isDecodedText(text))
        return std::nullopt;
    return m_decodedActionItems.items;
}

// Does the expensive encoding from the argument alone, without touching the kept list or its
// mutex. The result carries `items` along so that storing can check what was encoded; `utf8` stays
// empty if encoding fails.
EncodedActionItems Meeting::encodedActionItems(const QList<ActionItem>& items)
{
    EncodedActionItems encoded{items, encodeJsonList(items), {}};
    if (encoded.text)
        encoded.utf8 = encoded.text->toUtf8();
    return encoded;
}

// Writes the text of a pending list, provided that list is still the one that was encoded. An edit
// made in between replaces the kept list, so the sharing check fails, false is returned and the
// newer list stays pending with its own encoding still to come.
bool Meeting::storeEncodedActionItems(EncodedActionItems encoded)
{
    const Field field = Field::actionItemsJSON;
    {
        const std::lock_guard lock(m_decodedActionItems.mutex);
        if (!m_decodedActionItems.isAwaitingText || !isDecodedText(textValue(index(field)))
            || !m_decodedActionItems.items.isSharedWith(encoded.items))
            return false;
        if (!encoded.text) {
            // Not reached for lists read from text (each item was read back when edited); were
            // it, the edit gives way to the stored text rather than leave it unsaved for good.
            m_decodedActionItems.isAwaitingText = false;
            m_decodedActionItems.isValid = false;
            return false;
        }
    }
    setValue(index(field), *encoded.text);
    const std::lock_guard lock(m_decodedActionItems.mutex);
    // Now the kept text is the new one, so the list counts as decoded from the field and the bytes
    // beside it match that text.
    m_decodedActionItems.text = textValue(index(field));
    m_decodedActionItems.isAwaitingText = false;
    m_decodedActionItems.utf8 = std::move(encoded.utf8);
    return true;
}

// Runs the three steps in a row: fetch the pending list, encode it, store it. Does nothing when no
// edit is pending.
void Meeting::completePendingValues()
{
    if (const std::optional<QList<ActionItem>> awaiting = actionItemsAwaitingText())
        storeEncodedActionItems(encodedActionItems(*awaiting));
}

std::optional<QDateTime> Meeting::pendingValuesEditedAt() const
{
    // An edit of the list touches the meeting.
    return actionItemsAwaitingText() ? std::optional<QDateTime>(updatedAt()) : std::nullopt;
}

void Meeting::toggleActionItemCompletion(const QUuid& itemId)
{
    const bool stored = editFirstActionItem(itemId, [](ActionItem& item) {
        item.isCompleted = !item.isCompleted;
        // Set and cleared together with the flag, so an item that is reopened keeps no completion
        // time.
        item.completedAt = item.isCompleted ? std::optional(Dates::now()) : std::nullopt;
        return true;
    });
    if (stored)
        touch();
}

void Meeting::updateActionItemDescription(const QUuid& itemId, const QString& description)
{
    const QString trimmed = Text::trimmed(description);
    QString replacedSignature;
    const bool stored = editFirstActionItem(itemId, [&](ActionItem& item) {
        // Blank text declines the change, so an item cannot lose its description this way and
        // nothing is stored or touched.
        if (trimmed.isEmpty())
            return false;
        // Has to be read before the next line overwrites the old wording.
        replacedSignature = actionItemSignature(item.description);
        item.description = trimmed;
        return true;
    });
    if (!stored)
        return;
    // The wording the user corrected is not brought back beside the correction by the next
    // extraction.
    if (!replacedSignature.isEmpty() && replacedSignature != actionItemSignature(trimmed)) {
        // Skipped when both wordings have the same signature: dismissing it would make
        // `upsertActionItems` pass over the corrected item's own wording.
        QStringList dismissed = dismissedActionItemSignatures();
        dismissed.append(replacedSignature);
        setDismissedActionItemSignatures(dismissed);
    }
    touch();
}

// An empty `dueDate` removes the date. The item becomes curated either way.
void Meeting::setActionItemDueDate(const QUuid& itemId, const std::optional<QDateTime>& dueDate)
{
    const bool stored = editFirstActionItem(itemId, [&](ActionItem& item) {
        item.dueDate = dueDate;
        return true;
    });
    if (stored)
        touch();
}

void Meeting::setActionItemPriority(const QUuid& itemId, ActionItemPriority priority)
{
    const bool stored = editFirstActionItem(itemId, [&](ActionItem& item) {
        item.setPriority(priority);
        return true;
    });
    if (stored)
        touch();
}

void Meeting::setActionItemAssignee(const QUuid& itemId, const std::optional<QString>& assignee)
{
    const bool stored = editFirstActionItem(itemId, [&](ActionItem& item) {
        // An empty or blank name is stored as no assignee, so "  " clears the field just as
        // `std::nullopt` does.
        const QString trimmed = assignee ? Text::trimmed(*assignee) : QString();
        item.assignee = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
        return true;
    });
    if (stored)
        touch();
}

// Appends the item as it is, with no look at duplicates or dismissed wordings; `upsertActionItems`
// is the one that checks both.
void Meeting::addActionItem(const ActionItem& item)
{
    QList<ActionItem> items = actionItems();
    ActionItem copy = item;
    copy.isUserCuratedRaw = true;
    items.append(copy);
    // Computed before the call because the list is moved into it. With three items stored before,
    // the new one is at 3.
    const qsizetype appended = items.size() - 1;
    if (storeEditedActionItems(std::move(items), appended))
        touch();
}

// Removes the item and remembers its signature, so that neither a later extraction nor
// `upsertActionItems` adds the same wording again.
void Meeting::dismissActionItem(const QUuid& itemId)
{
    QList<ActionItem> items = actionItems();
    const qsizetype at = firstMatch(items, itemId);
    if (at < 0)
        return;
    // Read before the removal, after which `at` no longer points to this item.
    const QString signature = actionItemSignature(items[at].description);
    items.removeIf([&](const ActionItem& item) { return item.id == itemId; });
    const bool storedItems = storeEditedActionItems(std::move(items), -1);
    // The signature is recorded even if the list was not stored, and either success touches the
    // meeting.
    QStringList dismissed = dismissedActionItemSignatures();
    dismissed.append(signature);
    const bool storedSignatures = setDismissedActionItemSignatures(dismissed);
    if (storedItems || storedSignatures)
        touch();
}

// --- Re-analysis and the co-pilot ---

void Meeting::mergeExtractedActionItems(const QList<ActionItem>& extracted)
{
    // `true` merges the extracted items whatever the user's preference says; `applyExtraction` is
    // the path that reads it.
    if (storeMergedActionItems(mergedActionItems(actionItemsJSON(), dismissedActionItemSignaturesJSON(), extracted, true)))
        touch();
}

// Combines curated stored items with extracted ones, working only from its arguments. The result
// carries those inputs so that `storeMergedActionItems` can tell whether they are still current.
// Example: curated A and uncurated B are stored, D is dismissed, and A, C, C, D are extracted. The
// result is A, C: B is not curated, A and the second C are already seen, and D is dismissed. With
// `isExtracting` false only A remains.
MergedActionItems Meeting::mergedActionItems(const QString& itemsJSON, const QString& dismissedJSON,
                                                      const QList<ActionItem>& extracted, bool isExtracting)
{
    MergedActionItems result;
    result.fromItemsJSON = itemsJSON;
    result.fromDismissedJSON = dismissedJSON;
    result.extracted = extracted;
    result.isExtracting = isExtracting;
    const std::optional<QList<ActionItem>> stored = decodeJsonList<ActionItem>(itemsJSON);
    result.storedTextDecodes = stored.has_value();
    // Text that does not decode counts as no curated items here; `storedTextDecodes` passes that
    // on to the overwrite check when the result is stored.
    QList<ActionItem> merged = curatedOnly(stored.value_or(QList<ActionItem>()));
    if (isExtracting) {
        const QStringList dismissedList = dismissedSignaturesFrom(dismissedJSON);
        const QSet<QString> dismissed(dismissedList.begin(), dismissedList.end());
        QSet<QString> seen;
        for (const ActionItem& item : merged)
            seen.insert(actionItemSignature(item.description));
        for (const ActionItem& item : extracted) {
            const QString signature = actionItemSignature(item.description);
            if (signature.isEmpty() || dismissed.contains(signature) || seen.contains(signature))
                continue;
            seen.insert(signature);
            merged.append(item);
        }
    }
    result.itemsJSON = encodeJsonList(merged);
    // Read back as `actionItems()` would read the stored text, so that the meeting can keep it
    // as that text's decoded list; and its UTF-8 made here too, so that the save that stores
    // megabytes of it only binds it.
    if (result.itemsJSON) {
        result.items = decodeJsonList<ActionItem>(*result.itemsJSON).value_or(QList<ActionItem>());
        result.itemsUtf8 = result.itemsJSON->toUtf8();
    }
    return result;
}

// Stores a merge that may have been prepared earlier. False means that the overwrite was refused
// or the merged list could not be encoded, and the field is unchanged.
bool Meeting::storeMergedActionItems(MergedActionItems merged)
{
    // If the items or the dismissed signatures changed since the merge, it is repeated on the
    // current texts with the same extracted items. Otherwise an edit made in the meantime would be
    // overwritten.
    if (merged.fromItemsJSON != actionItemsJSON() || merged.fromDismissedJSON != dismissedActionItemSignaturesJSON())
        merged = mergedActionItems(actionItemsJSON(), dismissedActionItemSignaturesJSON(), merged.extracted, merged.isExtracting);
    const Field field = Field::actionItemsJSON;
    if (refuseUndecodableOverwrite(field, merged.storedTextDecodes) || !merged.itemsJSON)
        return false;
    setValue(index(field), *merged.itemsJSON);
    // The list is known already: the next reader does not decode megabytes of text again.
    const std::lock_guard lock(m_decodedActionItems.mutex);
    m_decodedActionItems.text = *merged.itemsJSON;
    m_decodedActionItems.items = std::move(merged.items);
    m_decodedActionItems.isValid = true;
    // The merged text is already in the field, so no encoding is pending any more.
    m_decodedActionItems.isAwaitingText = false;
    m_decodedActionItems.utf8 = std::move(merged.itemsUtf8);
    return true;
}

// Hands over the prepared UTF-8 of the action items once; the next call gets nothing until new
// bytes are made. An empty result, also given for other fields, means that there are no ready
// bytes to use.
QByteArray Meeting::takeReadyUtf8(int field)
{
    if (field != index(Field::actionItemsJSON))
        return {};
    const QString text = textValue(field);
    const std::lock_guard lock(m_decodedActionItems.mutex);
    // Only for the very text the bytes were made from: any other value since is bound from its
    // own text.
    const bool isSameText = isDecodedText(text) && !m_decodedActionItems.isAwaitingText;
    // Emptied even when the text does not match, so outdated bytes are not kept in memory.
    QByteArray utf8 = std::exchange(m_decodedActionItems.utf8, {});
    return isSameText ? utf8 : QByteArray();
}

// Adds items or confirms those already present, matching by signature, and returns the ids under
// which they are stored. Blank and dismissed wordings are skipped. If the given list holds the
// same new wording twice, the second finds the item just appended, so that id is returned twice
// and the list grows by one.
QList<QUuid> Meeting::upsertActionItems(const QList<ActionItem>& given)
{
    const QStringList dismissedList = dismissedActionItemSignatures();
    const QSet<QString> dismissed(dismissedList.begin(), dismissedList.end());
    QList<ActionItem> items = actionItems();
    QList<QUuid> accepted;
    for (const ActionItem& item : given) {
        const QString signature = actionItemSignature(item.description);
        if (signature.isEmpty() || dismissed.contains(signature))
            continue;
        const auto existing = std::find_if(items.begin(), items.end(), [&](const ActionItem& candidate) {
            return actionItemSignature(candidate.description) == signature;
        });
        if (existing != items.end()) {
            // A match makes the present item curated. Only a missing assignee is filled in; an
            // existing one stays, and the other values of the given item are ignored.
            existing->isUserCuratedRaw = true;
            if (!existing->assignee && item.assignee)
                existing->assignee = item.assignee;
            accepted.append(existing->id);
        } else {
            ActionItem copy = item;
            copy.isUserCuratedRaw = true;
            items.append(copy);
            accepted.append(item.id);
        }
    }
    // A failed write returns no ids, so the caller is not given ids of items that were not stored.
    if (accepted.isEmpty() || !setActionItems(items))
        return {};
    touch();
    return accepted;
}

// --- Decisions ---

void Meeting::addDecision(const Decision& decision)
{
    QList<Decision> list = decisions();
    list.append(decision);
    if (setDecisions(list))
        touch();
}

void Meeting::removeDecision(const QUuid& decisionId)
{
    QList<Decision> list = decisions();
    list.removeIf([&](const Decision& decision) { return decision.id == decisionId; });
    if (setDecisions(list))
        touch();
}

// --- One analysis result ---

void Meeting::applyExtraction(const QString& newSummary, const QList<KeyTopic>& newTopics,
                              const QList<ActionItem>& newActionItems, const QList<Decision>& newDecisions,
                              const QList<Deadline>& newDeadlines, std::optional<double> confidence)
{
    // The preference is read here for the merge and again in `applyMergedExtraction`, which
    // repeats the merge if the two readings differ.
    const bool isExtracting = AnalysisPreferences::load(UserDefaults::standard()).extractActionItems;
    applyMergedExtraction(newSummary, newTopics,
                          mergedActionItems(actionItemsJSON(), dismissedActionItemSignaturesJSON(), newActionItems, isExtracting),
                          newDecisions, newDeadlines, confidence);
}

// Stores one analysis result part by part and touches the meeting once at the end. No
// `newActionItems` leaves the stored items alone, whereas a merge without extracted items still
// drops the uncurated ones.
void Meeting::applyMergedExtraction(const QString& newSummary, const QList<KeyTopic>& newTopics,
                                    const std::optional<MergedActionItems>& newActionItems, const QList<Decision>& newDecisions,
                                    const QList<Deadline>& newDeadlines, std::optional<double> confidence)
{
    const AnalysisPreferences preferences = AnalysisPreferences::load(UserDefaults::standard());

    // An analysis that produced no summary must not wipe the one the meeting has.
    if (!Text::isBlank(newSummary))
        setSummary(newSummary);

    // Replaces the earlier topics, with none if topics are switched off. `std::min` keeps `first`
    // within the list: at a limit of 10, 7 topics stay 7 and 14 become 10.
    setKeyTopics(preferences.extractKeyTopics ? newTopics.first(std::min(newTopics.size(), topicLimit(preferences.depth)))
                                              : QList<KeyTopic>());

    // With extraction off the analysis brings no items, but what the user curated stays.
    if (newActionItems) {
        // Merged again should the preference have changed since.
        storeMergedActionItems(newActionItems->isExtracting == preferences.extractActionItems
                                   ? *newActionItems
                                   : mergedActionItems(actionItemsJSON(), dismissedActionItemSignaturesJSON(),
                                                       newActionItems->extracted, preferences.extractActionItems));
    }

    setDeadlines(preferences.extractDeadlines ? newDeadlines : QList<Deadline>());

    // Only decisions entered by hand carry over. Those from earlier analyses go, even when
    // decisions are switched off and nothing replaces them.
    QList<Decision> stored;
    for (const Decision& decision : decisions()) {
        if (decision.isManual)
            stored.append(decision);
    }
    if (preferences.extractDecisions) {
        // Starts with the manual decisions kept, so a new decision with the same collapsed
        // lowercase text does not appear beside them.
        QSet<QString> seen;
        for (const Decision& decision : stored)
            seen.insert(collapsedLowercaseText(decision.description));
        QList<Decision> extracted;
        QList<Decision> manual;
        // Two passes over the new decisions put extracted ones before manual ones and let the
        // extracted one win when both have the same text. Example: with manual M stored and manual
        // X, extracted Y and extracted M arriving, the list becomes M, Y, X.
        for (const Decision& decision : newDecisions) {
            if (decision.isManual)
                continue;
            const QString key = collapsedLowercaseText(decision.description);
            // Texts that merely state there was no decision are filtered only here; a manual entry
            // with such wording is kept.
            if (key.isEmpty() || seen.contains(key) || isNoDecisionText(decision.description))
                continue;
            seen.insert(key);
            extracted.append(decision);
        }
        for (const Decision& decision : newDecisions) {
            if (!decision.isManual)
                continue;
            const QString key = collapsedLowercaseText(decision.description);
            if (key.isEmpty() || seen.contains(key))
                continue;
            seen.insert(key);
            manual.append(decision);
        }
        stored += extracted;
        stored += manual;
    }
    setDecisions(stored);

    setExtractionConfidence(confidence);
    setIsProcessed(true);
    touch();
}

// --- People to assign ---

QList<MeetingAssignee> Meeting::assignableAttendees(const std::function<bool(const QString&)>& isLikelyPersonName) const
{
    // Lists participants first, then the assignees not yet among them. The map is read once for
    // both loops.
    const TextMap emails = attendeeEmails();
    // Names are compared trimmed and in lower case, so " Ann " and "ann" are one person, shown as
    // first met.
    const auto key = [](const QString& name) { return Text::lowercased(Text::trimmed(name)); };
    QSet<QString> seen;
    QList<MeetingAssignee> people;
    for (const QString& entry : participants()) {
        const QString name = Text::trimmed(entry);
        if (name.isEmpty() || seen.contains(key(name)))
            continue;
        seen.insert(key(name));
        // Looks up the trimmed name first, then the entry as written, since the map's key may
        // still have the surrounding spaces.
        QString email = emails.value(name);
        if (email.isEmpty())
            email = emails.value(entry);
        // Participants have no id of their own here, so each call gives them new ones; do not
        // compare these ids between calls.
        people.append(MeetingAssignee{QUuid::createUuid(), name, Text::trimmed(email), std::nullopt});
    }
    for (const MeetingAssignee& assignee : assignees()) {
        const QString name = Text::trimmed(assignee.name);
        // `isLikelyPersonName` is asked only about assignees; participants are listed without that
        // check.
        if (name.isEmpty() || seen.contains(key(name)) || !isLikelyPersonName(name))
            continue;
        seen.insert(key(name));
        MeetingAssignee copy = assignee;
        // An address from the attendee map replaces the assignee's own, which stays if the map has
        // none.
        const QString mapped = emails.value(name);
        if (!mapped.isEmpty())
            copy.email = mapped;
        people.append(copy);
    }
    return people;
}

}  // namespace tanvo
