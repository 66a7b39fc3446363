// The road of one meeting as a new user takes it, through the application's own main window
// (the store, settings and every service the application starts, offscreen): a quick recording
// of two voices played by Festival into the test sound server, the stop, the transcript with
// its speakers, the analysis by a scripted cloud model on 127.0.0.1 that renames the meeting's
// default title, a speaker named in the Attendees tab and seen in the action items and in an
// exported file, the export with a typed file name into a folder that did not exist yet, and
// Analyze with no model. Nothing on the way may log a QML warning.

#include "CaptureTestSupport.h"
#include "RoadSupport.h"

#include "audio/MacAudioCaptureService.h"

#include <QFile>
#include <QFileInfo>
#include <QQmlExtensionPlugin>
#include <QStandardPaths>

Q_IMPORT_QML_PLUGIN(Tanvo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::test;
using namespace tanvo::test::road;

namespace {

class MeetingRoad : public RoadWindow {};

// The first speaker label of the transcript that is not the user's.
QString remoteLabel(const QString& transcript)
{
    for (const QString& block : transcript.split(QStringLiteral("\n\n"))) {
        const QString trimmed = block.trimmed();
        const qsizetype end = trimmed.indexOf(QStringLiteral(":**"));
        if (trimmed.startsWith(QStringLiteral("**")) && end > 2 && trimmed.mid(2, end - 2) != QLatin1String("You"))
            return trimmed.mid(2, end - 2);
    }
    return {};
}

}  // namespace

TEST_F(MeetingRoad, RecordReadAnalyseRenameAndExportThroughTheMainWindow)
{
    ASSERT_TRUE(soundServerReachable()) << "run under scripts/run-tests";
    PulseTestDevices devices(QStringLiteral("road"));
    ASSERT_TRUE(devices.isReady());
    ASSERT_NO_FATAL_FAILURE(start());
    OpenRouterService& openRouter = OpenRouterService::shared();

    // 1. A quick recording: the meeting gets the application's own title and records at once.
    AppNotificationCenter::shared().post(QString::fromLatin1(AppNotificationCenter::macStartQuickRecording));
    MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    ASSERT_TRUE(waitUntil([&] { return capture.isCapturing(); }, 60000));
    MacMeetingDetailViewModel* detail = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QObject* view = findObject(window, QStringLiteral("meetingDetailView"));
        detail = view ? view->property("viewModel").value<MacMeetingDetailViewModel*>() : nullptr;
        return detail && detail->isRecordingThisMeeting();
    }, 60000));
    const QString defaultTitle = detail->title();
    ASSERT_TRUE(defaultTitle.startsWith(QStringLiteral("Meeting \u2014 "))) << defaultTitle.toStdString();
    play(speechFile(QStringLiteral("Good morning Ravi. Can you send the budget report by Friday?")), devices.microphoneSink);
    spin(600);
    play(speechFile(QStringLiteral("Yes. I will send the budget report on Friday."), QStringLiteral("kal")), devices.speakersSink);
    ASSERT_TRUE(waitUntil([&] {
        const QString live = detail->liveTranscriptForThisMeeting();
        return live.contains(QStringLiteral("**You:**")) && live.contains(QStringLiteral("**Remote:**"));
    }, 60000)) << detail->liveTranscriptForThisMeeting().toStdString();
    screenshot(window, QStringLiteral("1-recording"));

    // 2. Stop: from that moment the transcript tab shows the processing, never the empty state
    // and never a download that cannot happen.
    click(window, shown(window, QStringLiteral("stopButton")));
    EXPECT_EQ(detail->selectedTab(), QStringLiteral("Transcript"));
    bool sawEmpty = false;
    bool sawDownload = false;
    const auto watchTheTab = [&] {
        sawEmpty |= shown(window, QStringLiteral("noTranscriptState")) != nullptr || shown(window, QStringLiteral("noSpeechState")) != nullptr;
        sawDownload |= shown(window, QStringLiteral("asrDownloadText")) != nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { watchTheTab(); return !capture.isCapturing(); }, 60000));
    EXPECT_TRUE(shown(window, QStringLiteral("transcribingCard"))) << "the processing shows from the stop on";
    ASSERT_TRUE(waitUntil([&] { watchTheTab(); return !capture.activeMeetingID(); }, 240000)) << capture.finalizeStatus().toStdString();
    EXPECT_FALSE(sawEmpty);
    EXPECT_FALSE(sawDownload);
    const std::shared_ptr<Meeting> meeting = detail->meeting();
    ASSERT_TRUE(meeting);
    const QString label = remoteLabel(meeting->transcript());
    ASSERT_FALSE(label.isEmpty()) << meeting->transcript().toStdString();
    EXPECT_TRUE(meeting->transcript().contains(QStringLiteral("**You:**")));
    EXPECT_FALSE(meeting->transcriptSegments().isEmpty()) << "the turns keep their times";
    ASSERT_TRUE(waitUntil([&] { return shown(window, QStringLiteral("fullTranscriptCard")) != nullptr; }));
    screenshot(window, QStringLiteral("2-transcript"));

    // 3. Analyze: the scripted model's title replaces the application's own.
    cloud.setExtraction(QStringLiteral("TITLE: Budget report due on Friday\n"
                                       "SUMMARY:\nRavi sends the budget report on Friday.\n"
                                       "KEY_TOPICS:\n- Budget | discussed in the meeting\n"
                                       "ACTION_ITEMS:\n- Send the budget report by Friday | ")
                        + label
                        + QStringLiteral("\nDECISIONS:\n- The report goes out on Friday | Team\nSENTIMENT:\npositive"));
    click(window, shown(window, QStringLiteral("analyzeButton")));
    ASSERT_TRUE(waitUntil([&] { return detail->title() == QStringLiteral("Budget report due on Friday"); }, 60000))
        << detail->title().toStdString() << " " << detail->recordingError().toStdString();
    EXPECT_EQ(cloud.extractionRequests(), 1);
    ASSERT_FALSE(meeting->keyTopics().isEmpty());
    EXPECT_EQ(meeting->keyTopics().first().title, QStringLiteral("Budget"));
    EXPECT_EQ(meeting->keyTopics().first().summary, QStringLiteral("discussed in the meeting"));
    ASSERT_FALSE(meeting->decisions().isEmpty());
    EXPECT_EQ(meeting->decisions().first().madeBy, QStringLiteral("Team"));
    screenshot(window, QStringLiteral("3-analysed"));

    // 4. The remote speaker is named in the Attendees tab...
    clickTab(window, QStringLiteral("Attendees"));
    QQuickItem* nameField = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (nameField = shown(window, QStringLiteral("newAttendeeName"))) != nullptr; }));
    for (const QString& name : {QStringLiteral("Ravi Kumar"), QStringLiteral("Dana Lee")}) {
        nameField->setProperty("text", name);
        QMetaObject::invokeMethod(nameField, "textEdited");
        click(window, shown(window, QStringLiteral("addAttendeeButton")));
        ASSERT_TRUE(waitUntil([&] { return meeting->participants().contains(name); })) << name.toStdString();
    }
    // The attendee line reads as a list.
    EXPECT_EQ(shownTexts(window, QStringLiteral("participantsText")), QStringList{QStringLiteral("Ravi Kumar, Dana Lee")});
    QQuickItem* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = shown(window, QStringLiteral("speakerPicker"))) != nullptr; }));
    const QStringList entries = picker->property("model").toStringList();
    const int ravi = int(entries.indexOf(QStringLiteral("Ravi Kumar")));
    ASSERT_GT(ravi, 0) << entries.join(u',').toStdString();
    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, ravi));
    ASSERT_TRUE(waitUntil([&] { return meeting->speakerLabels().value(label) == QStringLiteral("Ravi Kumar"); }));
    screenshot(window, QStringLiteral("4-speaker-named"));

    // ... and the name reaches the action item's owner and the transcript.
    clickTab(window, QStringLiteral("Action Items"));
    ASSERT_TRUE(waitUntil([&] { return shownTexts(window, QStringLiteral("chipText")).contains(QStringLiteral("Ravi Kumar")); }))
        << shownTexts(window, QStringLiteral("chipText")).join(u',').toStdString();
    EXPECT_FALSE(shownTexts(window, QStringLiteral("chipText")).contains(label));
    screenshot(window, QStringLiteral("5-action-item-owner"));
    EXPECT_TRUE(detail->transcriptWithSpeakerNames().contains(QStringLiteral("**Ravi Kumar:**")));

    // 5. Export as Markdown with a typed name into a folder just made (the user makes it in the
    // file manager and goes there), after the dialog proposed the desktop's documents folder,
    // which a fresh home does not have either.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir(documents).removeRecursively();
    click(window, shown(window, QStringLiteral("exportButton")));
    click(window, shown(window, QStringLiteral("exportMarkdownItem")));
    QObject* dialog = findObject(window, QStringLiteral("exportDialog"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("visible").toBool(); }));
    EXPECT_TRUE(QFileInfo(documents).isDir()) << "the documents folder is made for the export";
    const QString newFolder = documents + QStringLiteral("/Road exports");
    ASSERT_TRUE(QDir().mkpath(newFolder));
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(newFolder));
    QQuickItem* fileName = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (fileName = shown(window, QStringLiteral("fileNameTextField"))) != nullptr; }));
    fileName->setProperty("text", QStringLiteral("Budget road"));
    screenshot(window, QStringLiteral("6-export-dialog"));
    QMetaObject::invokeMethod(dialog, "accept");
    const QString written = documents + QStringLiteral("/Road exports/Budget road.md");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(written); }, 10000)) << detail->noticeText().toStdString();
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(exported.startsWith(QStringLiteral("# Budget report due on Friday"))) << exported.toStdString();
    EXPECT_TRUE(exported.contains(QStringLiteral("@Ravi Kumar"))) << exported.toStdString();
    EXPECT_TRUE(exported.contains(QStringLiteral("- **Budget** \u2014 discussed in the meeting"))) << exported.toStdString();
    EXPECT_FALSE(exported.contains(QStringLiteral(" | "))) << exported.toStdString();
    EXPECT_TRUE(detail->noticeTitle().isEmpty()) << detail->noticeText().toStdString();

    // 6. With no model that could answer, Analyze says why and offers the model settings.
    openRouter.setDefaultModelID(QString());
    ASSERT_FALSE(MLXService::shared().hasAvailableModel());
    click(window, shown(window, QStringLiteral("analyzeButton")));
    ASSERT_TRUE(waitUntil([&] { return shownTexts(window, QStringLiteral("alertTitle")).contains(QStringLiteral("No AI Model Available")); }));
    screenshot(window, QStringLiteral("7-analyze-without-model"));
    click(window, shown(window, QStringLiteral("alertButton_Not Now")));
    EXPECT_TRUE(waitUntil([&] { return !shownTexts(window, QStringLiteral("alertTitle")).contains(QStringLiteral("No AI Model Available")); }));

    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}
