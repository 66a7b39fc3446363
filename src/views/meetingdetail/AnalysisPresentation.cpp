/*
 * Maps records, stored words and a given time to the texts, symbols and colours that the analysis
 * tabs show. Nothing here keeps state or reads the clock: the caller passes `now`, and one value
 * should serve a whole screen so that its parts agree. deadlineState() is the base of the deadline
 * functions, which order, count and describe by its answer. The look functions compare stored text
 * exactly and give a default look for the rest.
 */
#include "views/meetingdetail/AnalysisPresentation.h"

#include "integrations/ExportSupport.h"
#include "models/VectorDocument.h"
#include "platform/Text.h"

#include <algorithm>

namespace tanvo::AnalysisPresentation {

DeadlineState deadlineState(const Deadline& deadline, const QDateTime& now)
{
    if (deadline.isCompleted)
        return DeadlineState::completed;
    // A deadline due exactly at `now` is still pending; one due a second earlier is overdue.
    // Completion is tested first, so a finished deadline is never overdue, however old.
    return deadline.dueDate < now ? DeadlineState::overdue : DeadlineState::pending;
}

QString deadlineStateName(DeadlineState state)
{
    // No default case, so a compiler can warn when a new state is not handled. Pending leaves the
    // switch and shares the final return, which gives every path a value.
    switch (state) {
    case DeadlineState::completed: return QStringLiteral("completed");
    case DeadlineState::overdue: return QStringLiteral("overdue");
    case DeadlineState::pending: break;
    }
    return QStringLiteral("pending");
}

QString deadlineSymbol(DeadlineState state)
{
    switch (state) {
    case DeadlineState::completed: return QStringLiteral("checkmark.circle.fill");
    case DeadlineState::overdue: return QStringLiteral("exclamationmark.circle.fill");
    case DeadlineState::pending: break;
    }
    return QStringLiteral("calendar");
}

QList<Deadline> orderedDeadlines(QList<Deadline> deadlines, const QDateTime& now)
{
    // The list is the function's own copy, so the caller's order is untouched. With `now` on 10
    // May, a completed deadline of 1 May and open ones of 12, 9 and 3 May come out as 3, 9, 12 and
    // then 1 May.
    std::stable_sort(deadlines.begin(), deadlines.end(), [&](const Deadline& a, const Deadline& b) {
        if (a.isCompleted != b.isCompleted)
            return !a.isCompleted;
        // For two completed deadlines both flags are false, so the due date alone decides between
        // them.
        const bool aOverdue = deadlineState(a, now) == DeadlineState::overdue;
        const bool bOverdue = deadlineState(b, now) == DeadlineState::overdue;
        if (aOverdue != bOverdue)
            return aOverdue;
        return a.dueDate < b.dueDate;
    });
    return deadlines;
}

DeadlineCounts deadlineCounts(const QList<Deadline>& deadlines, const QDateTime& now)
{
    // Seven calendar days in the user's calendar: across a change of daylight saving time the
    // bound stays at the same wall-clock time.
    const QDateTime bound = now.toLocalTime().addDays(7);
    DeadlineCounts counts;
    for (const Deadline& deadline : deadlines) {
        switch (deadlineState(deadline, now)) {
        case DeadlineState::overdue:
            ++counts.overdue;
            break;
        case DeadlineState::pending:
            // The bound is exclusive: with `now` at 10:00 on 3 March, 09:59 on 10 March counts and
            // 10:00 does not. Overdue deadlines are counted apart, never in both numbers. An
            // invalid bound counts nothing as due.
            if (bound.isValid() && deadline.dueDate < bound)
                ++counts.dueThisWeek;
            break;
        case DeadlineState::completed:
            break;
        }
    }
    return counts;
}

QString capitalizedWords(const QString& text)
{
    // Splitting at each single blank keeps empty parts, so runs of blanks come back unchanged from
    // the join.
    QStringList words = text.split(u' ');
    for (QString& word : words)
        word = Text::capitalizedFirst(word);
    return words.join(u' ');
}

QString deadlineDueText(const Deadline& deadline, const QDateTime& now)
{
    const DeadlineState state = deadlineState(deadline, now);
    // Returns before any date is formatted: a completed deadline shows no due time.
    if (state == DeadlineState::completed)
        return QStringLiteral("Completed");
    const QString absolute = ExportSupport::mediumDateShortTime(deadline.dueDate);
    if (state == DeadlineState::overdue)
        return QStringLiteral("Overdue • due ") + absolute;
    // Only a pending deadline gets the relative phrase. It uses the default style, unlike the
    // resolved and generated lines, which ask for named forms.
    return capitalizedWords(relativeDateTimeText(deadline.dueDate, now)) + QStringLiteral(" • ") + absolute;
}

SeverityLook severityLook(const QString& severityRaw)
{
    // Case matters: "High" matches neither test and gets the medium look.
    if (severityRaw == u"high")
        return {QStringLiteral("exclamationmark.octagon.fill"), QStringLiteral("EF4444"), QStringLiteral("HIGH")};
    if (severityRaw == u"low")
        return {QStringLiteral("exclamationmark.circle"), QStringLiteral("10B981"), QStringLiteral("LOW")};
    return {QStringLiteral("exclamationmark.triangle"), QStringLiteral("F59E0B"), QStringLiteral("MEDIUM")};
}

QString riskResolvedText(const QDateTime& resolvedAt, const QDateTime& now)
{
    return QStringLiteral("Resolved ") + relativeDateTimeText(resolvedAt, now, RelativeDateTimeStyle{RelativeDateTimeStyle::Units::full, RelativeDateTimeStyle::Presentation::named});
}

QString riskCardTitle(bool resolved, int count)
{
    // The count is shown as given, zero included.
    return (resolved ? QStringLiteral("Resolved") : QStringLiteral("Open")) + QStringLiteral(" \u00B7 ") + QString::number(count);
}

Look sentimentLook(MeetingSentiment sentiment)
{
    switch (sentiment) {
    case MeetingSentiment::productive: return {QStringLiteral("Productive"), QStringLiteral("bolt.fill"), QStringLiteral("10B981")};
    case MeetingSentiment::collaborative:
        return {QStringLiteral("Collaborative"), QStringLiteral("person.2.fill"), QStringLiteral("3B82F6")};
    case MeetingSentiment::tense: return {QStringLiteral("Tense"), QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("EF4444")};
    case MeetingSentiment::neutral: return {QStringLiteral("Neutral"), QStringLiteral("minus.circle.fill"), QStringLiteral("6B7280")};
    // Unfocused shares the final return, so a value outside the enum would look unfocused too.
    case MeetingSentiment::unfocused: break;
    }
    return {QStringLiteral("Unfocused"), QStringLiteral("arrow.triangle.branch"), QStringLiteral("F59E0B")};
}

Look verdictLook(const QString& verdictRaw)
{
    if (verdictRaw == u"supported")
        return {QStringLiteral("Confirmed"), QStringLiteral("checkmark.seal.fill"), QStringLiteral("10B981")};
    if (verdictRaw == u"contradicted")
        return {QStringLiteral("Conflicts"), QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("EF4444")};
    // An empty or unknown verdict lands here, so it is never shown as confirmed or as a conflict.
    return {QStringLiteral("Unclear"), QStringLiteral("questionmark.diamond.fill"), QStringLiteral("F59E0B")};
}

QString remindersSyncMessage(const std::optional<QString>& summary, int created, int updated)
{
    // A summary that is present but empty is still returned as it is; only a missing one leads to
    // the count.
    if (summary)
        return *summary;
    // New and changed reminders are added up: 1 created and 0 updated give "Synced 1 item", 2 and
    // 3 give "Synced 5 items", and none at all gives "Synced 0 items".
    const int total = created + updated;
    return QStringLiteral("Synced ") + QString::number(total) + (total == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

Look highlightLook(const QString& typeRaw)
{
    if (typeRaw == u"decision")
        return {QStringLiteral("Decision"), QStringLiteral("checkmark.seal.fill"), QStringLiteral("10B981")};
    if (typeRaw == u"action_item")
        return {QStringLiteral("Action Item"), QStringLiteral("checklist"), QStringLiteral("3B82F6")};
    if (typeRaw == u"question")
        return {QStringLiteral("Question"), QStringLiteral("questionmark.circle.fill"), QStringLiteral("8B5CF6")};
    if (typeRaw == u"insight")
        return {QStringLiteral("Insight"), QStringLiteral("lightbulb.fill"), QStringLiteral("EC4899")};
    // The stored word for important needs no test of its own, as every unmatched text ends here.
    return {QStringLiteral("Important"), QStringLiteral("star.fill"), QStringLiteral("F59E0B")};
}

Look draftKindLook(const QString& field)
{
    if (field == u"teamChatMessage")
        return {QStringLiteral("Team chat message"), QStringLiteral("bubble.left.and.bubble.right.fill"), QStringLiteral("8B5CF6")};
    if (field == u"docUpdate")
        return {QStringLiteral("Doc / Notion update"), QStringLiteral("doc.text.fill"), QStringLiteral("10B981")};
    // The email's field name is not compared either: any field other than the two above gets the
    // email look.
    return {QStringLiteral("Follow-up email"), QStringLiteral("envelope.fill"), QStringLiteral("3B82F6")};
}

QString namedGeneratedText(const QDateTime& generatedAt, const QDateTime& now)
{
    return QStringLiteral("Generated ") + relativeDateTimeText(generatedAt, now, RelativeDateTimeStyle{RelativeDateTimeStyle::Units::full, RelativeDateTimeStyle::Presentation::named});
}

QString draftCopyText(const MeetingDraft& draft)
{
    // Only an empty subject is left out; one made of blanks still goes before the body with the
    // two line feeds.
    return draft.subject.isEmpty() ? draft.body : draft.subject + QStringLiteral("\n\n") + draft.body;
}

}  // namespace tanvo::AnalysisPresentation
