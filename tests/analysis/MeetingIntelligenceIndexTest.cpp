// Indexing of analysed meetings into the vector store (index text, chunking, re-indexing after a
// changed analysis, partial failures, project and client links) and the chunk search and date
// range queries over them. Each test uses a real SQLite store and the real vector store.

#include "InsightTestSupport.h"

#include "analysis/MeetingService.h"
#include "models/Client.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "store/ModelContainer.h"

#include <QTimeZone>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Stands for a meeting with nothing but a title, so that each test sets just the fields it is
// about. An empty title leaves no text to index at all, which several tests rely on as their blank
// starting point.
std::shared_ptr<Meeting> bareMeeting(const QString& title)
{
    return Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::completed, {}, {}, {});
}

// Makes a text whose length is easy to reckon: single letters joined by single spaces, so count
// words take 2 * count - 1 characters. words(250) is 499 characters long.
QString words(int count, QChar letter = u'a')
{
    QStringList list;
    for (int at = 0; at < count; ++at)
        list.append(QString(letter));
    return list.join(u' ');
}

}  // namespace

// Pins the whole text as one string, since the chunks and therefore the search results are cut
// from it: a blank line between sections, the order of the sections and the line break at the end
// all count.
TEST(MeetingIndexText, SectionsAppearOnlyWhenPresentAndInOrder)
{
    auto meeting = bareMeeting(QStringLiteral("Roadmap"));
    meeting->setSummary(QStringLiteral("We planned."));
    KeyTopic withSummary = KeyTopic::make(QStringLiteral("Budget"));
    withSummary.summary = QStringLiteral("Tight");
    KeyTopic emptySummary = KeyTopic::make(QStringLiteral("Hiring"));
    // The summary is set but empty, which differs from never being set: "Hiring" keeps its colon
    // and gives "- Hiring: ", while "Misc", whose summary was never touched, gives "- Misc".
    emptySummary.summary = QString();
    meeting->setKeyTopics({withSummary, emptySummary, KeyTopic::make(QStringLiteral("Misc"))});
    ActionItem done = ActionItem::make(QStringLiteral("Ship it"), QStringLiteral("Ana"));
    done.isCompleted = true;
    // The same distinction for the assignee. "Write notes" has none and gets no suffix, while
    // "Call" has an empty one and ends in "(assigned to )".
    meeting->setActionItems({done, ActionItem::make(QStringLiteral("Write notes")), ActionItem::make(QStringLiteral("Call"), QString())});
    Decision decision;
    decision.id = QUuid::createUuid();
    decision.description = QStringLiteral("Go");
    decision.createdAt = Dates::now();
    meeting->setDecisions({decision});
    meeting->setParticipantsString(QStringLiteral("Ana, Bo"));
    meeting->setTranscript(QStringLiteral("Hello"));

    EXPECT_EQ(MeetingIntelligenceService::buildIndexText(*meeting),
              QStringLiteral("Meeting: Roadmap\n\nSummary: We planned.\n\nTopics discussed:\n- Budget: Tight\n- Hiring: \n- Misc\n\n"
                             "Action items:\n- [DONE] Ship it (assigned to Ana)\n- [PENDING] Write notes\n- [PENDING] Call (assigned to )\n\n"
                             "Decisions made:\n- Go\n\nParticipants: Ana, Bo\n\nTranscript excerpt:\nHello\n"));

    // With no section to show, the text is empty rather than a set of bare headings; indexMeeting
    // then has nothing to embed.
    EXPECT_EQ(MeetingIntelligenceService::buildIndexText(*bareMeeting(QString())), QString());
}

TEST(MeetingIndexText, TranscriptContributesItsFirst2000Characters)
{
    auto meeting = bareMeeting(QString());
    meeting->setTranscript(QString(4998, u'x') + QStringLiteral("é\u0301"));  // 5000 characters, last one combined
    const QString text = MeetingIntelligenceService::buildIndexText(*meeting);
    // The heading and the closing line break come on top of the 2000 characters; the cut applies
    // to the transcript alone.
    EXPECT_EQ(text, QStringLiteral("Transcript excerpt:\n") + QString(2000, u'x') + u'\n');
}

// 250 one-letter words with their 249 spaces make 499 characters, and a 251st would bring the
// chunk to 501, above the maximum of 500. The 1200 words therefore fall into four chunks of 250
// and a last one with the remaining 200.
TEST(MeetingChunking, PacksWordsBelowTheMaximum)
{
    const QStringList chunks = MeetingIntelligenceService::chunkText(words(1200), 500);
    ASSERT_EQ(chunks.size(), 5);
    for (int at = 0; at < 4; ++at) {
        SCOPED_TRACE(at);
        EXPECT_EQ(chunks.at(at), words(250));
        EXPECT_EQ(chunks.at(at).size(), 499);
    }
    EXPECT_EQ(chunks.at(4), words(200));
}

TEST(MeetingChunking, EdgeCases)
{
    struct Case {
        const char* name;
        QString text;
        qsizetype maximum;
        QStringList expected;
    };
    const QString longWord(700, u'w');
    // In the first case a word of 700 characters exceeds the maximum by itself: it is neither
    // split nor joined to its neighbours, so a chunk may be longer than the maximum. In the
    // second, two line breaks become two spaces, as separators are replaced one by one and not
    // collapsed. In the last, each thumb with its skin tone is one character but four UTF-16
    // units: the text counts 4 characters, within the maximum of 5, whereas its 10 units would
    // have forced a split.
    const Case cases[] = {
        {"long word stays whole", QStringLiteral("a ") + longWord + QStringLiteral(" b"), 500, {QStringLiteral("a"), longWord, QStringLiteral("b")}},
        {"every separator becomes one space", QStringLiteral("a\n\nb\tc"), 500, {QStringLiteral("a  b c")}},
        {"blank text gives nothing", QStringLiteral(" \n "), 500, {}},
        {"characters, not code units", QStringLiteral("👍🏽👍🏽 b"), 5, {QStringLiteral("👍🏽👍🏽 b")}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(MeetingIntelligenceService::chunkText(testCase.text, testCase.maximum), testCase.expected);
    }
}

TEST(MeetingIndexing, StoresChunksWithMetadataAndMarksTheMeeting)
{
    InsightFixture fixture;
    LogCapture log;
    auto meeting = bareMeeting(QStringLiteral("Weekly sync"));
    // The 890 milliseconds are there to be dropped: the stored date ends in 05:06:07Z, cut and not
    // rounded up. No start time is set, so the creation time supplies the date.
    meeting->setCreatedAt(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890), QTimeZone::utc()));
    fixture.context().insert(meeting);
    fixture.context().save();

    // runToEnd hands back the failure if there was one, so a false result means that the run ended
    // normally. Tests of failing runs check has_value() instead.
    EXPECT_FALSE(runToEnd(fixture.service->indexMeeting(meeting)));
    const auto documents = fixture.documents(*meeting);
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents.front()->text(), QStringLiteral("Meeting: Weekly sync"));
    const auto metadata = nlohmann::json::parse(documents.front()->metadataJSON().toStdString());
    // The id is written in upper case without braces, the same spelling the search test uses after
    // "meeting:" in a source id. All metadata values are strings, the chunk index included, so
    // reading them as numbers would throw.
    EXPECT_EQ(metadata.at("meetingId").get<std::string>(), meeting->id().toString(QUuid::WithoutBraces).toUpper().toStdString());
    EXPECT_EQ(metadata.at("title").get<std::string>(), "Weekly sync");
    EXPECT_EQ(metadata.at("date").get<std::string>(), "2026-03-04T05:06:07Z");
    EXPECT_EQ(metadata.at("chunkIndex").get<std::string>(), "0");
    EXPECT_TRUE(meeting->isIndexed());
    EXPECT_TRUE(log.contains(QStringLiteral("🔍 MeetingIntelligence: Indexed meeting 'Weekly sync' with 1 chunks")));
}

TEST(MeetingIndexing, EmptyMeetingStoresNothing)
{
    InsightFixture fixture;
    auto meeting = bareMeeting(QString());
    fixture.context().insert(meeting);
    EXPECT_FALSE(runToEnd(fixture.service->indexMeeting(meeting)));
    EXPECT_TRUE(fixture.documents(*meeting).isEmpty());
    // A run without chunks ends without a failure and yet leaves the meeting unmarked, so a
    // missing mark does not by itself mean that indexing failed.
    EXPECT_FALSE(meeting->isIndexed());
    EXPECT_EQ(fixture.embedding->calls, 0);
}

TEST(MeetingIndexing, UnchangedIndexedMeetingIsLeftAloneButChangedOneIsReplaced)
{
    InsightFixture fixture;
    auto meeting = bareMeeting(QStringLiteral("Planning"));
    meeting->setSummary(QStringLiteral("First analysis."));
    fixture.context().insert(meeting);
    ASSERT_FALSE(runToEnd(fixture.service->indexMeeting(meeting)));
    // The document's id tells a chunk that was left alone from one deleted and stored again with
    // the same text, which a comparison of texts could not.
    const QUuid firstDocument = fixture.documents(*meeting).front()->id();
    const int callsAfterFirst = fixture.embedding->calls;

    // The capture starts after the first run, whose own "Indexed meeting" line would otherwise be
    // found by the check below.
    LogCapture log;
    ASSERT_FALSE(runToEnd(fixture.service->indexMeeting(meeting)));
    EXPECT_EQ(fixture.embedding->calls, callsAfterFirst);
    EXPECT_EQ(fixture.documents(*meeting).front()->id(), firstDocument);
    EXPECT_FALSE(log.contains(QStringLiteral("Indexed meeting")));

    // A re-analysis changes the summary: the old chunks go, the new text is searchable.
    meeting->setSummary(QStringLiteral("Second analysis about kangaroos."));
    // The meeting is still marked as indexed here, so the mark alone cannot decide whether to
    // skip: the run has to notice that the text differs from what is stored.
    ASSERT_FALSE(runToEnd(fixture.service->indexMeeting(meeting)));
    const auto documents = fixture.documents(*meeting);
    ASSERT_EQ(documents.size(), 1);
    EXPECT_TRUE(documents.front()->text().contains(QStringLiteral("kangaroos")));
    EXPECT_NE(documents.front()->id(), firstDocument);
}

// A changed meeting's old chunks are removed on the store's writer thread: while another
// connection holds the store's write lock the window keeps turning, and once it is released the
// run ends with the new chunks alone.
TEST(MeetingIndexing, ReplacingTheChunksWaitsForTheStoreWithoutHoldingTheWindow)
{
    InsightFixture fixture;
    auto meeting = bareMeeting(QStringLiteral("Planning"));
    meeting->setSummary(QStringLiteral("First analysis."));
    fixture.context().insert(meeting);
    ASSERT_FALSE(runToEnd(fixture.service->indexMeeting(meeting)));
    ASSERT_EQ(fixture.documents(*meeting).size(), 1);

    meeting->setSummary(QStringLiteral("Second analysis about kangaroos."));
    fixture.context().save();  // no autosave of the edit waits for the lock on this thread
    // A second connection to the same database file plays the other writer. BEGIN IMMEDIATE takes
    // the write lock at once, where a plain BEGIN would wait for the first write and leave the
    // store free until then.
    SqliteDatabase other(fixture.context().container().path());
    other.execute(QStringLiteral("BEGIN IMMEDIATE"));
    // What the window reads when the lock goes: the old chunk, which waits for the store.
    int turns = 0;
    QStringList atRelease;
    QTimer ticker;
    // An interval of zero fires once per pass of the event loop, so turns counts how often the
    // loop came round. The lock is released from this timer: a run that blocked this thread while
    // waiting for the lock would also keep the timer from releasing it.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Passes before and after the 50th return here, so the COMMIT runs exactly once; a second
        // one would find no open transaction.
        if (++turns != 50)
            return;
        // The chunks are read before the COMMIT, while the lock is still held. Read after it, they
        // could already be the new ones.
        for (const auto& document : fixture.documents(*meeting))
            atRelease.append(document->text());
        other.execute(QStringLiteral("COMMIT"));
    });
    ticker.start();
    QCoro::Task<void> run = fixture.service->indexMeeting(meeting);
    ASSERT_TRUE(test::waitUntil([&] { return run.isReady(); }, 20000));
    ticker.stop();
    // The task is finished by now; this takes its outcome, so that a failure is reported and not
    // lost with the task.
    EXPECT_FALSE(runToEnd(std::move(run)));
    // Shows that the run was still waiting when the lock went. A run that ended before the 50th
    // turn would never have needed the store's write lock.
    ASSERT_GE(turns, 50);
    // One document at that moment means that the old chunk was still there and the new one had not
    // been added beside it.
    ASSERT_EQ(atRelease.size(), 1);
    EXPECT_FALSE(atRelease.front().contains(QStringLiteral("kangaroos")));
    const auto documents = fixture.documents(*meeting);
    ASSERT_EQ(documents.size(), 1);
    EXPECT_TRUE(documents.front()->text().contains(QStringLiteral("kangaroos")));
    EXPECT_TRUE(meeting->isIndexed());
}

TEST(MeetingIndexing, FailedChunkLeavesTheMeetingUnindexedAndTheNextRunStartsAgain)
{
    InsightFixture fixture;
    auto meeting = bareMeeting(QStringLiteral("Long"));
    meeting->setTranscript(words(1000, u'q'));  // 2000 characters of excerpt: five chunks in all
    fixture.context().insert(meeting);
    // Guards the counts below. The headings and the 1000 words come to a little over 2030
    // characters, more than four chunks of 500 can hold, so a fifth is needed.
    ASSERT_EQ(MeetingIntelligenceService::chunkText(MeetingIntelligenceService::buildIndexText(*meeting), 500).size(), 5);

    // Calls from the third on fail. Each chunk takes one call, so the first two chunks are
    // embedded and stored before the run ends with a failure.
    fixture.embedding->failFromCall = 3;
    EXPECT_TRUE(runToEnd(fixture.service->indexMeeting(meeting)).has_value());
    EXPECT_EQ(fixture.documents(*meeting).size(), 2);
    EXPECT_FALSE(meeting->isIndexed());

    fixture.embedding->failFromCall = 0;
    EXPECT_FALSE(runToEnd(fixture.service->indexMeeting(meeting)));
    // Five and not seven: the two chunks left by the failed run are replaced and not added to. The
    // missing mark is what lets the next run start over although some chunks exist.
    EXPECT_EQ(fixture.documents(*meeting).size(), 5);
    EXPECT_TRUE(meeting->isIndexed());
}

// A re-analysis cut short (a chunk that cannot be embedded) leaves the earlier chunks where they
// were, so that the meeting is still found by them, with the new ones stored so far; the next
// run leaves exactly the new text's chunks.
TEST(MeetingIndexing, AReindexCutShortKeepsTheEarlierChunksAndTheNextRunLeavesTheNewOnesAlone)
{
    InsightFixture fixture;
    auto meeting = bareMeeting(QStringLiteral("Long"));
    meeting->setTranscript(words(1000, u'q'));  // five chunks
    fixture.context().insert(meeting);
    ASSERT_FALSE(runToEnd(fixture.service->indexMeeting(meeting)));
    // Reads the stored texts anew at each call and sorts them, so that the comparisons do not
    // depend on the order in which the store returns documents. Repeated texts stay in the list,
    // because several chunks of this transcript are the same 250 letters.
    const auto texts = [&] {
        QStringList stored;
        for (const auto& document : fixture.documents(*meeting))
            stored.append(document->text());
        stored.sort();
        return stored;
    };
    const QStringList before = texts();
    ASSERT_EQ(before.size(), 5);

    meeting->setSummary(QStringLiteral("A second analysis about kangaroos."));
    // The expected chunks are worked out from the changed meeting before any run, with the same
    // maximum of 500 that indexing uses, and sorted like texts().
    QStringList after = MeetingIntelligenceService::chunkText(MeetingIntelligenceService::buildIndexText(*meeting), 500);
    after.sort();
    // The call counter keeps growing across runs, so the point of failure is set relative to it.
    // After the five calls of the first run this is call 8: calls 6 and 7 succeed and store two
    // new chunks.
    fixture.embedding->failFromCall = fixture.embedding->calls + 3;
    EXPECT_TRUE(runToEnd(fixture.service->indexMeeting(meeting)).has_value());
    const QStringList cutShort = texts();
    // Five earlier chunks plus two new ones. The size matters beside the loop below, as contains()
    // is satisfied by a single copy and would miss the loss of one of several equal chunks.
    EXPECT_EQ(cutShort.size(), 7);
    for (const QString& text : before)
        EXPECT_TRUE(cutShort.contains(text));

    fixture.embedding->failFromCall = 0;
    EXPECT_FALSE(runToEnd(fixture.service->indexMeeting(meeting)));
    EXPECT_EQ(texts(), after);
    // The vector store's own count must agree with the rows read from the database, or searches
    // would still see chunks that are gone.
    EXPECT_EQ(fixture.vectorDB->documentCount(), after.size());
}

// A meeting re-indexed after a re-analysis, its hundreds of chunks replaced in batches, holds what
// indexing the re-analysed meeting afresh stores (texts and metadata), and its searches and the
// context built for a prompt are what a vector store reading that store afresh gives.
TEST(MeetingIndexing, AReindexedMeetingHoldsAndFindsWhatAFreshIndexOfItDoes)
{
    // Both fixtures build their meeting from the same id and creation time, because these end up
    // in the chunks' metadata; with fresh ones the comparison of text and metadata could never
    // match. The 2000 action items of some 60 characters each fill about 250 chunks.
    const auto backlog = [](const QUuid& id, const QDateTime& createdAt, const QString& summary) {
        auto meeting = Meeting::create(id, QStringLiteral("Harbour backlog"), std::nullopt, std::nullopt, MeetingStatus::completed,
                                       {}, {}, {});
        meeting->setCreatedAt(createdAt);
        meeting->setSummary(summary);
        QList<ActionItem> items;
        for (int i = 0; i < 2000; ++i)
            items.append(ActionItem::make(QStringLiteral("Follow up harbour ticket %1 with the crane vendor").arg(i)));
        meeting->setActionItems(items);
        return meeting;
    };
    const QUuid id = QUuid::createUuid();
    const QDateTime createdAt(QDate(2026, 5, 6), QTime(7, 8, 9), QTimeZone::utc());
    const QString reanalysed = QStringLiteral("The crane contract was signed after a long review.");
    // Joins each chunk's text with its metadata, so that a right text under a wrong index or date
    // also counts as a difference. Document ids are left out, since they differ from one indexing
    // to the next.
    const auto storedDocuments = [](InsightFixture& fixture, const Meeting& meeting) {
        QStringList documents;
        for (const auto& document : fixture.documents(meeting))
            documents.append(document->text() + u'|' + document->metadataJSON());
        documents.sort();
        return documents;
    };

    QStringList expected;
    {
        InsightFixture fresh;
        auto freshMeeting = backlog(id, createdAt, reanalysed);
        fresh.context().insert(freshMeeting);
        ASSERT_FALSE(runToEnd(fresh.service->indexMeeting(freshMeeting)));
        expected = storedDocuments(fresh, *freshMeeting);
    }
    // The old chunks must exceed one delete batch, otherwise the replacement would finish in a
    // single step and the batching would go untested.
    ASSERT_GT(expected.size(), VectorDBService::backgroundDeleteBatchSize);

    InsightFixture fixture;
    // Starts with another summary of a different length, so the re-analysis changes the first
    // chunk and may shift the word boundaries of those after it.
    auto meeting = backlog(id, createdAt, QStringLiteral("The harbour team read out the backlog."));
    fixture.context().insert(meeting);
    ASSERT_FALSE(runToEnd(fixture.service->indexMeeting(meeting)));
    meeting->setSummary(reanalysed);
    ASSERT_FALSE(runToEnd(fixture.service->indexMeeting(meeting)));
    EXPECT_EQ(storedDocuments(fixture, *meeting), expected);
    EXPECT_EQ(fixture.vectorDB->documentCount(), expected.size());

    // A second vector store over the same database and the same embedding has none of the first
    // one's history. Whatever the first keeps in memory and failed to update during the
    // replacement shows up as a difference between the two.
    VectorDBService reread(fixture.embedding, [&]() -> DataContext& { return fixture.context(); });
    MeetingIntelligenceService rereadService(*fixture.mlx, reread);
    // Without a data context the search returns nothing, and the comparison would fail for that
    // reason alone.
    rereadService.setModelContext(&fixture.context());
    // One query takes its words from the new summary, one names a single ticket, and the last
    // quotes the replaced summary, which would bring out an old chunk that is still being
    // searched.
    for (const QString& query : {QStringLiteral("contract signed after a long review"), QStringLiteral("harbour ticket 1234"),
                                 QStringLiteral("read out the backlog")}) {
        SCOPED_TRACE(query.toStdString());
        const auto found = awaitValue(fixture.service->searchMeetingChunks(query, 3));
        const auto afresh = awaitValue(rereadService.searchMeetingChunks(query, 3));
        ASSERT_EQ(found.size(), afresh.size());
        for (qsizetype at = 0; at < found.size(); ++at) {
            // Text and score are compared but not the results' ids, which are new for each search.
            EXPECT_EQ(found[at].text, afresh[at].text);
            EXPECT_DOUBLE_EQ(found[at].score, afresh[at].score);
        }
        // Below the meeting search, the vector store's hits are compared one by one and in order.
        // Their ids can be compared, as both stores read the same rows.
        const auto hits = fixture.vectorDB->hybridSearch(query, 10, meeting->vectorSourceID(), 0.0);
        const auto hitsAfresh = reread.hybridSearch(query, 10, meeting->vectorSourceID(), 0.0);
        ASSERT_EQ(hits.size(), hitsAfresh.size());
        for (qsizetype at = 0; at < hits.size(); ++at)
            EXPECT_EQ(hits[at].id, hitsAfresh[at].id);
        EXPECT_EQ(fixture.vectorDB->contextForQuery(query, 3, meeting->vectorSourceID(), 0.0),
                  reread.contextForQuery(query, 3, meeting->vectorSourceID(), 0.0));
    }
}

// A meeting whose text makes thousands of chunks is embedded on a worker and stored a batch at a
// time: the event loop turns while it runs, and a second run for the same meeting (a re-analysis
// while the first one still indexes) replaces the chunks instead of adding to those of the first.
TEST(MeetingIndexing, ManyChunksLetTheEventLoopTurnAndALaterRunReplacesAnEarlierOne)
{
    InsightFixture fixture;
    auto meeting = bareMeeting(QStringLiteral("Backlog"));
    QList<ActionItem> items;
    for (int i = 0; i < 4000; ++i)
        items.append(ActionItem::make(QStringLiteral("Backlog task %1 about the quarterly roadmap").arg(i)));
    meeting->setActionItems(items);
    fixture.context().insert(meeting);
    // Worked out at each call from the meeting as it is then: the guard below counts the first
    // text, the check at the end the text with the new summary.
    const auto chunkCount = [&] {
        return MeetingIntelligenceService::chunkText(MeetingIntelligenceService::buildIndexText(*meeting),
                                                     MeetingIntelligenceService::indexChunkLength)
            .size();
    };
    // Several batches must follow the first one, or the first run could be over before the queued
    // call is answered.
    ASSERT_GT(chunkCount(), 8 * MeetingIntelligenceService::indexBatchSize);

    // Once its first batch is stored the first run is under way with more batches to embed: a
    // call queued then is answered before the run's next batch resumes it (queued calls are taken
    // in the order they came), provided the run lets the loop turn between its batches. That
    // call starts the second run, so that it always begins while the first one still runs.
    std::optional<QCoro::Task<void>> first;
    std::optional<bool> answeredWhileRunning;
    std::optional<QCoro::Task<test::TaskOutcome>> second;
    // Context of the connection and target of the queued call. Declared after the variables the
    // callbacks capture, it is destroyed before them, which ends the connection while they still
    // exist.
    QObject receiver;
    QObject::connect(fixture.vectorDB.get(), &VectorDBService::documentCountChanged, &receiver, [&] {
        // The signal comes for later batches as well. A value in answeredWhileRunning, even false,
        // means that the call has been queued, so it is queued once; a count of zero means that
        // nothing is stored yet.
        if (answeredWhileRunning || fixture.vectorDB->documentCount() == 0)
            return;
        // Set before the call is queued, so that a further signal arriving before the answer does
        // not queue another.
        answeredWhileRunning = false;
        QMetaObject::invokeMethod(
            &receiver,
            [&] {
                // Reading first is possible here because the queued call runs from the event loop,
                // after emplace has returned. In the signal handler itself first might still be
                // empty.
                answeredWhileRunning = !first->isReady();
                if (!*answeredWhileRunning)
                    return;
                // The summary changes while the first run is under way, so the text that run
                // started from is out of date when the second begins.
                meeting->setSummary(QStringLiteral("A second analysis about kangaroos."));
                second.emplace(test::capturingFailure(fixture.service->indexMeeting(meeting)));
            },
            Qt::QueuedConnection);
    });
    first.emplace(fixture.service->indexMeeting(meeting));
    // Waits for both runs, but does not insist on a second one, so that a run which never let the
    // loop turn fails at the checks below instead of using up the whole minute.
    ASSERT_TRUE(test::waitUntil([&] { return first->isReady() && (!second || second->isReady()); }, 60000));
    EXPECT_TRUE(answeredWhileRunning.value_or(false)) << "the loop answered while the first run was under way";
    ASSERT_TRUE(second.has_value());
    const test::TaskOutcome outcome = QCoro::waitFor(std::move(*second));
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(fixture.documents(*meeting).size(), chunkCount());
    EXPECT_TRUE(meeting->isIndexed());
    // The new summary stands near the start of the text and a word is never split, so exactly one
    // chunk holds it. Two would mean that both runs left their chunks, none that the first run's
    // outlived the second's.
    int withKangaroos = 0;
    for (const auto& document : fixture.documents(*meeting))
        withKangaroos += document->text().contains(QStringLiteral("kangaroos")) ? 1 : 0;
    EXPECT_EQ(withKangaroos, 1);
}

TEST(MeetingIndexing, LinksProjectAndClientEachOnlyWhenMissing)
{
    InsightFixture fixture;
    auto client = Client::create(QStringLiteral("Globex"), QString(), QString(), QString());
    fixture.context().insert(client);
    auto project = Project::make(QUuid::createUuid(), QStringLiteral("Zephyr"), std::nullopt, QString(), QStringLiteral("#112233"),
                                 QStringLiteral("folder.fill"));
    fixture.context().insert(project);
    fixture.context().save();

    LogCapture log;
    // The title names both the project and the client, and nothing else in the meeting does, so
    // both links come from the title.
    auto meeting = bareMeeting(QStringLiteral("Zephyr kickoff with Globex"));
    fixture.context().insert(meeting);
    ASSERT_FALSE(runToEnd(fixture.service->indexMeeting(meeting)));
    EXPECT_EQ(meeting->projectId(), project->id());
    EXPECT_EQ(meeting->clientId(), client->id());
    EXPECT_TRUE(log.contains(QStringLiteral("🔗 MeetingIntelligence: Auto-linked 'Zephyr kickoff with Globex' → project 'Zephyr'")));
    EXPECT_TRUE(log.contains(QStringLiteral("👤 MeetingIntelligence: Auto-attached client 'Globex' (mentioned in meeting)")));

    // A meeting already filed under another project keeps it; its client is still attached.
    const QUuid otherProject = QUuid::createUuid();
    auto filed = bareMeeting(QStringLiteral("Zephyr review with Globex"));
    // Set before indexing. The title still names Zephyr, so an unconditional link would overwrite
    // this id, and the client's link shows that a project already present does not end the linking
    // early.
    filed->setProjectId(otherProject);
    fixture.context().insert(filed);
    ASSERT_FALSE(runToEnd(fixture.service->indexMeeting(filed)));
    EXPECT_EQ(filed->projectId(), otherProject);
    EXPECT_EQ(filed->clientId(), client->id());
}

TEST(MeetingIndexing, WithoutDataContextIndexesButDoesNotLink)
{
    InsightFixture fixture;
    // Takes the context from the meeting service alone; the vector store reaches the database by
    // its own route and can still store the chunks.
    fixture.service->setModelContext(nullptr);
    auto client = Client::create(QStringLiteral("Globex"), QString(), QString(), QString());
    // The client exists and is named in the title, so the missing link below comes from the
    // missing context and not from a lack of a match.
    fixture.context().insert(client);
    auto meeting = bareMeeting(QStringLiteral("Globex call"));
    fixture.context().insert(meeting);
    ASSERT_FALSE(runToEnd(fixture.service->indexMeeting(meeting)));
    EXPECT_TRUE(meeting->isIndexed());
    EXPECT_FALSE(meeting->clientId());
}

TEST(MeetingChunkSearch, BestChunkPerMeetingInScoreOrder)
{
    InsightFixture fixture;
    auto first = bareMeeting(QStringLiteral("A"));
    auto second = bareMeeting(QStringLiteral("B"));
    fixture.context().insert(first);
    fixture.context().insert(second);
    fixture.context().save();
    const QString query = QStringLiteral("quarterly budget review for marketing");
    // The first meeting gets three matching chunks, the best being the query itself, and the
    // second a single weaker one. If the limit of 2 were applied to chunks before they are grouped
    // by meeting, the first meeting could take both places.
    fixture.vectorDB->addDocument(query, first->vectorSourceID());
    fixture.vectorDB->addDocument(QStringLiteral("quarterly budget review for marketing team"), first->vectorSourceID());
    fixture.vectorDB->addDocument(QStringLiteral("quarterly budget review marketing"), first->vectorSourceID());
    fixture.vectorDB->addDocument(QStringLiteral("budget review of the marketing plan"), second->vectorSourceID());
    // This and the two documents after it hold the exact query text, so they rank at the top. They
    // must be dropped before the limit counts, or they would push out the real meetings.
    fixture.vectorDB->addDocument(query, QStringLiteral("note:whatever"));
    fixture.vectorDB->addDocument(query, QStringLiteral("meeting:not-a-uuid"));
    // A meeting deleted after it was indexed.
    fixture.vectorDB->addDocument(query, QStringLiteral("meeting:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());

    const auto results = awaitValue(fixture.service->searchMeetingChunks(query, 2));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results.at(0).meeting->id(), first->id());
    EXPECT_EQ(results.at(0).text, query);
    EXPECT_EQ(results.at(1).meeting->id(), second->id());
    EXPECT_GE(results.at(0).score, results.at(1).score);
    // These documents were added without metadata, so there is no chunk index to report; it stays
    // unset and does not become 0.
    EXPECT_FALSE(results.at(0).chunkIndex);

    const auto again = awaitValue(fixture.service->searchMeetingChunks(query, 2));
    // Ids of results are made per search and cannot be used to recognise the same chunk in a later
    // one.
    EXPECT_NE(again.at(0).id, results.at(0).id);
    EXPECT_TRUE(awaitValue(fixture.service->searchMeetingChunks(query, 0)).isEmpty());
}

TEST(MeetingChunkSearch, WithoutDataContextReturnsNothing)
{
    InsightFixture fixture;
    auto meeting = bareMeeting(QStringLiteral("A"));
    fixture.context().insert(meeting);
    fixture.vectorDB->addDocument(QStringLiteral("budget"), meeting->vectorSourceID());
    fixture.service->setModelContext(nullptr);
    // Taken after the document was added, which may itself embed, so that the check below sees the
    // search alone.
    const int calls = fixture.embedding->calls;
    EXPECT_TRUE(awaitValue(fixture.service->searchMeetingChunks(QStringLiteral("budget"), 3)).isEmpty());
    EXPECT_EQ(fixture.embedding->calls, calls);  // the query was never embedded
}

TEST(MeetingDateRange, EffectiveDateWithinBothEndsEarliestFirst)
{
    InsightFixture fixture;
    const QDateTime from(QDate(2026, 5, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime to(QDate(2026, 5, 31), QTime(0, 0), QTimeZone::utc());
    auto atEnd = bareMeeting(QStringLiteral("at end"));
    // Starts exactly at the upper end, and "at start" exactly at the lower one: both ends belong
    // to the range.
    atEnd->setStartTime(to);
    auto createdInside = bareMeeting(QStringLiteral("created inside"));
    createdInside->setCreatedAt(from.addDays(3));
    auto startOutside = bareMeeting(QStringLiteral("start outside"));
    startOutside->setCreatedAt(from.addDays(4));
    // A start time takes precedence over the creation time. Created on 5 May but starting on 1
    // June, this meeting falls outside, while "created inside" has no start time and is judged by
    // its creation on 4 May.
    startOutside->setStartTime(to.addDays(1));
    auto atStart = bareMeeting(QStringLiteral("at start"));
    atStart->setStartTime(from);
    // Inserted out of date order, with the latest first, so the expected order has to come from
    // sorting and not from insertion.
    for (const auto& meeting : {atEnd, createdInside, startOutside, atStart})
        fixture.context().insert(meeting);
    fixture.context().save();

    QStringList titles;
    for (const auto& meeting : fixture.service->meetings(from, to))
        titles.append(meeting->title());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("at start"), QStringLiteral("created inside"), QStringLiteral("at end")}));

    fixture.service->setModelContext(nullptr);
    EXPECT_TRUE(fixture.service->meetings(from, to).isEmpty());
}

TEST(MeetingIndexing, TheApplicationsMeetingServiceIndexesEachStoredAnalysis)
{
    InsightFixture fixture;
    // The meeting service is given no reference to the indexing service here; it finds it through
    // the shared instance, which therefore has to be installed before the extraction runs.
    MeetingIntelligenceService::installShared(fixture.service.get());
    MeetingService meetings(*fixture.mlx, *fixture.defaults);
    MeetingService::installShared(&meetings);
    meetings.setModelContext(&fixture.context());
    auto meeting = fixture.insertMeeting(QStringLiteral("Launch sync"), QStringLiteral("We ship on Friday."));
    // The model's reply is queued beforehand. Its summary differs from the one the meeting was
    // inserted with, so the indexed text shows whether indexing came after the analysis was
    // stored.
    fixture.script->push(QStringLiteral("TITLE: Launch review\nSUMMARY:\nWe agreed to ship on Friday.\nSENTIMENT:\nproductive"));

    EXPECT_FALSE(runToEnd(meetings.extractMeetingData(meeting)));
    // The extraction may end before the indexing it sets off, so the mark is polled for up to 300
    // * 10 ms, or 3 seconds. Waiting through QCoro keeps the event loop turning, which the
    // indexing needs to go on.
    for (int i = 0; i < 300 && !meeting->isIndexed(); ++i)
        QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(10)));
    EXPECT_TRUE(meeting->isIndexed());
    ASSERT_EQ(fixture.documents(*meeting).size(), 1);
    EXPECT_TRUE(fixture.documents(*meeting).front()->text().contains(QStringLiteral("Summary: We agreed to ship on Friday.")));

    // Both shared pointers refer to objects owned by this test and are cleared while these still
    // exist, so that later tests do not reach destroyed services.
    MeetingService::installShared(nullptr);
    MeetingIntelligenceService::installShared(nullptr);
}
