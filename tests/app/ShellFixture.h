#pragma once

// The shell over a throwaway store, as the shell's view tests and screen tests use it: one
// settings store for the whole test program, emptied for each test, a fresh store and calendar
// service, an engine with the application's image provider, and the AppShell itself.
#include "ShellSupport.h"
#include "views/ViewTestSupport.h"

#include "app/AppIconProvider.h"
#include "app/AppShell.h"
#include "integrations/CalendarService.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "platform/AppNotificationCenter.h"
#include "store/DataContext.h"
#include "store/ClientService.h"
#include "store/ContactService.h"
#include "store/DataController.h"
#include "store/ProjectService.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace tanvo::test {

inline UserDefaults* processDefaults()
{
    static std::unique_ptr<UserDefaults> defaults = makeDefaults(QStringLiteral("views"));
    return defaults.get();
}

struct ShellFixture {
    // One settings store for the whole run, emptied for each test: the shared services made by
    // an earlier test (the co-pilot's, the capture service) keep the store they were made with.
    UserDefaults* defaults = processDefaults();
    std::unique_ptr<DataController> store;
    std::unique_ptr<CalendarService> calendar;
    QQmlEngine engine;
    AppNotificationCenter& center = AppNotificationCenter::shared();
    std::unique_ptr<AppShell> shell;

    ShellFixture()
    {
        qmlWarnings().clear();
        qInstallMessageHandler(collectQmlWarnings);
        defaults->clear();
        UserDefaults::setStandardForTesting(defaults);
        store = std::make_unique<DataController>(makeTemporaryFolder(QStringLiteral("views-store")) + QStringLiteral("/s.sqlite"),
                                                 applicationStoreSchema(), *defaults);
        DataController::setSharedForTesting(store.get());
        // Present, so the calendar service starts no sync timer of its own.
        defaults->setValue(CalendarService::autoSyncEnabledKey(), false);
        calendar = std::make_unique<CalendarService>(*defaults);
        CalendarService::setSharedForTesting(calendar.get());
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImageProvider(QStringLiteral("tanvo"), new AppIconProvider);
        shell = std::make_unique<AppShell>(engine, *defaults, center);
    }
    ~ShellFixture()
    {
        shell.reset();
        // The record services a page gave this test's store to outlive it: they must not reach
        // for it in the next test.
        ProjectService::shared().setModelContext(nullptr);
        ClientService::shared().setModelContext(nullptr);
        ContactService::shared().setModelContext(nullptr);
        CalendarService::setSharedForTesting(nullptr);
        DataController::setSharedForTesting(nullptr);
        UserDefaults::setStandardForTesting(nullptr);
        qInstallMessageHandler(nullptr);
    }
    void passGate()
    {
        defaults->setValue(QStringLiteral("hasCompletedMacOnboarding"), true);
        defaults->setValue(QStringLiteral("acceptedTermsVersion"), qint64(1));
    }
    // Past the first-run screens, the main window showing its main view.
    QQuickWindow* startToMainView()
    {
        passGate();
        shell->start();
        QQuickWindow* window = shell->mainWindow();
        if (window && !waitUntil([&] { return findObject(window, QStringLiteral("mainView")) != nullptr; }))
            return nullptr;
        return window;
    }
    void addMeeting(const QString& title, const QList<bool>& completed)
    {
        auto meeting = Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::completed, {}, {}, {});
        QList<ActionItem> items;
        for (bool done : completed) {
            ActionItem item = ActionItem::make(QStringLiteral("Task"));
            item.isCompleted = done;
            items.append(item);
        }
        meeting->setActionItems(items);
        store->mainContext().insert(meeting);
        store->mainContext().save();
    }
};

}  // namespace tanvo::test
