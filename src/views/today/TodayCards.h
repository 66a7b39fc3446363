#pragma once

// What the Today view's row cards show, already computed: the time range and state colour of
// an upcoming event, the status and health of a project, the date and open count of a meeting,
// and the due badge of an action item. Colours are 6-digit hex text; an empty colour means the
// secondary label colour. Times are shown in the local time zone and the current locale.

#include "integrations/CalendarStore.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace tanvo {

class Meeting;

namespace today {

// "9:00 AM – 9:30 AM"; the start alone without an end; "—" for a missing start.
QString eventTimeText(const CalendarEvent& event);
// "EF4444" while under way, "F59E0B" when it starts within the hour (or started before),
// otherwise "0EA5E9".
QString eventBarColor(const CalendarEvent& event, const QDateTime& now);

struct ColoredText {
    QString text;
    QString colorHex;
    bool operator==(const ColoredText&) const = default;
};
// The health dot: "On Track" / "At Risk" / "Off Track" / "Not Set"; unknown text reads on track.
ColoredText projectHealthLabel(const QString& healthRaw);
// "Planning", "Active", "On Hold", "Completed", "Archived", "Cancelled"; unknown text reads active.
ColoredText projectStatusLabel(const QString& statusRaw);

// The meeting's start (else creation) time when it lies today ("9:30 AM"), else its month and
// day ("Mar 5").
QString meetingCardDateText(const Meeting& meeting, const QDateTime& now);
// The same for many meetings at one `now`, each distinct date's text made once: the cards of a
// day of a calendar import (thousands of meetings at a few dozen times) took a hundred
// milliseconds, each text turning its times to local time and formatting them anew.
class MeetingCardDates {
public:
    explicit MeetingCardDates(const QDateTime& now);
    ~MeetingCardDates();
    QString textOf(const Meeting& meeting);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
// The meeting's action items that are not completed; an unreadable list counts 0.
int openActionItemCount(const Meeting& meeting);
// "Untitled meeting" for an empty title.
QString meetingCardTitle(const QString& title);

// The due badge of an action item: "Overdue · Mar 5" in "EF4444" before the start of today,
// "Today" in "F59E0B" within today, else the month and day in the secondary colour; none
// without a due date.
std::optional<ColoredText> dueLabel(const std::optional<QDateTime>& dueDate, const QDateTime& now);

// Month and day in the current locale ("Mar 5").
QString monthDayText(const QDateTime& time);
// The time of day in the locale's short time style ("3:05 PM" in en_US).
QString clockText(const QDateTime& time);

}  // namespace today
}  // namespace tanvo
