#pragma once

// What a meeting row shows, computed from the meeting and the recording state: the relative date
// and duration texts, the participants' initials and avatar colours, the content badges, the
// shown tags, the status accent and the live (recording or processing) state.

#include "views/meetings/MeetingListDerivation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tanvo::MeetingRowPresentation {

// One content badge.
struct Badge {
    QString icon;
    QString label;
    QString tintHex;
    bool operator==(const Badge&) const = default;
};

enum class LiveState { none, recording, processing };

// Recording wins over processing; an absent active meeting matches no meeting.
LiveState liveState(bool isCapturing, bool isFinalizingTranscription, const std::optional<QUuid>& activeMeetingID,
                    const QUuid& meetingID);
// The status accent: red while recording, "5856D6" while processing, else by the status text.
// Returned as 6 hex digits, or "systemRed" for the platform's red.
QString rowAccentHex(const QString& statusRaw, LiveState live);

// "just now" / "in seconds" within a minute, the time alone today, "Yesterday, " or "Tomorrow, "
// and the time, the weekday and time within seven days, the month, day and time in this year,
// else the month, day and year. `locale` is a BCP 47 name (empty: the default locale).
QString relativeDateText(const QDateTime& date, const QDateTime& now, const ListCalendar& calendar,
                         const QString& locale = {});
// "45s", "12m", "1h 5m" (whole seconds, truncated); "" for a duration that is not a finite number.
QString durationText(double seconds);

// Up to two initials from the name's space-separated words, upper-cased; "" without words.
QString initials(const QString& name);
// One of eight avatar colours, fixed for a name while the process runs.
QString avatarColorHex(const QString& name);
// The participants without empty entries, in order.
QStringList visibleParticipants(const QString& participantsString);
// The first two tags when there are three or more, else all (empty entries kept).
QStringList shownTags(const QString& tagsString);
// Transcript, Summary and the task count, each only when the meeting has it.
QList<Badge> badges(bool hasTranscript, bool hasSummary, qsizetype actionItemCount);
// The number of action items stored in the list's JSON text (0 when it cannot be read).
qsizetype actionItemCount(const QString& actionItemsJSON);

}  // namespace tanvo::MeetingRowPresentation
