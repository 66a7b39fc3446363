// A chat's conversation against the real model service: answers streamed through the scripted
// engine and through the cloud client from a local server, with reasoning blocks cut anywhere
// in the stream; the thinking flag of the loaded model; the whole conversation sent each time
// (never the reasoning); no model, a failing model; and one answer at a time: a send while busy
// refused, Stop, and an answer left behind that never writes into the conversation; the history
// a question carries, bounded by the cloud model's context.
#include "ChatFixture.h"

#include "views/chat/ChatConversation.h"
#include "views/chat/ChatHistoryBound.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The ids are random on each run, which is harmless because the tests compare an answer's sources
// with this same object and not with fixed ids.
const RAGChatSource source{QUuid::createUuid(), 1, QUuid::createUuid(), QStringLiteral("Weekly sync"),
                           QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC), QStringLiteral("We agreed to ship.")};

// Adds a conversation to the chat fixture, with a turn preparer whose results a test can change.
// Call startChat() first and make() afterwards, since make() dereferences the model service. The
// conversation is a member of the derived struct, so it is destroyed before the base fixture's
// members that it refers to.
struct ConversationFixture : ChatFixture {
    std::unique_ptr<ChatConversation> conversation;
    // Counts the runs of the preparer installed by make(), so a test can show that a question was
    // answered without retrieving anything.
    int preparations = 0;
    // Read by the preparer at each question, as is the source list below, so a change between two
    // questions takes effect at the second. Without a value, no system message is sent.
    std::optional<QString> systemPrompt = QStringLiteral("You are a test.");
    QList<RAGChatSource> sources{source};

    void make()
    {
        conversation = std::make_unique<ChatConversation>(*mlx, ChatConversation::Texts{QStringLiteral("No model."), QStringLiteral("Searching…")});
        // The lambda keeps a pointer to this fixture, so the fixture must stay in place for as
        // long as the conversation can prepare a turn. It has no suspension point of its own
        // before it returns the turn.
        conversation->setTurnPreparer([this](QString) -> QCoro::Task<ChatConversation::Turn> {
            ++preparations;
            co_return ChatConversation::Turn{systemPrompt, sources};
        });
    }
    // Gives false when 20 seconds pass without the conversation becoming idle, so callers wrap it
    // in ASSERT_TRUE. It waits on isBusy() and not on isGenerating(), because a stopped answer is
    // no longer generating while its request is still ending.
    bool waitIdle() { return waitUntil([&] { return !conversation->isBusy(); }, 20000); }
    // Reads the roles of the latest request recorded by the local engine, holding the state's
    // mutex meanwhile. Call it only after the engine has been asked something: last() needs a list
    // that is not empty. Any role other than system and user is listed as assistant.
    QStringList sentRoles()
    {
        QMutexLocker lock(&runtime->state->mutex);
        QStringList roles;
        for (const LMMessage& message : runtime->state->generatedMessages.last())
            roles.append(message.role == LMMessage::Role::system ? QStringLiteral("system")
                         : message.role == LMMessage::Role::user ? QStringLiteral("user")
                                                                 : QStringLiteral("assistant"));
        return roles;
    }
    // The texts of that same latest request, in the order of sentRoles(), so the two lists can be
    // matched by index. The same precondition holds.
    QStringList sentContents()
    {
        QMutexLocker lock(&runtime->state->mutex);
        QStringList contents;
        for (const LMMessage& message : runtime->state->generatedMessages.last())
            contents.append(message.content);
        return contents;
    }
};

}  // namespace

TEST(ChatConversation, ReasoningBlocksCutAnywhereAreKeptApartFromTheAnswer)
{
    // One stream and what must be left of it. An absent thinking value means that the message has
    // no reasoning at all, which is different from an empty string.
    struct Case {
        const char* name;
        const char* model;  // a thinking model starts inside a reasoning block
        QList<GenerationEvent> events;
        const char* content;
        std::optional<QString> thinking;
    };
    // The pieces matter only once joined. The first row joins to "<think>planning</think>**Hello**
    // world", with both markers cut in two, and must give "planning" and "**Hello** world". In the
    // last row "</th" never grows into a marker, so the parser must hand it back as text when the
    // stream ends.
    const Case cases[] = {
        {"markers cut across pieces", "qwen3.5-2b-4bit",
         {piece("<thi"), piece("nk>plan"), piece("ning</th"), piece("ink>**Hello**"), piece(" world")}, "**Hello** world",
         QStringLiteral("planning")},
        {"thinking model without an opening marker", "qwen3.5-9b", {piece("weighing "), piece("options</think>"), piece("Answer")},
         "Answer", QStringLiteral("weighing options")},
        {"a block that never closes", "qwen3.5-9b", {piece("  only "), piece("reasoning\n")}, "", QStringLiteral("only reasoning")},
        {"reasoning of blanks is none", "qwen3.5-2b-4bit", {piece("<think> \n </think>"), piece("Text")}, "Text", std::nullopt},
        {"a partial marker at the end is text", "qwen3.5-2b-4bit", {piece("Done <"), piece("/th")}, "Done </th", std::nullopt},
    };
    // Each row gets its own fixture, so no message or engine record carries over. A failed ASSERT
    // leaves the whole test, and the rows after it do not run.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ConversationFixture fixture;
        fixture.startChat();
        fixture.installModel(QString::fromUtf8(row.model), true);
        fixture.script(row.events);
        fixture.make();
        ChatConversation& conversation = *fixture.conversation;

        // The blanks around the text must be gone from the stored question, while the space inside
        // "Hi there" stays.
        conversation.setMessageText(QStringLiteral("  Hi there \n"));
        ASSERT_TRUE(conversation.submitMessage());
        // These checks run before waitIdle(), so they see the conversation right after the send:
        // the input is already cleared and the waiting row stands in for an answer with no text
        // yet.
        EXPECT_EQ(conversation.messageText(), QString());
        EXPECT_TRUE(conversation.isGenerating());
        EXPECT_EQ(conversation.streamedIsThinking(), QString::fromUtf8(row.model) == u"qwen3.5-9b")
            << "a thinking model's stream starts inside its reasoning";
        EXPECT_TRUE(conversation.showsWaitingRow());
        ASSERT_TRUE(fixture.waitIdle());

        const QList<ChatMessage>& messages = conversation.messageList();
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages[0].role, QStringLiteral("user"));
        EXPECT_EQ(messages[0].content, QStringLiteral("Hi there"));
        EXPECT_EQ(messages[1].role, QStringLiteral("assistant"));
        EXPECT_EQ(messages[1].content, QString::fromUtf8(row.content));
        // Reasoning is trimmed before it is stored: "  only " and "reasoning\n" become "only
        // reasoning", and a block holding just blanks ends up with no value.
        EXPECT_EQ(messages[1].thinkingContent, row.thinking);
        EXPECT_EQ(messages[1].sources, std::optional<QList<RAGChatSource>>({source}));
        EXPECT_EQ(fixture.sentRoles(), (QStringList{QStringLiteral("system"), QStringLiteral("user")}));
        EXPECT_EQ(fixture.sentContents().first(), QStringLiteral("You are a test."));
        EXPECT_FALSE(conversation.isGenerating());
        // The live texts must be emptied once the answer is in the message list, or the next
        // answer would begin with remains of this one.
        EXPECT_EQ(conversation.streamedResponse(), QString());
        EXPECT_TRUE(conversation.streamedSources().isEmpty());
    }
}

TEST(ChatConversation, TheStreamedStateFollowsEveryPieceAndEarlierTurnsAreSentWithoutReasoning)
{
    ConversationFixture fixture;
    fixture.startChat();
    fixture.installModel(QStringLiteral("qwen3.5-2b-4bit"), true);
    fixture.script({piece("<think>why</think>"), piece("First "), piece("answer")});
    fixture.make();
    ChatConversation& conversation = *fixture.conversation;
    QStringList responses;
    QObject::connect(&conversation, &ChatConversation::streamedChanged, [&] { responses.append(conversation.streamedResponse()); });
    ASSERT_TRUE(conversation.submitText(QStringLiteral("One")));
    ASSERT_TRUE(fixture.waitIdle());
    // Looks for particular texts and not for an exact list, because the signal may also fire for
    // other changes of the streamed state. The live text keeps the blank at its end, as in "First
    // ".
    EXPECT_TRUE(responses.contains(QStringLiteral("First ")));
    EXPECT_TRUE(responses.contains(QStringLiteral("First answer")));

    // The preparer reads both members again for the second question, so that turn has neither a
    // system prompt nor excerpts.
    fixture.sources.clear();
    fixture.systemPrompt.reset();
    fixture.script({piece("Second")});
    ASSERT_TRUE(conversation.submitText(QStringLiteral("Two")));
    ASSERT_TRUE(fixture.waitIdle());
    EXPECT_EQ(fixture.sentRoles(), (QStringList{QStringLiteral("user"), QStringLiteral("assistant"), QStringLiteral("user")}))
        << "no system entry without a prompt";
    // The first answer arrived as "<think>why</think>First answer" and goes back as "First answer"
    // alone. Reasoning sent again would show up in the middle entry.
    EXPECT_EQ(fixture.sentContents(), (QStringList{QStringLiteral("One"), QStringLiteral("First answer"), QStringLiteral("Two")}));
    EXPECT_EQ(conversation.messageList().last().sources, std::nullopt) << "an answer without excerpts has no sources";
}

TEST(ChatConversation, AVeryLongAnswerPublishedWhileItGrowsShowsEveryStartAndLandsWhole)
{
    // Past a megabyte the views are given copies made on a worker while the parser writes on in
    // the texts copied the time before; every text shown must be what had arrived so far, in the
    // reasoning and in the answer, and a second answer must not start from the first one's texts.
    ConversationFixture fixture;
    fixture.startChat();
    fixture.installModel(QStringLiteral("qwen3.5-2b-4bit"), true);
    fixture.make();
    ChatConversation& conversation = *fixture.conversation;
    QList<std::pair<QString, QString>> shown;
    QObject::connect(&conversation, &ChatConversation::streamedChanged,
                     [&] { shown.append({conversation.streamedResponse(), conversation.streamedThinking()}); });
    // Spreads the pieces over time, so that the views are updated many times while the answer
    // grows and not just once at its end.
    fixture.runtime->state->delayMs = 5;

    // Two rounds in one conversation, each with its own letter: any text left from the first round
    // would break the prefix checks of the second.
    for (const char letter : {'a', 'b'}) {
        SCOPED_TRACE(letter);
        QString thinking;
        QString answer;
        QList<GenerationEvent> events{QStringLiteral("<think>")};
        // Each part is 10,000 letters, its index and a blank, so a lost, doubled or swapped part
        // changes the text. The first 30 parts make 300,080 characters of reasoning and the other
        // 130 make 1,300,450 of answer.
        for (int i = 0; i < 160; ++i) {
            const QString part = QString(10'000, QLatin1Char(letter)) + QString::number(i) + u' ';
            (i < 30 ? thinking : answer) += part;
            // The closing marker is cut between parts 29 and 30, so the change from reasoning to
            // answer also falls across two pieces.
            events.append(i == 29 ? part + QStringLiteral("</thi") : i == 30 ? QStringLiteral("nk>") + part : part);
        }
        fixture.script(events);
        shown.clear();
        ASSERT_TRUE(conversation.submitText(QStringLiteral("Tell me")));
        ASSERT_TRUE(fixture.waitIdle());

        // The second answer lands with a line saying that the first was left out of the question.
        const QString& landed = conversation.messageList().last().content;
        // Compares inside EXPECT_TRUE and prints only the size, since EXPECT_EQ would write both
        // texts of over a megabyte into the log on a failure.
        EXPECT_TRUE(letter == 'a' ? landed == answer : landed.startsWith(answer + QStringLiteral("\n\n*"))) << landed.size();
        // The last reasoning part ends with a blank, which the stored reasoning no longer has;
        // hence the trimmed() on the expected text.
        EXPECT_TRUE(conversation.messageList().last().thinkingContent == std::optional<QString>(thinking.trimmed()));
        QList<qsizetype> copiedSizes;
        for (const auto& [response, reasoning] : shown) {
            // Every text shown must be a beginning of the final one. An empty text passes too, as
            // it does while the reasoning is still arriving.
            EXPECT_TRUE(landed.startsWith(response)) << response.size();
            EXPECT_TRUE(thinking.startsWith(reasoning)) << reasoning.size();
            // Keeps only the updates long enough to be copied on the worker and still short of the
            // full answer. The complete text is left out, so an answer shown just once at its end
            // would fail the count below.
            if (response.size() + reasoning.size() >= ChatConversation::copiedOnWorkerLength && response.size() < answer.size())
                copiedSizes.append(response.size());
        }
        EXPECT_GE(copiedSizes.size(), 2) << "the answer is shown from copies several times while it grows";
        // The sizes must not go down: a copy that finished late and replaced a newer one would
        // make the shown answer shrink.
        EXPECT_TRUE(std::is_sorted(copiedSizes.begin(), copiedSizes.end()));
    }
}

TEST(ChatConversation, StreamsThroughTheCloudClientFromALocalServer)
{
    ConversationFixture fixture;
    fixture.server.post("/api/v1/chat/completions", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(cloudEvents({QStringLiteral("<think>"), QStringLiteral("cloud "), QStringLiteral("reasoning</th"),
                                          QStringLiteral("ink>"), QStringLiteral("## Cloud answer")}),
                             "text/event-stream");
    });
    // The model is put into the stored model list before startChat(), and imported and made the
    // default after it.
    fixture.defaults->setValue(OpenRouterService::cachedModelsKey,
                               encodeOpenRouterModels({{QStringLiteral("anthropic/claude"), QStringLiteral("Anthropic: Claude")}}));
    fixture.startChat(QStringLiteral("sk-chat"));
    fixture.service->importModels({{QStringLiteral("anthropic/claude"), QStringLiteral("Anthropic: Claude")}});
    fixture.service->setDefaultModelID(QStringLiteral("anthropic/claude"));
    // Checks the routing first, so that a wrong setup fails here and not later as a puzzling
    // answer.
    ASSERT_TRUE(fixture.mlx->shouldRouteToOpenRouter());
    fixture.make();
    ChatConversation& conversation = *fixture.conversation;

    ASSERT_TRUE(conversation.submitText(QStringLiteral("Summarize my last meeting")));
    ASSERT_TRUE(fixture.waitIdle());
    const QList<ChatMessage>& messages = conversation.messageList();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].content, QStringLiteral("## Cloud answer"));
    EXPECT_EQ(messages[1].thinkingContent, QStringLiteral("cloud reasoning"));
    // The body as the server received it shows what was really sent: the chosen model, then the
    // system prompt and the question.
    const Json::Value body = Json::Value::parse(fixture.server.requests().back().body);
    EXPECT_EQ(body["model"], "anthropic/claude");
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][0]["role"], "system");
    EXPECT_EQ(body["messages"][0]["content"], "You are a test.");
    EXPECT_TRUE(fixture.runtime->state->generatedMessages.isEmpty()) << "nothing went to the local engine";
}

TEST(ChatConversation, AHugeAnswerIsNotSentAgainWithEveryLaterQuestion)
{
    // After an answer of 2 MB, the next question carries only the newest messages that fit in
    // the cloud model's context (its listed length), or in the fixed bound when the listing has
    // none; the answer says what was left out. With room for all, all goes and nothing is said.
    const QString huge(2 << 20, u'h');
    struct Case {
        const char* name;
        std::optional<qint64> contextLength;
        // For the listed length of 16000 this is (16000 - 4096) * 3 = 35,712 bytes, far below the
        // huge answer. For 4,000,000 it is 12,000,000 bytes, which holds the whole conversation.
        qint64 budget;  // the most of message text that may go with the third question
        bool firstAnswerFits;
    } cases[] = {
        {"listed context length", 16000, (16000 - 4096) * 3, false},
        {"no listed length: the fixed bound", std::nullopt, ChatHistoryBound::fixedBudgetBytes, false},
        {"a context of millions of tokens", 4'000'000, qint64(4'000'000) * 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConversationFixture fixture;
        fixture.systemPrompt = QStringLiteral("You are a test.");
        // The handler runs on a server thread, so the counter is atomic, and it is shared by value
        // so that it lives as long as the handler does.
        auto answered = std::make_shared<std::atomic<int>>(0);
        fixture.server.post("/api/v1/chat/completions", [answered, huge](const httplib::Request&, httplib::Response& response) {
            // Counts from 1: the first request gets the huge text, the later ones "Answer 2" and
            // "Answer 3", which ties each reply to its question.
            const int number = ++*answered;
            response.set_content(cloudEvents({number == 1 ? huge : QStringLiteral("Answer %1").arg(number)}), "text/event-stream");
        });
        OpenRouterModel model{QStringLiteral("anthropic/claude"), QStringLiteral("Claude")};
        model.contextLength = c.contextLength;
        fixture.defaults->setValue(OpenRouterService::cachedModelsKey, encodeOpenRouterModels({model}));
        fixture.startChat(QStringLiteral("sk-chat"));
        fixture.service->importModels({model});
        fixture.make();
        ChatConversation& conversation = *fixture.conversation;

        ASSERT_TRUE(conversation.submitText(QStringLiteral("Print the log")));
        ASSERT_TRUE(fixture.waitIdle());
        ASSERT_EQ(conversation.messageList().last().content, huge);
        ASSERT_TRUE(conversation.submitText(QStringLiteral("What was the first line?")));
        ASSERT_TRUE(fixture.waitIdle());
        ASSERT_TRUE(conversation.submitText(QStringLiteral("And the last?")));
        ASSERT_TRUE(fixture.waitIdle());

        const std::vector<RecordedRequest> requests = fixture.server.requests();
        ASSERT_EQ(requests.size(), 3u);
        // Starts at the second request, since the first has no history to bound.
        for (size_t i = 1; i < requests.size(); ++i) {
            SCOPED_TRACE(i);
            const Json::Value body = Json::Value::parse(requests[i].body);
            const Json::Value& sent = body["messages"];
            EXPECT_EQ(sent[0]["role"], "system");
            // However much history is dropped, the new question itself must still be sent, as the
            // last entry.
            EXPECT_EQ(sent[sent.size() - 1]["content"], i == 1 ? "What was the first line?" : "And the last?");
            qint64 textBytes = 0;
            // Skips entry 0, the system prompt, which is not counted against the budget here.
            for (size_t m = 1; m < sent.size(); ++m)
                textBytes += qint64(sent[m]["content"].get<std::string>().size());
            EXPECT_LE(textBytes, c.budget);
            // Only a body that contains the huge answer can exceed 2 MB, so its size alone tells
            // whether that answer was sent again.
            EXPECT_EQ(requests[i].body.size() > size_t(2 << 20), c.firstAnswerFits);
        }
        const QList<ChatMessage>& messages = conversation.messageList();
        // Three questions with their answers: the even indexes are questions, and 1, 3 and 5 are
        // answers.
        ASSERT_EQ(messages.size(), 6);
        if (c.firstAnswerFits) {
            EXPECT_EQ(messages[3].content, QStringLiteral("Answer 2"));
            EXPECT_EQ(messages[5].content, QStringLiteral("Answer 3"));
        } else {
            // The two messages left out are the first question and its huge answer. The note
            // becomes part of the answer's own content, after a blank line.
            EXPECT_EQ(messages[3].content, QStringLiteral("Answer 2\n\n*2 earlier messages were not sent with this question: the "
                                                          "conversation is longer than the model reads at once.*"));
            // The third question drops the huge answer and all before it, and keeps what follows.
            EXPECT_TRUE(messages[5].content.startsWith(QStringLiteral("Answer 3\n\n*2 earlier messages were not sent")));
            const Json::Value third = Json::Value::parse(requests[2].body);
            EXPECT_EQ(third["messages"].size(), 4u) << "the system prompt, the second exchange and the question";
        }
    }
}

TEST(ChatConversation, ACloudAnswerThatEndsBadlyIsNeverPassedOffAsWhole)
{
    // What the user is left with when the cloud server cuts an answer off, answers with plain
    // text, or stalls until Stop.
    const std::string cutOff = "data: {\"choices\":[{\"delta\":{\"content\":\"The plan has three\"}}]}\n\n";
    // When stalls is set, the body is not used: the server accepts the request and sends no data.
    struct Case {
        const char* name;
        std::string body;
        const char* contentType;
        bool stalls;
        QString answer;
    } cases[] = {
        {"cut off", cutOff, "text/event-stream", false,
         QStringLiteral("The plan has three\n\n*The answer was cut off: the server ended it before it was complete.*")},
        {"plain text", "Upstream busy\n", "text/plain", false,
         QStringLiteral("Error: The server's answer is not an event stream: Upstream busy")},
        {"stalled until Stop", {}, "text/event-stream", true, QStringLiteral("*Stopped before the answer began.*")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConversationFixture fixture;
        // Long enough that only Stop can end a stalled answer within the test.
        fixture.chatTimeout = std::chrono::seconds(60);
        // Lets the test end the stalled handler. It is shared by value because the handler reads
        // it on a server thread.
        auto release = std::make_shared<std::atomic<bool>>(false);
        fixture.server.post("/api/v1/chat/completions", [&c, release](const httplib::Request&, httplib::Response& response) {
            if (!c.stalls) {
                response.set_content(c.body, c.contentType);
                return;
            }
            // Waits in steps of 10 ms until released, for at most 3000 steps or 30 seconds, then
            // returns false to end the response without having written anything.
            response.set_chunked_content_provider(c.contentType, [release](size_t, httplib::DataSink&) {
                for (int i = 0; i < 3000 && !*release; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return false;
            });
        });
        fixture.defaults->setValue(OpenRouterService::cachedModelsKey,
                                   encodeOpenRouterModels({{QStringLiteral("anthropic/claude"), QStringLiteral("Claude")}}));
        fixture.startChat(QStringLiteral("sk-chat"));
        fixture.service->importModels({{QStringLiteral("anthropic/claude"), QStringLiteral("Claude")}});
        fixture.make();
        ChatConversation& conversation = *fixture.conversation;

        ASSERT_TRUE(conversation.submitText(QStringLiteral("What is the plan?")));
        if (c.stalls) {
            // Stop must meet a request that is under way, so the test waits until the server has
            // recorded it, and then a little longer while the event loop keeps running.
            ASSERT_TRUE(waitUntil([&] { return fixture.server.requests().size() == 1; }, 10000));
            QTest::qWait(300);
            // The wait that follows allows 5 seconds, less than the handler's 30 and the client's
            // 60, so it passes only if the stop itself ends the request.
            conversation.stop();
            // The stop ends the request at once; the conversation takes questions again.
            ASSERT_TRUE(waitUntil([&] { return !conversation.isBusy(); }, 5000));
        }
        ASSERT_TRUE(fixture.waitIdle());
        *release = true;
        ASSERT_EQ(conversation.messageList().size(), 2);
        EXPECT_EQ(conversation.messageList().last().content, c.answer);
    }
}

TEST(ChatConversation, WithoutAModelTheFixedAnswerIsAppendedAndAFailureReadsAsAnError)
{
    ConversationFixture fixture;
    fixture.startChat();
    fixture.make();
    ASSERT_FALSE(fixture.mlx->hasAvailableModel());
    ASSERT_TRUE(fixture.conversation->submitText(QStringLiteral("Hello?")));
    ASSERT_TRUE(fixture.waitIdle());
    EXPECT_EQ(fixture.conversation->messageList().last().content, QStringLiteral("No model."));
    // The model is looked for before the turn is prepared, so the preparer has not run even once.
    EXPECT_EQ(fixture.preparations, 0) << "nothing is retrieved without a model";
    EXPECT_FALSE(fixture.conversation->isGenerating());
    EXPECT_FALSE(fixture.conversation->streamedIsThinking());

    // The same conversation goes on: the model is looked up again for each question, so one
    // installed later is used without building a new conversation.
    fixture.installModel(QStringLiteral("qwen3.5-2b-4bit"), true);
    {
        // Events and failure are set under one lock, so the engine cannot see the new events
        // without the failure that follows them.
        QMutexLocker lock(&fixture.runtime->state->mutex);
        fixture.runtime->state->events = {piece("Partial")};
        fixture.runtime->state->generationFailureAfterEvents = DomainError(QStringLiteral("Engine"), 3, QStringLiteral("The model ran out of memory"));
    }
    ASSERT_TRUE(fixture.conversation->submitText(QStringLiteral("Again")));
    ASSERT_TRUE(fixture.waitIdle());
    const ChatMessage last = fixture.conversation->messageList().last();
    // "Partial" had already arrived, but the error takes the place of the text, and the sources
    // the preparer supplied are dropped with it.
    EXPECT_EQ(last.content, QStringLiteral("Error: The model ran out of memory"));
    EXPECT_EQ(last.thinkingContent, std::nullopt);
    EXPECT_EQ(last.sources, std::nullopt);
    EXPECT_EQ(fixture.conversation->messageList().size(), 4);
}

TEST(ChatConversation, OneAnswerAtATimeStopKeepsWhatArrivedAndALeftAnswerNeverLands)
{
    ConversationFixture fixture;
    fixture.startChat();
    fixture.installModel(QStringLiteral("qwen3.5-2b-4bit"), true);
    QList<GenerationEvent> slow;
    // 200 words of 5 characters make 1000 in all, the length that the check after the stop
    // compares with.
    for (int i = 0; i < 200; ++i)
        slow.append(piece("word "));
    fixture.script(slow);
    fixture.runtime->state->delayMs = 5;
    // Held after two words until the stop, however long the checks below take.
    fixture.runtime->state->holdFrom = 2;
    fixture.make();
    ChatConversation& conversation = *fixture.conversation;

    // A send while the answer runs is refused and keeps its text.
    ASSERT_TRUE(conversation.submitText(QStringLiteral("Tell me everything")));
    // Ten characters are the two words let through before the hold, so from here on the answer is
    // surely in progress.
    ASSERT_TRUE(waitUntil([&] { return conversation.streamedResponse().size() >= 10; }, 20000));
    EXPECT_FALSE(conversation.submitText(QStringLiteral("And another thing")));
    EXPECT_EQ(conversation.messageText(), QStringLiteral("And another thing"));
    // Only the first question is listed: the refused text adds nothing, and the running answer
    // joins the list when it ends.
    EXPECT_EQ(conversation.messageList().size(), 1);
    EXPECT_EQ(conversation.sendSymbol(), QStringLiteral("stop.circle.fill"));
    EXPECT_TRUE(conversation.isSendEnabled()) << "the button stops";

    // Stop: the live row goes at once; the conversation stays busy until the service returns.
    conversation.sendOrStop();
    // During an answer sendOrStop() acts as the stop, even though the input holds text that could
    // be sent.
    EXPECT_FALSE(conversation.isGenerating());
    EXPECT_FALSE(conversation.showsStreamingRow());
    EXPECT_TRUE(conversation.isBusy());
    EXPECT_FALSE(conversation.isSendEnabled()) << "no new send until the answer has ended";
    EXPECT_FALSE(conversation.submitMessage());
    ASSERT_TRUE(fixture.waitIdle());
    ASSERT_EQ(conversation.messageList().size(), 2);
    const QString kept = conversation.messageList().last().content;
    EXPECT_TRUE(kept.startsWith(QStringLiteral("word "))) << kept.toStdString();
    EXPECT_LT(kept.size(), 200 * 5) << "the answer stopped";
    // "And another thing" is still in the input from the refused send, which is why the button is
    // enabled again.
    EXPECT_TRUE(conversation.isSendEnabled()) << "the kept text can be sent now";

    // Left behind (New Chat, a closed sheet): its pieces and its end are dropped.
    conversation.setMessages({});
    // The 200 slow words are still scripted. One word gets out before the hold, so the answer is
    // left after it has begun to show.
    fixture.runtime->state->holdFrom = 1;
    ASSERT_TRUE(conversation.submitText(QStringLiteral("Start over")));
    ASSERT_TRUE(waitUntil([&] { return !conversation.streamedResponse().isEmpty(); }, 20000));
    // The answer is abandoned first and the list emptied after it, which also removes the question
    // "Start over".
    conversation.abandonAnswer();
    conversation.setMessages({});
    // With the hold lifted, an answer that had not been stopped would run on through its remaining
    // words, about 199 of them. That is what makes the limit of 150 below a real check.
    fixture.runtime->state->holdFrom = -1;
    EXPECT_EQ(conversation.streamedResponse(), QString());
    const int piecesAtAbandon = fixture.runtime->state->eventsProduced;
    // An abandoned answer still keeps the conversation busy until its request has ended, so the
    // next question has to wait for this.
    ASSERT_TRUE(fixture.waitIdle());
    EXPECT_TRUE(conversation.messageList().isEmpty()) << "the old answer never lands in the new conversation";
    EXPECT_EQ(conversation.streamedResponse(), QString());
    EXPECT_LT(fixture.runtime->state->eventsProduced - piecesAtAbandon, 150) << "and it was stopped";

    // The next question gets its own answer.
    fixture.runtime->state->delayMs = 0;
    fixture.script({piece("Fresh")});
    ASSERT_TRUE(conversation.submitText(QStringLiteral("New question")));
    ASSERT_TRUE(fixture.waitIdle());
    ASSERT_EQ(conversation.messageList().size(), 2);
    EXPECT_EQ(conversation.messageList().last().content, QStringLiteral("Fresh"));
}

TEST(ChatConversation, AStopWhileRetrievingSaysSoWithoutAskingTheModel)
{
    ConversationFixture fixture;
    fixture.startChat();
    fixture.installModel(QStringLiteral("qwen3.5-2b-4bit"), true);
    fixture.make();
    // A preparation that waits until the test lets it go.
    bool release = false;
    // Replaces the preparer from make(). It sets the retrieving flag itself, and that flag is what
    // the waiting label follows.
    fixture.conversation->setTurnPreparer([&](QString) -> QCoro::Task<ChatConversation::Turn> {
        fixture.conversation->setRetrieving(true);
        // Sleeping with co_await gives control back to the event loop, so the test can go on and
        // call stop(). A blocking sleep here would hold up the thread that has to set the flag.
        while (!release)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        fixture.conversation->setRetrieving(false);
        co_return ChatConversation::Turn{};
    });
    ASSERT_TRUE(fixture.conversation->submitText(QStringLiteral("Find it")));
    ASSERT_TRUE(waitUntil([&] { return fixture.conversation->isRetrieving(); }));
    EXPECT_EQ(fixture.conversation->waitingLabel(), QStringLiteral("Searching…"));
    // Stop comes before the release on purpose: when the preparer returns its turn, the
    // conversation already knows that it was stopped and must not go on to the model.
    fixture.conversation->stop();
    release = true;
    ASSERT_TRUE(fixture.waitIdle());
    // Never an empty bubble without a word.
    EXPECT_EQ(fixture.conversation->messageList().last().content, QStringLiteral("*Stopped before the answer began.*"));
    // An empty record shows that the engine was not asked at all, which the message text alone
    // would not prove.
    EXPECT_TRUE(fixture.runtime->state->generatedMessages.isEmpty());
}
