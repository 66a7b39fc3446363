/*
 * Turns one week's DeltaSnapshot into the texts, icons and tints of the digest card, and supplies
 * the fixed prompt for its written narrative. The subtitle, the tiles and the feed each read the
 * snapshot on their own, so they can be built in any order. Tiles count whole lists, while the
 * feed quotes a few entries from each, so a tile may show a larger number than the feed has lines.
 * The small helpers number and severityName keep counts and risk levels in one form.
 */
#include "views/compose/DeltaDigestCardText.h"

#include "models/VectorDocument.h"
#include "platform/DateFormat.h"

#include <cstdlib>

namespace tanvo::DeltaDigestCardText {

namespace {

// Limit for each repeating section of the feed. With one broken commitment and five sections of at
// most two lines, the feed holds up to 11 items.
constexpr int feedTake = 2;

QString number(qint64 value)
{
    // QString::number ignores the locale and groups no digits: 1234 becomes "1234", not "1,234".
    return QString::number(value);
}

}  // namespace

QString headerSubtitle(const DeltaSnapshot* snapshot)
{
    // The null test must come first, since the calls below dereference the pointer. The two texts
    // differ in their last character alone: an ellipsis while waiting, a full stop when the result
    // is empty.
    if (!snapshot)
        return QStringLiteral("Comparing the past 7 days to the prior week…");
    if (snapshot->isEmpty())
        return QStringLiteral("Comparing the past 7 days to the prior week.");
    const qint64 count = snapshot->changeCount();
    // The plural "s" is dropped for exactly one: 1 gives "1 change this week vs. last.", 4 gives
    // "4 changes this week vs. last."
    return number(count) + QStringLiteral(" change") + (count == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" this week vs. last.");
}

QList<StatTile> statTiles(const DeltaSnapshot& snapshot)
{
    // The braces fill StatTile by position: value, label, color, icon. FeedItem starts with its
    // icon instead, and as all these fields are strings, the compiler would not notice a swapped
    // pair.
    return {
        {number(snapshot.activity.meetingsThisWeek), QStringLiteral("Meetings"), QStringLiteral("8B5CF6"), QStringLiteral("calendar")},
        {number(snapshot.newCommitments.size()), QStringLiteral("New commitments"), QStringLiteral("06B6D4"),
         QStringLiteral("hand.raised.fill")},
        {number(snapshot.brokenCommitments.size()), QStringLiteral("Broken"), QStringLiteral("EF4444"),
         QStringLiteral("xmark.octagon.fill")},
        {number(snapshot.projectChanges.newRisks.size()), QStringLiteral("Project risks"), QStringLiteral("F59E0B"),
         QStringLiteral("exclamationmark.triangle.fill")},
    };
}

QString severityName(const QString& severityRaw)
{
    for (const char* known : {"low", "medium", "high", "critical"}) {
        // The comparison respects letter case, so "High" falls through to "medium", as does an
        // empty text.
        if (severityRaw == QLatin1String(known))
            return severityRaw;
    }
    return QStringLiteral("medium");
}

QList<FeedItem> feedItems(const DeltaSnapshot& snapshot, const QString& locale)
{
    QList<FeedItem> items;
    if (!snapshot.brokenCommitments.isEmpty()) {
        // first() requires a non-empty list, which the test above ensures. Further broken
        // commitments show up in the tile's count but get no feed line.
        const CommitmentRef& broken = snapshot.brokenCommitments.first();
        QString text = QStringLiteral("Broken: ") + broken.text;
        // The dash belongs to the name and is added with it, so a commitment without a person does
        // not end in a dangling separator.
        if (!broken.fromPerson.isEmpty())
            text += QStringLiteral(" — ") + broken.fromPerson;
        items.append({QStringLiteral("xmark.octagon.fill"), QStringLiteral("EF4444"), text});
    }
    // mid(0, feedTake) returns what there is when the list is shorter, so neither an empty list
    // nor a single entry needs its own test. The loops below rely on the same behaviour.
    for (const ProjectRisk& risk : snapshot.projectChanges.newRisks.mid(0, feedTake))
        items.append({QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("F59E0B"),
                      QStringLiteral("New risk (") + severityName(risk.severityRaw) + QStringLiteral("): ") + risk.title});
    for (const RescheduledMeeting& meeting : snapshot.rescheduled.mid(0, feedTake))
        items.append({QStringLiteral("clock.arrow.2.circlepath"), QStringLiteral("EC4899"),
                      QStringLiteral("Rescheduled: ") + meeting.title + QStringLiteral(" — now ")
                          + DateFormat::abbreviatedDate(meeting.newStart, locale)});
    for (const CommitmentRef& commitment : snapshot.newCommitments.mid(0, feedTake)) {
        QString text = QStringLiteral("Promised");
        // With a recipient the line reads "Promised → Ana: send the plan", without one "Promised:
        // send the plan".
        if (!commitment.toPerson.isEmpty())
            text += QStringLiteral(" → ") + commitment.toPerson;
        items.append({QStringLiteral("hand.raised.fill"), QStringLiteral("06B6D4"), text + QStringLiteral(": ") + commitment.text});
    }
    for (const SeriesDelta& series : snapshot.seriesDeltas.mid(0, feedTake)) {
        // Collects just the non-zero counts: 2 resolved, 0 still open and 1 new give "Title — 2
        // closed, 1 new". With no counts at all the title stands alone, without the dash.
        QStringList parts;
        if (!series.resolved.isEmpty())
            parts.append(number(series.resolved.size()) + QStringLiteral(" closed"));
        if (!series.stillOpen.isEmpty())
            parts.append(number(series.stillOpen.size()) + QStringLiteral(" still open"));
        if (!series.newItems.isEmpty())
            parts.append(number(series.newItems.size()) + QStringLiteral(" new"));
        items.append({QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("8B5CF6"),
                      parts.isEmpty() ? series.title : series.title + QStringLiteral(" — ") + parts.join(QStringLiteral(", "))});
    }
    for (const ProjectDecision& decision : snapshot.projectChanges.newDecisions.mid(0, feedTake))
        items.append({QStringLiteral("checkmark.seal.fill"), QStringLiteral("0EA5E9"), QStringLiteral("Decision logged: ") + decision.summary});
    // A fallback that must stay after every other section, since it tests whether they added
    // anything. activity.meetings is a signed difference, unlike the meetingsThisWeek count in the
    // tile, and zero adds no line.
    if (items.isEmpty() && snapshot.activity.meetings != 0) {
        // The sign is expressed by "more" or "fewer", so the number itself is shown without it: -3
        // reads "3 fewer meetings than last week."
        const qint64 change = std::llabs(snapshot.activity.meetings);
        items.append({QStringLiteral("calendar"), QStringLiteral("8B5CF6"),
                      number(change) + (snapshot.activity.meetings > 0 ? QStringLiteral(" more") : QStringLiteral(" fewer"))
                          + QStringLiteral(" meeting") + (change == 1 ? QString() : QStringLiteral("s"))
                          + QStringLiteral(" than last week.")});
    }
    return items;
}

// The difference is signed, so its absolute value also covers a generation time slightly ahead of
// now: 999 ms in either direction reads "now", 1000 ms gets the relative text.
QString generatedText(const QDateTime& generatedAt, const QDateTime& now)
{
    // Within a second either way the platform's named form: "now".
    if (std::llabs(generatedAt.msecsTo(now)) < 1000)
        return QStringLiteral("Generated now");
    return QStringLiteral("Generated ") + relativeDateTimeText(generatedAt, now);
}

QString systemPrompt()
{
    // Adjacent literals join into one string without any separator, so each piece needs its own
    // trailing space or \n. A doubled backslash reaches the model as a single one. The text has no
    // placeholders; the snapshot has to be supplied separately.
    return QStringLiteral(
        "You are Tanvo's change-tracker. The user hands you a structured snapshot of what shifted in their workspace "
        "over the past 7 days versus the prior 7 days. Turn it into a richly written delta narrative — not a bullet "
        "dump, not a status report.\n"
        "\n"
        "## Required output shape\n"
        "Two to three short paragraphs of 2–4 sentences each, followed by one or two bullet lists of the most "
        "consequential specifics. It should read like a thoughtful Monday-morning note from a chief of staff.\n"
        "\n"
        "Suggested arc:\n"
        "1. **Lead paragraph (the headline):** the single most important shift of the week — a broken commitment, a "
        "new high-severity risk, a rescheduled flagship meeting, or, when it is only volume, the change of the meeting "
        "or decision count. Name the meeting, project or person and make clear why it matters.\n"
        "2. **Body paragraph (the supporting context):** how the rest of the week's activity reinforces or complicates "
        "the headline. Tie commitments to projects, decisions to upcoming work and series movements to ongoing "
        "threads. Interpret moved counts instead of reciting them.\n"
        "3. **Optional closing paragraph (what to watch):** only when the data supports it — the highest-leverage "
        "thing to watch next week, such as a critical open risk, a chronic broken commitment or a series still "
        "chasing the same unblock.\n"
        "4. **Bullet list \"Key changes this week\":** 3–6 specific, self-contained bullets in the exact shape "
        "`- **Tag:** detail`, drawn from new and broken commitments, new risks, new decisions, completed milestones, "
        "rescheduled meetings and series movements.\n"
        "5. **Optional second bullet list \"Watch next week\":** only when there are concrete open items worth "
        "flagging.\n"
        "\n"
        "## Style rules\n"
        "- Plain Markdown only. Never use LaTeX, dollar signs, backslash commands or math notation: write `down 3`, "
        "not `$\\Delta +80$`; write `40% drop`, not `\\(40\\%\\)`.\n"
        "- Italics for meeting titles, project names and person names; bold for the most consequential phrase of "
        "each paragraph and for the bullet tags.\n"
        "- No headings: the card has its own title. Paragraphs and bullet lists only.\n"
        "- No preamble such as \"Here is\": start directly with the lead sentence.\n"
        "- Never use the words \"summary\", \"digest\", \"report\" or \"overview\": this is a delta narrative.\n"
        "- Do not invent items for an empty section of the snapshot.\n"
        "- When nothing material changed, write exactly one short paragraph in italics saying that it was a quiet "
        "week with no major shifts across the user's meetings, commitments or projects since last Monday.\n"
        "\n"
        "Roughly 180–320 words in total when the data is rich, fewer when activity is sparse; never pad.");
}

}  // namespace tanvo::DeltaDigestCardText
