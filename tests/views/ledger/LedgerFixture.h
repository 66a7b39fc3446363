#pragma once

// A store of the test's own with meetings that carry decisions, for the cross-meeting views'
// tests. Also how GoogleTest prints a QString in a failure.

#include "StoreFixture.h"

#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"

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

inline Decision decision(const QString& description, const QDateTime& createdAt, std::optional<QString> madeBy = std::nullopt,
                         std::optional<QString> context = std::nullopt)
{
    return {QUuid::createUuid(), description, std::move(madeBy), std::move(context), createdAt, false};
}

inline QDateTime utc(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

struct LedgerStore : StoreFixture {
    // A completed meeting holding `decisions`, edited by `edit`, inserted and saved.
    std::shared_ptr<Meeting> addMeeting(const QString& title, const std::optional<QDateTime>& start,
                                        const QList<Decision>& decisions = {},
                                        const std::function<void(Meeting&)>& edit = {})
    {
        auto meeting = Meeting::create(QUuid::createUuid(), title, start, std::nullopt, MeetingStatus::completed, {}, {}, {});
        meeting->setDecisions(decisions);
        if (edit)
            edit(*meeting);
        context().insert(meeting);
        context().save();
        return meeting;
    }
};

}  // namespace tanvo::test
