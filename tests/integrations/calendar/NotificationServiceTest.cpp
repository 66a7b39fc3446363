// Meeting and deadline reminders through the notification centre, and the centre itself: its
// persisted scheduler, delivery to the desktop's notification server and the actions that come
// back. A notification server of the tests' own stands in for the desktop's on the test run's
// session bus (scripts/run-tests starts one); without a session bus the delivery tests skip.

#include "CalendarFixture.h"

#include "platform/DomainError.h"
#include "platform/Log.h"

#include <QMutex>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {


// One Notify call as the server received it. Notify fills it by position, so the order of the
// fields has to match the initializer there.
struct ShownNotification {
    uint id = 0;
    QString appName;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

// The object exported on the bus. The class info gives its slots and signals the freedesktop
// interface name; without it Qt would make up a name from the class, and calls addressed to
// org.freedesktop.Notifications would find nothing. It lives on the server's thread, so D-Bus
// calls run there and not on the test's thread.
class NotificationServerObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Guards shown, which Notify appends to on the server's thread while the test's thread copies
    // it.
    QMutex mutex;
    QList<ShownNotification> shown;

public slots:
    // The parameter types and their order are the D-Bus signature, so the unnamed ones must stay
    // although their values are ignored. A call that asks to replace an earlier notification is
    // therefore recorded as a further entry.
    uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int)
    {
        QMutexLocker lock(&mutex);
        // Ids count from 1: with two entries recorded the next one gets 3. Zero is never handed
        // out, and since nothing is taken off the list no id comes twice.
        ShownNotification notification{uint(shown.size() + 1), appName, summary, body, actions, hints};
        shown.append(notification);
        return notification.id;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("sound")}; }
    // Qt sends the return value first and then each non-const reference as a further output
    // argument, so the caller gets four strings: name, vendor, version and spec version.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("Tanvo tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("test-server");
    }
    // Only announces the closing. The entry stays in shown, so a test can still look at a
    // notification that was closed.
    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }
    void invoke(uint id, const QString& action) { emit ActionInvoked(id, action); }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

// Runs the server object on a thread with an event loop of its own. The bus connection and the
// object's registration are made and undone on that thread, and a test has to ask isAvailable()
// before it relies on the server.
class TestNotificationServer {
public:
    TestNotificationServer()
    {
        // Made without a parent because moveToThread refuses an object that has one. The move
        // comes before any call is queued, so the lambda below already runs on the new thread.
        m_object = new NotificationServerObject;
        m_object->moveToThread(&m_thread);
        m_thread.start();
        bool ok = false;
        // The blocking call returns only when the lambda has run, which is why ok can be captured
        // by reference and why the name is already owned, or refused, when the constructor ends.
        // It would deadlock if the object still lived on the calling thread.
        QMetaObject::invokeMethod(
            m_object,
            [this, &ok] {
                // A connection under a name of its own is separate from sessionBus(), which the
                // centre under test uses, so client and server talk over the bus as two peers.
                m_connection = std::make_unique<QDBusConnection>(
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tanvo-test-notification-server")));
                // Each step runs only if the one before succeeded. registerService returns false
                // when another process already owns the name, which leaves the server unavailable
                // and makes the test skip.
                ok = m_connection->isConnected() && m_connection->registerService(QStringLiteral("org.freedesktop.Notifications"))
                     && m_connection->registerObject(QStringLiteral("/org/freedesktop/Notifications"), m_object,
                                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
            },
            Qt::BlockingQueuedConnection);
        m_available = ok;
    }
    // The blocking call needs the thread's event loop, so the teardown comes first, then quit,
    // then wait. Without the wait the QThread member would be destroyed while its thread still
    // runs, which aborts the program.
    ~TestNotificationServer()
    {
        QMetaObject::invokeMethod(
            m_object,
            [this] {
                m_connection->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
                // The member goes before disconnectFromBus because Qt closes a named connection
                // only when the last QDBusConnection referring to it is gone.
                m_connection.reset();
                QDBusConnection::disconnectFromBus(QStringLiteral("tanvo-test-notification-server"));
                // Deleted on the thread the object lives in, where no Notify call can be running
                // at the same moment.
                delete m_object;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool isAvailable() const { return m_available; }
    // Returns a copy taken under the lock, so the caller can go through it while further
    // notifications arrive.
    QList<ShownNotification> shown()
    {
        QMutexLocker lock(&m_object->mutex);
        return m_object->shown;
    }
    // Returns once the signal has been emitted on the server's thread. The client hears of it
    // later, through its event loop, so a test has to wait for the response.
    void invokeAction(uint id, const QString& action)
    {
        QMetaObject::invokeMethod(m_object, [this, id, action] { m_object->invoke(id, action); }, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    NotificationServerObject* m_object = nullptr;
    std::unique_ptr<QDBusConnection> m_connection;
    bool m_available = false;
};


// The fixed present for these tests. The 20 seconds past the minute are there to be seen: a fire
// date cut to its minute differs from one that is not. UTC keeps the expected dates the same in
// every time zone.
QDateTime pinnedNow()
{
    return QDateTime(QDate(2026, 3, 2), QTime(9, 0, 20), Qt::UTC);
}

// A calendar fixture with the clock pinned, notifications switched on and permission asked for, so
// that what a test finds pending depends only on its own meetings and settings.
struct ReminderFixture : CalendarFixture {
    ReminderFixture()
    {
        Dates::setNowForTesting(pinnedNow());
        defaults.setValue(QStringLiteral("notificationsEnabled"), true);
        center->requestAuthorization();
        // The service reads the status after the centre was asked for permission; waitFor runs the
        // event loop until that has finished.
        QCoro::waitFor(notifications->refreshAuthorizationStatus());
    }
    // Sorted, so that a comparison does not depend on the order in which requests were added.
    QStringList pendingIdentifiers()
    {
        QStringList ids;
        for (const auto& request : center->pendingRequests())
            ids.append(request.identifier);
        ids.sort();
        return ids;
    }
};

// The form in which ids appear inside request identifiers: upper case, without braces.
QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

TEST(MeetingReminders, LeadTimeSettingsAndSubtitles)
{
    ReminderFixture fixture;
    // A missing value gives 15 minutes. Zero means no reminder only when the flag says it was set;
    // without the flag it counts as missing and gives 15 again. A negative value gives none, even
    // without the flag.
    const struct {
        std::optional<qint64> stored;
        bool wasSet;
        std::optional<qint64> lead;
    } cases[] = {{std::nullopt, false, 15}, {0, true, std::nullopt}, {-5, false, std::nullopt}, {0, false, 15}, {30, true, 30}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored.value_or(999));
        // One fixture serves all rows, so each row writes or removes the value itself; otherwise
        // the first row's missing value could not be told from one left behind.
        if (row.stored)
            fixture.defaults.setValue(QStringLiteral("meetingReminderMinutes"), *row.stored);
        else
            fixture.defaults.remove(QStringLiteral("meetingReminderMinutes"));
        fixture.defaults.setValue(QStringLiteral("meetingReminderMinutesWasSet"), row.wasSet);
        EXPECT_EQ(fixture.notifications->effectiveLeadMinutes(), row.lead);
    }
    // Below an hour the minutes are named, from an hour on only whole hours, rounded down: 119
    // minutes is still "In 1 hour" and 150 is "In 2 hours". One of either is written in the
    // singular.
    const struct {
        qint64 minutes;
        const char* subtitle;
    } subtitles[] = {{1, "In 1 minute"}, {59, "In 59 minutes"}, {60, "In 1 hour"}, {90, "In 1 hour"},
                     {119, "In 1 hour"},  {120, "In 2 hours"},   {150, "In 2 hours"}};
    for (const auto& row : subtitles)
        EXPECT_EQ(NotificationService::subtitleForLeadTime(row.minutes), QString::fromUtf8(row.subtitle));
}

// The same over a small store and over one large enough to be read on a worker (past meetings
// fill it): future meetings get a reminder and cancelled ones none, and of the pending deadline
// reminders only those of open deadlines stay.
TEST(MeetingReminders, BulkRunSchedulesFutureMeetingsButNotCancelledOnes)
{
    for (const int filler : {0, 1200}) {
        SCOPED_TRACE(filler);
        ReminderFixture fixture;
        // Spreads the filler over the 300 days before now: number 0 lies one day back, number 299
        // lies 300 days back and number 300 one day back again. All of it is past, so none of it
        // may add a reminder.
        for (int i = 0; i < filler; ++i)
            fixture.addMeeting(QStringLiteral("Earlier %1").arg(i), pinnedNow().addDays(-1 - i % 300));
        auto soon = fixture.addMeeting(QStringLiteral("Standup"), pinnedNow().addSecs(3600));
        // Starts at 09:15:20, so its reminder would be due at 09:00:20, which is now. The list
        // expected below has none for it: a reminder needs a moment still to come.
        auto exact = fixture.addMeeting(QStringLiteral("Exactly now + lead"), pinnedNow().addSecs(15 * 60));
        // Two hours ahead, far enough for a reminder, so that only its status can keep it out.
        auto cancelled = fixture.addMeeting(QStringLiteral("Cancelled"), pinnedNow().addSecs(7200));
        cancelled->setStatusRaw(QStringLiteral("cancelled"));
        fixture.addMeeting(QStringLiteral("Past"), pinnedNow().addSecs(-3600));
        Deadline open;
        open.id = QUuid::createUuid();
        open.description = QStringLiteral("Send the notes");
        open.dueDate = pinnedNow().addDays(2);
        open.createdAt = pinnedNow();
        // A copy that differs only in id and completion, so the due date cannot be what decides
        // between the two.
        Deadline done = open;
        done.id = QUuid::createUuid();
        done.isCompleted = true;
        fixture.addMeeting(QStringLiteral("Review"), pinnedNow().addDays(-2))->setDeadlines({open, done});
        fixture.context().save();

        // Puts a request straight into the centre, past the service, as a leftover from an earlier
        // run.
        const auto pendingRequest = [&](const QString& identifier) {
            NotificationRequest request;
            request.identifier = identifier;
            request.fireDate = pinnedNow().addDays(1);
            fixture.center->add(request);
        };
        // Four leftovers: a deadline the store does not know, an open one, a completed one and a
        // reminder of a meeting that is not there. Only the open deadline's may survive the run.
        pendingRequest(QStringLiteral("deadline_X"));
        pendingRequest(QStringLiteral("deadline_") + idText(open.id));
        pendingRequest(QStringLiteral("deadline_") + idText(done.id));
        pendingRequest(QStringLiteral("meeting_OLD_30"));

        QCoro::waitFor(fixture.notifications->scheduleMeetingReminders());
        // The lead time is part of the identifier, so the same meeting with another lead would
        // have another identifier.
        const QString id = QStringLiteral("meeting_") + idText(soon->id()) + QStringLiteral("_15");
        // The deadline's identifier stands first because pendingIdentifiers sorts and "deadline_"
        // comes before "meeting_".
        EXPECT_EQ(fixture.pendingIdentifiers(), (QStringList{QStringLiteral("deadline_") + idText(open.id), id}));
        const auto pending = fixture.center->pendingRequests();
        const auto request = *std::find_if(pending.begin(), pending.end(), [&](const auto& r) { return r.identifier == id; });
        EXPECT_EQ(request.title, QStringLiteral("📅 Meeting Starting Soon"));
        EXPECT_EQ(request.subtitle, QStringLiteral("In 15 minutes"));
        EXPECT_EQ(request.body, QStringLiteral("Standup"));
        EXPECT_EQ(request.userInfo.value(QStringLiteral("type")).toString(), QStringLiteral("meeting_reminder"));
        EXPECT_EQ(request.userInfo.value(QStringLiteral("minutesBefore")).toLongLong(), 15);
        // Fires at the start of the reminder's minute (09:45:20 → 09:45:00).
        EXPECT_EQ(request.fireDate, QDateTime(QDate(2026, 3, 2), QTime(9, 45), Qt::UTC));
        Q_UNUSED(exact);

        // Switched off: meeting reminders go, anything else stays.
        fixture.defaults.setValue(QStringLiteral("notificationsEnabled"), false);
        QCoro::waitFor(fixture.notifications->scheduleMeetingReminders());
        EXPECT_EQ(fixture.pendingIdentifiers(), QStringList{QStringLiteral("deadline_") + idText(open.id)});
    }
}

// Follows one meeting's deadline reminders through a first schedule, a changed list of deadlines,
// the cancelling of one, the deletion of the meeting and its cancellation.
TEST(DeadlineReminders, ReplacedOnRescheduleAndGoneWhenCompletedOrTheMeetingGoes)
{
    ReminderFixture fixture;
    auto meeting = fixture.addMeeting(QStringLiteral("Launch"), pinnedNow().addDays(1));
    auto deadline = [](int minutesFromNow, bool completed) {
        Deadline d;
        d.id = QUuid::createUuid();
        d.description = QStringLiteral("Ship it");
        d.dueDate = pinnedNow().addSecs(minutesFromNow * 60);
        d.isCompleted = completed;
        d.createdAt = pinnedNow();
        return d;
    };
    // Due at 10:01:20. The reminder comes an hour earlier, at 09:01:20, cut to 09:01:00, which is
    // still ahead of 09:00:20.
    const Deadline later = deadline(61, false);
    // An hour before this one is 08:59:20, already past, so it gets no reminder.
    const Deadline tooSoon = deadline(59, false);
    // Five hours off, so only its completion can keep it out.
    const Deadline done = deadline(300, true);
    const Deadline moved = deadline(600, false);
    meeting->setDeadlines({later, tooSoon, done, moved});
    fixture.context().save();

    QCoro::waitFor(fixture.notifications->scheduleDeadlineReminders(meeting));
    QStringList expected{QStringLiteral("deadline_") + idText(later.id), QStringLiteral("deadline_") + idText(moved.id)};
    // The ids are random, so the expected list is sorted the same way as the pending one.
    expected.sort();
    EXPECT_EQ(fixture.pendingIdentifiers(), expected);
    const auto pending = fixture.center->pendingRequests();
    const auto first = *std::find_if(pending.begin(), pending.end(), [&](const auto& r) { return r.identifier.endsWith(idText(later.id)); });
    EXPECT_EQ(first.title, QStringLiteral("⏰ Deadline Approaching"));
    EXPECT_EQ(first.body, QStringLiteral("Ship it\nMeeting: Launch"));
    EXPECT_EQ(first.badge, 1);
    EXPECT_EQ(first.fireDate, QDateTime(QDate(2026, 3, 2), QTime(9, 1), Qt::UTC));

    // A new analysis without the moved deadline: its reminder goes, the other is replaced.
    meeting->setDeadlines({later});
    QCoro::waitFor(fixture.notifications->scheduleDeadlineReminders(meeting));
    EXPECT_EQ(fixture.pendingIdentifiers(), QStringList{QStringLiteral("deadline_") + idText(later.id)});

    fixture.notifications->cancelDeadlineReminder(later.id);
    EXPECT_TRUE(fixture.pendingIdentifiers().isEmpty());

    // Scheduled once more so that meetingDeleted has a reminder to remove.
    QCoro::waitFor(fixture.notifications->scheduleDeadlineReminders(meeting));
    fixture.notifications->meetingDeleted(meeting->id());
    EXPECT_TRUE(fixture.pendingIdentifiers().isEmpty());

    // A cancelled meeting gets none, even with notifications switched off otherwise irrelevant.
    meeting->setStatusRaw(QStringLiteral("cancelled"));
    // The meeting still carries the deadline that got a reminder before, so the status alone
    // decides here.
    QCoro::waitFor(fixture.notifications->scheduleDeadlineReminders(meeting));
    EXPECT_TRUE(fixture.pendingIdentifiers().isEmpty());
}

// Two centres over the same settings file play two runs of the application: the first stores a
// request and goes, the second loads it, delivers it and receives the click on its button.
TEST(NotificationCenter, PendingRequestsSurviveARestartAndAreDeliveredWithActions)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no D-Bus session bus";
    TestNotificationServer server;
    if (!server.isAvailable())
        GTEST_SKIP() << "another notification server owns the name";

    const QString folder = makeTemporaryFolder(QStringLiteral("centre"));
    UserDefaults defaults(folder + QStringLiteral("/defaults.sqlite"));
    Dates::setNowForTesting(pinnedNow());
    {
        UserNotificationCenter center(defaults, QDBusConnection::sessionBus());
        NotificationRequest request;
        request.identifier = QStringLiteral("calendar-meeting-E-1772442000");
        request.title = QStringLiteral("Standup in 5 minutes");
        request.body = QStringLiteral("Room 4");
        request.categoryIdentifier = QStringLiteral("ParlwiseMac.CalendarMeetingReminder");
        request.userInfo = {{QStringLiteral("calendarEventID"), QStringLiteral("E")}};
        // Due at 09:01:20. The second centre is made at 09:02:20, when that moment has gone by.
        request.fireDate = pinnedNow().addSecs(60);
        center.add(request);
    }
    // The next run, after the fire date: the request goes out at start.
    Dates::setNowForTesting(pinnedNow().addSecs(120));
    UserNotificationCenter center(defaults, QDBusConnection::sessionBus());
    // The buttons come from the category and not from the stored request, so it has to be
    // registered before the event loop runs and the request goes out.
    center.setCategory({QStringLiteral("ParlwiseMac.CalendarMeetingReminder"),
                        {{QStringLiteral("ParlwiseMac.OpenMeeting"), QStringLiteral("Open Meeting")},
                         {QStringLiteral("ParlwiseMac.StartRecording"), QStringLiteral("Start Recording")}}});
    // Still pending right after construction: the overdue request waits for the event loop, which
    // leaves time to register the category and set up the spy.
    ASSERT_EQ(center.pendingRequests().size(), 1);
    QSignalSpy delivered(&center, &UserNotificationCenter::delivered);
    ASSERT_TRUE(delivered.wait(20000));
    EXPECT_TRUE(center.pendingRequests().isEmpty());
    // The stored list has to be empty too, or the next start would deliver the request again.
    EXPECT_TRUE(defaults.listValue(UserNotificationCenter::pendingKey()).isEmpty());
    const auto shown = server.shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().summary, QStringLiteral("Standup in 5 minutes"));
    // Keys and labels alternate in one flat list. The "default" key stands for a click on the
    // notification itself; the category's actions follow in their order.
    EXPECT_EQ(shown.first().actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open"), QStringLiteral("ParlwiseMac.OpenMeeting"),
                                                  QStringLiteral("Open Meeting"), QStringLiteral("ParlwiseMac.StartRecording"),
                                                  QStringLiteral("Start Recording")}));

    QSignalSpy responses(&center, &UserNotificationCenter::didReceiveResponse);
    server.invokeAction(shown.first().id, QStringLiteral("ParlwiseMac.StartRecording"));
    ASSERT_TRUE(responses.wait(20000));
    // The first argument of the first emission; the spy keeps arguments as variants.
    const auto response = responses.first().first().value<NotificationResponse>();
    EXPECT_EQ(response.actionIdentifier, QStringLiteral("ParlwiseMac.StartRecording"));
    EXPECT_EQ(response.request.categoryIdentifier, QStringLiteral("ParlwiseMac.CalendarMeetingReminder"));
    // This value went through the settings file, since the centre that answers is not the one the
    // request was added to.
    EXPECT_EQ(response.request.userInfo.value(QStringLiteral("calendarEventID")).toString(), QStringLiteral("E"));
    // The pinned clock is shared by the whole process, so it is released for the tests that
    // follow.
    Dates::setNowForTesting(std::nullopt);
}

TEST(NotificationCenter, AddingAnIdentifierAgainReplacesIt)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("centre"));
    UserDefaults defaults(folder + QStringLiteral("/defaults.sqlite"));
    UserNotificationCenter center(defaults, QDBusConnection::sessionBus());
    NotificationRequest request;
    request.identifier = QStringLiteral("meeting_A_15");
    // Two days ahead, so that it does not come due while the test runs.
    request.fireDate = Dates::now().addDays(2);
    center.add(request);
    // Same identifier, other body, so the body tells which of the two was kept.
    request.body = QStringLiteral("second");
    center.add(request);
    ASSERT_EQ(center.pendingRequests().size(), 1);
    EXPECT_EQ(center.pendingRequests().first().body, QStringLiteral("second"));
    EXPECT_THROW(center.add(NotificationRequest{}), DomainError);
}

#include "NotificationServiceTest.moc"

// A long list of pending requests is stored off the main thread: what the next start reads is
// the list as it last was, every change in order, once the centre has gone.
TEST(NotificationCenter, ALongPendingListIsStoredAsItLastWas)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("long-centre"));
    UserDefaults defaults(folder + QStringLiteral("/defaults.sqlite"));
    Dates::setNowForTesting(pinnedNow());
    QStringList expected;
    {
        // A connection name that was never opened gives a disconnected QDBusConnection, so this
        // test needs no session bus and reaches no desktop.
        UserNotificationCenter center(defaults, QDBusConnection(QStringLiteral("no-bus")));
        QList<NotificationRequest> requests;
        for (int i = 0; i < 3000; ++i) {
            NotificationRequest request;
            // Padded to four digits, as in meeting_0007, so the last character is the number's
            // last digit, which the removal below goes by.
            request.identifier = QStringLiteral("meeting_%1").arg(i, 4, 10, QLatin1Char('0'));
            request.title = QStringLiteral("Meeting %1").arg(i);
            request.fireDate = pinnedNow().addSecs(3600 + i * 60);
            requests.append(request);
        }
        center.add(requests);
        // Drops the identifiers that end in an even digit, 1500 of the 3000: meeting_0007 stays
        // and meeting_0008 goes.
        center.removePendingRequests([](const NotificationRequest& request) { return request.identifier.back().digitValue() % 2 == 0; });
        NotificationRequest last;
        last.identifier = QStringLiteral("deadline_last");
        last.fireDate = pinnedNow().addDays(3);
        // A third change straight after the other two. Had an older state of the list been written
        // last, this request would be missing or the removed ones back.
        center.add(last);
        for (const NotificationRequest& request : center.pendingRequests())
            expected.append(request.identifier);
    }
    // 3000 added, 1500 removed and one more added.
    ASSERT_EQ(expected.size(), 1501);
    UserNotificationCenter again(defaults, QDBusConnection(QStringLiteral("no-bus")));
    QStringList loaded;
    for (const NotificationRequest& request : again.pendingRequests())
        loaded.append(request.identifier);
    EXPECT_EQ(loaded, expected);
    Dates::setNowForTesting(std::nullopt);
}

// The reminders of a calendar of 100,000 coming meetings fit in the settings store (as a list
// of one map each they took some 70 MB, over what a setting may hold, so the list on disk stayed
// as it was), and a list stored by an earlier version, one map per request, is still read.
TEST(NotificationCenter, TheRemindersOf100000MeetingsAreStoredAndAnEarlierListIsStillRead)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("many-reminders"));
    UserDefaults defaults(folder + QStringLiteral("/defaults.sqlite"));
    Dates::setNowForTesting(pinnedNow());
    // Varies the optional parts: even numbers get a badge from 0 to 6, odd ones none, and every
    // third is time sensitive. Number 0 has a badge of 0, which must not come back as no badge.
    const auto reminder = [](int i) {
        NotificationRequest request;
        request.identifier = QStringLiteral("meeting_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        request.title = QStringLiteral("📅 Meeting Starting Soon");
        request.subtitle = QStringLiteral("Starts in 15 minutes");
        request.body = QStringLiteral("Project sync %1").arg(i);
        request.categoryIdentifier = QStringLiteral("ParlwiseMac.CalendarMeetingReminder");
        request.userInfo = {{QStringLiteral("type"), QStringLiteral("meeting_reminder")},
                            {QStringLiteral("meetingID"), request.identifier.mid(8)}};
        request.fireDate = pinnedNow().addSecs(3600 + i * 60);
        request.badge = i % 2 == 0 ? std::optional(i % 7) : std::nullopt;
        request.isTimeSensitive = i % 3 == 0;
        return request;
    };
    QList<NotificationRequest> requests;
    for (int i = 0; i < 100000; ++i)
        requests.append(reminder(i));
    {
        UserNotificationCenter center(defaults, QDBusConnection(QStringLiteral("no-bus")));
        center.add(requests);
    }
    // Compares field by field, so a field added to the request is checked only once it is named
    // here as well.
    const auto same = [](const NotificationRequest& a, const NotificationRequest& b) {
        return a.identifier == b.identifier && a.title == b.title && a.subtitle == b.subtitle && a.body == b.body
               && a.categoryIdentifier == b.categoryIdentifier && a.userInfo == b.userInfo && a.fireDate == b.fireDate
               && a.playsSound == b.playsSound && a.isTimeSensitive == b.isTimeSensitive && a.badge == b.badge;
    };
    {
        UserNotificationCenter again(defaults, QDBusConnection(QStringLiteral("no-bus")));
        const QList<NotificationRequest> loaded = again.pendingRequests();
        // Has to stop the test on a mismatch, because the loop below indexes both lists alike.
        ASSERT_EQ(loaded.size(), requests.size());
        // Checks 101 of them, numbers 0 to 99700. The step of 997 shares no factor with 2, 3 or 7,
        // so the samples meet the different mixes of badge and time sensitivity. The last request
        // is not among them and is checked separately.
        for (qsizetype i = 0; i < loaded.size(); i += 997)
            EXPECT_TRUE(same(loaded[i], requests[i])) << i;
        EXPECT_TRUE(same(loaded.last(), requests.last()));
    }

    // A list of one map per request, as earlier versions stored it.
    QVariantList earlier;
    for (int i = 0; i < 2; ++i) {
        const NotificationRequest request = requests[i];
        // The keys are those of the stored format and not all of them are the member names:
        // category, sound and timeSensitive differ. The fire date is in milliseconds since the
        // epoch, and there is no key for a badge.
        earlier.append(QVariantMap{{QStringLiteral("identifier"), request.identifier},
                                   {QStringLiteral("title"), request.title},
                                   {QStringLiteral("subtitle"), request.subtitle},
                                   {QStringLiteral("body"), request.body},
                                   {QStringLiteral("category"), request.categoryIdentifier},
                                   {QStringLiteral("userInfo"), request.userInfo},
                                   {QStringLiteral("fireDate"), request.fireDate.toMSecsSinceEpoch()},
                                   {QStringLiteral("sound"), request.playsSound},
                                   {QStringLiteral("timeSensitive"), request.isTimeSensitive}});
    }
    // Overwrites the long list stored above, so the next centre reads only these two.
    defaults.setValue(UserNotificationCenter::pendingKey(), earlier);
    UserNotificationCenter fromEarlier(defaults, QDBusConnection(QStringLiteral("no-bus")));
    ASSERT_EQ(fromEarlier.pendingRequests().size(), 2);
    NotificationRequest first = requests[0];
    // Request 0 had a badge of 0, but the map has no badge, so none is expected back.
    first.badge.reset();
    EXPECT_TRUE(same(fromEarlier.pendingRequests()[0], first));
    Dates::setNowForTesting(std::nullopt);
}
