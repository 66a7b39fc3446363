#pragma once

// What the preparation card of the next calendar event shows: the invited people, the minutes
// to the start, the open promises that involve those people, the time line, the chips' initials
// and colours, and the line under a related meeting. Pure functions.

#include "integrations/CalendarStore.h"
#include "models/SpeakerNames.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace tanvo {

class Commitment;
class Meeting;

namespace today {

inline constexpr int attendeeChipLimit = 8;
inline constexpr int promiseLimit = 4;
inline constexpr int relatedMeetingLimit = 5;
inline constexpr int relatedMeetingRows = 3;
inline constexpr int summaryLineLimit = 80;

// The attendees' names in calendar order, trimmed, without the nameless and the blank ones.
QStringList attendeeNames(const CalendarEvent& event);
// Whole minutes to the start (at least 1) while it lies ahead; none from the start on.
std::optional<qint64> minutesUntilStart(const CalendarEvent& event, const QDateTime& now);
// The people `relevantCommitments` looks for: the names lower-cased.
QSet<QString> promisePeople(const QStringList& names);
// Whether a commitment of this status, promiser and receiver is open and involves the people.
bool isRelevantCommitment(const QString& statusRaw, const QString& fromPerson, const QString& toPerson, const QSet<QString>& people);
// The first four open commitments (pending or of an unknown status), in the given order, whose
// promiser, else receiver, lower-cased, is one of the names lower-cased; a promiser or receiver
// that is a speaker label of the commitment's meeting counts by the name the user gave it.
QList<std::shared_ptr<Commitment>> relevantCommitments(const QList<std::shared_ptr<Commitment>>& commitments,
                                                       const QStringList& names, const SpeakerNames& speakerNames);
// "9:00 AM – 9:30 AM", then " · " and the location when it has one.
QString prepTimeRangeText(const CalendarEvent& event);
// Up to two initials of the name's words, or "?".
QString chipInitials(const QString& name);
// The gradient of a person's avatar: one of six colour pairs, chosen by the name.
std::pair<QString, QString> avatarColors(const QString& name);
// The abbreviated date of the meeting, then " · " and the first line of its summary (cut to 80
// characters, "…" when longer) when there is one.
QString recentMeetingSubtitle(const Meeting& meeting);
// A due date relative to now with short units ("in 2 days", "3 days ago").
QString relativeDueText(const QDateTime& due, const QDateTime& now);

}  // namespace today
}  // namespace tanvo
