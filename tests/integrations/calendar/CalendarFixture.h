#pragma once

// A store in a temporary folder with a settings store of its own, a notification centre, the
// notification and calendar services over them and a folder of ICS calendars the test writes.
// The services are made the shared ones for the test's life.

#include "integrations/CalendarService.h"
#include "integrations/NotificationService.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "store/ContactService.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tanvo::test {

// One VEVENT's text; times are UTC "yyyyMMddTHHmmssZ".
inline QString vevent(const QString& uid, const QString& summary, const QDateTime& start, const QDateTime& end,
                      const QString& extra = {})
{
    auto stamp = [](const QDateTime& time) { return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")); };
    QString text = QStringLiteral("BEGIN:VEVENT\r\nUID:") + uid + QStringLiteral("\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:")
                   + stamp(start) + QStringLiteral("\r\nDTEND:") + stamp(end) + QStringLiteral("\r\n");
    if (!summary.isNull())
        text += QStringLiteral("SUMMARY:") + summary + QStringLiteral("\r\n");
    text += extra;
    text += QStringLiteral("END:VEVENT\r\n");
    return text;
}

// `text`, a file whose lines end in carriage returns alone, with a line feed after its first
// line: as some programs write their files.
inline QByteArray firstLineEndedInCrLf(QByteArray text)
{
    return text.insert(text.indexOf('\r') + 1, '\n');
}

inline QString vcalendar(const QString& name, const QString& events)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tanvo tests//EN\r\nX-WR-CALNAME:") + name + QStringLiteral("\r\n")
           + events + QStringLiteral("END:VCALENDAR\r\n");
}

struct CalendarFixture {
    QString folder = makeTemporaryFolder(QStringLiteral("calendar"));
    QString calendars = folder + QStringLiteral("/calendars");
    UserDefaults defaults{folder + QStringLiteral("/defaults.sqlite")};
    std::unique_ptr<DataController> controller;
    std::unique_ptr<UserNotificationCenter> center;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<CalendarService> service;

    explicit CalendarFixture(bool withSource = true)
    {
        QDir().mkpath(calendars);
        defaults.setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
        // Existing, so construction starts no timer of its own.
        defaults.setValue(CalendarService::autoSyncEnabledKey(), true);
        if (withSource)
            defaults.setValue(CalendarStore::sourcesKey(), QStringList{calendars});
        UserDefaults::setStandardForTesting(&defaults);
        controller = std::make_unique<DataController>(folder + QStringLiteral("/Mosswick.store"), applicationStoreSchema(), defaults);
        controller->mainContext().setAutosaveEnabled(false);
        DataController::setSharedForTesting(controller.get());
        center = std::make_unique<UserNotificationCenter>(defaults, QDBusConnection::sessionBus());
        notifications = std::make_unique<NotificationService>(defaults, center.get());
        NotificationService::setSharedForTesting(notifications.get());
        notifications->setModelContext(&context());
        ContactService::shared().setModelContext(&context());
        service = std::make_unique<CalendarService>(defaults);
        CalendarService::setSharedForTesting(service.get());
        service->setModelContext(&context());
    }
    ~CalendarFixture()
    {
        CalendarService::setSharedForTesting(nullptr);
        ContactService::shared().setModelContext(nullptr);
        NotificationService::setSharedForTesting(nullptr);
        service.reset();
        notifications.reset();
        center.reset();
        DataController::setSharedForTesting(nullptr);
        controller.reset();
        UserDefaults::setStandardForTesting(nullptr);
        Dates::setNowForTesting(std::nullopt);
    }

    DataContext& context() { return controller->mainContext(); }
    // Lets queued work (background merges, contact rebuilds) run.
    void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }

    QString writeCalendar(const QString& fileName, const QString& name, const QString& events)
    {
        const QString path = calendars + QLatin1Char('/') + fileName;
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(vcalendar(name, events).toUtf8());
        file.close();
        return QFileInfo(path).absoluteFilePath();
    }

    QList<std::shared_ptr<Meeting>> meetings() { return context().fetch<Meeting>(FetchDescriptor().orderBy(QStringLiteral("startTime"))); }

    std::shared_ptr<Meeting> addMeeting(const QString& title, const QDateTime& start)
    {
        auto meeting = Meeting::create(QUuid::createUuid(), title, start, start.addSecs(1800), MeetingStatus::scheduled, {}, {}, {});
        meeting->setCreatedAt(start);
        context().insert(meeting);
        return meeting;
    }
};

// Awaits `task` and keeps what it gave, so that a test can wait for it with a limit (a read that
// hangs fails the test instead of holding it).
template <typename T>
QCoro::Task<void> keepResult(QCoro::Task<T> task, std::optional<T>* result)
{
    *result = co_await std::move(task);
}

// Today at a local time, so queries of "today and the next days" see it.
inline QDateTime todayAt(int hour, int minute = 0, int daysFromToday = 0)
{
    return QDateTime(QDate::currentDate().addDays(daysFromToday), QTime(hour, minute), Qt::LocalTime).toUTC();
}

}  // namespace tanvo::test
