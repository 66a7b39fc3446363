// The capture service end to end on the test sound server: starts, pauses, resumes and stops
// recordings with a scripted live transcriber, and checks the result, the files and the faults
// around failed starts, failed resumes and clean-up.

#include "CaptureFakes.h"
#include "CaptureTestSupport.h"

#include "audio/MacAudioCaptureService.h"
#include "audio/RecordingFiles.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

using namespace tanvo;

namespace {

// Gives each test its own sinks, temporary folder, fakes and service, with empty settings and an
// empty recordings folder. The fakes are installed before the service exists, and TearDown undoes
// things in the opposite direction, service first.
class MacAudioCaptureServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::soundServerReachable()) << "run under scripts/with-pulseaudio";
        devices = std::make_unique<test::PulseTestDevices>();
        ASSERT_TRUE(devices->isReady());
        folder = test::privateTemporaryFolder(QStringLiteral("service"));
        // The tests count what lies in this folder, so files and journals of an earlier test must
        // not remain.
        QDir(RecordingFiles::folder()).removeRecursively();
        // Several tests store a pipeline, a gain or an engine, which would otherwise change how
        // the next test records.
        UserDefaults::standard().clear();
        transcriber = test::installFakeTranscriber();
        recognition = test::installScriptedRecognizer();
        service = std::make_unique<MacAudioCaptureService>();
    }
    void TearDown() override
    {
        // The service goes while its sinks still exist, since a failed assertion can leave it
        // recording.
        service.reset();
        // The installed factories hold the fakes' states by shared_ptr; replacing them with empty
        // ones lets go of these.
        setLiveTranscriberFactory({});
        setSystemSpeechRecognizerFactory({});
        // A test that fails after fixing the time would otherwise leave the clock standing for the
        // next one.
        Dates::setNowForTesting(std::nullopt);
        devices.reset();
    }

    // Returns when the whole start is done and rethrows the service's error, which the tests of
    // failed starts catch.
    void start() { test::await(service->startCapture(QStringLiteral("en-US"), [](const QString&) {})); }

    // Looks in the private TMPDIR folder, not in the recordings folder that recordings() lists.
    QStringList files(const QString& pattern) const { return QDir(folder).entryList({pattern}, QDir::Files); }
    // What the recordings folder holds: channel files and journals.
    static QStringList recordings(const QString& pattern = QStringLiteral("*"))
    {
        return QDir(RecordingFiles::folder()).entryList({pattern}, QDir::Files);
    }

    static QString speech()
    {
        // Static, so Festival speaks the sentence once and later tests reuse the file.
        static const QString path = test::speechFile(QStringLiteral("Good morning. Let us start with the budget."));
        return path;
    }

    // Decodes the whole M4A and counts samples instead of relying on a stated length: 96000
    // samples at 48000 per second are 2.0 seconds.
    double decodedSeconds(const QByteArray& bytes)
    {
        const QString path = QDir(test::makeTemporaryFolder(QStringLiteral("decoded"))).filePath(QStringLiteral("r.m4a"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        return double(AudioFiles::readMonoSamples(path, 48000).size()) / 48000;
    }

    std::unique_ptr<test::PulseTestDevices> devices;
    QString folder;
    std::shared_ptr<test::FakeTranscriberState> transcriber;
    std::shared_ptr<test::ScriptedRecognition> recognition;
    std::unique_ptr<MacAudioCaptureService> service;
};

}  // namespace

TEST_F(MacAudioCaptureServiceTest, RecordingWithAPauseGivesAnM4AWithoutThePause)
{
    // Attached before the start, so the change to capturing is counted.
    QSignalSpy capturing(service.get(), &MacAudioCaptureService::isCapturingChanged);
    start();
    ASSERT_TRUE(service->isCapturing());
    EXPECT_EQ(capturing.count(), 1);
    EXPECT_TRUE(service->isMicActive());
    EXPECT_FALSE(service->isMicAECActive());
    EXPECT_TRUE(service->liveParakeet());

    const QString mic = QFileInfo(*service->lastMicURL()).fileName();
    const QString system = QFileInfo(*service->lastSystemURL()).fileName();
    ASSERT_TRUE(mic.startsWith(QStringLiteral("mic_")) && mic.endsWith(QStringLiteral(".caf")));
    ASSERT_TRUE(system.startsWith(QStringLiteral("sys_")) && system.endsWith(QStringLiteral(".caf")));
    // The name is a prefix of 4 characters, a UUID of 36 and the extension. The two files of one
    // recording share the UUID, which is how they are seen to belong together.
    EXPECT_EQ(mic.mid(4, 36), system.mid(4, 36));
    EXPECT_FALSE(QUuid::fromString(mic.mid(4, 36)).isNull());

    // Starts the remote side without waiting, so that both channels carry speech at the same time.
    auto remote = test::startPlaying(speech(), devices->speakersSink);
    test::play(speech(), devices->microphoneSink);
    remote->waitForFinished(30000);
    service->pauseCapture();
    EXPECT_TRUE(service->isPaused());
    // Read after the pause took effect; the same value two seconds later shows that the clock
    // stands still.
    const double atPause = service->duration();
    test::spin(2000);
    EXPECT_DOUBLE_EQ(service->duration(), atPause);
    service->resumeCapture();
    EXPECT_FALSE(service->isPaused());
    test::spin(1000);

    auto result = test::await(service->stopCapture());
    ASSERT_TRUE(result);
    EXPECT_FALSE(service->isCapturing());
    EXPECT_EQ(service->micLevel(), 0.0f);
    // If the pause came at 4.0 seconds, the second recorded after it makes 5.0. Counting the pause
    // would give 7.0, well outside the tolerance.
    EXPECT_NEAR(result->duration, atPause + 1.0, 0.4);
    // Compares the stated duration with the sound itself, so the pause must be missing from the
    // audio and not just from the clock.
    EXPECT_NEAR(decodedSeconds(result->data), result->duration, 0.5)
        << "mic " << AudioFiles::info(*result->micURL).durationSeconds() << " system "
        << AudioFiles::info(*result->systemURL).durationSeconds();
    // This text comes from the transcriber's stop(), so the service has to wait for it before it
    // builds the result.
    EXPECT_EQ(result->transcript, transcriber->finalText);
    EXPECT_EQ(service->liveTranscript(), transcriber->finalText);
    EXPECT_EQ(service->accumulatedTranscript(), transcriber->finalText);
    EXPECT_TRUE(service->currentSegmentText().isEmpty());
    EXPECT_GT(transcriber->micBuffers.load(), 0);
    EXPECT_GT(transcriber->systemBuffers.load(), 0);
    EXPECT_FALSE(transcriber->calledOffMainThread.load());
    // A count above zero gives the next check its meaning: the flag would also be false if no
    // buffer had been prepared.
    EXPECT_GT(transcriber->preparedOffMainThread.load(), 0);
    EXPECT_FALSE(transcriber->preparedOnMainThread.load());
    EXPECT_TRUE(QFile::exists(*result->micURL));
    EXPECT_TRUE(QFile::exists(*result->systemURL));
    // Intermediate files of the merge must be gone from the temporary folder once the stop has
    // returned, while the two channel files remain.
    EXPECT_TRUE(files(QStringLiteral("merged_*")).isEmpty());
    EXPECT_TRUE(files(QStringLiteral("conv_*")).isEmpty());
    EXPECT_TRUE(files(QStringLiteral("*.clean.caf")).isEmpty());

    // A second stop gives nothing.
    EXPECT_FALSE(test::await(service->stopCapture()));
    // Without an argument this removes the files of the last recording and also forgets their
    // paths.
    service->deleteTemporaryRecordingFiles();
    EXPECT_FALSE(QFile::exists(*result->micURL));
    EXPECT_FALSE(service->lastMicURL());
}

TEST_F(MacAudioCaptureServiceTest, FailedStartLeavesNothingRunning)
{
    // Replaces the default source set by the devices with a name that does not exist, so opening
    // the microphone fails.
    qputenv("PULSE_SOURCE", "tanvo_no_such_microphone");
    try {
        start();
        FAIL() << "no error";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("No microphone input available"));
    }
    EXPECT_FALSE(service->isCapturing());
    EXPECT_FALSE(service->isStarting());
    EXPECT_FALSE(service->engine());
    EXPECT_FALSE(service->liveParakeet());
    EXPECT_FALSE(service->isPreparingLiveTranscription());
    EXPECT_TRUE(service->liveTranscriptionPreparationStatus().isEmpty());
    EXPECT_FALSE(service->isMicActive());
    // Both places are checked: temporary files here, channel files and journals in the recordings
    // folder below.
    EXPECT_TRUE(files(QStringLiteral("*")).isEmpty()) << files(QStringLiteral("*")).join(' ').toStdString();
    EXPECT_TRUE(recordings().isEmpty()) << "no channel file and no journal: " << recordings().join(' ').toStdString();
    // The next start works.
    qputenv("PULSE_SOURCE", (devices->microphoneSink + QStringLiteral(".monitor")).toUtf8());
    // A starting flag left set by the failure would make this start return without recording.
    start();
    EXPECT_TRUE(service->isCapturing());
    test::await(service->stopCapture());
}

TEST_F(MacAudioCaptureServiceTest, SecondStartAndStopWhileStartingChangeNothing)
{
    // Holds the first start suspended inside the transcriber long enough for the second start and
    // the stop to arrive.
    transcriber->startDelayMs = 600;
    bool firstDone = false;
    // Service and flag are passed as arguments because a coroutine copies its parameters into its
    // own frame, while captures stay in the lambda object.
    auto starter = [](MacAudioCaptureService* service, bool* done) -> QCoro::Task<void> {
        co_await service->startCapture(QStringLiteral("en-US"), [](const QString&) {});
        *done = true;
    };
    // A QCoro task runs at once up to its first suspension, so the starting state can be checked
    // on the very next line.
    auto first = starter(service.get(), &firstDone);
    EXPECT_TRUE(service->isStarting());
    EXPECT_TRUE(service->isPreparingLiveTranscription());
    EXPECT_EQ(service->liveTranscriptionPreparationStatus(), QStringLiteral("Starting live transcription…"));
    // An unchanged generation shows that the second start did not open a session of its own; the
    // language below would show it too.
    const quint64 generation = service->captureGeneration();
    test::await(service->startCapture(QStringLiteral("de-DE"), [](const QString&) {}));
    EXPECT_EQ(service->captureGeneration(), generation);
    EXPECT_EQ(service->recognitionLanguage(), QStringLiteral("en-US"));
    // A stop during the start gives an empty result and is not remembered: the first start still
    // ends in a running recording.
    EXPECT_FALSE(test::await(service->stopCapture()));
    // The transcriber's delay is a Qt timer, so the event loop has to run for the start to finish.
    while (!firstDone)
        test::spin(50);
    EXPECT_TRUE(service->isCapturing());
    EXPECT_EQ(transcriber->starts, 1);
    EXPECT_FALSE(service->isPreparingLiveTranscription());
    test::await(service->stopCapture());
}

TEST_F(MacAudioCaptureServiceTest, FailedResumeKeepsTheAudioPausedToo)
{
    start();
    test::spin(500);
    service->pauseCapture();
    // The microphone disappears while paused: its stream cannot come back.
    devices->unloadMicrophone();
    // Lets the loss of the source reach the process before the resume tries to use it.
    test::spin(300);
    EXPECT_THROW(service->resumeCapture(), DomainError);
    EXPECT_TRUE(service->isPaused());
    ASSERT_TRUE(service->engine());
    // Service and engine must agree. If the engine alone had resumed the system side, the speech
    // played below would be recorded during a pause.
    EXPECT_TRUE(service->engine()->isPaused());
    const double duration = service->duration();
    test::play(speech(), devices->speakersSink);
    // The duration must not move either, although the failed resume had begun.
    EXPECT_DOUBLE_EQ(service->duration(), duration);
    auto result = test::await(service->stopCapture());
    ASSERT_TRUE(result);
    // The speech played while paused is nowhere in the system file.
    EXPECT_LT(test::rms(AudioFiles::readMonoSamples(*result->systemURL, 48000)), 0.002);
}

TEST_F(MacAudioCaptureServiceTest, CleanUpOfAnOldResultLeavesTheNewRecordingAlone)
{
    start();
    test::spin(500);
    auto old = test::await(service->stopCapture());
    ASSERT_TRUE(old);
    // The new recording begins before the old result is cleaned up, so two pairs of channel files
    // exist at once.
    start();
    const QString newMic = *service->lastMicURL();
    test::spin(500);
    service->deleteTemporaryRecordingFiles();  // a recording runs: its files are not touched
    EXPECT_TRUE(QFile::exists(newMic));
    // Given a result, the clean-up goes by the paths in it, so it works during a recording and
    // touches just that pair.
    service->deleteTemporaryRecordingFiles(*old);
    EXPECT_FALSE(QFile::exists(*old->micURL));
    EXPECT_FALSE(QFile::exists(*old->systemURL));
    EXPECT_TRUE(QFile::exists(newMic));
    // The remembered path belongs to the newer recording, so removing the older files must not
    // clear it.
    EXPECT_EQ(service->lastMicURL(), newMic);
    auto result = test::await(service->stopCapture());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->micURL, newMic);
}

TEST_F(MacAudioCaptureServiceTest, StopFinishingDuringANewRecordingLeavesItsTexts)
{
    start();
    const QString oldMic = *service->lastMicURL();
    test::spin(700);
    // The outer optional tells whether the stop has returned; the inner one is its result, which
    // may itself be empty. A single optional could not tell "still running" from "nothing
    // recorded".
    std::optional<std::optional<MacAudioCaptureService::CaptureResult>> finished;
    auto stopper = [](MacAudioCaptureService* service, decltype(finished)* out) -> QCoro::Task<void> {
        *out = co_await service->stopCapture();
    };
    // Runs up to the first suspension in the stop. By then the service no longer counts as
    // capturing, which is what lets a new start through.
    auto stopping = stopper(service.get(), &finished);
    // The stop is suspended in the engine's teardown; a new recording starts meanwhile.
    EXPECT_FALSE(service->isCapturing());
    EXPECT_FALSE(test::await(service->stopCapture())) << "a second stop gives nothing at once";
    transcriber->finalText = QStringLiteral("**You:** newer");
    start();
    // Only the older stop is awaited here; the newer recording keeps running behind it.
    while (!finished)
        test::spin(50);
    ASSERT_TRUE(*finished);
    EXPECT_EQ((*finished)->micURL, oldMic);
    EXPECT_NE(service->lastMicURL(), oldMic);
    // The new recording has no text yet, so whatever stands here could only have been written by
    // the older stop.
    EXPECT_TRUE(service->liveTranscript().isEmpty()) << "the newer recording's text is not overwritten";
    test::await(service->stopCapture());
}

TEST_F(MacAudioCaptureServiceTest, FailingLiveTranscriberFallsBackToTheSystemRecognizer)
{
    transcriber->failStart = true;
    // Must exist before the start, because the message is logged while the start runs.
    LogCapture log;
    start();
    EXPECT_TRUE(log.contains(
        QStringLiteral("⚠️ Failed to start Parakeet live transcription (model missing) — falling back to the plain recognizer.")));
    EXPECT_FALSE(service->liveParakeet());
    // A task exists only if the service went on to the recognizer after the transcriber threw, and
    // within the same start.
    ASSERT_TRUE(recognition->latest());
    // The language given to startCapture has to reach the recognizer's factory as well.
    EXPECT_EQ(recognition->locales.back(), QStringLiteral("en-US"));
    test::play(speech(), devices->microphoneSink);
    EXPECT_GT(recognition->latest()->buffers.load(), 0) << "capture paths append to the request";
    test::await(service->stopCapture());
}

TEST_F(MacAudioCaptureServiceTest, NoRecognizerMeansSpeechUnavailable)
{
    // Selects the system recognizer directly; with the default engine the fake transcriber would
    // start and availability would not matter.
    UserDefaults::standard().setValue(QStringLiteral("liveTranscriptionEngine"), QStringLiteral("appleSpeech"));
    recognition->available = false;
    try {
        start();
        FAIL() << "no error";
    } catch (const MacAudioCaptureService::CaptureError& error) {
        EXPECT_EQ(error.value(), MacAudioCaptureService::CaptureError::speechUnavailable);
        EXPECT_EQ(error.description(), QStringLiteral("Speech recognition is not available"));
    }
    EXPECT_FALSE(service->isCapturing());
    EXPECT_FALSE(service->engine());
    // The refused start must not leave a channel file or a journal, which would later pass for an
    // unfinished recording.
    EXPECT_TRUE(recordings().isEmpty()) << recordings().join(' ').toStdString();
}

TEST_F(MacAudioCaptureServiceTest, BuiltInSpeakersOnLegacyChooseTheMicrophoneMode)
{
    // Speakers that say they are built in, on the screen-capture ("legacy") pipeline.
    devices.reset();
    // The old pair is destroyed before this one is made because its destructor unsets PULSE_SINK
    // and PULSE_SOURCE. A plain assignment would build the new pair first and then wipe the
    // variables it had just set.
    devices = std::make_unique<test::PulseTestDevices>(QStringLiteral("internal"), QStringLiteral("device.form_factor=internal"));
    struct Case {
        const char* name;
        QVariant aecEnabled;
        bool micActive, aecActive;
    };
    // With echo cancellation the microphone runs beside the speakers; without it the microphone
    // stays off. The text "no" is not a Boolean, so it does not switch the cancellation off.
    const Case cases[] = {{"echo cancellation on", true, true, true},
                          {"echo cancellation off", false, false, false},
                          {"a stored text counts as on", QStringLiteral("no"), true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standard().setValue(QStringLiteral("systemAudioCapturePipeline"), QStringLiteral("legacy"));
        UserDefaults::standard().setValue(QStringLiteral("aecEnabled"), c.aecEnabled);
        LogCapture log;
        start();
        EXPECT_TRUE(service->usingBuiltInSpeakers());
        EXPECT_EQ(service->isMicActive(), c.micActive);
        EXPECT_EQ(service->isMicAECActive(), c.aecActive);
        // This pipeline writes the system channel as M4A, where the other recordings here have a
        // .caf file.
        EXPECT_TRUE(QFileInfo(*service->lastSystemURL()).fileName().endsWith(QStringLiteral(".m4a")));
        EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Live transcription: Parakeet selected but legacy capture is on")));
        test::play(speech(), devices->speakersSink);
        auto result = test::await(service->stopCapture());
        ASSERT_TRUE(result);
        // Holds for the case without a microphone too, where the merged sound comes from the
        // system channel alone.
        EXPECT_GT(decodedSeconds(result->data), 1.0);
        // The result names a microphone path in each case, but a file stands behind it only where
        // the microphone ran.
        EXPECT_EQ(QFile::exists(*result->micURL), c.micActive);
    }
}

TEST_F(MacAudioCaptureServiceTest, MicrophoneGainSetting)
{
    // Pairs of stored value and expected gain: nothing stored or a text gives 4.0, while numbers
    // are taken as they are, so the integer 2 becomes 2.0.
    const std::pair<QVariant, float> cases[] = {
        {QVariant(), 4.0f}, {QStringLiteral("loud"), 4.0f}, {2.5, 2.5f}, {QVariant(qint64(2)), 2.0f}, {1.0, 1.0f}};
    for (const auto& [stored, expected] : cases) {
        UserDefaults::standard().setValue(QStringLiteral("micGain"), stored);
        start();
        ASSERT_TRUE(service->engine());
        EXPECT_FLOAT_EQ(service->engine()->micGain, expected);
        // The recording ends in each round, so the next start builds an engine from the newly
        // stored gain.
        test::await(service->stopCapture());
    }
}

TEST_F(MacAudioCaptureServiceTest, SilentSystemAudioRecommendsTheLegacyPath)
{
    start();
    QDateTime now = QDateTime::currentDateTimeUtc();
    // From here the clock stands still and moves only when the test sets it. Nothing runs the
    // event loop in between, so level reports queued by the running engine do not add to the 39
    // sent by hand.
    Dates::setNowForTesting(now);
    for (int i = 0; i < 39; ++i)
        service->observeSystemAudioLevel(0.0f);
    // Lets 16 seconds pass without waiting, which leaves the number of reports as the one
    // condition not yet met.
    now = now.addSecs(16);
    Dates::setNowForTesting(now);
    EXPECT_FALSE(service->shouldRecommendLegacySystemAudioCapture()) << "39 reports are not enough";
    // The fortieth report tips it. A level of 0.001 still counts as silence, while the 0.003 sent
    // next counts as a signal.
    service->observeSystemAudioLevel(0.001f);
    EXPECT_TRUE(service->shouldRecommendLegacySystemAudioCapture());
    service->observeSystemAudioLevel(0.003f);
    EXPECT_FALSE(service->shouldRecommendLegacySystemAudioCapture());
    // A signal heard once is remembered for this recording, so renewed silence does not bring the
    // advice back.
    service->observeSystemAudioLevel(0.0f);
    EXPECT_FALSE(service->shouldRecommendLegacySystemAudioCapture()) << "a meaningful signal was seen";
    // Changes the stored pipeline at once, but the running recording carries on as it is; the
    // queued mark goes when it stops.
    service->queueLegacySystemAudioCapture();
    EXPECT_TRUE(service->legacySystemAudioCaptureQueued());
    EXPECT_EQ(SystemAudioPipelines::current(), SystemAudioPipeline::legacy);
    Dates::setNowForTesting(std::nullopt);
    test::await(service->stopCapture());
    EXPECT_FALSE(service->legacySystemAudioCaptureQueued());
}

TEST_F(MacAudioCaptureServiceTest, ResetSessionOnlyForTheIdleActiveMeeting)
{
    const QUuid meeting = QUuid::createUuid();
    service->setActiveMeetingID(meeting);
    service->setFinalizeStatus(QStringLiteral("Wrapping up recording…"));
    // Names a different meeting, so it must change nothing even though the service is idle.
    service->resetSession(QUuid::createUuid());
    EXPECT_EQ(service->activeMeetingID(), meeting);
    start();
    // Now the meeting is right but a recording runs, which also blocks the reset. Only the last
    // call meets both conditions.
    service->resetSession(meeting);
    EXPECT_EQ(service->activeMeetingID(), meeting);
    test::await(service->stopCapture());
    service->resetSession(meeting);
    EXPECT_FALSE(service->activeMeetingID());
    EXPECT_TRUE(service->finalizeStatus().isEmpty());
    EXPECT_TRUE(service->liveTranscript().isEmpty());
}

// The channel files carry the meeting they were recorded for, until they are removed or kept.
TEST_F(MacAudioCaptureServiceTest, ChannelFilesRememberTheirMeeting)
{
    const QUuid first = QUuid::createUuid();
    // Set before the start, because the recording takes its meeting from the one active then.
    service->setActiveMeetingID(first);
    start();
    EXPECT_EQ(service->lastSessionMeetingID(), first);
    // Beside them, before the first sample, the journal that names the meeting: what a killed
    // process leaves is found again with it.
    EXPECT_EQ(QFileInfo(*service->lastMicURL()).absolutePath(), RecordingFiles::folder());
    const QList<RecordingFiles::Journal> journals = RecordingFiles::unfinished(RecordingFiles::folder());
    // Exactly one, since SetUp emptied the folder; a recording still running counts as unfinished.
    ASSERT_EQ(journals.size(), 1);
    EXPECT_EQ(journals.first().meetingID, first);
    EXPECT_EQ(journals.first().micPath, *service->lastMicURL());
    EXPECT_EQ(journals.first().systemPath, *service->lastSystemURL());
    ASSERT_TRUE(service->recordingJournal());
    EXPECT_EQ(service->recordingJournal()->recordingID, journals.first().recordingID);
    // Recordings are private speech, so only the owner may list or enter the folder.
    EXPECT_EQ(test::fileMode(RecordingFiles::folder()), 0700);
    test::spin(300);
    auto result = test::await(service->stopCapture());
    ASSERT_TRUE(result);
    service->resetSession(first);
    // The reset cleared the active meeting, yet the files must still tell whose they are so that
    // they can be cleaned up later.
    EXPECT_EQ(service->lastSessionMeetingID(), first) << "the files outlive the session";

    // Kept files stay on disk but are no longer anybody's to clean up.
    service->keepTemporaryRecordingFiles();
    EXPECT_FALSE(service->lastSessionMeetingID());
    EXPECT_FALSE(service->lastMicURL());
    // Keeping the files made the service forget their paths, so this clean-up finds nothing to
    // remove.
    service->deleteTemporaryRecordingFiles();
    EXPECT_TRUE(QFile::exists(*result->micURL));
    EXPECT_TRUE(QFile::exists(*result->systemURL));

    // A recording with no meeting named leaves its files without one.
    start();
    // The reset above left no active meeting for this recording to take over.
    EXPECT_FALSE(service->lastSessionMeetingID());
    auto second = test::await(service->stopCapture());
    ASSERT_TRUE(second);
    // Set only after the recording. The clean-up must go by the meeting noted with the files, here
    // none, and not by the one active now.
    service->setActiveMeetingID(first);
    service->deleteTemporaryRecordingFiles(*second);
    EXPECT_FALSE(service->lastMicURL());
}

TEST(SystemAudioPipelineSetting, SettlesTheStoredValue)
{
    // "stored" is the text the setting must hold after current() has been asked, which can differ
    // from what was put in.
    struct Case {
        const char* name;
        QVariant pipeline;
        QVariant legacy;
        SystemAudioPipeline expected;
        QString stored;
    };
    // A known pipeline name wins. Otherwise a Boolean legacy flag decides, and without one the
    // choice is tarvelStyle. For example "fancy" with the flag false gives modern, and "modern"
    // replaces "fancy" in the settings.
    const Case cases[] = {
        {"modern kept", QStringLiteral("modern"), {}, SystemAudioPipeline::modern, QStringLiteral("modern")},
        {"unknown value, no legacy flag", QStringLiteral("fancy"), {}, SystemAudioPipeline::tarvelStyle, QStringLiteral("tarvel_style")},
        {"nothing stored", {}, {}, SystemAudioPipeline::tarvelStyle, QStringLiteral("tarvel_style")},
        {"legacy flag true", {}, true, SystemAudioPipeline::legacy, QStringLiteral("legacy")},
        {"legacy flag false", QStringLiteral("fancy"), false, SystemAudioPipeline::modern, QStringLiteral("modern")},
        {"legacy flag not a Boolean", {}, QStringLiteral("yes"), SystemAudioPipeline::tarvelStyle, QStringLiteral("tarvel_style")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults& defaults = UserDefaults::standard();
        defaults.clear();
        // An empty QVariant stands for a key with no value.
        defaults.setValue(QStringLiteral("systemAudioCapturePipeline"), c.pipeline);
        defaults.setValue(QStringLiteral("legacySystemAudioCapture"), c.legacy);
        EXPECT_EQ(SystemAudioPipelines::current(), c.expected);
        // Checked after current(), because that call is what writes the settled name back.
        EXPECT_EQ(defaults.optionalString(QStringLiteral("systemAudioCapturePipeline")), c.stored);
    }
}

TEST(LiveTranscriptionEngineSetting, UnknownValuesMeanParakeet)
{
    // Only the exact names select another engine. An unknown name, a missing value and the number
    // 3 all end at parakeet.
    const std::pair<QVariant, LiveTranscriptionEngine> cases[] = {
        {QStringLiteral("parakeetTdtV3"), LiveTranscriptionEngine::parakeetTdtV3},
        {QStringLiteral("appleSpeech"), LiveTranscriptionEngine::appleSpeech},
        {QStringLiteral("whisper"), LiveTranscriptionEngine::parakeet},
        {QVariant(), LiveTranscriptionEngine::parakeet},
        {3, LiveTranscriptionEngine::parakeet},
    };
    for (const auto& [stored, expected] : cases) {
        // Each round overwrites the same key, so no clearing is needed between the cases.
        UserDefaults::standard().setValue(QStringLiteral("liveTranscriptionEngine"), stored);
        EXPECT_EQ(liveTranscriptionEngineSetting(), expected);
    }
}
