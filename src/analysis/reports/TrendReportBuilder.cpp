/*
 * Sorts meetings into two back-to-back windows of equal length, counts topics, clients, sentiment,
 * decisions and tasks in each, and turns the resulting report into text. buildReport filters by
 * scope and date, then passes the same two lists to the counting helpers, which keep no state
 * between calls. Its topic and client rows leave it sorted and cut to a fixed length.
 * factsMarkdown and headlineBullets take that order as given and do not sort again, so the rows
 * must keep it until the texts are written. reportFingerprint depends on the row order too.
 */
#include "analysis/reports/TrendReportBuilder.h"

#include "analysis/reports/ReportCalendar.h"
#include "models/Meeting.h"
#include "platform/Ids.h"
#include "platform/Percent.h"
#include "platform/Text.h"
#include "store/ActionItemsInbox.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tanvo::trends {

using namespace tanvo::reports;
using MeetingList = QList<std::shared_ptr<Meeting>>;

// The extern declaration in the header gives this constant external linkage; without it, a const
// at namespace scope would be private to this source file. The prompt tells the model to use just
// the names and numbers of its input, which factsMarkdown lays out.
const QString narrativeSystemPrompt = QStringLiteral(
    "You are Tanvo's analyst. You'll receive a structured set of cross-meeting trend signals — topic frequencies, "
    "sentiment trajectories, decision velocity, entity mentions — for a recent time window vs. the prior window.\n\n"
    "Write a short markdown report — **3 to 5 sentences or bullets**, no headings, no preamble. Lead with the most "
    "consequential trend (e.g. sentiment dropping for a key client, a topic exploding in airtime). Use percentages "
    "and absolute counts where the data supports them. Cite specific topic names and client names in *italics*. Use "
    "**bold** sparingly for the single most striking signal.\n\n"
    "If the data is too sparse to draw conclusions, say so in one sentence. Never invent numbers, never invent "
    "topics or clients that aren't in the structured input.");

namespace {

// Keeps meetings without a usable sentiment apart from neutral ones, so missing data is not
// counted as a neutral mood.
enum class Kind { positive, negative, neutral, unannotated };

// Text that meetingSentimentFromRaw cannot map ends as unannotated, not as neutral or as an error.
Kind sentimentKind(const QString& raw)
{
    const auto sentiment = meetingSentimentFromRaw(raw);
    if (!sentiment)
        return Kind::unannotated;
    switch (*sentiment) {
    case MeetingSentiment::productive:
    case MeetingSentiment::collaborative:
        return Kind::positive;
    case MeetingSentiment::tense:
    case MeetingSentiment::unfocused:
        return Kind::negative;
    case MeetingSentiment::neutral:
        return Kind::neutral;
    }
    // Reached only when the enum holds a value outside the cases above. Leaving out a default
    // label lets compilers warn here when MeetingSentiment gains a value.
    return Kind::unannotated;
}

// Each meeting raises exactly one counter. Two productive meetings, one tense and one without
// sentiment add 2 to positive, 1 to negative and 1 to unannotated.
SentimentBucket sentimentBucket(const MeetingList& meetings)
{
    SentimentBucket bucket;
    for (const auto& meeting : meetings) {
        switch (sentimentKind(meeting->sentimentRaw())) {
        case Kind::positive:
            ++bucket.positive;
            break;
        case Kind::negative:
            ++bucket.negative;
            break;
        case Kind::neutral:
            ++bucket.neutral;
            break;
        case Kind::unannotated:
            ++bucket.unannotated;
            break;
        }
    }
    return bucket;
}

// Gives a fraction from 0 to 1, not a percentage. The zero test prevents 0/0, which would be NaN,
// so a client with no annotated meetings gets 0.0, just like one whose annotated meetings were all
// something other than positive.
double positiveShare(const SentimentBucket& bucket)
{
    return bucket.annotated() == 0 ? 0.0 : double(bucket.positive) / double(bucket.annotated());
}

// Counts meetings, not occurrences. If one meeting lists "Budget", " budget " and "Hiring", the
// second is dropped because its trimmed, lowercased form has been seen, and the meeting adds 1 to
// Budget and 1 to Hiring.
QHash<QString, qint64> topicCounts(const MeetingList& meetings)
{
    QHash<QString, qint64> counts;
    for (const auto& meeting : meetings) {
        // Has to start empty for each meeting. If it lived outside the loop, no topic could count
        // more than once in the whole window.
        QSet<QString> seen;
        for (const KeyTopic& topic : meeting->keyTopics()) {
            const QString title = Text::trimmed(topic.title);
            if (title.isEmpty())
                continue;
            const QString folded = Text::lowercased(title);
            if (seen.contains(folded))
                continue;
            seen.insert(folded);
            // The key is the title as spelled, since it ends up in the texts; the folded form
            // serves the duplicate test within this meeting.
            ++counts[title];
        }
    }
    return counts;
}

// A meeting adds at most one, to its single client. Blank names are skipped, so the counts can add
// up to less than the number of meetings.
QHash<QString, qint64> clientCounts(const MeetingList& meetings)
{
    QHash<QString, qint64> counts;
    for (const auto& meeting : meetings) {
        const QString name = Text::trimmed(meeting->clientName());
        if (!name.isEmpty())
            ++counts[name];
    }
    return counts;
}

// Larger change first, then more current mentions, then the name (the deterministic last key).
template <typename Row, typename Name>
void sortTrendRows(QList<Row>& rows, Name name)
{
    // A rise from 1 to 5 and a fall from 4 to 0 both change by 4; the rise goes first because it
    // has 5 current mentions against 0. Both go ahead of a topic that went from 8 to 9, however
    // often that one was mentioned.
    std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        const qint64 da = std::llabs(a.currentMentions - a.priorMentions);
        const qint64 db = std::llabs(b.currentMentions - b.priorMentions);
        if (da != db)
            return da > db;
        if (a.currentMentions != b.currentMentions)
            return a.currentMentions > b.currentMentions;
        return plainTextLess(name(a), name(b));
    });
}

// Joins the two windows on the name. A name found in just one of them still gets a row, because
// value() returns 0 for a missing key. At least two mentions over both windows are needed: 1 now
// and 1 before passes, 1 now and 0 before does not. The return type of make sets the row type,
// which lets topics and clients share this code. Rows come out in hash order, so the caller must
// sort them before cutting the list.
template <typename Make>
auto trendRows(const QHash<QString, qint64>& current, const QHash<QString, qint64>& prior, Make make)
{
    QSet<QString> names;
    for (auto it = current.begin(); it != current.end(); ++it)
        names.insert(it.key());
    for (auto it = prior.begin(); it != prior.end(); ++it)
        names.insert(it.key());
    using Row = decltype(make(QString(), 0, 0));
    QList<Row> rows;
    for (const QString& name : names) {
        const qint64 mentions = current.value(name), before = prior.value(name);
        if (mentions + before >= 2)
            rows.append(make(name, mentions, before));
    }
    return rows;
}

// Takes the last three meetings first and drops the unannotated ones afterwards, so the result can
// hold fewer than three labels even when older meetings have some. It reads the list in the order
// given and does not look at dates.
QStringList lastSentiments(const MeetingList& meetings)
{
    QStringList labels;
    // For two meetings the subtraction gives -1, which max raises to 0, so a short list is used
    // whole.
    for (const auto& meeting : meetings.mid(std::max<qsizetype>(0, meetings.size() - 3))) {
        if (sentimentKind(meeting->sentimentRaw()) != Kind::unannotated)
            labels << meeting->sentimentRaw();
    }
    return labels;
}

// Clients are picked from the current window alone, so one that met only in the prior window gets
// no arc. They are ranked by meeting count and then by name; without the name, hash order would
// decide which of several tied clients make the first four.
SentimentTrajectory sentimentTrajectory(const MeetingList& current, const MeetingList& prior)
{
    SentimentTrajectory trajectory{sentimentBucket(current), sentimentBucket(prior), {}};
    const QHash<QString, qint64> counts = clientCounts(current);
    QList<std::pair<QString, qint64>> ranking;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        ranking.append({it.key(), it.value()});
    std::sort(ranking.begin(), ranking.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return plainTextLess(a.first, b.first);
    });
    for (const auto& [name, count] : ranking.mid(0, 4)) {
        MeetingList recent, before;
        for (const auto& meeting : current) {
            if (meeting->clientName() == name)
                recent.append(meeting);
        }
        // lastSentiments reads the tail of the list, so the oldest meeting has to come first for
        // the labels to be the latest ones in time order.
        std::stable_sort(recent.begin(), recent.end(),
                         [](const auto& a, const auto& b) { return meetingDate(*a) < meetingDate(*b); });
        for (const auto& meeting : prior) {
            if (meeting->clientName() == name)
                before.append(meeting);
        }
        // The labels cover up to three meetings, while the shares are worked out over all of the
        // client's meetings in the window. The two can therefore point in different directions.
        ClientSentimentArc arc{name, lastSentiments(recent), lastSentiments(before), positiveShare(sentimentBucket(recent)),
                               positiveShare(sentimentBucket(before))};
        // A client without labels on either side is skipped and not replaced by the next in the
        // ranking, so there may be fewer than four arcs.
        if (arc.recentSentiments.isEmpty() && arc.priorSentiments.isEmpty())
            continue;
        trajectory.perClient.append(arc);
    }
    return trajectory;
}

// Project and client scopes return from inside the switch, so the inbox test at the end applies to
// the global scope alone. Client names match without regard to case.
bool isInScope(const Meeting& meeting, const TrendScope& scope)
{
    switch (scope.kind()) {
    case TrendScope::Kind::project:
        return meeting.projectId() == scope.projectId();
    case TrendScope::Kind::client:
        return meeting.clientName().compare(scope.clientName(), Qt::CaseInsensitive) == 0;
    case TrendScope::Kind::global:
        break;
    }
    return !ActionItemsInbox::isActionItemsInboxMeeting(meeting);
}

// Cuts the decimals off instead of rounding: 2 of 3 gives 66, not 67.
QString percentText(double fraction)
{
    return QString::number(qint64(std::trunc(fraction * 100)));
}

// Negative numbers bring their own sign and zero stays a bare "0", so a plus is added from 1
// upwards.
QString entityChange(qint64 delta)
{
    return delta >= 1 ? QStringLiteral("+") + QString::number(delta) : QString::number(delta);
}

}  // namespace

// The list may come in any order but must not contain null pointers, since each entry is
// dereferenced. The narrative is left unset here.
TrendReport buildReport(const QDateTime& now, const TrendScope& scope, TrendWindow window, const MeetingList& meetings)
{
    const int days = dayCount(window);
    QDateTime currentStart = addCalendarDays(now, -days), priorStart = addCalendarDays(now, -2 * days);
    // A start that cannot be computed falls back to now, which shrinks the current window to an
    // empty one instead of comparing against an invalid date.
    if (!currentStart.isValid())
        currentStart = now;
    if (!priorStart.isValid())
        priorStart = now;
    MeetingList current, prior;
    for (const auto& meeting : meetings) {
        if (!isInScope(*meeting, scope))
            continue;
        const QDateTime date = meetingDate(*meeting);
        // The current window is tested first and the prior one ends where it starts, so a meeting
        // is counted once at most. With a week ending on the 15th at noon, the current window
        // starts on the 8th at noon and the prior one on the 1st at noon. Meetings outside both
        // are dropped.
        if (isInWindow(date, currentStart, now))
            current.append(meeting);
        else if (isInWindow(date, priorStart, currentStart))
            prior.append(meeting);
    }

    TrendReport report;
    report.scope = scope;
    report.window = window;
    report.generatedAt = now;
    report.currentMeetings = current.size();
    report.priorMeetings = prior.size();
    const qint64 currentCount = current.size();
    report.topicTrends = trendRows(topicCounts(current), topicCounts(prior),
                                   [&](const QString& name, qint64 mentions, qint64 before) {
                                       return TopicTrend{name, mentions, before, currentCount};
                                   });
    sortTrendRows(report.topicTrends, [](const TopicTrend& row) { return row.topic; });
    // Must follow the sort, as it keeps the six rows with the largest change; done earlier, it
    // would keep six arbitrary ones.
    report.topicTrends = report.topicTrends.mid(0, 6);
    report.entityTrends = trendRows(clientCounts(current), clientCounts(prior),
                                    [](const QString& name, qint64 mentions, qint64 before) {
                                        return EntityTrend{name, mentions, before};
                                    });
    sortTrendRows(report.entityTrends, [](const EntityTrend& row) { return row.name; });
    report.entityTrends = report.entityTrends.mid(0, 5);
    report.sentimentTrajectory = sentimentTrajectory(current, prior);

    // Adds to the counters it is given without resetting them, so they must start at zero. A
    // meeting with three decisions adds 3 to the first and 1 to the second.
    auto countDecisions = [](const MeetingList& list, qint64& decisions, qint64& withDecisions) {
        for (const auto& meeting : list) {
            const qsizetype count = meeting->decisions().size();
            decisions += count;
            withDecisions += count > 0 ? 1 : 0;
        }
    };
    countDecisions(current, report.decisionVelocity.currentDecisions, report.decisionVelocity.currentMeetingsWithDecisions);
    countDecisions(prior, report.decisionVelocity.priorDecisions, report.decisionVelocity.priorMeetingsWithDecisions);
    auto countTasks = [](const MeetingList& list, qint64& total, qint64& completed) {
        for (const auto& meeting : list) {
            for (const ActionItem& item : meeting->actionItems()) {
                ++total;
                completed += item.isCompleted ? 1 : 0;
            }
        }
    };
    countTasks(current, report.taskCompletion.currentTotal, report.taskCompletion.currentCompleted);
    countTasks(prior, report.taskCompletion.priorTotal, report.taskCompletion.priorCompleted);

    // Sorts a copy by id text so that the fingerprint input does not depend on the order in which
    // the caller listed the meetings. Prior meetings do not take part.
    MeetingList byId = current;
    std::stable_sort(byId.begin(), byId.end(),
                     [](const auto& a, const auto& b) { return uuidText(a->id()) < uuidText(b->id()); });
    report.recentMeetingFingerprint = meetingUpdateFingerprint(byId);
    return report;
}

// Builds readable text, not a hash: a topic Budget with 3 mentions now and 1 before becomes
// "Budget:3:1" in the "t:" piece. Scope and window are not in the text, so compare only
// fingerprints of reports that share both.
QString reportFingerprint(const TrendReport& report)
{
    QStringList topics, entities;
    for (const TopicTrend& row : report.topicTrends)
        topics << row.topic + u':' + QString::number(row.currentMentions) + u':' + QString::number(row.priorMentions);
    for (const EntityTrend& row : report.entityTrends)
        entities << row.name + u':' + QString::number(row.currentMentions) + u':' + QString::number(row.priorMentions);
    auto bucket = [](const SentimentBucket& b) {
        return QStringLiteral("%1:%2:%3:%4").arg(b.positive).arg(b.negative).arg(b.neutral).arg(b.unannotated);
    };
    const QStringList pieces{
        QStringLiteral("m:%1:%2").arg(report.currentMeetings).arg(report.priorMeetings),
        QStringLiteral("t:") + topics.join(u','),
        QStringLiteral("e:") + entities.join(u','),
        QStringLiteral("s:") + bucket(report.sentimentTrajectory.currentBucket) + u':' +
            bucket(report.sentimentTrajectory.priorBucket),
        QStringLiteral("dv:%1:%2").arg(report.decisionVelocity.currentDecisions).arg(report.decisionVelocity.priorDecisions),
        QStringLiteral("tc:%1:%2").arg(report.taskCompletion.currentTotal).arg(report.taskCompletion.currentCompleted),
        QStringLiteral("rmf:") + report.recentMeetingFingerprint,
    };
    return pieces.join(u'|');
}

// A project appears as the first eight characters of its id, which is a short label and not a
// unique key.
QString scopeDescription(const TrendScope& scope)
{
    switch (scope.kind()) {
    case TrendScope::Kind::project:
        return QStringLiteral("project ") + uuidText(scope.projectId()).left(8);
    case TrendScope::Kind::client:
        return QStringLiteral("client ") + scope.clientName();
    case TrendScope::Kind::global:
        break;
    }
    return QStringLiteral("your entire workspace");
}

// The arguments come as positive, negative, neutral, but the text prints neutral before negative:
// (3, 1, 2) gives "3 positive · 2 neutral · 1 negative".
QString sentimentDescription(qint64 positive, qint64 negative, qint64 neutral)
{
    if (positive + negative + neutral == 0)
        return QStringLiteral("no sentiment annotations");
    return QStringLiteral("%1 positive · %2 neutral · %3 negative").arg(positive).arg(neutral).arg(negative);
}

QString factsMarkdown(const TrendReport& report)
{
    const int days = dayCount(report.window);
    QStringList lines;
    lines << QStringLiteral("Window: last %1 days vs the prior %1 days").arg(days);
    lines << QStringLiteral("Scope: ") + scopeDescription(report.scope);
    lines << QStringLiteral("Meetings (current / prior): %1 / %2").arg(report.currentMeetings).arg(report.priorMeetings);
    lines << QString();
    if (!report.topicTrends.isEmpty()) {
        lines << QStringLiteral("## Topic frequency");
        for (const TopicTrend& row : report.topicTrends) {
            // Rows can come from prior mentions alone, so the current window may hold no meetings;
            // the test avoids dividing by zero.
            const QString share = report.currentMeetings == 0
                                      ? QString()
                                      : percentText(double(row.currentMentions) / double(report.currentMeetings)) +
                                            QStringLiteral("% of meetings");
            const qint64 d = row.currentMentions - row.priorMentions;
            const QString change = d == 0 ? QStringLiteral("no change")
                                          : (d > 0 ? QStringLiteral("+") : QString()) + QString::number(d) +
                                                QStringLiteral(" vs prior");
            // arg() runs on the literal pieces before the topic is joined on, so a title
            // containing "%1" is left as it is. Budget in 4 of 9 meetings, after 1 before, reads
            // "4 of 9 meetings (44% of meetings), +3 vs prior (was 1)".
            lines << QStringLiteral("- ") + row.topic + QStringLiteral(": %1 of %2 meetings (").arg(row.currentMentions).arg(report.currentMeetings) +
                         share + QStringLiteral("), ") + change + QStringLiteral(" (was %1)").arg(row.priorMentions);
        }
        lines << QString();
    }
    if (!report.entityTrends.isEmpty()) {
        lines << QStringLiteral("## Client mentions");
        for (const EntityTrend& row : report.entityTrends)
            lines << QStringLiteral("- ") + row.name +
                         QStringLiteral(": %1 meetings (was %2, Δ ").arg(row.currentMentions).arg(row.priorMentions) +
                         entityChange(row.currentMentions - row.priorMentions) + u')';
        lines << QString();
    }
    const SentimentTrajectory& sentiment = report.sentimentTrajectory;
    // Annotations in either window open the section. With prior ones alone, the current line reads
    // "no sentiment annotations".
    if (sentiment.currentBucket.annotated() > 0 || sentiment.priorBucket.annotated() >= 1) {
        lines << QStringLiteral("## Sentiment");
        const SentimentBucket& now = sentiment.currentBucket;
        lines << QStringLiteral("- Current window: ") + sentimentDescription(now.positive, now.negative, now.neutral);
        const SentimentBucket& before = sentiment.priorBucket;
        if (before.annotated() >= 1)
            lines << QStringLiteral("- Prior window: ") + sentimentDescription(before.positive, before.negative, before.neutral);
        for (const ClientSentimentArc& arc : sentiment.perClient) {
            const QString recent = arc.recentSentiments.join(QStringLiteral(" → "));
            lines << QStringLiteral("- ") + arc.client + QStringLiteral(": ") +
                         (recent.isEmpty() ? QStringLiteral("no recent annotations") : recent) + QStringLiteral(", ") +
                         percentText(arc.score) + QStringLiteral("% positive now vs ") + percentText(arc.priorScore) +
                         QStringLiteral("% prior");
        }
        lines << QString();
    }
    const DecisionVelocity& velocity = report.decisionVelocity;
    if (velocity.currentDecisions > 0 || velocity.priorDecisions >= 1) {
        lines << QStringLiteral("## Decision velocity");
        lines << QStringLiteral("- Decisions this window: %1 (prior: %2)").arg(velocity.currentDecisions).arg(velocity.priorDecisions);
        lines << QStringLiteral("- Meetings producing decisions: %1 (prior: %2)")
                     .arg(velocity.currentMeetingsWithDecisions)
                     .arg(velocity.priorMeetingsWithDecisions);
        lines << QString();
    }
    const TaskCompletion& tasks = report.taskCompletion;
    // Prior tasks alone do not open this section. Once it is open the prior line is written too,
    // even as 0/0, so wholePercent has to accept a total of zero.
    if (tasks.currentTotal >= 1) {
        lines << QStringLiteral("## Task completion");
        lines << QStringLiteral("- This window: %1/%2 closed (%3%)")
                     .arg(tasks.currentCompleted)
                     .arg(tasks.currentTotal)
                     .arg(wholePercent(tasks.currentCompleted, tasks.currentTotal));
        lines << QStringLiteral("- Prior window: %1/%2 closed (%3%)")
                     .arg(tasks.priorCompleted)
                     .arg(tasks.priorTotal)
                     .arg(wholePercent(tasks.priorCompleted, tasks.priorTotal));
    }
    return lines.join(u'\n');
}

// Gives at most five bullets: one rising topic, one falling topic, two clients and one drop in
// sentiment. It never returns an empty text, because a fixed sentence stands in when nothing
// qualifies.
QString headlineBullets(const TrendReport& report)
{
    QStringList headlines;
    // Rows are ordered by size of change, so the first one that rose is also the one that rose
    // most. The loop for falling topics relies on the same order.
    for (const TopicTrend& row : report.topicTrends) {
        const qint64 d = row.currentMentions - row.priorMentions;
        if (d >= 1) {
            headlines << QStringLiteral("Hottest topic: _") + row.topic +
                             QStringLiteral("_ — %1 of %2 meetings (Δ +%3 vs prior).").arg(row.currentMentions).arg(report.currentMeetings).arg(d);
            break;
        }
    }
    for (const TopicTrend& row : report.topicTrends) {
        if (row.currentMentions < row.priorMentions) {
            headlines << QStringLiteral("Cooling: _") + row.topic +
                             QStringLiteral("_ — down %1 vs the prior window.").arg(row.priorMentions - row.currentMentions);
            break;
        }
    }
    for (const EntityTrend& row : report.entityTrends.mid(0, 2)) {
        headlines << u'_' + row.name + QStringLiteral("_: %1 meeting").arg(row.currentMentions) +
                         (row.currentMentions == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" (Δ ") +
                         entityChange(row.currentMentions - row.priorMentions) + QStringLiteral(").");
    }
    for (const ClientSentimentArc& arc : report.sentimentTrajectory.perClient) {
        // The share must fall by more than ten points: 0.75 to 0.5 is reported, 0.8 to 0.75 is
        // not. A client with no prior annotations has a prior share of 0 and cannot qualify. The
        // first match in ranking order wins, which need not be the steepest drop.
        if (arc.score < arc.priorScore - 0.1) {
            headlines << QStringLiteral("Sentiment around _") + arc.client + QStringLiteral("_ has dropped — ") +
                             percentText(arc.score) + QStringLiteral("% positive recently vs ") +
                             percentText(arc.priorScore) + QStringLiteral("% prior.");
            break;
        }
    }
    if (headlines.isEmpty())
        headlines << QStringLiteral("Meeting cadence is steady; no dominant topic shift this window.");
    QStringList lines;
    for (const QString& text : headlines)
        lines << QStringLiteral("- ") + text;
    return lines.join(u'\n');
}

}  // namespace tanvo::trends
