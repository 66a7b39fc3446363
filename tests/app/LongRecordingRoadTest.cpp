// A recording of real length through the application's main window: twenty minutes of a
// meeting spoken by Festival into the two channel files of a recording that the end of the last
// run cut off. The start stores it with its meeting and says so in one line; it is transcribed
// offline and analysed by itself as after any recording, through the chunks a transcript of that
// length goes through, by a scripted cloud model on 127.0.0.1, while the user moves between
// meetings and sections. The process must come through it whole (the chunked analysis once freed
// its progress handler twice and the application died some seconds later or at the next meeting
// switch), the analysis must land on its meeting and be saved, and nothing may log a QML warning.

#include "CaptureTestSupport.h"
#include "RoadSupport.h"
#include "support/LongMeeting.h"

#include "audio/AudioFiles.h"
#include "audio/RecordingFiles.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "views/meetingdetail/MeetingRecordingController.h"

#include <QFile>
#include <QHash>
#include <QQmlExtensionPlugin>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tanvo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::test;
using namespace tanvo::test::road;

namespace {

class LongRecordingRoad : public RoadWindow {
protected:
    // A meeting analysed before, with the transcript of a talk of that many minutes.
    std::shared_ptr<Meeting> addMeeting(const QString& title, int minutes, int daysAgo)
    {
        const test::LongMeeting spoken = test::longMeeting(minutes);
        const QDateTime start = Dates::now().addDays(-daysAgo);
        auto meeting = Meeting::create(QUuid::createUuid(), title, start, start.addSecs(qint64(spoken.seconds)),
                                       MeetingStatus::completed, {QStringLiteral("Dana Lee")}, QString(), {});
        meeting->setTranscript(spoken.transcript);
        meeting->setTranscriptSegments(spoken.segments);
        store->mainContext().insert(meeting);
        store->mainContext().save();
        return meeting;
    }
};

// The meeting's turns spoken by Festival into the two channel files of a recording, as its
// capture writes them: the user's turns into the microphone's, the others' into the system
// audio's, each channel silent while the other side talks. The script is repeated until the
// recording lasts `seconds`; each sentence is synthesised once per voice.
void speakIntoChannelFiles(const test::LongMeeting& script, double seconds, const QString& micPath, const QString& systemPath)
{
    constexpr double rate = 16000;
    static const QRegularExpression sentenceEnd(QStringLiteral("(?<=[.?!])\\s+"));
    QHash<QString, std::vector<float>> clips;
    const auto clip = [&](const QString& sentence, bool isUser) -> const std::vector<float>& {
        const QString key = (isUser ? QStringLiteral("mic:") : QStringLiteral("system:")) + sentence;
        auto found = clips.find(key);
        if (found == clips.end())
            found = clips.insert(key, AudioFiles::readMonoSamples(speechFile(sentence, isUser ? QStringLiteral("slt")
                                                                                              : QStringLiteral("kal")),
                                                                  rate));
        return *found;
    };
    const std::size_t frames = std::size_t(seconds * rate);
    std::vector<float> mic(frames, 0.0f);
    std::vector<float> system(frames, 0.0f);
    const std::size_t gap = std::size_t(0.6 * rate);
    std::size_t at = 0;
    for (int turn = 0; at < frames; turn = (turn + 1) % int(script.segments.size())) {
        const TranscriptSegment& segment = script.segments[turn];
        const bool isUser = segment.speaker == QLatin1String("You");
        std::vector<float>& channel = isUser ? mic : system;
        for (const QString& sentence : segment.text.split(sentenceEnd, Qt::SkipEmptyParts)) {
            const std::vector<float>& spoken = clip(sentence, isUser);
            const std::size_t count = std::min(spoken.size(), frames - std::min(frames, at));
            std::copy_n(spoken.begin(), count, channel.begin() + std::ptrdiff_t(at));
            at += count;
        }
        at += gap;
    }
    AudioFiles::writeMonoFile(micPath, mic, rate);
    AudioFiles::writeMonoFile(systemPath, system, rate);
}

}  // namespace

TEST_F(LongRecordingRoad, ATwentyMinuteRecordingCutOffIsStoredTranscribedAndAnalysedByItselfWhileTheUserSwitchesMeetings)
{
    // The last run was cut off twenty minutes into the recording of a meeting.
    const QString title = QStringLiteral("Quarterly migration review call");
    const QDateTime begun = Dates::now().addSecs(-25 * 60);
    const std::shared_ptr<Meeting> recorded = Meeting::create(QUuid::createUuid(), title, begun, begun.addSecs(3600),
                                                              MeetingStatus::scheduled, {}, QString(), {});
    store->mainContext().insert(recorded);
    const std::shared_ptr<Meeting> standup = addMeeting(QStringLiteral("Weekly standup"), 2, 2);
    addMeeting(QStringLiteral("Budget planning"), 3, 3);
    const QString folder = RecordingFiles::folder();
    ASSERT_FALSE(folder.isEmpty());
    const RecordingFiles::Journal journal = RecordingFiles::plan(folder, recorded->id(), QStringLiteral("caf"));
    ASSERT_NO_THROW(RecordingFiles::begin(journal));
    speakIntoChannelFiles(test::longMeeting(20), 20 * 60.0, journal.micPath, journal.systemPath);
    ASSERT_NEAR(RecordingFiles::capturedSeconds(journal), 20 * 60.0, 1.0);
    defaults->setValue(QStringLiteral("analysisAutoAnalyzeRecordings"), true);

    // The start stores it with its meeting and says so in one line across the window.
    ASSERT_NO_FATAL_FAILURE(start());
    MeetingRecordingController& controller = MeetingRecordingController::shared();
    controller.storeUnfinishedRecordings(MeetingRecordingController::Occasion::launch);
    const QString notice = QStringLiteral("The recording of \u201c") + title
                           + QStringLiteral("\u201d was cut off when Tanvo last ended: what it captured (20:00) is now saved with "
                                            "the meeting.");
    ASSERT_TRUE(waitUntil([&] { return shownTexts(window, QStringLiteral("recordingNoticeText")).contains(notice); }, 120000))
        << shownTexts(window, QStringLiteral("recordingNoticeText")).join(u'|').toStdString();
    ASSERT_TRUE(recorded->audioData());
    EXPECT_EQ(recorded->statusRaw(), QStringLiteral("completed"));
    MacMeetingDetailViewModel* detail = openMeeting(title);
    ASSERT_TRUE(detail);
    screenshot(window, QStringLiteral("long-recording-transcribing"));

    // Transcribed as after a stop: the twenty minutes go past the size the analysis takes whole,
    // and the analysis starts by itself. Meanwhile the user opens another meeting.
    ASSERT_TRUE(waitUntil([&] { return !recorded->transcript().isEmpty(); }, 900000)) << detail->recordingError().toStdString();
    EXPECT_GT(recorded->transcript().size(), 5000) << recorded->transcript().toStdString();
    EXPECT_TRUE(recorded->transcript().contains(QStringLiteral("**You:**")));
    ASSERT_TRUE(openMeeting(QStringLiteral("Weekly standup")));
    ASSERT_TRUE(waitUntil([&] { return recorded->isProcessed(); }, 180000))
        << controller.analysisStatus(recorded->id()).toStdString() << " " << detail->recordingError().toStdString();
    EXPECT_GE(cloud.chunkRequests(), 4) << "the twenty minutes go through the chunks";
    EXPECT_EQ(recorded->summary(), QStringLiteral("The migration is on track (pass 1)."));
    EXPECT_EQ(recorded->title(), title) << "a title of its own stays";
    EXPECT_EQ(standup->summary(), QString()) << "the analysis lands on its own meeting";
    ASSERT_TRUE(waitUntil([&] { return !controller.isAnalyzing(recorded->id()) && !controller.isAwaitingTranscript(recorded->id()); }));
    QTest::qWait(3000);  // the crash came some seconds after the analysis ended

    // The user goes on: back to the recording, on to other meetings and sections.
    detail = openMeeting(title);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->meeting()->summary(), QStringLiteral("The migration is on track (pass 1)."));
    screenshot(window, QStringLiteral("long-recording-analysed"));
    ASSERT_TRUE(openMeeting(QStringLiteral("Budget planning")));
    ASSERT_NO_FATAL_FAILURE(openSection(QStringLiteral("Today")));
    QTest::qWait(1000);
    ASSERT_TRUE(openMeeting(QStringLiteral("Weekly standup")));
    EXPECT_FALSE(store->mainContext().hasChanges()) << "the analysis is saved";
    // Nothing of the recording is left in the folder once it is transcribed.
    EXPECT_TRUE(waitUntil([&] { return RecordingFiles::unfinished(folder).isEmpty() && !QFile::exists(journal.micPath); }, 10000));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}
