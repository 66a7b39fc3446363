// The whole road from a stored transcript to a saved analysis over real parts: the meeting
// service, the model service routing to the cloud client, a local HTTP server on 127.0.0.1
// standing in for the chat-completion service, and a real SQLite store read back from disk.

#include "ai/MLXService.h"
#include "ai/OpenRouterService.h"
#include "analysis/CommitmentExtractionService.h"
#include "analysis/MeetingService.h"
#include "models/Commitment.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "support/TestEnvironment.h"

#include "../ai/service/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotimer.h>

#include <QUuid>

using namespace tanvo;

namespace {

// The entries vary on purpose of coverage: one topic has a detail after the bar and one has none,
// and the second field of an assignee is a role for Maria but an address for Dana. The
// expectations on the reopened store are read off this text, so the two must change together.
const char* analysisAnswer = R"(TITLE: Apollo launch readiness review
SUMMARY:
The team reviewed launch readiness and agreed to ship on Friday.
KEY_TOPICS:
- Launch checklist | open items
- Vendor status
ASSIGNEES:
- Maria Lopez | Release manager
- Dana Kim | dana.kim@example.com
ACTION_ITEMS:
- Send the launch deck | Maria Lopez
- Book the war room | Dana Kim
DECISIONS:
- Ship on Friday | Maria Lopez
DEADLINES:
- Launch deck | 2025-03-07
SENTIMENT:
productive
RISKS:
- Vendor API unstable | high | Dana Kim | Add retries)";

// The snippet repeats Speaker A's words from the transcript below, and the due date differs from
// the deadline in the analysis answer, so the two cannot be mistaken for each other.
const char* commitmentsAnswer =
    R"({"commitments": [{"text": "Maria sends the launch deck to Dana", "fromPerson": "Maria Lopez", "toPerson": "Dana Kim", "dueDateISO": "2025-03-06", "snippet": "I'll send you the deck tomorrow"}]})";

std::string wholeAnswer(const char* content)
{
    // The brace depth decides the shape: a list of string-and-value pairs becomes an object, and
    // the extra pair of braces after "choices" makes an array holding one such object. The result
    // is {"choices":[{"message":{"role":...,"content":...}}]}. Going through the JSON library also
    // escapes the line breaks and quotes in the content.
    return nlohmann::json({{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}}).dump();
}

TEST(EndToEndExtractionTest, TranscriptToSavedMeetingThroughTheCloudClient)
{
    const QString folder = test::makeTemporaryFolder(QStringLiteral("e2e"));
    UserDefaults defaults(folder + QStringLiteral("/defaults.sqlite"));
    // This replaces the process-wide defaults with a local object, which is why the end of the
    // test has to reset the pointer before that object is destroyed.
    UserDefaults::setStandardForTesting(&defaults);
    // A random suffix keeps the entries of this run apart from those of other runs.
    Keychain keychain(QStringLiteral("TanvoTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces));

    test::LocalHttpServer server;
    server.get("/api/v1/models", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"data":[{"id":"acme/chat-1","name":"Acme: Chat 1"}]})", "application/json");
    });
    server.post("/api/v1/chat/completions", [](const httplib::Request& request, httplib::Response& response) {
        // One endpoint serves both kinds of request, told apart by a phrase in the prompt. If the
        // commitment prompt loses that phrase, it receives the analysis text instead and the
        // commitment checks at the end fail.
        const bool commitments = request.body.find("VERBAL COMMITMENTS") != std::string::npos;
        response.set_content(wholeAnswer(commitments ? commitmentsAnswer : analysisAnswer), "application/json");
    });
    server.start();
    // The address is read after the server has started, and both settings are in place before the
    // services that take these defaults are built.
    defaults.setValue(OpenRouterService::baseAddressKey, server.baseAddress());
    defaults.setValue(QStringLiteral("modelStorageCustomPath"), folder + QStringLiteral("/Models"));

    const QString storePath = folder + QStringLiteral("/store.sqlite");
    QUuid meetingId;
    {
        // The client, services and store of this block are destroyed at its closing brace, in
        // reverse order of declaration. The first store is thus gone before the second one opens
        // the same file.
        OpenRouterService cloud(defaults, keychain);
        cloud.setApiKey(QStringLiteral("sk-e2e"));
        QCoro::waitFor(cloud.fetchModels());
        ASSERT_EQ(cloud.availableModels().size(), 1);
        cloud.importModels(cloud.availableModels());
        MLXService mlx(defaults, cloud, nullptr);
        // Stops early if the model service would not choose the cloud client, since the local
        // server would then see no extraction requests.
        ASSERT_TRUE(mlx.shouldRouteToOpenRouter());

        DataController store(storePath, applicationStoreSchema(), defaults);
        DataContext& context = store.mainContext();
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting on Tuesday"), std::nullopt, std::nullopt,
                                       MeetingStatus::completed, {QStringLiteral("Maria Lopez"), QStringLiteral("Dana Kim")}, {}, {});
        meeting->setTranscript(QStringLiteral("**Speaker A:** I'll send you the deck tomorrow.\n\n**Speaker B:** Great, we ship Friday."));
        // Only Speaker A gets a name, which the request check below looks for in place of the
        // label.
        meeting->setSpeakerLabels({{QStringLiteral("Speaker A"), QStringLiteral("Maria Lopez")}});
        context.insert(meeting);
        context.save();
        // Copied out because the meeting pointer ends with this block, while the lookup in the
        // reopened store needs the id.
        meetingId = meeting->id();

        MeetingService service(mlx, defaults);
        CommitmentExtractionService commitments(mlx);
        service.setModelContext(&context);
        // The context and the extractor are attached before extraction starts; the commitment
        // expectations depend on both.
        service.setCommitmentExtractor(&commitments);
        // Created before the extraction so that its messages are captured.
        LogCapture log;
        QCoro::waitFor(service.extractMeetingData(meeting));
        // The commitments may still be under way when the awaited task ends, so the loop polls for
        // their log line, at most 300 times 10 ms, about 3 seconds. Sleeping through QCoro keeps
        // the event loop turning, where a plain thread sleep would hold up work that needs it.
        // Running out of time is not a failure here; it shows in the later checks.
        for (int i = 0; i < 300 && !log.contains(QStringLiteral("🤝 MeetingService: extracted 1 commitments")); ++i)
            QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(10)));
        EXPECT_TRUE(log.contains(QStringLiteral("☁️ ModelService.generateStreaming: Routing to OpenRouter default model")));

        const auto requests = server.requests();
        // Index 0 is the model list fetch and index 1 the analysis, and the commitments need at
        // least one more, hence three as the minimum.
        ASSERT_GE(requests.size(), 3u);
        const std::string& analysisRequest = requests[1].body;
        // The speaker label was replaced by the person's name before the transcript was sent.
        EXPECT_NE(analysisRequest.find("**Maria Lopez:** I'll send you the deck tomorrow."), std::string::npos);
        EXPECT_EQ(requests[1].header("Authorization"), "Bearer sk-e2e");
        cloud.setApiKey(QString());
    }

    // Everything is read back from the file by a fresh store.
    DataController reopened(storePath, applicationStoreSchema(), defaults);
    DataContext& context = reopened.mainContext();
    // Looking up by id proves that the original row was updated: its title was "Meeting on
    // Tuesday" and now comes from the answer.
    FetchDescriptor byId;
    byId.whereEqual(QStringLiteral("id"), meetingId);
    const auto meetings = context.fetch<Meeting>(byId);
    ASSERT_EQ(meetings.size(), 1);
    const auto& stored = meetings.first();
    EXPECT_EQ(stored->title(), QStringLiteral("Apollo launch readiness review"));
    EXPECT_EQ(stored->summary(), QStringLiteral("The team reviewed launch readiness and agreed to ship on Friday."));
    ASSERT_EQ(stored->keyTopics().size(), 2);
    ASSERT_EQ(stored->actionItems().size(), 2);
    EXPECT_EQ(stored->actionItems()[0].assignee, QStringLiteral("Maria Lopez"));
    ASSERT_EQ(stored->decisions().size(), 1);
    ASSERT_EQ(stored->deadlines().size(), 1);
    // A bare date is stored as midnight UTC, so the result does not depend on the time zone of the
    // machine.
    EXPECT_EQ(stored->deadlines()[0].dueDate, QDateTime(QDate(2025, 3, 7), QTime(0, 0), Qt::UTC));
    ASSERT_EQ(stored->assignees().size(), 2);
    EXPECT_TRUE(stored->assignees()[0].email.isEmpty());  // "Release manager" is a role, not an address
    EXPECT_EQ(stored->assignees()[1].email, QStringLiteral("dana.kim@example.com"));
    ASSERT_EQ(stored->risks().size(), 1);
    EXPECT_EQ(stored->risks()[0].severityRaw, QStringLiteral("high"));
    EXPECT_EQ(stored->sentiment(), MeetingSentiment::productive);
    // Neither confidence figure appears in the answer, so both are supplied on the application's
    // side. They are compared without tolerance.
    EXPECT_EQ(stored->sentimentConfidence(), 0.75);
    EXPECT_EQ(stored->extractionConfidence(), 0.85);
    EXPECT_TRUE(stored->isProcessed());

    // No filter is needed, because the store file is new and holds the commitments of a single
    // meeting.
    const auto commitments = context.fetch<Commitment>();
    ASSERT_EQ(commitments.size(), 1);
    EXPECT_EQ(commitments[0]->meetingId(), meetingId);
    EXPECT_EQ(commitments[0]->fromPerson(), QStringLiteral("Maria Lopez"));
    // The answer carries no status, so this is the state a newly extracted commitment is given.
    EXPECT_EQ(commitments[0]->statusRaw(), QStringLiteral("pending"));
    EXPECT_EQ(commitments[0]->dueDate(), QDateTime(QDate(2025, 3, 6), QTime(0, 0), Qt::UTC));

    server.stop();
    // Done while the local defaults object is still alive, so the global pointer never outlasts
    // it.
    UserDefaults::setStandardForTesting(nullptr);
}

}  // namespace
