// The series story: series keys, the snapshot of a meeting's recurring series over a real
// store, the series log and the deterministic story against golden texts (en_US, UTC), the
// stored form, and the service's generation paths through the scripted model.

#include "analysis/reports/MacSeriesNarrativeService.h"
#include "analysis/reports/SeriesNarrativeText.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Json.h"

#include "analysis/AnalysisTestSupport.h"
#include "analysis/reports/ReportTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Expected log for the fixture below. Budget is on three of the four instances. Hiring counts 2,
// because " Hiring " is trimmed to match "Hiring" while the lower-case "hiring" stays a different
// topic. Roadmap occurs once and is left out.
const QString goldenLog = QStringLiteral(
    "Series title: Weekly sync\n"
    "Total instances: 4\n"
    "First instance: Nov 26, 2026\n"
    "Cadence: ~7 days between instances\n"
    "\n"
    "## Topics that recur across the series\n"
    "- Budget — appeared in 3 instances\n"
    "- Hiring — appeared in 2 instances\n"
    "\n"
    "Most recent prior instance: Dec 3, 2026\n"
    "Items resolved since that instance: 1\n"
    "\n"
    "## Open action items on the current instance\n"
    "- Call Ann\n"
    "- Review doc");

// Four instances have three gaps of 7 days, 21 days in all, hence "3 weeks".
const QString goldenStory = QStringLiteral(
    "**Weekly sync** has spent the last 3 weeks circling _Budget_. Other threads that keep coming back: _Hiring_.\n"
    "\n"
    "Since the last instance you've closed 1 item that had been carrying over. Heading into today, 2 threads are "
    "still open — _Call Ann_ and _Review doc_.");

// Stores a weekly series of four meetings, with the third one as the current meeting, plus one
// unrelated meeting. Tests that need a different series add to this store or detach the service
// from it.
class SeriesNarrativeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pins the clock to the day of the current meeting, so no result depends on when the test
        // runs.
        Dates::setNowForTesting(at(QStringLiteral("2026-12-10 12:00")));
        service.setModelContext(&model.context());
        // Each meeting gets the shared group id, which is what ties the four into one series. The
        // pointer is returned so that the current one can be kept and changed later.
        auto add = [&](const QString& start, QStringList topics, QList<std::pair<QString, bool>> items) {
            MeetingSpec spec;
            spec.title = QStringLiteral("Weekly sync");
            spec.recurringGroupId = group;
            spec.start = at(start);
            spec.topics = topics;
            spec.actionItems = items;
            auto meeting = makeMeeting(spec);
            model.context().insert(meeting);
            return meeting;
        };
        // "Book venue" is open here but absent from the next instance. It doesn't add to the
        // resolved count, which compares the current meeting with the most recent prior one.
        add("2026-11-26 10:00", {"Budget", " Hiring "}, {{"Send deck", false}, {"Book venue", false}});
        add("2026-12-03 10:00", {"Budget", "hiring"}, {{"Send deck", false}, {"Draft plan", true}});
        // "Send deck" was open a week earlier and is completed here twice in another letter case;
        // it must count as one resolved item.
        current = add("2026-12-10 10:00", {"Budget", "Hiring"},
                      {{"send deck", true}, {"send deck", true}, {"Call Ann", false}, {"Review doc", false}});
        // Lies after the current meeting: it raises the instance count to 4 but must not become
        // the most recent prior instance.
        add("2026-12-17 10:00", {"Roadmap"}, {});
        // Has no group id, so it must stay out of the series although it lies between two of its
        // instances.
        MeetingSpec other;
        other.title = QStringLiteral("Design review");
        other.start = at("2026-12-09 10:00");
        model.context().insert(makeMeeting(other));
        model.context().save();
    }
    // The pinned time is set through a static call and outlives the fixture, so it is cleared for
    // the tests that follow.
    void TearDown() override { Dates::setNowForTesting(std::nullopt); }

    ModelFixture model;
    // Must stay below model: members are built in order of declaration, and this one takes
    // references into the model fixture. It is also destroyed first.
    MacSeriesNarrativeService service{*model.defaults, *model.mlx};
    QUuid group = QUuid::createUuid();
    std::shared_ptr<Meeting> current;
};

TEST(SeriesNarrativeKeys, FollowRecurringSeriesCalendarEventThenTitle)
{
    const QUuid group = QUuid::createUuid();
    // The first row sets all three sources and the group id wins. A calendar event id is kept as
    // it is, blanks and capitals included. A title is lower-cased, each run of other characters
    // becomes one blank and the ends are trimmed, so " / " shrinks to a single blank and the "é"
    // of "Café" falls away. A title with nothing left becomes "untitled".
    const struct {
        const char* name;
        std::optional<QUuid> group;
        const char* event;
        const char* title;
        QString key;
    } cases[] = {
        {"recurring series", group, "evt", "Sync", QStringLiteral("rg-") + uuidText(group)},
        {"calendar event", std::nullopt, " Evt-1 ", "Sync", QStringLiteral("ce- Evt-1 ")},
        {"punctuation", std::nullopt, "", "Weekly Sync!", QStringLiteral("title-weekly sync")},
        {"slashes and spaces", std::nullopt, "", "  Q3 Planning / Design review ", QStringLiteral("title-q3 planning design review")},
        {"accent", std::nullopt, "", "Café", QStringLiteral("title-caf")},
        {"empty title", std::nullopt, "", "", QStringLiteral("title-untitled")},
        {"no letters", std::nullopt, "", "!!!", QStringLiteral("title-untitled")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        MeetingSpec spec;
        spec.recurringGroupId = row.group;
        spec.calendarEventId = QString::fromUtf8(row.event);
        spec.title = QString::fromUtf8(row.title);
        EXPECT_EQ(series::seriesKey(*makeMeeting(spec)), row.key);
    }
}

TEST_F(SeriesNarrativeTest, SnapshotLogAndStoryMatchGoldenTexts)
{
    const SeriesSnapshot s = service.snapshot(current);
    EXPECT_EQ(s.seriesKey, QStringLiteral("rg-") + uuidText(group));
    EXPECT_EQ(s.currentMeetingId, current->id());
    EXPECT_EQ(s.instanceCount, 4);
    EXPECT_EQ(s.firstInstanceDate, at("2026-11-26 10:00"));
    EXPECT_EQ(s.mostRecentPriorDate, at("2026-12-03 10:00"));
    // The gaps are 7, 7 and 7 days; the later instance on December 17 takes part too.
    EXPECT_EQ(s.cadenceDays, 7);
    EXPECT_EQ(s.recurringTopics, (QList<RecurringTopic>{{"Budget", 3}, {"Hiring", 2}}));
    EXPECT_EQ(s.openItemsOnCurrent, (QStringList{"Call Ann", "Review doc"}));
    EXPECT_EQ(s.resolvedSinceLast, 1);
    // Four entries are joined by three bars, one entry for each instance.
    EXPECT_EQ(s.instanceFingerprint.count(u'|'), 3);
    EXPECT_EQ(series::buildSeriesContext(s), goldenLog);
    EXPECT_EQ(series::deterministicNarrative(s), goldenStory);
    // Spells out the order of the fields. A change to this text makes fingerprints already stored
    // with a story differ from newly computed ones.
    EXPECT_EQ(s.fingerprint(), QStringLiteral("k:rg-") + uuidText(group) +
                                   QStringLiteral("|t:Weekly sync|i:4|c:7|r:1|o:2|rt:Budget:3,Hiring:2|if:") +
                                   s.instanceFingerprint);

    // Without a store context the series holds the meeting alone.
    service.setModelContext(nullptr);
    const SeriesSnapshot alone = service.snapshot(current);
    EXPECT_EQ(alone.instanceCount, 1);
    EXPECT_EQ(alone.firstInstanceDate, at("2026-12-10 10:00"));
    EXPECT_FALSE(alone.mostRecentPriorDate);
    EXPECT_FALSE(alone.cadenceDays);
    // The current meeting has completed items, but with no prior instance there is nothing they
    // could have resolved.
    EXPECT_EQ(alone.resolvedSinceLast, 0);
    // One entry has no bar: the meeting id, a colon and the update time in epoch seconds, written
    // with ".0".
    EXPECT_EQ(alone.instanceFingerprint,
              uuidText(current->id()) + u':' + QString::number(current->updatedAt().toSecsSinceEpoch()) + ".0");
}

TEST(SeriesNarrativeText, FingerprintSpanAndStoryRules)
{
    SeriesSnapshot s;
    s.seriesKey = QStringLiteral("title-standup");
    s.title = QStringLiteral("Standup");
    s.instanceCount = 3;
    s.cadenceDays = 7;
    s.resolvedSinceLast = 1;
    s.openItemsOnCurrent = {"a", "b"};
    s.recurringTopics = {{"Hiring", 3}, {"Budget", 2}};
    s.instanceFingerprint = QStringLiteral("X");
    EXPECT_EQ(s.fingerprint(), QStringLiteral("k:title-standup|t:Standup|i:3|c:7|r:1|o:2|rt:Hiring:3,Budget:2|if:X"));
    // A missing cadence is written as -1, and an empty topic list leaves its label with nothing
    // after it, so the number of fields stays the same.
    s.cadenceDays.reset();
    s.recurringTopics.clear();
    EXPECT_TRUE(s.fingerprint().contains(QStringLiteral("|c:-1|r:1|o:2|rt:|if:X")));

    // The span is (instances - 1) times the cadence, in whole weeks. Six instances at 7 days give
    // 35 days, 5 weeks; three at 13 days give 26 days, cut down to 3 weeks. Three at 3 days give
    // only 6 days, less than a week, so the text falls back to the instance count, as it does for
    // a cadence of zero or none.
    const struct {
        qint64 instances;
        std::optional<qint64> cadence;
        const char* span;
    } spans[] = {{6, 7, "5 weeks"}, {2, 7, "1 week"}, {3, 13, "3 weeks"}, {3, 3, "3 instances"},
                 {3, 0, "3 instances"}, {1, std::nullopt, "1 instance"}, {4, std::nullopt, "4 instances"}};
    for (const auto& row : spans) {
        SCOPED_TRACE(row.span);
        SeriesSnapshot snapshot;
        snapshot.instanceCount = row.instances;
        snapshot.cadenceDays = row.cadence;
        EXPECT_EQ(series::seriesSpanText(snapshot), QString::fromLatin1(row.span));
    }

    // With no cadence, topics or dates, the story uses its plain opening and the log drops those
    // lines. The section on open items stays and shows "(none)".
    SeriesSnapshot bare;
    bare.title = QStringLiteral("Ops");
    bare.instanceCount = 4;
    EXPECT_EQ(series::deterministicNarrative(bare),
              QStringLiteral("**Ops** has run for 4 instances over the past 4 instances."));
    EXPECT_EQ(series::buildSeriesContext(bare),
              QStringLiteral("Series title: Ops\nTotal instances: 4\n\n## Open action items on the current instance\n- (none)"));
    bare.resolvedSinceLast = 3;  // not mentioned without a prior date
    bare.cadenceDays = 1;
    EXPECT_TRUE(series::buildSeriesContext(bare).contains(QStringLiteral("Cadence: ~1 day between instances\n")));
    EXPECT_FALSE(series::buildSeriesContext(bare).contains(QStringLiteral("resolved")));
    // The story names the first two open items and counts the others: 5 - 2 gives "plus 3 more".
    bare.openItemsOnCurrent = {"one", "two", "three", "four", "five"};
    EXPECT_TRUE(series::deterministicNarrative(bare).endsWith(
        QStringLiteral("Since the last instance you've closed 3 items that had been carrying over. Heading into today, "
                       "5 threads are still open — _one_ and _two_ (plus 3 more).")));
    // With nothing resolved and a single open item, the closing paragraph changes to its short
    // form instead of reporting zero closed items.
    bare.openItemsOnCurrent = {"only"};
    bare.resolvedSinceLast = 0;
    EXPECT_TRUE(series::deterministicNarrative(bare).endsWith(QStringLiteral("\n\nToday's still-open thread: _only_.")));
    // Now 11 items are open, but the log lists at most 8. There are no topics here, so each bullet
    // that is counted is an open item.
    for (int n = 0; n < 10; ++n)
        bare.openItemsOnCurrent << QStringLiteral("item %1").arg(n);
    EXPECT_EQ(series::buildSeriesContext(bare).count(QStringLiteral("\n- ")), 8);

    // The first topic leads the story and the next three follow as other threads; "e" and "f" are
    // left out.
    SeriesSnapshot topics;
    topics.title = QStringLiteral("T");
    topics.instanceCount = 2;
    for (const char* title : {"a", "b", "c", "d", "e", "f"})
        topics.recurringTopics.append({QString::fromLatin1(title), 2});
    EXPECT_EQ(series::deterministicNarrative(topics),
              QStringLiteral("**T** has spent the last 2 instances circling _a_. Other threads that keep coming back: "
                             "_b_, _c_, _d_."));
}

TEST(SeriesNarrativeSnapshot, TopicsCadenceAndResolvedItems)
{
    // These meetings have neither a group nor a store; the snapshot is built directly from the
    // list that a case passes in.
    auto meeting = [](const QString& start, QStringList topics, QList<std::pair<QString, bool>> items = {}) {
        MeetingSpec spec;
        spec.title = QStringLiteral("Sync");
        spec.start = at(start);
        spec.topics = topics;
        spec.actionItems = items;
        return makeMeeting(spec);
    };
    // Counts 3, 3, 2, 2, 2, 2: the two threes in text order, then the first three twos.
    const auto a = meeting("2026-12-01 09:00", {"Zed", "alpha", "B", "c", "D", "e"});
    const auto b = meeting("2026-12-08 09:00", {"Zed", "alpha", "B", "c", "D", "e"});
    const auto c = meeting("2026-12-22 09:00", {"Zed", "alpha"}, {{"Send deck", true}});
    // The list runs from newest to oldest, yet the dates are compared in time order.
    SeriesSnapshot s = series::buildSnapshot(*c, {c, b, a});
    // Text order puts capitals before small letters: "Zed" comes before "alpha", and "D" before
    // "c". The list ends at five entries, so "e" is dropped.
    EXPECT_EQ(s.recurringTopics, (QList<RecurringTopic>{{"Zed", 3}, {"alpha", 3}, {"B", 2}, {"D", 2}, {"c", 2}}));
    EXPECT_EQ(s.cadenceDays, 14);  // gaps 7 and 14: the upper middle
    // "Send deck" is completed here but was not an open item on the instance before, so it doesn't
    // count as resolved.
    EXPECT_EQ(s.resolvedSinceLast, 0);

    const auto d = meeting("2026-12-29 09:00", {}, {{"send DECK", true}});
    const auto e = meeting("2026-12-29 20:00", {});
    s = series::buildSnapshot(*d, {e, d, c, b, a});
    EXPECT_EQ(s.cadenceDays, 7);  // gaps 7, 14, 7 and a same-day pair
    EXPECT_EQ(s.instanceCount, 5);

    // "Done before" was already completed here, so its completion on the next meeting resolves
    // nothing. "Send deck" was open and is completed twice below, which counts once.
    const auto previous = meeting("2026-12-01 09:00", {}, {{"Send deck", false}, {"Done before", true}});
    const auto now = meeting("2026-12-01 20:00", {}, {{"send deck", true}, {"SEND DECK", true}, {"Done before", true}});
    s = series::buildSnapshot(*now, {now, previous});
    EXPECT_EQ(s.resolvedSinceLast, 1);
    // The two meetings are 11 hours apart on one day. That gives no gap of a whole day, so there
    // is no cadence rather than a cadence of 0.
    EXPECT_FALSE(s.cadenceDays);

    MeetingSpec untitled;
    untitled.title = QString();
    const auto lonely = makeMeeting(untitled);
    // The list may be empty and need not hold the current meeting. The title still comes from that
    // meeting, with a fallback text, while the count, dates and fingerprint come from the list.
    s = series::buildSnapshot(*lonely, {});
    EXPECT_EQ(s.instanceCount, 0);
    EXPECT_EQ(s.title, QStringLiteral("Untitled meeting"));
    EXPECT_EQ(s.instanceFingerprint, QString());
    EXPECT_FALSE(s.firstInstanceDate);
}

TEST(SeriesNarrativeRecords, StoredFormReadsBackAndIsStrict)
{
    SeriesSnapshot s;
    s.seriesKey = QStringLiteral("title-x");
    s.title = QStringLiteral("X");
    s.currentMeetingId = QUuid::createUuid();
    s.instanceCount = 1;
    s.openItemsOnCurrent = {"b", "a"};
    // The time ends in 456 milliseconds, so the comparison after reading back fails if the stored
    // form keeps whole seconds only.
    const SeriesNarrative narrative{s.seriesKey, QDateTime::fromMSecsSinceEpoch(1797000000456, Qt::UTC),
                                    s.fingerprint(), s, QStringLiteral("story")};
    const auto data = encodeSeriesNarrative(narrative);
    ASSERT_TRUE(data);
    EXPECT_EQ(decodeSeriesNarrative(*data), narrative);
    Json::Value json = *Json::parse(*data);
    // Empty optional values are left out of the stored form, not written as null.
    EXPECT_FALSE(json["snapshot"].contains("cadenceDays"));
    EXPECT_FALSE(json["snapshot"].contains("firstInstanceDate"));
    Json::Value withNull = json;
    // Reading accepts an explicit null as absent as well, and the result equals the original.
    withNull["snapshot"]["cadenceDays"] = nullptr;
    EXPECT_EQ(decodeSeriesNarrative(Json::dumpUtf8(withNull)), narrative);
    Json::Value missing = json;
    // A required field differs from an optional one: without it the whole record is rejected, not
    // filled with a default.
    missing["snapshot"].erase("instanceFingerprint");
    EXPECT_FALSE(decodeSeriesNarrative(Json::dumpUtf8(missing)));
    SeriesSnapshot swapped = s;
    swapped.openItemsOnCurrent = {"a", "b"};
    // Equality depends on the order of the open items, so a reordered list is a different
    // snapshot.
    EXPECT_NE(swapped, s);
}

TEST_F(SeriesNarrativeTest, ModelStoryIsTaggedStoredAndGoesStale)
{
    // The blanks and line breaks around the answer must be gone from the stored story.
    model.script->push(QStringLiteral("\n  This series has circled the budget.  \n"));
    QStringList keys;
    QObject::connect(&service, &ReportStreamingService::streamingMarkdownChanged, [&] {
        // The key is taken during the run, because it is cleared by the time the run ends, as
        // checked below.
        if (service.isGenerating())
            keys << service.streamingSeriesKey().value_or(QString());
    });
    SeriesNarrative narrative;
    // The lambda's captures live in the temporary closure, not in the coroutine frame. That
    // closure lasts to the end of this full expression, so the coroutine has to finish inside
    // runToEnd. An empty result means that no error was raised.
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> { narrative = co_await service.generate(current); }()));
    EXPECT_EQ(narrative.markdown, QStringLiteral("This series has circled the budget."));
    ASSERT_FALSE(keys.isEmpty());
    EXPECT_EQ(keys.first(), QStringLiteral("rg-") + uuidText(group));
    // Read as a property, the missing key shows up as an empty string.
    EXPECT_EQ(service.property("streamingSeriesKey").toString(), QString());
    const auto calls = model.script->calls();
    ASSERT_EQ(calls.size(), 1);
    // The first message holds the instructions and the second holds the series log, which is the
    // only meeting data sent.
    EXPECT_EQ(calls[0][0].content, series::seriesNarrativeSystemPrompt);
    EXPECT_EQ(calls[0][1].content, goldenLog);
    EXPECT_TRUE(series::seriesNarrativeSystemPrompt.startsWith(QStringLiteral("You are Tanvo's series chronicler.")));
    // The three blanks are part of the expected prompt, so tidying the spacing there breaks this
    // check.
    EXPECT_TRUE(series::seriesNarrativeSystemPrompt.contains(QStringLiteral("theme of   the series")));
    EXPECT_TRUE(series::seriesNarrativeSystemPrompt.endsWith(QStringLiteral("never pad to fill space.")));

    EXPECT_EQ(service.cachedNarrative(current), narrative);
    EXPECT_TRUE(model.defaults->contains(QStringLiteral("macSeriesNarrative.v1.rg-") + uuidText(group)));
    auto items = current->actionItems();
    // Index 2 is "Call Ann", after the two completed copies of "send deck". Completing it takes
    // the open count from 2 to 1, which changes the "o:2" part of the fingerprint, and the cached
    // story is no longer returned.
    items[2].isCompleted = true;
    current->setActionItems(items);
    EXPECT_FALSE(service.cachedNarrative(current));
}

TEST_F(SeriesNarrativeTest, FixedStoriesWithoutSeriesModelOrVisibleAnswer)
{
    // No group, no calendar event and a title of its own make this a series of one instance.
    MeetingSpec single;
    single.title = QStringLiteral("One-off chat");
    single.start = at("2026-12-10 09:00");
    auto lonely = makeMeeting(single);
    model.context().insert(lonely);
    model.context().save();
    QSignalSpy generating(&service, &ReportStreamingService::isGeneratingChanged);
    SeriesNarrative narrative;
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> { narrative = co_await service.generate(lonely); }()));
    EXPECT_EQ(narrative.markdown, QStringLiteral("_This is the first instance — no thread yet._"));
    // The fixed text for a first instance is returned without entering the generating state or
    // calling the model.
    EXPECT_EQ(generating.count(), 0);
    EXPECT_TRUE(model.script->calls().isEmpty());

    // The reasoning tag never closes, so no visible answer is left and the deterministic story
    // takes its place.
    model.script->push(QStringLiteral("<think>unclosed reasoning only"));
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> { narrative = co_await service.generate(current); }()));
    EXPECT_EQ(narrative.markdown, goldenStory);

    // This fixture offers no model. The service still reads the meetings from the first fixture's
    // store, so the expected story is the same one.
    ModelFixture bare(false);
    MacSeriesNarrativeService offline(*bare.defaults, *bare.mlx);
    offline.setModelContext(&model.context());
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> { narrative = co_await offline.generate(current); }()));
    EXPECT_EQ(narrative.markdown, goldenStory);
    // A deterministic story is cached just like one written by the model.
    EXPECT_EQ(offline.cachedNarrative(current), narrative);
}

TEST_F(SeriesNarrativeTest, FailedOrOverlappingGenerationKeepsTheStoredStory)
{
    model.script->push(QStringLiteral("First story"));
    EXPECT_FALSE(runToEnd(service.generate(current)));
    // In the script, the "!error:" prefix makes the model call fail with the rest of the text as
    // its message. The call is made although a story for this unchanged series is already stored,
    // so generate doesn't stop at the cache.
    model.script->push(QStringLiteral("!error:model crashed"));
    const auto failure = runToEnd(service.generate(current));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), QStringLiteral("model crashed"));
    EXPECT_FALSE(service.isGenerating());
    EXPECT_FALSE(service.streamingSeriesKey());
    // The failed run has cleared its state and left the earlier story in place.
    EXPECT_EQ(service.loadNarrative(series::seriesKey(*current))->markdown, QStringLiteral("First story"));

    model.script->push(QStringLiteral("Second story, streamed in pieces"));
    // A QCoro task starts at the call and runs until it first suspends, so this run is already in
    // progress when the next line asks for a second one. The task is kept in a variable so it can
    // be finished later.
    auto running = service.generate(current);
    const auto refused = runToEnd(service.generate(current));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description(), ReportStreamingService::alreadyGeneratingError().description());
    // Being refused doesn't disturb the first run, which still ends normally and replaces the
    // stored story.
    EXPECT_FALSE(runToEnd(std::move(running)));
    EXPECT_EQ(service.loadNarrative(series::seriesKey(*current))->markdown, QStringLiteral("Second story, streamed in pieces"));
}

}  // namespace
