/*
 * Derives the card's texts and lists from the arguments of each call and keeps no state between
 * calls. Names run from `attendeeNames` through `promisePeople`, which lower-cases them, into
 * `isRelevantCommitment`, which lower-cases the other side, so letter case never decides a match.
 * `relevantCommitments` joins these steps and puts the names given to speakers in place of labels
 * before it compares.
 */
#include "views/today/UpcomingPrep.h"

#include "models/Commitment.h"
#include "models/Meeting.h"
#include "models/PersonText.h"
#include "models/VectorDocument.h"
#include "platform/DateFormat.h"
#include "platform/Text.h"
#include "views/today/TodayCards.h"
#include "views/today/TodayDashboard.h"

#include <QRegularExpression>
#include <QSet>

#include <cstdlib>

namespace tanvo::today {

QStringList attendeeNames(const CalendarEvent& event)
{
    QStringList names;
    if (!event.attendees)
        return names;
    for (const CalendarParticipant& attendee : *event.attendees) {
        if (!attendee.name)
            continue;
        const QString name = Text::trimmed(*attendee.name);
        // Equal names stay in the list twice, so its size counts named attendees, not different
        // names; `weekDays` relies on that for its attendee count.
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

std::optional<qint64> minutesUntilStart(const CalendarEvent& event, const QDateTime& now)
{
    if (!event.startDate)
        return std::nullopt;
    const qint64 milliseconds = now.msecsTo(*event.startDate);
    // `msecsTo` gives 0 when either date-time is invalid, so an invalid start ends here too.
    if (milliseconds <= 0)
        return std::nullopt;
    // The division drops the begun minute: 150,000 ms gives 2. For 30,000 ms it gives 0, which the
    // lower bound lifts to 1, so an event still ahead never shows 0 minutes.
    return std::max<qint64>(1, milliseconds / 60000);
}

QSet<QString> promisePeople(const QStringList& names)
{
    QSet<QString> people;
    for (const QString& name : names)
        people.insert(Text::lowercased(name));
    return people;
}

bool isRelevantCommitment(const QString& statusRaw, const QString& fromPerson, const QString& toPerson, const QSet<QString>& people)
{
    // A raw status that cannot be read counts as pending, so such a commitment is still shown
    // instead of silently dropping out.
    if (commitmentStatusFromRaw(statusRaw).value_or(CommitmentStatus::pending) != CommitmentStatus::pending)
        return false;
    // `people` must already be lower-cased, as `promisePeople` returns it; a capital letter in the
    // set would never match.
    return people.contains(Text::lowercased(fromPerson)) || people.contains(Text::lowercased(toPerson));
}

QList<std::shared_ptr<Commitment>> relevantCommitments(const QList<std::shared_ptr<Commitment>>& commitments,
                                                       const QStringList& names, const SpeakerNames& speakerNames)
{
    QList<std::shared_ptr<Commitment>> kept;
    const QSet<QString> people = promisePeople(names);
    // With nobody to look for, no commitment could match, so the walk is spared.
    if (people.isEmpty())
        return kept;
    for (const auto& commitment : commitments) {
        // The meeting goes along with each name because a speaker label stands for a person only
        // within its own meeting.
        const std::optional<QUuid> meetingId = commitment->meetingId();
        if (!isRelevantCommitment(commitment->statusRaw(), speakerNames.person(meetingId, commitment->fromPerson()),
                                  speakerNames.person(meetingId, commitment->toPerson()), people))
            continue;
        kept.append(commitment);
        // Checked right after adding, so the walk ends at the fourth match and later commitments
        // are not looked at.
        if (kept.size() == promiseLimit)
            break;
    }
    return kept;
}

QString prepTimeRangeText(const CalendarEvent& event)
{
    // Each side falls back to a dash on its own, so an event without an end still shows when it
    // starts.
    QString text = (event.startDate ? clockText(*event.startDate) : QStringLiteral("—")) + QStringLiteral(" – ")
                   + (event.endDate ? clockText(*event.endDate) : QStringLiteral("—"));
    if (event.location && !event.location->isEmpty())
        text += QStringLiteral(" · ") + *event.location;
    return text;
}

QString chipInitials(const QString& name)
{
    return PersonText::initials(name, QString());
}

std::pair<QString, QString> avatarColors(const QString& name)
{
    // One index serves both colours, which keeps the pair matched and gives a name the same pair
    // on each call.
    const qint64 index = PersonText::avatarColorIndex(name);
    return {PersonText::avatarColorHex(index), PersonText::avatarShadeHex(index)};
}

QString recentMeetingSubtitle(const Meeting& meeting)
{
    const QString date = DateFormat::abbreviatedDate(meetingDate(meeting));
    // `\R` matches every kind of line break, "\r\n" as one. Only the text before the first break
    // counts, so a summary that opens with a break gives the date alone.
    const QString firstLine = Text::trimmed(meeting.summary().split(QRegularExpression(QStringLiteral("\\R"))).value(0));
    if (firstLine.isEmpty())
        return date;
    // Cut and count both go by graphemes, so a letter with its accents or a joined emoji is not
    // split. A line of exactly 80 stays whole without "…"; one of 81 shows 80 and "…".
    return date + QStringLiteral(" · ") + Text::graphemePrefix(firstLine, summaryLineLimit)
           + (Text::graphemeCount(firstLine) > summaryLineLimit ? QStringLiteral("…") : QString());
}

QString relativeDueText(const QDateTime& due, const QDateTime& now)
{
    return relativeDateTimeText(due, now, RelativeDateTimeStyle{RelativeDateTimeStyle::Units::abbreviated,
                                                                RelativeDateTimeStyle::Presentation::numeric});
}

}  // namespace tanvo::today
