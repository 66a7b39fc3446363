// A recording outlives the process that made it and the disk it was written to. The test
// program starts itself again as a child (the disabled "child" test below) that opens a home's
// store and settings as the application does, starts its services and records a meeting on the
// test sound server while Festival speaks into both sinks:
// - killed with SIGKILL mid-recording, the real application started next in that home stores
//   what was captured with the meeting (playable), says so in one line, transcribes it, and
//   leaves no recording file behind;
// - when the files stop growing (each file may hold 2 MB, then nothing may grow at all, as on a
//   disk that fills up), the recording stops at the first failed write and says why, the meeting
//   is never completed without its audio, and once there is room again the audio goes into the
//   meeting and its files go.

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

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/resource.h>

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

// The child's view of the home the parent made: the application's own folders there.
QString recordingsFolderOf(const QProcessEnvironment& home)
{
    return home.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Tanvo/Recordings");
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// A child recording a meeting in the parent's home.
struct Child {
    QProcess process;
    QByteArray output;

    Child(const QProcessEnvironment& home, const QString& mode)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            environment.insert(QStringLiteral("TANVO_CHILD_") + QLatin1String(name), home.value(QLatin1String(name)));
        environment.insert(QStringLiteral("TANVO_CHILD_MODE"), mode);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=CutOffRecording.DISABLED_*")});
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

StoredMeeting readStored(const QProcessEnvironment& home, const QUuid& id)
{
    SqliteDatabase database(home.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Tanvo/Mosswick.store"),
                            SqliteDatabase::Mode::ReadOnly);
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

Reopened reopen(const QProcessEnvironment& home, const QUuid& id)
{
    Reopened reopened;
    reopened.store = std::make_unique<DataController>(home.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Tanvo/Mosswick.store"),
                                                      applicationStoreSchema(), UserDefaults::standard());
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
    if (mode == QLatin1String("fill")) {
        // A file may grow to 2 MB (the system channel gets there first, in about five seconds);
        // from the first failed write on, nothing may grow at all, the store included, as when
        // the disk is full. The signal the limit sends is ignored, as the application does.
        std::signal(SIGXFSZ, SIG_IGN);
        QObject::connect(&controller, &MeetingRecordingController::noticeChanged, [&controller] {
            if (controller.notice().contains(QStringLiteral("stopped")))
                limitFileSize(0);
            say(QStringLiteral("notice: ") + controller.notice());
        });
        limitFileSize(2 * 1024 * 1024);
    }
    const auto failure = await(controller.startRecording(meeting, MeetingRecordingController::StartMode::record));
    ASSERT_FALSE(failure) << failure->toStdString();
    say(QStringLiteral("recording"));
    if (mode == QLatin1String("kill")) {
        for (;;)
            spin(1000);
    }
    // The disk fills: the recording stops by itself and waits for room.
    ASSERT_TRUE(waitUntil([&] { return !MacAudioCaptureService::shared().isCapturing(); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return controller.isWaitingForRoom() && !controller.hasRecordingToKeep(); }, 60000));
    say(QStringLiteral("waiting for room"));
    const QString room = qEnvironmentVariable("TANVO_CHILD_XDG_DATA_HOME") + QStringLiteral("/room");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(room); }, 120000));
    limitFileSize(RLIM_INFINITY);
    ASSERT_TRUE(waitUntil([&] { return meeting->hasAudio() && !controller.isWaitingForRoom(); },
                          4 * MeetingRecordingController::retryIntervalMs));
    // Transcribed as after any stop; its files go once that is done.
    ASSERT_TRUE(waitUntil([&] { return !controller.isAwaitingTranscript(meeting->id()); }, 240000));
    say(QStringLiteral("stored"));
    store->mainContext().save();
}

TEST(CutOffRecording, AKilledRecordingGoesIntoItsMeetingAtTheNextStart)
{
    ASSERT_TRUE(soundServerReachable()) << "run under scripts/run-tests";
    PulseTestDevices devices(QStringLiteral("killed"));
    ASSERT_TRUE(devices.isReady());
    const QProcessEnvironment home = applicationHome(QStringLiteral("killed-recording"));
    const QString folder = recordingsFolderOf(home);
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
    EXPECT_EQ(readStored(home, id).status, QStringLiteral("scheduled"));
    EXPECT_FALSE(readStored(home, id).hasAudio);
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

    const Reopened reopened = reopen(home, id);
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
    const QProcessEnvironment home = applicationHome(QStringLiteral("full-disk"));
    const QString folder = recordingsFolderOf(home);
    const QString speech = speechFile(QStringLiteral("We have twenty minutes, so let us start with the schedule and then go on to "
                                                     "the budget and the hiring plan for the next quarter."));

    Child child(home, QStringLiteral("fill"));
    ASSERT_TRUE(child.waitFor("recording", 120000)) << child.output.toStdString();
    const QUuid id = *uuidFromText(child.line("meeting"));
    auto remote = startPlaying(speech, devices.speakersSink);
    play(speech, devices.microphoneSink);
    remote->waitForFinished(30000);

    // The first failed write stops the recording and says why; with no room to turn the files
    // into one recording, the audio waits in them.
    ASSERT_TRUE(child.waitFor("waiting for room", 120000)) << child.output.toStdString();
    const QStringList notices = [&] {
        QStringList lines;
        for (const QByteArray& each : child.output.split('\n'))
            if (each.startsWith("notice: "))
                lines.append(QString::fromUtf8(each.mid(8)));
        return lines;
    }();
    ASSERT_GE(notices.size(), 2) << child.output.toStdString();
    EXPECT_EQ(notices[0], QStringLiteral("The recording's file can't grow any larger (the system's file size limit), so the recording "
                                         "of \u201cWeekly sync\u201d stopped. What was recorded until then is kept with the meeting."));
    EXPECT_EQ(notices[1], QStringLiteral("The recording's file can't grow any larger (the system's file size limit), so the recording "
                                         "of \u201cWeekly sync\u201d stopped. What was recorded is kept and goes into the meeting as "
                                         "soon as there is room."));
    EXPECT_FALSE(child.output.contains("System audio isn't being captured"));
    const StoredMeeting waiting = readStored(home, id);
    EXPECT_NE(waiting.status, QStringLiteral("completed")) << "never completed without its audio";
    EXPECT_FALSE(waiting.hasAudio);
    const auto journals = RecordingFiles::unfinished(folder);
    ASSERT_EQ(journals.size(), 1);
    const double kept = RecordingFiles::capturedSeconds(journals.first());
    // The system channel (stereo, 384 kB a second) holds 2 MB: about five and a half seconds.
    EXPECT_GT(kept, 4.0);
    EXPECT_LT(kept, 8.0);

    // Room again: the audio goes into the meeting, which is completed, and the files go.
    QFile room(home.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/room"));
    ASSERT_TRUE(room.open(QIODevice::WriteOnly));
    room.close();
    ASSERT_TRUE(child.waitFor("stored", 300000)) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("notice: The recording of \xe2\x80\x9cWeekly sync\xe2\x80\x9d is now saved with the meeting."))
        << child.output.toStdString();
    ASSERT_TRUE(child.process.waitForFinished(60000));
    EXPECT_EQ(child.process.exitCode(), 0) << child.output.toStdString();
    EXPECT_TRUE(waitUntil([&] { return filesIn(folder).isEmpty(); }, 10000)) << filesIn(folder).join(u' ').toStdString();

    const Reopened reopened = reopen(home, id);
    ASSERT_TRUE(reopened.meeting);
    EXPECT_EQ(reopened.meeting->statusRaw(), QStringLiteral("completed"));
    ASSERT_TRUE(reopened.meeting->audioData());
    EXPECT_NEAR(reopened.meeting->audioDuration().value_or(0), kept, 0.3);
    EXPECT_NEAR(playedSeconds(*reopened.meeting->audioData()), kept, 0.5);
}
