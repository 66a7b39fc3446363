/*
 * Gathers the facts of a recurring series and puts them into words. `buildSnapshot` reduces the
 * related meetings to one `SeriesSnapshot`, and the later functions read only that, never the
 * meetings. From it, `buildSeriesContext` writes the structured text that the system prompt
 * describes, while `deterministicNarrative` writes a finished story of at most two paragraphs
 * without a model. Lists are sorted before they are cut or fingerprinted, so that equal input
 * gives equal text.
 */
#include "analysis/reports/SeriesNarrativeText.h"

#include "analysis/MeetingContinuityService.h"
#include "analysis/reports/ReportCalendar.h"
#include "models/Meeting.h"
#include "platform/Ids.h"
#include "platform/Text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tanvo::series {

using namespace tanvo::reports;

// The adjacent literals form one text, with line breaks only where "\n" stands. The blank line it
// asks for between paragraphs is also what `deterministicNarrative` puts there.
const QString seriesNarrativeSystemPrompt = QStringLiteral(
    "You are Tanvo's series chronicler. The user will hand you a compact log of a recurring meeting series — its instances, the topics that keep coming back, the action items that carried over, what was resolved last time, what's still open.\n"
    "\n"
    "Write a **\"story so far\" in 1 to 2 short paragraphs** of plain prose — no bullets, no headings, no preamble. The vibe is a teammate catching another teammate up before they walk into today's meeting. Aim for ~3-6 sentences total, split across at most two paragraphs.\n"
    "\n"
    "Structure to follow:\n"
    "\n"
    "  **Paragraph 1 (the arc)** — frame the dominant theme of   the series, how long it's been running, and how the   conversation has evolved across instances. Cite specific   recurring topics verbatim.\n"
    "\n"
    "  **Paragraph 2 (where you are now)** — what got resolved   since the last instance, and what's still open going into   today. End on the unresolved threads, not on closed items.\n"
    "\n"
    "Example tone:\n"
    "\n"
    "  \"This standup has spent the last four weeks circling the    migration unblock — first the schema lift, then the    staging cutover, and most recently the prod rollout    window.\n"
    "\n"
    "   Last week you finally closed the staging cutover and    signed off on the rollback playbook; today's still-open    threads are the prod rollout window itself and the    on-call rota for cutover weekend.\"\n"
    "\n"
    "Rules:\n"
    "- Use a blank line between the two paragraphs.\n"
    "- Cite specific topic and action-item names verbatim.\n"
    "- Never invent topics, action items, dates, or attendees   that aren't in the structured input.\n"
    "- If the series only has two instances, you may collapse   to a single paragraph — never pad to fill space.");

QString seriesKey(const Meeting& meeting)
{
    // The strongest identity wins: group id, then calendar event id, then title. The prefixes keep
    // the three kinds apart, so a title that happens to equal an event id does not share its key.
    if (const auto group = meeting.recurringGroupId())
        return QStringLiteral("rg-") + uuidText(*group);
    if (!meeting.calendarEventId().isEmpty())
        return QStringLiteral("ce-") + meeting.calendarEventId();
    const QString slug = MeetingContinuityService::normalizedTitle(meeting.title());
    // Meetings that reach this point with an empty slug all share the key "title-untitled".
    return QStringLiteral("title-") + (slug.isEmpty() ? QStringLiteral("untitled") : slug);
}

SeriesSnapshot buildSnapshot(const Meeting& current, const QList<std::shared_ptr<Meeting>>& related)
{
    // Sorting works on a copy, so the caller's list keeps its order. `current` is not added here:
    // the instance count, topics and gaps cover it only if `related` holds it.
    QList<std::shared_ptr<Meeting>> instances = related;
    std::stable_sort(instances.begin(), instances.end(),
                     [](const auto& a, const auto& b) { return meetingDate(*a) < meetingDate(*b); });
    const QDateTime currentDate = meetingDate(current);
    std::shared_ptr<Meeting> previous;
    // The list runs oldest to newest and each match replaces the one before, so the last one left
    // is the newest instance strictly earlier than `current`. It stays null for the first meeting
    // of a series.
    for (const auto& instance : instances) {
        if (instance->id() != current.id() && meetingDate(*instance) < currentDate)
            previous = instance;
    }

    SeriesSnapshot snapshot;
    snapshot.seriesKey = seriesKey(current);
    snapshot.title = titleOrUntitled(current.title());
    snapshot.currentMeetingId = current.id();
    if (!instances.isEmpty())
        snapshot.firstInstanceDate = meetingDate(*instances.first());
    if (previous)
        snapshot.mostRecentPriorDate = meetingDate(*previous);
    snapshot.instanceCount = instances.size();

    QHash<QString, qint64> topicCounts;
    for (const auto& instance : instances) {
        for (const KeyTopic& topic : instance->keyTopics()) {
            // Titles are trimmed but keep their case: "Budget" and " Budget " share a count,
            // "budget" has its own. Blank titles are skipped.
            const QString title = Text::trimmed(topic.title);
            if (!title.isEmpty())
                ++topicCounts[title];
        }
    }
    for (auto it = topicCounts.begin(); it != topicCounts.end(); ++it) {
        if (it.value() >= 2)
            snapshot.recurringTopics.append({it.key(), it.value()});
    }
    // `QHash` order can differ between runs, so ties on the count are broken by title. Without
    // that, both the choice of the five kept topics and the snapshot's fingerprint could change
    // for the same meetings.
    std::sort(snapshot.recurringTopics.begin(), snapshot.recurringTopics.end(), [](const auto& a, const auto& b) {
        if (a.instanceCount != b.instanceCount)
            return a.instanceCount > b.instanceCount;
        return plainTextLess(a.title, b.title);
    });
    // The cut follows the sort, so the topics with the highest counts survive.
    if (snapshot.recurringTopics.size() > 5)
        snapshot.recurringTopics.resize(5);

    const QList<ActionItem> currentItems = current.actionItems();
    for (const ActionItem& item : currentItems) {
        if (!item.isCompleted)
            snapshot.openItemsOnCurrent << item.description;
    }
    if (previous) {
        QSet<QString> openBefore, doneNow;
        for (const ActionItem& item : previous->actionItems()) {
            if (!item.isCompleted)
                openBefore.insert(Text::lowercased(item.description));
        }
        for (const ActionItem& item : currentItems) {
            if (item.isCompleted)
                doneNow.insert(Text::lowercased(item.description));
        }
        // Counts distinct lower-cased texts that were open last time and are done now: open {a, b,
        // c} and done {b, d} give 1. `intersect` shrinks `openBefore` itself, which is not used
        // again.
        snapshot.resolvedSinceLast = openBefore.intersect(doneNow).size();
    }

    if (instances.size() >= 2) {
        QList<qint64> gaps;
        for (qsizetype at = 1; at < instances.size(); ++at) {
            const qint64 days = wholeDaysBetween(meetingDate(*instances[at - 1]), meetingDate(*instances[at]));
            // Two instances less than a full day apart give 0 and are left out, so they do not
            // pull the cadence down. If no gap remains, the cadence stays unset.
            if (days > 0)
                gaps.append(days);
        }
        if (!gaps.isEmpty()) {
            std::sort(gaps.begin(), gaps.end());
            // The median keeps one long break from distorting the rhythm: gaps of 7, 7, 28 and 7
            // days sort to 7, 7, 7, 28, and index 2 gives 7. With an even number of gaps the upper
            // middle one is taken, so 6 and 8 give 8.
            snapshot.cadenceDays = gaps[gaps.size() / 2];
        }
    }

    // Uses the date-sorted list, so the order in which the caller passes meetings with different
    // dates does not alter the fingerprint.
    snapshot.instanceFingerprint = meetingUpdateFingerprint(instances);
    return snapshot;
}

QString seriesSpanText(const SeriesSnapshot& snapshot)
{
    if (snapshot.cadenceDays && *snapshot.cadenceDays >= 1) {
        // A series of n instances has n - 1 gaps: 5 instances at 7 days give 28 days and "4
        // weeks". The lower bound of 1 keeps the span from dropping to zero for a single instance.
        const qint64 span = std::max<qint64>(snapshot.instanceCount - 1, 1) * *snapshot.cadenceDays;
        // Division rounds down, so 13 days read "1 week" and the plural starts at 14. Shorter
        // spans, such as 3 instances at 2 days, fall through to the instance count.
        if (span >= 7)
            return QString::number(span / 7) + QStringLiteral(" week") + (span >= 14 ? QStringLiteral("s") : QString());
    }
    return QString::number(snapshot.instanceCount) + QStringLiteral(" instance") +
           (snapshot.instanceCount == 1 ? QString() : QStringLiteral("s"));
}

QString buildSeriesContext(const SeriesSnapshot& snapshot)
{
    QStringList lines;
    lines << QStringLiteral("Series title: ") + snapshot.title;
    lines << QStringLiteral("Total instances: ") + QString::number(snapshot.instanceCount);
    if (snapshot.firstInstanceDate)
        lines << QStringLiteral("First instance: ") + mediumDateText(*snapshot.firstInstanceDate);
    if (const auto cadence = snapshot.cadenceDays)
        lines << QStringLiteral("Cadence: ~%1 day%2 between instances").arg(*cadence).arg(*cadence == 1 ? "" : "s");
    lines << QString();
    // A section without content is dropped along with its heading and its closing blank line.
    if (!snapshot.recurringTopics.isEmpty()) {
        lines << QStringLiteral("## Topics that recur across the series");
        for (const RecurringTopic& topic : snapshot.recurringTopics)
            lines << QStringLiteral("- ") + topic.title + QStringLiteral(" — appeared in ") +
                         QString::number(topic.instanceCount) + QStringLiteral(" instances");
        lines << QString();
    }
    if (snapshot.mostRecentPriorDate) {
        lines << QStringLiteral("Most recent prior instance: ") + mediumDateText(*snapshot.mostRecentPriorDate);
        // A zero is left unsaid here, whereas the open items below get an explicit "(none)".
        if (snapshot.resolvedSinceLast > 0)
            lines << QStringLiteral("Items resolved since that instance: ") + QString::number(snapshot.resolvedSinceLast);
        lines << QString();
    }
    lines << QStringLiteral("## Open action items on the current instance");
    if (snapshot.openItemsOnCurrent.isEmpty())
        lines << QStringLiteral("- (none)");
    // `mid` accepts a shorter list, so no size check is needed; items after the eighth are left
    // out of the text.
    for (const QString& item : snapshot.openItemsOnCurrent.mid(0, 8))
        lines << QStringLiteral("- ") + item;
    return lines.join(u'\n');
}

QString deterministicNarrative(const SeriesSnapshot& snapshot)
{
    QStringList first;
    const QList<RecurringTopic>& topics = snapshot.recurringTopics;
    if (!topics.isEmpty()) {
        first << QStringLiteral("**") + snapshot.title + QStringLiteral("** has spent the last ") +
                     seriesSpanText(snapshot) + QStringLiteral(" circling _") + topics.first().title + QStringLiteral("_.");
        if (topics.size() > 1) {
            QStringList others;
            // Takes the second to fourth topics; a fifth one in the snapshot is not mentioned.
            for (const RecurringTopic& topic : topics.mid(1, 3))
                others << u'_' + topic.title + u'_';
            first << QStringLiteral("Other threads that keep coming back: ") + others.join(QStringLiteral(", ")) + u'.';
        }
    } else {
        first << QStringLiteral("**") + snapshot.title + QStringLiteral("** has run for ") +
                     QString::number(snapshot.instanceCount) + QStringLiteral(" instances over the past ") +
                     seriesSpanText(snapshot) + u'.';
    }
    QStringList second;
    // The second paragraph is collected apart from the first, since with nothing resolved and
    // nothing open it has no sentence at all.
    if (const qint64 resolved = snapshot.resolvedSinceLast; resolved >= 1)
        second << QStringLiteral("Since the last instance you've closed %1 item%2 that had been carrying over.")
                      .arg(resolved)
                      .arg(resolved == 1 ? "" : "s");
    const QStringList& open = snapshot.openItemsOnCurrent;
    if (open.size() == 1) {
        second << QStringLiteral("Today's still-open thread: _") + open.first() + QStringLiteral("_.");
    } else if (open.size() >= 2) {
        // `arg` fills only the fixed literal, and the item texts are appended afterwards, so a
        // "%1" inside an item is not taken for a placeholder. Five open items read "5 threads are
        // still open", name the first two and end with "(plus 3 more)".
        QString sentence = QStringLiteral("Heading into today, %1 threads are still open — ").arg(open.size()) + u'_' +
                           open[0] + QStringLiteral("_ and _") + open[1] + u'_';
        if (open.size() >= 3)
            sentence += QStringLiteral(" (plus %1 more)").arg(open.size() - 2);
        second << sentence + u'.';
    }
    const QString paragraph = first.join(u' ');
    // With no second paragraph the separator is left out too, so the text does not end in blank
    // lines.
    return second.isEmpty() ? paragraph : paragraph + QStringLiteral("\n\n") + second.join(u' ');
}

}  // namespace tanvo::series
