#pragma once

// The application's main window as a new user meets it, for the road tests: a scripted cloud
// model on 127.0.0.1, a fresh home past onboarding and the terms, the window started over the
// real services and store, and the pointer's ways through it (clicks on what is shown, tabs
// reached by the wheel, screenshots for review).

#include "LocalHttpServer.h"
#include "ShellSupport.h"
#include "views/ViewTestSupport.h"
#include "support/AsyncTestSupport.h"

#include "ai/MLXService.h"
#include "ai/OpenRouterService.h"
#include "app/AppIconProvider.h"
#include "app/AppShell.h"
#include "app/ApplicationServices.h"
#include "integrations/CalendarService.h"
#include "models/Meeting.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Json.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "views/meetingdetail/MacMeetingDetailViewModel.h"

#include <QDir>
#include <QGuiApplication>
#include <QWheelEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>

namespace tanvo::test::road {

// The cloud model: lists one model and answers every chat request by what it asks for, as one
// server-sent event and the end mark. Runs on the server's thread.
class ScriptedCloud {
public:
    static inline const QString modelID = QStringLiteral("road/scripted-model");

    ScriptedCloud()
    {
        m_server.get("/api/v1/models", [](const httplib::Request&, httplib::Response& response) {
            Json::Value model = {{"id", modelID.toStdString()}, {"name", "Road: Scripted Model"}};
            Json::Value body = {{"data", Json::Value::array({model})}};
            response.set_content(body.dump(), "application/json");
        });
        m_server.post("/api/v1/chat/completions", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string answer = answerFor(QString::fromStdString(request.body)).toStdString();
            Json::Value event = {{"id", "gen-road"}, {"choices", {{{"delta", {{"content", answer}}}, {"finish_reason", nullptr}}}}};
            response.set_content("data: " + event.dump() + "\n\ndata: [DONE]\n\n", "text/event-stream");
        });
        m_server.start();
    }

    QString baseAddress() const { return m_server.baseAddress(); }
    // What the meeting analysis answers from now on.
    void setExtraction(const QString& answer)
    {
        std::lock_guard lock(m_mutex);
        m_extraction = answer;
    }
    int extractionRequests() const
    {
        std::lock_guard lock(m_mutex);
        return m_extractionRequests;
    }
    int chunkRequests() const
    {
        std::lock_guard lock(m_mutex);
        return m_chunkRequests;
    }

private:
    QString answerFor(const QString& body)
    {
        std::lock_guard lock(m_mutex);
        if (body.contains(QStringLiteral("VERBAL COMMITMENTS")))
            return QStringLiteral(R"({"commitments": [{"text": "Send the budget report on Friday", "fromPerson": "Ravi Kumar", "toPerson": "You", "dueDateISO": "", "snippet": "I will send the budget report on Friday"}]})");
        if (body.contains(QStringLiteral("KEY_TOPICS"))) {
            ++m_extractionRequests;
            return m_extraction;
        }
        // The chunked analysis of a long transcript: each chunk, the names, the final pass.
        if (body.contains(QStringLiteral("meeting transcript segment"))) {
            ++m_chunkRequests;
            return QStringLiteral("ACTION ITEMS:\n- Send the rollout plan | Priya | Thursday\nPEOPLE:\n- Priya | PM\n"
                                  "DECISIONS:\n- Keep the old dashboard until March");
        }
        if (body.contains(QStringLiteral("You are a name extractor")))
            return QStringLiteral("Priya");
        if (body.contains(QStringLiteral("Synthesize a final meeting analysis from these merged chunk results"))) {
            ++m_finalRequests;
            return QStringLiteral("TITLE: Migration review number ") + QString::number(m_finalRequests)
                   + QStringLiteral("\nSUMMARY:\nThe migration is on track (pass ") + QString::number(m_finalRequests)
                   + QStringLiteral(").\nACTION ITEMS:\n- Send the rollout plan | Priya | Thursday");
        }
        // The co-pilot and anything else: a short plain answer.
        return QStringLiteral("Noted.");
    }

    LocalHttpServer m_server;
    mutable std::mutex m_mutex;
    QString m_extraction;
    int m_extractionRequests = 0;
    int m_chunkRequests = 0;
    int m_finalRequests = 0;
};

// The visible items of that name in the window (popups included).
inline QList<QQuickItem*> shownItems(QQuickWindow* window, const QString& name)
{
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item || !item->isVisible())
            return;
        if (item->objectName() == name)
            found.append(item);
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(window->contentItem());
    return found;
}

inline QQuickItem* shown(QQuickWindow* window, const QString& name)
{
    return shownItems(window, name).value(0);
}

inline QStringList shownTexts(QQuickWindow* window, const QString& name)
{
    QStringList texts;
    for (QQuickItem* item : shownItems(window, name))
        texts.append(item->property("text").toString());
    return texts;
}

// Scrolls the flickables the item sits in until it is in their view, as the user scrolls to it:
// clear of their edges, where a scroll bar lies over the content and would take the click.
inline void scrollIntoView(QQuickItem* item)
{
    constexpr double edge = 16;
    for (QQuickItem* outer = item->parentItem(); outer; outer = outer->parentItem()) {
        if (!outer->inherits("QQuickFlickable") || outer->property("contentHeight").toDouble() <= outer->height())
            continue;
        const QRectF place = item->mapRectToItem(outer, QRectF(0, 0, item->width(), item->height()));
        const double contentY = outer->property("contentY").toDouble();
        if (place.top() < edge || place.bottom() > outer->height() - edge) {
            const double most = outer->property("contentHeight").toDouble() - outer->height();
            outer->setProperty("contentY", std::clamp(contentY + place.center().y() - outer->height() / 2, 0.0, most));
            QCoreApplication::processEvents();
        }
    }
}

// A click at the centre of the item, as the pointer makes it: layouts placed, then scrolled to.
// A tab's content can still be growing (on a loaded machine its rows come over a few turns of the
// event loop, pushing what lies below them down, past where it was scrolled to), so until the
// item's centre lies within the window it is placed and scrolled to again: a click outside the
// window reaches nothing.
inline void click(QQuickWindow* window, QQuickItem* item)
{
    ASSERT_TRUE(item);
    QPointF centre;
    const bool inWindow = waitUntil([&] {
        polishTree(window->contentItem());
        scrollIntoView(item);
        polishTree(window->contentItem());
        centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        return QRectF(0, 0, window->width(), window->height()).contains(centre);
    }, 10000);
    ASSERT_TRUE(inWindow) << item->objectName().toStdString() << " stays outside the window, at " << centre.x() << ", "
                          << centre.y();
    QTest::mouseMove(window, centre.toPoint());
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    QCoreApplication::processEvents();
}

// A tab of the meeting detail, reached as the user reaches one past the bar's edge: the wheel
// over the bar scrolls it into view, then the tab is clicked.
inline void clickTab(QQuickWindow* window, const QString& title)
{
    QQuickItem* strip = shown(window, QStringLiteral("tabStrip"));
    QQuickItem* tab = shown(window, QStringLiteral("tab_") + title);
    ASSERT_TRUE(strip && tab) << title.toStdString();
    const auto inView = [&] {
        const QRectF place = tab->mapRectToItem(strip, QRectF(0, 0, tab->width(), tab->height()));
        return place.left() >= 0 && place.right() <= strip->width() + 0.5;
    };
    for (int turn = 0; turn < 30 && !inView(); ++turn) {
        const bool further = tab->mapToItem(strip, QPointF(0, 0)).x() > 0;
        const QPointF at = strip->mapToScene(QPointF(strip->width() / 2, strip->height() / 2));
        QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, further ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window, &wheel);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(inView()) << title.toStdString() << " stays out of view";
    click(window, tab);
}

inline void screenshot(QQuickWindow* window, const QString& name)
{
    QTest::qWait(400);
    const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots/road");
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grabWindow().save(folder + u'/' + name + QStringLiteral(".png")));
}

// A new user's home: the settings and the store where the application keeps them, past
// onboarding and the terms, with the cloud service at the scripted server, and the application's
// main window over them.
class RoadWindow : public ::testing::Test {
protected:
    ScriptedCloud cloud;
    UserDefaults* defaults = nullptr;
    DataController* store = nullptr;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<AppShell> shell;
    QQuickWindow* window = nullptr;

    void SetUp() override
    {
        qmlWarnings().clear();
        qInstallMessageHandler(collectQmlWarnings);
        defaults = new UserDefaults(UserDefaults::defaultPath());
        UserDefaults::installStandard(defaults);
        defaults->setValue(QStringLiteral("hasCompletedMacOnboarding"), true);
        defaults->setValue(QStringLiteral("acceptedTermsVersion"), qint64(1));
        defaults->setValue(QStringLiteral("macMenuBarExtraEnabled"), false);
        defaults->setValue(CalendarService::autoSyncEnabledKey(), false);
        defaults->setValue(OpenRouterService::baseAddressKey, cloud.baseAddress());
        store = new DataController(DataController::defaultStorePath(), applicationStoreSchema(), *defaults);
        DataController::installShared(store);
    }

    void TearDown() override
    {
        shell.reset();
        engine.reset();
        qInstallMessageHandler(nullptr);
    }

    // The application's services and main window, with the scripted model as the cloud model.
    void start()
    {
        startApplicationServices();
        OpenRouterService& openRouter = OpenRouterService::shared();
        openRouter.setApiKey(QStringLiteral("sk-road-test"));
        ASSERT_FALSE(runToEnd(openRouter.fetchModels()));
        ASSERT_EQ(openRouter.availableModels().size(), 1);
        openRouter.importModels(openRouter.availableModels());
        openRouter.setDefaultModelID(ScriptedCloud::modelID);
        ASSERT_TRUE(MLXService::shared().shouldRouteToOpenRouter());

        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->addImageProvider(QStringLiteral("tanvo"), new AppIconProvider);
        shell = std::make_unique<AppShell>(*engine, *defaults, AppNotificationCenter::shared());
        shell->start();
        window = shell->mainWindow();
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil([&] { return findObject(window, QStringLiteral("mainView")) != nullptr; }, 10000));
        // The sidebar names the model that answers: the cloud one.
        ASSERT_TRUE(waitUntil([&] { return shownTexts(window, QStringLiteral("modelStatusText")).contains(QStringLiteral("Scripted Model")); }))
            << shownTexts(window, QStringLiteral("modelStatusText")).join(u',').toStdString();
    }

    // A click on the sidebar's section of that title, once the sidebar shows it.
    void openSection(const QString& title)
    {
        QQuickItem* section = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (section = shown(window, QStringLiteral("section_") + title)) != nullptr; }))
            << title.toStdString();
        click(window, section);
    }

    // The detail view's model once the meeting of that title is shown.
    MacMeetingDetailViewModel* openMeeting(const QString& title)
    {
        openSection(QStringLiteral("Meetings"));
        QQuickItem* row = nullptr;
        const bool listed = waitUntil([&] {
            for (QQuickItem* item : shownItems(window, QStringLiteral("meetingRow")))
                if (item->property("title").toString() == title)
                    row = item;
            return row != nullptr;
        });
        EXPECT_TRUE(listed) << title.toStdString();
        if (!listed)
            return nullptr;
        click(window, row);
        MacMeetingDetailViewModel* detail = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            QObject* view = findObject(window, QStringLiteral("meetingDetailView"));
            detail = view ? view->property("viewModel").value<MacMeetingDetailViewModel*>() : nullptr;
            return detail && detail->meeting() && detail->meeting()->title() == title;
        })) << title.toStdString();
        return detail;
    }
};

}  // namespace tanvo::test::road
