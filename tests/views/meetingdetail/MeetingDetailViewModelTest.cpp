// The meeting detail's view model over a real store and the real services, without a
// recording (the recording road has a test of its own): which tabs and transcript versions a
// meeting offers and how the selection follows, the screen's notifications, the recording-error
// alert, the transcript editor and copying, the header's date editor, the Smart Prep context's
// debounced save, playback and the saved-audio actions, speaker identification's use of the
// channel files, the analysis runs, the toolbar and a failed save.

#include "MeetingDetailFixture.h"
#include "MeetingScripts.h"
#include "support/InstalledApplications.h"

#include "audio/AudioFiles.h"
#include "audio/AudioRecorderService.h"
#include "audio/MacAudioCaptureService.h"
#include "integrations/ExportSupport.h"
#include "models/Client.h"
#include "models/MeetingValueRecords.h"
#include "models/Project.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "store/ModelContainer.h"
#include "store/StoreError.h"
#include "views/meetingdetail/MacAttendeesTabViewModel.h"
#include "views/meetingdetail/MeetingRecordingController.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>

using namespace tanvo;

namespace {

using Names = AppNotificationCenter;

// One scripted answer in the form the analysis parses. In an item line the bar splits the text
// from a second field: "Send the migration report | Remote" becomes an action item whose text is
// "Send the migration report". Four tests compare titles, summaries or action items with literals
// taken from here, so a changed word here must be changed there too.
const char* extractionAnswer = R"(TITLE: Server migration review
SUMMARY:
The migration went well and the report follows on Friday.
KEY_TOPICS:
- Server migration | finished over the weekend
ACTION_ITEMS:
- Send the migration report | Remote
DECISIONS:
- Keep the new servers | You
SENTIMENT:
positive)";

// Each test gets a fresh fixture, while the capture service and the recording controller are
// shared objects that live on from test to test. Whatever a test leaves in the capture service is
// therefore put back in TearDown. View models are locals of the test bodies, so they are gone
// before TearDown takes the services away.
class MeetingDetailViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<test::MeetingDetailFixture>();
        // Stands in for the desktop's file manager: it notes the path and reports success. The
        // function holds a pointer to this test object, so it must not stay installed longer than
        // the object lives.
        FileManager::setRevealerForTesting([this](const QString& path) {
            revealed.append(path);
            return true;
        });
    }
    void TearDown() override
    {
        // The empty function drops the one from SetUp before this object, which that one points
        // to, is destroyed.
        FileManager::setRevealerForTesting({});
        // The capture service outlives the fixture. A finalizing flag, a status text or an active
        // meeting left here would show up in the next test, whose view models read the same
        // service.
        MacAudioCaptureService& capture = MacAudioCaptureService::shared();
        capture.setIsFinalizingTranscription(false);
        capture.setFinalizeStatus(QString());
        capture.setActiveMeetingID(std::nullopt);
        // Destroys the fixture here and not with the test object: its destructor still runs queued
        // events and then uninstalls the shared services, and by now the capture state those
        // events could read is neutral again.
        fixture.reset();
    }
    MeetingRecordingController& controller() { return MeetingRecordingController::shared(); }

    std::unique_ptr<test::MeetingDetailFixture> fixture;
    QStringList revealed;
};

}  // namespace

// A meeting waits for its first recording as long as it has neither transcript nor audio. The
// first half ends the wait with a transcript alone, the second with audio alone, since either must
// be enough to bring the ten tabs.
TEST_F(MeetingDetailViewModelTest, TabsFollowWhetherTheMeetingWasRecorded)
{
    auto meeting = fixture->meeting();
    auto model = fixture->viewModel(*meeting);
    ASSERT_TRUE(model->hasMeeting());
    EXPECT_TRUE(model->isAwaitingFirstRecording());
    EXPECT_EQ(model->availableTabs(), (QStringList{"Smart Prep", "Continuity", "Attendees"}));
    EXPECT_EQ(model->selectedTab(), QStringLiteral("Smart Prep"));
    EXPECT_EQ(model->recordItem(), QStringLiteral("record"));
    EXPECT_EQ(model->recordingCard(), QString());

    // A transcript stored by a service (and saved) ends the wait; Continuity stays selected.
    model->selectTab(QStringLiteral("Continuity"));
    // Created after Continuity is selected, so the single signal expected below can come only from
    // the stored transcript.
    QSignalSpy tabs(model.get(), &MacMeetingDetailViewModel::tabsChanged);
    meeting->setTranscript(QStringLiteral("**You:** hello"));
    fixture->context().save();
    EXPECT_EQ(model->availableTabs().size(), 10);
    EXPECT_EQ(model->availableTabs().first(), QStringLiteral("Overview"));
    EXPECT_EQ(model->selectedTab(), QStringLiteral("Continuity"));
    EXPECT_EQ(tabs.count(), 1);

    // Smart Prep selected on a meeting that gets its first recording moves to Overview.
    auto other = fixture->meeting(QStringLiteral("Planning"));
    auto second = fixture->viewModel(*other);
    ASSERT_EQ(second->selectedTab(), QStringLiteral("Smart Prep"));
    // No transcript is set here: the audio alone ends the wait. Smart Prep, the tab this screen
    // had selected, then gives way to Overview, while Continuity above kept its selection.
    other->attachAudio(test::toneBytes(0.5), 0.5, QStringLiteral("wav"));
    fixture->context().save();
    EXPECT_EQ(second->selectedTab(), QStringLiteral("Overview"));
    EXPECT_EQ(second->recordItem(), QStringLiteral("reRecord"));
    EXPECT_EQ(second->recordingCard(), QStringLiteral("playback"));
}

TEST_F(MeetingDetailViewModelTest, BlankTranscriptsAndTranscriptVersions)
{
    // Blanks count as a transcript for the tabs, not as one to show or copy.
    auto blank = fixture->meeting(QStringLiteral("Blank"), QStringLiteral("   "));
    auto model = fixture->viewModel(*blank);
    EXPECT_FALSE(model->isAwaitingFirstRecording());
    EXPECT_EQ(model->availableTabs().size(), 10);
    EXPECT_FALSE(model->hasFullTranscript());
    EXPECT_TRUE(model->availableTranscriptVersions().isEmpty());
    EXPECT_EQ(model->transcriptState(), QStringLiteral("full"));
    EXPECT_EQ(model->transcriptBody(), QStringLiteral("   "));

    auto both = fixture->meeting(QStringLiteral("Both"), QStringLiteral("**You:** final words"));
    // The stored text has a line break at both ends. The body shown further down is expected
    // without them, unlike the blanks-only transcript above, which is shown as it is stored.
    both->setLiveTranscript(QStringLiteral("\n**You:** live words\n"));
    fixture->context().save();
    auto versions = fixture->viewModel(*both);
    EXPECT_EQ(versions->availableTranscriptVersions(), (QStringList{"Full Transcript", "Live Transcript"}));
    versions->selectTranscriptVersion(QStringLiteral("Live Transcript"));
    EXPECT_EQ(versions->transcriptBody(), QStringLiteral("**You:** live words"));

    // With only the live transcript left, the full version gives way and editing ends.
    versions->selectTranscriptVersion(QStringLiteral("Full Transcript"));
    versions->beginFullTranscriptEdit();
    ASSERT_TRUE(versions->isEditingFullTranscript());
    // The editor is open on a transcript that now disappears. The selection has to move to the
    // version that is left and the editor has to close, or a later save would write back turns of
    // a text the meeting no longer has.
    both->setTranscript(QString());
    fixture->context().save();
    EXPECT_EQ(versions->selectedTranscriptVersion(), QStringLiteral("Live Transcript"));
    EXPECT_FALSE(versions->isEditingFullTranscript());
    EXPECT_EQ(versions->transcriptBody(), QStringLiteral("**You:** live words"));

    auto none = fixture->meeting(QStringLiteral("None"));
    auto empty = fixture->viewModel(*none);
    EXPECT_EQ(empty->transcriptState(), QStringLiteral("empty"));
    // Without any version to show, the selection keeps its default instead of becoming empty.
    EXPECT_EQ(empty->selectedTranscriptVersion(), QStringLiteral("Full Transcript"));
}

// The capture service holds one state for the whole application. The test first sets the
// finalizing flag and status under a foreign identifier, where this screen must ignore them, and
// then changes nothing but the identifier, which makes the same state this meeting's.
TEST_F(MeetingDetailViewModelTest, AnotherMeetingsRecordingIsNotShownHere)
{
    auto meeting = fixture->meeting(QStringLiteral("Here"), QStringLiteral("**You:** hi"));
    auto model = fixture->viewModel(*meeting);
    MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    capture.setActiveMeetingID(QUuid::createUuid());
    capture.setIsFinalizingTranscription(true);
    capture.setFinalizeStatus(QStringLiteral("Wrapping up recording…"));
    EXPECT_FALSE(model->isFinalizingThisMeeting());
    EXPECT_FALSE(model->isRecordingThisMeeting());
    EXPECT_TRUE(model->liveTranscriptForThisMeeting().isEmpty());
    EXPECT_EQ(model->recordItem(), QStringLiteral("record"));

    // Created after the flag and the status were set, so the count of one belongs to the change of
    // the active meeting alone.
    QSignalSpy state(model.get(), &MacMeetingDetailViewModel::recordingStateChanged);
    capture.setActiveMeetingID(meeting->id());
    EXPECT_TRUE(model->isFinalizingThisMeeting());
    EXPECT_EQ(model->recordingCard(), QStringLiteral("processing"));
    EXPECT_EQ(model->processingStatusText(), QStringLiteral("Wrapping up recording…"));
    EXPECT_EQ(model->recordItem(), QString()) << "no Record or Re-record while this meeting is finished";
    EXPECT_EQ(state.count(), 1);
    // An empty status does not leave the card blank: the view model falls back to its own general
    // text.
    capture.setFinalizeStatus(QString());
    EXPECT_EQ(model->processingStatusText(), QStringLiteral("Generating transcript on-device…"));
    EXPECT_EQ(model->processingStateText(), QStringLiteral("Transcribing audio and identifying speakers."));
    capture.resetSession(meeting->id());
    EXPECT_FALSE(model->isFinalizingThisMeeting());
    EXPECT_EQ(model->liveTranscriptPlaceholder(), QStringLiteral("Listening..."));
}

// A notification counts only when it carries this meeting's identifier as text in exactly the form
// uuidText gives. A missing entry, the lower-case text, a QUuid in place of a string and another
// meeting's identifier each have to pass without effect.
TEST_F(MeetingDetailViewModelTest, NotificationsForOtherMeetingsOrIdentifierFormsAreIgnored)
{
    auto meeting = fixture->meeting(QStringLiteral("Notified"), QStringLiteral("**You:** hi"));
    auto model = fixture->viewModel(*meeting);
    // Serves as the marker for a start that should not happen: starting a recording moves the
    // screen to Transcript, as the failed start in the next test does, so a selection still on
    // Risks shows that no start was tried.
    model->selectTab(QStringLiteral("Risks"));
    AppNotificationCenter& center = AppNotificationCenter::shared();
    const QString id = uuidText(meeting->id());
    const QList<QVariantMap> ignored = {
        {},
        {{QStringLiteral("meetingID"), id.toLower()}},
        {{QStringLiteral("meetingID"), QVariant(meeting->id())}},
        {{QStringLiteral("meetingID"), uuidText(QUuid::createUuid())}},
    };
    // Each of the four maps is posted both as a start and as a stop, eight notifications in all,
    // because the two names could be checked by different code.
    for (const QVariantMap& info : ignored) {
        center.post(QString::fromLatin1(Names::macAutoStartCaptureForMeeting), info);
        center.post(QString::fromLatin1(Names::macStopCaptureForMeeting), info);
    }
    // A stop for this meeting while it is not being recorded is ignored too.
    center.post(QString::fromLatin1(Names::macStopCaptureForMeeting), {{QStringLiteral("meetingID"), id}});
    EXPECT_EQ(model->selectedTab(), QStringLiteral("Risks"));
    EXPECT_FALSE(MacAudioCaptureService::shared().activeMeetingID());
}

// A re-recording may replace the old audio, transcript, summary and status only once capture has
// really started. The meeting is given a value for each of them beforehand, so anything cleared
// too early shows in the comparisons at the end.
TEST_F(MeetingDetailViewModelTest, AFailedStartShowsItsErrorAndReRecordLeavesTheMeetingAsItWas)
{
    // No speech recognizer at all: capture refuses to start.
    auto meeting = fixture->meeting(QStringLiteral("Recorded before"), QStringLiteral("**You:** the old words"));
    meeting->attachAudio(test::toneBytes(0.5), 0.5, QStringLiteral("wav"));
    meeting->setSummary(QStringLiteral("The old summary"));
    meeting->setStatusRaw(QStringLiteral("completed"));
    fixture->context().save();
    auto model = fixture->viewModel(*meeting);
    // Only asks for confirmation. The recording is started by confirmReRecord.
    model->requestReRecord();
    EXPECT_TRUE(model->showReRecordConfirm());
    model->confirmReRecord();
    // The start runs on through the event loop, so its failure arrives later. The meeting is
    // looked at only after the error is there, when the attempt has done whatever it does to the
    // record.
    ASSERT_TRUE(test::waitUntil([&] { return !model->recordingError().isEmpty(); }, 20000));
    EXPECT_EQ(model->selectedTab(), QStringLiteral("Transcript"));
    EXPECT_FALSE(MacAudioCaptureService::shared().activeMeetingID());
    EXPECT_TRUE(model->isRecordingErrorAlertPresented());
    EXPECT_EQ(model->recordingErrorAlertTitle(), QStringLiteral("Recording Error"));
    EXPECT_TRUE(meeting->hasAudio());
    EXPECT_EQ(meeting->transcript(), QStringLiteral("**You:** the old words"));
    EXPECT_EQ(meeting->summary(), QStringLiteral("The old summary"));
    EXPECT_EQ(meeting->statusRaw(), QStringLiteral("completed"));
    model->dismissRecordingErrorAlert();
    EXPECT_FALSE(model->isRecordingErrorAlertPresented());
}

// The alert's title is chosen from the error text. The first row is recognised with its key word
// in capitals, the second without the word "permission" at all, and the third shows that naming a
// microphone is not enough to make it an access problem.
TEST_F(MeetingDetailViewModelTest, RecordingErrorAlertTitles)
{
    auto meeting = fixture->meeting();
    auto model = fixture->viewModel(*meeting);
    struct Case {
        QString error;
        QString title;
    } cases[] = {
        {QStringLiteral("Microphone PERMISSION denied"), QStringLiteral("Sound Server Access Needed")},
        {QStringLiteral("Screen capture was refused"), QStringLiteral("Sound Server Access Needed")},
        {QStringLiteral("No microphone input available"), QStringLiteral("Recording Error")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.error.toStdString());
        // The error is stored in the shared controller under the meeting's identifier and not in
        // the view model, which is what lets a second screen see it below.
        controller().setRecordingError(meeting->id(), row.error);
        EXPECT_EQ(model->recordingError(), row.error);
        EXPECT_EQ(model->recordingErrorAlertTitle(), row.title);
        // The expected title doubles as the expected flag: a title beginning with "Sound" stands
        // for an access error, so flag and title cannot drift apart unnoticed.
        EXPECT_EQ(model->isScreenPermissionError(), row.title.startsWith(u"Sound"));
    }
    // The error belongs to the meeting: a screen opened later still shows it.
    auto reopened = fixture->viewModel(*meeting);
    EXPECT_EQ(reopened->recordingError(), QStringLiteral("No microphone input available"));
    // Dismissing on one screen removes the controller's entry, so the other screen of the same
    // meeting loses the error as well.
    model->dismissRecordingErrorAlert();
    EXPECT_TRUE(reopened->recordingError().isEmpty());
}

// The stored form is one "**Label:** text" block per turn with an empty line between blocks. The
// editor works on the raw labels, and the names given to speakers are applied only when the text
// is shown. Saving therefore has to write "Speaker A" back, although the screen displays "Dana".
TEST_F(MeetingDetailViewModelTest, TranscriptEditorSavesTurnsBackInTheStoredForm)
{
    auto meeting = fixture->meeting(QStringLiteral("Edited"),
                                    QStringLiteral("**You:** Good morning.\n\n**Speaker A:** Morning all.\n\n**Speaker B:** Hi"));
    meeting->setSpeakerLabels({{QStringLiteral("Speaker A"), QStringLiteral("Dana")}});
    fixture->context().save();
    auto model = fixture->viewModel(*meeting);
    // Chosen so that opening the editor has something to change: it edits the full version only
    // and must switch the selection to it.
    model->selectTranscriptVersion(QStringLiteral("Live Transcript"));
    model->beginFullTranscriptEdit();
    EXPECT_EQ(model->selectedTranscriptVersion(), QStringLiteral("Full Transcript"));
    TranscriptTurnsModel* turns = model->turns();
    ASSERT_EQ(turns->rowCount(), 3);
    EXPECT_EQ(turns->data(turns->index(1), TranscriptTurnsModel::speakerRole).toString(), QStringLiteral("Speaker A"))
        << "the editor keeps the raw labels";
    // You and Remote are offered even where the transcript does not use them, as Remote here,
    // followed by the transcript's own speakers.
    EXPECT_EQ(model->speakerOptions(), (QStringList{"You", "Remote", "Speaker A", "Speaker B"}));

    turns->setSpeaker(2, QStringLiteral("Priya"));
    // The blanks around the text are there to be trimmed: the saved block below has none.
    turns->setText(0, QStringLiteral("  Good morning, everyone.  "));
    // The menu offers a name typed into a turn the next time it opens.
    model->loadSpeakerChoices();
    // The search starts at the first row and stops after one hit, so the size is 1 when the name
    // is offered and 0 when it is not. It does not tell how often the name occurs.
    EXPECT_TRUE(model->speakerChoices()->match(model->speakerChoices()->index(0, 0), Qt::DisplayRole, QStringLiteral("Priya"), 1,
                                               Qt::MatchExactly).size() == 1);

    model->saveEditedTranscript();
    EXPECT_FALSE(model->isEditingFullTranscript());
    // Closing the editor also empties the turns model, so no old turns are left for the next
    // opening.
    EXPECT_EQ(turns->rowCount(), 0);
    EXPECT_EQ(meeting->transcript(),
              QStringLiteral("**You:** Good morning, everyone.\n\n**Speaker A:** Morning all.\n\n**Priya:** Hi"));
    EXPECT_FALSE(fixture->context().hasChanges());
    // Shown text against stored text: "Speaker A" is displayed as "Dana" through the meeting's
    // labels, while "Priya" has no entry there and appears as typed.
    EXPECT_EQ(model->transcriptBody(),
              QStringLiteral("**You:** Good morning, everyone.\n\n**Dana:** Morning all.\n\n**Priya:** Hi"));

    // Emptying every turn saves nothing and keeps the editor open.
    model->beginFullTranscriptEdit();
    // The turns are blanked, not removed, so the row count stays the same while the loop runs.
    for (int row = 0; row < turns->rowCount(); ++row)
        turns->setText(row, QStringLiteral(" "));
    model->saveEditedTranscript();
    EXPECT_TRUE(model->isEditingFullTranscript());
    EXPECT_TRUE(meeting->transcript().startsWith(QStringLiteral("**You:** Good morning")));
    model->cancelFullTranscriptEdit();
    EXPECT_FALSE(model->isEditingFullTranscript());
}

// A transcript of MacMeetingDetailViewModel::transcriptLengthOnWorker characters and more is
// read into turns and written back on a worker, with its timed segments, while the window goes
// on: the editor opens, and the meeting changes, only once the worker is done.
TEST_F(MeetingDetailViewModelTest, ALongTranscriptIsReadAndSavedOnAWorkerWithItsTimes)
{
    QStringList blocks;
    QList<TranscriptSegment> segments;
    // The limit is checked once per batch of 200 turns, since joining the blocks copies the whole
    // text so far. The index moves on in both loops: the first batch takes 0 to 199, and the
    // second starts at 201. Speaker and text are fixed per batch, so the first 200 turns are all
    // Remote's and read "Turn 0 of ...".
    for (int i = 0; blocks.join(QStringLiteral("\n\n")).size() < MacMeetingDetailViewModel::transcriptLengthOnWorker; ++i) {
        const QString speaker = i % 2 ? QStringLiteral("You") : QStringLiteral("Remote");
        const QString text = QStringLiteral("Turn %1 of the all-day workshop, about the budget and the launch.").arg(i);
        for (int j = 0; j < 200; ++j, ++i) {
            blocks.append(QStringLiteral("**%1:** %2").arg(speaker, text));
            // One segment per block, in the same order, so row n of the editor and segment n
            // belong together. Turn i runs from 2i to 2i + 1.5 seconds: turn 3 from 6.0 to 7.5.
            segments.append(TranscriptSegment{QUuid::createUuid(), i * 2.0, i * 2.0 + 1.5, speaker, text});
        }
    }
    auto meeting = fixture->meeting(QStringLiteral("Workshop"), blocks.join(QStringLiteral("\n\n")));
    meeting->setTranscriptSegments(segments);
    fixture->context().save();
    auto model = fixture->viewModel(*meeting);

    // Returns at once for a text of this length. Until the worker is done the screen is busy but
    // not yet editing, and both halves of that state are checked before the event loop gets a
    // chance to run.
    model->beginFullTranscriptEdit();
    EXPECT_TRUE(model->isTranscriptBusy());
    EXPECT_FALSE(model->isEditingFullTranscript()) << "parsed on the spot";
    ASSERT_TRUE(test::waitUntil([&] { return model->isEditingFullTranscript(); }, 60000));
    EXPECT_FALSE(model->isTranscriptBusy());
    TranscriptTurnsModel* turns = model->turns();
    // Neighbouring turns of the same speaker have to stay apart. Were they merged, the 200 Remote
    // turns at the start would become one row and lose their match with the segments.
    ASSERT_EQ(turns->rowCount(), segments.size());
    // The two edits act differently on the result: a renamed speaker keeps its turn and its time,
    // while an emptied text removes the turn altogether.
    turns->setSpeaker(0, QStringLiteral("Dana"));
    turns->setText(1, QStringLiteral("  "));

    // Kept both to show that the save changes nothing right away and as the base for the expected
    // length afterwards.
    const QString before = meeting->transcript();
    model->saveEditedTranscript();
    EXPECT_TRUE(model->isTranscriptBusy());
    EXPECT_EQ(meeting->transcript(), before) << "written back on the spot";
    // The worker already has the turns, so closing the editor now could not stop the save. The
    // call must leave the editor as it is.
    model->cancelFullTranscriptEdit();
    EXPECT_TRUE(model->isEditingFullTranscript()) << "a save under way cannot be cancelled";
    ASSERT_TRUE(test::waitUntil([&] { return !model->isTranscriptBusy(); }, 60000));
    EXPECT_FALSE(model->isEditingFullTranscript());
    EXPECT_EQ(turns->rowCount(), 0);
    EXPECT_TRUE(meeting->transcript().startsWith(QStringLiteral("**Dana:** Turn 0 of")));
    // The exact length shows that nothing else was touched. The emptied turn takes its block and
    // the two line breaks next to it away, and renaming the first speaker from "Remote" to "Dana"
    // saves 6 - 4 = 2 more characters.
    EXPECT_EQ(meeting->transcript().size(), before.size() - blocks.at(1).size() - 2 - (QStringLiteral("Remote").size() - 4));
    // The segments have to follow the edited turns: the first takes the new name but keeps its
    // start time, and since the second is gone, the saved segment at position 1 is the one that
    // was at position 2.
    const QList<TranscriptSegment> saved = meeting->transcriptSegments();
    ASSERT_EQ(saved.size(), segments.size() - 1) << "the emptied turn's segment goes";
    EXPECT_EQ(saved.at(0).speaker, QStringLiteral("Dana"));
    EXPECT_EQ(saved.at(0).startTime, segments.at(0).startTime);
    EXPECT_EQ(saved.at(1).id, segments.at(2).id);
    // The store holds it once its writer is done.
    ASSERT_TRUE(test::waitUntil([&] { return !fixture->context().isSavingInBackground(); }, 60000));
    EXPECT_FALSE(fixture->context().hasChanges());
    EXPECT_TRUE(model->saveError().isEmpty());
}

// The two choices differ while the editor is open. Full is the version being edited, so choosing
// it again must not cost the user the typed changes, whereas Live closes the editor without saving
// them.
TEST_F(MeetingDetailViewModelTest, ChoosingTheLiveVersionDropsUnsavedEdits)
{
    auto meeting = fixture->meeting(QStringLiteral("Two versions"), QStringLiteral("**You:** final"));
    meeting->setLiveTranscript(QStringLiteral("**You:** live"));
    fixture->context().save();
    auto model = fixture->viewModel(*meeting);
    model->beginFullTranscriptEdit();
    model->turns()->setText(0, QStringLiteral("changed"));
    model->selectTranscriptVersion(QStringLiteral("Full Transcript"));
    EXPECT_TRUE(model->isEditingFullTranscript()) << "choosing Full keeps the editor";
    model->selectTranscriptVersion(QStringLiteral("Live Transcript"));
    EXPECT_FALSE(model->isEditingFullTranscript());
    EXPECT_EQ(model->turns()->rowCount(), 0);
    EXPECT_EQ(meeting->transcript(), QStringLiteral("**You:** final"));
}

// The copied text is the shown one without the bold marks: "**Speaker A:** Ship it." is copied as
// "Dana: Ship it.", with the speaker's given name. The signal and the clipboard must carry the
// same text.
TEST_F(MeetingDetailViewModelTest, CopyingPutsPlainTextOnTheClipboardWithAShortConfirmation)
{
    auto meeting = fixture->meeting(QStringLiteral("Copied"), QStringLiteral("**Speaker A:** Ship it.\n\n**You:** Agreed."));
    meeting->setSpeakerLabels({{QStringLiteral("Speaker A"), QStringLiteral("Dana")}});
    fixture->context().save();
    auto model = fixture->viewModel(*meeting);
    EXPECT_TRUE(model->canCopyFullTranscript());
    EXPECT_FALSE(model->canCopyLiveTranscript());
    QSignalSpy copied(model.get(), &MacMeetingDetailViewModel::copied);
    model->copyTranscript(QStringLiteral("Full Transcript"));
    ASSERT_EQ(copied.count(), 1);
    EXPECT_EQ(copied.first().first().toString(), QStringLiteral("Dana: Ship it.\n\nYou: Agreed."));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Dana: Ship it.\n\nYou: Agreed."));
    EXPECT_EQ(model->copiedTranscriptVersion(), QStringLiteral("Full Transcript"));
    model->copyTranscript(QStringLiteral("Live Transcript"));  // nothing to copy: nothing changes
    EXPECT_EQ(copied.count(), 1);
    EXPECT_EQ(model->copiedTranscriptVersion(), QStringLiteral("Full Transcript"));
    // The confirmation goes by itself after a while. The limit here is only an upper bound, so the
    // test does not depend on the exact display time.
    EXPECT_TRUE(test::waitUntil([&] { return model->copiedTranscriptVersion().isEmpty(); }, 10000));
}

// The date can be edited only when several things hold together: the meeting has audio, is no
// calendar import, has no calendar event, and its notes begin with "Imported from".
TEST_F(MeetingDetailViewModelTest, ImportedRecordingsHaveAnEditableDate)
{
    // The first row meets each condition, and the others break one at a time. An event identifier
    // of blanks counts as none, while the notes are compared exactly: a small first letter or a
    // leading blank is enough to fail.
    struct Case {
        const char* name;
        bool audio;
        bool calendarImport;
        QString eventID;
        QString notes;
        bool editable;
    } cases[] = {
        {"imported", true, false, QStringLiteral("  "), QStringLiteral("Imported from call.m4a"), true},
        {"calendar import", true, true, QString(), QStringLiteral("Imported from call.m4a"), false},
        {"calendar event", true, false, QStringLiteral("evt-1"), QStringLiteral("Imported from call.m4a"), false},
        {"no audio", false, false, QString(), QStringLiteral("Imported from call.m4a"), false},
        {"other case", true, false, QString(), QStringLiteral("imported from call.m4a"), false},
        {"leading blank", true, false, QString(), QStringLiteral(" Imported from call.m4a"), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto meeting = fixture->meeting(QString::fromLatin1(row.name));
        // One byte will do, since the check asks only whether audio is attached and not whether it
        // can be played.
        if (row.audio)
            meeting->attachAudio(QByteArray("x"), 0, QStringLiteral("m4a"));
        meeting->setIsCalendarImport(row.calendarImport);
        meeting->setCalendarEventId(row.eventID);
        meeting->setNotes(row.notes);
        fixture->context().save();
        EXPECT_EQ(fixture->viewModel(*meeting)->isImportedRecording(), row.editable);
    }
}

// The recording's length ties the end to the start: saving a date sets the start and, where a
// duration is known, places the end that far behind it.
TEST_F(MeetingDetailViewModelTest, SavingTheRecordingDateMovesStartAndEnd)
{
    auto meeting = fixture->meeting(QStringLiteral("Imported"));
    // 5400 seconds are 90 minutes, shown as 1:30:00 and added to the chosen start as the new end.
    meeting->attachAudio(QByteArray("x"), 5400, QStringLiteral("m4a"));
    meeting->setParticipantsString(QStringLiteral("Dana, Priya"));
    fixture->context().save();
    auto model = fixture->viewModel(*meeting);
    EXPECT_EQ(model->durationText(), QStringLiteral("1:30:00"));
    EXPECT_EQ(model->participantsText(), QStringLiteral("Dana, Priya"));
    // The meeting has no start time, so this is the date the editor must fall back to.
    const QDateTime created = meeting->createdAt();

    // The editor opens on the creation time of a meeting without a start; Cancel changes nothing.
    model->openMeetingDateEditor();
    EXPECT_TRUE(model->showMeetingDateEditor());
    EXPECT_EQ(model->meetingDateDraft(), created);
    // Moves the draft away from the fallback before cancelling. The next opening would show this
    // date if the draft survived the cancel.
    model->setMeetingDateDraft(created.addDays(-3));
    model->cancelMeetingDateEdit();
    EXPECT_FALSE(meeting->startTime());
    model->openMeetingDateEditor();
    EXPECT_EQ(model->meetingDateDraft(), created) << "each opening starts from the meeting's date";

    // Given in UTC: with the 90 minutes added, the end becomes 16:35 UTC. The text "3:05 PM"
    // expected below fits only where the date is displayed in UTC.
    const QDateTime chosen(QDate(2026, 3, 14), QTime(15, 5), Qt::UTC);
    model->setMeetingDateDraft(chosen);
    model->saveMeetingDate();
    EXPECT_FALSE(model->showMeetingDateEditor());
    EXPECT_EQ(meeting->startTime(), chosen);
    EXPECT_EQ(meeting->endTime(), chosen.addSecs(90 * 60));
    // ICU writes a narrow no-break space before the day period.
    EXPECT_EQ(model->dateText().replace(QChar(0x202F), QLatin1Char(' ')), QStringLiteral("March 14, 2026 at 3:05 PM"));

    // Without a duration the end keeps its value.
    meeting->clearAudio();
    model->openMeetingDateEditor();
    model->setMeetingDateDraft(chosen.addDays(1));
    model->saveMeetingDate();
    EXPECT_EQ(meeting->endTime(), chosen.addSecs(90 * 60));
    EXPECT_TRUE(model->durationText().isEmpty());
}

// Each change puts the save off again, so three quick edits must end in a single write. That is
// shown by waiting for the first write and then for one more full delay, in which a second one
// would have to appear.
TEST_F(MeetingDetailViewModelTest, SmartPrepContextIsSavedOnceAfterTypingStops)
{
    auto meeting = fixture->meeting(QStringLiteral("Prep"));
    auto model = fixture->viewModel(*meeting);
    MeetingIntelligenceService& intelligence = MeetingIntelligenceService::shared();
    // A saved context also writes the Smart Prep cache to the user defaults, which makes the write
    // countable from outside. The signal reports the changes of other settings too, so the counter
    // below picks out the cache's key.
    QSignalSpy cacheWrites(fixture->models.defaults.get(), &UserDefaults::valueChanged);
    const auto cacheSaves = [&] {
        int count = 0;
        for (const auto& call : cacheWrites)
            count += call.first().toString() == MeetingIntelligenceService::smartPrepCacheKey ? 1 : 0;
        return count;
    };
    // A brief made from the old context. It is put in so that its removal can be seen once the new
    // context is saved.
    intelligence.smartPrepCache().insert(meeting->id(), CachedSmartPrep{});
    model->setSmartPrepUserContext(QStringLiteral("A"));
    model->setSmartPrepUserContext(QStringLiteral("Ag"));
    model->setSmartPrepUserContext(QStringLiteral("Agenda"));
    // No event loop has run since the edits, so a count above zero would mean a save made directly
    // from the setter.
    EXPECT_EQ(cacheSaves(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return cacheSaves() == 1; }));
    QTest::qWait(MacMeetingDetailViewModel::smartPrepSaveDelayMs + 200);
    EXPECT_EQ(cacheSaves(), 1);
    EXPECT_FALSE(intelligence.smartPrepCache().contains(meeting->id())) << "the next brief is made afresh";

    // Back to the saved text before the save runs: nothing to save.
    model->setSmartPrepUserContext(QStringLiteral("Agenda!"));
    model->setSmartPrepUserContext(QStringLiteral("Agenda"));
    QTest::qWait(MacMeetingDetailViewModel::smartPrepSaveDelayMs + 200);
    EXPECT_EQ(cacheSaves(), 1);

    // Leaving the screen saves at once.
    model->setSmartPrepUserContext(QStringLiteral("Agenda and budget"));
    // The count is read right after the call, without waiting, so the save must happen inside it.
    // Left to the delay, a change typed just before leaving could be lost with the screen.
    model->handleDetailDisappear();
    EXPECT_EQ(cacheSaves(), 2);
    EXPECT_FALSE(fixture->context().hasChanges());
}

// Follows the saved audio through seeking, revealing and deleting. The revealed file is a copy
// made from the bytes in the store, so deleting the audio has to remove that copy as well.
TEST_F(MeetingDetailViewModelTest, PlaybackScrubbingAndTheSavedAudioActions)
{
    // Colon, slash and question mark each become a hyphen in the file name: "Q3: plan/review?"
    // turns into "Q3- plan-review-". Left in place, the slash would be read as a folder.
    auto meeting = fixture->meeting(QStringLiteral("Q3: plan/review?"), QStringLiteral("**You:** hello"));
    // The bytes are those of a WAV file although the extension says m4a. The revealed copy takes
    // its ending from the stored extension, not from the content.
    meeting->attachAudio(test::toneBytes(2.0), 2.0, QStringLiteral("m4a"));
    fixture->context().save();
    auto model = fixture->viewModel(*meeting);
    EXPECT_EQ(model->playbackTotalText(), QStringLiteral("0:02"));
    // Fractions outside 0 to 1 are held at the ends: 1.7 of a two-second recording gives 2.0
    // seconds and the fraction 1.0, and -0.5 below gives 0.0.
    model->seekToFraction(1.7);
    EXPECT_DOUBLE_EQ(AudioRecorderService::shared().playbackProgress(), 2.0);
    EXPECT_DOUBLE_EQ(model->playbackFraction(), 1.0);
    model->seekToFraction(-0.5);
    EXPECT_DOUBLE_EQ(model->playbackFraction(), 0.0);

    // The revealed copy lies in this user's private folder, named after the title.
    model->revealAudioInFinder();
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(QFileInfo(revealed.first()).fileName(), QStringLiteral("Q3- plan-review-.m4a"));
    EXPECT_TRUE(revealed.first().startsWith(ExportSupport::privateTemporaryFolder() + QStringLiteral("/Tanvo-Audio/")));
    // A recording is private, so neither the group nor other users may be able to read the folder
    // its copies lie in.
    EXPECT_EQ(QFileInfo(ExportSupport::privateTemporaryFolder()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    model->revealAudioInFinder();  // a second reveal replaces the first copy
    EXPECT_TRUE(QFile::exists(revealed.last()));

    // Channel files of another meeting's recording stay when this meeting's audio goes.
    MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    // The capture service is shared, so channel files may be left from a recording made earlier in
    // the same run or there may be none. The comparison after the deletion makes sense only in the
    // first case.
    const bool hadOtherFiles = capture.lastMicURL().has_value();
    const auto otherMic = capture.lastMicURL();
    model->deleteSavedAudio();
    EXPECT_FALSE(meeting->hasAudio());
    EXPECT_FALSE(QFile::exists(revealed.last()));
    // Only the audio goes. The words are kept, which is why the meeting still counts as recorded
    // while its playback card disappears.
    EXPECT_EQ(meeting->transcript(), QStringLiteral("**You:** hello"));
    EXPECT_FALSE(fixture->context().hasChanges());
    EXPECT_EQ(model->recordingCard(), QString());
    if (hadOtherFiles) {
        EXPECT_EQ(capture.lastMicURL(), otherMic);
    }

    model->revealAudioInFinder();
    EXPECT_EQ(model->recordingError(), QStringLiteral("This meeting has no audio attached."));
}

// Audio that cannot be decoded must not leave the screen in a playing state. The attempt ends
// quietly: no recording error is raised for it.
TEST_F(MeetingDetailViewModelTest, UndecodableAudioDoesNotPlay)
{
    auto meeting = fixture->meeting(QStringLiteral("Broken"), QStringLiteral("**You:** hello"));
    meeting->attachAudio(QByteArray("not audio at all"), 3, QStringLiteral("m4a"));
    fixture->context().save();
    auto model = fixture->viewModel(*meeting);
    model->togglePlayback();
    EXPECT_FALSE(model->isPlaybackActive());
    EXPECT_TRUE(model->recordingError().isEmpty());
}

// A channel mode works on the separate files of a live recording, which only the capture service's
// last session has. The merged audio stored in the meeting is not enough, so the run must end with
// an explanation and an unchanged transcript.
TEST_F(MeetingDetailViewModelTest, ChannelModesNeedThisMeetingsOwnRecordingSession)
{
    auto meeting = fixture->meeting(QStringLiteral("Channels"), QStringLiteral("**You:** hello"));
    meeting->attachAudio(test::toneBytes(0.5), 0.5, QStringLiteral("wav"));
    fixture->context().save();
    auto model = fixture->viewModel(*meeting);
    EXPECT_EQ(model->diarizationModelRaw(), QStringLiteral("channel_plus_sortformer"));
    // No Parakeet model is installed here: the mode is named after the recognizer that serves.
    EXPECT_EQ(model->diarizationModeName(), QStringLiteral("PocketSphinx + Sortformer (You vs Multiple Remote)"));
    EXPECT_EQ(model->diarizationModes().size(), 10);
    // The action is offered although the channel files are missing. Whether the chosen mode can
    // work is decided inside the run, which then reports the reason.
    ASSERT_TRUE(model->canIdentifySpeakers());
    // Whatever the capture service last recorded, it was not this meeting.
    ASSERT_NE(MacAudioCaptureService::shared().lastSessionMeetingID(), meeting->id());
    model->identifySpeakers();
    ASSERT_TRUE(test::waitUntil([&] { return !model->isProcessingSpeakers(); }));
    EXPECT_EQ(model->recordingError(),
              QStringLiteral("Channel-based attribution needs the original recording session. Re-record the meeting to use this mode."));
    EXPECT_EQ(meeting->transcript(), QStringLiteral("**You:** hello"));

    // A stored text that names no mode reads as pyannote.
    model->selectDiarizationMode(QStringLiteral("no such mode"));
    EXPECT_EQ(model->diarizationModeName(), QStringLiteral("Default (pyannote)"));
}

// Presses a section twice in a row. How many model calls result depends on whether the first run
// is still going at the second press, so the test records what happened and checks the count only
// where it is certain.
TEST_F(MeetingDetailViewModelTest, SectionRunsRunOncePerSectionAndShowTheirFailure)
{
    auto meeting = fixture->meeting(QStringLiteral("Sections"), QStringLiteral("**You:** We decided to keep the servers."));
    auto model = fixture->viewModel(*meeting);
    // Twice: a run that is over before the second press lets that press run again.
    fixture->models.script->push(QStringLiteral("The servers stay."));
    // The same answer as the first, so the summary compared at the end is right whether one or two
    // runs took place.
    fixture->models.script->push(QStringLiteral("The servers stay."));
    const int risks = int(MacMeetingDetailViewModel::Section::risks);
    const int summary = int(MacMeetingDetailViewModel::Section::summary);
    // The states the run went through; the scripted model may answer before the call returns.
    QStringList states;
    QObject::connect(model.get(), &MacMeetingDetailViewModel::sectionsChanged, model.get(), [&] {
        // A state counts as running only when summary is the single entry in the list. Then the
        // status line is noted, otherwise "idle", which gives the order of states even for a run
        // that was over before the call returned.
        states.append(model->runningSections() == QVariantList{summary} ? model->sectionStatus(summary) : QStringLiteral("idle"));
    });
    model->runSection(summary);
    // Read between the two presses: it decides whether the second one had to be ignored.
    const bool stillRunning = model->isSectionRunning(summary);
    model->runSection(summary);
    ASSERT_TRUE(test::waitUntil([&] { return !model->isSectionRunning(summary); }));
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.first(), QStringLiteral("Starting…"));
    EXPECT_EQ(states.last(), QStringLiteral("idle"));
    if (stillRunning) {
        EXPECT_EQ(fixture->models.script->calls().size(), 1) << "a second press while running is ignored";
    }
    EXPECT_TRUE(model->sectionStatus(summary).isEmpty());
    EXPECT_EQ(meeting->summary(), QStringLiteral("The servers stay."));

    // A meeting without transcript: the service's text, under the section's name.
    auto empty = fixture->meeting(QStringLiteral("Empty"));
    auto second = fixture->viewModel(*empty);
    // No answer is scripted for this run: a meeting without a transcript is turned away with the
    // service's own text, which the view model puts behind the section's name.
    second->runSection(risks);
    ASSERT_TRUE(test::waitUntil([&] { return !second->isSectionRunning(risks); }));
    EXPECT_EQ(second->sectionError(), QStringLiteral("Risks: This meeting has no transcript to analyze yet."));
    second->runSection(summary);
    ASSERT_TRUE(test::waitUntil([&] { return !second->isSectionRunning(summary); }));
    EXPECT_EQ(second->sectionError(), QStringLiteral("Summary: This meeting has no transcript to analyze yet."))
        << "only the latest failure is kept";
    // The failures belong to the other meeting's view model, so this one must not show them.
    EXPECT_TRUE(model->sectionError().isEmpty());
}

// Two runs on one meeting, first a failing and then a working one, so the second also shows that a
// failure leaves nothing behind that blocks or spoils the next analysis.
TEST_F(MeetingDetailViewModelTest, ReanalysisGetsTheMeetingsContextAndShowsItsFailure)
{
    auto meeting = fixture->meeting(QStringLiteral("Meeting"), QStringLiteral("**You:** The migration went well."));
    auto model = fixture->viewModel(*meeting);
    EXPECT_TRUE(model->showAnalysisAvailableCard());
    // Takes the context away from the service. The run has to hand over the store's context
    // itself, which is checked after the failure.
    fixture->meetingService->setModelContext(nullptr);

    // The scripted model turns this entry into a failure: the words after "!error:" become the
    // error text, which the screen shows behind "Analysis failed: ".
    fixture->models.script->push(QStringLiteral("!error:the model stopped"));
    // The states the screen went through (a fast run may be over before the call returns).
    QStringList states;
    QObject::connect(model.get(), &MacMeetingDetailViewModel::analysisChanged, model.get(), [&] {
        states.append(model->isReanalyzing() ? model->analyzingText() : QStringLiteral("idle"));
    });
    model->startReanalysis();
    // Waits for a recorded "idle" and not just for the flag, so that the list is known to hold the
    // whole run, its beginning and its end, before it is read.
    ASSERT_TRUE(test::waitUntil([&] { return states.contains(QStringLiteral("idle")); }, 20000));
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.first(), QStringLiteral("Starting..."));
    ASSERT_TRUE(test::waitUntil([&] { return !model->isReanalyzing(); }, 20000));
    EXPECT_EQ(model->recordingError(), QStringLiteral("Analysis failed: the model stopped"));
    EXPECT_EQ(fixture->meetingService->modelContext(), &fixture->context());
    // Clears the first failure, so an error found after the second run could come only from that
    // run.
    model->dismissRecordingErrorAlert();

    fixture->models.script->push(QString::fromUtf8(extractionAnswer));
    model->startReanalysis();
    ASSERT_TRUE(test::waitUntil([&] { return !model->isReanalyzing(); }, 20000));
    EXPECT_TRUE(model->recordingError().isEmpty());
    // The analysis also replaces the title "Meeting" the record was made with.
    EXPECT_EQ(model->title(), QStringLiteral("Server migration review"));
    EXPECT_EQ(model->summary(), QStringLiteral("The migration went well and the report follows on Friday."));
    EXPECT_EQ(model->actionItemTexts(), QStringList{QStringLiteral("Send the migration report")});
    EXPECT_TRUE(model->isProcessed());
    EXPECT_FALSE(model->showAnalysisAvailableCard());
}

// On a full disk an analysis stays in the meeting and is not a recording's failure: no
// "Recording Error" alert, and the meeting's save line says in the user's words that its changes
// wait for room (the reason, not the statement that failed). Once there is room the
// context's next try saves the analysis and the line goes. The analysis is written by the
// store's writer thread, over a connection of its own that a page limit set here would not
// hold: a trigger refuses the meetings' writes with the reason a full disk gives instead.
TEST_F(MeetingDetailViewModelTest, OnAFullDiskTheAnalysisStaysAndTheScreenSaysItIsNotSavedYet)
{
    auto meeting = fixture->meeting(QStringLiteral("Meeting"), QStringLiteral("**You:** The migration went well."));
    auto model = fixture->viewModel(*meeting);
    SqliteDatabase& database = fixture->models.store->container().database();
    // Must come after the meeting was inserted and saved, because the record has to be there for
    // the analysis to update. A trigger is part of the database's schema and so holds for the
    // writer thread's connection as well. ABORT undoes the statement and passes its text on as the
    // reason, which is the part of the save line between the colon and the full stop.
    database.execute(QStringLiteral("CREATE TRIGGER full_disk BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'the disk is full'); END")
                         .arg(ModelContainer::tableName(Meeting::schema())));
    const QString summary = QStringLiteral("The migration went well and the report follows on Friday.");
    fixture->models.script->push(QString::fromUtf8(extractionAnswer));
    model->startReanalysis();
    ASSERT_TRUE(test::waitUntil([&] { return !model->isReanalyzing(); }, 20000));
    EXPECT_EQ(model->recordingError(), QString());
    EXPECT_FALSE(model->isRecordingErrorAlertPresented());
    // The result is shown from the record in memory, so the user has the analysis although the
    // store refused it.
    EXPECT_EQ(model->summary(), summary);
    EXPECT_EQ(model->saveError(), QStringLiteral("Couldn't save the meeting: the disk is full. Your changes stay here, and "
                                                 "Tanvo saves them as soon as it can."));

    database.execute(QStringLiteral("DROP TRIGGER full_disk"));
    ASSERT_TRUE(test::waitUntil([&] { return model->saveError().isEmpty(); }, 10 * DataContext::saveRetryIntervalMs));
    // A second context on the same container reads what is stored. Asking the first one could
    // return the meeting it already holds, which had the summary before it was ever written.
    DataContext reader(fixture->models.store->container());
    const auto stored = reader.fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), meeting->id()));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front()->summary(), summary);
}

// On a full disk the save line of each meeting whose changes wait for room says so, also when
// the store's reason is the one an earlier failure gave ("the disk is full": its text does not
// change), and no other meeting's line does: here another meeting's title fails first, then this
// meeting's re-analysis (written on the store's writer thread) and a third meeting's renamed
// attendee (saved at once by the attendees tab). None of them is the autosave's. Once there is
// room the lines go. A trigger refuses the meetings' writes with the reason a full disk gives (an
// analysis or a rename may fit the pages its meeting has, which a page limit lets through).
TEST_F(MeetingDetailViewModelTest, EachMeetingWhoseChangesWaitForRoomSaysSoAndNoOther)
{
    // With autosave on, a save of its own could fail or succeed between the steps, and it would no
    // longer be clear which action put up a line.
    fixture->context().setAutosaveEnabled(false);
    auto planning = fixture->meeting(QStringLiteral("Planning"));
    auto review = fixture->meeting(QStringLiteral("Review"), QStringLiteral("**You:** The migration went well."));
    auto design = fixture->meeting(QStringLiteral("Design"));
    design->setParticipantsString(QStringLiteral("Ann,Bo"));
    auto untouched = fixture->meeting(QStringLiteral("Untouched"));
    // Stores the four meetings before the trigger exists, so each later change is an update, the
    // kind of write the trigger refuses.
    fixture->context().save();
    auto planningModel = fixture->viewModel(*planning);
    auto reviewModel = fixture->viewModel(*review);
    auto designModel = fixture->viewModel(*design);
    auto untouchedModel = fixture->viewModel(*untouched);
    MacAttendeesTabViewModel attendees;
    // The attendees tab changes the meeting through the view model of its detail screen, so a
    // failed rename has to appear in that screen's save line.
    attendees.setDetail(designModel.get());
    attendees.appear();
    SqliteDatabase& database = fixture->models.store->container().database();
    database.execute(QStringLiteral("CREATE TRIGGER full_disk BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'the disk is full'); END")
                         .arg(ModelContainer::tableName(Meeting::schema())));
    const QString waiting =
        QStringLiteral("Couldn't save the meeting: the disk is full. Your changes stay here, and Tanvo saves them as soon as it can.");

    planning->setTitle(QStringLiteral("Planning, moved to Friday"));
    // A direct save throws on failure, while the re-analysis and the rename below report theirs
    // only through the save line.
    EXPECT_THROW(fixture->context().save(), StoreError);
    EXPECT_EQ(planningModel->saveError(), waiting);
    // Both meetings live in the same context, yet only Planning has changes that wait, so the
    // failure must not be shown here.
    EXPECT_EQ(reviewModel->saveError(), QString());

    fixture->models.script->push(QString::fromUtf8(extractionAnswer));
    reviewModel->startReanalysis();
    ASSERT_TRUE(test::waitUntil([&] { return !reviewModel->isReanalyzing(); }, 20000));
    EXPECT_EQ(reviewModel->summary(), QStringLiteral("The migration went well and the report follows on Friday."));
    EXPECT_EQ(reviewModel->saveError(), waiting);

    attendees.beginRename(QStringLiteral("Ann"));
    attendees.setRenameDraft(QStringLiteral("Anna"));
    // Committing saves without a further call. The new name stays in the meeting although the
    // write is refused.
    attendees.commitRename(QStringLiteral("Ann"));
    EXPECT_EQ(design->participants(), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bo")}));
    EXPECT_EQ(designModel->saveError(), waiting);
    // The later failures of the other two must not take this line away, since Planning's title is
    // still not stored.
    EXPECT_EQ(planningModel->saveError(), waiting);
    EXPECT_EQ(untouchedModel->saveError(), QString());

    database.execute(QStringLiteral("DROP TRIGGER full_disk"));
    // Autosave is off, so the waiting changes are written by this one save. It covers the three
    // meetings together, and each of their lines has to go.
    fixture->context().save();
    for (const auto* model : {planningModel.get(), reviewModel.get(), designModel.get()})
        EXPECT_EQ(model->saveError(), QString());
}

// A re-analysis ends once its analysis is stored, and waits for that write without holding the
// window: while another writer holds the store (the analysis of a whole backlog still being
// written, here another connection's lock) the event loop keeps turning, and once the store is
// free the run ends with the analysis stored.
TEST_F(MeetingDetailViewModelTest, AReanalysisWaitsForItsWriteWithoutHoldingTheWindow)
{
    auto meeting = fixture->meeting(QStringLiteral("Meeting"), QStringLiteral("**You:** The migration went well."));
    auto model = fixture->viewModel(*meeting);
    const QString summary = QStringLiteral("The migration went well and the report follows on Friday.");
    // A connection of its own to the same file, so its lock stands against the store's connections
    // as that of another program would.
    SqliteDatabase other(fixture->models.store->container().path());
    // IMMEDIATE takes the write lock now and not at the first write, while others can still read.
    // Nothing is written under it, so the later COMMIT merely sets the lock free.
    other.execute(QStringLiteral("BEGIN IMMEDIATE"));
    fixture->models.script->push(QString::fromUtf8(extractionAnswer));
    model->startReanalysis();
    // The summary reaches the record before it is stored. From here on the run has only its write
    // left to wait for.
    ASSERT_TRUE(test::waitUntil([&] { return model->summary() == summary; }, 20000));
    // Declared before the timer whose function counts it up, so it is still there as long as the
    // timer can fire.
    int turns = 0;
    QTimer ticker;
    // An interval of zero fires each time the event loop comes round, so the count shows that the
    // loop turns. Were the run to block the thread while waiting for the lock, the count would
    // stand still.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start();
    ASSERT_TRUE(test::waitUntil([&] { return turns >= 20; }, 4000)) << "the window turned while the store was held";
    EXPECT_TRUE(model->isReanalyzing()) << "the run waits for its analysis to be stored";
    other.execute(QStringLiteral("COMMIT"));
    ASSERT_TRUE(test::waitUntil([&] { return !model->isReanalyzing(); }, 20000));
    EXPECT_TRUE(model->recordingError().isEmpty());
    EXPECT_TRUE(model->saveError().isEmpty());
    DataContext reader(fixture->models.store->container());
    const auto stored = reader.fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), meeting->id()));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front()->summary(), summary);
}

TEST_F(MeetingDetailViewModelTest, WithoutAModelAnalyzeDoesNothing)
{
    // The old fixture has to be gone before the new one is built. Its destructor sets the shared
    // services to null, so assigning the new one directly would install the new services first and
    // then uninstall them again with the old fixture.
    fixture.reset();
    fixture = std::make_unique<test::MeetingDetailFixture>(false);
    auto meeting = fixture->meeting(QStringLiteral("Meeting"), QStringLiteral(" "));
    auto model = fixture->viewModel(*meeting);
    EXPECT_FALSE(model->hasAvailableModel());
    model->startReanalysis();
    EXPECT_FALSE(model->isReanalyzing());
    // Nothing was asked of the model at all, so the run was refused before it began and did not
    // merely fail.
    EXPECT_TRUE(fixture->models.script->calls().isEmpty());
}

// The transcript holds words that occur nowhere else in the meeting. Their absence from the
// exported file and from the copied text shows that both give the summary and notes but leave out
// what was said.
TEST_F(MeetingDetailViewModelTest, ToolbarFavoriteExportAndCopy)
{
    auto meeting = fixture->meeting(QStringLiteral("Launch review"), QStringLiteral("**You:** secret transcript words"));
    meeting->setSummary(QStringLiteral("We ship on Friday."));
    meeting->setNotes(QStringLiteral("Bring the deck."));
    fixture->context().save();
    auto model = fixture->viewModel(*meeting);

    model->toggleFavorite();
    EXPECT_TRUE(model->isFavorite());
    EXPECT_FALSE(fixture->context().hasChanges());

    EXPECT_TRUE(model->lastExportURL().isEmpty());
    // Format 0 is Markdown, so the proposed name is the meeting's title with that ending.
    const QString name = model->proposedExportFileName(0);
    EXPECT_TRUE(name.startsWith(QStringLiteral("Launch review"))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".md")));
    const QString path = test::makeTemporaryFolder(QStringLiteral("export")) + u'/' + name;
    model->exportTo(0, path);
    EXPECT_EQ(model->lastExportURL(), path);
    QFile exported(path);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QString markdown = QString::fromUtf8(exported.readAll());
    EXPECT_TRUE(markdown.contains(QStringLiteral("We ship on Friday.")));
    EXPECT_FALSE(markdown.contains(QStringLiteral("secret transcript words")));
    model->revealLastExport();
    EXPECT_EQ(revealed, QStringList{path});

    // A location that cannot be written: the export service's alert, the last export stays.
    model->exportTo(1, QStringLiteral("/proc/no/such/folder/meeting.txt"));
    EXPECT_EQ(model->noticeTitle(), QStringLiteral("Export failed"));
    // Only a successful export replaces the remembered path, so revealing still leads to a file
    // that exists.
    EXPECT_EQ(model->lastExportURL(), path);
    model->dismissNotice();

    model->copyMeetingAsText();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("Bring the deck.")));
    EXPECT_FALSE(copied.contains(QStringLiteral("secret transcript words")));

    // Nothing to e-mail yet: the composer's alert, no mail program started.
    model->emailMeeting(0);
    EXPECT_FALSE(model->noticeTitle().isEmpty());
}

// Without a mail client or a file manager the e-mail and reveal actions say so; with them the
// desktop's applications get the link and the export's folder.
TEST_F(MeetingDetailViewModelTest, EmailAndRevealSayWhenNoApplicationTakesThem)
{
    FileManager::setRevealerForTesting({});
    // Begins without a mail client and a file manager, as the first notices below require. Both
    // are added later.
    test::InstalledApplications desktop;
    auto meeting = fixture->meeting(QStringLiteral("Launch review"), QStringLiteral("**You:** hello"));
    meeting->setSummary(QStringLiteral("We ship on Friday."));
    fixture->context().save();
    auto model = fixture->viewModel(*meeting);
    const QString path = test::makeTemporaryFolder(QStringLiteral("export")) + QStringLiteral("/Launch review.md");
    model->exportTo(0, path);
    ASSERT_EQ(model->lastExportURL(), path);

    model->emailMeeting(1);
    EXPECT_EQ(model->noticeTitle(), QStringLiteral("No mail client"));
    EXPECT_TRUE(model->noticeText().contains(QStringLiteral("desktop's settings"))) << model->noticeText().toStdString();
    model->dismissNotice();
    model->revealLastExport();
    EXPECT_EQ(model->noticeTitle(), QStringLiteral("No file manager"));
    // With no way to open the folder, the notice names the file's path, so the user can still find
    // the export.
    EXPECT_TRUE(model->noticeText().contains(path)) << model->noticeText().toStdString();
    model->dismissNotice();

    desktop.install(QStringLiteral("mail-client"), QStringLiteral("x-scheme-handler/mailto;"));
    // "%F" is the desktop entry's code for a list of files, so the program gets a plain path and
    // not a file URL, and the start recorded below is compared in that form.
    desktop.install(QStringLiteral("file-manager"), QStringLiteral("inode/directory;"), false, QStringLiteral("%F"));
    model->emailMeeting(1);
    EXPECT_TRUE(model->noticeTitle().isEmpty());
    const QStringList mails = desktop.startsOf(QStringLiteral("mail-client"));
    ASSERT_EQ(mails.size(), 1);
    // Nothing stands between the colon and the question mark, since the recipient is left to the
    // user. The blank in the subject is written as %20.
    EXPECT_TRUE(mails.first().startsWith(QStringLiteral("mailto:?subject=Meeting%20Summary"))) << mails.first().toStdString();
    model->revealLastExport();
    EXPECT_TRUE(model->noticeTitle().isEmpty());
    EXPECT_EQ(desktop.startsOf(QStringLiteral("file-manager")), QStringList{QFileInfo(path).absolutePath()});
}

TEST_F(MeetingDetailViewModelTest, AFailedSaveIsShownInTheErrorLine)
{
    auto meeting = fixture->meeting(QStringLiteral("Locked"));
    auto model = fixture->viewModel(*meeting);
    // Another connection holds the store's write lock, as another process could.
    sqlite3* other = nullptr;
    // Opened with SQLite directly, so this connection shares nothing with the application's own
    // but the file.
    ASSERT_EQ(sqlite3_open((fixture->models.folder + QStringLiteral("/store.sqlite")).toUtf8().constData(), &other), SQLITE_OK);
    // EXCLUSIVE takes the lock at once, so the store is held before the favorite is changed.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    model->toggleFavorite();
    EXPECT_TRUE(model->saveError().startsWith(QStringLiteral("Couldn't save the meeting: "))) << model->saveError().toStdString();
    EXPECT_TRUE(meeting->isFavorite()) << "the value stays in the record";
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Flips the favorite back while the store is free. The save that succeeds must also remove the
    // line left by the one that failed, and the flag ends as it began.
    model->toggleFavorite();
    EXPECT_TRUE(model->saveError().isEmpty());
    EXPECT_FALSE(meeting->isFavorite());
}

// Sets up a catalogue whose first model is on disk through the fixture, whose second is selected
// but missing, and whose third is added on disk here. The fallback must then be the first one, by
// catalogue order, and neither the missing selection nor the model added last.
TEST_F(MeetingDetailViewModelTest, ModelPreloadPrefersTheSelectedDownloadedModel)
{
    MLXService& mlx = *fixture->models.mlx;
    const QList<LMModel>& catalogue = MLXService::availableModels();
    ASSERT_GE(catalogue.size(), 3);
    // A later catalogue model is on disk too.
    const QString later = fixture->models.defaults->stringValue(ModelStorageLocation::customPathKey).value_or(QString())
                          + QStringLiteral("/models/") + catalogue.at(2).configuration.name;
    QDir().mkpath(later);
    // A model counts as downloaded once these files lie in its folder, which the check after the
    // loop confirms. Their content does not matter here, since another model is the one to load.
    for (const char* name : {"config.json", "model.safetensors", "tokenizer.json"}) {
        QFile file(later + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    ASSERT_TRUE(mlx.isModelDownloaded(catalogue.at(2)));
    // The selected model is not downloaded: the first downloaded one in catalogue order loads.
    fixture->models.defaults->setValue(QStringLiteral("selectedModelID"), catalogue.at(1).id);
    ASSERT_FALSE(mlx.isModelDownloaded(catalogue.at(1)));
    // The loading is a coroutine. waitFor keeps the event loop running until it has finished, so
    // the result can be read on the next line.
    QCoro::waitFor(controller().autoLoadModelForRecording());
    EXPECT_EQ(mlx.loadedModelID(), catalogue.first().id);
    // Something is loaded: nothing more happens.
    QSignalSpy loads(&mlx, &MLXService::loadedModelIDChanged);
    QCoro::waitFor(controller().autoLoadModelForRecording());
    EXPECT_EQ(loads.count(), 0);
}

TEST_F(MeetingDetailViewModelTest, AutomaticEndOnlyForAnEndAheadAndWhileSwitchedOn)
{
    // The spy hears the application's notifications of each kind, so the counter below keeps only
    // the requests to stop the active recording.
    QSignalSpy posts(&AppNotificationCenter::shared(), &AppNotificationCenter::posted);
    const auto stopRequests = [&] {
        int count = 0;
        for (const auto& call : posts)
            count += call.first().toString() == QLatin1String(Names::macStopActiveMeetingRecording) ? 1 : 0;
        return count;
    };
    const QUuid id = QUuid::createUuid();
    fixture->models.defaults->setValue(QStringLiteral("macAutoEndMeetingsAtScheduledEnd"), true);
    controller().scheduleAutoEnd(id, Dates::now().addSecs(-1));
    controller().scheduleAutoEnd(id, Dates::now().addMSecs(300));
    // The second end lies 300 ms ahead, so after 800 ms its time has passed by half a second and a
    // stop request would have been posted.
    QTest::qWait(800);
    EXPECT_EQ(stopRequests(), 0) << "that meeting is not being recorded";
}

// Assigning a client is saved at once, and the list of choices follows what is stored. An
// identifier that matches no client leaves the assignment as it was, while an empty one removes
// it.
TEST_F(MeetingDetailViewModelTest, ClientChoicesFileTheMeeting)
{
    // Inserted before "acme corp", which also begins with a small letter. Neither the order of
    // insertion nor a plain comparison of character codes, where "Z" comes before "a", would give
    // the expected order.
    auto zeta = Client::create(QStringLiteral("Zeta Labs"), {}, {}, {});
    auto acme = Client::create(QStringLiteral("acme corp"), {}, {}, {});
    fixture->context().insert(zeta);
    fixture->context().insert(acme);
    fixture->context().save();
    auto meeting = fixture->meeting();
    auto model = fixture->viewModel(*meeting);
    ASSERT_EQ(model->clientChoices().size(), 2);
    EXPECT_EQ(model->clientChoices().first().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("acme corp"))
        << "sorted by name, letter case aside";

    model->assignClient(uuidText(acme->id()));
    EXPECT_EQ(model->clientName(), QStringLiteral("acme corp"));
    model->assignClient(uuidText(QUuid::createUuid()));  // no such client: nothing changes
    EXPECT_EQ(model->clientName(), QStringLiteral("acme corp"));
    model->assignClient(QString());
    EXPECT_TRUE(model->clientName().isEmpty());
    EXPECT_FALSE(fixture->context().hasChanges());

    // A client added elsewhere appears in the picker.
    fixture->context().insert(Client::create(QStringLiteral("Beta"), {}, {}, {}));
    // The picker is not asked to reload: the save alone must bring the third client in.
    fixture->context().save();
    EXPECT_EQ(model->clientChoices().size(), 3);
}

// The pyannote mode needs only the merged audio stored in the meeting, so it works without the
// recording session the channel modes ask for. It finds out who spoke when and gives the words
// already stored new labels. The text is not recognised anew, so its last words are still there at
// the end.
TEST_F(MeetingDetailViewModelTest, WholeFileModesLabelTheStoredWordsBySpeaker)
{
    // Two voices on one merged recording, and a transcript that still carries the live labels.
    const test::OfflineMeeting script = test::makeMeeting(test::twoSpeakerScript());
    const QString folder = test::makeTemporaryFolder(QStringLiteral("identify"));
    test::writeMeetingFiles(script, folder);
    QFile merged(folder + QStringLiteral("/merged.m4a"));
    ASSERT_TRUE(merged.open(QIODevice::ReadOnly));
    auto meeting = fixture->meeting(QStringLiteral("Two voices"),
                                    QStringLiteral("**You:** Good morning, thanks for joining the call today.\n\n"
                                                   "**Remote:** Morning. The server migration went well over the weekend.\n\n"
                                                   "**You:** That is great news. Did anybody notice any downtime?\n\n"
                                                   "**Remote:** Nobody noticed anything. I will send the report on Friday."));
    meeting->attachAudio(merged.readAll(), script.duration(), QStringLiteral("m4a"));
    fixture->context().save();
    auto model = fixture->viewModel(*meeting);
    model->selectDiarizationMode(QStringLiteral("pyannote"));
    // Taken before the run, because the folder may hold files from elsewhere. Only an unchanged
    // list afterwards shows that the run removed the copy it made.
    const QStringList before = QDir(ExportSupport::privateTemporaryFolder()).entryList(QDir::Files);
    model->identifySpeakers();
    // Checked right after the call: the action has to be blocked from the first moment, so that a
    // second run cannot start on the same transcript.
    EXPECT_TRUE(model->isProcessingSpeakers());
    EXPECT_FALSE(model->canIdentifySpeakers());
    ASSERT_TRUE(test::waitUntil([&] { return !model->isProcessingSpeakers(); }, 120000));
    EXPECT_TRUE(meeting->transcript().startsWith(QStringLiteral("**Speaker A:**"))) << meeting->transcript().toStdString();
    EXPECT_FALSE(meeting->transcript().contains(QStringLiteral("**You:**"))) << "the old labels do not pile up";
    EXPECT_TRUE(meeting->transcript().contains(QStringLiteral("report on Friday")));
    EXPECT_FALSE(fixture->context().hasChanges());
    EXPECT_EQ(QDir(ExportSupport::privateTemporaryFolder()).entryList(QDir::Files), before) << "the temporary copy is gone";
    EXPECT_TRUE(model->recordingError().isEmpty());
}

TEST_F(MeetingDetailViewModelTest, AStoreWithoutClientsOrProjectsLeavesThePickersEmpty)
{
    // The schema names meetings only, so this store has no table for clients or projects, and a
    // query for them has nothing to read from.
    DataController meetingsOnly(test::makeTemporaryFolder(QStringLiteral("meetings-only")) + QStringLiteral("/s.sqlite"),
                                StoreSchema{{&Meeting::schema()}}, *fixture->models.defaults);
    // The view model finds its store through the shared controller. The fixture's helper for new
    // meetings is not used in this test, as it would save into the fixture's own store.
    DataController::setSharedForTesting(&meetingsOnly);
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Alone"), std::nullopt, std::nullopt, MeetingStatus::scheduled,
                                   {}, {}, {});
    meetingsOnly.mainContext().insert(meeting);
    meetingsOnly.mainContext().save();
    {
        // Lives in a block of its own, so the view model is destroyed while the store it was
        // opened on is still the shared one.
        auto model = fixture->viewModel(*meeting);
        EXPECT_TRUE(model->hasMeeting());
        EXPECT_TRUE(model->clientChoices().isEmpty());
        model->assignClient(uuidText(QUuid::createUuid()));
        EXPECT_TRUE(model->clientName().isEmpty());
    }
    // Puts the fixture's store back before the local one is destroyed. Otherwise the shared
    // pointer would lead to a dead object while the fixture's destructor still runs queued work.
    DataController::setSharedForTesting(fixture->models.store.get());
}
