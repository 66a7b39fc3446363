// The co-pilot with generation routed to the cloud chat-completion service: a local HTTP
// server on 127.0.0.1 stands in for it, the model service and the cloud client are the real
// ones, and the store is a real SQLite file.

#include "CopilotTestSupport.h"

#include "integrations/copilot/CopilotTabModels.h"

#include "../../ai/service/OpenRouterTestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tanvo;

namespace {

// The body of a chat-completion answer that comes in one piece. The innermost extra braces make
// choices an array of one object, and dump() escapes the content, so JSON can be passed as the
// text of an answer.
std::string wholeAnswer(const std::string& content)
{
    return nlohmann::json({{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}}).dump();
}

}  // namespace

TEST(CopilotCloud, QuestionsAndSuggestionsGoThroughTheCloudService)
{
    test::CloudFixture fixture;
    UserDefaults& defaults = *fixture.defaults;
    // Code that asks for the standard settings gets the fixture's from here on, until the last
    // line of the test takes them away again.
    UserDefaults::setStandardForTesting(&defaults);
    fixture.server.get("/api/v1/models", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"data":[{"id":"acme/chat-1","name":"Acme: Chat 1"}]})", "application/json");
    });
    fixture.server.post("/api/v1/chat/completions", [](const httplib::Request& request, httplib::Response& response) {
        // Questions and suggestions arrive at the same path, so the server tells them apart by a
        // sentence of the suggestions prompt.
        const bool suggestions = request.body.find("Suggest up to 3 short questions") != std::string::npos;
        response.set_content(wholeAnswer(suggestions ? R"({"questions": ["Who signs off?"]})" : "Pricing moves to Q2 [1]."),
                             "application/json");
    });
    defaults.setValue(QStringLiteral("modelStorageCustomPath"), fixture.folder + QStringLiteral("/Models"));
    OpenRouterService& cloud = fixture.start(QStringLiteral("sk-copilot"));
    QCoro::waitFor(cloud.fetchModels());
    // Imports the one model the server listed; the routing is checked only after that.
    cloud.importModels(cloud.availableModels());
    {
        // The services live in a block of their own, so they are gone before the standard settings
        // are reset and the fixture with its server is destroyed.
        MLXService mlx(defaults, cloud, nullptr);
        // Stops here if generation would not go to the cloud, since nothing below would then reach
        // the server.
        ASSERT_TRUE(mlx.shouldRouteToOpenRouter());
        DataController store(fixture.folder + QStringLiteral("/store.sqlite"), applicationStoreSchema(), defaults);
        test::FedCapture capture;
        // The return type is spelled out because a lambda would otherwise return the context by
        // value.
        VectorDBService vectors(std::make_shared<SentenceEmbedder>(), [&store]() -> DataContext& { return store.mainContext(); });
        MacCopilotService copilot(mlx, capture, defaults, vectors);
        copilot.setModelContext(&store.mainContext());

        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Pricing review"), std::nullopt, std::nullopt,
                                       MeetingStatus::inProgress, {}, {}, {});
        store.mainContext().insert(meeting);
        store.mainContext().save();
        copilot.start(meeting);
        capture.capturing = true;
        capture.say(QStringLiteral("Remote"), QStringLiteral("We should move pricing to Q2, but finance has to agree."));

        test::run(copilot.ask(QStringLiteral("When does pricing move?")));
        ASSERT_EQ(copilot.askHistory().size(), 1);
        EXPECT_EQ(copilot.askHistory().first().answer, QStringLiteral("Pricing moves to Q2 [1]."));
        EXPECT_FALSE(copilot.askHistory().first().isStreaming);

        test::run(copilot.refreshSuggestions(true));
        ASSERT_EQ(copilot.suggestions().size(), 1);
        EXPECT_EQ(copilot.suggestions().first().text, QStringLiteral("Who signs off?"));

        const auto requests = fixture.server.requests();
        ASSERT_GE(requests.size(), 2u);
        // Counted from the end, so that requests made before these two do not matter: the question
        // is the last but one, the suggestions the last.
        const auto askBody = nlohmann::json::parse(requests[requests.size() - 2].body);
        EXPECT_EQ(askBody["messages"][1]["content"], "When does pricing move?");
        // The live transcript travels in the system message, while the user message is the bare
        // question.
        EXPECT_NE(askBody["messages"][0]["content"].get<std::string>().find("finance has to agree"), std::string::npos);
        const auto suggestionBody = nlohmann::json::parse(requests.back().body);
        EXPECT_EQ(suggestionBody["max_tokens"], 350);

        // The evidence check tells where the transcript goes.
        CopilotWatchTabModel watch(copilot, nullptr);
        EXPECT_TRUE(watch.offSubtitle().endsWith(QStringLiteral("Uses your cloud model — the live transcript is sent to the cloud service.")));
    }
    // The standard settings point at an object the fixture owns, so they are reset before it goes.
    UserDefaults::setStandardForTesting(nullptr);
}
