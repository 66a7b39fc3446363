// The shell's windows as the user sees them: each is built from its QML file with no QML
// warning, looked up by object name, and written as a screenshot into the build folder
// (screenshots/) for review.
#include "ShellSupport.h"

#include "app/AppIconProvider.h"
#include "app/AppShell.h"
#include "app/MacMainViewModel.h"
#include "app/MacSmartClipViewerModel.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "store/DataContext.h"
#include "store/DataController.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tanvo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

QStringList& qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

void collectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool fromQml = QByteArray(context.category ? context.category : "").startsWith("qml") ||
                         QByteArray(context.category ? context.category : "").startsWith("js") ||
                         message.contains(QStringLiteral("qrc:/")) || message.contains(QStringLiteral(".qml"));
    if (type != QtDebugMsg && type != QtInfoMsg && fromQml)
        qmlWarnings().append(message);
    fprintf(stderr, "%s\n", qPrintable(message));
}

QString screenshotPath(const QString& name)
{
    const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

void saveScreenshot(QQuickWindow* window, const QString& name)
{
    // Past the fade-ins of the screens and the detail column.
    QTest::qWait(700);
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(screenshotPath(name)));
}

// Searches the object tree and the item tree (items a view creates have no object parent).
QObject* findObject(QObject* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QObject* child : root->children()) {
        if (QObject* found = findObject(child, name))
            return found;
    }
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems()) {
            if (QObject* found = findObject(child, name))
                return found;
        }
    }
    if (auto* window = qobject_cast<QQuickWindow*>(root))
        return findObject(window->contentItem(), name);
    return nullptr;
}

template <typename T = QQuickItem>
T* find(QObject* root, const char* name)
{
    return qobject_cast<T*>(findObject(root, QString::fromLatin1(name)));
}

QString textOf(QObject* root, const char* name)
{
    QObject* item = find<QObject>(root, name);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

struct ShellFixture {
    std::unique_ptr<UserDefaults> defaults = makeDefaults(QStringLiteral("views"));
    std::unique_ptr<DataController> store;
    QQmlEngine engine;
    AppNotificationCenter& center = AppNotificationCenter::shared();
    std::unique_ptr<AppShell> shell;

    ShellFixture()
    {
        qmlWarnings().clear();
        qInstallMessageHandler(collectWarnings);
        UserDefaults::setStandardForTesting(defaults.get());
        store = std::make_unique<DataController>(makeTemporaryFolder(QStringLiteral("views-store")) + QStringLiteral("/s.sqlite"),
                                                 StoreSchema{{&Meeting::schema()}}, *defaults);
        DataController::setSharedForTesting(store.get());
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImageProvider(QStringLiteral("tanvo"), new AppIconProvider);
        shell = std::make_unique<AppShell>(engine, *defaults, center);
    }
    ~ShellFixture()
    {
        shell.reset();
        DataController::setSharedForTesting(nullptr);
        UserDefaults::setStandardForTesting(nullptr);
        qInstallMessageHandler(nullptr);
    }
    void passGate()
    {
        defaults->setValue(QStringLiteral("hasCompletedMacOnboarding"), true);
        defaults->setValue(QStringLiteral("acceptedTermsVersion"), qint64(1));
    }
    void addMeeting(const QString& title, const QList<bool>& completed)
    {
        auto meeting = Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::completed, {}, {}, {});
        QList<ActionItem> items;
        for (bool done : completed) {
            ActionItem item = ActionItem::make(QStringLiteral("Task"));
            item.isCompleted = done;
            items.append(item);
        }
        meeting->setActionItems(items);
        store->mainContext().insert(meeting);
        store->mainContext().save();
    }
};

}  // namespace

TEST(ShellViews, AFreshStartShowsOnboardingThenTermsThenTheMainWindow)
{
    ShellFixture fixture;
    fixture.shell->start();
    QQuickWindow* window = fixture.shell->mainWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width(), 1320);
    EXPECT_EQ(window->height(), 900);
    ASSERT_TRUE(waitUntil([&] { return find(window, "onboardingScreen") != nullptr; }));
    EXPECT_FALSE(find(window, "mainView"));
    QMetaObject::invokeMethod(find(window, "getStartedButton"), "clicked");
    ASSERT_TRUE(waitUntil([&] { return find(window, "termsScreen") != nullptr; }));
    QMetaObject::invokeMethod(find(window, "acceptTermsButton"), "clicked");
    ASSERT_TRUE(waitUntil([&] { return find(window, "mainView") != nullptr; }));
    EXPECT_EQ(fixture.defaults->value(QStringLiteral("acceptedTermsVersion")), QVariant(qint64(1)));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

TEST(ShellViews, MainWindowWithSidebarSectionsAndTheDetailPlaceholder)
{
    ShellFixture fixture;
    fixture.passGate();
    fixture.shell->start();
    QQuickWindow* window = fixture.shell->mainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return find(window, "mainView") != nullptr; }));
    auto* list = find(window, "sectionList");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("count").toInt(), 13);
    EXPECT_EQ(textOf(window, "sidebarHeaderTitle"), QStringLiteral("Tanvo"));
    EXPECT_EQ(textOf(find(window, "detailColumn"), "sectionTitle"), QStringLiteral("Today"));
    EXPECT_EQ(textOf(window, "modelStatusText"), QStringLiteral("No model"));
    EXPECT_FALSE(find(window, "sidebarRecordingControls")->isVisible());
    EXPECT_FALSE(find(window, "updateBanner")->isVisible());
    saveScreenshot(window, QStringLiteral("main-window.png"));

    auto* viewModel = find<QObject>(window, "mainView")->property("viewModel").value<MacMainViewModel*>();
    ASSERT_TRUE(viewModel);
    viewModel->setSelectedSidebar(-1);
    EXPECT_TRUE(waitUntil([&] { return textOf(window, "placeholderTitle") == QStringLiteral("Select a Section"); })) << textOf(window, "placeholderTitle").toStdString();
    EXPECT_EQ(textOf(window, "placeholderDescription"), QStringLiteral("Choose an item from the sidebar to get started"));

    // A command through the application's centre: Meetings now, the open request 0.05 s later.
    PostRecorder recorder(fixture.center);
    fixture.center.post(QStringLiteral("macNavigateToMeeting"), {{"meetingID", "M1"}});
    EXPECT_TRUE(waitUntil([&] { return textOf(find(window, "detailColumn"), "sectionTitle") == QStringLiteral("Meetings"); })) << textOf(find(window, "detailColumn"), "sectionTitle").toStdString();
    EXPECT_TRUE(waitUntil([&] { return recorder.names().value(1) == QStringLiteral("macOpenMeetingByID"); })) << recorder.names().value(1).toStdString();
    EXPECT_GE(recorder.posts[1].atMs - recorder.posts[0].atMs, 45);
    saveScreenshot(window, QStringLiteral("main-window-meetings.png"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

TEST(ShellViews, SearchTextShowsTheGlobalSearchAndControlKTheSemanticPalette)
{
    ShellFixture fixture;
    fixture.passGate();
    fixture.addMeeting(QStringLiteral("Weekly sync"), {});
    fixture.shell->start();
    QQuickWindow* window = fixture.shell->mainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return find(window, "mainView") != nullptr; }));
    auto* viewModel = find<QObject>(window, "mainView")->property("viewModel").value<MacMainViewModel*>();
    ASSERT_TRUE(viewModel);

    viewModel->setSearchText(QStringLiteral("  weekly "));
    ASSERT_TRUE(waitUntil([&] { return find(window, "searchResultRow") != nullptr; }));
    EXPECT_EQ(textOf(find(window, "searchResultRow"), "rowTitle"), QStringLiteral("Weekly sync"));
    saveScreenshot(window, QStringLiteral("main-window-search.png"));
    QMetaObject::invokeMethod(find(window, "searchResultRow"), "clicked");
    EXPECT_TRUE(viewModel->searchText().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return textOf(find(window, "detailColumn"), "sectionTitle") == QStringLiteral("Meetings"); }));

    window->requestActivate();
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return viewModel->showSemanticPalette(); }));
    ASSERT_TRUE(waitUntil([&] { return find(window, "semanticPaletteView") != nullptr; }));
    saveScreenshot(window, QStringLiteral("main-window-palette.png"));
    auto* palette = find<QObject>(window, "semanticPaletteView")->property("paletteModel").value<QObject*>();
    ASSERT_TRUE(palette);
    QMetaObject::invokeMethod(palette, "close");
    EXPECT_TRUE(waitUntil([&] { return !viewModel->showSemanticPalette(); }));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

TEST(ShellViews, TrayPanelGreetsAndCountsOpenTasks)
{
    ShellFixture fixture;
    fixture.defaults->setValue(QStringLiteral("userName"), QStringLiteral("Ann Lee"));
    fixture.addMeeting(QStringLiteral("Planning"), {false, true});
    fixture.passGate();
    fixture.shell->start();
    QQuickWindow* panel = fixture.shell->menuBarPanel();
    ASSERT_TRUE(panel);
    panel->show();
    EXPECT_EQ(textOf(panel, "greetingText"), QStringLiteral("Hi, Ann"));
    EXPECT_EQ(textOf(panel, "openTasksSummaryText"), QStringLiteral("1 open task"));
    EXPECT_EQ(textOf(panel, "calendarAccessText"), QStringLiteral("Calendar access not granted"));
    EXPECT_EQ(find<QObject>(panel, "versionRow")->property("title").toString().left(8), QStringLiteral("Version "));
    EXPECT_EQ(textOf(panel, "updateRowTitle"), QStringLiteral("Check for Updates"));
    EXPECT_EQ(panel->width(), 340);
    saveScreenshot(panel, QStringLiteral("tray-panel.png"));

    fixture.addMeeting(QStringLiteral("Inbox"), {false});
    EXPECT_TRUE(waitUntil([&] { return textOf(panel, "openTasksSummaryText") == QStringLiteral("2 open tasks"); })) << textOf(panel, "openTasksSummaryText").toStdString();
    panel->close();
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

TEST(ShellViews, ClipViewerShowsTheClipAndRemovesItsAudioWhenClosed)
{
    ShellFixture fixture;
    const QString folder = makeTemporaryFolder(QStringLiteral("clips"));
    const QString path = folder + QStringLiteral("/review.meetingclip");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"version":1,"meetingTitle":"Quarterly review","meetingDate":"2026-03-02T15:30:00Z","speaker":"Remote",
        "startSeconds":754.2,"endSeconds":791.6,"transcript":"We agreed to ship the beta on Friday and review the numbers next week.",
        "context":"Earlier we went over the open bugs.","note":"Decision worth sharing with the team.",
        "audioBase64":")" + QByteArray("not really audio").toBase64() + R"(","audioFormat":"wav"})");
    file.close();

    QSignalSpy opened(fixture.shell.get(), &AppShell::clipWindowOpened);
    fixture.shell->openClipFile(path);
    // The file is read off the main thread.
    ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
    auto* window = qvariant_cast<QQuickWindow*>(opened.at(0).at(0));
    EXPECT_EQ(window->title(), QStringLiteral("Quarterly review"));
    EXPECT_EQ(window->width(), 640);
    EXPECT_EQ(textOf(window, "clipTitle"), QStringLiteral("Quarterly review"));
    EXPECT_EQ(textOf(window, "clipLength"), QStringLiteral("0:37 clip"));
    EXPECT_TRUE(textOf(window, "clipSubtitle").endsWith(QStringLiteral(" · 12:34 – 13:12 · Remote")));
    EXPECT_FALSE(find(window, "clipContextText")->isVisible()) << "the context starts collapsed";
    auto* viewModel = window->findChild<MacSmartClipViewerModel*>();
    ASSERT_TRUE(viewModel);
    const QString audio = viewModel->temporaryAudioPath();
    saveScreenshot(window, QStringLiteral("clip-viewer.png"));


    window->close();
    QTest::qWait(50);
    if (!audio.isEmpty())
        EXPECT_FALSE(QFile::exists(audio));
}

TEST(ShellViews, ABadClipFileGivesCouldntOpenClip)
{
    ShellFixture fixture;
    const QString path = makeTemporaryFolder(QStringLiteral("bad")) + QStringLiteral("/bad.meetingclip");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"version\": 1}");
    file.close();
    QSignalSpy errors(fixture.shell.get(), &AppShell::clipErrorShown);
    QSignalSpy opened(fixture.shell.get(), &AppShell::clipWindowOpened);
    fixture.shell->openClipFile(path);
    ASSERT_TRUE(waitUntil([&] { return errors.count() == 1; }));
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Couldn't open clip"));
    EXPECT_TRUE(errors.at(0).at(1).toString().startsWith(QStringLiteral("The file may be corrupted or from an incompatible version. (")));
    EXPECT_EQ(opened.count(), 0);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    // The dialog is a titled window of its own: left open, the next test's shell would bring it
    // forward instead of making a main window.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QStringLiteral("clipOpenError"))
            delete window;
    }
}

TEST(ShellViews, TheCoPilotCommandOpensOneCoPilotWindow)
{
    ShellFixture fixture;
    fixture.passGate();
    fixture.shell->start();
    ASSERT_TRUE(waitUntil([&] { return find(fixture.shell->mainWindow(), "mainView") != nullptr; }));
    fixture.center.post(QStringLiteral("macOpenCopilotWindow"));
    QQuickWindow* copilot = fixture.shell->copilotWindow();
    ASSERT_TRUE(copilot);
    EXPECT_EQ(copilot->title(), QStringLiteral("Co-pilot"));
    EXPECT_EQ(copilot->width(), 420);
    fixture.center.post(QStringLiteral("macOpenCopilotWindow"));
    EXPECT_EQ(fixture.shell->copilotWindow(), copilot);

    QWindow upperCase;
    upperCase.setTitle(QStringLiteral("CO-PILOT notes"));
    EXPECT_EQ(AppShell::findCopilotWindow({&upperCase}), &upperCase);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}
