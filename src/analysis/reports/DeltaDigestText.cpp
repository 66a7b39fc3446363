/*
 * Turns a filled DeltaSnapshot into Markdown text in two forms. deltaReport gathers lines section
 * by section, cuts long lists to a few entries and closes each block with an empty line.
 * deltaHighlights sorts the facts into headline paragraphs and bullets, and falls back on
 * deltaQuietSentence when it has collected neither. Both take the item counts of a series from
 * seriesItemParts, so these read alike in the two texts. The code here keeps no state between
 * calls and leaves the snapshot unchanged.
 */
#include "analysis/reports/DeltaDigestText.h"

#include "analysis/reports/ReportCalendar.h"
#include "models/Project.h"
#include "platform/Text.h"

#include <cstdlib>

namespace tanvo {

using namespace tanvo::reports;

QString signedChange(qint64 value)
{
    // Only a positive value needs its sign added: QString::number already writes the minus, and
    // zero stays bare.
    return value > 0 ? QStringLiteral("+") + QString::number(value) : QString::number(value);
}

namespace {

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// Writes at most `limit` items through `write` and joins them with "; ". mid() stops at the end of
// a shorter list, so callers need not check the size; with a limit of 3, five items give three
// parts.
template <typename T, typename Write>
QString joinedFirst(const QList<T>& items, qsizetype limit, Write write)
{
    QStringList parts;
    for (const T& item : items.mid(0, limit))
        parts << write(item);
    return parts.join(QStringLiteral("; "));
}

// "2 resolved", "1 still open", "3 new tasks": the parts of the lists that are not empty.
QStringList seriesItemParts(const SeriesDelta& series)
{
    // The order is fixed and the separator is left to the caller: the report joins with "; ", the
    // highlights with ", ". The result is empty when a series changed only in decisions, people or
    // topics.
    QStringList parts;
    if (!series.resolved.isEmpty())
        parts << QString::number(series.resolved.size()) + QStringLiteral(" resolved");
    if (!series.stillOpen.isEmpty())
        parts << QString::number(series.stillOpen.size()) + QStringLiteral(" still open");
    if (!series.newItems.isEmpty())
        parts << QString::number(series.newItems.size()) + QStringLiteral(" new tasks");
    return parts;
}

}  // namespace

// `project` is read only for a project scope and may be null there; the scope line then says "this
// project". In global scope it is ignored.
QString deltaReport(const DeltaSnapshot& snapshot, const DeltaScope& scope, const Project* project)
{
    QStringList lines;
    QString scopePhrase = QStringLiteral("your entire workspace");
    if (!scope.isGlobal())
        scopePhrase = project ? QStringLiteral("the project ") + quoted(project->name()) : QStringLiteral("this project");
    lines << QStringLiteral("Scope: ") + scopePhrase;
    // One second is taken off the end so that the window names its last day: an end at Monday
    // 00:00 prints as the Sunday before it.
    lines << QStringLiteral("Window: ") + mediumDateText(snapshot.weekStart) + QStringLiteral(" → ") +
                 mediumDateText(snapshot.weekEnd.addSecs(-1)) + QStringLiteral(" vs. the prior 7 days");
    lines << QString();
    const ActivityDelta& activity = snapshot.activity;
    lines << QStringLiteral("## Activity (this week vs prior week)");
    // The second number is already a difference and is not computed here. With 5 meetings this
    // week and 7 in the prior one, the line reads "this week 5, change of -2".
    lines << QStringLiteral("- Meetings: this week %1, change of %2")
                 .arg(activity.meetingsThisWeek)
                 .arg(signedChange(activity.meetings));
    lines << QStringLiteral("- Decisions captured: change of ") + signedChange(activity.decisionsAdded);
    lines << QStringLiteral("- Action items added: change of ") + signedChange(activity.actionItemsAdded);
    lines << QStringLiteral("- Action items closed this week: ") + QString::number(activity.actionItemsClosedThisWeek);
    lines << QString();

    if (!snapshot.newCommitments.isEmpty()) {
        // The heading gives the full count while the loop stops at eight: 12 commitments give
        // "(12)" and eight lines. The other numbered headings below work the same way.
        lines << QStringLiteral("## New commitments this week (%1)").arg(snapshot.newCommitments.size());
        for (const CommitmentRef& ref : snapshot.newCommitments.mid(0, 8)) {
            QString line = QStringLiteral("- ") + ref.text;
            // Each person is added only when known, so the line never ends in a dangling "by" or
            // arrow. With both present it reads "- text — by A → B".
            if (!ref.fromPerson.isEmpty())
                line += QStringLiteral(" — by ") + ref.fromPerson;
            if (!ref.toPerson.isEmpty())
                line += QStringLiteral(" → ") + ref.toPerson;
            lines << line;
        }
        lines << QString();
    }
    if (!snapshot.brokenCommitments.isEmpty()) {
        lines << QStringLiteral("## Broken commitments this week (%1)").arg(snapshot.brokenCommitments.size());
        // The conditional needs its brackets, since + binds tighter than ?: and would otherwise
        // draw the text before it into the condition.
        for (const CommitmentRef& ref : snapshot.brokenCommitments.mid(0, 5))
            lines << QStringLiteral("- ") + ref.text + (ref.fromPerson.isEmpty() ? QString() : QStringLiteral(" — ") + ref.fromPerson);
        lines << QString();
    }
    if (!snapshot.fulfilledCommitments.isEmpty()) {
        lines << QStringLiteral("## Fulfilled commitments this week (%1)").arg(snapshot.fulfilledCommitments.size());
        for (const CommitmentRef& ref : snapshot.fulfilledCommitments.mid(0, 5))
            lines << QStringLiteral("- ") + ref.text;
        lines << QString();
    }
    const ProjectDelta& p = snapshot.projectChanges;
    if (!p.newRisks.isEmpty() || !p.criticalOpenRisks.isEmpty() || !p.resolvedRisks.isEmpty() ||
        !p.newMilestones.isEmpty() || !p.completedMilestones.isEmpty() || !p.newDecisions.isEmpty()) {
        lines << QStringLiteral("## Project state changes");
        if (!p.newRisks.isEmpty())
            lines << QStringLiteral("- New risks: ") + joinedFirst(p.newRisks, 5, [](const ProjectRisk& risk) {
                         return quoted(risk.title) + QStringLiteral(" (") + riskSeverityWord(risk.severityRaw) + u')';
                     });
        // The count covers the full list though three titles at most follow. arg() runs before the
        // titles are joined on, so a title that contains "%1" is left as written. A risk created
        // this week can stand here and under new risks as well.
        if (!p.criticalOpenRisks.isEmpty())
            lines << QStringLiteral("- High/critical open risks (%1): ").arg(p.criticalOpenRisks.size()) +
                         joinedFirst(p.criticalOpenRisks, 3, [](const ProjectRisk& risk) { return quoted(risk.title); });
        if (!p.resolvedRisks.isEmpty())
            lines << QStringLiteral("- Risks resolved this week: ") +
                         joinedFirst(p.resolvedRisks, 5, [](const ProjectRisk& risk) { return quoted(risk.title); });
        if (!p.newDecisions.isEmpty())
            lines << QStringLiteral("- New decisions logged: ") +
                         joinedFirst(p.newDecisions, 5, [](const ProjectDecision& d) { return quoted(d.summary); });
        if (!p.completedMilestones.isEmpty())
            lines << QStringLiteral("- Completed milestones: ") + QString::number(p.completedMilestones.size());
        lines << QString();
    }
    if (!snapshot.seriesDeltas.isEmpty()) {
        lines << QStringLiteral("## Recurring series movements");
        for (const SeriesDelta& series : snapshot.seriesDeltas.mid(0, 5)) {
            // The report adds decision counts and the names of those who joined to the shared item
            // counts; the highlights use the shared counts alone.
            QStringList parts = seriesItemParts(series);
            if (!series.newDecisions.isEmpty())
                parts << QString::number(series.newDecisions.size()) + QStringLiteral(" new decisions");
            if (!series.joined.isEmpty())
                parts << QStringLiteral("joined: ") + series.joined.join(QStringLiteral(", "));
            lines << QStringLiteral("- *") + series.title + QStringLiteral("* — ") + parts.join(QStringLiteral("; "));
        }
        lines << QString();
    }
    if (!snapshot.rescheduled.isEmpty()) {
        lines << QStringLiteral("## Rescheduled meetings (%1)").arg(snapshot.rescheduled.size());
        for (const RescheduledMeeting& meeting : snapshot.rescheduled.mid(0, 5))
            lines << QStringLiteral("- *") + meeting.title + QStringLiteral("* — now ") + mediumDateText(meeting.newStart);
        lines << QString();
    }
    // Each block above ends with an empty entry, so the join puts a blank line between blocks and
    // turns the last empty entry into the final line feed.
    return lines.join(u'\n');
}

// The text depends on the scope alone. The underscores around both sentences set them in italics
// in Markdown.
QString deltaQuietSentence(const DeltaScope& scope)
{
    return scope.isGlobal() ? QStringLiteral("_Quiet week — nothing has materially changed across your meetings, "
                                             "commitments, or projects since last Monday._")
                            : QStringLiteral("_No movement on this project in the past 7 days._");
}

QString deltaHighlights(const DeltaSnapshot& snapshot, const DeltaScope& scope)
{
    // Headlines take the lead facts in a fixed order: meeting volume, broken commitments, calendar
    // moves, new risks. Everything else goes to `items` as bullets.
    QStringList headlines;
    const ActivityDelta& activity = snapshot.activity;
    // The word carries the direction, so the number is made absolute: a change of -2 with 3
    // meetings this week gives "**2 fewer** (3 this week in scope)". No change gives no headline.
    if (activity.meetings != 0)
        headlines << QStringLiteral("Meeting volume moved versus last week: **%1 %2** (%3 this week in scope).")
                         .arg(std::llabs(activity.meetings))
                         .arg(activity.meetings > 0 ? QStringLiteral("more") : QStringLiteral("fewer"))
                         .arg(activity.meetingsThisWeek);
    if (!snapshot.brokenCommitments.isEmpty())
        headlines << QStringLiteral("**") + Text::countedNoun(snapshot.brokenCommitments.size(), QStringLiteral("commitment")) + QStringLiteral("** marked broken — first: _") +
                         snapshot.brokenCommitments.first().text + QStringLiteral("_.");
    // Only the first move is named here; the next two become bullets further down. first() needs a
    // list that is not empty, which the test ensures.
    if (!snapshot.rescheduled.isEmpty())
        headlines << QStringLiteral("At least one **calendar move**: _") + snapshot.rescheduled.first().title +
                         QStringLiteral("_ is now scheduled for a new time.");
    const ProjectDelta& p = snapshot.projectChanges;
    if (!p.newRisks.isEmpty())
        headlines << QStringLiteral("**") + Text::countedNoun(p.newRisks.size(), QStringLiteral("new project risk")) + QStringLiteral("** — lead item: _") +
                         p.newRisks.first().title + QStringLiteral("_.");

    QStringList items;
    // Counted by item, not as one total: up to four promises each get a bullet, while the
    // fulfilled ones below share a single line.
    for (const CommitmentRef& ref : snapshot.newCommitments.mid(0, 4))
        items << QStringLiteral("**New promise**") + (ref.toPerson.isEmpty() ? QString() : QStringLiteral(" → ") + ref.toPerson) +
                     QStringLiteral(": ") + ref.text;
    if (!snapshot.fulfilledCommitments.isEmpty())
        items << QStringLiteral("**Fulfilled:** ") + Text::countedNoun(snapshot.fulfilledCommitments.size(), QStringLiteral("commitment")) + QStringLiteral(" closed this week.");
    for (const ProjectDecision& decision : p.newDecisions.mid(0, 3))
        items << QStringLiteral("**Decision:** ") + decision.summary;
    if (activity.actionItemsClosedThisWeek >= 1)
        items << QStringLiteral("**Action items closed this week:** ") + QString::number(activity.actionItemsClosedThisWeek);
    for (const SeriesDelta& series : snapshot.seriesDeltas.mid(0, 3)) {
        const QStringList parts = seriesItemParts(series);
        // A series whose only changes are decisions, people or topics has no parts, and is skipped
        // so that no bullet ends after its colon.
        if (!parts.isEmpty())
            items << QStringLiteral("**Series** _") + series.title + QStringLiteral("_: ") + parts.join(QStringLiteral(", ")) + u'.';
    }
    // Starts at index 1 because the headline has already named the first meeting. With four moves,
    // the second and third are listed; with one, mid() gives an empty list.
    for (const RescheduledMeeting& meeting : snapshot.rescheduled.mid(1, 2))
        items << QStringLiteral("**Rescheduled:** _") + meeting.title + u'_';

    // The test looks at what was collected, not at snapshot.isEmpty(): a snapshot holding only
    // resolved risks is not empty, yet yields neither headline nor bullet and gets the quiet
    // sentence.
    if (headlines.isEmpty() && items.isEmpty())
        return deltaQuietSentence(scope);
    QStringList bullets;
    for (const QString& item : items)
        bullets << QStringLiteral("- ") + item;
    // Headlines are parted by blank lines so that Markdown shows each as a paragraph, while
    // bullets follow line by line as one list. Joining only the blocks that exist leaves no blank
    // line at either end.
    QStringList blocks;
    if (!headlines.isEmpty())
        blocks << headlines.join(QStringLiteral("\n\n"));
    if (!bullets.isEmpty())
        blocks << bullets.join(u'\n');
    return blocks.join(QStringLiteral("\n\n"));
}

}  // namespace tanvo
