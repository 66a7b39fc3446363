// The insight services over real parts: the meeting service's analysis indexes the meeting for
// search through its indexing hook, and a smart preparation brief and a focused re-analysis go
// through the model service to the cloud client and a local HTTP server on 127.0.0.1.

#include "ai/MLXService.h"
#include "ai/OpenRouterService.h"
#include "analysis/MeetingFocusedAnalysisService.h"
#include "analysis/MeetingIntelligenceService.h"
#include "analysis/MeetingService.h"
#include "models/Meeting.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorDBService.h"
#include "support/AsyncTestSupport.h"
#include "support/TestEnvironment.h"

#include "../ai/service/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotimer.h>

#include <QUuid>

using namespace tanvo;

namespace {

// Covers only what the later steps use: the title names the next meeting and the indexed chunk,
// the action item must turn up in the brief, and the single decision is the starting point for the
// focused re-analysis.
const char* analysisAnswer = R"(TITLE: Apollo launch readiness review
SUMMARY:
The team reviewed launch readiness and agreed to ship on Friday.
KEY_TOPICS:
- Launch checklist
ACTION_ITEMS:
- Send the launch deck | Maria Lopez
DECISIONS:
- Ship on Friday | Maria Lopez
SENTIMENT:
productive)";

std::string wholeAnswer(const std::string& content)
{
    return nlohmann::json({{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}}).dump();
}

// The steps build on each other: analysis fills the meeting and triggers indexing, the search
// reads that index, the brief draws on the analysed meeting, and the re-analysis changes its
// decisions. A failure early on therefore makes the later checks meaningless, which is why the key
// steps use ASSERT.
TEST(EndToEndInsightTest, IndexSearchPrepareAndReanalyseThroughTheCloudClient)
{
    const QString folder = test::makeTemporaryFolder(QStringLiteral("insight-e2e"));
    UserDefaults defaults(folder + QStringLiteral("/defaults.sqlite"));
    UserDefaults::setStandardForTesting(&defaults);
    Keychain keychain(QStringLiteral("TanvoTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces));

    test::LocalHttpServer server;
    server.get("/api/v1/models", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"data":[{"id":"acme/chat-1","name":"Acme: Chat 1"}]})", "application/json");
    });
    server.post("/api/v1/chat/completions", [](const httplib::Request& request, httplib::Response& response) {
        // The analysis text is the fallback for a prompt that matches none of the phrases below. A
        // reworded prompt would silently get this answer, so the phrases have to follow the
        // wording used by the services.
        std::string content = analysisAnswer;
        // The reply to this prompt opens a json code fence and never closes it, and the brief is
        // still expected to be parsed. The two decision prompts, extracting and cleaning, get the
        // same list, so the cleaning pass leaves the result unchanged.
        if (request.body.find("You are preparing someone for a meeting") != std::string::npos)
            content = R"(```json
{"summary": "Last time the team agreed to ship on Friday.", "suggestedAgenda": ["Confirm the launch deck"]})";
        else if (request.body.find("You are extracting decisions") != std::string::npos)
            content = "- Ship on Friday | Maria Lopez\n- Freeze the code on Thursday";
        else if (request.body.find("You are CLEANING") != std::string::npos)
            content = "- Ship on Friday | Maria Lopez\n- Freeze the code on Thursday";
        response.set_content(wholeAnswer(content), "application/json");
    });
    server.start();
    defaults.setValue(OpenRouterService::baseAddressKey, server.baseAddress());
    defaults.setValue(QStringLiteral("modelStorageCustomPath"), folder + QStringLiteral("/Models"));

    {
        OpenRouterService cloud(defaults, keychain);
        cloud.setApiKey(QStringLiteral("sk-e2e"));
        QCoro::waitFor(cloud.fetchModels());
        cloud.importModels(cloud.availableModels());
        MLXService mlx(defaults, cloud, nullptr);
        ASSERT_TRUE(mlx.shouldRouteToOpenRouter());

        DataController store(folder + QStringLiteral("/store.sqlite"), applicationStoreSchema(), defaults);
        DataContext& context = store.mainContext();
        // The lambda holds a reference to the store's context, so the store has to be declared
        // first and outlive the vector service.
        VectorDBService vectorDB(std::make_shared<SentenceEmbedder>(), [&context]() -> DataContext& { return context; });
        MeetingIntelligenceService intelligence(mlx, vectorDB);
        intelligence.setModelContext(&context);

        // The title differs from the one in the answer, which lets the checks below tell whether
        // indexing saw the meeting before or after its analysis.
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Launch sync"), std::nullopt, std::nullopt,
                                       MeetingStatus::completed, {QStringLiteral("Maria Lopez")}, {}, {});
        meeting->setTranscript(QStringLiteral("**Speaker A:** We ship on Friday and I'll send the launch deck."));
        context.insert(meeting);
        context.save();

        MeetingService service(mlx, defaults);
        service.setModelContext(&context);
        // Indexing is reached only through this hook; the test itself never asks for the meeting
        // to be indexed.
        service.setMeetingIndexer(intelligence.meetingIndexer());
        LogCapture log;
        QCoro::waitFor(service.extractMeetingData(meeting));
        // Indexing may finish after the awaited extraction, so the flag is polled for up to about
        // 3 seconds with the event loop running. The assertion after the loop catches a timeout.
        for (int i = 0; i < 300 && !meeting->isIndexed(); ++i)
            QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(10)));
        ASSERT_TRUE(meeting->isIndexed());
        // The message names the new title, not "Launch sync", so the analysis was applied before
        // indexing. The short transcript gives a single chunk.
        EXPECT_TRUE(log.contains(QStringLiteral("🔍 MeetingIntelligence: Indexed meeting 'Apollo launch readiness review' with 1 chunks")));

        const auto hits = QCoro::waitFor(intelligence.searchMeetingChunks(QStringLiteral("ship on friday launch deck"), 3));
        // Up to three hits were allowed, but only one chunk exists.
        ASSERT_EQ(hits.size(), 1);
        EXPECT_EQ(hits.front().meeting->id(), meeting->id());
        EXPECT_TRUE(hits.front().text.startsWith(QStringLiteral("Meeting: Apollo launch readiness review")));

        // The next instance of the series is prepared from the analysed one.
        auto next = Meeting::create(QUuid::createUuid(), QStringLiteral("Apollo launch readiness review"), std::nullopt, std::nullopt,
                                    MeetingStatus::scheduled, {QStringLiteral("Maria Lopez")}, {}, {});
        // This meeting has no transcript or action items of its own, so what the brief says about
        // earlier work has to come from the first meeting, whose title it shares.
        context.insert(next);
        context.save();
        SmartPrepResult brief;
        // The lambda is kept in a named variable because a coroutine reaches its captures through
        // the closure object, which must live until the coroutine has finished. The result is
        // passed out through the captured brief.
        auto prepare = [&]() -> QCoro::Task<void> { brief = co_await intelligence.generateSmartPrep(next, false); };
        ASSERT_FALSE(test::runToEnd(prepare()));
        EXPECT_EQ(brief.summary, QStringLiteral("Last time the team agreed to ship on Friday."));
        EXPECT_EQ(brief.matchMode, SmartPrepMatchMode::topics);
        // The one open item is "Send the launch deck", taken from the first meeting's analysis.
        ASSERT_EQ(brief.openActionItems.size(), 1);
        EXPECT_TRUE(intelligence.cachedSmartPrep(next->id()));
        // Taking the last request works only while the brief is the latest call to the server. The
        // body is copied, so it stays valid whatever becomes of the returned list.
        const std::string prepRequest = server.requests().back().body;
        // The body is JSON, where line breaks are escaped, so each search phrase has to lie within
        // one line of the prompt.
        EXPECT_NE(prepRequest.find("PRIOR INSTANCES OF THIS MEETING"), std::string::npos);
        EXPECT_NE(prepRequest.find("- Send the launch deck"), std::string::npos);

        MeetingFocusedAnalysisService focused(mlx);
        ASSERT_FALSE(test::runToEnd(focused.analyze(MeetingFocusedAnalysisService::Section::decisions, meeting, &context)));
        // The meeting had one decision and the reply lists that one again plus a new one. Two in
        // total means the repeated decision was not added a second time.
        ASSERT_EQ(meeting->decisions().size(), 2);
        // This entry came without a person after a bar, and its whole line becomes the
        // description.
        EXPECT_EQ(meeting->decisions().at(1).description, QStringLiteral("Freeze the code on Thursday"));
        cloud.setApiKey(QString());
    }
    server.stop();
    // The pointer is cleared before the local defaults object goes out of scope.
    UserDefaults::setStandardForTesting(nullptr);
}

}  // namespace
