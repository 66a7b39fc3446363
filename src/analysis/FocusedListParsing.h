#pragma once

// Reading the bullet lists of a focused re-analysis: the filter that keeps only entry lines, the
// placeholder test of one field, and the parsers that turn "|"-separated entry lines into action
// items, decisions, risks and attendees. Pure functions.

#include "models/MeetingValueRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tanvo::FocusedListParsing {

// The entry lines of a list answer, in order. Blank lines, headers (a line of fewer than 30
// characters ending in ":"), placeholders ("None", "N/A", "—", …) and absence prose ("No risks
// found", "nothing to report", "not applicable") are dropped; one bullet prefix ("- ", "* ",
// "• ", "– ") and a one- or two-digit "N." number are removed. A bare line "NONE" (any case)
// empties the whole list.
QStringList meaningfulLines(const QString& text);

// True when a list answer says that there is nothing to list: a bare "NONE" line, or lines that
// are all placeholders, absence prose or no-decision texts (headers aside), at least one of
// them. An empty answer, or one with any other line, states nothing.
bool statesNoEntries(const QString& text);

// True when the field is no real value: empty after trimming blanks, ".", "|", a placeholder
// word, short "no …" prose (at most 60 characters), "nothing to report" or "not applicable".
bool isPlaceholderEntry(const QString& field);

// Fields of one entry line, split at "|" and trimmed of spaces and tabs.
QStringList entryFields(const QString& line);

// "Task | Assignee | Due date": the assignee is dropped when empty or "unassigned" (any case);
// the due date is never read.
std::optional<ActionItem> parseActionItemEntry(const QString& line);
// "Decision | Who decided": placeholder and no-decision texts give nothing.
std::optional<Decision> parseDecisionEntry(const QString& line);
// "Description | Severity | Owner | Mitigation": severity "high" for h…, "low" for l…, else
// "medium"; the owner is the third field (possibly empty), the mitigation a non-empty fourth.
std::optional<MeetingRisk> parseRiskEntry(const QString& line);
// "Name | Email": the name cleaned as a list item and kept only when it looks like a person's
// name; the e-mail only when it holds both "@" and ".".
std::optional<MeetingAssignee> parseAttendeeEntry(const QString& line);

// Every meaningful line through the kind's line parser, in order; duplicates stay.
QList<ActionItem> parseActionItems(const QString& text);
QList<Decision> parseDecisions(const QString& text);
QList<MeetingRisk> parseRisks(const QString& text);

// The lists a clean-up pass can be asked to tidy, each with the word, entry format and validity
// rules its prompt uses.
enum class FocusedListKind { actionItems, decisions, keyTopics, attendees, risks };
QString listWord(FocusedListKind kind);         // "action items", "decisions", …
QString listEntryFormat(FocusedListKind kind);  // "Task description | Assignee or empty | …"
QString listValidityRules(FocusedListKind kind);

// The clean-up request: the system prompt ends with the user's custom-instructions block (may be
// empty), the user prompt carries the raw list.
QString cleanupSystemPrompt(FocusedListKind kind, const QString& customInstructionsBlock);
QString cleanupUserPrompt(FocusedListKind kind, const QString& rawText);

// Whether a clean-up pass is worth a request: the raw list has at least two entries.
bool needsCleanup(const QString& rawText);

// The list to parse after a clean-up answer (already trimmed): the raw text when the answer is
// empty, has grown by more than two entries, or kept at least one but fewer than 30 % of the raw
// entries (that last case is logged); otherwise the answer ("NONE" included).
QString chooseCleanedList(const QString& rawText, const QString& answer, FocusedListKind kind);

}  // namespace tanvo::FocusedListParsing
