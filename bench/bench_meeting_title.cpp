// Hostile meeting titles in the Meetings section (its QML views offscreen, over a real store and
// the notification, contact and calendar services): a title of a million combining marks on one
// letter, one of a million marks over letters (twenty to a letter), one of 100,000 joined emoji,
// each among 40 ordinary meetings. For each it prints the longest main-thread stall while the
// section opens with the meeting in its list, and while the meeting's detail opens from its row
// (goal: at most 100 ms each), measured as the longest gap between the turns of a 1 ms timer;
// an ordinary title first, twice, for what opening them costs anyway.
//
// `--quick` makes the titles a tenth as long (the test suite runs it that way, so that the
// benchmark keeps working).
#include "StallBench.h"

#include "integrations/CalendarService.h"
#include "integrations/NotificationService.h"
#include "models/Meeting.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "store/ContactService.h"
#include "store/DataController.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_PeoplePlugin)

using namespace tanvo;
using namespace tanvo::bench;

namespace {

void collect(QQuickItem* root, const QString& name, QList<QQuickItem*>& found)
{
    if (!root)
        return;
    if (root->objectName() == name && root->isVisible())
        found.append(root);
    for (QQuickItem* child : root->childItems())
        collect(child, name, found);
}

QList<QQuickItem*> shown(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    collect(root, name, found);
    return found;
}

struct Title {
    const char* name;
    QString text;
};

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    QTemporaryDir home;
    usePrivateHome(home.path());
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));

    const int length = quick ? 100'000 : 1'000'000;
    QString oneLetter = QStringLiteral("a");
    oneLetter += QString(length, QChar(0x0301));
    QString zalgo;
    for (int i = 0; zalgo.size() < length; ++i) {
        zalgo += QChar(u'a' + i % 26);
        for (int mark = 0; mark < 20; ++mark)
            zalgo += QChar(0x0300 + (i + mark) % 0x70);
    }
    QString families;
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    for (int i = 0; i < length / 10; ++i)
        families += family;
    const Title titles[] = {
        // What opening the section and a meeting costs anyway (the first also loads the views).
        {"an ordinary title (first)", QStringLiteral("Design review")},
        {"an ordinary title (again)", QStringLiteral("Design review")},
        {"a letter under a million marks", oneLetter},
        {"a million marks over letters", zalgo},
        {"100,000 joined emoji", families},
    };

    UserDefaults defaults(home.path() + QStringLiteral("/defaults.sqlite"));
    UserDefaults::setStandardForTesting(&defaults);
    defaults.setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
    defaults.setValue(CalendarService::autoSyncEnabledKey(), true);
    DataController store(home.path() + QStringLiteral("/Mosswick.store"), applicationStoreSchema(), defaults);
    DataController::setSharedForTesting(&store);
    UserNotificationCenter center(defaults, QDBusConnection::sessionBus());
    NotificationService notifications(defaults, &center);
    NotificationService::setSharedForTesting(&notifications);
    notifications.setModelContext(&store.mainContext());
    ContactService::shared().setModelContext(&store.mainContext());
    CalendarService calendar(defaults);
    CalendarService::setSharedForTesting(&calendar);
    calendar.setModelContext(&store.mainContext());

    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 40; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Weekly sync %1").arg(i), now.addDays(-1 - i), std::nullopt,
                                       MeetingStatus::completed, {}, {}, {});
        store.mainContext().insert(meeting);
    }
    store.mainContext().save();

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    StallMonitor monitor;
    int exitCode = 0;
    std::printf("%-34s %22s %22s\n", "title", "Meetings opening stall", "detail opening stall");
    std::shared_ptr<Meeting> hostile;
    for (const Title& title : titles) {
        if (hostile)
            store.mainContext().remove(hostile);
        hostile = Meeting::create(QUuid::createUuid(), title.text, now.addSecs(-600), std::nullopt, MeetingStatus::completed, {}, {}, {});
        store.mainContext().insert(hostile);
        store.mainContext().save();

        QQuickWindow window;
        window.resize(1320, 900);
        window.show();
        monitor.start();
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tanvo.Views.Meetings\nMacMeetingListView {}", QUrl(QStringLiteral("qrc:/bench/Meetings.qml")));
        std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(component.create()));
        if (!view) {
            std::printf("the Meetings view did not load: %s\n", qPrintable(component.errorString()));
            return 1;
        }
        view->setParentItem(window.contentItem());
        view->setSize(window.size());
        const bool listed = runUntil([&] { return shown(view.get(), QStringLiteral("meetingRow")).size() > 1; }, 60000);
        runFor(500);
        const qint64 listStall = monitor.stop();

        // The hostile meeting is the newest: the list's first row.
        const QList<QQuickItem*> rows = shown(view.get(), QStringLiteral("meetingRow"));
        monitor.start();
        if (!rows.isEmpty()) {
            const QPointF centre = rows.first()->mapToScene(QPointF(rows.first()->width() / 2, rows.first()->height() / 2));
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, centre, centre, window.mapToGlobal(centre.toPoint()), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&window, &event);
            }
        }
        const bool opened = runUntil([&] { return !shown(view.get(), QStringLiteral("meetingDetailView")).isEmpty(); }, 60000);
        runFor(1000);
        const qint64 detailStall = monitor.stop();
        std::printf("%-34s %19lld ms %19lld ms%s\n", title.name, qint64(listStall), qint64(detailStall),
                    listed && opened ? "" : "  [the meeting was not shown]");
        std::fflush(stdout);
        if (!listed || !opened)
            exitCode = 1;
    }
    std::printf("(goal: every stall <= 100 ms)\n");

    CalendarService::setSharedForTesting(nullptr);
    NotificationService::setSharedForTesting(nullptr);
    DataController::setSharedForTesting(nullptr);
    UserDefaults::setStandardForTesting(nullptr);
    return exitCode;
}
