// Media files imported as meetings, end to end: Festival speech written as WAV and encoded by
// FFmpeg to MP3, M4A and a MOV with a picture, transcribed and diarized by the offline speech
// service, stored on a meeting in a real store; plus the phases and errors of every path that
// stops early.
#include "StoreFixture.h"

#include "audio/AudioFiles.h"
#include "audio/speech/SynthesizedSpeech.h"
#include "integrations/search/MacUniversalCaptureService.h"
#include "models/Meeting.h"
#include "platform/Log.h"
#include "support/AsyncTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// The tests look for "thursday" from this sentence and "engineers" from the next one in the
// transcripts. Whoever rewrites the sentences has to keep those words or change the checks.
const std::string firstSentence = "The budget review is scheduled for Thursday morning.";
const std::string secondSentence = "We need to hire two engineers before the launch.";

// Two speakers, one after the other, with a pause between them; written once per run.
QString speechWav()
{
    // The static local is initialized on the first call, and later calls return the same path. The
    // encoded files are placed in the same folder.
    static const QString path = [] {
        const QString folder = test::makeTemporaryFolder(QStringLiteral("media"));
        const auto samples = test::join({test::silence(0.5), test::synthesize(test::kalVoice, firstSentence), test::silence(1.2),
                                         test::synthesize(test::sltVoice, secondSentence), test::silence(0.5)});
        const QString wav = folder + QStringLiteral("/speech.wav");
        AudioFiles::writeMonoFile(wav, samples, 16000);
        return wav;
    }();
    return path;
}

// The speech encoded by FFmpeg into `fileName` (its extension picks the container).
QString encoded(const QString& fileName, const QStringList& otherInputs = {}, const QStringList& outputOptions = {})
{
    // A file that already exists is reused without a look at the options, so a file name must
    // stand for one set of inputs and options throughout the run.
    const QString target = QFileInfo(speechWav()).absolutePath() + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(target))
        return target;
    // FFmpeg must neither wait for input nor ask before overwriting, as nobody is there to answer.
    // Limiting its log to errors keeps the failure message below short.
    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
    // The order is part of FFmpeg's command line: options apply to the next file named. Extra
    // inputs bring their own options and stand before the speech, and output options have to come
    // directly before the target.
    arguments += otherInputs;
    arguments += {QStringLiteral("-i"), speechWav()};
    arguments += outputOptions;
    arguments += target;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    // The wait also reports false when the program cannot be started, for instance because it is
    // not on the search path, or when it needs more than 60 seconds.
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return target;
}

QString movWithPicture()
{
    // The picture is generated: a blue 64x48 frame at 5 frames a second for 20 seconds. The
    // shortest option ends the file with the speech, so the speech has to stay under 20 seconds or
    // it would be cut off. The name mixes a hyphen, an underscore and a capital extension to
    // exercise the title rules too.
    return encoded(QStringLiteral("Team-Sync_Recording.MOV"),
                   {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=blue:s=64x48:r=5:d=20")},
                   {QStringLiteral("-shortest"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                    QStringLiteral("aac")});
}

// Puts the capture service on a real store and replaces just the analysis step. A test may pass
// its own transcriber; left empty, the service uses its normal speech path.
struct ImportFixture {
    explicit ImportFixture(MacUniversalCaptureService::Transcriber transcriber = {})
        : service(std::move(transcriber), [this](std::shared_ptr<Meeting> meeting, DataContext* context) -> QCoro::Task<void> {
              analysed.append(meeting);
              analysedContext = context;
              // The call is recorded before the error is thrown, so a failing analysis still
              // counts as having been asked for.
              if (analysisFails)
                  throw DomainError(QStringLiteral("MLXService"), 1, QStringLiteral("No model is loaded"));
              co_return;
          })
    {
        service.setModelContext(&store.context());
        // The phase and progress are read while the signal is being delivered, so the list holds
        // the exact sequence a progress display would see.
        QObject::connect(&service, &MacUniversalCaptureService::progressChanged,
                         [this] { steps.append({service.phaseName(), service.progress()}); });
    }

    // Imports one file and returns its meeting, or null when the import throws. Without a place
    // for the error, an error fails the test. With one, it is overwritten on each call and left
    // empty after a success.
    std::shared_ptr<Meeting> import(const QString& path, std::optional<DomainError>* failure = nullptr)
    {
        std::shared_ptr<Meeting> meeting;
        auto run = [&]() -> QCoro::Task<void> { meeting = co_await service.importMediaFile(path); };
        const auto error = test::runToEnd(run());
        if (failure)
            *failure = error;
        else
            EXPECT_FALSE(error) << (error ? error->description().toStdString() : std::string());
        return meeting;
    }

    // The service is declared last and so destroyed first: the store, the lists and the flag its
    // callbacks use are still alive at that point.
    test::StoreFixture store;
    QList<std::shared_ptr<Meeting>> analysed;
    DataContext* analysedContext = nullptr;
    bool analysisFails = false;
    QList<QPair<QString, double>> steps;
    MacUniversalCaptureService service;
};

}  // namespace

TEST(MediaImport, AudioAndVideoFilesBecomeTranscribedMeetings)
{
    struct Case {
        const char* name;
        QString path;
        QString format;
        QString title;
    };
    // The title drops the extension, turns hyphens and underscores into spaces and keeps capitals,
    // while the format is the extension in lower case: "weekly_sync.MP3" becomes "weekly sync" and
    // "mp3".
    const Case cases[] = {
        {"WAV", speechWav(), QStringLiteral("wav"), QStringLiteral("speech")},
        {"MP3 in capitals", encoded(QStringLiteral("weekly_sync.MP3")), QStringLiteral("mp3"), QStringLiteral("weekly sync")},
        {"M4A", encoded(QStringLiteral("call.m4a")), QStringLiteral("m4a"), QStringLiteral("call")},
        {"MOV with a picture", movWithPicture(), QStringLiteral("mov"), QStringLiteral("Team Sync Recording")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture fixture;
        const auto meeting = fixture.import(c.path);
        ASSERT_TRUE(meeting);
        EXPECT_EQ(meeting->title(), c.title);
        EXPECT_EQ(meeting->audioFormat(), c.format);
        QFile file(c.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The meeting keeps the file byte for byte, even for the MOV with its picture. Audio
        // extracted for transcription must not replace it.
        EXPECT_EQ(meeting->audioData(), std::optional<QByteArray>(file.readAll()));
        // Encoders pad the sound a little, so the length is compared with that of the WAV to
        // within 0.3 seconds. A missing duration counts as zero and fails.
        EXPECT_NEAR(meeting->audioDuration().value_or(0), AudioFiles::info(speechWav()).durationSeconds(), 0.3);
        EXPECT_EQ(meeting->notes(), QStringLiteral("Imported from ") + QFileInfo(c.path).fileName());
        EXPECT_EQ(meeting->statusRaw(), QStringLiteral("scheduled"));
        EXPECT_TRUE(meeting->transcript().startsWith(QStringLiteral("**Speaker A:** "))) << meeting->transcript().toStdString();
        // Recognized speech may differ from the spoken sentence in details, so one telling word
        // per sentence is looked for, with capitals ignored.
        const std::string words = meeting->transcript().toLower().toStdString();
        EXPECT_NE(words.find("thursday"), std::string::npos) << words;
        EXPECT_NE(words.find("engineers"), std::string::npos) << words;
        // The turns of the transcript with their times: the words a highlight or a clip of a
        // moment quotes, under the speaker the transcript shows.
        const QList<TranscriptSegment> segments = meeting->transcriptSegments();
        ASSERT_FALSE(segments.isEmpty());
        for (const TranscriptSegment& segment : segments) {
            EXPECT_LT(segment.startTime, segment.endTime);
            // This has to stop the test and not just record a failure, since the next line reads
            // the speaker's name.
            ASSERT_TRUE(segment.speaker);
            EXPECT_TRUE(meeting->transcript().contains(QStringLiteral("**") + *segment.speaker + QStringLiteral(":** ") + segment.text))
                << segment.speaker->toStdString() << ": " << segment.text.toStdString();
        }
        EXPECT_EQ(fixture.analysed.size(), 1);
        EXPECT_EQ(fixture.analysedContext, &fixture.store.context());
        EXPECT_EQ(fixture.service.phase(), MacUniversalCaptureService::Phase::complete(meeting->id()));
        EXPECT_EQ(fixture.service.lastImportedMeetingID(), meeting->id());
        // The list is compared as a whole, so an extra, missing or repeated signal fails just like
        // a wrong value. Progress never falls within a successful import, and 1.0 comes together
        // with the complete phase.
        const QList<QPair<QString, double>> expectedSteps{
            {QStringLiteral("loading"), 0.05},      {QStringLiteral("loading"), 0.15},   {QStringLiteral("transcribing"), 0.2},
            {QStringLiteral("transcribing"), 0.7}, {QStringLiteral("analysing"), 0.8}, {QStringLiteral("analysing"), 0.95},
            {QStringLiteral("complete"), 1.0}};
        EXPECT_EQ(fixture.steps, expectedSteps);
        // Stored: a fresh context of the same file sees the transcript.
        const auto stored = fixture.store.context().fetch<Meeting>();
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0]->transcript(), meeting->transcript());
    }
}

TEST(MediaImport, TwoVoicesGiveTwoSpeakers)
{
    ImportFixture fixture;
    const auto meeting = fixture.import(speechWav());
    ASSERT_TRUE(meeting);
    QStringList speakers;
    // Names are gathered in the order of their first appearance, so the comparison below also
    // checks that the letters follow the order of speaking.
    for (const auto& segment : meeting->transcriptSegments())
        if (!speakers.contains(*segment.speaker))
            speakers.append(*segment.speaker);
    // The segments carry the transcript's letters, the first to speak "Speaker A".
    EXPECT_EQ(speakers, (QStringList{QStringLiteral("Speaker A"), QStringLiteral("Speaker B")})) << meeting->transcript().toStdString();
    // Turns are separated by a blank line. The leading line breaks in the search text make sure
    // that Speaker B begins a turn of their own after an earlier one.
    EXPECT_TRUE(meeting->transcript().contains(QStringLiteral("\n\n**Speaker B:** ")));
}

TEST(MediaImport, TranscriptWithoutSpeakerSegmentsIsStoredWithAnEmptyTimeline)
{
    // What the speech service returns when diarization fails or finds nobody: the plain text.
    ImportFixture fixture([](QString) -> QCoro::Task<FileTranscriptionResult> {
        // The result has text but no segments. The import must accept it as a success, storing the
        // text unchanged and without a speaker label.
        FileTranscriptionResult result;
        result.transcriptText = QStringLiteral("the budget review is on thursday");
        co_return result;
    });
    const auto meeting = fixture.import(speechWav());
    ASSERT_TRUE(meeting);
    EXPECT_EQ(meeting->transcript(), QStringLiteral("the budget review is on thursday"));
    EXPECT_TRUE(meeting->transcriptSegments().isEmpty());
    EXPECT_EQ(fixture.service.phase(), MacUniversalCaptureService::Phase::complete(meeting->id()));
}

TEST(MediaImport, FailuresEndInTheFailedPhaseWithTheirMessage)
{
    const QString folder = test::makeTemporaryFolder(QStringLiteral("bad-media"));
    // The extension is a supported one, so this file passes the type check and is read, and fails
    // only when its content is decoded.
    QFile broken(folder + QStringLiteral("/broken.mp3"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("this is not audio at all");
    broken.close();
    struct Case {
        const char* name;
        QString path;
        QString domain;
        QString phaseMessage;  // prefix
        bool meetingStays;
    };
    // The cases stop at successive stages. The type is checked first: the files "recording" and
    // "notes.TXT" are never created, yet the error concerns their type. The missing WAV passes
    // that check and fails on reading. The broken MP3 is read and stored before transcription
    // fails, so it alone leaves a meeting behind.
    const Case cases[] = {
        {"no extension", folder + QStringLiteral("/recording"), QStringLiteral("MacMediaImportError"),
         QStringLiteral("Unsupported file type: ."), false},
        {"text file", folder + QStringLiteral("/notes.TXT"), QStringLiteral("MacMediaImportError"),
         QStringLiteral("Unsupported file type: .txt"), false},
        {"missing file", folder + QStringLiteral("/gone.wav"), QStringLiteral("FileSystem"), QStringLiteral("The file “gone.wav”"), false},
        {"undecodable audio", broken.fileName(), QStringLiteral("AudioFiles"), QStringLiteral("Transcription failed: "), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture fixture;
        std::optional<DomainError> failure;
        fixture.import(c.path, &failure);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->domain(), c.domain);
        EXPECT_EQ(fixture.service.phaseName(), QStringLiteral("failed"));
        EXPECT_TRUE(fixture.service.phaseMessage().startsWith(c.phaseMessage)) << fixture.service.phaseMessage().toStdString();
        // The same message is available in two places, the phase and lastError(), and the two must
        // not drift apart.
        EXPECT_EQ(fixture.service.lastError(), fixture.service.phaseMessage());
        // Progress returns to zero on failure, even for the broken file, which had already got as
        // far as transcription.
        EXPECT_EQ(fixture.service.progress(), 0.0);
        EXPECT_TRUE(fixture.analysed.isEmpty());
        const auto meetings = fixture.store.context().fetch<Meeting>();
        EXPECT_EQ(meetings.size(), c.meetingStays ? 1 : 0);
        if (c.meetingStays) {
            // The meeting that stays has its audio but no transcript, so the recording itself is
            // not lost with the failed transcription.
            EXPECT_EQ(meetings[0]->audioFormat(), QStringLiteral("mp3"));
            EXPECT_TRUE(meetings[0]->transcript().isEmpty());
        }
    }
    {
        ImportFixture fixture;
        std::optional<DomainError> failure;
        fixture.import(folder + QStringLiteral("/recording"), &failure);
        // An empty extension leaves a bare dot in the sentence. The exact wording is compared
        // because the user gets to read it.
        EXPECT_EQ(failure->description(), QStringLiteral("Tanvo can't transcribe . files yet. Try MP3, M4A, WAV, or MOV."));
        EXPECT_EQ(failure->code(), MacMediaImportError::unsupportedExtension);
    }
}

TEST(MediaImport, NotReadyLeavesEverythingAndAnalysisFailureStillCompletes)
{
    ImportFixture fixture;
    std::optional<DomainError> failure;
    // The first import is meant to fail. It leaves a known failed phase and message that the next
    // import must not disturb.
    fixture.import(QStringLiteral("/nowhere/file.txt"), &failure);
    ASSERT_EQ(fixture.service.phaseName(), QStringLiteral("failed"));
    fixture.service.setModelContext(nullptr);
    fixture.import(speechWav(), &failure);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), QStringLiteral("Universal Capture isn't ready yet — try again in a moment."));
    // The import without a context throws but does not enter a phase of its own: the message is
    // still the one about the text file from the import before.
    EXPECT_EQ(fixture.service.phaseMessage(), QStringLiteral("Unsupported file type: .txt"));

    fixture.service.setModelContext(&fixture.store.context());
    fixture.analysisFails = true;
    LogCapture log;
    // No place for an error is passed, so an error reaching the caller would fail the test. A
    // failed analysis is written to the log, and the import still ends with the transcribed
    // meeting.
    const auto meeting = fixture.import(speechWav());
    ASSERT_TRUE(meeting);
    EXPECT_EQ(fixture.service.phaseName(), QStringLiteral("complete"));
    EXPECT_EQ(fixture.service.progress(), 1.0);
    // The error of the first import has to be gone by now, or a completed import would still show
    // an old failure.
    EXPECT_FALSE(fixture.service.lastError());
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ MacUniversalCaptureService: analysis failed: No model is loaded")));

    // Resetting returns the service to idle and forgets the id of the last import, so a new
    // capture starts without traces of the old one.
    fixture.service.reset();
    EXPECT_EQ(fixture.service.phase(), MacUniversalCaptureService::Phase::idle());
    EXPECT_EQ(fixture.service.progress(), 0.0);
    EXPECT_FALSE(fixture.service.lastImportedMeetingID());
}

TEST(MediaImport, TitlesFromFileNames)
{
    struct Case {
        const char* fileName;
        const char* title;
    };
    // A name made of nothing but separators leaves no text, so a general title takes its place.
    // Spaces at the ends are trimmed once the extension is gone: " a_b .mp3" gives "a b".
    const Case cases[] = {{"Q3_planning-call.m4a", "Q3 planning call"}, {"__--__.wav", "Imported recording"}, {" a_b .mp3", "a b"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(MacUniversalCaptureService::meetingTitle(QString::fromUtf8(c.fileName)), QString::fromUtf8(c.title));
    }
}
