/*
 * Turns the user's own edits of action items into example lines for later analysis prompts.
 * recordEdit and recordAssigneeEdit filter a change and hand it to store, which saves a record and
 * calls rebuildFewShotBlock; that method reads the records back and writes the finished block to
 * UserDefaults, where buildExtractionPrompt picks it up. setModelContext must come first: without
 * a context, or with learning switched off, edits are dropped and a rebuild empties the block.
 */
#include "analysis/EditLearningService.h"

#include "models/ActionItemEdit.h"
#include "platform/Dates.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <QSet>

#include <atomic>

namespace tanvo {
namespace {

std::atomic<EditLearningService*> sharedInstance{nullptr};

QSet<QString> wordsOf(const QString& text)
{
    const QStringList words = Text::lowercasedWords(text);
    return QSet<QString>(words.begin(), words.end());
}

}  // namespace

EditLearningService::EditLearningService(UserDefaults& defaults) : m_defaults(defaults) {}

EditLearningService& EditLearningService::shared()
{
    EditLearningService* service = sharedInstance.load();
    Q_ASSERT_X(service, "EditLearningService::shared", "the application installs the service at start");
    return *service;
}

void EditLearningService::installShared(EditLearningService* service)
{
    sharedInstance.store(service);
}

bool EditLearningService::isEnabled() const
{
    return m_defaults.optionalBool(enabledKey).value_or(true);
}

// Word order, repetition and case do not count. "send report" to "email the report" gives 3:
// "send" is lost, "email" and "the" are new, and the 5 extra characters divide to 0.
int EditLearningService::editMagnitude(const QString& before, const QString& after)
{
    const QSet<QString> a = wordsOf(before);
    const QSet<QString> b = wordsOf(after);
    int difference = 0;
    for (const QString& word : a)
        difference += b.contains(word) ? 0 : 1;
    for (const QString& word : b)
        difference += a.contains(word) ? 0 : 1;
    const qsizetype lengths = std::abs(Text::graphemeCount(before) - Text::graphemeCount(after));
    return difference + int(lengths / 8);
}

void EditLearningService::recordEdit(const QUuid& meetingId, const QUuid& actionItemId, const QString& before,
                                     const QString& after, bool wasAIExtracted, const std::optional<QString>& beforeAssignee,
                                     const std::optional<QString>& afterAssignee)
{
    if (!isEnabled() || !m_modelContext)
        return;
    const QString trimmedBefore = Text::trimmed(before);
    const QString trimmedAfter = Text::trimmed(after);
    if (trimmedAfter.isEmpty() || trimmedBefore == trimmedAfter)
        return;
    // Small corrections stop here: "Fix bug" to "Fix bugs" scores 2, one word lost and one gained.
    if (editMagnitude(trimmedBefore, trimmedAfter) < 3)
        return;
    store(meetingId, actionItemId, trimmedBefore, trimmedAfter, Text::trimmed(beforeAssignee.value_or(QString())),
          Text::trimmed(afterAssignee.value_or(QString())), wasAIExtracted);
}

// No magnitude test applies, so any change of name counts. Absent and blank assignees both become
// the empty text, so going from one to the other records nothing. The description goes in twice,
// unchanged, and can still serve as an example.
void EditLearningService::recordAssigneeEdit(const QUuid& meetingId, const QUuid& actionItemId, const QString& description,
                                             const std::optional<QString>& beforeAssignee,
                                             const std::optional<QString>& afterAssignee, bool wasAIExtracted)
{
    if (!isEnabled() || !m_modelContext)
        return;
    const QString before = Text::trimmed(beforeAssignee.value_or(QString()));
    const QString after = Text::trimmed(afterAssignee.value_or(QString()));
    if (before == after)
        return;
    store(meetingId, actionItemId, description, description, before, after, wasAIExtracted);
}

void EditLearningService::store(const QUuid& meetingId, const QUuid& actionItemId, const QString& beforeDescription,
                                const QString& afterDescription, const QString& beforeAssignee,
                                const QString& afterAssignee, bool wasAIExtracted)
{
    m_modelContext->insert(ActionItemEdit::make(QUuid::createUuid(), meetingId, actionItemId, beforeDescription,
                                                afterDescription, beforeAssignee, afterAssignee, wasAIExtracted, Dates::now()));
    try {
        m_modelContext->save();
    } catch (const std::exception&) {
        // The record stays pending in the context; learning goes on.
    }
    m_defaults.setValue(editCountKey, m_defaults.integerValue(editCountKey) + 1);
    rebuildFewShotBlock();
}

QString EditLearningService::blockHeader()
{
    // Starts with a blank line because the block is appended straight to the prompt, and ends with
    // a newline so that the first example starts on its own line.
    return QStringLiteral(
        "\n\nLEARNED USER STYLE — ACTION ITEMS:\n"
        "Below are recent action items the user wrote or rewrote themselves for past meetings. Match this writing style on this meeting's ACTION_ITEMS:\n"
        "  • Verb-first, action-led phrasing (e.g. \"Sarah sends Acme     proposal by Friday EOD\" — not \"Sarah will send the proposal\").\n"
        "  • Concrete nouns over generic ones — name the deliverable,     project, or counterparty when the transcript supports it.\n"
        "  • Match the user's level of specificity on dates, owners, and     scope; do not invent any of them.\n"
        "\n"
        "Examples in the user's preferred style:\n");
}

void EditLearningService::rebuildFewShotBlock()
{
    if (!isEnabled() || !m_modelContext) {
        // Each early return writes the empty text, since leaving the key alone would keep an
        // outdated block in the prompts.
        m_defaults.setValue(cachedBlockKey, QString());
        return;
    }
    // Days are taken off in local time, so the cutoff keeps the same clock time across a
    // daylight-saving change.
    const QDateTime cutoff = Dates::now().toLocalTime().addDays(-lookbackDays).toUTC();
    QList<std::shared_ptr<ActionItemEdit>> edits;
    try {
        FetchDescriptor descriptor;
        descriptor.where.append({QStringLiteral("editedAt"), FieldCondition::Op::GreaterOrEqual, cutoff});
        descriptor.orderBy(QStringLiteral("editedAt"), false);
        edits = m_modelContext->fetch<ActionItemEdit>(descriptor);
    } catch (const std::exception&) {
        // An empty list falls below the minimum, so a failed fetch clears the block too.
        edits.clear();
    }
    if (edits.size() < minExamplesForFewShot) {
        m_defaults.setValue(cachedBlockKey, QString());
        return;
    }
    // Edits of extracted items go first, then the rest, each group in fetch order. With 5
    // extracted and 15 others, the minimum of 20 is met and the examples come from those 5 plus 7
    // others.
    QList<std::shared_ptr<ActionItemEdit>> ordered;
    for (const auto& edit : edits) {
        if (edit->wasAIExtracted())
            ordered.append(edit);
    }
    for (const auto& edit : edits) {
        if (!edit->wasAIExtracted())
            ordered.append(edit);
    }
    QStringList examples;
    // Blank texts are skipped after the cut and not replaced, so fewer than 12 lines can result.
    for (const auto& edit : ordered.mid(0, maxExamplesInFewShot)) {
        const QString text = Text::trimmed(edit->afterDescription());
        if (text.isEmpty())
            continue;
        examples.append(QStringLiteral("- ") + text
                        + (edit->afterAssignee().isEmpty() ? QString() : QStringLiteral(" | ") + edit->afterAssignee()));
    }
    m_defaults.setValue(cachedBlockKey, examples.isEmpty() ? QString() : blockHeader() + examples.join(u'\n'));
}

}  // namespace tanvo
