/*
 * Turns the plain values of a meeting into the short texts, hex colours and badges that stand for
 * it in a row. The functions keep no state: the current time, calendar and locale come in as
 * arguments. What `liveState` returns is the form `rowAccentHex` takes, and a count from
 * `actionItemCount` fits `badges`. Stored text that names no status or holds no readable list
 * falls back to a default instead of failing.
 */
#include "views/meetings/MeetingRowPresentation.h"

#include "models/ActionItemListScan.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "models/PersonText.h"
#include "platform/DateFormat.h"
#include "platform/Text.h"

#include <QHash>

#include <array>
#include <cmath>

namespace tanvo::MeetingRowPresentation {

namespace {


}  // namespace

LiveState liveState(bool isCapturing, bool isFinalizingTranscription, const std::optional<QUuid>& activeMeetingID,
                    const QUuid& meetingID)
{
    // The flags describe the capture as a whole, so they count only for the active meeting; every
    // other row gets `none`.
    if (!activeMeetingID || *activeMeetingID != meetingID)
        return LiveState::none;
    // Recording is tested first: with both flags set, the row shows recording, not processing.
    if (isCapturing)
        return LiveState::recording;
    if (isFinalizingTranscription)
        return LiveState::processing;
    return LiveState::none;
}

QString rowAccentHex(const QString& statusRaw, LiveState live)
{
    if (live == LiveState::recording)
        return QStringLiteral("FF3B30");
    if (live == LiveState::processing)
        return QStringLiteral("5856D6");
    // A live state has already overridden the status here. Text that names no status takes the
    // scheduled colour.
    switch (meetingStatusFromRaw(statusRaw).value_or(MeetingStatus::scheduled)) {
    case MeetingStatus::scheduled: return QStringLiteral("0EA5E9");
    case MeetingStatus::inProgress: return QStringLiteral("F59E0B");
    case MeetingStatus::completed: return QStringLiteral("10B981");
    case MeetingStatus::cancelled: return QStringLiteral("EF4444");
    }
    return QStringLiteral("0EA5E9");
}

QString relativeDateText(const QDateTime& date, const QDateTime& now, const ListCalendar& calendar, const QString& locale)
{
    // Positive when `date` lies ahead of `now`, negative when it has passed.
    const double seconds = double(now.msecsTo(date)) / 1000.0;
    // Must come before the day tests: 30 seconds ago across midnight reads "just now", not
    // "Yesterday". A difference of exactly 0 gives "in seconds".
    if (std::abs(seconds) < 60)
        return seconds < 0 ? QStringLiteral("just now") : QStringLiteral("in seconds");
    const QDate day = calendar.dayOf(date);
    const QDate today = calendar.dayOf(now);
    const auto time = [&] { return DateFormat::shortTime(date, locale); };
    if (day == today)
        return time();
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday, ") + time();
    if (day == today.addDays(1))
        return QStringLiteral("Tomorrow, ") + time();
    // Elapsed time, not calendar days, and in both directions: three days ago and three days ahead
    // both show a weekday. Exactly 604800 seconds falls through to the month forms.
    if (std::abs(seconds) < 604800)
        return DateFormat::withPattern(date, QStringLiteral("EEE"), locale) + QStringLiteral(", ") + time();
    if (day.year() == today.year())
        return DateFormat::withPattern(date, QStringLiteral("MMM d"), locale) + QStringLiteral(", ") + time();
    return DateFormat::withPattern(date, QStringLiteral("MMM d, yyyy"), locale);
}

QString durationText(double seconds)
{
    if (!std::isfinite(seconds))
        return {};
    // Fractions are cut, never rounded up: 59.9 gives "59s", 3599 gives "59m", and 3725 gives "1h
    // 2m".
    const auto total = qint64(std::trunc(seconds));
    if (total < 60)
        return QString::number(total) + u's';
    if (total < 3600)
        return QString::number(total / 60) + u'm';
    return QString::number(total / 3600) + QStringLiteral("h ") + QString::number((total % 3600) / 60) + u'm';
}

QString initials(const QString& name)
{
    QString letters;
    int taken = 0;
    for (QStringView word : QStringView(name).split(u' ', Qt::SkipEmptyParts)) {
        // Stops at the third word: "Ana Maria Silva" gives "AM". A blank name has no words and
        // gives an empty text.
        if (taken++ == 2)
            break;
        letters += Text::graphemePrefix(word, 1);
    }
    return Text::upperCased(letters);
}

QString avatarColorHex(const QString& name)
{
    return PersonText::avatarColorHex(PersonText::avatarColorIndex(name));
}

QStringList visibleParticipants(const QString& participantsString)
{
    QStringList visible;
    for (const QString& participant : Meeting::splitCommaList(participantsString)) {
        if (!participant.isEmpty())
            visible.append(participant);
    }
    return visible;
}

QStringList shownTags(const QString& tagsString)
{
    const QStringList tags = Meeting::splitCommaList(tagsString);
    // Three tags or more are cut to the first two.
    return tags.size() >= 3 ? tags.mid(0, 2) : tags;
}

QList<Badge> badges(bool hasTranscript, bool hasSummary, qsizetype actionItemCount)
{
    QList<Badge> list;
    if (hasTranscript)
        list.append({QStringLiteral("text.alignleft"), QStringLiteral("Transcript"), QStringLiteral("0EA5E9")});
    if (hasSummary)
        list.append({QStringLiteral("sparkles"), QStringLiteral("Summary"), QStringLiteral("8B5CF6")});
    if (actionItemCount >= 1)
        list.append({QStringLiteral("checklist"),
                     actionItemCount == 1 ? QStringLiteral("1 task") : QString::number(actionItemCount) + QStringLiteral(" tasks"),
                     QStringLiteral("F59E0B")});
    return list;
}

qsizetype actionItemCount(const QString& actionItemsJSON)
{
    // A list the scan cannot read also counts as 0, which leaves the row without a task badge.
    if (actionItemsJSON.isEmpty())
        return 0;
    // Counted by a scan that accepts the lists the decoder accepts: making every item of tens of
    // thousands of meetings was most of the list's first read.
    return actionItemListScan().count(actionItemsJSON).value_or(0);
}

}  // namespace tanvo::MeetingRowPresentation
