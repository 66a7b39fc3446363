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
    if (milliseconds <= 0)
        return std::nullopt;
    return std::max<qint64>(1, milliseconds / 60000);
}

QList<std::shared_ptr<Commitment>> relevantCommitments(const QList<std::shared_ptr<Commitment>>& commitments,
                                                       const QStringList& names)
{
    QList<std::shared_ptr<Commitment>> kept;
    QSet<QString> people;
    for (const QString& name : names)
        people.insert(Text::lowercased(name));
    if (people.isEmpty())
        return kept;
    for (const auto& commitment : commitments) {
        if (commitment->status() != CommitmentStatus::pending)
            continue;
        if (!people.contains(Text::lowercased(commitment->fromPerson())) && !people.contains(Text::lowercased(commitment->toPerson())))
            continue;
        kept.append(commitment);
        if (kept.size() == promiseLimit)
            break;
    }
    return kept;
}

QString prepTimeRangeText(const CalendarEvent& event)
{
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
    static const std::pair<const char*, const char*> palette[] = {
        {"8B5CF6", "6366F1"}, {"06B6D4", "0EA5E9"}, {"10B981", "059669"},
        {"F59E0B", "D97706"}, {"EC4899", "DB2777"}, {"EF4444", "DC2626"},
    };
    const auto& pair = palette[qHash(name) % std::size(palette)];
    return {QString::fromLatin1(pair.first), QString::fromLatin1(pair.second)};
}

QString recentMeetingSubtitle(const Meeting& meeting)
{
    const QString date = DateFormat::abbreviatedDate(meetingDate(meeting));
    const QString firstLine = Text::trimmed(meeting.summary().split(QRegularExpression(QStringLiteral("\\R"))).value(0));
    if (firstLine.isEmpty())
        return date;
    return date + QStringLiteral(" · ") + Text::graphemePrefix(firstLine, summaryLineLimit)
           + (Text::graphemeCount(firstLine) > summaryLineLimit ? QStringLiteral("…") : QString());
}

QString relativeDueText(const QDateTime& due, const QDateTime& now)
{
    return relativeDateTimeText(due, now, RelativeDateTimeStyle{RelativeDateTimeStyle::Units::abbreviated,
                                                                RelativeDateTimeStyle::Presentation::numeric});
}

}  // namespace tanvo::today
