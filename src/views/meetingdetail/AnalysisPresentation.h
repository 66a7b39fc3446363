#pragma once

// What the analysis tabs show that is a pure function of a record and the clock: the state,
// order, counts and due line of deadlines, the look of a risk's severity and of a sentiment or a
// fact-check verdict, the resolution line of a risk, the Reminders message and a copied draft.

#include "models/MeetingValueRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tanvo::AnalysisPresentation {

// --- Deadlines ----------------------------------------------------------------------------------

// completed: `isCompleted`; overdue: not completed and due before `now`; pending: the rest.
enum class DeadlineState { completed, overdue, pending };
DeadlineState deadlineState(const Deadline& deadline, const QDateTime& now);
QString deadlineStateName(DeadlineState state);  // "completed", "overdue", "pending"
// "checkmark.circle.fill", "exclamationmark.circle.fill", "calendar"
QString deadlineSymbol(DeadlineState state);
// Unfinished before completed, then overdue before the others, then the earliest due first;
// deadlines equal on all three keep their order.
QList<Deadline> orderedDeadlines(QList<Deadline> deadlines, const QDateTime& now);
struct DeadlineCounts {
    int overdue = 0;
    // Pending and due before now plus seven calendar days (in the local calendar).
    int dueThisWeek = 0;
};
DeadlineCounts deadlineCounts(const QList<Deadline>& deadlines, const QDateTime& now);
// "Completed"; "Overdue • due " + the due time; or the relative phrase with every word
// capitalised ("In 3 Days"), " • " and the due time (medium date, short time).
QString deadlineDueText(const Deadline& deadline, const QDateTime& now);
// The first letter of every blank-separated word in upper case.
QString capitalizedWords(const QString& text);

// --- Risks --------------------------------------------------------------------------------------

struct SeverityLook {
    QString symbol;
    QString colorHex;
    QString badgeWord;  // "HIGH", "MEDIUM", "LOW"
};
// "high" and "low" exactly; any other text looks medium.
SeverityLook severityLook(const QString& severityRaw);
// "Resolved " + the resolution time relative to `now` in named form ("Resolved yesterday").
QString riskResolvedText(const QDateTime& resolvedAt, const QDateTime& now);
// "Open · 2", "Resolved · 1".
QString riskCardTitle(bool resolved, int count);

// --- Insights and fact checks ---------------------------------------------------------------------

struct Look {
    QString label;
    QString symbol;
    QString colorHex;
};
Look sentimentLook(MeetingSentiment sentiment);
// "supported" Confirmed, "contradicted" Conflicts, any other text Unclear (exact comparison).
Look verdictLook(const QString& verdictRaw);

// A highlight kind by its stored value: "Important", "Decision", "Action Item", "Question",
// "Insight"; any other text looks important.
Look highlightLook(const QString& typeRaw);

// --- Reminders and drafts -------------------------------------------------------------------------

// The service's summary when it gave one, else "Synced N item" / "items" (plural unless exactly 1).
QString remindersSyncMessage(const std::optional<QString>& summary, int created, int updated);
// The subject, two line feeds and the body; the body alone when the subject is empty.
QString draftCopyText(const MeetingDraft& draft);
// The card of a draft by its field name ("followUpEmail", "teamChatMessage", "docUpdate"):
// title, symbol and colour of its kind.
Look draftKindLook(const QString& field);
// "Generated " and the time relative to `now`, with named forms ("Generated yesterday").
QString namedGeneratedText(const QDateTime& generatedAt, const QDateTime& now);

}  // namespace tanvo::AnalysisPresentation
