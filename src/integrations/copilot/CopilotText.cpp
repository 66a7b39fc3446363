/*
 * Turns text into comparable keys and word sets, builds the prompts for the model and reads its
 * JSON answers back. A live action passes from prompt to decoder to duplicate test to owner
 * lookup, and the host name and roster go to both the prompt and the lookup. Prompts and decoders
 * share field names, so a name changed in one has to change in the other. Nothing is kept between
 * calls beyond constant tables and prompts built on first use.
 */
#include "integrations/copilot/CopilotText.h"

#include "ai/ModelOutput.h"
#include "analysis/ModelAnswerJson.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "platform/Json.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace tanvo::Copilot {

QDateTime meetingRecencyDate(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}

QDateTime clientRecencyDate(const Client& client)
{
    return client.lastMeetingAt().value_or(client.updatedAt());
}

// The sort is stable, so meetings with equal dates keep their incoming order. The comparison
// dereferences both pointers, so the list must hold no null entry.
void sortMeetingsNewestFirst(QList<std::shared_ptr<Meeting>>& meetings)
{
    std::stable_sort(meetings.begin(), meetings.end(), [](const auto& left, const auto& right) {
        return meetingRecencyDate(*left) > meetingRecencyDate(*right);
    });
}

namespace {

// Marks count as part of a word, so an accent stored as a separate combining scalar neither splits
// the word nor disappears from a key.
bool isLetterOrNumber(char32_t scalar)
{
    return QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar);
}

// Splits at every scalar that is not a letter, mark or number; keeps pieces of at least
// `minimumLength` characters.
QStringList wordsOf(const QString& lowered, qsizetype minimumLength)
{
    QStringList words;
    QString current;
    auto flush = [&] {
        if (Text::graphemeCount(current) >= minimumLength)
            words.append(current);
        current.clear();
    };
    // Whole scalars are walked rather than UTF-16 units, so a letter outside the basic plane is
    // classified once instead of as two surrogates.
    for (char32_t scalar : lowered.toUcs4()) {
        if (isLetterOrNumber(scalar))
            current += QString::fromUcs4(&scalar, 1);
        else
            flush();
    }
    // The last word has no separator after it and would be lost without this flush.
    flush();
    return words;
}

// Entries are lower-case because they are compared with lower-cased keys. contentWords already
// drops words under three characters by length, so only the longer entries, such as "the" or
// "should", change its result.
const QSet<QString>& stopWords()
{
    static const QSet<QString> words{
        QStringLiteral("a"),    QStringLiteral("an"),     QStringLiteral("and"),  QStringLiteral("as"),
        QStringLiteral("by"),   QStringLiteral("for"),    QStringLiteral("in"),   QStringLiteral("into"),
        QStringLiteral("of"),   QStringLiteral("on"),     QStringLiteral("or"),   QStringLiteral("the"),
        QStringLiteral("to"),   QStringLiteral("with"),   QStringLiteral("will"), QStringLiteral("should"),
        QStringLiteral("can"),  QStringLiteral("could")};
    return words;
}

std::optional<Json::Value> answerObject(const QString& answer)
{
    // Reasoning is removed first, because a brace inside it would otherwise move the start of the
    // extracted span.
    const auto span = extractJSONObjectData(stripThinkBlocks(answer));
    if (!span)
        return std::nullopt;
    auto parsed = Json::parse(*span);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

}  // namespace

QStringList keywordTokens(const QString& text)
{
    // Stop words survive here, unlike in contentWords: "Q3 pricing, the plan" gives "pricing",
    // "the" and "plan", while "q3" is too short.
    return wordsOf(Text::lowercased(text), 3);
}

QString alphanumericOrSpace(char32_t scalar)
{
    if (isLetterOrNumber(scalar))
        return QString::fromUcs4(&scalar, 1);
    return QStringLiteral(" ");
}

QString actionKey(const QString& text)
{
    QString kept;
    for (char32_t scalar : Text::lowercased(text).toUcs4()) {
        // Other characters are removed, not replaced by a space, so "Follow-up: Anna!" becomes
        // "followup anna". A line break also vanishes and joins the words around it.
        if (isLetterOrNumber(scalar) || scalar == U' ')
            kept += QString::fromUcs4(&scalar, 1);
    }
    return Text::trimmed(kept);
}

QString liveActionHostName(const UserDefaults& defaults)
{
    const QString name = Text::trimmed(defaults.stringValue(QStringLiteral("userName")).value_or(QString()));
    return name.isEmpty() ? QStringLiteral("the meeting host") : name;
}

void appendUniqueCapturedText(const QString& text, QSet<QString>& keys, QStringList& texts)
{
    const QString clean = Text::trimmed(text);
    if (clean.isEmpty())
        return;
    const QString key = actionKey(clean);
    // Text made only of punctuation has an empty key and is dropped. For equal keys the first
    // spelling stays, so "Send deck." followed by "send deck" leaves one entry.
    if (key.isEmpty() || keys.contains(key))
        return;
    keys.insert(key);
    texts.append(clean);
}

QString liveActionsSystemPrompt(const QString& hostName, const QStringList& roster, const QStringList& captured)
{
    QStringList lines;
    lines << QStringLiteral("Read this in-progress meeting transcript and extract concrete action items: tasks someone "
                            "explicitly committed to. Skip vague intentions; an action item is something a specific "
                            "person will *do* by a specific time (or as soon as they can).")
          << QString() << QStringLiteral("## Speaker labels in the transcript")
          << QStringLiteral("Lines beginning with `**You:**` are spoken by the meeting host: **") + hostName + QStringLiteral("**.")
          << QStringLiteral("Lines beginning with `**Remote:**` are spoken by other participants on the call.")
          << QString() << QStringLiteral("## Owner attribution rules")
          << QStringLiteral("When a `**You:**` line says \"I'll…\" / \"I will…\" / \"let me…\", the owner is **") + hostName
                 + QStringLiteral("**.")
          << QStringLiteral("When a `**Remote:**` line says \"I'll…\", the owner is one of the other participants — pick "
                            "the most likely name from the roster below if the conversation makes it clear who's "
                            "speaking; otherwise leave `assignee` empty.")
          << QStringLiteral("When the speaker says \"@Name will…\" / \"Name, can you…\", the owner is that named person — "
                            "match it against the roster when possible (use the roster's exact spelling).")
          << QStringLiteral("Never invent a name that isn't in the roster or referenced in the transcript. An empty "
                            "assignee is better than a wrong one.");
    if (!roster.isEmpty()) {
        lines << QString() << QStringLiteral("## Known participants for this meeting");
        for (const QString& name : roster)
            lines << QStringLiteral("• ") + name;
    }
    if (!captured.isEmpty()) {
        lines << QString() << QStringLiteral("## Already captured action items")
              << QStringLiteral("Do not return any item that duplicates or rephrases one of these. If the same task "
                                "appears again in the transcript with different wording, treat it as already captured.");
        // Only the first 12 go into the prompt, so the order of the list decides which ones the
        // model sees. refreshLiveActions still tests the answer against the full list.
        for (const QString& text : captured.mid(0, 12))
            lines << QStringLiteral("• ") + text;
    }
    lines << QString() << QStringLiteral("## Output") << QStringLiteral("Return ONLY a JSON object:")
          << QStringLiteral("{\"items\": [{\"text\": \"...\", \"assignee\": \"...\"}]}")
          << QStringLiteral("• text: ≤ 120 characters, imperative phrasing")
          << QStringLiteral("• assignee: a name from the roster, or **") + hostName + QStringLiteral("**, or empty string")
          << QString() << QStringLiteral("Max 6 items. No markdown, no preamble.");
    return lines.join(QLatin1Char('\n'));
}

QSet<QString> contentWords(const QString& key)
{
    QSet<QString> words;
    for (const QString& piece : key.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // "send the q3 pricing deck to anna" leaves send, pricing, deck and anna: "the" is a stop
        // word, "q3" and "to" are too short. The set counts a repeated word once.
        if (Text::graphemeCount(piece) >= 3 && !stopWords().contains(piece))
            words.insert(piece);
    }
    return words;
}

bool isNearDuplicateAction(const QString& text, const QStringList& captured)
{
    const QString key = actionKey(text);
    // A text without letters or digits counts as a duplicate, which makes the caller skip it.
    if (key.isEmpty())
        return true;
    const QSet<QString> candidate = contentWords(key);
    for (const QString& entry : captured) {
        const QString entryKey = actionKey(entry);
        if (entryKey == key)
            return true;
        const QSet<QString> existing = contentWords(entryKey);
        // Without words there is no overlap to judge. An empty set would otherwise pass the short
        // rule below against one of up to two words, since 0 shared equals a smaller size of 0.
        if (candidate.isEmpty() || existing.isEmpty())
            continue;
        // intersect changes the set it is called on, so it works on a copy; candidate is needed
        // again for the next entry.
        const qsizetype shared = QSet<QString>(candidate).intersect(existing).size();
        const qsizetype small = std::min(candidate.size(), existing.size());
        const qsizetype large = std::max(candidate.size(), existing.size());
        // Above three words the shared part is measured against the larger set: 5 shared of 6 is
        // 0.83 and matches, 4 of 6 is 0.67 and does not. Dividing by the larger size keeps a long
        // task apart from a short one it happens to contain: 4 of 8 is only 0.5.
        if (small > 3) {
            if (double(shared) / double(large) >= 0.72)
                return true;
        } else if (shared == small && small + 2 >= large) {
            // With one to three words, all of the smaller set must occur in the larger one, which
            // may have at most two more: {send, deck} matches {send, deck, anna, friday}, but a
            // fifth word ends the match.
            return true;
        }
    }
    return false;
}

QString resolveLiveActionAssignee(const QString& assignee, const QString& hostName, const QStringList& roster)
{
    QString cleaned = Text::trimmed(assignee);
    cleaned.remove(QStringLiteral("**"));
    cleaned.remove(QLatin1Char(':'));
    // Removing the marks can expose spaces inside them: "** Anna **" becomes " Anna ", so a second
    // trim is needed before the comparisons.
    cleaned = Text::trimmed(cleaned);
    if (cleaned.isEmpty())
        return QString();
    const QString lowered = Text::lowercased(cleaned);
    static const QStringList hostWords{QStringLiteral("you"),      QStringLiteral("me"),       QStringLiteral("myself"),
                                       QStringLiteral("i"),        QStringLiteral("self"),     QStringLiteral("host"),
                                       QStringLiteral("user"),     QStringLiteral("the user"), QStringLiteral("the host"),
                                       QStringLiteral("the meeting host")};
    static const QStringList remoteWords{QStringLiteral("remote"), QStringLiteral("the remote"),
                                         QStringLiteral("remote speaker"), QStringLiteral("speaker")};
    // The whole text has to match, so "You:" becomes the host name but "you and Anna" passes on to
    // the checks below.
    if (hostWords.contains(lowered))
        return hostName;
    if (remoteWords.contains(lowered))
        return QString();
    for (const QString& name : roster) {
        // Case is ignored and the roster's spelling returned, so "anna lee" comes back as "Anna
        // Lee". A name outside the roster is kept as the model gave it, without the marks.
        if (Text::lowercased(name) == lowered)
            return name;
    }
    return cleaned;
}

// Nothing and an empty list differ for refreshSuggestions: the first keeps the questions on show,
// the second clears them.
std::optional<QStringList> decodeSuggestionsResponse(const QString& answer)
{
    const auto object = answerObject(answer);
    if (!object)
        return std::nullopt;
    try {
        return Json::requireStringList(*object, "questions");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QList<RawLiveAction>> decodeLiveActionsResponse(const QString& answer)
{
    const auto object = answerObject(answer);
    if (!object)
        return std::nullopt;
    try {
        const Json::Value& items = Json::require(*object, "items");
        if (!items.is_array())
            return std::nullopt;
        QList<RawLiveAction> actions;
        for (const Json::Value& item : items) {
            // One entry that is not an object rejects the whole answer, including the entries read
            // before it.
            if (!item.is_object())
                return std::nullopt;
            actions.append({Json::requireString(item, "text"), Json::optionalString(item, "assignee").value_or(QString())});
        }
        return actions;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QStringList> decodeAssertionsWrapper(const QString& answer)
{
    const auto object = answerObject(answer);
    if (!object)
        return std::nullopt;
    try {
        return Json::optionalStringList(*object, "assertions").value_or(QStringList());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<VerificationResponse> decodeVerificationResponse(const QString& answer)
{
    const auto object = answerObject(answer);
    if (!object)
        return std::nullopt;
    try {
        // The verdict is passed on as the model wrote it, without a comparison with the three
        // words of the prompt.
        return VerificationResponse{Json::requireString(*object, "verdict"),
                                    Json::optionalString(*object, "rationale").value_or(QString())};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const QString& suggestionsSystemPrompt()
{
    static const QString prompt = QStringLiteral(
        "You are observing a live meeting in real time. Suggest up to 3 short questions the user (the meeting host) "
        "could ask next that would unblock progress, surface disagreement, or get a clear commitment. Each question "
        "should be ≤ 14 words.\n\nReturn ONLY a JSON object: {\"questions\": [\"...\", \"...\"]}\nNo markdown, no preamble.");
    return prompt;
}

const QString& claimExtractionPrompt()
{
    // The empty array gives the model a way to say there is no claim, and decodeAssertionsWrapper
    // reads it as an empty list.
    static const QString prompt = QStringLiteral(
        "You read live meeting transcripts and identify CONCRETE FACTUAL CLAIMS that could be checked against past "
        "meeting records. Examples:\n"
        "- \"We launched the new pricing in Q2.\"\n"
        "- \"Sarah is the technical lead on the Postgres migration.\"\n"
        "- \"We agreed last week to delay the launch.\"\n"
        "Skip opinions, questions, predictions, and general statements.\n"
        "\n"
        "Output STRICT JSON only, no markdown:\n"
        "{\"assertions\": [\"claim 1\", \"claim 2\"]}\n"
        "Max 3 claims. Return {\"assertions\": []} if none.");
    return prompt;
}

const QString& verificationPrompt()
{
    static const QString prompt = QStringLiteral(
        "You verify whether retrieved evidence supports a live meeting claim.\n"
        "Choose exactly one verdict:\n"
        "- supported: evidence directly entails the claim.\n"
        "- contradicted: evidence directly conflicts with the claim.\n"
        "- uncertain: evidence is related, weak, incomplete, or does not prove the claim.\n"
        "\n"
        "Do not mark supported just because the same topic appears. Be conservative.\n"
        "Output STRICT JSON only:\n"
        "{\"verdict\":\"supported|contradicted|uncertain\",\"rationale\":\"short reason under 90 chars\"}");
    return prompt;
}

}  // namespace tanvo::Copilot
