#pragma once

// The Today dashboard's tests: a store, settings and calendar service of their own (the shared
// ones while a test runs, without automatic import of events), ICS calendars the test writes, the current time pinned to a clock
// time of today, saved meetings and projects, the app notifications posted meanwhile, and
// waiting on a condition with a generous time-out (and, from the capture tests, speech made
// by Festival).

#include "BoundTheme.h"
#include "CaptureTestSupport.h"
#include "integrations/calendar/CalendarFixture.h"

#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace tanvo::test {

// Runs the event loop until `condition` holds or `timeoutMs` pass.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = 20000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// The app notifications posted while it lives, by name, with their user info.
struct PostedNotifications {
    QList<QPair<QString, QVariantMap>> posts;
    QMetaObject::Connection connection;
    PostedNotifications()
    {
        connection = QObject::connect(&AppNotificationCenter::shared(), &AppNotificationCenter::posted,
                                      [this](const QString& name, const QVariantMap& info) { posts.append({name, info}); });
    }
    ~PostedNotifications() { QObject::disconnect(connection); }
    QStringList names() const
    {
        QStringList list;
        for (const auto& post : posts)
            list.append(post.first);
        return list;
    }
};

struct TodayFixture : CalendarFixture {
    // `hour` today in the local zone; `withCalendar`: a readable (empty) ICS folder is the
    // configured calendar source.
    explicit TodayFixture(bool withCalendar = true, int hour = 12) : CalendarFixture(withCalendar)
    {
        // The views' theme store, made on a program's first view, leaves no store installed
        // behind it: made now, it cannot take this fixture's settings (its calendar sources) out
        // of the standard store in a test that runs first or alone.
        boundTheme();
        UserDefaults::setStandardForTesting(&defaults);
        Dates::setNowForTesting(todayAt(hour));
        // The calendar service would import the events the tests write as meetings as soon as
        // the folder watcher reports them, at a moment the tests cannot choose; the dashboard is
        // tested over the events and meetings each test sets up itself.
        defaults.setValue(CalendarService::autoSyncEnabledKey(), false);
    }

    // A completed meeting, edited by `edit`, inserted and saved.
    std::shared_ptr<Meeting> add(const QString& title, const std::optional<QDateTime>& start,
                                 const std::function<void(Meeting&)>& edit = {})
    {
        auto meeting = Meeting::create(QUuid::createUuid(), title, start, std::nullopt, MeetingStatus::completed, {}, {}, {});
        meeting->setCreatedAt(Dates::now());
        meeting->setUpdatedAt(Dates::now());
        if (edit)
            edit(*meeting);
        context().insert(meeting);
        context().save();
        return meeting;
    }

    std::shared_ptr<Project> addProject(const QString& name, const QString& status, const std::function<void(Project&)>& edit = {})
    {
        auto project = Project::make(QUuid::createUuid(), name, std::nullopt, QString(), QStringLiteral("8B5CF6"),
                                     QStringLiteral("folder.fill"));
        project->setStatusRaw(status);
        if (edit)
            edit(*project);
        context().insert(project);
        context().save();
        return project;
    }

    // One VEVENT of today from `startHour:startMinute` for `minutes`, with optional extra lines.
    static QString eventToday(const QString& uid, const QString& title, int startHour, int startMinute, int minutes,
                              const QString& extra = {}, int daysFromToday = 0)
    {
        const QDateTime start = todayAt(startHour, startMinute, daysFromToday);
        return vevent(uid, title, start, start.addSecs(60 * minutes), extra);
    }
};

}  // namespace tanvo::test
