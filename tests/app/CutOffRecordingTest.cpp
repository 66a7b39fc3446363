// A recording outlives the process that made it and the disk it was written to. The test
// program starts itself again as a child (the disabled "child" test below) that opens a home's
// store and settings as the application does, starts its services and records a meeting on the
// test sound server while Festival speaks into both sinks:
// - killed with SIGKILL mid-recording, the real application started next in that home stores
//   what was captured with the meeting (playable), says so in one line, transcribes it, and
//   leaves no recording file behind;
// - when the disk fills up (the child's data folder on a small filesystem of its own that a
//   file fills to the last page) or the files may not grow (a file size limit of 2 MB, then none
//   at all), the recording stops at the first failed write and says why, the meeting is never
//   completed without its audio, and once there is room again the audio goes into the meeting
//   and its files go.

#include "ApplicationProcess.h"
#include "CaptureTestSupport.h"

#include "app/ApplicationServices.h"
#include "audio/AudioRecorderService.h"
#include "audio/MacAudioCaptureService.h"
#include "audio/RecordingFiles.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/SqliteDatabase.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/ModelContainer.h"
#include "views/meetingdetail/MeetingRecordingController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

const QString meetingTitle = QStringLiteral("Weekly sync");

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void limitFileSize(rlim_t bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Appends to the file until the disk it is on has no more than `leave` bytes free (0: until no
// page more fits).
void fillDisk(const QString& path, qint64 leave)
{
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered))
        return;
    const QByteArray block(1024 * 1024, '\0');
    QStorageInfo disk(QFileInfo(path).absolutePath());
    for (qint64 size = block.size(); size >= 4096;) {
        disk.refresh();
        const qint64 room = disk.bytesAvailable() - leave;
        if (leave > 0 && room < 4096)
            break;
        const qint64 wanted = leave > 0 ? std::min(size, room) : size;
        if (file.write(block.constData(), wanted) < wanted)
            size /= 2;
    }
}

// The application's own folders in a data folder.
QString recordingsFolderIn(const QString& data)
{
    return data + QStringLiteral("/Tanvo/Recordings");
}

QString storeIn(const QString& data)
{
    return data + QStringLiteral("/Tanvo/Mosswick.store");
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// A child recording a meeting in the parent's home. In "disk" mode its data folder is a small
// filesystem (64 MB) mounted in a mount namespace of the child's own, which the parent reaches
// through /proc/<pid>/root and which goes with the child.
struct Child {
    QProcess process;
    QByteArray output;
    QString dataHome;
    bool hasDiskOfItsOwn = false;

    Child(const QProcessEnvironment& home, const QString& mode)
        : dataHome(home.value(QStringLiteral("XDG_DATA_HOME"))), hasDiskOfItsOwn(mode == QLatin1String("disk"))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            environment.insert(QStringLiteral("TANVO_CHILD_") + QLatin1String(name), home.value(QLatin1String(name)));
        environment.insert(QStringLiteral("TANVO_CHILD_MODE"), mode);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
        const QStringList test{QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                               QStringLiteral("--gtest_filter=CutOffRecording.DISABLED_*")};
        if (!hasDiskOfItsOwn) {
            process.start(test.first(), test.mid(1));
            return;
        }
        QDir().mkpath(dataHome);
        QStringList arguments{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")};
        if (::getuid() != 0)
            arguments.append(QStringLiteral("--map-root-user"));
        arguments << QStringLiteral("--") << QStringLiteral("sh") << QStringLiteral("-c")
                  << QStringLiteral("mount -t tmpfs -o size=64m,mode=0700 tanvo-small-disk \"$0\" && exec \"$@\"") << dataHome
                  << test;
        process.start(QStringLiteral("unshare"), arguments);
    }
    // The child's data folder as this process reaches it.
    QString data() const
    {
        return hasDiskOfItsOwn ? QStringLiteral("/proc/%1/root").arg(process.processId()) + dataHome : dataHome;
    }
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    bool waitFor(const char* text, int timeoutMs)
    {
        return waitUntil([&] { return output.contains(text) || process.state() == QProcess::NotRunning; }, timeoutMs)
               && output.contains(text);
    }
    // The text after "<label>: " on the child's line that starts so.
    QString line(const char* label) const
    {
        for (const QByteArray& each : output.split('\n')) {
            if (each.startsWith(QByteArray(label) + ": "))
                return QString::fromUtf8(each.mid(qsizetype(qstrlen(label)) + 2));
        }
        return {};
    }
};

// The meeting as the store file holds it, read beside the process that has it open.
struct StoredMeeting {
    QString status;
    bool hasAudio = false;
};

// A copy of the store files of a data folder, in a data folder of its own: SQLite follows the
// link /proc/<pid>/root to the parent's own folder, where a child's small disk is not.
QString copyOfStore(const QString& data)
{
    static int copies = 0;
    const QString copy = makeTemporaryFolder(QStringLiteral("store-copy-%1").arg(++copies));
    QDir().mkpath(copy + QStringLiteral("/Tanvo"));
    for (const QString& suffix : {QString(), QStringLiteral("-wal")})
        QFile::copy(storeIn(data) + suffix, storeIn(copy) + suffix);
    return copy;
}

StoredMeeting readStored(const QString& data, const QUuid& id)
{
    SqliteDatabase database(storeIn(copyOfStore(data)), SqliteDatabase::Mode::ReadOnly);
    auto row = database.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                    .arg(ModelContainer::columnName(QStringLiteral("statusRaw")),
                                         ModelContainer::columnName(QStringLiteral("audioDuration")),
                                         ModelContainer::tableName(Meeting::schema()), ModelContainer::columnName(QStringLiteral("id"))));
    row.bindText(1, uuidText(id));
    StoredMeeting stored;
    if (row.step()) {
        stored.status = row.columnText(0);
        stored.hasAudio = !row.columnValue(1).isNull();
    }
    return stored;
}

// The meeting read back from the home's store once nobody has it open.
struct Reopened {
    std::unique_ptr<DataController> store;
    std::shared_ptr<Meeting> meeting;
};

Reopened reopen(const QString& data, const QUuid& id)
{
    Reopened reopened;
    reopened.store = std::make_unique<DataController>(storeIn(data), applicationStoreSchema(), UserDefaults::standard());
    const auto found = reopened.store->mainContext().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), id));
    if (!found.isEmpty())
        reopened.meeting = found.first();
    return reopened;
}

// The seconds a recording's bytes play for, decoded as the player decodes them.
double playedSeconds(const QByteArray& bytes)
{
    const QString path = QDir(makeTemporaryFolder(QStringLiteral("decoded"))).filePath(QStringLiteral("recording.m4a"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    return AudioFiles::info(path).durationSeconds();
}

}  // namespace

// The child: a meeting recorded in the parent's home, through the application's services.
TEST(CutOffRecording, DISABLED_ChildRecordsAMeeting)
{
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, qgetenv(QByteArray("TANVO_CHILD_") + name));
    const QString mode = qEnvironmentVariable("TANVO_CHILD_MODE");
    auto* settings = new UserDefaults(UserDefaults::defaultPath());
    UserDefaults::installStandard(settings);
    settings->setValue(QStringLiteral("hasCompletedMacOnboarding"), true);
    settings->setValue(QStringLiteral("acceptedTermsVersion"), qint64(1));
    settings->setValue(QStringLiteral("macMenuBarExtraEnabled"), false);
    auto* store = new DataController(DataController::defaultStorePath(), applicationStoreSchema(), *settings);
    DataController::installShared(store);
    startApplicationServices();

    auto meeting = Meeting::create(QUuid::createUuid(), meetingTitle, Dates::now(), Dates::now().addSecs(3600),
                                   MeetingStatus::scheduled, {}, {}, {});
    store->mainContext().insert(meeting);
    store->mainContext().save();
    say(QStringLiteral("meeting: ") + uuidText(meeting->id()));

    MeetingRecordingController& controller = MeetingRecordingController::shared();
    const QString data = qEnvironmentVariable("TANVO_CHILD_XDG_DATA_HOME");
    const QString filler = data + QStringLiteral("/filler");
    if (mode == QLatin1String("limit")) {
        // A file may grow to 2 MB (the system channel gets there first, in about five seconds);
        // from the first failed write on, nothing may grow at all, the store included, as when
        // the disk is full. The signal the limit sends is ignored, as the application does.
        std::signal(SIGXFSZ, SIG_IGN);
        limitFileSize(2 * 1024 * 1024);
    }
    if (mode != QLatin1String("kill")) {
        // From the first failed write on, nothing may grow at all: the last page of the small
        // disk goes too, as the limit goes to nothing.
        QObject::connect(&controller, &MeetingRecordingController::noticeChanged, [&controller, mode, filler] {
            if (controller.notice().contains(QStringLiteral("stopped"))) {
                if (mode == QLatin1String("limit"))
                    limitFileSize(0);
                else
                    fillDisk(filler, 0);
            }
            say(QStringLiteral("notice: ") + controller.notice());
        });
        // The detail view's banner about system audio, which a full disk once raised falsely.
        MacAudioCaptureService& capture = MacAudioCaptureService::shared();
        QObject::connect(&capture, &MacAudioCaptureService::shouldRecommendLegacySystemAudioCaptureChanged, [&capture] {
            if (capture.shouldRecommendLegacySystemAudioCapture())
                say(QStringLiteral("System audio isn't being captured"));
        });
    }
    const auto failure = await(controller.startRecording(meeting, MeetingRecordingController::StartMode::record));
    ASSERT_FALSE(failure) << failure->toStdString();
    if (mode == QLatin1String("disk")) {
        // The disk fills up while the recording runs: 3 MB are left, about five seconds of it.
        fillDisk(filler, 3 * 1024 * 1024);
    }
    say(QStringLiteral("recording"));
    if (mode == QLatin1String("kill")) {
        for (;;)
            spin(1000);
    }
    // The disk fills: the recording stops by itself and waits for room, its audio either in its
    // files (no room to merge them) or in the meeting that cannot be saved yet.
    ASSERT_TRUE(waitUntil([&] { return !MacAudioCaptureService::shared().isCapturing(); }, 60000));
    ASSERT_TRUE(waitUntil([&] {
        return !controller.hasRecordingToKeep() && controller.notice().endsWith(QStringLiteral("as soon as there is room."));
    }, 60000));
    say(QStringLiteral("waiting for room"));
    const QString room = data + QStringLiteral("/room");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(room); }, 120000));
    limitFileSize(RLIM_INFINITY);
    QFile::remove(filler);
    ASSERT_TRUE(waitUntil([&] {
        return meeting->hasAudio() && !controller.isWaitingForRoom() && !store->mainContext().hasChanges(Meeting::schema());
    }, 4 * MeetingRecordingController::retryIntervalMs));
    // Transcribed as after any stop; its files go once that is done.
    ASSERT_TRUE(waitUntil([&] { return !controller.isAwaitingTranscript(meeting->id()); }, 240000));
    store->mainContext().save();
    say(QStringLiteral("stored"));
    // The parent reads the small disk before it goes with this process.
    waitUntil([&] { return QFile::exists(data + QStringLiteral("/done")); }, 120000);
}

TEST(CutOffRecording, AKilledRecordingGoesIntoItsMeetingAtTheNextStart)
{
    ASSERT_TRUE(soundServerReachable()) << "run under scripts/run-tests";
    PulseTestDevices devices(QStringLiteral("killed"));
    ASSERT_TRUE(devices.isReady());
    const QProcessEnvironment home = applicationHome(QStringLiteral("killed-recording"));
    const QString data = home.value(QStringLiteral("XDG_DATA_HOME"));
    const QString folder = recordingsFolderIn(data);
    const QString yours = speechFile(QStringLiteral("Good morning. Let us go through the budget before the review on Friday."));
    const QString theirs = speechFile(QStringLiteral("The numbers are ready and I will send them this afternoon."), QStringLiteral("kal"));

    QUuid id;
    {
        Child child(home, QStringLiteral("kill"));
        ASSERT_TRUE(child.waitFor("recording", 120000)) << child.output.toStdString();
        id = *uuidFromText(child.line("meeting"));
        play(yours, devices.microphoneSink);
        play(theirs, devices.speakersSink);
        spin(1500);
        ::kill(pid_t(child.process.processId()), SIGKILL);
        ASSERT_TRUE(child.process.waitForFinished(10000));
    }
    const double spoken = AudioFiles::info(yours).durationSeconds() + AudioFiles::info(theirs).durationSeconds();
    // What the killed process left: the meeting without audio, the journal and the channels.
    EXPECT_EQ(readStored(data, id).status, QStringLiteral("scheduled"));
    EXPECT_FALSE(readStored(data, id).hasAudio);
    ASSERT_EQ(RecordingFiles::unfinished(folder).size(), 1) << filesIn(folder).join(u' ').toStdString();
    EXPECT_EQ(RecordingFiles::unfinished(folder).first().meetingID, id);
    EXPECT_GT(RecordingFiles::capturedSeconds(RecordingFiles::unfinished(folder).first()), spoken - 1.0);

    {
        ApplicationProcess application(home);
        ASSERT_TRUE(application.process.waitForStarted(30000));
        ASSERT_TRUE(waitUntil([&] { return application.said("Recording notice: "); }, 120000)) << application.output.toStdString();
        EXPECT_TRUE(application.said("Recording notice: The recording of \xe2\x80\x9cWeekly sync\xe2\x80\x9d was cut off when Tanvo "
                                     "last ended: what it captured ("))
            << application.output.toStdString();
        EXPECT_TRUE(application.said(") is now saved with the meeting.")) << application.output.toStdString();
        // Transcribed as after a stop; then nothing of the recording is left in the folder.
        ASSERT_TRUE(waitUntil([&] { return filesIn(folder).isEmpty(); }, 240000))
            << filesIn(folder).join(u' ').toStdString() << application.output.toStdString();
    }

    const Reopened reopened = reopen(data, id);
    ASSERT_TRUE(reopened.meeting);
    const Meeting& meeting = *reopened.meeting;
    EXPECT_EQ(meeting.statusRaw(), QStringLiteral("completed"));
    ASSERT_TRUE(meeting.audioData());
    EXPECT_EQ(meeting.audioFormat(), QStringLiteral("m4a"));
    EXPECT_GT(meeting.audioDuration().value_or(0), spoken - 1.0);
    EXPECT_NEAR(playedSeconds(*meeting.audioData()), meeting.audioDuration().value_or(0), 0.5);
    EXPECT_FALSE(meeting.transcript().trimmed().isEmpty()) << "transcribed as after a stop";
    // The player plays it.
    AudioRecorderService player;
    player.play(*meeting.audioData());
    EXPECT_NEAR(player.playbackDuration(), meeting.audioDuration().value_or(0), 0.5);
    EXPECT_TRUE(waitUntil([&] { return player.playbackProgress() > 0.2; }, 10000));
    player.stopPlayback();
}

TEST(CutOffRecording, AFullDiskStopsTheRecordingAndItsAudioGoesIntoTheMeetingOnceThereIsRoom)
{
    ASSERT_TRUE(soundServerReachable()) << "run under scripts/run-tests";
    PulseTestDevices devices(QStringLiteral("full"));
    ASSERT_TRUE(devices.isReady());
    const QString speech = speechFile(QStringLiteral("We have twenty minutes, so let us start with the schedule and then go on to "
                                                     "the budget and the hiring plan for the next quarter."));
    struct Case {
        const char* mode;
        QString reason;
        // Seconds the files hold when they stop growing.
        double fewest;
        double most;
    };
    const Case cases[] = {
        // 3 MB left on the disk: both channels (576 kB a second) fill it in about five seconds.
        {"disk", QStringLiteral("The disk is full"), 3.0, 7.0},
        // The system channel (stereo, 384 kB a second) holds 2 MB: about five and a half seconds.
        {"limit", QStringLiteral("The recording's file can't grow any larger (the system's file size limit)"), 4.0, 8.0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.mode);
        const QProcessEnvironment home = applicationHome(QStringLiteral("full-disk-") + QLatin1String(each.mode));
        Child child(home, QLatin1String(each.mode));
        ASSERT_TRUE(child.waitFor("recording", 120000)) << child.output.toStdString();
        const QUuid id = *uuidFromText(child.line("meeting"));
        const QString folder = recordingsFolderIn(child.data());
        auto remote = startPlaying(speech, devices.speakersSink);
        play(speech, devices.microphoneSink);
        remote->waitForFinished(30000);

        // The first failed write stops the recording and says why; with no room to turn the files
        // into one recording, the audio waits in them.
        ASSERT_TRUE(child.waitFor("waiting for room", 120000)) << child.output.toStdString();
        QStringList notices;
        for (const QByteArray& line : child.output.split('\n'))
            if (line.startsWith("notice: "))
                notices.append(QString::fromUtf8(line.mid(8)));
        ASSERT_GE(notices.size(), 2) << child.output.toStdString();
        EXPECT_EQ(notices[0], each.reason + QStringLiteral(", so the recording of \u201cWeekly sync\u201d stopped. What was "
                                                           "recorded until then is kept with the meeting."));
        EXPECT_EQ(notices[1], each.reason + QStringLiteral(", so the recording of \u201cWeekly sync\u201d stopped. What was "
                                                           "recorded is kept and goes into the meeting as soon as there is room."));
        EXPECT_FALSE(child.output.contains("System audio isn't being captured"));
        const StoredMeeting waiting = readStored(child.data(), id);
        EXPECT_NE(waiting.status, QStringLiteral("completed")) << "never completed without its audio";
        EXPECT_FALSE(waiting.hasAudio);
        const auto journals = RecordingFiles::unfinished(folder);
        ASSERT_EQ(journals.size(), 1) << filesIn(folder).join(u' ').toStdString();
        const double kept = RecordingFiles::capturedSeconds(journals.first());
        EXPECT_GT(kept, each.fewest);
        EXPECT_LT(kept, each.most);

        // Room again: the audio goes into the meeting, which is completed, and the files go.
        QFile room(child.data() + QStringLiteral("/room"));
        ASSERT_TRUE(room.open(QIODevice::WriteOnly));
        room.close();
        ASSERT_TRUE(child.waitFor("stored", 300000)) << child.output.toStdString();
        EXPECT_TRUE(child.output.contains("notice: The recording of \xe2\x80\x9cWeekly sync\xe2\x80\x9d is now saved with the meeting."))
            << child.output.toStdString();
        // The files go once the meeting is transcribed from them, which on a busy machine takes
        // a while after it is stored.
        EXPECT_TRUE(waitUntil([&] { return filesIn(folder).isEmpty(); }, 300000)) << filesIn(folder).join(u' ').toStdString();
        // The store as the child left it (a small disk goes with it).
        const QString copy = copyOfStore(child.data());
        QFile done(child.data() + QStringLiteral("/done"));
        ASSERT_TRUE(done.open(QIODevice::WriteOnly));
        done.close();
        ASSERT_TRUE(child.process.waitForFinished(60000));
        EXPECT_EQ(child.process.exitCode(), 0) << child.output.toStdString();

        const Reopened reopened = reopen(copy, id);
        ASSERT_TRUE(reopened.meeting);
        EXPECT_EQ(reopened.meeting->statusRaw(), QStringLiteral("completed"));
        ASSERT_TRUE(reopened.meeting->audioData());
        EXPECT_NEAR(reopened.meeting->audioDuration().value_or(0), kept, 0.3);
        EXPECT_NEAR(playedSeconds(*reopened.meeting->audioData()), kept, 0.5);
    }
}
