// The meeting detail view loaded from its QML offscreen over a real store, failing on any QML
// warning: what a meeting never recorded, an analysed one and one being recorded show, the
// transcript tab's versions and editor, the toolbar's items and the alerts. Each state writes a
// screenshot (light and dark) into the build folder's screenshots/meetingdetail for review; the
// recording test records through the view's own buttons on the test sound server.

#include "CaptureTestSupport.h"
#include "MeetingDetailFixture.h"
#include "ViewTestSupport.h"

#include "audio/AudioFiles.h"
#include "audio/LiveTranscriberFactory.h"
#include "audio/MacLiveParakeetTranscribing.h"
#include "audio/SpeechLayerRecognizer.h"
#include "audio/SpeechRecognition.h"
#include "models/MeetingValueRecords.h"
#include "platform/Dates.h"
#include "platform/FileManager.h"
#include "views/meetingdetail/MeetingRecordingController.h"
#include "views/shared/Theme.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cmath>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ChatPlugin)

using namespace tanvo;

namespace {

// The theme lives as long as the process and reads its own settings store, so that each test's
// fixture can replace the application's store without pulling it from under the theme.
UserDefaults& themeDefaults()
{
    static UserDefaults* defaults = [] {
        auto* store = new UserDefaults(test::makeTemporaryFolder(QStringLiteral("theme")) + QStringLiteral("/defaults.sqlite"));
        UserDefaults::setStandardForTesting(store);
        Theme::shared();
        UserDefaults::setStandardForTesting(nullptr);
        return store;
    }();
    return *defaults;
}

bool isShown(QQuickItem* item)
{
    return item && item->isVisible();
}

class MeetingDetailViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        themeDefaults().setValue(QStringLiteral("useDarkMode"), false);
        fixture = std::make_unique<test::MeetingDetailFixture>();
        FileManager::setRevealerForTesting([](const QString&) { return true; });
        test::qmlWarnings().clear();
        qInstallMessageHandler(test::collectQmlWarning);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(1100, 900);
    }
    void TearDown() override
    {
        delete view;
        view = nullptr;
        QCoreApplication::processEvents();
        qInstallMessageHandler(nullptr);
        EXPECT_TRUE(test::qmlWarnings().isEmpty()) << test::qmlWarnings().join(u'\n').toStdString();
        FileManager::setRevealerForTesting({});
        fixture.reset();
    }

    QQuickItem* load(const Meeting& meeting)
    {
        return loadSource("MacMeetingDetailView { meetingID: \"" + uuidText(meeting.id()).toUtf8() + "\" }");
    }
    QQuickItem* loadSource(const QByteArray& source)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Layouts\nimport Tanvo.Views.MeetingDetail\n" + source,
                          QUrl(QStringLiteral("qrc:/detailtest.qml")));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        view = qobject_cast<QQuickItem*>(component.create());
        if (view) {
            view->setParentItem(window.contentItem());
            view->setSize(QSizeF(1100, 900));
        }
        window.show();
        QCoreApplication::processEvents();
        return view;
    }

    MacMeetingDetailViewModel* model() const { return view->property("viewModel").value<MacMeetingDetailViewModel*>(); }
    QQuickItem* item(const QString& name) const { return test::findItem(view, name); }
    void click(const QString& name)
    {
        QQuickItem* button = item(name);
        ASSERT_TRUE(button) << name.toStdString();
        QMetaObject::invokeMethod(button, "clicked");
        QCoreApplication::processEvents();
    }

    // Writes the window to screenshots/meetingdetail/<name>.png in the build folder, in the light
    // look and, with "-dark" added, the dark one.
    void screenshot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR") + QStringLiteral("/screenshots/meetingdetail");
        QDir().mkpath(folder);
        for (bool dark : {false, true}) {
            themeDefaults().setValue(QStringLiteral("useDarkMode"), dark);
            test::spin(150);
            const QImage image = window.grabWindow();
            EXPECT_FALSE(image.isNull());
            image.save(folder + u'/' + name + (dark ? QStringLiteral("-dark.png") : QStringLiteral(".png")));
        }
        themeDefaults().setValue(QStringLiteral("useDarkMode"), false);
    }

    std::unique_ptr<test::MeetingDetailFixture> fixture;
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* view = nullptr;
};

std::shared_ptr<Meeting> analysedMeeting(test::MeetingDetailFixture& fixture)
{
    auto meeting = fixture.meeting(QStringLiteral("Server migration review"),
                                   QStringLiteral("**You:** Good morning, thanks for joining the call today.\n\n"
                                                  "**Speaker A:** Morning. The server migration went well over the weekend.\n\n"
                                                  "**You:** That is great news. Did anybody notice any downtime?\n\n"
                                                  "**Speaker A:** Nobody noticed anything. I will send the report on **Friday**."));
    meeting->setLiveTranscript(QStringLiteral("**You:** Good morning thanks for joining the call today\n\n"
                                              "**Remote:** Morning the server migration went well over the weekend"));
    meeting->setSpeakerLabels({{QStringLiteral("Speaker A"), QStringLiteral("Dana Kim")}});
    meeting->attachAudio(test::toneBytes(1.0), 3725, QStringLiteral("m4a"));
    meeting->setStartTime(QDateTime(QDate(2026, 3, 14), QTime(15, 5), Qt::UTC));
    meeting->setParticipantsString(QStringLiteral("Dana Kim, Priya Shah"));
    meeting->setClientName(QStringLiteral("Acme Corp"));
    meeting->setSummary(QStringLiteral("The server migration finished over the weekend without downtime. Dana sends the report on Friday."));
    ActionItem item;
    item.id = QUuid::createUuid();
    item.description = QStringLiteral("Send the migration report by Friday");
    item.createdAt = Dates::now();
    meeting->setActionItems({item});
    meeting->setIsProcessed(true);
    meeting->setStatusRaw(QStringLiteral("completed"));
    fixture.context().save();
    return meeting;
}

}  // namespace

TEST_F(MeetingDetailViewTest, NeverRecordedMeetingOffersSmartPrepAndRecording)
{
    auto meeting = fixture->meeting(QStringLiteral("Quarterly planning with the design and platform teams"));
    ASSERT_TRUE(load(*meeting));
    EXPECT_TRUE(isShown(item(QStringLiteral("tab_Smart Prep"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("tab_Continuity"))));
    EXPECT_FALSE(item(QStringLiteral("tab_Transcript")));
    EXPECT_TRUE(isShown(item(QStringLiteral("smartPrepTab"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("recordButton"))));
    EXPECT_FALSE(isShown(item(QStringLiteral("reRecordButton"))));
    EXPECT_FALSE(isShown(item(QStringLiteral("analyzeButton"))));
    EXPECT_FALSE(isShown(item(QStringLiteral("playbackCard"))));
    EXPECT_FALSE(isShown(item(QStringLiteral("recordingBarCard"))));
    EXPECT_EQ(item(QStringLiteral("titleField"))->property("text").toString(), meeting->title());
    screenshot(QStringLiteral("never-recorded"));

    click(QStringLiteral("tab_Attendees"));
    EXPECT_TRUE(isShown(item(QStringLiteral("attendeesTab"))));

    // Typing in the title field writes the meeting's title.
    item(QStringLiteral("titleField"))->setProperty("text", QStringLiteral("Quarterly planning"));
    EXPECT_EQ(meeting->title(), QStringLiteral("Quarterly planning"));
}

TEST_F(MeetingDetailViewTest, AnalysedMeetingShowsPlaybackOverviewAndTranscript)
{
    auto meeting = analysedMeeting(*fixture);
    ASSERT_TRUE(load(*meeting));
    EXPECT_EQ(model()->selectedTab(), QStringLiteral("Overview"));
    EXPECT_TRUE(isShown(item(QStringLiteral("playbackCard"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("speakersCard"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("reRecordButton"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("analyzeButton"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("summaryCard"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("clientBadge"))));
    EXPECT_FALSE(isShown(item(QStringLiteral("analysisAvailableCard"))));
    EXPECT_FALSE(isShown(item(QStringLiteral("noRecordingState"))));
    EXPECT_EQ(item(QStringLiteral("playbackTotal"))->property("text").toString(), QStringLiteral("1:02:05"));
    screenshot(QStringLiteral("after-analysis-overview"));

    click(QStringLiteral("tab_Transcript"));
    ASSERT_TRUE(isShown(item(QStringLiteral("fullTranscriptCard"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("versionSwitcher"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("copyFullButton"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("copyLiveHeaderButton"))));
    const QString shown = item(QStringLiteral("transcriptText"))->property("markdownText").toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("**Dana Kim:**"))) << "the user's speaker names are shown";
    screenshot(QStringLiteral("after-analysis-transcript"));

    click(QStringLiteral("editFullButton"));
    EXPECT_TRUE(isShown(item(QStringLiteral("turnEditor"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("saveTranscriptButton"))));
    EXPECT_EQ(model()->turns()->rowCount(), 4);
    screenshot(QStringLiteral("transcript-editor"));
    click(QStringLiteral("cancelEditButton"));
    EXPECT_FALSE(isShown(item(QStringLiteral("turnEditor"))));

    // The toolbar's Chat opens the chat sheet about this meeting; Done closes it.
    click(QStringLiteral("chatButton"));
    ASSERT_TRUE(test::waitUntil([&] { return isShown(item(QStringLiteral("sheetHeadline"))); }));
    EXPECT_EQ(item(QStringLiteral("sheetSubtitle"))->property("text").toString(), QStringLiteral("Server migration review"));
    screenshot(QStringLiteral("chat-sheet"));
    click(QStringLiteral("doneButton"));
    EXPECT_TRUE(test::waitUntil([&] { return !model()->showChat() && !item(QStringLiteral("sheetHeadline")); }));

    // The re-record confirmation, then its cancellation.
    click(QStringLiteral("reRecordButton"));
    EXPECT_TRUE(model()->showReRecordConfirm());
    screenshot(QStringLiteral("re-record-confirmation"));
    click(QStringLiteral("alertButton_Cancel"));
    EXPECT_FALSE(model()->showReRecordConfirm());
    EXPECT_TRUE(meeting->hasAudio());
}

TEST_F(MeetingDetailViewTest, RecordingErrorAlertAndTheEmptyTranscript)
{
    auto meeting = fixture->meeting(QStringLiteral("Stand-up"));
    meeting->attachAudio(test::toneBytes(0.5), 0.5, QStringLiteral("wav"));
    fixture->context().save();
    ASSERT_TRUE(load(*meeting));
    EXPECT_TRUE(isShown(item(QStringLiteral("noRecordingState")))) << "audio without transcript shows the start button";
    EXPECT_TRUE(isShown(item(QStringLiteral("startRecordingButton"))));
    click(QStringLiteral("tab_Transcript"));
    EXPECT_TRUE(isShown(item(QStringLiteral("noTranscriptState"))));

    MeetingRecordingController::shared().setRecordingError(
        meeting->id(), QStringLiteral("Tanvo needs Screen & System Audio Recording access to capture meeting audio."));
    QCoreApplication::processEvents();
    QQuickItem* alert = item(QStringLiteral("alertTitle"));
    ASSERT_TRUE(alert);
    EXPECT_TRUE(test::findItem(view, QStringLiteral("alertButton_Later")));
    screenshot(QStringLiteral("recording-error"));
    click(QStringLiteral("alertButton_Later"));
    EXPECT_TRUE(model()->recordingError().isEmpty());
}

TEST_F(MeetingDetailViewTest, RecordingThroughTheViewShowsLiveLinesThenTheAnalysis)
{
    ASSERT_TRUE(test::soundServerReachable()) << "run under scripts/with-pulseaudio";
    test::PulseTestDevices devices;
    ASSERT_TRUE(devices.isReady());
    setLiveTranscriberFactory(makeLiveTranscriber);
    setSystemSpeechRecognizerFactory(speechLayerRecognizerFactory());
    fixture->models.defaults->setValue(QStringLiteral("analysisAutoAnalyzeRecordings"), true);
    auto meeting = fixture->meeting(QStringLiteral("Weekly sync"));
    ASSERT_TRUE(load(*meeting));

    click(QStringLiteral("recordButton"));
    ASSERT_TRUE(test::waitUntil([&] { return model()->isRecordingThisMeeting(); }, 60000)) << model()->recordingError().toStdString();
    EXPECT_TRUE(isShown(item(QStringLiteral("recordingBarCard"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("liveTranscriptCard"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("liveBadge"))));
    EXPECT_FALSE(isShown(item(QStringLiteral("recordButton"))));
    test::play(test::speechFile(QStringLiteral("Good morning, thanks for joining the call today.")), devices.microphoneSink);
    test::play(test::speechFile(QStringLiteral("Morning. The server migration went well over the weekend."), QStringLiteral("kal")),
               devices.speakersSink);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QString live = model()->liveTranscriptForThisMeeting();
            return live.contains(QStringLiteral("**You:**")) && live.contains(QStringLiteral("**Remote:**"));
        },
        60000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(isShown(item(QStringLiteral("liveTranscriptText"))));
    screenshot(QStringLiteral("recording"));

    click(QStringLiteral("stopButton"));
    ASSERT_TRUE(test::waitUntil([&] { return !fixture->copilot->activeMeeting(); }, 60000));
    fixture->models.script->push(QStringLiteral(
        "TITLE: Server migration review\nSUMMARY:\nThe server migration went well over the weekend.\n"
        "ACTION_ITEMS:\n- Send the migration report | Remote\nSENTIMENT:\npositive"));
    fixture->models.script->push(QStringLiteral(R"({"commitments": []})"));
    ASSERT_TRUE(test::waitUntil([&] { return !MacAudioCaptureService::shared().activeMeetingID(); }, 240000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(isShown(item(QStringLiteral("fullTranscriptCard"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("playbackCard"))));
    screenshot(QStringLiteral("after-recording-transcript"));
    click(QStringLiteral("tab_Overview"));
    EXPECT_TRUE(isShown(item(QStringLiteral("summaryCard"))));
    EXPECT_EQ(model()->title(), QStringLiteral("Server migration review"));
    screenshot(QStringLiteral("after-recording-overview"));

    setLiveTranscriberFactory({});
    setSystemSpeechRecognizerFactory({});
}

TEST_F(MeetingDetailViewTest, SectionPiecesForTheAnalysisTabs)
{
    ASSERT_TRUE(loadSource("ColumnLayout {\n"
                           "  SectionHeaderLabel { objectName: \"working\"; title: \"Risks\"; running: true }\n"
                           "  SectionHeaderLabel { objectName: \"idle\"; title: \"Risks\"; subtitle: \"Re-extract risks.\" }\n"
                           "  SectionRunButton { objectName: \"regenerate\"; hasContent: true; dimmed: true }\n"
                           "  SectionRunButton { objectName: \"analyzing\"; running: true }\n"
                           "  SectionEmptyState { icon: \"checklist\"; title: \"No Action Items\"; message: \"Nothing yet.\" }\n"
                           "}"));
    const auto lineOf = [&](const QString& name) {
        return test::findItem(test::findItem(view, name), QStringLiteral("sectionHeaderLine"))->property("text").toString();
    };
    EXPECT_EQ(lineOf(QStringLiteral("working")), QStringLiteral("Working…"));
    EXPECT_EQ(lineOf(QStringLiteral("idle")), QStringLiteral("Re-extract risks."));
    const auto titleOf = [&](const QString& name) {
        return test::findItem(test::findItem(view, name), QStringLiteral("runButtonTitle"))->property("text").toString();
    };
    EXPECT_EQ(titleOf(QStringLiteral("regenerate")), QStringLiteral("Regenerate"));
    EXPECT_EQ(titleOf(QStringLiteral("analyzing")), QStringLiteral("Analyzing…"));
}
