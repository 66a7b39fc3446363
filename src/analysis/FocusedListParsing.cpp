/*
 * Turns a model's list answer into records, and builds and judges the clean-up pass that can run
 * on such a list beforehand. Text is cut into trimmed lines, list markers are stripped, headers
 * and placeholders are dropped, and each remaining line is split at "|" for a parser that may
 * still reject it. needsCleanup, chooseCleanedList and the record lists all count or read entries
 * through meaningfulLines, so a change to what counts as an entry shifts all of them together.
 * Prompts and parsers are tied by their text: the "- " bullet, the order of the "|" fields and the
 * single line NONE must agree on both sides.
 */
#include "analysis/FocusedListParsing.h"

#include "models/HorizontalSpace.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "store/PersonNameFilter.h"

#include <QSet>

namespace tanvo::FocusedListParsing {

namespace {

// Looked up with keys from entryKey, so entries must be lower-case. An entry that ends in a full
// stop is still found, because isPlaceholderKey tries the key with one added.
const QSet<QString>& placeholderEntries()
{
    static const QSet<QString> entries{
        QStringLiteral("none"),   QStringLiteral("none."),  QStringLiteral("n/a"),      QStringLiteral("n.a."),
        QStringLiteral("na"),     QStringLiteral("tbd"),    QStringLiteral("tba"),      QStringLiteral("\u2014"),
        QStringLiteral("-"),      QStringLiteral("\u2013"), QStringLiteral("(none)"),   QStringLiteral("[none]"),
        QStringLiteral("no items"), QStringLiteral("nothing"),
    };
    return entries;
}

// The tab is named separately because Unicode classes it as a control character, not as a space
// separator. No-break and ideographic spaces are covered by the category; line breaks are not.
bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Includes the Unicode next-line, line-separator and paragraph-separator characters. A "\r\n" pair
// counts as two breaks, and the empty piece between them is dropped by nonBlankLines.
bool isNewline(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029);
}

// The comparison key of a line or field: blanks, "." and "|" trimmed from both ends, lower-cased.
QString entryKey(QStringView text)
{
    const auto trimmable = [](QChar c) { return isHorizontalSpace(c) || c == u'.' || c == u'|'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trimmable(text[begin]))
        ++begin;
    // The lower bound is begin, not 0, so a text made up only of trimmable characters, such as "|
    // . |", ends as an empty key instead of a negative length.
    while (end > begin && trimmable(text[end - 1]))
        --end;
    return Text::lowercased(text.mid(begin, end - begin));
}

// Expects a key made by entryKey. "No risks found." arrives as "no risks found" and matches
// through the "no " prefix, which needs the blank: "no-show list" does not match. The 60-character
// limit applies to that prefix alone; the two phrases match anywhere in a key of any length. An
// empty key gives false, so callers that care test for it themselves.
bool isPlaceholderKey(const QString& key)
{
    // The key has lost its trailing full stops, so "n.a." arrives as "n.a": look that form up too,
    // or the listed abbreviation could never match.
    return placeholderEntries().contains(key) || placeholderEntries().contains(key + u'.')
        || (key.startsWith(QStringLiteral("no ")) && Text::graphemeCount(key) <= 60)
        || key.contains(QStringLiteral("nothing to report")) || key.contains(QStringLiteral("not applicable"));
}

// Drops a leading "N." or "NN." (any Unicode numbers) and the blanks after it.
QString withoutNumbering(const QString& line)
{
    const qsizetype dot = line.indexOf(u'.');
    // Covers both no full stop at all (-1) and a line that starts with one (0), so there is at
    // least one character to check below.
    if (dot <= 0)
        return line;
    // Counted in code points, so a digit outside the basic plane, which takes two UTF-16 units,
    // still counts as one. "12. Send invite" becomes "Send invite", while "2024. Review" has four
    // characters before the stop and is left as it is.
    const QList<uint> before = QStringView(line).left(dot).toUcs4();
    if (before.size() > 2)
        return line;
    for (uint scalar : before) {
        if (!QChar::isNumber(char32_t(scalar)))
            return line;
    }
    return trimmedOfHorizontalSpace(QStringView(line).mid(dot + 1));
}

// The lines of a text split at every newline character, each trimmed of blanks; blank lines
// are left out.
QStringList nonBlankLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype stop = start;
        while (stop < text.size() && !isNewline(text[stop]))
            ++stop;
        QString line = trimmedOfHorizontalSpace(QStringView(text).mid(start, stop - start));
        // Steps over the newline. At the end of the text stop equals the size, so start passes it
        // and the loop ends; an empty text takes one round and adds nothing.
        start = stop + 1;
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// A trimmed line without its one bullet prefix and its "N." number.
QString withoutListMarkers(QString line)
{
    // Each prefix includes its blank, so a lone "-" is not stripped to nothing: it stays and is
    // then recognised as a placeholder.
    static const QStringList bulletPrefixes{QStringLiteral("- "), QStringLiteral("* "), QStringLiteral("\u2022 "),
                                            QStringLiteral("\u2013 ")};
    for (const QString& prefix : bulletPrefixes) {
        if (line.startsWith(prefix)) {
            line.remove(0, prefix.size());
            break;
        }
    }
    // The number is looked for after the bullet is gone, so "- 2. Draft spec" loses both and
    // becomes "Draft spec".
    return withoutNumbering(line);
}

// The colon counts towards the length, so the longest header has 29 characters. A longer line
// ending in a colon is taken as an entry.
bool isShortHeader(const QString& line)
{
    return line.endsWith(u':') && Text::graphemeCount(line) < 30;
}

}  // namespace

QStringList meaningfulLines(const QString& text)
{
    QStringList kept;
    for (const QString& trimmed : nonBlankLines(text)) {
        // Tested before the markers are stripped, so only a line that is exactly the word empties
        // the list, including entries already kept. "- None" or "None." is merely skipped as a
        // placeholder, and the lines around it stay.
        if (Text::upperCased(trimmed) == u"NONE")
            return {};
        const QString line = withoutListMarkers(trimmed);
        if (isShortHeader(line))
            continue;
        if (isPlaceholderKey(entryKey(line)))
            continue;
        kept.append(line);
    }
    return kept;
}

// Lines are judged in order and the first decisive one ends the scan: a bare NONE gives true, a
// real entry gives false. Placeholders only set the flag and the scan goes on, so "N/A" followed
// by "Send invite" gives false, and a text of headers alone gives false too.
bool statesNoEntries(const QString& text)
{
    bool stated = false;
    for (const QString& trimmed : nonBlankLines(text)) {
        if (Text::upperCased(trimmed) == u"NONE")
            return true;
        const QString line = withoutListMarkers(trimmed);
        if (isShortHeader(line))
            continue;  // a header says nothing
        // isNoDecisionText is asked here but not in meaningfulLines, so a line can be absence
        // prose to this function and still be an entry there; parseDecisionEntry repeats the test
        // for that reason.
        if (isPlaceholderKey(entryKey(line)) || isNoDecisionText(line)) {
            stated = true;
            continue;
        }
        return false;
    }
    return stated;
}

bool isPlaceholderEntry(const QString& field)
{
    const QString key = entryKey(field);
    return key.isEmpty() || isPlaceholderKey(key);
}

// Empty pieces are kept, so a field's position is fixed: "Delay || Ana" gives "Delay", "" and
// "Ana". Even an empty line gives one field, which is why the parsers read fields[0] without a
// size check.
QStringList entryFields(const QString& line)
{
    QStringList fields;
    for (const QString& piece : line.split(u'|'))
        fields.append(trimmedOfHorizontalSpace(piece));
    return fields;
}

// "Send invite | Unassigned | Friday" gives the task "Send invite" with no assignee.
std::optional<ActionItem> parseActionItemEntry(const QString& line)
{
    const QStringList fields = entryFields(line);
    if (fields[0].isEmpty() || isPlaceholderEntry(fields[0]))
        return std::nullopt;
    std::optional<QString> assignee;
    if (fields.size() >= 2 && !fields[1].isEmpty() && Text::lowercased(fields[1]) != u"unassigned")
        assignee = fields[1];
    return ActionItem::make(fields[0], assignee);
}

std::optional<Decision> parseDecisionEntry(const QString& line)
{
    const QStringList fields = entryFields(line);
    // The line as a whole has passed the placeholder filter, but its first field may not: "None |
    // Ana" is only caught here.
    if (fields[0].isEmpty() || isPlaceholderEntry(fields[0]) || isNoDecisionText(fields[0]))
        return std::nullopt;
    Decision decision = Decision::make(fields[0], false);
    if (fields.size() >= 2 && !fields[1].isEmpty())
        decision.madeBy = fields[1];
    return decision;
}

std::optional<MeetingRisk> parseRiskEntry(const QString& line)
{
    const QStringList fields = entryFields(line);
    if (fields[0].isEmpty() || isPlaceholderEntry(fields[0]))
        return std::nullopt;
    MeetingRisk risk;
    risk.id = QUuid::createUuid();
    risk.description = fields[0];
    // The fallback when the severity is absent, empty or starts with another letter. Only the
    // first letter decides, so "HIGH" and "h" both give "high", and "critical" stays "medium".
    risk.severityRaw = QStringLiteral("medium");
    if (fields.size() >= 2) {
        const QString severity = Text::lowercased(fields[1]);
        if (severity.startsWith(u'h'))
            risk.severityRaw = QStringLiteral("high");
        else if (severity.startsWith(u'l'))
            risk.severityRaw = QStringLiteral("low");
    }
    if (fields.size() >= 3)
        risk.owner = fields[2];
    if (fields.size() >= 4 && !fields[3].isEmpty())
        risk.mitigation = fields[3];
    risk.createdAt = Dates::now();
    return risk;
}

std::optional<MeetingAssignee> parseAttendeeEntry(const QString& line)
{
    const QStringList fields = entryFields(line);
    // No placeholder test is made here, unlike in the other parsers: the name check alone decides
    // whether the line becomes an attendee.
    const QString name = cleanListItemText(fields[0]);
    if (!isLikelyPersonName(name))
        return std::nullopt;
    MeetingAssignee attendee;
    attendee.id = QUuid::createUuid();
    attendee.name = name;
    if (fields.size() >= 2 && fields[1].contains(u'@') && fields[1].contains(u'.'))
        attendee.email = fields[1];
    return attendee;
}

namespace {
// T is named by the caller and the parser type is deduced. A parser returns an optional record,
// and a line it rejects is left out silently, so the result can be shorter than meaningfulLines.
template <typename T, typename Parser>
QList<T> parseAll(const QString& text, Parser parse)
{
    QList<T> records;
    for (const QString& line : meaningfulLines(text)) {
        if (auto record = parse(line))
            records.append(std::move(*record));
    }
    return records;
}
}  // namespace

QList<ActionItem> parseActionItems(const QString& text)
{
    return parseAll<ActionItem>(text, parseActionItemEntry);
}

QList<Decision> parseDecisions(const QString& text)
{
    return parseAll<Decision>(text, parseDecisionEntry);
}

QList<MeetingRisk> parseRisks(const QString& text)
{
    return parseAll<MeetingRisk>(text, parseRiskEntry);
}

// The word goes into both prompts and the log line. The switches here have no default, so a
// compiler can warn when a new kind is not handled; the return after the switch serves values
// outside the enum.
QString listWord(FocusedListKind kind)
{
    switch (kind) {
    case FocusedListKind::actionItems: return QStringLiteral("action items");
    case FocusedListKind::decisions: return QStringLiteral("decisions");
    case FocusedListKind::keyTopics: return QStringLiteral("key topics");
    case FocusedListKind::attendees: return QStringLiteral("attendees");
    case FocusedListKind::risks: return QStringLiteral("risks");
    }
    return {};
}

// The field order must match what the line parsers read by position, since the clean-up prompt
// tells the model to preserve this format.
QString listEntryFormat(FocusedListKind kind)
{
    switch (kind) {
    case FocusedListKind::actionItems: return QStringLiteral("Task description | Assignee or empty | Due date or empty");
    case FocusedListKind::decisions: return QStringLiteral("Decision | Who decided (or empty)");
    case FocusedListKind::keyTopics: return QStringLiteral("Topic name");
    case FocusedListKind::attendees: return QStringLiteral("Name | Email or empty");
    case FocusedListKind::risks: return QStringLiteral("Description | Severity (low|medium|high) | Owner | Mitigation");
    }
    return {};
}

// Each text starts with a bullet and ends without a line break, because cleanupSystemPrompt adds
// the blank line that follows it.
QString listValidityRules(FocusedListKind kind)
{
    switch (kind) {
    case FocusedListKind::actionItems:
        return QStringLiteral("- VALID: any task someone is expected to do, even if the\n  assignee or due date is empty.\n"
                              "- INVALID: open questions (\"should we ship Friday?\"),\n  observations (\"traffic is up\"), "
                              "already-completed work\n  framed in past tense with no follow-up.\n"
                              "- Keep tasks even if short (\"Send invite\", \"Draft spec\").");
    case FocusedListKind::decisions:
        return QStringLiteral("- VALID: any explicit or implicit agreement reached\n  during the meeting (\"we'll go with "
                              "option B\",\n  \"everyone agreed to delay launch\").\n- INVALID: open questions, "
                              "hypotheticals (\"we could\n  consider\u2026\"), observations, or restated action items.\n"
                              "- Keep decisions even if the decider is empty.");
    case FocusedListKind::keyTopics:
        return QStringLiteral("- VALID: any subject discussed for more than a passing\n  mention. Short topic phrases "
                              "(\"Q4 roadmap\",\n  \"hiring plan\", \"API redesign\") are fine.\n- INVALID: full "
                              "sentences, meta lines (\"the meeting\n  covered\u2026\"), section headers, action items.\n"
                              "- Collapse near-duplicates (\"Q4 roadmap\" vs \"Q4\n  product roadmap\") into one "
                              "canonical phrase.");
    case FocusedListKind::attendees:
        return QStringLiteral("- VALID: ANY plausible person name. First-name-only\n  entries (\"Morvena\", \"Tuvelle\", "
                              "\"Quiradel\") are VALID\n  and MUST be kept \u2014 do NOT drop names just because\n  "
                              "they're short, single-word, unfamiliar, or missing\n  a surname / email. Treat any "
                              "capitalised token that\n  looks like a name as a person.\n- INVALID: lines that are "
                              "clearly not names \u2014\n  pronouns (\"he\", \"the team\"), placeholder words\n  "
                              "(\"None\", \"N/A\", \"TBD\"), role labels with no name\n  attached (\"the engineer\"), "
                              "or meta-commentary\n  (\"everyone agreed\").\n- When in doubt, KEEP the entry. Losing an "
                              "attendee\n  is worse than keeping a slightly oddly-spelled one.");
    case FocusedListKind::risks:
        return QStringLiteral("- VALID: any blocker, dependency, unresolved concern,\n  or delivery risk surfaced in the "
                              "meeting.\n- INVALID: settled decisions, routine action items\n  (those belong in Action "
                              "Items), or generic\n  observations with no exposure.\n- Keep risks even if Owner or "
                              "Mitigation is empty.");
    }
    return {};
}

// The kind's word appears twice, as in "a list of risks" and "no risks found". The prompt asks for
// "- " bullets without numbers and for NONE when nothing remains, the forms that meaningfulLines
// and chooseCleanedList recognise.
QString cleanupSystemPrompt(FocusedListKind kind, const QString& customInstructionsBlock)
{
    const QString word = listWord(kind);
    return QStringLiteral("You are CLEANING a list of ") + word
        + QStringLiteral(" extracted from a\nmeeting transcript. The input is noisy: it may contain\nduplicates, "
                         "near-duplicates with slightly different wording,\nempty rows, placeholder lines like "
                         "\"None\"/\"N/A\"/\"TBD\"/\"\u2014\",\nand meta-commentary about the *absence* of items.\n\n"
                         "WHAT COUNTS AS VALID FOR THIS SECTION:\n")
        + listValidityRules(kind)
        + QStringLiteral("\n\nOUTPUT: a clean canonical bullet list. Apply these rules:\n  1. DROP placeholder rows "
                         "entirely: \"None\", \"- None\",\n     \"N/A\", \"TBD\", \"\u2014\", \"(none)\", and any line "
                         "that says\n     \"no ")
        + word
        + QStringLiteral(" found\", \"nothing to report\", or\n     similar absence prose.\n  2. COLLAPSE duplicates "
                         "and near-duplicates (same meaning,\n     different wording) into ONE entry \u2014 keep the "
                         "most\n     descriptive, complete wording.\n  3. PRESERVE the original format: `")
        + listEntryFormat(kind)
        + QStringLiteral("`.\n  4. Use the literal `- ` bullet prefix; no numbering, no\n     headers, no commentary.\n"
                         "  5. **DO NOT** be aggressive about dropping entries. When\n     in doubt, KEEP the row. "
                         "Losing real content is worse\n     than keeping a slightly imperfect entry.\n\nIf after "
                         "cleanup zero items remain, output exactly the single\nline: NONE\n\nDo NOT add "
                         "explanations, headers, or any text beyond the\ncleaned bullet list.")
        + customInstructionsBlock;
}

QString cleanupUserPrompt(FocusedListKind kind, const QString& rawText)
{
    return QStringLiteral("Clean this list of ") + listWord(kind) + QStringLiteral(":\n\n") + rawText;
}

// Counts entries, not lines: a header, one task and "N/A" make one entry and give false.
bool needsCleanup(const QString& rawText)
{
    return meaningfulLines(rawText).size() >= 2;
}

// With 10 raw entries, 13 in the answer return the raw text, 12 down to 3 return the answer, and 2
// return the raw text and log "dropped 8/10".
QString chooseCleanedList(const QString& rawText, const QString& answer, FocusedListKind kind)
{
    if (answer.isEmpty())
        return rawText;
    if (Text::upperCased(answer) == u"NONE")
        return answer;
    const qsizetype raw = meaningfulLines(rawText).size();
    const qsizetype cleaned = meaningfulLines(answer).size();
    if (cleaned > raw + 2)
        return rawText;  // the model added entries
    // An answer without entries is accepted, so absence prose such as "No risks found" empties the
    // list just as NONE does. The raw > 0 test guards the division; when the raw text has no
    // entries and the answer has one or two, the raw text is kept.
    if (cleaned == 0 || (raw > 0 && double(cleaned) / double(raw) >= 0.3))
        return answer;
    Log::write(QStringLiteral("⚠️"), QStringLiteral("FocusedAnalysis"),
               QStringLiteral("cleanup for ") + listWord(kind) + QStringLiteral(" dropped ") + QString::number(raw - cleaned)
                   + QStringLiteral("/") + QString::number(raw) + QStringLiteral(" entries — falling back to raw"));
    return rawText;
}

}  // namespace tanvo::FocusedListParsing
