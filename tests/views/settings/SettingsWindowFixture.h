/*
 * Fills one store and its services with known data before a settings test runs. SetUp first writes
 * the defaults and the calendar and model folders, then starts the cloud client against a local
 * server and builds the MLX service from those same defaults and that client. Both services are
 * installed as the shared instances, and personas and meetings are inserted last and saved
 * together. The order matters: models are fetched before they are imported, and the model folders
 * exist before one is loaded.
 */
#pragma once

// The settings window's tests: the shared services over a fresh store, with what the tabs show.
// One test of this fixture per program: the application's shared services keep the store of
// the first fixture they meet.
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

#include <gtest/gtest.h>

namespace tanvo::test {

// Every model gets the same two prices, kept as decimal text, and no value for the other two
// pricing fields, so models differ only in id, name and context length.
inline OpenRouterModel cloudModel(const QString& id, const QString& name, qint64 context)
{
    OpenRouterModel model;
    model.id = id;
    model.name = name;
    model.contextLength = context;
    model.pricing = OpenRouterPricing{QStringLiteral("0.000003"), QStringLiteral("0.000015"), std::nullopt, std::nullopt};
    return model;
}

// Invokes `clicked` by name, so no pointer position or mouse event is involved. The wait keeps the
// event loop running for 30 ms so that queued work can follow. A null item fails the test but
// returns only from this helper; the caller carries on.
inline void click(QQuickItem* item)
{
    ASSERT_TRUE(item);
    QMetaObject::invokeMethod(item, "clicked");
    QTest::qWait(30);
}

// The shared services over a fresh store, with what the tabs show: the user's name, two calendar
// files, two downloaded models (one loaded), a cloud service with two imported models, two
// personas and two copies of one calendar meeting.
class SettingsWindowFixture : public ::testing::Test {
protected:
    StoreFixture store;
    // The cloud client answering from a local server.
    CloudFixture cloud;
    // Order counts: SetUp imports entries 0 and 1, which leaves the third offered by the server
    // but not imported.
    const QList<OpenRouterModel> listed{cloudModel(QStringLiteral("openai/gpt-4o"), QStringLiteral("OpenAI: GPT-4o"), 128000),
                                        cloudModel(QStringLiteral("anthropic/claude-3.5-sonnet"), QStringLiteral("Anthropic: Claude 3.5 Sonnet"), 200000),
                                        cloudModel(QStringLiteral("meta-llama/llama-3.2-11b-vision"), QStringLiteral("Meta: Llama 3.2 11B Vision"), 131072)};
    // Declared last, so it is destroyed first, while the defaults and the cloud client it was
    // built with still exist.
    std::unique_ptr<MLXService> mlx;

    void SetUp() override
    {
        store.controller->setFinalWaitsForTesting(std::chrono::milliseconds(10), std::chrono::milliseconds(10));
        UserDefaults& defaults = store.defaults;
        defaults.setValue(QStringLiteral("userName"), QStringLiteral("Ada Lovelace"));
        defaults.setValue(QStringLiteral("liveTranscriptionEngine"), QStringLiteral("appleSpeech"));
        const QString calendars = makeTemporaryFolder(QStringLiteral("calendars"));
        // Each name serves as both file name and calendar name: "Work" gives Work.ics with
        // X-WR-CALNAME:Work. The calendars hold no events.
        for (const char* name : {"Work", "Family"}) {
            QFile file(calendars + u'/' + QString::fromLatin1(name) + QStringLiteral(".ics"));
            // A fatal failure in SetUp skips the test body, but TearDown still runs.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:" + QByteArray(name) + "\r\nEND:VCALENDAR\r\n");
        }
        // One source is a folder, the other a single file that this fixture never creates.
        defaults.setValue(QStringLiteral("calendarICSSources"), QStringList{calendars, QStringLiteral("/media/ada/old-calendar.ics")});
        const QString modelsFolder = makeTemporaryFolder(QStringLiteral("models"));
        defaults.setValue(ModelStorageLocation::customPathKey, modelsFolder);
        // The folder must end in the catalogue's configuration name, below "models" in the custom
        // path set above. Both ids have to be in the catalogue, since the lookup is dereferenced
        // directly.
        makeModelFolder(modelsFolder + QStringLiteral("/models/") + catalogueModel(QStringLiteral("gemma4-e4b-4bit"))->configuration.name);
        makeModelFolder(modelsFolder + QStringLiteral("/models/") + catalogueModel(QStringLiteral("qwen3.5-2b-4bit"))->configuration.name);

        // The reply is built from `listed` at each request, so the served catalogue and the models
        // imported below cannot drift apart.
        cloud.server.get("/api/v1/models", [this](const httplib::Request&, httplib::Response& response) {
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
        // 16LL << 30 is 17,179,869,184, or 16 Gi; the LL suffix keeps the shift from overflowing a
        // 32-bit int.
        mlx = std::make_unique<MLXService>(defaults, openRouter, std::make_shared<ScriptedRuntime>(), MLXService::Options{16LL << 30});
        MLXService::installShared(mlx.get());
        ASSERT_FALSE(runToEnd(mlx->load(*catalogueModel(QStringLiteral("gemma4-e4b-4bit")), false)));

        auto persona = PersonaTemplate::all().first().makePersona();
        persona->setSortOrder(1);
        store.insert(persona);
        // Index 3 needs at least four templates. This persona is the disabled one, sorted after
        // the enabled first.
        auto disabled = PersonaTemplate::all().at(3).makePersona();
        disabled->setSortOrder(2);
        disabled->setIsEnabled(false);
        store.insert(disabled);
        const QDateTime start(QDate(2030, 3, 4), QTime(10, 0), Qt::UTC);
        // The copies share a title but start at 10:00:00 and 10:00:30 UTC, with sync keys ending
        // in event-0 and event-1. Only the second has a transcript, so the two differ in content.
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
    }

    // Runs before the fixture's members are destroyed, so the shared pointers are cleared while
    // both services still exist and never dangle.
    void TearDown() override
    {
        MLXService::installShared(nullptr);
        OpenRouterService::setSharedForTesting(nullptr);
    }
};

}  // namespace tanvo::test
