// The settings window loaded from its QML offscreen over the application's shared services (a
// fresh store, a scripted model engine, a local cloud service): every tab and every sheet shows
// without a QML warning, shows what the user expects, and is written as a screenshot, in the
// light and the dark appearance.
#include "OpenRouterTestSupport.h"
#include "ScriptedRuntime.h"
#include "StoreFixture.h"
#include "support/AsyncTestSupport.h"
#include "views/ViewTestSupport.h"

#include "ai/MLXService.h"
#include "ai/ModelCatalogue.h"
#include "ai/ModelStorageLocation.h"
#include "ai/ModelStorageService.h"
#include "models/CustomPersona.h"
#include "models/Meeting.h"
#include "platform/Json.h"
#include "views/shared/Theme.h"

#include <QFile>
#include <QQmlExtensionPlugin>
#include <QScopeGuard>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_SettingsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

OpenRouterModel cloudModel(const QString& id, const QString& name, qint64 context)
{
    OpenRouterModel model;
    model.id = id;
    model.name = name;
    model.contextLength = context;
    model.pricing = OpenRouterPricing{QStringLiteral("0.000003"), QStringLiteral("0.000015"), std::nullopt, std::nullopt};
    return model;
}

void click(QQuickItem* item)
{
    ASSERT_TRUE(item);
    QMetaObject::invokeMethod(item, "clicked");
    QTest::qWait(30);
}

}  // namespace

TEST(SettingsWindow, EveryTabAndSheetLoadsAndIsPhotographed)
{
    StoreFixture store;
    store.controller->setFinalWaitsForTesting(std::chrono::milliseconds(10), std::chrono::milliseconds(10));
    UserDefaults& defaults = store.defaults;
    defaults.setValue(QStringLiteral("userName"), QStringLiteral("Ada Lovelace"));
    defaults.setValue(QStringLiteral("liveTranscriptionEngine"), QStringLiteral("appleSpeech"));
    const QString calendars = makeTemporaryFolder(QStringLiteral("calendars"));
    for (const char* name : {"Work", "Family"}) {
        QFile file(calendars + u'/' + QString::fromLatin1(name) + QStringLiteral(".ics"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:" + QByteArray(name) + "\r\nEND:VCALENDAR\r\n");
    }
    defaults.setValue(QStringLiteral("calendarICSSources"), QStringList{calendars, QStringLiteral("/media/ada/old-calendar.ics")});
    const QString modelsFolder = makeTemporaryFolder(QStringLiteral("models"));
    defaults.setValue(ModelStorageLocation::customPathKey, modelsFolder);
    makeModelFolder(modelsFolder + QStringLiteral("/models/") + catalogueModel(QStringLiteral("gemma4-e4b-4bit"))->configuration.name);
    makeModelFolder(modelsFolder + QStringLiteral("/models/") + catalogueModel(QStringLiteral("qwen3.5-2b-4bit"))->configuration.name);

    // The cloud client answering from a local server, with two imported models.
    CloudFixture cloud;
    const QList<OpenRouterModel> listed{cloudModel(QStringLiteral("openai/gpt-4o"), QStringLiteral("OpenAI: GPT-4o"), 128000),
                                        cloudModel(QStringLiteral("anthropic/claude-3.5-sonnet"), QStringLiteral("Anthropic: Claude 3.5 Sonnet"), 200000),
                                        cloudModel(QStringLiteral("meta-llama/llama-3.2-11b-vision"), QStringLiteral("Meta: Llama 3.2 11B Vision"), 131072)};
    cloud.server.get("/api/v1/models", [&](const httplib::Request&, httplib::Response& response) {
        JsonValue data = JsonValue::array();
        for (const OpenRouterModel& model : listed)
            data.push_back(model.toJson());
        JsonValue body = JsonValue::object();
        body["data"] = data;
        response.set_content(body.dump(), "application/json");
    });
    OpenRouterService& openRouter = cloud.start(QStringLiteral("sk-or-v1-test"));
    ASSERT_FALSE(runToEnd(openRouter.fetchModels()));
    openRouter.importModels({listed[0], listed[1]});
    openRouter.setDefaultModelID(QString());
    OpenRouterService::setSharedForTesting(&openRouter);
    MLXService mlx(defaults, openRouter, std::make_shared<ScriptedRuntime>(), MLXService::Options{16LL << 30});
    MLXService::installShared(&mlx);
    ASSERT_FALSE(runToEnd(mlx.load(*catalogueModel(QStringLiteral("gemma4-e4b-4bit")), false)));

    // Records the tabs show: personas and two copies of one calendar meeting.
    auto persona = PersonaTemplate::all().first().makePersona();
    persona->setSortOrder(1);
    store.insert(persona);
    auto disabled = PersonaTemplate::all().at(3).makePersona();
    disabled->setSortOrder(2);
    disabled->setIsEnabled(false);
    store.insert(disabled);
    const QDateTime start(QDate(2030, 3, 4), QTime(10, 0), Qt::UTC);
    for (int i = 0; i < 2; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Weekly product sync"), start.addSecs(30 * i), std::nullopt,
                                       MeetingStatus::scheduled, {}, {}, {});
        meeting->setIsCalendarImport(true);
        meeting->setNotes(QStringLiteral("Notes of copy %1, long enough to count as its own content.").arg(i));
        meeting->setCalendarSyncKey(QStringLiteral("ics|/home/ada/calendars/work.ics#event-%1").arg(i));
        if (i == 1)
            meeting->setTranscript(QStringLiteral("We agreed on the launch date."));
        store.insert(meeting);
    }
    store.context().save();

    const auto restore = qScopeGuard([] {
        MLXService::installShared(nullptr);
        OpenRouterService::setSharedForTesting(nullptr);
    });

    QmlFixture qml(720, 600);
    QQuickItem* view = qml.load("import QtQuick\nimport Tanvo.Views.Settings", "MacSettingsView {}");
    ASSERT_TRUE(view);
    qml.show();
    QList<QQuickItem*> tabButtons = findItems(view, QStringLiteral("settingsTabButton"));
    ASSERT_EQ(tabButtons.size(), 8);
    QStringList titles;
    for (QQuickItem* title : findItems(view, QStringLiteral("settingsTabTitle")))
        titles.append(title->property("text").toString());
    EXPECT_EQ(titles, (QStringList{"General", "AI Models", "Analysis", "Personas", "Speech", "OpenRouter", "Advanced", "About"}));

    // Each tab, with a look at what it shows.
    const char* names[] = {"general", "ai-models", "analysis", "personas", "speech", "openrouter", "advanced", "about"};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(names[i]);
        click(tabButtons[i]);
        QTest::qWait(100);
        EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("settings-") + QString::fromLatin1(names[i])));
        switch (i) {
        case 0:
            EXPECT_EQ(findItem(view, QStringLiteral("userNameField"))->property("text").toString(), QStringLiteral("Ada Lovelace"));
            EXPECT_EQ(findItems(view, QStringLiteral("sourceRow")).size(), 2);
            EXPECT_TRUE(findItem(view, QStringLiteral("sourceCalendarPicker"))->isVisible());
            break;
        case 1:
            EXPECT_EQ(findItem(view, QStringLiteral("activeModelName"))->property("text").toString(), QStringLiteral("Gemma 4 E4B (4-bit)"));
            EXPECT_EQ(visibleItems(view, QStringLiteral("memoryWarning")).size(), 2) << "16 GB: the two largest models";
            break;
        case 3:
            EXPECT_EQ(visibleItems(view, QStringLiteral("personaRow")).size(), 2);
            EXPECT_EQ(visibleItems(view, QStringLiteral("disabledBadge")).size(), 1);
            EXPECT_EQ(findItem(view, QStringLiteral("personaCount"))->property("text").toString(), QStringLiteral("2 personas"));
            break;
        case 5:
            EXPECT_EQ(findItem(view, QStringLiteral("connectionStatus"))->property("text").toString(),
                      QStringLiteral("Connected - 3 models available"));
            break;
        case 6:
            EXPECT_EQ(findItem(view, QStringLiteral("cloudSyncState"))->property("text").toString(), QStringLiteral("Local only"));
            break;
        default:
            break;
        }
    }

    // The sheets: persona editor, erase, duplicates.
    click(tabButtons[3]);
    EXPECT_FALSE(findItem(view, QStringLiteral("editSelectedPersona"))->isEnabled()) << "nothing is selected";
    QObject* personasTab = findItem(view, QStringLiteral("personasSettingsTab"));
    ASSERT_TRUE(personasTab);
    QMetaObject::invokeMethod(personasTab, "openEditor", Q_ARG(QVariant, 0));
    QTest::qWait(100);
    EXPECT_TRUE(findItem(qml.window.contentItem(), QStringLiteral("personaEditor")));
    EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("settings-persona-editor")));
    click(findItem(qml.window.contentItem(), QStringLiteral("editorCancel")));
    QTest::qWait(100);

    click(tabButtons[6]);
    click(findItem(view, QStringLiteral("eraseAllButton")));
    QTest::qWait(100);
    QQuickItem* confirmation = findItem(qml.window.contentItem(), QStringLiteral("confirmationField"));
    ASSERT_TRUE(confirmation);
    confirmation->setProperty("text", QStringLiteral("erase"));
    QMetaObject::invokeMethod(confirmation, "textEdited");
    QTest::qWait(30);
    EXPECT_TRUE(findItem(qml.window.contentItem(), QStringLiteral("erasePrimary"))->isEnabled());
    EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("settings-erase-sheet")));
    click(findItem(qml.window.contentItem(), QStringLiteral("eraseCancel")));
    QTest::qWait(100);

    click(findItem(view, QStringLiteral("findDuplicatesButton")));
    ASSERT_TRUE(waitUntil([&] { return !findItems(qml.window.contentItem(), QStringLiteral("clusterCard")).isEmpty(); }));
    QTest::qWait(100);
    EXPECT_EQ(findItems(qml.window.contentItem(), QStringLiteral("copyRow")).size(), 2);
    EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("settings-calendar-duplicates")));
    click(findItem(qml.window.contentItem(), QStringLiteral("duplicatesClose")));

    // The dark appearance.
    defaults.setValue(QStringLiteral("useDarkMode"), true);
    QTest::qWait(50);
    EXPECT_TRUE(Theme::shared().isDark());
    for (int i : {0, 1, 2, 4}) {
        click(tabButtons[i]);
        QTest::qWait(100);
        EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("settings-") + QString::fromLatin1(names[i]) + QStringLiteral("-dark")));
    }
    defaults.setValue(QStringLiteral("useDarkMode"), false);

    delete view;
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}
