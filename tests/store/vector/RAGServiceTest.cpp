// Retrieval-augmented prompting over a real vector store: the switch and its setting, query
// classification, retrieval with relative dates and personal facts, the two framings, the
// message-list forms, chat-turn indexing and the behaviour on store errors.
#include "VectorStoreFixture.h"

#include "models/UserPreferences.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "store/ModelContainer.h"
#include "store/RAGService.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// A retrieval service over its own vector store and settings, switched on unless a test asks
// otherwise. With false the setting is left absent rather than written as false.
struct RagFixture {
    explicit RagFixture(bool enabled = true)
    {
        // Written before the service is made, because the service reads the setting in its
        // constructor.
        if (enabled)
            store.defaults.setValue(QStringLiteral("ragEnabled"), true);
        rag = std::make_unique<RAGService>(*store.service, store.defaults, preferences);
    }

    // The order of the members matters: the preferences are built from the store's settings and
    // the service refers to both, so the store comes first and is destroyed last.
    test::VectorStore store;
    UserPreferences preferences{store.defaults};
    std::unique_ptr<RAGService> rag;
};

// The text put before and after the retrieved pieces when they hold no book content. Tests compare
// it character for character, so a change of wording in the service has to be made here too.
const QString memoryOpening = QStringLiteral("\n\nMEMORY - You have memory of past conversations with this user:\n\n---\n");
const QString memoryClosing = QStringLiteral(
    "\n---\n\nUse this memory for questions about the user's preferences or things they've told you before. Do NOT confuse "
    "this with the current conversation.");

}  // namespace

TEST(RAGServiceSwitch, OffWhenTheSettingIsAbsentAndThePromptStaysByteForByte)
{
    test::VectorStore store;
    UserPreferences preferences(store.defaults);
    // This document would match the query below, so an unchanged prompt is due to the switch and
    // not to an empty store.
    store.service->addDocument(QStringLiteral("The thread about the budget"), QStringLiteral("chat"));
    LogCapture log;
    RAGService rag(*store.service, store.defaults, preferences);
    EXPECT_EQ(log.lines(), (QStringList{"🧠 RAG: Initialized, isEnabled = false"}));
    // The trailing line break and spaces would reveal a prompt that was trimmed or rebuilt.
    const QString prompt = QStringLiteral("You are helpful.\n  ");
    EXPECT_EQ(rag.augmentSystemPrompt(QStringLiteral("What about the thread?"), prompt), prompt);
    // Still the single line from the constructor: with the switch off, no search is even begun.
    EXPECT_EQ(log.lines().size(), 1);

    QSignalSpy changed(&rag, &RAGService::isEnabledChanged);
    // The switch is off already, so this call and the second true below change nothing and send no
    // signal. Each of the three calls still writes its log line.
    rag.setIsEnabled(false);
    rag.setIsEnabled(true);
    rag.setIsEnabled(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.defaults.optionalBool(QStringLiteral("ragEnabled")), std::optional<bool>(true));
    EXPECT_EQ(log.lines().mid(1), (QStringList{"🧠 RAG: isEnabled set to false", "🧠 RAG: isEnabled set to true",
                                               "🧠 RAG: isEnabled set to true"}));
    // A second service over the same settings starts switched on, which shows that the setter
    // stored the value.
    RAGService reread(*store.service, store.defaults, preferences);
    EXPECT_TRUE(reread.isEnabled());
}

TEST(RAGServiceClassification, QuestionsMemoryAndBookWords)
{
    RagFixture fixture;
    struct Case {
        const char* query;
        bool retrieves;
        bool logsBookLine;
    };
    // A question word counts as a whole first word: "is" and "Is the budget final" retrieve, while
    // "island trip plans" and "whatever works" do not. A question mark is enough by itself, and
    // leading spaces are ignored. Book words match inside longer words too: "thread" and "already"
    // both contain "read", so they retrieve and log the book line.
    const Case cases[] = {
        {"  \n\t ", false, false},
        {"Is the budget final", true, false},
        {"island trip plans", false, false},
        {"is", true, false},
        {"Budget final?", true, false},
        {"  tell me about the launch", true, false},
        {"please remember the door code", true, false},
        {"summarise the thread", true, true},
        {"already done", true, true},
        {"schedule lunch", false, false},
        {"whatever works", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // A new capture for each row, so a book line logged by an earlier row cannot satisfy this
        // one.
        LogCapture log;
        EXPECT_EQ(fixture.rag->shouldRetrieve(QString::fromUtf8(c.query)), c.retrieves);
        EXPECT_EQ(log.contains(QStringLiteral("🧠 RAG: Book-related query detected, enabling memory search")), c.logsBookLine);
    }
    EXPECT_TRUE(fixture.rag->isPersonalQuery(QStringLiteral("What's My favorite colour")));
    EXPECT_FALSE(fixture.rag->isPersonalQuery(QStringLiteral("What is the plan")));
}

TEST(RAGServicePrompt, MemoryFramingWithRelativeDates)
{
    RagFixture fixture;
    const QDateTime now(QDate(2026, 4, 1), QTime(9, 0), QTimeZone::utc());
    // The document is stored with the clock two days back and searched with it at now, which makes
    // the "(2 days ago)" in the expected context.
    Dates::setNowForTesting(now.addDays(-2));
    fixture.store.service->addDocument(QStringLiteral("[User] I prefer morning meetings on Tuesdays"), QStringLiteral("chat"));
    Dates::setNowForTesting(now);
    LogCapture log;
    const QString prompt =
        fixture.rag->augmentSystemPrompt(QStringLiteral("When do I prefer meetings?"), QStringLiteral("System."));
    const QString context = QStringLiteral("(2 days ago) [User] I prefer morning meetings on Tuesdays");
    EXPECT_EQ(prompt, QStringLiteral("System.") + memoryOpening + context + memoryClosing);
    // The context kept for later reading is the bare pieces, without the framing added to the
    // prompt.
    EXPECT_EQ(fixture.rag->lastRetrievedContext(), std::optional(context));
    EXPECT_EQ(log.lines().first(), QStringLiteral("🧠 RAG: Searching for: \"When do I prefer meetings?...\""));
    EXPECT_TRUE(log.contains(QStringLiteral("🧠 RAG: ✅ Found context (") + QString::number(context.size()) + " chars)"));
    EXPECT_EQ(log.lines().last(), QStringLiteral("🧠 RAG: Context has book content: false"));

    log.clear();
    // A question about the running chat is answered without memory. Its one log line shows that it
    // stopped before the search.
    EXPECT_EQ(fixture.rag->augmentSystemPrompt(QStringLiteral("What did I ask you before?"), QStringLiteral("S")), QStringLiteral("S"));
    EXPECT_EQ(log.lines(), (QStringList{"🧠 RAG: Meta-question about current chat - skipping cross-chat RAG"}));

    log.clear();
    EXPECT_EQ(fixture.rag->augmentSystemPrompt(QStringLiteral("Who won the volcano trivia?"), QStringLiteral("S")), QStringLiteral("S"));
    EXPECT_TRUE(log.contains(QStringLiteral("🧠 RAG: ❌ No matching memories")));
    // The context found by the first query must not linger after a query that found nothing.
    EXPECT_FALSE(fixture.rag->lastRetrievedContext().has_value());
    Dates::setNowForTesting(std::nullopt);
}

TEST(RAGServiceRetrieval, FiveHitsAtMostAndNothingBelowTheMinimumScore)
{
    RagFixture fixture;
    EXPECT_EQ(fixture.rag->maxContextDocuments(), 5);
    EXPECT_TRUE(fixture.rag->contextInSystemPrompt());
    // Seven matching notes against a limit of five, so the limit has something to cut.
    for (int i = 0; i < 7; ++i)
        fixture.store.service->addDocument(QStringLiteral("Sprint review note %1 about the sprint goals").arg(i), QStringLiteral("chat"));
    fixture.store.service->addDocument(QStringLiteral("Grandmother's apple pie recipe"), QStringLiteral("chat"));
    const auto context = fixture.rag->retrieveContext(QStringLiteral("sprint goals"));
    ASSERT_TRUE(context.has_value());
    // Pieces are separated by a blank line, and no stored text here contains one, so the parts are
    // the hits.
    const QStringList entries = context->split(QStringLiteral("\n\n"));
    EXPECT_EQ(entries.size(), 5);
    // The real clock runs in this test: a note of age zero reads "in 0 seconds", and one stored a
    // moment earlier reads as some time "ago".
    for (const QString& entry : entries)
        EXPECT_TRUE(entry.startsWith(QStringLiteral("(in 0 seconds) Sprint review note")) || entry.contains(QStringLiteral("ago) Sprint")))
            << entry.toStdString();
    // With room for 20 and eight documents stored, the limit cuts nothing, so the recipe can be
    // kept out by its score alone.
    fixture.rag->setMaxContextDocuments(20);
    EXPECT_FALSE(fixture.rag->retrieveContext(QStringLiteral("sprint goals"))->contains(QStringLiteral("apple pie")));
}

TEST(RAGServicePrompt, LibraryMarkersAreCaseSensitive)
{
    RagFixture fixture;
    fixture.store.service->addDocument(QStringLiteral("Notes from book: the lighthouse keeper"), QStringLiteral("book:Sea"));
    fixture.store.service->addDocument(QStringLiteral("Book: the harbour pilot"), QStringLiteral("chat"));
    // The piece found contains "book:" in lower case, which selects the library framing instead of
    // the memory one.
    const QString library = fixture.rag->augmentSystemPrompt(QStringLiteral("who is the lighthouse keeper?"), QStringLiteral("S"));
    EXPECT_TRUE(library.startsWith(QStringLiteral(
        "S\n\nLIBRARY CONTENT - The user has books in their library. Here is relevant content from their books:\n\n---\n")));
    EXPECT_TRUE(library.endsWith(QStringLiteral(
        "\n---\n\nUse this content to answer questions about the user's books, characters, plots, or any book-related queries.")));

    // Takes away the one text with "book:" in lower case. The text that is left begins with
    // "Book:", and the capital letter keeps it in the memory framing.
    fixture.store.service->deleteCategory(QStringLiteral("book:Sea"));
    const QString memory = fixture.rag->augmentSystemPrompt(QStringLiteral("who is the harbour pilot?"), QStringLiteral("S"));
    EXPECT_TRUE(memory.startsWith(QStringLiteral("S") + memoryOpening));
    EXPECT_TRUE(memory.contains(QStringLiteral("Book: the harbour pilot")));
}

TEST(RAGServiceRetrieval, PersonalQueriesPreferFactHits)
{
    RagFixture fixture;
    fixture.store.service->addDocument(QStringLiteral("My name came up in the meeting about names"), QStringLiteral("chat"));
    fixture.store.service->addDocument(QStringLiteral("[FACT] The user's name is Dana"), QStringLiteral("facts"));
    LogCapture log;
    // Both documents mention a name, but once a personal query has a hit marked [FACT], the hits
    // without the mark are dropped.
    EXPECT_EQ(fixture.rag->retrieveContext(QStringLiteral("What is my name?")).value_or(QString()).contains(QStringLiteral("meeting")), false);
    EXPECT_TRUE(fixture.rag->lastRetrievedContext()->endsWith(QStringLiteral("[FACT] The user's name is Dana")));

    fixture.store.service->deleteCategory(QStringLiteral("facts"));
    // With no fact left, the same query falls back to the ordinary hits instead of giving nothing.
    const auto all = fixture.rag->retrieveContext(QStringLiteral("What is my name?"));
    ASSERT_TRUE(all.has_value());
    EXPECT_TRUE(all->contains(QStringLiteral("My name came up")));
    EXPECT_EQ(fixture.rag->relevanceFloor(), 0.15);
    // The service reads the creativity level from the preferences at each call, so the floor moves
    // without a new service. Factual demands a higher score than the default 0.15, exploratory a
    // lower one.
    fixture.preferences.setCreativityLevel(CreativityLevel::factual);
    EXPECT_EQ(fixture.rag->relevanceFloor(), 0.3);
    fixture.preferences.setCreativityLevel(CreativityLevel::exploratory);
    EXPECT_EQ(fixture.rag->relevanceFloor(), 0.1);
}

TEST(RAGServiceRetrieval, StoreErrorGivesNoContextAndTheUnchangedPrompt)
{
    RagFixture fixture;
    fixture.rag->retrieveContext(QStringLiteral("anything here?"));
    {
        // A second connection drops the table behind the store's back. The inner scope closes it
        // before the service under test starts to read.
        SqliteDatabase raw(fixture.store.controller.container().path());
        raw.execute(QStringLiteral("DROP TABLE ") + ModelContainer::tableName(VectorDocument::schema()));
    }
    // A fresh service has no index yet, so it must read the (now broken) store.
    VectorDBService broken(std::make_shared<SentenceEmbedder>());
    RAGService rag(broken, fixture.store.defaults, fixture.preferences);
    LogCapture log;
    // The error ends inside the service: the caller gets its own prompt back, and the failure
    // shows in the log alone.
    EXPECT_EQ(rag.augmentSystemPrompt(QStringLiteral("What is the budget?"), QStringLiteral("S")), QStringLiteral("S"));
    const QStringList lines = log.lines();
    // Only the start of the line is compared, as the rest is the error's own text.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& line) { return line.startsWith(QStringLiteral("⚠️ RAG Error: ")); }));
    EXPECT_FALSE(rag.lastRetrievedContext().has_value());
    // The history search and the category list also turn the error into an empty list, so a caller
    // cannot tell it from an empty store except by the log.
    EXPECT_TRUE(rag.searchChatHistory(QStringLiteral("budget")).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ RAGService: Failed to search chat history: ")));
    EXPECT_TRUE(rag.allCategories().isEmpty());
}

TEST(RAGServiceMessages, ContextGoesIntoTheSystemMessageOrBeforeTheLastUserMessage)
{
    RagFixture fixture;
    fixture.store.service->addDocument(QStringLiteral("The office wifi password rotates every month"), QStringLiteral("user_notes"));
    using Message = RAGService::Message;
    const Message question{{"role", "user"}, {"content", "How often does the wifi password rotate?"}};
    const Message answer{{"role", "assistant"}, {"content", "Let me check."}};

    const QList<Message> withoutSystem{question, answer};
    // In this mode the context can go only into a system message. The list has none and none is
    // added, so it comes back as it was.
    EXPECT_EQ(fixture.rag->augmentMessages(withoutSystem), withoutSystem);

    const QList<Message> withSystem{{{"role", "system"}, {"content", "Base"}}, question};
    const auto augmented = fixture.rag->augmentMessages(withSystem);
    ASSERT_EQ(augmented.size(), 2);
    EXPECT_TRUE(augmented[0].value("content").startsWith(QStringLiteral("Base") + memoryOpening));

    fixture.rag->setContextInSystemPrompt(false);
    // In the other mode a new system message goes directly before the last user message. Here that
    // is the front of the list, although an assistant message follows the question.
    const auto inserted = fixture.rag->augmentMessages(withoutSystem);
    ASSERT_EQ(inserted.size(), 3);
    EXPECT_EQ(inserted[0].value("role"), QStringLiteral("system"));
    EXPECT_TRUE(inserted[0].value("content").startsWith(QStringLiteral("[Relevant Information]\n")));
    EXPECT_TRUE(inserted[0].value("content").endsWith(QStringLiteral("\n\nUse the above information if it helps answer the user's question.")));
    EXPECT_EQ(inserted[1], question);
    // Without a user message there is no query to search with, so the list is unchanged.
    EXPECT_EQ(fixture.rag->augmentMessages({answer}), QList<Message>{answer});
    fixture.rag->setIsEnabled(false);
    EXPECT_EQ(fixture.rag->augmentMessages(withoutSystem), withoutSystem);
    EXPECT_FALSE(fixture.rag->contextBlock(QStringLiteral("How often does the wifi password rotate?")).has_value());
}

TEST(RAGServiceIndexing, ChatTurnsHelpTextsAndNotes)
{
    RagFixture fixture;
    LogCapture log;
    // Fifteen characters is the longest text that is skipped; "Sixteen chars ok" below has exactly
    // 16 and is stored.
    fixture.rag->indexChatMessage(QStringLiteral("user"), QString(15, u'x'), QStringLiteral("conv-1"));
    EXPECT_EQ(log.lines(), (QStringList{"🧠 RAG: Skipping short message (15 chars)"}));
    fixture.rag->indexChatMessage(QStringLiteral("system"), QStringLiteral("a long enough system text"), QStringLiteral("conv-1"));
    fixture.rag->indexChatMessage(QStringLiteral("user"), QStringLiteral("Sixteen chars ok"), QStringLiteral("conv-1"));
    fixture.rag->indexChatMessage(QStringLiteral("assistant"), QStringLiteral("The sixteen chars reply"), QStringLiteral("conv-2"));
    EXPECT_EQ(log.lines().last(), QStringLiteral("🧠 RAG: Indexed assistant message: \"The sixteen chars reply...\""));
    const auto stored = fixture.store.stored();
    // Two of the four calls stored something: the short message and the one with the system role
    // left no record.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0]->text(), QStringLiteral("[User] Sixteen chars ok"));
    EXPECT_EQ(stored[0]->category(), QStringLiteral("chat"));
    // The conversation is kept in the metadata and not in the category, which is "chat" for every
    // turn.
    EXPECT_EQ(fixture.store.service->metadataOfDocument(stored[0]->id()),
              std::optional(VectorDBService::Metadata{{"sessionId", "conv-1"}, {"role", "user"}}));

    // Both turns match the words, so the conversation id is what narrows the result to one;
    // without it both are found.
    const auto conversation = fixture.rag->searchChatHistory(QStringLiteral("sixteen chars"), QStringLiteral("conv-2"));
    ASSERT_EQ(conversation.size(), 1);
    EXPECT_EQ(conversation[0].text, QStringLiteral("[Assistant] The sixteen chars reply"));
    EXPECT_EQ(fixture.rag->searchChatHistory(QStringLiteral("sixteen chars")).size(), 2);

    fixture.rag->indexAppHelp({"Press Command-N for a new meeting", "Open settings from the menu"});
    // Indexing help again replaces the earlier help texts. The log counts the three texts given,
    // while two are stored, as "!!" leaves no document.
    fixture.rag->indexAppHelp({"Press Command-T for a new chat", "!!", "Use the tray icon"});
    EXPECT_EQ(log.lines().last(), QStringLiteral("📊 RAGService: Indexed 3 app help documents"));
    EXPECT_EQ(fixture.store.service->countInCategory(QStringLiteral("app_help")), 2);
    const QUuid note = fixture.rag->addUserNote(QStringLiteral("Call the bank on Monday"));
    EXPECT_EQ(fixture.store.service->fetchDocument(note)->category, QStringLiteral("user_notes"));
    // The categories come sorted by name; in order of first use "chat" would stand before
    // "app_help".
    EXPECT_EQ(fixture.rag->allCategories(), (QStringList{"app_help", "chat", "user_notes"}));
    EXPECT_EQ(fixture.rag->documentCount(), fixture.store.service->documentCount());
}
