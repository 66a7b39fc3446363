// Offline transcription on real speech: a two- and a three-voice meeting synthesized and laid
// out as capture writes it (microphone file, system file, merged AAC file), transcribed by every
// entry point of the speech service. Checks the speakers and their order, the words (word error
// rate against the script), the stage texts, the skipped channels and the voice check.

#include "AwaitValue.h"
#include "MeetingScripts.h"

#include "audio/AudioFiles.h"
#include "audio/VoxwellService.h"
#include "audio/speech/SpeakerEmbedding.h"
#include "platform/Log.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tanvo;
using Labels = std::vector<std::string>;

namespace {

// The text of a timed transcript, for the checks of what was recognized.
QCoro::Task<QString> textOf(QCoro::Task<TimedTranscript> transcription)
{
    const TimedTranscript transcript = co_await transcription;
    co_return transcript.text;
}

// A scripted meeting together with the folder its tracks were written to. The paths repeat the
// file names that writeMeetingFiles() uses, so the two must change together.
struct MeetingFiles {
    test::OfflineMeeting meeting;
    QString folder;
    QString mic() const { return folder + QStringLiteral("/mic.caf"); }
    QString system() const { return folder + QStringLiteral("/system.caf"); }
    QString merged() const { return folder + QStringLiteral("/merged.m4a"); }
};

// Synthesis and encoding run once, on the first call, and later callers in any test get the same
// files. They are handed out const because a change would reach the other tests.
const MeetingFiles& twoSpeakers()
{
    static const MeetingFiles files = [] {
        MeetingFiles f{test::makeMeeting(test::twoSpeakerScript()), test::makeTemporaryFolder(QStringLiteral("two"))};
        test::writeMeetingFiles(f.meeting, f.folder);
        return f;
    }();
    return files;
}

// Built once in the same way; here the system channel carries two voices, which gives the remote
// diarization something to separate.
const MeetingFiles& threeSpeakers()
{
    static const MeetingFiles files = [] {
        MeetingFiles f{test::makeMeeting(test::threeSpeakerScript()), test::makeTemporaryFolder(QStringLiteral("three"))};
        test::writeMeetingFiles(f.meeting, f.folder);
        return f;
    }();
    return files;
}

// The tests of this suite share one service, so its state, such as lastResult() and
// loadedSortformerVariant(), carries over from one test to the next. A test that sets the worker
// count or counts the preparations makes its own service instead.
class OfflineTranscriptionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service = new VoxwellService(); }
    static void TearDownTestSuite()
    {
        delete service;
        service = nullptr;
    }
    static VoxwellService* service;
};

VoxwellService* OfflineTranscriptionTest::service = nullptr;

// Records every stage text the service shows.
struct StageRecorder {
    // Both signals announce a change without being read for a value: the lambdas ask the service
    // for its current text or flag. They capture `this`, so the recorder has to stay where it was
    // built; its QObject member rules out copying.
    explicit StageRecorder(VoxwellService& service)
    {
        QObject::connect(&service, &VoxwellService::transcribeStageChanged, &context,
                         [this, &service] { stages.append(service.transcribeStage()); });
        QObject::connect(&service, &VoxwellService::isTranscribingChanged, &context,
                         [this, &service] { transcribing.push_back(service.isTranscribing()); });
    }
    // Receiver of both connections. Qt drops them when it is destroyed, which is needed because
    // the service outlives the recorder and would otherwise call into a dead object.
    QObject context;
    QStringList stages;
    std::vector<bool> transcribing;
};

}  // namespace

// Runs the merged file, where nothing tells the user from the others, so the user gets a letter as
// well. Letters follow the order of first appearance: in the three-voice script slt, kal, ked
// become A, B, C, and the same letters return in the second round.
TEST_F(OfflineTranscriptionTest, FileTranscriptionLabelsSpeakersInOrder)
{
    struct Case {
        const char* name;
        const MeetingFiles& files;
        DiarizationModel model;
        Labels labels;
    };
    // The clustering mode and the presets must agree on the labels, at both ends of the latency
    // range: the fast preset on two voices and the high-context one on three.
    const Case cases[] = {
        {"two voices, clustering", twoSpeakers(), DiarizationModel::pyannote,
         {"Speaker A", "Speaker B", "Speaker A", "Speaker B"}},
        {"two voices, low-latency preset", twoSpeakers(), DiarizationModel::sortformerFastV2,
         {"Speaker A", "Speaker B", "Speaker A", "Speaker B"}},
        {"three voices, clustering", threeSpeakers(), DiarizationModel::pyannote,
         {"Speaker A", "Speaker B", "Speaker C", "Speaker A", "Speaker B", "Speaker C"}},
        {"three voices, high-context preset", threeSpeakers(), DiarizationModel::sortformerHighContextV2_1,
         {"Speaker A", "Speaker B", "Speaker C", "Speaker A", "Speaker B", "Speaker C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the stage list below holds one run.
        StageRecorder recorder(*service);
        const auto result = test::awaitValue(service->transcribeFile(c.files.merged(), c.model));
        ASSERT_TRUE(result);
        EXPECT_EQ(test::transcriptLabels(result->transcriptText), c.labels) << result->transcriptText.toStdString();
        // Labels are stripped first, or "Speaker A" would count as inserted words. The limit
        // leaves room for recognition errors while a lost turn or a swapped order would still show
        // up in the labels.
        const double wer = test::wordErrorRate(c.files.meeting.script(), test::transcriptWords(result->transcriptText));
        EXPECT_LT(wer, 0.35) << result->transcriptText.toStdString();
        EXPECT_FALSE(result->speakerSegments.empty());
        EXPECT_NEAR(result->recognition.duration, c.files.meeting.duration(), 0.1);
        // The closing empty text is the return to idle. The list is exact, so a repeated or
        // missing stage fails as well.
        EXPECT_EQ(recorder.stages, (QStringList{"Preparing models", "Transcribing with pocketsphinx", "Identifying speakers",
                                                "Formatting transcript", ""}));
        EXPECT_EQ(recorder.transcribing, (std::vector<bool>{true, false}));
        ASSERT_TRUE(service->lastResult());
        EXPECT_EQ(service->lastResult()->segments.size(), result->speakerSegments.size());
    }
}

TEST_F(OfflineTranscriptionTest, ChannelModesWeaveYouAndRemote)
{
    const MeetingFiles& two = twoSpeakers();
    StageRecorder recorder(*service);
    // No diarization is involved here: the file a sentence comes from decides between "You" and
    // "Remote", and the work left is to order the turns of both by time.
    const auto woven = test::awaitValue(textOf(service->transcribeChannels(two.mic(), two.system())));
    ASSERT_TRUE(woven);
    EXPECT_EQ(test::transcriptLabels(*woven), (Labels{"You", "Remote", "You", "Remote"})) << woven->toStdString();
    EXPECT_LT(test::wordErrorRate(two.meeting.script(), test::transcriptWords(*woven)), 0.35) << woven->toStdString();
    EXPECT_EQ(recorder.stages, (QStringList{"Preparing models", "Transcribing channels", "Weaving transcripts", ""}));

    const MeetingFiles& three = threeSpeakers();
    // The recorder is used for a second run, so the first run's stages have to go before the exact
    // comparison.
    recorder.stages.clear();
    const auto combo = test::awaitValue(textOf(service->transcribeChannelsWithRemoteDiarization(three.mic(), three.system(), std::nullopt)));
    ASSERT_TRUE(combo);
    // Letters count the remote voices alone: kal is "Speaker A" here although the user spoke
    // first, whereas in the merged file the same voice is "Speaker B".
    EXPECT_EQ(test::transcriptLabels(*combo), (Labels{"You", "Speaker A", "Speaker B", "You", "Speaker A", "Speaker B"}))
        << combo->toStdString();
    EXPECT_LT(test::wordErrorRate(three.meeting.script(), test::transcriptWords(*combo)), 0.35) << combo->toStdString();
    EXPECT_EQ(recorder.stages, (QStringList{"Preparing models", "Transcribing channels", "Identifying remote speakers",
                                            "Weaving transcripts", ""}));
    // The loaded variant is reported as the mode that asked for it, although that mode runs the
    // same preset as sortformerHighContextV2_1.
    EXPECT_EQ(service->loadedSortformerVariant(), DiarizationModel::channelPlusSortformer);
}

// Channel files at capture's rate are converted to 16 kHz on the service's workers, the system
// file while the microphone's speech is decoded, and the system samples serve its diarization
// too: on one worker or many, the woven transcript is the same, each channel in its place.
TEST_F(OfflineTranscriptionTest, ChannelFilesAtCaptureRateGiveOneTranscriptOnAnyNumberOfWorkers)
{
    static const MeetingFiles files = [] {
        MeetingFiles f{test::makeMeeting(test::threeSpeakerScript()), test::makeTemporaryFolder(QStringLiteral("wide"))};
        test::writeMeetingFiles(f.meeting, f.folder, 48000);
        return f;
    }();
    // Keeps the test meaningful: the system file must be longer than two conversion pieces, so
    // that there is work to divide among the workers.
    ASSERT_GT(AudioFiles::info(files.system()).frames, 2 * AudioFiles::conversionPieceFrames);
    QString reference;
    for (const unsigned workers : {1u, 3u, 8u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        // A new service for each count, with the count set before its first transcription, so that
        // nothing prepared under another count is reused.
        VoxwellService own;
        own.setWorkerThreads(workers);
        StageRecorder recorder(own);
        const auto combo = test::awaitValue(textOf(own.transcribeChannelsWithRemoteDiarization(files.mic(), files.system(), std::nullopt)));
        ASSERT_TRUE(combo);
        EXPECT_EQ(test::transcriptLabels(*combo), (Labels{"You", "Speaker A", "Speaker B", "You", "Speaker A", "Speaker B"}))
            << combo->toStdString();
        EXPECT_LT(test::wordErrorRate(files.meeting.script(), test::transcriptWords(*combo)), 0.35) << combo->toStdString();
        EXPECT_EQ(recorder.stages, (QStringList{"Preparing models", "Transcribing channels", "Identifying remote speakers",
                                                "Weaving transcripts", ""}));
        // The single-worker run comes first and becomes the reference; the runs with 3 and 8
        // workers must equal it character by character, which is stricter than the error rate
        // above.
        if (reference.isEmpty())
            reference = *combo;
        EXPECT_EQ(*combo, reference);
    }
}

TEST_F(OfflineTranscriptionTest, UnusableChannelsAreSkipped)
{
    const MeetingFiles& two = twoSpeakers();
    const QString folder = test::makeTemporaryFolder(QStringLiteral("short"));
    const QString shortMic = folder + QStringLiteral("/short.caf");
    // 15000 samples at 16 kHz are 0.9375 s, which the log line below shows rounded as 0.94s.
    AudioFiles::writeMonoFile(shortMic, std::vector<float>(15000, 0.0f), 16000);
    const QString broken = folder + QStringLiteral("/broken.caf");
    {
        // The inner scope closes the file, so its text is written out before the service tries to
        // open it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not audio at all");
    }

    LogCapture log;
    const auto onlyRemote = test::awaitValue(textOf(service->transcribeChannels(shortMic, two.system())));
    ASSERT_TRUE(onlyRemote);
    // Both remote turns fall under a single label: with the microphone skipped, no "You" stands
    // between them, and neighbouring turns of one speaker are joined.
    EXPECT_EQ(test::transcriptLabels(*onlyRemote), (Labels{"Remote"}));
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ Voxwell: Skipping MIC channel short.caf because it is only 0.94s.")));

    // Cleared so that the next log check sees this run alone. A missing system file is passed over
    // without a line about the SYSTEM channel, unlike the short and the broken file, which are
    // reported.
    log.clear();
    const auto onlyYou = test::awaitValue(textOf(service->transcribeChannels(two.mic(), folder + QStringLiteral("/missing.caf"))));
    ASSERT_TRUE(onlyYou);
    EXPECT_EQ(test::transcriptLabels(*onlyYou), (Labels{"You"}));
    EXPECT_FALSE(log.contains(QStringLiteral("SYSTEM channel")));

    // With no usable channel the run still succeeds and gives an empty text. awaitValue() gets no
    // place for a failure here, so an error would fail the test by itself.
    const auto none = test::awaitValue(textOf(service->transcribeChannels(broken, std::nullopt)));
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, QString());
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ Voxwell: Skipping MIC channel broken.caf because it could not be opened (")));
}

TEST_F(OfflineTranscriptionTest, VoiceCheckKeepsTheUserAndDropsAnotherVoice)
{
    const MeetingFiles& two = twoSpeakers();
    // Enrolled from other sentences than the meeting's.
    const auto enrolled = speech::speakerEmbedding(test::synthesize(
        test::sltVoice, "I would like to enrol my voice so the assistant knows it is me speaking."));
    // The same sentence in a voice that does not occur in the two-speaker meeting, so the voice is
    // what sets the two embeddings apart.
    const auto stranger = speech::speakerEmbedding(test::synthesize(
        test::kedVoice, "I would like to enrol my voice so the assistant knows it is me speaking."));
    ASSERT_TRUE(enrolled && stranger);
    struct Case {
        const char* name;
        std::optional<std::vector<float>> voice;
        Labels labels;
        // Null means that the log must hold no verification line at all.
        const char* logLine;
    };
    // The script has two microphone turns, so the three counts add up to 2. Rejected turns
    // disappear, and the two remote turns then join under one "Speaker A". An embedding of three
    // values cannot be compared with the turns' own; those count as inconclusive and are kept, so
    // a doubtful check does not cost the user's words. Without a profile the check does not run.
    const Case cases[] = {
        {"the user's own voice", enrolled, {"You", "Speaker A", "You", "Speaker A"},
         "mic voice verification accepted 2, rejected 0, inconclusive 0"},
        {"another enrolled voice", stranger, {"Speaker A"}, "mic voice verification accepted 0, rejected 2, inconclusive 0"},
        {"an embedding of another length", std::vector<float>{1, 0, 0}, {"You", "Speaker A", "You", "Speaker A"},
         "accepted 0, rejected 0, inconclusive 2"},
        {"no profile", std::nullopt, {"You", "Speaker A", "You", "Speaker A"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const auto text = test::awaitValue(textOf(service->transcribeChannelsWithRemoteDiarization(two.mic(), two.system(), c.voice)));
        ASSERT_TRUE(text);
        EXPECT_EQ(test::transcriptLabels(*text), c.labels) << text->toStdString();
        if (c.logLine)
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.logLine))) << log.lines().join('\n').toStdString();
        else
            EXPECT_FALSE(log.contains(QStringLiteral("mic voice verification")));
    }
}

TEST_F(OfflineTranscriptionTest, ConcurrentRequestsRunOneAfterTheOther)
{
    // Starts unprepared, which the count of preparation lines below relies on.
    VoxwellService fresh;
    LogCapture log;
    StageRecorder recorder(fresh);
    const MeetingFiles& two = twoSpeakers();
    std::optional<QString> first, second;
    bool firstDone = false, secondDone = false;
    // The closures are named and live to the end of the test: a lambda coroutine reaches its
    // captures through the closure, so a temporary one would be gone when the coroutine resumes.
    auto one = [&]() -> QCoro::Task<void> {
        auto task = fresh.transcribeChannels(two.mic(), two.system());
        first = (co_await task).text;
        firstDone = true;
    };
    auto other = [&]() -> QCoro::Task<void> {
        auto task = fresh.transcribeChannels(two.mic(), std::nullopt);
        second = (co_await task).text;
        secondDone = true;
    };
    // A QCoro task starts running when it is called, so both requests are under way before either
    // is awaited, and the second arrives while the first is still at work.
    auto a = one();
    auto b = other();
    // This closure is a temporary, which is enough because waitFor() returns after the task has
    // finished, within the same full expression.
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        co_await a;
        co_await b;
    }());
    // Fatal, since the lines below dereference both results.
    ASSERT_TRUE(firstDone && secondDone);
    EXPECT_EQ(test::transcriptLabels(*first), (Labels{"You", "Remote", "You", "Remote"}));
    EXPECT_EQ(test::transcriptLabels(*second), (Labels{"You"}));
    // One preparation for both, and the runs did not interleave their stages.
    EXPECT_EQ(log.lines().filter(QStringLiteral("Downloading Parakeet v3 ASR models if needed")).size(), 1);
    // Overlapping runs would show up as two true values in a row, or as a single pair.
    EXPECT_EQ(recorder.transcribing, (std::vector<bool>{true, false, true, false}));
    // The first run's closing empty text comes before the second run's first stage. The second run
    // shows "Preparing models" again although the preparation was logged once, and it passes
    // through weaving even with a single channel.
    EXPECT_EQ(recorder.stages, (QStringList{"Preparing models", "Transcribing channels", "Weaving transcripts", "",
                                            "Preparing models", "Transcribing channels", "Weaving transcripts", ""}));
}
