// The background action-item scan: candidates, the attempted list, progress text and failures.
// The focused analysis is a test double that adds one item (or fails) per meeting.

#include "AnalysisTestSupport.h"

#include "analysis/ActionItemsBackgroundService.h"
#include "store/BackgroundRead.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace tanvo;
using namespace tanvo::test;

namespace {

struct Analyzer {
    QStringList seenTitles;
    QStringList statusTexts;
    QSet<QString> failing;  // titles whose analysis throws
    QSet<QString> empty;    // titles whose analysis finds nothing
    // Runs as each meeting is analysed.
    std::function<void(const Meeting&, DataContext&)> during;
    ActionItemsBackgroundService* service = nullptr;

    ActionItemsBackgroundService::ActionItemsAnalyzer function()
    {
        return [this](std::shared_ptr<Meeting> meeting, DataContext* context) -> QCoro::Task<void> {
            seenTitles.append(meeting->title());
            if (during)
                during(*meeting, *context);
            statusTexts.append(service->statusText());
            if (failing.contains(meeting->title()))
                throw DomainError(QStringLiteral("FocusedAnalysis"), 1, QStringLiteral("model unavailable"));
            if (!empty.contains(meeting->title()))
                meeting->setActionItems({ActionItem::make(QStringLiteral("Found item"))});
            co_return;
        };
    }
};

class BackgroundTest : public ::testing::Test {
protected:
    ModelFixture fixture;
    Analyzer analyzer;
    std::unique_ptr<ActionItemsBackgroundService> service;

    void SetUp() override
    {
        service = std::make_unique<ActionItemsBackgroundService>(*fixture.mlx, *fixture.defaults, analyzer.function());
        analyzer.service = service.get();
        service->setModelContext(&fixture.context());
    }

    void scan(bool force) { QCoro::waitFor(service->scanMeetings(force)); }
};

TEST_F(BackgroundTest, CandidatesProgressAndTheAttemptedList)
{
    fixture.insertMeeting(QStringLiteral("one"), QStringLiteral("t"));
    fixture.insertMeeting(QStringLiteral("blank"), QStringLiteral("  \n"));
    auto live = fixture.insertMeeting(QStringLiteral("live only"), QString());
    live->setLiveTranscript(QStringLiteral("live words"));
    auto damaged = fixture.insertMeeting(QStringLiteral("damaged"), QStringLiteral("t"));
    damaged->setActionItemsJSON(QStringLiteral("[{broken"));
    auto hasItem = fixture.insertMeeting(QStringLiteral("has item"), QStringLiteral("t"));
    hasItem->setActionItems({ActionItem::make(QStringLiteral("x"))});
    fixture.insertMeeting(QStringLiteral("nothing found"), QStringLiteral("t"));
    fixture.insertMeeting(QStringLiteral("fails"), QStringLiteral("t"));
    fixture.context().save();
    analyzer.empty = {QStringLiteral("nothing found")};
    analyzer.failing = {QStringLiteral("fails")};

    QSignalSpy scanning(service.get(), &ActionItemsBackgroundService::isScanningChanged);
    scan(false);
    QStringList seen = analyzer.seenTitles;
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("damaged"), QStringLiteral("fails"), QStringLiteral("nothing found"), QStringLiteral("one")}));
    EXPECT_EQ(analyzer.statusTexts.first(), QStringLiteral("Extracting action items… (1 of 4)"));
    EXPECT_EQ(analyzer.statusTexts.last(), QStringLiteral("Extracting action items… (4 of 4)"));
    // The damaged list is never overwritten by the record (its items stay for repair), so only
    // "one" gained an item; "damaged" counts as attempted all the same.
    EXPECT_EQ(service->lastRunExtractedCount(), 1);
    EXPECT_FALSE(service->isScanning());
    EXPECT_TRUE(service->statusText().isEmpty());
    EXPECT_EQ(scanning.count(), 2);
    EXPECT_EQ(fixture.defaults->stringListValue(ActionItemsBackgroundService::attemptedKey).size(), 3);

    // Ordinary scan: only the failed meeting is tried again.
    analyzer.seenTitles.clear();
    scan(false);
    EXPECT_EQ(analyzer.seenTitles, QStringList{QStringLiteral("fails")});
    EXPECT_EQ(service->lastRunExtractedCount(), 0);

    // Forced scan: the meeting where nothing was found is analysed again; the list is replaced.
    analyzer.seenTitles.clear();
    analyzer.failing.clear();
    scan(true);
    seen = analyzer.seenTitles;
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("damaged"), QStringLiteral("fails"), QStringLiteral("nothing found")}));
    EXPECT_EQ(fixture.defaults->stringListValue(ActionItemsBackgroundService::attemptedKey).size(), 3);
}

// Over a large saved store the candidates come from a few fields of each meeting, read on a
// worker: the same meetings in storage order, each record read as its turn comes, so a candidate
// deleted while an earlier one is analysed is left alone.
TEST_F(BackgroundTest, ALargeStoreGivesItsCandidatesInOrderAndNoneDeletedMeanwhile)
{
    QStringList expected;
    for (int i = 0; i < 1200; ++i) {
        const QString title = QStringLiteral("m%1").arg(i);
        const bool candidate = i % 150 == 0;
        auto meeting = fixture.insertMeeting(title, i % 150 == 1 ? QStringLiteral(" \n") : QStringLiteral("words"));
        if (!candidate && i % 150 != 1)
            meeting->setActionItems({ActionItem::make(QStringLiteral("x"))});
        if (candidate && i != 300)
            expected.append(title);
    }
    fixture.context().save();
    ASSERT_TRUE(BackgroundRead::isWorthwhile(fixture.context(), Meeting::schema()));
    analyzer.during = [](const Meeting& meeting, DataContext& context) {
        if (meeting.title() != QStringLiteral("m150"))
            return;
        context.remove(context.fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("title"), QStringLiteral("m300"))).value(0));
        context.save();
    };
    scan(false);
    EXPECT_EQ(analyzer.seenTitles, expected);
    EXPECT_EQ(service->lastRunExtractedCount(), expected.size());
}

// A few meetings can still hold megabytes of action items (one analysis that listed a whole
// backlog): once the store file is that large the candidates are read on a worker as well, with
// the same answer as the context's own read.
TEST_F(BackgroundTest, AFewMeetingsWithAWholeBacklogAreReadOnAWorker)
{
    auto backlog = fixture.insertMeeting(QStringLiteral("backlog"), QStringLiteral("words"));
    fixture.insertMeeting(QStringLiteral("candidate"), QStringLiteral("words"));
    fixture.context().save();
    EXPECT_FALSE(BackgroundRead::isWorthwhileForLongFields(fixture.context(), Meeting::schema()));
    QList<ActionItem> items;
    for (int i = 0; i < 40'000; ++i)
        items.append(ActionItem::make(QStringLiteral("Follow up on backlog ticket %1 with the vendor").arg(i)));
    backlog->setActionItems(items);
    EXPECT_FALSE(BackgroundRead::isWorthwhileForLongFields(fixture.context(), Meeting::schema())) << "unsaved changes";
    fixture.context().save();
    EXPECT_FALSE(BackgroundRead::isWorthwhile(fixture.context(), Meeting::schema()));
    ASSERT_TRUE(BackgroundRead::isWorthwhileForLongFields(fixture.context(), Meeting::schema()));
    scan(false);
    EXPECT_EQ(analyzer.seenTitles, QStringList{QStringLiteral("candidate")});
}

TEST_F(BackgroundTest, NoContextOrAScanRunningChangesNothing)
{
    fixture.insertMeeting(QStringLiteral("one"), QStringLiteral("t"));
    fixture.insertMeeting(QStringLiteral("two"), QStringLiteral("t"));
    auto first = service->scanMeetings(false);
    auto second = service->scanMeetings(false);  // returns at once: the first is scanning
    QCoro::waitFor(std::move(second));
    EXPECT_TRUE(service->isScanning());
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(analyzer.seenTitles.size(), 2);

    service->setModelContext(nullptr);
    analyzer.seenTitles.clear();
    scan(true);
    EXPECT_TRUE(analyzer.seenTitles.isEmpty());
}

TEST(BackgroundWithoutModelTest, NoModelSetsTheStatusLine)
{
    ModelFixture fixture(false);
    int calls = 0;
    ActionItemsBackgroundService service(*fixture.mlx, *fixture.defaults,
                                         [&](std::shared_ptr<Meeting>, DataContext*) -> QCoro::Task<void> {
                                             ++calls;
                                             co_return;
                                         });
    service.setModelContext(&fixture.context());
    fixture.insertMeeting(QStringLiteral("one"), QStringLiteral("t"));
    QCoro::waitFor(service.scanMeetings(false));
    EXPECT_EQ(service.statusText(), ActionItemsBackgroundService::noModelText);
    EXPECT_FALSE(service.isScanning());
    EXPECT_EQ(calls, 0);
}

}  // namespace
