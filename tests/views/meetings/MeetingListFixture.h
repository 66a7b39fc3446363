#pragma once

// A store, settings and calendar service of the test's own (the shared ones while it runs),
// the current time pinned to a clock time of today, and a way to add saved meetings. Also how
// GoogleTest prints a QString in a failure.

#include "integrations/calendar/CalendarFixture.h"

#include "models/Meeting.h"
#include "platform/Dates.h"

#include <QString>

#include <functional>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tanvo::test {

struct MeetingListFixture : CalendarFixture {
    // `hour` today in the local zone, so that meetings an hour or two away stay on today.
    explicit MeetingListFixture(int hour = 12) : CalendarFixture(false)
    {
        Dates::setNowForTesting(QDateTime(QDate::currentDate(), QTime(hour, 0), Qt::LocalTime).toUTC());
    }

    // A completed meeting, edited by `edit`, inserted and saved.
    std::shared_ptr<Meeting> add(const QString& title, const std::optional<QDateTime>& start,
                                 const std::function<void(Meeting&)>& edit = {})
    {
        auto meeting = Meeting::create(QUuid::createUuid(), title, start, std::nullopt, MeetingStatus::completed, {}, {}, {});
        if (edit)
            edit(*meeting);
        context().insert(meeting);
        context().save();
        return meeting;
    }
    std::shared_ptr<Meeting> stored(const QUuid& id)
    {
        const auto found = context().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), id));
        return found.isEmpty() ? nullptr : found.front();
    }
};

}  // namespace tanvo::test
