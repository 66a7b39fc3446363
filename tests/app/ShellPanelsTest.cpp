// The sidebar's and the tray panel's view models over a real store, the model badge, the tray
// icon's pulse, the update row against a slow local server and the single-instance socket.
#include "ShellSupport.h"
#include "analysis/AnalysisTestSupport.h"

#include "app/MenuBarLabelViewModel.h"
#include "app/MenuBarViewModel.h"
#include "app/ModelServiceStatus.h"
#include "app/ModelStatusViewModel.h"
#include "app/RecordingStatusViewModel.h"
#include "app/SingleInstance.h"
#include "app/UpdateControlViewModel.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "platform/Ids.h"
#include "platform/WorkerPool.h"
#include "store/DataContext.h"
#include "store/ModelContainer.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <QTimeZone>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

struct StoreFixture {
    ModelContainer container{makeTemporaryFolder(QStringLiteral("store")) + QStringLiteral("/store.sqlite"),
                             StoreSchema{{&Meeting::schema()}}};
    DataContext& context = container.mainContext();

    std::shared_ptr<Meeting> addMeeting(const QString& title, const QList<bool>& completedItems = {}, const QString& rawItems = {})
    {
        auto meeting = Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::completed, {}, {}, {});
        if (!rawItems.isEmpty()) {
            meeting->setActionItemsJSON(rawItems);
        } else if (!completedItems.isEmpty()) {
            QList<ActionItem> items;
            for (bool done : completedItems) {
                ActionItem item = ActionItem::make(QStringLiteral("Task"));
                item.isCompleted = done;
                items.append(item);
            }
            meeting->setActionItems(items);
        }
        context.insert(meeting);
        context.save();
        return meeting;
    }
};

}  // namespace

TEST(MenuBarPanel, OpenTasksCountEveryMeetingAndSkipBrokenLists)
{
    StoreFixture store;
    auto defaults = makeDefaults(QStringLiteral("panel"));
    AppNotificationCenter center;
    MeetingsQuery query(MeetingsQuery::Order::createdAtNewestFirst, &store.context);
    MenuBarViewModel panel(*defaults, center, &query);
    QSignalSpy tasks(&panel, &MenuBarViewModel::openTasksChanged);
    EXPECT_EQ(panel.openTasksSummaryText(), QStringLiteral("All clear today"));

    store.addMeeting(QStringLiteral("Done only"), {true, true});
    EXPECT_EQ(panel.openTasksSummaryText(), QStringLiteral("All clear today"));
    store.addMeeting(QStringLiteral("Broken"), {}, QStringLiteral("{not an array"));
    store.addMeeting(QStringLiteral("One open"), {false, true});
    EXPECT_EQ(panel.openTasksSummaryText(), QStringLiteral("1 open task"));
    store.addMeeting(QStringLiteral("Personal Tasks"), {false});
    EXPECT_EQ(panel.openTasksSummaryText(), QStringLiteral("2 open tasks"));
    EXPECT_GE(tasks.count(), 4);

    QSignalSpy greeting(&panel, &MenuBarViewModel::greetingTextChanged);
    defaults->setValue(QStringLiteral("userName"), QStringLiteral("Ann Lee"));
    EXPECT_EQ(greeting.count(), 1);
    EXPECT_EQ(panel.greetingText(), QStringLiteral("Hi, Ann"));
}

namespace {

// Saves `count` completed meetings "M0", "M1", … made and last changed a minute apart from `start`.
QList<std::shared_ptr<Meeting>> saveMeetings(StoreFixture& store, int count, const QDateTime& start)
{
    QList<std::shared_ptr<Meeting>> meetings;
    for (int i = 0; i < count; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("M%1").arg(i), std::nullopt, std::nullopt,
                                       MeetingStatus::completed, {}, {}, {});
        meeting->setCreatedAt(start.addSecs(60 * i));
        meeting->setUpdatedAt(start.addSecs(60 * i));
        store.context.insert(meeting);
        meetings.append(meeting);
    }
    store.context.save();
    return meetings;
}

}  // namespace

// One save of many meetings, changed and new, puts each at its place in both orders: the live
// lists read as fresh queries of the store give them.
TEST(ShellMeetings, ALargeSaveKeepsEachListInOrder)
{
    StoreFixture store;
    const QDateTime start(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
    const QList<std::shared_ptr<Meeting>> meetings = saveMeetings(store, 40, start);
    const MeetingsQuery byUpdate(MeetingsQuery::Order::updatedAtNewestFirst, &store.context);
    const MeetingsQuery byCreation(MeetingsQuery::Order::createdAtNewestFirst, &store.context);

    for (int i = 0; i < 40; i += 3)
        meetings[i]->setUpdatedAt(start.addSecs(60 * ((i * 7) % 40) + 30));
    for (int i = 0; i < 5; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("New%1").arg(i), std::nullopt, std::nullopt,
                                       MeetingStatus::completed, {}, {}, {});
        meeting->setCreatedAt(start.addSecs(60 * (i * 9) + 15));
        meeting->setUpdatedAt(start.addSecs(60 * (i * 9) + 45));
        store.context.insert(meeting);
    }
    store.context.save();

    const auto ids = [](const MeetingsQuery& query) {
        QStringList list;
        for (const auto& summary : query.meetings())
            list.append(summary.id());
        return list;
    };
    EXPECT_EQ(byUpdate.meetings().size(), 45);
    EXPECT_EQ(ids(byUpdate), ids(MeetingsQuery(MeetingsQuery::Order::updatedAtNewestFirst, &store.context)));
    EXPECT_EQ(ids(byCreation), ids(MeetingsQuery(MeetingsQuery::Order::createdAtNewestFirst, &store.context)));
}

// A few saved meetings (changed, deleted, and new at the very time of others, where the store
// orders a new row last) take their places one by one: each list reads as a fresh query of the
// store gives it.
TEST(ShellMeetings, AFewSavedMeetingsTakeTheirPlacesAsAFreshQueryGivesThem)
{
    StoreFixture store;
    const QDateTime start(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
    const QList<std::shared_ptr<Meeting>> meetings = saveMeetings(store, 12, start);
    const MeetingsQuery byUpdate(MeetingsQuery::Order::updatedAtNewestFirst, &store.context);
    const MeetingsQuery byCreation(MeetingsQuery::Order::createdAtNewestFirst, &store.context);
    const auto shown = [](const MeetingsQuery& query) {
        QStringList list;
        for (const auto& summary : query.meetings())
            list.append(summary.title + u'/' + QString::number(summary.openActionItemCount));
        return list;
    };
    const std::function<void()> saves[] = {
        [&] {
            meetings[3]->setUpdatedAt(start.addSecs(60 * 8 + 30));
            meetings[3]->setActionItems({ActionItem::make(QStringLiteral("Open task"))});
        },
        [&] { store.context.remove(meetings[8]); },
        [&] {
            auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("New"), std::nullopt, std::nullopt,
                                           MeetingStatus::completed, {}, {}, {});
            meeting->setCreatedAt(start.addSecs(60 * 2));
            meeting->setUpdatedAt(start.addSecs(60 * 2));
            store.context.insert(meeting);
            meetings[0]->setUpdatedAt(start.addSecs(60 * 20));
            meetings[11]->setUpdatedAt(start.addSecs(-30));
        },
    };
    for (const auto& save : saves) {
        save();
        store.context.save();
        EXPECT_EQ(shown(byUpdate), shown(MeetingsQuery(MeetingsQuery::Order::updatedAtNewestFirst, &store.context)));
        EXPECT_EQ(shown(byCreation), shown(MeetingsQuery(MeetingsQuery::Order::createdAtNewestFirst, &store.context)));
    }
    EXPECT_EQ(byUpdate.meetings().size(), 12);
}

namespace {

// 1,200 meetings, enough for a read on workers, updated a minute apart, each with one open task.
void storeMeetingsReadOnAWorker(StoreFixture& store)
{
    const QDateTime start(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
    for (int i = 0; i < 1200; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("M%1").arg(i), std::nullopt, std::nullopt,
                                       MeetingStatus::completed, {}, {}, {});
        meeting->setUpdatedAt(start.addSecs(60 * i));
        meeting->setActionItems({ActionItem::make(QStringLiteral("Task"))});
        store.context.insert(meeting);
    }
    store.context.save();
}

}  // namespace

// A large store is read on workers: the list is empty until the read is in, then holds every
// meeting with the saves made meanwhile. Quiet saves (an import's slices) are taken in together
// a moment later, or at once when an announcement comes first; of a meeting saved twice the last
// save counts, and a deleted one stays away.
TEST(ShellMeetings, FirstReadOnWorkersAndQuietSavesTakenInTogether)
{
    StoreFixture store;
    storeMeetingsReadOnAWorker(store);
    MeetingsQuery query(MeetingsQuery::Order::updatedAtNewestFirst, &store.context);
    EXPECT_TRUE(query.isLoading());
    EXPECT_TRUE(query.meetings().isEmpty());
    const auto added = store.addMeeting(QStringLiteral("Saved during the read"), {false, false});
    ASSERT_TRUE(waitUntil([&] { return !query.isLoading() && !query.meetings().isEmpty(); }));
    ASSERT_EQ(query.meetings().size(), 1201);
    EXPECT_EQ(query.meetings().first().title, QStringLiteral("Saved during the read"));
    EXPECT_EQ(countOpenActionItems(query.meetings()), 1202);

    QSignalSpy changed(&query, &MeetingsQuery::meetingsChanged);
    added->setTitle(QStringLiteral("First rename"));
    store.context.save(DataContext::Announcement::later);
    added->setTitle(QStringLiteral("Second rename"));
    added->setActionItems({});
    store.context.save(DataContext::Announcement::later);
    EXPECT_EQ(query.meetings().first().title, QStringLiteral("Saved during the read")) << "quiet saves wait";
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(changed.count(), 1) << "both quiet saves in one pass";
    EXPECT_EQ(query.meetings().first().title, QStringLiteral("Second rename"));
    EXPECT_EQ(countOpenActionItems(query.meetings()), 1200);

    store.context.remove(added);
    store.context.save(DataContext::Announcement::later);
    store.context.announceSavedChanges();
    EXPECT_EQ(query.meetings().size(), 1200) << "an announcement takes the quiet saves in at once";
    EXPECT_EQ(changed.count(), 2);
}

// A save made once the worker's read is done but before its result is taken in (a loaded machine
// leaves that moment long) waits for the result, instead of being taken in first and then
// overwritten by a read that did not see it.
TEST(ShellMeetings, ASaveBetweenTheReadsEndAndItsResultIsKept)
{
    StoreFixture store;
    storeMeetingsReadOnAWorker(store);
    MeetingsQuery query(MeetingsQuery::Order::updatedAtNewestFirst, &store.context);
    ASSERT_TRUE(query.isLoading());
    // The read ends; its result waits in this thread's queue.
    WorkerPool::waitForDone();
    EXPECT_TRUE(query.isLoading());
    store.addMeeting(QStringLiteral("Saved after the read"));
    ASSERT_TRUE(waitUntil([&] { return !query.isLoading(); }));
    ASSERT_EQ(query.meetings().size(), 1201);
    EXPECT_EQ(query.meetings().first().title, QStringLiteral("Saved after the read"));
}

TEST(RecordingStatus, StatesOfTheRecordingBlock)
{
    StoreFixture store;
    const auto meeting = store.addMeeting(QStringLiteral(" Design review "));
    const auto blank = store.addMeeting(QStringLiteral("  \n"));
    AppNotificationCenter center;
    RecordingCapture capture;
    MeetingsQuery query(MeetingsQuery::Order::updatedAtNewestFirst, &store.context);
    RecordingStatusViewModel sidebar(capture, center, &query);
    EXPECT_FALSE(sidebar.isVisible());

    capture.record(uuidText(meeting->id()), 65.9);
    EXPECT_TRUE(sidebar.isVisible());
    EXPECT_EQ(sidebar.statusText(), QStringLiteral("Recording"));
    EXPECT_EQ(sidebar.elapsedText(), QStringLiteral("1:05"));
    EXPECT_EQ(sidebar.meetingTitle(), QStringLiteral(" Design review "));
    EXPECT_TRUE(sidebar.controlsEnabled());
    EXPECT_EQ(sidebar.pauseResumeTitle(), QStringLiteral("Pause"));

    sidebar.togglePauseResume();
    EXPECT_EQ(sidebar.statusText(), QStringLiteral("Recording paused"));
    EXPECT_EQ(sidebar.pauseResumeIcon(), QStringLiteral("play.fill"));
    capture.resumeFails = true;
    sidebar.togglePauseResume();
    EXPECT_TRUE(sidebar.isPaused()) << "a failed resume stays paused";

    // Finalizing after Stop: no time, buttons off, the finalize text or its default.
    MacCaptureControl::State finalizing;
    finalizing.isFinalizingTranscription = true;
    finalizing.isPaused = true;
    finalizing.activeMeetingID = uuidText(meeting->id());
    capture.setState(finalizing);
    EXPECT_TRUE(sidebar.isVisible());
    EXPECT_EQ(sidebar.statusText(), QStringLiteral("Finalizing recording"));
    EXPECT_FALSE(sidebar.showsElapsed());
    EXPECT_FALSE(sidebar.controlsEnabled());
    EXPECT_TRUE(sidebar.isPaused()) << "the dot follows the pause flag";
    finalizing.finalizeStatus = QStringLiteral("   ");
    capture.setState(finalizing);
    EXPECT_EQ(sidebar.statusText(), QStringLiteral("   "));

    // A blank title: the sidebar hides it, the panel shows it as stored.
    capture.record(uuidText(blank->id()));
    EXPECT_FALSE(sidebar.hasMeetingTitle());
    RecordingStatusViewModel panel(capture, center, &query);
    panel.setPlacement(RecordingStatusViewModel::Placement::Panel);
    EXPECT_TRUE(panel.hasMeetingTitle());
    capture.record(uuidText(QUuid::createUuid()));
    EXPECT_FALSE(panel.hasMeetingTitle());
    EXPECT_TRUE(panel.canOpen());
}

TEST(RecordingStatus, StopAsksTheMainWindowAndOpenNavigatesAfterPointZeroFiveSeconds)
{
    StoreFixture store;
    AppNotificationCenter center;
    RecordingCapture capture;
    MeetingsQuery query(MeetingsQuery::Order::updatedAtNewestFirst, &store.context);
    RecordingStatusViewModel panel(capture, center, &query);
    PostRecorder recorder(center);
    const QString id = uuidText(QUuid::createUuid());
    capture.record(id);
    panel.stop();
    EXPECT_EQ(recorder.names(), (QStringList{"macStopActiveMeetingRecording"}));
    EXPECT_TRUE(capture.calls.isEmpty()) << "the block never stops the capture itself";
    recorder.posts.clear();
    recorder.restartClock();
    panel.openActiveMeeting();
    ASSERT_TRUE(waitUntil([&] { return !recorder.posts.isEmpty(); }, 10000));
    // One post too many would come soon after the first.
    EXPECT_FALSE(waitUntil([&] { return recorder.posts.size() > 1; }, 1000));
    ASSERT_EQ(recorder.posts.size(), 1);
    EXPECT_EQ(recorder.posts[0].name, QStringLiteral("macNavigateToMeeting"));
    EXPECT_EQ(recorder.posts[0].userInfo, (QVariantMap{{"meetingID", id}}));
    EXPECT_GE(recorder.posts[0].atMs, 45);
}

TEST(ModelStatus, BadgeNamesTheCatalogueEntryAndTheUnloadButtonFollowsAvailability)
{
    LocalModelStatus models;
    models.setCatalogue({{QStringLiteral("qwen3-1.7b-4bit"), QStringLiteral("Qwen3 1.7B")}});
    ModelStatusViewModel badge(models);
    QSignalSpy changes(&badge, &ModelStatusViewModel::changed);
    EXPECT_EQ(badge.badgeText(), QStringLiteral("No model"));
    EXPECT_FALSE(badge.canUnload());
    EXPECT_EQ(badge.unloadTooltip(), QStringLiteral("No loaded model to unload"));

    models.setLoadedModelID(QStringLiteral("qwen3-1.7b-4bit"));
    models.setHasAvailableModel(true);
    EXPECT_EQ(badge.badgeText(), QStringLiteral("Qwen3 1.7B"));
    EXPECT_TRUE(badge.hasLoadedModel());
    EXPECT_EQ(badge.unloadTooltip(), QStringLiteral("Unload model from memory"));
    badge.unload();
    EXPECT_EQ(badge.badgeText(), QStringLiteral("No model"));
    EXPECT_TRUE(badge.canUnload());

    models.setLoadedModelID(QStringLiteral("cloud-model"));
    EXPECT_EQ(badge.badgeText(), QStringLiteral("No model")) << "the identifier itself is never shown";
    // While requests go to the cloud model, the badge names it.
    models.setCloudModelName(QStringLiteral("GPT-4o"));
    EXPECT_EQ(badge.badgeText(), QStringLiteral("GPT-4o"));
    EXPECT_TRUE(badge.hasLoadedModel());
    models.setCloudModelName(QString());
    EXPECT_EQ(badge.badgeText(), QStringLiteral("No model"));
    EXPECT_GE(changes.count(), 4);
}

// The badge and the unload button over the real model service: a downloaded model makes the
// button available, loading names the model, unloading goes to the service.
TEST(ModelStatus, FollowsTheModelService)
{
    test::ModelFixture fixture;
    MLXService& mlx = *fixture.mlx;
    ModelServiceStatus status(mlx, *fixture.cloud, *fixture.defaults);
    ModelStatusViewModel badge(status);
    const LMModel& model = MLXService::availableModels().first();
    EXPECT_EQ(badge.badgeText(), QStringLiteral("No model"));
    EXPECT_TRUE(badge.canUnload()) << "a downloaded model makes the button available";

    QCoro::waitFor(mlx.load(model, false));
    EXPECT_EQ(badge.badgeText(), model.name);
    EXPECT_TRUE(badge.hasLoadedModel());

    badge.unload();
    EXPECT_FALSE(mlx.loadedModelID().has_value());
    EXPECT_EQ(badge.badgeText(), QStringLiteral("No model"));
}

TEST(MenuBarLabel, IconWhileIdleTimerWhileRecordingPulseStopsWithTheRecording)
{
    RecordingCapture capture;
    MenuBarLabelViewModel label(capture);
    EXPECT_FALSE(label.isRecording());
    EXPECT_EQ(label.accessibilityLabel(), QStringLiteral("Tanvo"));

    QElapsedTimer sinceRecording;
    sinceRecording.start();
    capture.record(QStringLiteral("M"), 3600);
    EXPECT_EQ(label.text(), QStringLiteral("🔴  1:00:00"));
    EXPECT_EQ(label.accessibilityLabel(), QStringLiteral("Tanvo — recording 1:00:00"));
    EXPECT_TRUE(label.pulse());
    QSignalSpy pulses(&label, &MenuBarLabelViewModel::pulseChanged);
    // The first pulse, at its interval (a coarse timer's may come a twentieth early), however
    // late a loaded machine lets it come.
    ASSERT_TRUE(pulses.wait(10000));
    EXPECT_GE(sinceRecording.elapsed(), MenuBarLabelViewModel::pulseIntervalMs * 19 / 20 - 5);
    EXPECT_EQ(pulses.count(), 1);
    EXPECT_DOUBLE_EQ(label.opacity(), 0.6);

    capture.record(QStringLiteral("M"), 59.9, /*paused*/ true);
    EXPECT_EQ(label.text(), QStringLiteral("⏸️  0:59"));
    EXPECT_EQ(label.accessibilityLabel(), QStringLiteral("Tanvo — recording paused at 0:59"));
    EXPECT_DOUBLE_EQ(label.opacity(), 1.0);

    capture.setState({});
    EXPECT_FALSE(label.pulse());
    EXPECT_TRUE(label.text().isEmpty());
}

namespace {

// A manifest server that answers after a delay with the given status and body.
class SlowServer : public QObject {
public:
    SlowServer(int delayMs, int status, QByteArray body = "{}") : m_delayMs(delayMs), m_status(status), m_body(std::move(body))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                QTimer::singleShot(m_delayMs, socket, [this, socket] {
                    socket->write(QByteArray("HTTP/1.1 ") + QByteArray::number(m_status) + " Status\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/update.json").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    int m_delayMs;
    int m_status;
    QByteArray m_body;
};

// The running build's own release (1.0, build 1): nothing newer.
const QByteArray sameRelease =
    R"({"version":"1.0","build":1,"dmgURL":"https://example.test/a.tar.gz","releaseNotes":"","minOSVersion":"","sha256":""})";

}  // namespace

TEST(UpdateControl, ALongCheckReportsItsOutcomeWhenItEndsNotEarly)
{
    SlowServer server(2000, 404);
    auto defaults = makeDefaults(QStringLiteral("update"));
    auto updates = makeUpdateService(*defaults, server.url());
    UpdateControlViewModel control(*updates);
    EXPECT_EQ(control.title(), QStringLiteral("Check for Updates"));

    QElapsedTimer sinceCheck;
    sinceCheck.start();
    control.updateButtonAction();
    EXPECT_TRUE(control.checkingForUpdates());
    EXPECT_EQ(control.title(), QStringLiteral("Checking for Updates"));
    EXPECT_FALSE(control.isEnabled());
    EXPECT_EQ(control.trailingIndicator(), QStringLiteral("spinner"));
    QTest::qWait(1400);
    // Past the check's window and before the server's answer, unless a loaded machine let the
    // answer come meanwhile.
    if (sinceCheck.elapsed() < 1900) {
        EXPECT_TRUE(control.checkingForUpdates()) << "the check still runs after 1.2 s";
        EXPECT_FALSE(control.hasStatusMessage());
    }
    ASSERT_TRUE(waitUntil([&] { return !control.checkingForUpdates(); }, 15000));
    // A failed check says so and why, never "up to date".
    EXPECT_EQ(control.statusMessage(), QStringLiteral("Update check failed: the server answered HTTP 404."));
    EXPECT_EQ(control.statusSymbol(), QStringLiteral("exclamationmark.triangle"));
    ASSERT_TRUE(waitUntil([&] { return !control.hasStatusMessage(); }, 10000));
}

TEST(UpdateControl, ACheckThatReachesNoServerSaysWhy)
{
    auto defaults = makeDefaults(QStringLiteral("update-unreachable"));
    // Port 9 on the loopback has no listener.
    auto updates = makeUpdateService(*defaults);
    UpdateControlViewModel control(*updates);
    control.updateButtonAction();
    ASSERT_TRUE(waitUntil([&] { return control.hasStatusMessage(); }, 5000));
    EXPECT_EQ(control.statusMessage(), QStringLiteral("Update check failed: Connection refused"));
    EXPECT_EQ(control.statusSymbol(), QStringLiteral("exclamationmark.triangle"));
}

TEST(UpdateControl, AQuickCheckReportsAfterItsWindow)
{
    SlowServer server(0, 200, sameRelease);
    auto defaults = makeDefaults(QStringLiteral("update-quick"));
    auto updates = makeUpdateService(*defaults, server.url());
    UpdateControlViewModel control(*updates);
    QElapsedTimer clock;
    clock.start();
    control.updateButtonAction();
    ASSERT_TRUE(waitUntil([&] { return control.hasStatusMessage(); }, 15000));
    EXPECT_GE(clock.elapsed(), 1150);
    EXPECT_EQ(control.statusMessage(), QStringLiteral("Tanvo is up to date"));
    EXPECT_EQ(control.statusSymbol(), QStringLiteral("checkmark.circle"));
}

TEST(SingleInstance, ALaterStartHandsItsFilesToTheRunningOne)
{
    const QString socket = makeTemporaryFolder(QStringLiteral("socket")) + QStringLiteral("/tanvo.socket");
    SingleInstance first(socket);
    ASSERT_TRUE(first.becomePrimary());
    SingleInstance second(socket);
    EXPECT_FALSE(second.becomePrimary());

    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    bool delivered = false;
    // The sender blocks; run it once the event loop turns so the primary can answer.
    QTimer::singleShot(0, [&] { delivered = SingleInstance::sendToPrimary(socket, {QStringLiteral("/tmp/x.meetingclip")}, 3000); });
    ASSERT_TRUE(waitUntil([&] { return activations.count() == 1; }, 20000)) << activations.count();
    EXPECT_EQ(activations.at(0).at(0).toStringList(), (QStringList{"/tmp/x.meetingclip"}));
}
