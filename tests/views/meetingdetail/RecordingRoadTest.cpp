// The road of one meeting through the detail view's model, on the test sound server and the real
// speech layer: Festival speech played into the microphone and speaker sinks while the meeting
// records, the live "You" and "Remote" lines, the stop, the stored recording, the offline
// transcript of the two channels with "You" and the remote speakers, the automatic analysis by a
// scripted model, the commitments and the search documents, all read back from the reopened
// SQLite file. Also: quitting during a recording keeps it, and a recording that cannot be saved
// keeps its channel files and says where until a save succeeds.

#include "CaptureTestSupport.h"
#include "MeetingDetailFixture.h"

#include "analysis/MeetingHighlightsService.h"
#include "audio/LiveTranscriberFactory.h"
#include "audio/MacAudioCaptureService.h"
#include "audio/MacLiveParakeetTranscribing.h"
#include "audio/RecordingFiles.h"
#include "audio/SpeechLayerRecognizer.h"
#include "audio/SpeechRecognition.h"
#include "integrations/CalendarService.h"
#include "models/Commitment.h"
#include "models/VectorDocument.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "views/meetingdetail/MeetingRecordingController.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <sqlite3.h>

using namespace tanvo;

namespace {

const char* extractionAnswer = R"(TITLE: Server migration review
SUMMARY:
The server migration went well over the weekend and nobody noticed downtime.
KEY_TOPICS:
- Server migration | finished over the weekend
ACTION_ITEMS:
- Send the migration report by Friday | Remote
DECISIONS:
- Keep the new servers | You
SENTIMENT:
positive)";

const char* commitmentsAnswer =
    R"({"commitments": [{"text": "Send the migration report on Friday", "fromPerson": "Remote", "toPerson": "You", "dueDateISO": "2026-03-20", "snippet": "I will send the report on Friday"}]})";

QStringList labelsOf(const QString& transcript)
{
    QStringList labels;
    for (const QString& block : transcript.split(QStringLiteral("\n\n"))) {
        const QString trimmed = block.trimmed();
        if (trimmed.startsWith(QStringLiteral("**")) && trimmed.indexOf(QStringLiteral(":**")) > 2)
            labels.append(trimmed.mid(2, trimmed.indexOf(QStringLiteral(":**")) - 2));
    }
    return labels;
}

class RecordingRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::soundServerReachable()) << "run under scripts/with-pulseaudio";
        devices = std::make_unique<test::PulseTestDevices>();
        ASSERT_TRUE(devices->isReady());
        fixture = std::make_unique<test::MeetingDetailFixture>();
        // The application's live transcription: the streaming recognizers of the speech layer,
        // with the system recognizer as capture's fallback.
        setLiveTranscriberFactory(makeLiveTranscriber);
        setSystemSpeechRecognizerFactory(speechLayerRecognizerFactory());
    }
    void TearDown() override
    {
        MacAudioCaptureService& capture = MacAudioCaptureService::shared();
        if (capture.isCapturing())
            test::await(capture.stopCapture());
        if (capture.activeMeetingID())
            capture.resetSession(*capture.activeMeetingID());
        setLiveTranscriberFactory({});
        setSystemSpeechRecognizerFactory({});
        fixture.reset();
        devices.reset();
    }

    static QString yourSpeech()
    {
        static const QString path =
            test::speechFile(QStringLiteral("Good morning, thanks for joining the call today. Did anybody notice any downtime?"));
        return path;
    }
    static QString remoteSpeech()
    {
        static const QString path = test::speechFile(
            QStringLiteral("Morning. The server migration went well over the weekend. I will send the report on Friday."),
            QStringLiteral("kal"));
        return path;
    }

    // Records the meeting from its view model while the user and then the other side speak.
    void recordBothSides(MacMeetingDetailViewModel& model)
    {
        model.startRecording();
        ASSERT_TRUE(test::waitUntil([&] { return model.isRecordingThisMeeting(); }, 60000)) << model.recordingError().toStdString();
        EXPECT_EQ(model.selectedTab(), QStringLiteral("Transcript"));
        EXPECT_EQ(model.transcriptState(), QStringLiteral("live"));
        EXPECT_EQ(model.recordingCard(), QStringLiteral("recording"));
        test::play(yourSpeech(), devices->microphoneSink);
        test::spin(600);
        test::play(remoteSpeech(), devices->speakersSink);
        test::spin(600);
    }

    std::unique_ptr<test::PulseTestDevices> devices;
    std::unique_ptr<test::MeetingDetailFixture> fixture;
};

}  // namespace

TEST_F(RecordingRoadTest, RecordStopTranscribeAnalyseAndReadBack)
{
    fixture->models.defaults->setValue(QStringLiteral("analysisAutoAnalyzeRecordings"), true);
    auto meeting = fixture->meeting(QStringLiteral("Weekly sync"));
    const QUuid id = meeting->id();
    auto model = fixture->viewModel(*meeting);
    ASSERT_EQ(model->recordItem(), QStringLiteral("record"));
    QSignalSpy posts(&AppNotificationCenter::shared(), &AppNotificationCenter::posted);

    recordBothSides(*model);
    EXPECT_EQ(fixture->copilot->activeMeeting(), meeting) << "the co-pilot follows the recording";
    bool askedForCopilotWindow = false;
    for (const auto& call : posts)
        askedForCopilotWindow |= call.first().toString() == QLatin1String(AppNotificationCenter::macOpenCopilotWindow);
    EXPECT_TRUE(askedForCopilotWindow);
    EXPECT_TRUE(CalendarService::isMeetingInUse(id));

    // The live transcript shows both sides while the meeting records.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QString live = model->liveTranscriptForThisMeeting();
            return live.contains(QStringLiteral("**You:**")) && live.contains(QStringLiteral("**Remote:**"));
        },
        60000))
        << model->liveTranscriptForThisMeeting().toStdString();

    model->stopRecording();
    EXPECT_TRUE(model->isFinalizingThisMeeting());
    EXPECT_EQ(model->recordingCard(), QStringLiteral("processing"));
    // The co-pilot lets go of the meeting before the offline work; only then do the scripted
    // answers go in, so none is taken by a co-pilot refresh.
    ASSERT_TRUE(test::waitUntil([&] { return !fixture->copilot->activeMeeting(); }, 60000));
    fixture->models.script->push(QString::fromUtf8(extractionAnswer));
    fixture->models.script->push(QString::fromUtf8(commitmentsAnswer));
    ASSERT_TRUE(test::waitUntil([&] { return !MacAudioCaptureService::shared().activeMeetingID(); }, 240000))
        << MacAudioCaptureService::shared().finalizeStatus().toStdString();
    EXPECT_TRUE(model->recordingError().isEmpty()) << model->recordingError().toStdString();
    EXPECT_FALSE(model->isReanalyzing());
    EXPECT_EQ(model->recordingCard(), QStringLiteral("playback"));
    EXPECT_EQ(model->recordItem(), QStringLiteral("reRecord"));
    ASSERT_TRUE(test::waitUntil([&] { return fixture->context().fetchCount<Commitment>() > 0; }, 30000));
    EXPECT_EQ(model->title(), QStringLiteral("Server migration review"));

    // Everything is read back from the file by a second store.
    DataController reopened(fixture->models.folder + QStringLiteral("/store.sqlite"), applicationStoreSchema(), *fixture->models.defaults);
    const auto stored = reopened.mainContext().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), id));
    ASSERT_EQ(stored.size(), 1);
    const Meeting& read = *stored.first();
    ASSERT_TRUE(read.audioData());
    EXPECT_GT(read.audioData()->size(), 1000);
    EXPECT_EQ(read.audioFormat(), QStringLiteral("m4a"));
    EXPECT_GT(read.audioDuration().value_or(0), 5.0);
    EXPECT_EQ(read.statusRaw(), QStringLiteral("completed"));
    EXPECT_TRUE(read.liveTranscript().contains(QStringLiteral("**Remote:**")));
    const QStringList labels = labelsOf(read.transcript());
    EXPECT_TRUE(labels.contains(QStringLiteral("You"))) << read.transcript().toStdString();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QString& label) { return label != QLatin1String("You"); }))
        << "a remote speaker: " << read.transcript().toStdString();
    EXPECT_NE(read.transcript(), read.liveTranscript()) << "the offline transcript replaced the live one";
    // The turns are stored with the recognizer's times: one per turn of the transcript, in its
    // order and with its speakers, the remote side after the user (it speaks second).
    const QList<TranscriptSegment> segments = read.transcriptSegments();
    ASSERT_EQ(segments.size(), labels.size()) << read.transcript().toStdString();
    for (qsizetype at = 0; at < segments.size(); ++at) {
        EXPECT_EQ(segments[at].speaker, labels[at]);
        EXPECT_LT(segments[at].startTime, segments[at].endTime);
        EXPECT_FALSE(segments[at].text.isEmpty());
    }
    const auto remote = std::find_if(segments.begin(), segments.end(), [](const TranscriptSegment& s) { return s.speaker != QLatin1String("You"); });
    ASSERT_NE(remote, segments.end());
    EXPECT_GT(remote->startTime, segments.first().startTime + 1.0);
    // Highlights are asked for at those times, not at times spread evenly over the meeting.
    const QString timed = MeetingHighlightsService::timestampedTranscript(read, MeetingHighlightsService::meetingLength(read));
    EXPECT_TRUE(timed.contains(u'[' + MeetingHighlightsService::timeStamp(remote->startTime) + QStringLiteral("] "))) << timed.toStdString();
    EXPECT_EQ(read.title(), QStringLiteral("Server migration review"));
    EXPECT_EQ(read.summary(), QStringLiteral("The server migration went well over the weekend and nobody noticed downtime."));
    ASSERT_EQ(read.actionItems().size(), 1);
    EXPECT_EQ(read.actionItems().first().description, QStringLiteral("Send the migration report by Friday"));
    EXPECT_TRUE(read.isProcessed());
    const auto commitments = reopened.mainContext().fetch<Commitment>();
    ASSERT_EQ(commitments.size(), 1);
    EXPECT_EQ(commitments.first()->text(), QStringLiteral("Send the migration report on Friday"));
    EXPECT_GT(reopened.mainContext().fetchCount<VectorDocument>(
                  FetchDescriptor().whereEqual(QStringLiteral("category"), read.vectorSourceID())),
              0)
        << "the meeting is indexed for search";

    // Shown meetings stay in use for the calendar's merges; closed ones are free again.
    EXPECT_TRUE(CalendarService::isMeetingInUse(id));
    model.reset();
    EXPECT_FALSE(CalendarService::isMeetingInUse(id));

    // The prompt carried the offline transcript, speakers included.
    const auto calls = fixture->models.script->calls();
    ASSERT_GE(calls.size(), 1);
    EXPECT_TRUE(calls.first().last().content.contains(QStringLiteral("**You:**")));
}

TEST_F(RecordingRoadTest, QuittingDuringARecordingStopsAndKeepsIt)
{
    auto meeting = fixture->meeting(QStringLiteral("Cut short"));
    auto model = fixture->viewModel(*meeting);
    recordBothSides(*model);
    // The view goes away first; the recording does not.
    model.reset();
    ASSERT_TRUE(MacAudioCaptureService::shared().isCapturing());
    const auto micFile = MacAudioCaptureService::shared().lastMicURL();
    ASSERT_TRUE(micFile);
    MeetingRecordingController& controller = MeetingRecordingController::shared();
    EXPECT_TRUE(controller.hasRecordingToKeep());
    bool done = false;
    controller.stopKeepingRecording([&] { done = true; });
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 60000));
    EXPECT_FALSE(controller.hasRecordingToKeep());
    EXPECT_FALSE(MacAudioCaptureService::shared().activeMeetingID());

    DataController reopened(fixture->models.folder + QStringLiteral("/store.sqlite"), applicationStoreSchema(), *fixture->models.defaults);
    const auto stored = reopened.mainContext().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), meeting->id()));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored.first()->hasAudio());
    EXPECT_EQ(stored.first()->statusRaw(), QStringLiteral("completed"));
    EXPECT_FALSE(stored.first()->liveTranscript().isEmpty());
    // Not transcribed yet: the journal, marked as stored, and the channel files stay for the next
    // start.
    const auto journalOfTheMeeting = [&]() -> std::optional<RecordingFiles::Journal> {
        for (const RecordingFiles::Journal& journal : RecordingFiles::unfinished(RecordingFiles::folder()))
            if (journal.meetingID == meeting->id())
                return journal;
        return std::nullopt;
    };
    ASSERT_TRUE(journalOfTheMeeting());
    EXPECT_TRUE(journalOfTheMeeting()->audioStored);
    EXPECT_TRUE(QFile::exists(*micFile)) << "the next start transcribes from them";

    // With nothing recording, quitting goes on at once.
    bool immediate = false;
    controller.stopKeepingRecording([&] { immediate = true; });
    EXPECT_TRUE(immediate);

    // The next start transcribes the meeting from its files, without storing its audio again;
    // then the journal and the files go.
    fixture->models.defaults->setValue(QStringLiteral("diarizationModel"), QStringLiteral("channel_based"));
    const QByteArray audio = *meeting->audioData();
    controller.storeUnfinishedRecordings(MeetingRecordingController::Occasion::launch);
    EXPECT_EQ(controller.notice(), QStringLiteral("The recording of \u201cCut short\u201d was not transcribed before Tanvo last "
                                                  "ended: it is transcribed now."));
    ASSERT_TRUE(test::waitUntil([&] { return !journalOfTheMeeting() && !controller.isAwaitingTranscript(meeting->id()); }, 240000));
    EXPECT_TRUE(meeting->transcript().contains(QStringLiteral("**You:**"))) << meeting->transcript().toStdString();
    EXPECT_EQ(*meeting->audioData(), audio);
    EXPECT_TRUE(test::waitUntil([&] { return !QFile::exists(*micFile); }));
    controller.dismissNotice();
}

TEST_F(RecordingRoadTest, TheStopStoresTheRecordingWithTheCopilotsMarksInOneSave)
{
    fixture->models.defaults->setValue(QStringLiteral("diarizationModel"), QStringLiteral("channel_based"));
    auto meeting = fixture->meeting(QStringLiteral("Marked"));
    auto model = fixture->viewModel(*meeting);
    model->startRecording();
    ASSERT_TRUE(test::waitUntil([&] { return model->isRecordingThisMeeting(); }, 60000)) << model->recordingError().toStdString();
    test::play(yourSpeech(), devices->microphoneSink);
    fixture->copilot->addMark(QStringLiteral("Budget agreed"));

    // Every save of meetings updates each list and view of them: the stop makes one.
    int meetingSaves = 0;
    QObject::connect(&fixture->context(), &DataContext::recordsSaved, model.get(), [&](const QString& typeName, const SavedRecords&) {
        if (typeName == Meeting::schema().name && fixture->copilot->activeMeeting())
            ++meetingSaves;
    });
    model->stopRecording();
    ASSERT_TRUE(test::waitUntil([&] { return !fixture->copilot->activeMeeting(); }, 60000));
    EXPECT_EQ(meetingSaves, 1);
    ASSERT_TRUE(test::waitUntil([&] { return !MacAudioCaptureService::shared().activeMeetingID(); }, 240000));

    DataController reopened(fixture->models.folder + QStringLiteral("/store.sqlite"), applicationStoreSchema(), *fixture->models.defaults);
    const auto stored = reopened.mainContext().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), meeting->id()));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored.first()->hasAudio());
    EXPECT_EQ(stored.first()->statusRaw(), QStringLiteral("completed"));
    const auto highlights = stored.first()->highlights();
    ASSERT_EQ(highlights.size(), 1);
    EXPECT_EQ(highlights.first().text, QStringLiteral("Budget agreed"));
    EXPECT_EQ(highlights.first().highlightType, MeetingHighlight::HighlightType::important);
}

TEST_F(RecordingRoadTest, ARecordingThatCannotBeSavedKeepsItsChannelFilesAndSaysWhereUntilASaveSucceeds)
{
    fixture->models.defaults->setValue(QStringLiteral("diarizationModel"), QStringLiteral("channel_based"));
    auto meeting = fixture->meeting(QStringLiteral("Locked store"));
    auto model = fixture->viewModel(*meeting);
    model->startRecording();
    ASSERT_TRUE(test::waitUntil([&] { return model->isRecordingThisMeeting(); }, 60000));
    test::play(yourSpeech(), devices->microphoneSink);

    // Another connection holds the store's write lock while the recording is stored.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((fixture->models.folder + QStringLiteral("/store.sqlite")).toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto micFile = MacAudioCaptureService::shared().lastMicURL();
    ASSERT_TRUE(micFile);
    // The recording is written on the store's writer thread, which waits there for the lock
    // (5 s) until it gives up: the window goes on meanwhile, never held for that wait.
    QElapsedTimer sinceTick;
    qint64 longestHeld = 0;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] { longestHeld = std::max(longestHeld, sinceTick.restart()); });
    sinceTick.start();
    window.start(10);
    model->stopRecording();
    ASSERT_TRUE(test::waitUntil([&] { return model->recordingError().contains(QStringLiteral("kept at")); }, 60000));
    window.stop();
    EXPECT_LT(longestHeld, 2500) << "the window waited for the store's lock";
    // Until a save succeeds, the channel files and their journal are the recording.
    const auto journalsOfTheMeeting = [&] {
        const auto journals = RecordingFiles::unfinished(RecordingFiles::folder());
        return std::count_if(journals.begin(), journals.end(),
                             [&](const RecordingFiles::Journal& journal) { return journal.meetingID == meeting->id(); });
    };
    EXPECT_TRUE(QFile::exists(*micFile));
    EXPECT_EQ(journalsOfTheMeeting(), 1);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(model->recordingError().startsWith(QStringLiteral("The recording couldn't be saved: ")));
    EXPECT_TRUE(model->recordingError().contains(*micFile)) << model->recordingError().toStdString();
    EXPECT_TRUE(meeting->hasAudio()) << "the recording stays in the record for the next save";

    // The first save that succeeds stores the recording with it; its journal and its files go
    // once the offline transcription, which has not read them yet, is done.
    MeetingRecordingController& controller = MeetingRecordingController::shared();
    ASSERT_TRUE(controller.isAwaitingTranscript(meeting->id()));
    fixture->context().save();
    EXPECT_EQ(journalsOfTheMeeting(), 1) << "not transcribed yet";
    EXPECT_TRUE(QFile::exists(*micFile)) << "still to be transcribed";
    ASSERT_TRUE(test::waitUntil([&] { return !MacAudioCaptureService::shared().activeMeetingID(); }, 240000));
    ASSERT_TRUE(test::waitUntil([&] { return !controller.isAwaitingTranscript(meeting->id()); }, 240000));
    EXPECT_TRUE(meeting->transcript().contains(QStringLiteral("**You:**"))) << meeting->transcript().toStdString();
    EXPECT_EQ(journalsOfTheMeeting(), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !QFile::exists(*micFile); }));
    EXPECT_EQ(controller.notice(), QStringLiteral("The recording of \u201cLocked store\u201d is now saved with the meeting."));
    controller.dismissNotice();
    model->handleDetailDisappear();
}

TEST_F(RecordingRoadTest, TheScheduledEndStopsTheRecordingWithNoWindowOpen)
{
    fixture->models.defaults->setValue(QStringLiteral("macAutoEndMeetingsAtScheduledEnd"), true);
    fixture->models.defaults->setValue(QStringLiteral("diarizationModel"), QStringLiteral("channel_based"));
    auto meeting = fixture->meeting(QStringLiteral("Ends on its own"));
    meeting->setEndTime(Dates::now().addSecs(8));
    fixture->context().save();
    auto model = fixture->viewModel(*meeting);
    model->startRecording();
    ASSERT_TRUE(test::waitUntil([&] { return model->isRecordingThisMeeting(); }, 60000));
    // The window goes; at the scheduled end the recording stops and is stored all the same.
    model.reset();
    test::play(yourSpeech(), devices->microphoneSink);
    ASSERT_TRUE(test::waitUntil([&] { return !MacAudioCaptureService::shared().isCapturing(); }, 60000));
    ASSERT_TRUE(test::waitUntil([&] { return !MacAudioCaptureService::shared().activeMeetingID(); }, 240000));
    EXPECT_TRUE(meeting->hasAudio());
    EXPECT_EQ(meeting->statusRaw(), QStringLiteral("completed"));
    EXPECT_TRUE(meeting->transcript().contains(QStringLiteral("**You:**"))) << meeting->transcript().toStdString();
}
