// The meeting detail view loaded from its QML offscreen over a real store, failing on any QML
// warning: what a meeting never recorded, an analysed one and one being recorded show, the
// transcript tab's versions and editor, the analysis tabs with stored results and empty, the
// toolbar's items and the alerts. Each state writes a
// screenshot (light and dark) into the build folder's screenshots/meetingdetail for review; the
// recording test records through the view's own buttons on the test sound server.

#include "CaptureTestSupport.h"
#include "MeetingDetailFixture.h"
#include "BoundTheme.h"
#include "Contrast.h"
#include "ListScrolling.h"
#include "ViewTestSupport.h"

#include "audio/AudioFiles.h"
#include "audio/LiveTranscriberFactory.h"
#include "audio/MacLiveParakeetTranscribing.h"
#include "audio/SpeechLayerRecognizer.h"
#include "audio/SpeechRecognition.h"
#include "integrations/MeetingExporter.h"
#include "models/Client.h"
#include "models/MeetingValueRecords.h"
#include "models/Project.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "platform/FileManager.h"
#include "platform/Text.h"
#include "store/DataController.h"
#include "views/meetingdetail/MeetingRecordingController.h"
#include "views/meetingdetail/TranscriptTurns.h"
#include "views/shared/SavePanelModel.h"
#include "views/shared/Theme.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QWheelEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cmath>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ProjectsPlugin)

using namespace tanvo;

namespace {

bool isShown(QQuickItem* item)
{
    return item && item->isVisible();
}

class MeetingDetailViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::boundThemeDefaults().setValue(QStringLiteral("useDarkMode"), false);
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
    // Clicks the title field with the pointer at the start of its first line.
    void clickTitleField()
    {
        QQuickItem* field = item(QStringLiteral("titleField"));
        ASSERT_TRUE(field);
        QTest::mouseClick(&window, Qt::LeftButton, {}, field->mapToScene(QPointF(1, 12)).toPoint());
        QCoreApplication::processEvents();
    }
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
            test::boundThemeDefaults().setValue(QStringLiteral("useDarkMode"), dark);
            test::spin(150);
            const QImage image = window.grabWindow();
            EXPECT_FALSE(image.isNull());
            image.save(folder + u'/' + name + (dark ? QStringLiteral("-dark.png") : QStringLiteral(".png")));
        }
        test::boundThemeDefaults().setValue(QStringLiteral("useDarkMode"), false);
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
    clickTitleField();
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    test::typeText(window, QStringLiteral("Quarterly planning"));
    EXPECT_EQ(meeting->title(), QStringLiteral("Quarterly planning"));
}

// The title field edits the whole stored title, whatever the header shows of it: each case
// clicks the field with the pointer (at the start of its first line, or then moves to its end)
// and types there, and the title read back from the store file, and the Markdown export made of
// it, are the old title with the typed text in its place. A title too long to lay out cheaply
// shows its start until the field is focused, and again once it is left.
TEST_F(MeetingDetailViewTest, TheTitleFieldEditsTheWholeStoredTitle)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    QString letters;
    for (int i = 0; i < 257; ++i)
        letters.append(QChar(u'a' + i % 26));
    const QString typed247 = QStringLiteral("The quarterly planning review of the design and platform teams ").repeated(4).left(247);
    enum class At { start, end };
    struct Case {
        const char* name;
        QString title;
        At at;
        QString typed;
        bool isShownWhole;  // while the field has no focus
    };
    const Case cases[] = {
        {"257 letters, one typed at the start", letters, At::start, QStringLiteral("X"), true},
        {"a dozen families, one letter typed at the end", QStringLiteral("Family sync ") + (family + u' ').repeated(12).chopped(1),
         At::end, QStringLiteral("Q"), true},
        {"typed past 200 characters", QString(), At::end, typed247, true},
        {"six lines, a letter typed at the end", letters + letters.left(100), At::end, QStringLiteral("Z"), true},
        {"forty families, too costly to lay out unfocused", QStringLiteral("Family ") + family.repeated(40), At::start,
         QStringLiteral("X"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto meeting = fixture->meeting(c.title);
        delete view;
        view = nullptr;
        ASSERT_TRUE(load(*meeting));
        QQuickItem* field = item(QStringLiteral("titleField"));
        ASSERT_TRUE(field);
        const QString unfocused = field->property("text").toString();
        if (c.isShownWhole)
            EXPECT_EQ(unfocused, c.title);
        else
            EXPECT_EQ(unfocused, Text::displayTitle(c.title));

        clickTitleField();
        ASSERT_TRUE(field->hasActiveFocus());
        EXPECT_EQ(field->property("text").toString(), c.title) << "the focused field holds the whole title";
        if (c.at == At::end)
            QTest::keyClick(&window, Qt::Key_End, Qt::ControlModifier);
        test::typeText(window, c.typed);
        const QString expected = c.at == At::start ? c.typed + c.title : c.title + c.typed;
        EXPECT_EQ(meeting->title(), expected);
        EXPECT_EQ(field->property("text").toString(), expected);
        // Four lines at most, scrolled so the cursor's line shows.
        QQuickItem* scroll = item(QStringLiteral("titleScroll"));
        ASSERT_TRUE(scroll);
        QCoreApplication::processEvents();
        const int lines = field->property("lineCount").toInt();
        EXPECT_LE(scroll->height(), field->property("contentHeight").toDouble() / lines * 4 + 0.5);
        const QRectF cursor = field->property("cursorRectangle").toRectF();
        const double top = scroll->property("contentY").toDouble();
        EXPECT_GE(cursor.top(), top - 0.5);
        EXPECT_LE(cursor.bottom(), top + scroll->height() + 0.5) << "the cursor's line is in sight";

        fixture->context().save();
        DataController reopened(fixture->models.folder + QStringLiteral("/store.sqlite"), applicationStoreSchema(),
                                *fixture->models.defaults);
        const auto stored = reopened.mainContext().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), meeting->id()));
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.first()->title(), expected);
        EXPECT_TRUE(MacMeetingExportService::markdownDocument(*stored.first(), {}).startsWith(QStringLiteral("# ") + expected
                                                                                               + QStringLiteral("\n\n")));

        // Leaving the field shows what it showed before; that changes nothing stored.
        field->setFocus(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(field->property("text").toString(), c.isShownWhole ? expected : Text::displayTitle(expected));
        EXPECT_EQ(meeting->title(), expected);
    }
}

// The title is one line: clicked, End, then Tab leaves it for the next control and Shift+Tab comes
// back, Return adds nothing, and a pasted tab or line break becomes a space; the title read back
// from the store file holds no tab and no line break. A title stored with a tab before keeps it
// until the user edits the title, whose first edit mends it whole.
TEST_F(MeetingDetailViewTest, TabLeavesTheTitleAndNoTabOrLineBreakReachesTheStoredTitle)
{
    auto meeting = fixture->meeting(QStringLiteral("Review of the vendor\tcontract"));
    ASSERT_TRUE(load(*meeting));
    QQuickItem* field = item(QStringLiteral("titleField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(meeting->title(), QStringLiteral("Review of the vendor\tcontract"));
    clickTitleField();
    ASSERT_TRUE(field->hasActiveFocus());
    QTest::keyClick(&window, Qt::Key_End);
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_FALSE(field->hasActiveFocus()) << "Tab moves the focus on";
    ASSERT_TRUE(window.activeFocusItem());
    EXPECT_TRUE(view->isAncestorOf(window.activeFocusItem())) << "to a control of the page";
    EXPECT_EQ(meeting->title(), QStringLiteral("Review of the vendor\tcontract")) << "no edit yet";
    QTest::keyClick(&window, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(field->hasActiveFocus()) << "Shift+Tab comes back";

    QTest::keyClick(&window, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Return);
    QGuiApplication::clipboard()->setText(QStringLiteral("\tsigned\r\ntoday\n"));
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    const QString expected = QStringLiteral("Review of the vendor contract signed today ");
    EXPECT_EQ(meeting->title(), expected);
    fixture->context().save();
    DataController reopened(fixture->models.folder + QStringLiteral("/store.sqlite"), applicationStoreSchema(), *fixture->models.defaults);
    const auto stored = reopened.mainContext().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), meeting->id()));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first()->title(), expected);
}

// In a column too narrow for every label the action buttons show their symbols alone, so every
// button, the project picker first, stays inside the toolbar; a wide column shows the labels.
TEST_F(MeetingDetailViewTest, ToolbarFitsANarrowColumn)
{
    auto meeting = analysedMeeting(*fixture);
    ASSERT_TRUE(load(*meeting));
    QQuickItem* toolbar = item(QStringLiteral("detailToolbar"));
    ASSERT_TRUE(toolbar);
    const auto label = [&](const char* button) {
        return test::findItem(item(QString::fromLatin1(button)), QStringLiteral("toolbarButtonLabel"));
    };
    EXPECT_FALSE(toolbar->property("compact").toBool());
    EXPECT_TRUE(isShown(label("exportButton")));

    view->setSize(QSizeF(560, 900));
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolbar->property("compact").toBool());
    EXPECT_FALSE(isShown(label("exportButton")));
    EXPECT_TRUE(isShown(test::findItem(item(QStringLiteral("projectPicker")), QStringLiteral("pickerLabel"))))
        << "the project picker keeps its name";
    for (const char* name : {"projectPicker", "favoriteButton", "reRecordButton", "analyzeButton", "exportButton"}) {
        SCOPED_TRACE(name);
        QQuickItem* button = item(QString::fromLatin1(name));
        ASSERT_TRUE(isShown(button));
        const QRectF shown = button->mapRectToItem(toolbar, QRectF(0, 0, button->width(), button->height()));
        EXPECT_GE(shown.left(), 0);
        EXPECT_LE(shown.right(), toolbar->width() + 0.5);
    }
    screenshot(QStringLiteral("narrow-toolbar"));

    view->setSize(QSizeF(1100, 900));
    QCoreApplication::processEvents();
    EXPECT_FALSE(toolbar->property("compact").toBool());
    EXPECT_TRUE(isShown(label("exportButton")));
}

// The header's facts and the toolbar's client read whole while their row has room for them:
// the attendee line up to its 320 px, the client in the header's badge and in the toolbar's
// picker. Only a column too narrow for them shortens them, and then nothing leaves its row.
TEST_F(MeetingDetailViewTest, HeaderAndToolbarTextsTakeTheRoomTheirRowHas)
{
    auto initech = Client::create(QStringLiteral("Initech Software Solutions"), {}, {}, {});
    fixture->context().insert(initech);
    auto payroll = Project::make(QUuid::createUuid(), QStringLiteral("Payroll Platform Rollout"), initech->id(), initech->name(),
                                 QStringLiteral("8B5CF6"), QStringLiteral("folder.fill"));
    fixture->context().insert(payroll);
    auto meeting = analysedMeeting(*fixture);
    meeting->setParticipantsString(QStringLiteral("Ravi Kumar, Dana Lee"));
    meeting->setClientId(initech->id());
    meeting->setClientName(initech->name());
    meeting->setProjectId(payroll->id());
    meeting->setProjectName(payroll->name());
    fixture->context().save();
    ASSERT_TRUE(load(*meeting));
    const struct {
        const char* text;
        const char* row;
    } texts[] = {{"participantsText", "infoRow"},
                 {"clientBadgeName", "infoRow"},
                 {"pickerLabel", "detailToolbar"},
                 {"clientPickerLabel", "detailToolbar"}};
    const auto right = [](QQuickItem* item, QQuickItem* row) { return item->mapRectToItem(row, QRectF(0, 0, item->width(), item->height())).right(); };
    // Wide, narrower, narrow, and wide again (the toolbar's labels back after its symbols alone).
    for (const qreal width : {1100.0, 760.0, 520.0, 1100.0}) {
        SCOPED_TRACE(width);
        view->setSize(QSizeF(width, 900));
        test::spin(50);
        for (const auto& entry : texts) {
            SCOPED_TRACE(entry.text);
            QQuickItem* text = item(QString::fromLatin1(entry.text));
            QQuickItem* row = item(QString::fromLatin1(entry.row));
            ASSERT_TRUE(isShown(text) && isShown(row));
            // Shortened only when the row's free room is gone, and never past the row's end.
            if (text->property("truncated").toBool())
                EXPECT_LT(test::findItem(row, QStringLiteral("rowSpace"))->width(), 1.0) << test::textOf(text).toStdString();
            EXPECT_LE(right(text, row), row->width() + 0.5);
        }
        if (width == 1100.0) {
            for (const auto& entry : texts)
                EXPECT_FALSE(item(QString::fromLatin1(entry.text))->property("truncated").toBool()) << entry.text;
            // With the room for every label, each button's reads whole too.
            ASSERT_FALSE(item(QStringLiteral("detailToolbar"))->property("compact").toBool());
            for (QQuickItem* label : test::visibleItems(item(QStringLiteral("detailToolbar")), QStringLiteral("toolbarButtonLabel")))
                EXPECT_FALSE(label->property("truncated").toBool()) << test::textOf(label).toStdString();
            screenshot(QStringLiteral("header-whole-texts"));
        }
    }
    // The attendee line stops at 320 px, shortened at its end.
    meeting->setParticipantsString(QStringLiteral("Ravi Kumar, Dana Lee, Priya Shah, Marcus Okafor, Helena Lindqvist, Tomasz Wojcik"));
    fixture->context().save();
    QQuickItem* attendees = item(QStringLiteral("participantsText"));
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(attendees->width() - 320) < 0.5; })) << attendees->width();
    EXPECT_TRUE(attendees->property("truncated").toBool());
}

// The toolbar's project item over a real store: the projects the service suggests for the
// meeting, every project but the archived ones (with their clients), linking with the project's
// client, the linked state with Unlink, and a project made in the quick creator, linked at once.
TEST_F(MeetingDetailViewTest, ToolbarProjectPickerSuggestsLinksAndCreates)
{
    auto acme = Client::create(QStringLiteral("Acme Logistics International"), {}, {}, {});
    fixture->context().insert(acme);
    auto migration = Project::make(QUuid::createUuid(), QStringLiteral("Server Migration"), acme->id(), acme->name(),
                                   QStringLiteral("8B5CF6"), QStringLiteral("folder.fill"));
    migration->setUpdatedAt(Dates::now().addDays(-3));
    auto portal = Project::make(QUuid::createUuid(), QStringLiteral("Portal"), std::nullopt, QString(), QStringLiteral("0EA5E9"),
                                QStringLiteral("folder.fill"));
    portal->setUpdatedAt(Dates::now().addDays(-1));
    auto archived = Project::make(QUuid::createUuid(), QStringLiteral("Old Servers"), std::nullopt, QString(),
                                  QStringLiteral("0EA5E9"), QStringLiteral("folder.fill"));
    archived->setStatusRaw(QStringLiteral("archived"));
    for (const auto& project : {migration, portal, archived})
        fixture->context().insert(project);
    auto meeting = fixture->meeting(QStringLiteral("Server migration review"));
    fixture->context().save();
    ASSERT_TRUE(load(*meeting));
    window.resize(1100, 900);

    QQuickItem* picker = item(QStringLiteral("projectPicker"));
    ASSERT_TRUE(isShown(picker));
    const auto texts = [&](const char* name) { return test::textsOf(test::visibleItems(window.contentItem(), QString::fromLatin1(name))); };
    const auto openMenu = [&] {
        QMetaObject::invokeMethod(picker, "clicked");
        test::spin(100);
    };
    const auto trigger = [&](const char* name, const QString& text = {}) {
        for (QQuickItem* entry : test::visibleItems(window.contentItem(), QString::fromLatin1(name))) {
            if (text.isEmpty() || test::textOf(entry) == text) {
                QMetaObject::invokeMethod(entry, "triggered");
                test::spin(100);
                return true;
            }
        }
        return false;
    };
    EXPECT_EQ(test::textOf(test::findItem(picker, QStringLiteral("pickerLabel"))), QStringLiteral("Project"));
    // The entries are made when the menu first opens, not with every detail view built (nor
    // again with every save of meetings while it was never opened).
    const auto made = [&](const char* name) { return view->findChildren<QObject*>(QString::fromLatin1(name)).size(); };
    meeting->setNotes(QStringLiteral("Saved once more"));
    fixture->context().save();
    EXPECT_EQ(made("projectItem"), 0);
    EXPECT_EQ(made("suggestedProjectItem"), 0);

    openMenu();
    EXPECT_EQ(made("projectItem"), 2);
    EXPECT_EQ(texts("suggestedProjectItem").value(0), QStringLiteral("Server Migration")) << "its name is in the meeting's title";
    EXPECT_EQ(texts("projectItem"), QStringList({QStringLiteral("Portal"), QStringLiteral("Server Migration")}))
        << "most recently changed first, the archived project left out";
    EXPECT_EQ(texts("menuItemDetail"), QStringList({QStringLiteral("· Acme Logistics International")}))
        << "the client of the project beside its name";
    // The menu is as wide as its widest entry: a client name is not cut at its edge.
    for (QQuickItem* detail : test::visibleItems(window.contentItem(), QStringLiteral("menuItemDetail"))) {
        QQuickItem* entry = detail->parentItem();
        while (entry && entry->objectName() != QStringLiteral("projectItem"))
            entry = entry->parentItem();
        ASSERT_TRUE(entry);
        EXPECT_FALSE(detail->property("truncated").toBool());
        EXPECT_LE(detail->mapToScene(QPointF(detail->width(), 0)).x(), entry->mapToScene(QPointF(entry->width(), 0)).x());
    }
    EXPECT_TRUE(texts("linkedProjectItem").isEmpty());
    // In menu order: the suggestions under their header, every project under "All Projects", then
    // "New Project…".
    const auto top = [&](QQuickItem* entry) { return entry ? entry->mapToScene(QPointF(0, 0)).y() : -1.0; };
    const auto first = [&](const char* name) { return test::visibleItem(window.contentItem(), QString::fromLatin1(name)); };
    const QList<QQuickItem*> suggested = test::visibleItems(window.contentItem(), QStringLiteral("suggestedProjectItem"));
    const QList<QQuickItem*> listed = test::visibleItems(window.contentItem(), QStringLiteral("projectItem"));
    ASSERT_FALSE(suggested.isEmpty());
    ASSERT_EQ(listed.size(), 2);
    EXPECT_LT(top(first("suggestedHeader")), top(suggested.first()));
    EXPECT_LT(top(suggested.last()), top(first("allProjectsHeader")));
    EXPECT_LT(top(first("allProjectsHeader")), top(listed.first()));
    EXPECT_LT(top(listed.first()), top(listed.last()));
    EXPECT_LT(top(listed.last()), top(first("newProjectItem")));
    screenshot(QStringLiteral("toolbar-project-menu"));
    ASSERT_TRUE(trigger("suggestedProjectItem", QStringLiteral("Server Migration")));
    EXPECT_EQ(meeting->projectId(), migration->id());
    EXPECT_EQ(meeting->clientId(), acme->id()) << "a meeting without a client takes the project's";
    EXPECT_EQ(test::textOf(test::findItem(picker, QStringLiteral("pickerLabel"))), QStringLiteral("Server Migration"));

    openMenu();
    EXPECT_EQ(texts("linkedProjectItem"), QStringList({QStringLiteral("Linked: Server Migration")}));
    EXPECT_TRUE(texts("suggestedProjectItem").isEmpty()) << "a linked meeting is offered no suggestions";
    for (QQuickItem* entry : test::visibleItems(window.contentItem(), QStringLiteral("projectItem")))
        EXPECT_EQ(entry->property("isChecked").toBool(), test::textOf(entry) == QStringLiteral("Server Migration"));

    // New Project… opens the quick creator, which closes once the new project is linked.
    ASSERT_TRUE(trigger("newProjectItem"));
    QQuickItem* creator = test::findItem(window.contentItem(), QStringLiteral("quickProjectCreator"));
    ASSERT_TRUE(creator && creator->isVisible());
    auto* creatorModel = creator->property("viewModel").value<QObject*>();
    ASSERT_TRUE(creatorModel);
    EXPECT_EQ(test::textOf(test::findItem(creator, QStringLiteral("quickClientLabel"))), QStringLiteral("Acme Logistics International"))
        << "the meeting's client is preselected";
    creatorModel->setProperty("name", QStringLiteral("  Acme Q4 Rollout "));
    QMetaObject::invokeMethod(test::findItem(creator, QStringLiteral("quickCreateButton")), "clicked");
    test::spin(150);
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleItems(window.contentItem(), QStringLiteral("quickProjectCreator")).isEmpty(); }, 3000))
        << "the creator closes once the project came back";
    EXPECT_EQ(meeting->projectName(), QStringLiteral("Acme Q4 Rollout"));
    EXPECT_EQ(test::textOf(test::findItem(picker, QStringLiteral("pickerLabel"))), QStringLiteral("Acme Q4 Rollout"));

    openMenu();
    ASSERT_TRUE(trigger("unlinkProjectItem"));
    EXPECT_FALSE(meeting->projectId().has_value());
    EXPECT_EQ(meeting->clientId(), acme->id()) << "unlinking keeps the client";
    EXPECT_FALSE(fixture->context().hasChanges());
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
    // A turn per row of the list.
    ASSERT_TRUE(test::waitUntil([&] { return !test::visibleItems(window.contentItem(), QStringLiteral("transcriptTurn")).isEmpty(); }));
    QStringList shown;
    for (QQuickItem* turn : test::visibleItems(window.contentItem(), QStringLiteral("transcriptTurn")))
        shown.append(turn->property("markdownText").toString());
    EXPECT_EQ(shown.size(), model()->transcriptBlocks()->rowCount());
    EXPECT_TRUE(shown.join(QStringLiteral("\n\n")).contains(QStringLiteral("**Dana Kim:**"))) << "the user's speaker names are shown";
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
    // A recording in which nothing was recognized (a tone) says so, not "Record a meeting".
    click(QStringLiteral("tab_Transcript"));
    EXPECT_TRUE(isShown(item(QStringLiteral("noSpeechState"))));
    EXPECT_FALSE(isShown(item(QStringLiteral("noTranscriptState"))));
    screenshot(QStringLiteral("no-speech"));

    MeetingRecordingController::shared().setRecordingError(
        meeting->id(), QStringLiteral("The sound server refused permission to record the output's monitor source."));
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

    // From the stop on, the tab shows the processing: never the empty state, and never a
    // download that cannot happen here (no model hub is reachable).
    click(QStringLiteral("stopButton"));
    EXPECT_EQ(model()->transcriptState(), QStringLiteral("transcribing"));
    EXPECT_TRUE(isShown(item(QStringLiteral("transcribingCard"))));
    bool showedEmpty = false;
    bool showedDownload = false;
    bool namedTheBuiltInRecognizer = false;
    const auto watchTab = [&] {
        QCoreApplication::processEvents();
        showedEmpty |= isShown(item(QStringLiteral("noTranscriptState"))) || isShown(item(QStringLiteral("noSpeechState")));
        showedDownload |= isShown(item(QStringLiteral("asrDownloadText")));
        namedTheBuiltInRecognizer |= isShown(item(QStringLiteral("recognizerNote")));
    };
    ASSERT_TRUE(test::waitUntil([&] { watchTab(); return !fixture->copilot->activeMeeting(); }, 60000));
    fixture->models.script->push(QStringLiteral(
        "TITLE: Server migration review\nSUMMARY:\nThe server migration went well over the weekend.\n"
        "ACTION_ITEMS:\n- Send the migration report | Remote\nSENTIMENT:\npositive"));
    fixture->models.script->push(QStringLiteral(R"({"commitments": []})"));
    ASSERT_TRUE(test::waitUntil([&] { watchTab(); return !MacAudioCaptureService::shared().activeMeetingID(); }, 240000));
    EXPECT_FALSE(showedEmpty);
    EXPECT_FALSE(showedDownload);
    EXPECT_TRUE(namedTheBuiltInRecognizer) << "Parakeet cannot be had here: the built-in recognizer does the work";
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

// A wheel turn over `item` (angle in eighths of a degree, 120 a notch; negative is down).
void turnWheel(QQuickWindow& window, QQuickItem* item, QPoint angle)
{
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QWheelEvent event(at, window.mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(&window, &event);
    QCoreApplication::processEvents();
}

// At a common width the tabs run past the bar's right edge: the bar shows that it goes on, the
// wheel scrolls it either way round, its chevrons page through it, and choosing a tab brings
// that tab into view. Wide enough, none of that shows and the wheel is the page's.
TEST_F(MeetingDetailViewTest, TheTabBarShowsItGoesOnAndScrollsWithTheWheel)
{
    auto meeting = analysedMeeting(*fixture);
    window.resize(640, 900);
    ASSERT_TRUE(load(*meeting));
    view->setSize(QSizeF(640, 900));
    QCoreApplication::processEvents();
    QQuickItem* strip = item(QStringLiteral("tabStrip"));
    ASSERT_TRUE(strip);
    ASSERT_TRUE(strip->property("overflows").toBool());
    EXPECT_TRUE(isShown(item(QStringLiteral("scrollRowOn"))));
    EXPECT_FALSE(isShown(item(QStringLiteral("scrollRowBack"))));
    screenshot(QStringLiteral("tab-bar-continues"));

    turnWheel(window, strip, QPoint(0, -120));
    const double afterWheel = strip->property("contentX").toDouble();
    EXPECT_GT(afterWheel, 0) << "a turn of the wheel down scrolls the tabs on";
    EXPECT_TRUE(isShown(item(QStringLiteral("scrollRowBack"))));
    turnWheel(window, strip, QPoint(120, 0));
    EXPECT_LT(strip->property("contentX").toDouble(), afterWheel) << "a sideways wheel scrolls too";

    test::clickItem(window, item(QStringLiteral("scrollRowOnButton")));
    QCoreApplication::processEvents();
    EXPECT_GT(strip->property("contentX").toDouble(), 0);

    // The last tab, chosen from elsewhere (its keyboard shortcut, a link), is scrolled into view.
    strip->setProperty("contentX", 0);
    model()->selectTab(QStringLiteral("Attendees"));
    QCoreApplication::processEvents();
    QQuickItem* attendees = item(QStringLiteral("tab_Attendees"));
    ASSERT_TRUE(attendees);
    const QRectF shown = attendees->mapRectToItem(strip, QRectF(0, 0, attendees->width(), attendees->height()));
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), strip->width() + 0.5);
    EXPECT_FALSE(isShown(item(QStringLiteral("scrollRowOn"))));
    screenshot(QStringLiteral("tab-bar-scrolled"));

    window.resize(1600, 900);
    view->setSize(QSizeF(1600, 900));
    QCoreApplication::processEvents();
    EXPECT_FALSE(strip->property("overflows").toBool());
    EXPECT_FALSE(isShown(item(QStringLiteral("scrollRowOn"))));
    EXPECT_FALSE(isShown(item(QStringLiteral("scrollRowBack"))));
}

// A transcript of thousands of turns on lines of their own (imported or pasted, no blank line
// between turns) is shown in pieces of bounded length, only those in view made: it opens and
// scrolls with the wheel and with Page Down, End and Home, showing its first and last turns.
TEST_F(MeetingDetailViewTest, AOneLineTranscriptOfThousandsOfTurnsShowsAndScrollsInPieces)
{
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines.append(QStringLiteral("**%1:** turn %2 where we agree the rollout waits for the security review")
                         .arg(i % 2 ? QStringLiteral("Speaker A") : QStringLiteral("You"))
                         .arg(i));
    auto meeting = fixture->meeting(QStringLiteral("Imported call"), lines.join(u'\n'));
    ASSERT_TRUE(load(*meeting));
    click(QStringLiteral("tab_Transcript"));
    ASSERT_TRUE(isShown(item(QStringLiteral("fullTranscriptCard"))));
    const auto made = [&] { return test::visibleItems(window.contentItem(), QStringLiteral("transcriptTurn")); };
    // The pieces in the window (the list keeps its current row made wherever it is) and their text.
    const auto inView = [&] {
        QList<QQuickItem*> items;
        for (QQuickItem* turn : made()) {
            const QRectF at = turn->mapRectToScene(QRectF(0, 0, turn->width(), turn->height()));
            if (at.intersects(QRectF(0, 0, window.width(), window.height())))
                items.append(turn);
        }
        return items;
    };
    const auto shownText = [&] {
        QString text;
        for (QQuickItem* turn : inView())
            text += turn->property("markdownText").toString() + u'\n';
        return text;
    };
    const auto showsTurn = [&](int turn) { return shownText().contains(QStringLiteral("turn %1 where").arg(turn)); };
    const int rows = model()->transcriptBlocks()->rowCount();
    ASSERT_GT(rows, 50) << "the one block is shown in many pieces";
    const auto madeAreBounded = [&](const char* when) {
        SCOPED_TRACE(when);
        const QList<QQuickItem*> items = made();
        EXPECT_FALSE(items.isEmpty());
        EXPECT_LT(items.size(), rows / 4) << "only the pieces near the view are made";
        for (QQuickItem* turn : items) {
            EXPECT_LE(turn->property("markdownText").toString().size(), TranscriptTurns::shownPieceLength);
            EXPECT_LT(turn->height(), 2 * window.height()) << "a piece is laid out within a few pages";
        }
    };
    ASSERT_TRUE(test::waitUntil([&] { return showsTurn(0); }));
    madeAreBounded("opened");

    QQuickItem* scroll = item(QStringLiteral("detailScroll"));
    ASSERT_TRUE(scroll);
    auto* page = scroll->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(page);
    // Wheel steps until the page has gone down three windows (past the first pieces and the rows
    // the list keeps made above its view).
    ASSERT_TRUE(test::waitUntil([&] {
        test::wheelStep(window, scroll, true, 3);
        return page->property("contentY").toDouble() > 3 * window.height();
    }, 20000));
    ASSERT_TRUE(test::waitUntil([&] { return !showsTurn(0) && !shownText().isEmpty(); }, 20000)) << "the wheel brought later turns into view";
    madeAreBounded("wheeled down");

    // The keys, with the focus in the transcript's text after a click on it.
    ASSERT_TRUE(test::waitUntil([&] { return !page->property("moving").toBool(); }, 20000));
    ASSERT_FALSE(inView().isEmpty());
    // A click in the middle of the page's view lands on the piece shown there (a piece may
    // stand partly above the view, its own middle out of sight).
    const QPointF middle = scroll->mapToScene(QPointF(scroll->width() / 2, scroll->height() / 2));
    QQuickItem* clicked = nullptr;
    for (QQuickItem* turn : inView()) {
        if (turn->mapRectToScene(QRectF(0, 0, turn->width(), turn->height())).contains(middle))
            clicked = turn;
    }
    ASSERT_TRUE(clicked) << "a piece stands in the middle of the view";
    QTest::mouseClick(&window, Qt::LeftButton, {}, middle.toPoint());
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.activeFocusItem() && window.activeFocusItem()->objectName() == u"transcriptTurn");
    const double beforePage = page->property("contentY").toDouble();
    QTest::keyClick(&window, Qt::Key_PageDown);
    ASSERT_TRUE(test::waitUntil([&] { return page->property("contentY").toDouble() > beforePage + window.height() / 2; }, 20000))
        << "Page Down scrolls about a page";
    // The list estimates the height of the pieces not yet made: the end may move as it learns
    // them, and End is pressed until the last turn shows.
    EXPECT_TRUE(test::waitUntil([&] {
        QTest::keyClick(&window, Qt::Key_End);
        return showsTurn(2999);
    }, 20000)) << "End shows the last turn";
    madeAreBounded("at the end");
    QTest::keyClick(&window, Qt::Key_Home);
    ASSERT_TRUE(test::waitUntil([&] { return page->property("contentY").toDouble() == 0 && showsTurn(0); }, 20000)) << "Home shows the first turn";
    madeAreBounded("back at the start");
}

// Analyze with no model that could answer says why and offers the model settings.
TEST_F(MeetingDetailViewTest, AnalyzeWithoutAModelSaysWhyAndOffersTheModelSettings)
{
    fixture.reset();
    fixture = std::make_unique<test::MeetingDetailFixture>(false);
    auto meeting = fixture->meeting(QStringLiteral("Budget review"), QStringLiteral("**You:** Let us look at the budget."));
    ASSERT_TRUE(load(*meeting));
    ASSERT_FALSE(model()->hasAvailableModel());
    QStringList posted;
    QObject context;
    AppNotificationCenter::shared().addObserver(QString::fromLatin1(AppNotificationCenter::macOpenModelSettings), &context,
                                                [&](const QVariantMap&) { posted << QStringLiteral("open"); });

    click(QStringLiteral("analyzeButton"));
    ASSERT_TRUE(model()->showModelNeeded());
    QCoreApplication::processEvents();
    const QStringList titles = test::textsOf(test::visibleItems(window.contentItem(), QStringLiteral("alertTitle")));
    EXPECT_EQ(titles, QStringList{QStringLiteral("No AI Model Available")});
    const QStringList messages = test::textsOf(test::visibleItems(window.contentItem(), QStringLiteral("alertMessage")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("AI Models settings"))) << messages.first().toStdString();
    EXPECT_FALSE(MeetingRecordingController::shared().isAnalyzing(meeting->id()));
    screenshot(QStringLiteral("analyze-without-model"));

    click(QStringLiteral("alertButton_Open AI Models Settings"));
    EXPECT_FALSE(model()->showModelNeeded());
    EXPECT_EQ(posted, QStringList{QStringLiteral("open")});

    // Not now: the alert goes, nothing is opened.
    model()->startReanalysis();
    ASSERT_TRUE(model()->showModelNeeded());
    click(QStringLiteral("alertButton_Not Now"));
    EXPECT_FALSE(model()->showModelNeeded());
    EXPECT_EQ(posted.size(), 1);
}

// The export dialog writes what the user chose: a name typed without its extension, in another
// folder than the one proposed. The proposed folder is the desktop's documents folder, made
// when it is missing.
TEST_F(MeetingDetailViewTest, ExportWritesTheTypedNameInTheChosenFolder)
{
    auto meeting = analysedMeeting(*fixture);
    ASSERT_TRUE(load(*meeting));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir(documents).removeRecursively();
    const QUrl proposed = model()->proposedExportLocation(0);
    EXPECT_EQ(proposed.toLocalFile(), documents + QStringLiteral("/") + model()->proposedExportFileName(0));
    EXPECT_TRUE(QFileInfo(documents).isDir()) << "the documents folder is made for the export";

    // The save panel is made when an export first asks for it.
    EXPECT_FALSE(view->findChild<QObject*>(QStringLiteral("exportDialog")));
    QMetaObject::invokeMethod(view, "askExport", Q_ARG(QVariant, 0));
    QObject* dialog = view->findChild<QObject*>(QStringLiteral("exportDialog"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(test::waitUntil([&] { return dialog->property("visible").toBool(); }, 5000));
    const QString chosenFolder = test::temporaryHome() + QStringLiteral("/Reports ") + QString::number(QDateTime::currentMSecsSinceEpoch());
    QDir().mkpath(chosenFolder);
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(chosenFolder));
    QCoreApplication::processEvents();
    QQuickItem* nameField = test::findItem(window.contentItem(), QStringLiteral("fileNameTextField"));
    ASSERT_TRUE(nameField);
    // The user types a name without its extension and confirms with the dialog's button.
    nameField->setProperty("text", QStringLiteral("Road notes"));
    QCoreApplication::processEvents();
    QMetaObject::invokeMethod(dialog, "accept");
    QCoreApplication::processEvents();
    const QString written = chosenFolder + QStringLiteral("/Road notes.md");
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(written); }, 5000)) << model()->noticeText().toStdString();
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).startsWith(QStringLiteral("# Server migration review")));
    EXPECT_EQ(model()->lastExportURL(), written);

    // Typed with the keyboard and confirmed with Return, the name is saved too.
    QMetaObject::invokeMethod(dialog, "ask", Q_ARG(QVariant, 1));
    ASSERT_TRUE(test::waitUntil([&] { return dialog->property("visible").toBool(); }, 5000));
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(chosenFolder));
    QCoreApplication::processEvents();
    nameField = test::findItem(window.contentItem(), QStringLiteral("fileNameTextField"));
    ASSERT_TRUE(nameField);
    nameField->forceActiveFocus();
    nameField->setProperty("text", QString());
    for (const char key : std::string("Keyed"))
        QTest::keyClick(&window, key);
    QTest::keyClick(&window, Qt::Key_Return);
    const QString keyed = chosenFolder + QStringLiteral("/Keyed.txt");
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(keyed); }, 5000)) << model()->noticeText().toStdString();
    EXPECT_FALSE(dialog->property("visible").toBool());

    // The answer as the dialog gives it after Return: a bare path. A folder gets the proposed
    // name; a name in a folder that is not there fails aloud; an answer naming no file says so.
    model()->exportToLocation(1, QUrl(chosenFolder + QStringLiteral("/Returned")));
    EXPECT_TRUE(QFileInfo::exists(chosenFolder + QStringLiteral("/Returned.txt")));
    model()->exportToLocation(1, QUrl(), QUrl::fromLocalFile(chosenFolder));
    EXPECT_TRUE(QFileInfo::exists(chosenFolder + u'/' + model()->proposedExportFileName(1)));
    EXPECT_TRUE(model()->noticeTitle().isEmpty());
    model()->exportToLocation(1, QUrl(), QUrl::fromLocalFile(chosenFolder), QStringLiteral("missing folder/name"));
    EXPECT_EQ(model()->noticeTitle(), QStringLiteral("Export failed"));
    model()->dismissNotice();
    model()->exportToLocation(1, QUrl());
    EXPECT_EQ(model()->noticeTitle(), QStringLiteral("Export failed"));
    EXPECT_TRUE(model()->noticeText().contains(QStringLiteral("no file")));
    model()->dismissNotice();

    // A title of 10,000 combining marks: the dialog takes the name it proposes (a file name
    // holds 255 bytes), and the export writes the file under it.
    meeting->setTitle((QStringLiteral("e") + QString(124, QChar(0x0301))).repeated(80));
    const QString marked = model()->proposedExportFileName(0);
    EXPECT_EQ(SavePanelModel::resolve(chosenFolder, marked, QStringLiteral("md")).message, QString());
    model()->exportToLocation(0, QUrl(), QUrl::fromLocalFile(chosenFolder));
    EXPECT_TRUE(model()->noticeTitle().isEmpty()) << model()->noticeText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(chosenFolder + u'/' + marked));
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

namespace {

// The analysed meeting with every kind of result the analysis tabs show: decisions (one typed by
// hand), deadlines overdue and pending, open and resolved risks, topics, sentiment, attendees,
// highlights, a fact check and follow-up drafts.
std::shared_ptr<Meeting> fullyAnalysedMeeting(test::MeetingDetailFixture& fixture)
{
    auto meeting = analysedMeeting(fixture);
    const QDateTime now = Dates::now();
    Decision kept = Decision::make(QStringLiteral("Keep the new servers in the Frankfurt region"), false);
    kept.madeBy = QStringLiteral("Dana Kim");
    meeting->setDecisions({kept, Decision::make(QStringLiteral("No deploys on **Fridays** until the migration report is out"), true)});
    meeting->setDeadlines({{QUuid::createUuid(), QStringLiteral("Send the migration report"), now.addDays(2), std::nullopt, false, now},
                           {QUuid::createUuid(), QStringLiteral("Sign the hosting contract"), now.addDays(-1), std::nullopt, false, now},
                           {QUuid::createUuid(), QStringLiteral("Book the review room"), now.addDays(-3), std::nullopt, true, now}});
    MeetingRisk late;
    late.id = QUuid::createUuid();
    late.description = QStringLiteral("The vendor may slip the delivery of the second rack");
    late.severityRaw = QStringLiteral("high");
    late.owner = QStringLiteral("Priya Shah");
    late.mitigation = QStringLiteral("Ask for a delivery date in writing");
    late.createdAt = now.addDays(-1);
    MeetingRisk budget = late;
    budget.id = QUuid::createUuid();
    budget.description = QStringLiteral("Budget for the second region is not approved");
    budget.severityRaw = QStringLiteral("medium");
    budget.owner.clear();
    budget.mitigation.reset();
    budget.isManual = true;
    MeetingRisk downtime = late;
    downtime.id = QUuid::createUuid();
    downtime.description = QStringLiteral("Downtime during the cut-over");
    downtime.severityRaw = QStringLiteral("low");
    downtime.isResolved = true;
    downtime.resolvedAt = now.addSecs(-7200);
    meeting->setRisks({late, budget, downtime});
    meeting->setKeyTopics({KeyTopic::make(QStringLiteral("Server migration")), KeyTopic::make(QStringLiteral("Hosting contract"))});
    meeting->setSentiment(MeetingSentiment::productive);
    meeting->setAssignees({MeetingAssignee{QUuid::createUuid(), QStringLiteral("Dana Kim"), QStringLiteral("dana@example.com"), std::nullopt},
                           MeetingAssignee{QUuid::createUuid(), QStringLiteral("Priya Shah"), QString(), std::nullopt}});
    MeetingHighlight moment;
    moment.id = QUuid::createUuid();
    moment.timestamp = 12;
    moment.text = QStringLiteral("Nobody noticed any downtime");
    moment.createdAt = now;
    meeting->setHighlights({moment});
    SavedFactCheck check;
    check.id = QUuid::createUuid();
    check.assertion = QStringLiteral("The migration caused no downtime");
    check.verdictRaw = QStringLiteral("supported");
    check.rationale = QStringLiteral("The weekend report lists no outage.");
    check.sources = {{QUuid::createUuid(), std::nullopt, QStringLiteral("Weekend report"), QStringLiteral("No outage was recorded.")}};
    check.detectedAt = now.addSecs(-300);
    meeting->addFactCheck(check);
    MeetingDraftBundle drafts;
    drafts.followUpEmail = MeetingDraft{QStringLiteral("Migration recap"), QStringLiteral("Thanks all, the servers stay."), QString()};
    drafts.generatedAt = now.addSecs(60);
    meeting->setDrafts(drafts);
    fixture.context().save();
    return meeting;
}

QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// Every visible item of that name is laid out inside the card, at more than half its width: a
// card whose rows overflow it or are squeezed to a sliver shows neither. A card holding a list
// that makes its rows as they come into view follows the list's height on the turn after.
void expectRowsInside(QQuickItem* view, const QString& card, const QString& rowName)
{
    QQuickItem* container = test::findItem(view, card);
    ASSERT_TRUE(container) << card.toStdString();
    const auto bounds = [&] { return container->mapRectToScene(QRectF(0, 0, container->width(), container->height())); };
    const auto placeOf = [](QQuickItem* row) { return row->mapRectToScene(QRectF(0, 0, row->width(), row->height())); };
    test::waitUntil([&] {
        const auto rows = test::visibleItems(container, rowName);
        return !rows.isEmpty() && std::all_of(rows.cbegin(), rows.cend(), [&](QQuickItem* row) { return bounds().contains(placeOf(row)); });
    });
    const auto rows = test::visibleItems(container, rowName);
    ASSERT_FALSE(rows.isEmpty()) << rowName.toStdString();
    for (QQuickItem* row : rows) {
        const QRectF place = placeOf(row);
        EXPECT_TRUE(bounds().contains(place)) << rowName.toStdString() << " outside " << card.toStdString();
        EXPECT_GT(place.width(), bounds().width() / 2) << rowName.toStdString();
    }
}

}  // namespace

TEST_F(MeetingDetailViewTest, AnalysisTabsShowTheStoredResults)
{
    const auto meeting = fullyAnalysedMeeting(*fixture);
    load(*meeting);
    // Tall enough for the Overview's cards down to the deadlines.
    window.resize(1100, 1500);
    view->setSize(QSizeF(1100, 1500));
    QCoreApplication::processEvents();

    // Overview: decisions with the decider and the Manual badge, deadlines overdue first.
    EXPECT_TRUE(isShown(item(QStringLiteral("keyDecisionsCard"))));
    EXPECT_EQ(test::visibleItems(view, QStringLiteral("decisionText")).size(), 2);
    EXPECT_EQ(textOf(item(QStringLiteral("decisionMadeBy"))), QStringLiteral("Dana Kim"));
    EXPECT_EQ(test::visibleItems(view, QStringLiteral("decisionManualBadge")).size(), 1);
    const auto deadlines = test::visibleItems(view, QStringLiteral("deadlineText"));
    ASSERT_EQ(deadlines.size(), 3);
    EXPECT_EQ(textOf(deadlines.first()), QStringLiteral("Sign the hosting contract"));
    EXPECT_TRUE(isShown(item(QStringLiteral("overdueBadge"))));
    expectRowsInside(view, QStringLiteral("keyDecisionsCard"), QStringLiteral("decisionText"));
    expectRowsInside(view, QStringLiteral("deadlinesCard"), QStringLiteral("deadlineRow"));
    EXPECT_FALSE(isShown(item(QStringLiteral("analysisAvailableCard"))));
    screenshot(QStringLiteral("tab-overview"));

    click(QStringLiteral("tab_Action Items"));
    EXPECT_TRUE(isShown(item(QStringLiteral("remindersBar"))));
    EXPECT_EQ(test::visibleItems(view, QStringLiteral("actionItemRow")).size(), 1);
    expectRowsInside(view, QStringLiteral("actionItemsCard"), QStringLiteral("actionItemRow"));
    // The rows are the shared editable ones: completing one writes the meeting.
    EXPECT_EQ(textOf(item(QStringLiteral("itemDescription"))), QStringLiteral("Send the migration report by Friday"));
    screenshot(QStringLiteral("tab-action-items"));
    click(QStringLiteral("completionButton"));
    EXPECT_TRUE(test::waitUntil([&] { return meeting->actionItems().value(0).isCompleted; }));

    click(QStringLiteral("tab_Risks"));
    EXPECT_EQ(item(QStringLiteral("openRisksCard"))->property("title").toString(), QStringLiteral("Open · 2"));
    EXPECT_EQ(item(QStringLiteral("resolvedRisksCard"))->property("title").toString(), QStringLiteral("Resolved · 1"));
    EXPECT_EQ(test::visibleItems(view, QStringLiteral("riskManualBadge")).size(), 1);
    expectRowsInside(view, QStringLiteral("openRisksCard"), QStringLiteral("openRiskRow"));
    expectRowsInside(view, QStringLiteral("resolvedRisksCard"), QStringLiteral("resolvedRiskRow"));
    screenshot(QStringLiteral("tab-risks"));
    // Opening the composer puts the typing into its text.
    click(QStringLiteral("addRiskButton"));
    ASSERT_TRUE(test::waitUntil([&] { return item(QStringLiteral("riskTextField")) && item(QStringLiteral("riskTextField"))->hasActiveFocus(); }));
    // Its text is one line: Tab goes on to the composer's Cancel button and leaves no tab in it,
    // Shift+Tab comes back, and Return, Shift held or not, adds the risk.
    test::typeText(window, QStringLiteral("The second rack may not fit the cage"));
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(window.activeFocusItem());
    EXPECT_EQ(window.activeFocusItem()->objectName(), QStringLiteral("cancelRiskButton"));
    EXPECT_EQ(model()->risksTab()->newRiskText(), QStringLiteral("The second rack may not fit the cage"));
    EXPECT_TRUE(isShown(item(QStringLiteral("riskComposerForm"))));
    screenshot(QStringLiteral("tab-risks-composer"));
    QTest::keyClick(&window, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(item(QStringLiteral("riskTextField"))->hasActiveFocus());
    QTest::keyClick(&window, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(test::waitUntil([&] { return item(QStringLiteral("openRisksCard"))->property("title").toString() == QStringLiteral("Open · 3"); }));
    EXPECT_FALSE(model()->risksTab()->isComposingRisk());

    click(QStringLiteral("tab_Insights"));
    // On a loaded machine the tab's lists may make their rows over a few turns of the event loop.
    test::waitUntil([&] {
        return test::visibleItems(view, QStringLiteral("topicTitle")).size() == 2 &&
               test::visibleItems(view, QStringLiteral("participantName")).size() == 2;
    });
    EXPECT_EQ(test::visibleItems(view, QStringLiteral("topicTitle")).size(), 2);
    EXPECT_EQ(textOf(item(QStringLiteral("sentimentLabel"))), QStringLiteral("Productive"));
    EXPECT_EQ(test::visibleItems(view, QStringLiteral("participantName")).size(), 2);
    expectRowsInside(view, QStringLiteral("keyTopicsCard"), QStringLiteral("topicTitle"));
    expectRowsInside(view, QStringLiteral("participantsCard"), QStringLiteral("participantName"));
    screenshot(QStringLiteral("tab-insights"));

    click(QStringLiteral("tab_Highlights"));
    EXPECT_TRUE(isShown(item(QStringLiteral("highlightsGenerator"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("highlightsTimeline"))));
    screenshot(QStringLiteral("tab-highlights"));

    click(QStringLiteral("tab_Fact Checks"));
    EXPECT_EQ(textOf(item(QStringLiteral("factCheckAssertion"))), QStringLiteral("The migration caused no downtime"));
    EXPECT_EQ(textOf(item(QStringLiteral("factCheckBadge"))), QStringLiteral("CONFIRMED"));
    screenshot(QStringLiteral("tab-fact-checks"));

    click(QStringLiteral("tab_Drafts"));
    EXPECT_TRUE(isShown(item(QStringLiteral("draftsGenerator"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("draftsView"))));
    screenshot(QStringLiteral("tab-drafts"));

    click(QStringLiteral("tab_Attendees"));
    EXPECT_TRUE(isShown(item(QStringLiteral("attendeesRunRow"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("attendeesEditor"))));
    screenshot(QStringLiteral("tab-attendees"));
}

// A meeting of 100,000 action items: the tab makes the rows in view only, each finds its item,
// and the page's wheel and scroll bar take the list down to its last item.
// Topics of a model that looped, 10 KB each: each shows its first part and the line naming the
// rest, "Show more" shows more of it; a short topic shows whole, without the button.
TEST_F(MeetingDetailViewTest, ALongTopicShowsItsFirstPartAndShowMore)
{
    auto meeting = analysedMeeting(*fixture);
    QString point;
    for (int sentence = 0; point.size() < 10'000; ++sentence)
        point += QStringLiteral("Point %1 of the plan that the model wrote again and again. ").arg(sentence);
    meeting->setKeyTopics({KeyTopic::make(point), KeyTopic::make(QStringLiteral("Hosting contract"))});
    fixture->context().save();
    ASSERT_TRUE(load(*meeting));
    click(QStringLiteral("tab_Insights"));
    ASSERT_TRUE(test::waitUntil([&] { return test::visibleItems(view, QStringLiteral("topicTitle")).size() == 2; }));
    const auto titles = test::visibleItems(view, QStringLiteral("topicTitle"));
    const QString shown = textOf(titles.first());
    EXPECT_LT(shown.size(), 1'500) << "the first part only is laid out";
    EXPECT_TRUE(shown.startsWith(point.left(900)));
    EXPECT_TRUE(shown.contains(QStringLiteral("more characters are not shown"))) << "the rest is named";
    EXPECT_EQ(textOf(titles.last()), QStringLiteral("Hosting contract"));
    const auto buttons = test::visibleItems(view, QStringLiteral("topicShowMore"));
    ASSERT_EQ(buttons.size(), 1) << "only the long topic offers more";
    QMetaObject::invokeMethod(buttons.first(), "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return textOf(titles.first()).size() > shown.size(); }));
    EXPECT_TRUE(textOf(titles.first()).startsWith(point.left(1'900)));
    expectRowsInside(view, QStringLiteral("keyTopicsCard"), QStringLiteral("topicTitle"));
}

TEST_F(MeetingDetailViewTest, TheActionItemsTabOfAHundredThousandItemsMakesTheRowsInView)
{
    constexpr int itemCount = 100'000;
    auto meeting = fixture->meeting(QStringLiteral("Backlog grooming"), QStringLiteral("**You:** Here is everything."));
    QList<ActionItem> items;
    items.reserve(itemCount);
    for (int i = 0; i < itemCount; ++i)
        items.append(ActionItem::make(QStringLiteral("Backlog task %1").arg(i)));
    meeting->setActionItems(items);
    meeting->setIsProcessed(true);
    fixture->context().save();
    ASSERT_TRUE(load(*meeting));

    // The tasks whose text is in the page's view (rows just outside it are made too).
    const auto shownTasks = [&] {
        QStringList texts;
        QQuickItem* scroll = item(QStringLiteral("detailScroll"));
        const QRectF inView = scroll ? scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height())) : QRectF();
        for (QQuickItem* text : test::visibleItems(view, QStringLiteral("itemDescription"))) {
            if (inView.intersects(text->mapRectToScene(QRectF(0, 0, text->width(), text->height()))))
                texts.append(textOf(text));
        }
        return texts;
    };
    click(QStringLiteral("tab_Action Items"));
    ASSERT_TRUE(test::waitUntil([&] { return shownTasks().contains(QStringLiteral("Backlog task 0")); }, 60000));
    EXPECT_LT(test::findItems(view, QStringLiteral("actionItemRow")).size(), 500);
    expectRowsInside(view, QStringLiteral("actionItemsCard"), QStringLiteral("actionItemRow"));

    QQuickItem* scroll = item(QStringLiteral("detailScroll"));
    ASSERT_TRUE(scroll);
    auto* page = scroll->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(page);
    // The wheel moves the page, and with it the rows.
    const auto wheelUntil = [&](bool down, const std::function<bool()>& done) {
        for (int notch = 0; notch < 400 && !done(); ++notch) {
            test::wheelStep(window, page, down);
            test::waitUntil([&] { return !page->property("moving").toBool(); }, 2000);
        }
        return done();
    };
    ASSERT_TRUE(wheelUntil(true, [&] { return !shownTasks().contains(QStringLiteral("Backlog task 0")) && !shownTasks().isEmpty(); }));
    EXPECT_LT(test::findItems(view, QStringLiteral("actionItemRow")).size(), 500);

    // The scroll bar's handle dragged to the bottom shows the last task, then the wheel goes on
    // from there.
    QQuickItem* bar = nullptr;
    for (QQuickItem* candidate : scroll->findChildren<QQuickItem*>()) {
        if (candidate->inherits("QQuickScrollBar") && candidate->property("orientation").toInt() == Qt::Vertical)
            bar = candidate;
    }
    ASSERT_TRUE(bar);
    ASSERT_TRUE(test::waitUntil([&] { return bar->isVisible() && bar->height() > 0; }));
    const double handleTop = bar->property("position").toDouble() * bar->height();
    const QPoint grab = bar->mapToScene(QPointF(bar->width() / 2, handleTop + 2)).toPoint();
    const QPoint bottom = bar->mapToScene(QPointF(bar->width() / 2, bar->height() + 50)).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, grab);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(&window, grab + (bottom - grab) * step / 10);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, bottom);
    ASSERT_TRUE(test::waitUntil([&] { return shownTasks().contains(QStringLiteral("Backlog task 99999")); }, 60000))
        << shownTasks().join(u',').toStdString();
    EXPECT_LT(test::findItems(view, QStringLiteral("actionItemRow")).size(), 500);
    EXPECT_TRUE(wheelUntil(false, [&] { return !shownTasks().contains(QStringLiteral("Backlog task 99999")) && !shownTasks().isEmpty(); }));

    // A row still edits its own item: completing the first one shown writes that item.
    const QString shownFirst = shownTasks().value(0);
    QQuickItem* button = nullptr;
    for (QQuickItem* row : test::visibleItems(view, QStringLiteral("actionItemRow"))) {
        if (textOf(test::findItem(row, QStringLiteral("itemDescription"))) == shownFirst)
            button = test::findItem(row, QStringLiteral("completionButton"));
    }
    ASSERT_TRUE(button);
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_TRUE(test::waitUntil([&] {
        const int index = shownFirst.mid(QStringLiteral("Backlog task ").size()).toInt();
        return meeting->actionItems().value(index).isCompleted;
    }));
}

TEST_F(MeetingDetailViewTest, AnalysisTabsOfATranscriptWithNothingExtracted)
{
    auto meeting = fixture->meeting(QStringLiteral("Planning call"),
                                    QStringLiteral("**You:** Let us plan the quarter.\n\n**Remote:** Sounds good."));
    meeting->attachAudio(test::toneBytes(1.0), 60, QStringLiteral("m4a"));
    fixture->context().save();
    load(*meeting);

    // The Overview invites the analysis; each tab shows its run row and its empty state.
    EXPECT_TRUE(isShown(item(QStringLiteral("analysisAvailableCard"))));
    EXPECT_TRUE(isShown(item(QStringLiteral("summaryRunRow"))));
    EXPECT_FALSE(isShown(item(QStringLiteral("summaryCard"))));
    screenshot(QStringLiteral("tab-overview-unanalysed"));

    const struct {
        const char* tab;
        const char* emptyState;
    } tabs[] = {{"Action Items", "actionItemsNotFoundState"}, {"Risks", "risksNotFoundState"},
                {"Insights", "insightsNotFoundState"},   {"Highlights", "highlightsNotGeneratedState"},
                {"Fact Checks", "factChecksEmptyState"}, {"Drafts", "draftsEmptyState"}};
    for (const auto& row : tabs) {
        SCOPED_TRACE(row.tab);
        click(QStringLiteral("tab_") + QString::fromUtf8(row.tab));
        QQuickItem* empty = item(QString::fromUtf8(row.emptyState));
        ASSERT_TRUE(isShown(empty));
        // The empty state spans the tab, so its texts stand in the middle of the page.
        EXPECT_GT(empty->width(), view->width() * 0.8);
        screenshot(QStringLiteral("tab-empty-") + QString::fromUtf8(row.tab).toLower().replace(u' ', u'-'));
    }
}

// The export dialog (the application's save panel) says Save, and its path, its folder list
// with the chosen row and its notice are readable in the light and the dark look.
TEST_F(MeetingDetailViewTest, TheExportDialogSaysSaveAndIsReadableInBothLooks)
{
    auto meeting = analysedMeeting(*fixture);
    ASSERT_TRUE(load(*meeting));
    window.show();
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Reports"));
    const auto colorOf = [](QQuickItem* item, const char* property) { return item->property(property).value<QColor>(); };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::boundThemeDefaults().setValue(QStringLiteral("useDarkMode"), dark);
        test::spin(50);
        QMetaObject::invokeMethod(item(QStringLiteral("detailToolbar")), "exportRequested", Q_ARG(int, 2));
        QQuickItem* reports = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            for (QQuickItem* name : test::visibleItems(window.contentItem(), QStringLiteral("folderEntryName")))
                if (name->property("text").toString() == QStringLiteral("Reports"))
                    reports = name;
            return reports != nullptr;
        }));
        EXPECT_EQ(test::visibleItem(window.contentItem(), QStringLiteral("savePanelSave"))->property("label").toString(), QStringLiteral("Save"));
        EXPECT_EQ(test::visibleItem(window.contentItem(), QStringLiteral("savePanelCancel"))->property("label").toString(), QStringLiteral("Cancel"));
        EXPECT_EQ(test::visibleItem(window.contentItem(), QStringLiteral("savePanelTitle"))->property("text").toString(), QStringLiteral("Export Meeting"));

        // The path and the rows on the panel's and the list's surfaces, the chosen row on its tint.
        const Theme& theme = Theme::shared();
        const QList<QQuickItem*> crumbs = test::visibleItems(window.contentItem(), QStringLiteral("folderCrumb"));
        ASSERT_FALSE(crumbs.isEmpty());
        EXPECT_GE(test::contrast(colorOf(crumbs.last(), "color"), theme.windowBackground()), 4.5);
        EXPECT_GE(test::contrast(colorOf(crumbs.first(), "color"), theme.windowBackground()), 4.5);
        test::clickItem(window, reports);
        const QColor chosen = test::over(Theme::alpha(Theme::indigo(), 0.18), theme.cardBackground());
        EXPECT_GE(test::contrast(colorOf(reports, "color"), chosen), 4.5);

        // The notice of a Save that saved nothing.
        QQuickItem* name = test::visibleItem(window.contentItem(), QStringLiteral("fileNameTextField"));
        ASSERT_TRUE(name);
        name->setProperty("text", QString());
        test::clickItem(window, test::visibleItem(window.contentItem(), QStringLiteral("savePanelSave")));
        QQuickItem* notice = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (notice = test::visibleItem(window.contentItem(), QStringLiteral("savePanelNotice"))) != nullptr; }));
        EXPECT_EQ(notice->property("text").toString(), QStringLiteral("Nothing was saved: type a name for the file."));
        EXPECT_GE(test::contrast(colorOf(notice, "color"), theme.windowBackground()), 4.5);

        const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR") + QStringLiteral("/screenshots/meetingdetail");
        QDir().mkpath(folder);
        EXPECT_TRUE(window.grabWindow().save(folder + (dark ? QStringLiteral("/export-dialog-dark.png") : QStringLiteral("/export-dialog.png"))));
        test::clickItem(window, test::visibleItem(window.contentItem(), QStringLiteral("savePanelCancel")));
        ASSERT_TRUE(test::waitUntil([&] { return !test::visibleItem(window.contentItem(), QStringLiteral("folderEntries")); }));
    }
    test::boundThemeDefaults().setValue(QStringLiteral("useDarkMode"), false);
}
