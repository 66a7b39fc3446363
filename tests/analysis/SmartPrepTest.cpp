// Smart preparation: the context gathered from the store (related meetings, match mode,
// participant history, open items, recurring topics), the prompt, the model answer and the
// deterministic brief, and how briefs are cached and reused.

#include "InsightTestSupport.h"

#include "analysis/SmartPrepFingerprint.h"
#include "platform/Dates.h"
#include "store/BackgroundRead.h"
#include "support/FullThreadPool.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Inserts a completed meeting and saves it at once, so the store already holds it when the test
// goes on. The creation time is set explicitly because it dates a meeting that has no start time.
// Setters called later on the returned record are not covered by this save, so tests that need
// them stored save again.
std::shared_ptr<Meeting> storedMeeting(InsightFixture& fixture, const QString& title, const QDateTime& createdAt,
                                       const QString& participants = {})
{
    auto meeting = Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::completed, {}, {}, {});
    meeting->setCreatedAt(createdAt);
    meeting->setParticipantsString(participants);
    fixture.context().insert(meeting);
    fixture.context().save();
    return meeting;
}

// Nine o'clock UTC on the given day of March 2026, so the order of meetings can be read from the
// numbers. The number has to be a real day of that month, because QDate gives an invalid date
// otherwise.
QDateTime day(int number)
{
    return QDateTime(QDate(2026, 3, number), QTime(9, 0), QTimeZone::utc());
}

// Replaces the whole topic list, keeping the order and any repeated titles. The repeats matter: a
// title given twice on one meeting counts as two mentions in the topic rankings below. Nothing is
// saved here.
void setTopics(Meeting& meeting, const QStringList& titles)
{
    QList<KeyTopic> topics;
    for (const QString& title : titles)
        topics.append(KeyTopic::make(title));
    meeting.setKeyTopics(topics);
}

// A valid answer wrapped in chatter and a code fence. Tests that get this brief back therefore
// also prove that the JSON is found inside the surrounding text.
const QString goodAnswer = QStringLiteral("Sure!\n```json\n{\"summary\": \"Pick up the budget.\", \"suggestedAgenda\": [\"Budget\", \"Hiring\"]}\n```");

}  // namespace

TEST(SmartPrep, RefusesWithoutDataContext)
{
    InsightFixture fixture;
    // The fixture comes with a data context, so it has to be taken away to reach the refusal.
    fixture.service->setModelContext(nullptr);
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("x"), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, {}, {});
    // The task's failure comes back as an optional error instead of being thrown into the test, so
    // its domain, code and text can be checked one by one.
    const auto error = runToEnd(fixture.service->generateSmartPrep(meeting, false));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), QStringLiteral("MeetingIntelligence"));
    EXPECT_EQ(error->code(), -1);
    EXPECT_EQ(error->description(), QStringLiteral("Model context not set"));
    EXPECT_FALSE(fixture.service->isProcessing());
}

TEST(SmartPrep, NewMeetingWithNothingToWorkFromGetsTheFixedBriefWithoutAModelCall)
{
    InsightFixture fixture;
    // The meeting lists a participant but has no notes, transcript or user context, and no other
    // meeting is stored. A listed name alone is not enough to ask the model.
    auto meeting = storedMeeting(fixture, QStringLiteral("Intro call"), day(1), QStringLiteral("Ana"));
    const SmartPrepResult result = awaitValue(fixture.service->generateSmartPrep(meeting, false));
    EXPECT_EQ(result.summary, QStringLiteral("This appears to be a new meeting with these participants. No prior history found."));
    EXPECT_TRUE(result.suggestedAgenda.isEmpty());
    EXPECT_EQ(result.matchMode, SmartPrepMatchMode::noContext);
    // An empty call list is the proof that the fixed sentence did not come from the model. It is
    // not cached either, so a meeting that later gains some history is looked at afresh.
    EXPECT_TRUE(fixture.script->calls().isEmpty());
    EXPECT_FALSE(fixture.service->cachedSmartPrep(meeting->id()));
    EXPECT_FALSE(fixture.service->isProcessing());
    EXPECT_EQ(fixture.service->currentTask(), QString());
}

TEST(SmartPrep, ParticipantHistoryCountsOnlyOtherMeetings)
{
    InsightFixture fixture;
    // The lower-case "ana" must match "Ana" on the prepared meeting. "Ana Lima" stands beside it,
    // and the meeting still adds one to the count, not two.
    auto earlier = storedMeeting(fixture, QStringLiteral("Other"), day(2), QStringLiteral("ana, Ana Lima"));
    setTopics(*earlier, {QStringLiteral("Budget"), QStringLiteral("Budget"), QStringLiteral("Hiring")});
    auto older = storedMeeting(fixture, QStringLiteral("Older"), day(1), QStringLiteral("ANA"));
    setTopics(*older, {QStringLiteral("Hiring"), QStringLiteral("Hiring"), QStringLiteral("Travel"), QStringLiteral("Tools")});
    fixture.context().save();
    auto meeting = storedMeeting(fixture, QStringLiteral("Prep"), day(5), QStringLiteral("Ana, Bo, Ana"));
    // The prepared meeting's own topic must not show up among Ana's common topics. It would if the
    // meeting were counted as part of its own history.
    setTopics(*meeting, {QStringLiteral("Own topic")});

    const SmartPrepContext gathered = fixture.service->gatherPrepContext(*meeting);
    ASSERT_EQ(gathered.participantHistory.size(), 3);  // duplicates are not merged
    const ParticipantInsight& ana = gathered.participantHistory.at(0);
    EXPECT_EQ(ana.name, QStringLiteral("Ana"));
    EXPECT_EQ(ana.meetingCount, 2);
    EXPECT_EQ(ana.lastMet, day(2));
    // Mentions are added up over both meetings: Hiring 1 + 2 = 3, Budget 2, Travel 1 and Tools 1.
    // The list stops at three titles, and Travel takes the last place over Tools, which has the
    // same count but was listed after it.
    EXPECT_EQ(ana.commonTopics, (QStringList{QStringLiteral("Hiring"), QStringLiteral("Budget"), QStringLiteral("Travel")}));
    const ParticipantInsight& bo = gathered.participantHistory.at(1);
    EXPECT_EQ(bo.meetingCount, 0);  // only listed on the meeting being prepared
    EXPECT_FALSE(bo.lastMet);
    EXPECT_TRUE(bo.commonTopics.isEmpty());
    // Both entries for Ana carry the same name and numbers, so the id is what tells them apart.
    EXPECT_NE(gathered.participantHistory.at(0).id, gathered.participantHistory.at(2).id);
}

// Only the meetings before the prepared one (by start time, else creation time) are its
// attendees' history: a follow-up already scheduled after it is not met yet, even when it was
// created first.
TEST(SmartPrep, ParticipantHistoryCountsOnlyEarlierMeetings)
{
    InsightFixture fixture;
    auto earlier = storedMeeting(fixture, QStringLiteral("Intro"), day(1), QStringLiteral("Fatima Smith"));
    // The start time places this meeting in the order, day 3 against the prepared meeting's day
    // 10. The last-met date checked below is nevertheless its creation day, day 1.
    earlier->setStartTime(day(3));
    setTopics(*earlier, {QStringLiteral("Pricing")});
    auto later = storedMeeting(fixture, QStringLiteral("Follow-up"), day(2), QStringLiteral("Fatima Smith, Omar Ali"));
    later->setStartTime(day(12));
    setTopics(*later, {QStringLiteral("Contract"), QStringLiteral("Contract")});
    storedMeeting(fixture, QStringLiteral("Notes"), day(11), QStringLiteral("fatima smith"));  // after it, with no start time
    fixture.context().save();
    auto meeting = storedMeeting(fixture, QStringLiteral("Review"), day(4), QStringLiteral("Fatima Smith, Omar Ali"));
    // This start time is the cut-off, not the creation on day 4. Against day 10, the intro on day
    // 3 lies before it, while the follow-up on day 12 and the notes dated day 11 lie after it and
    // drop out.
    meeting->setStartTime(day(10));
    fixture.context().save();

    const SmartPrepContext gathered = fixture.service->gatherPrepContext(*meeting);
    ASSERT_EQ(gathered.participantHistory.size(), 2);
    const ParticipantInsight& fatima = gathered.participantHistory.at(0);
    EXPECT_EQ(fatima.meetingCount, 1);
    EXPECT_EQ(fatima.lastMet, day(1));
    // If the follow-up were counted, "Contract" with its two mentions would come ahead of
    // "Pricing".
    EXPECT_EQ(fatima.commonTopics, QStringList{QStringLiteral("Pricing")});
    const ParticipantInsight& omar = gathered.participantHistory.at(1);
    EXPECT_EQ(omar.meetingCount, 0);  // only on the later meeting
    EXPECT_FALSE(omar.lastMet);
    EXPECT_TRUE(omar.commonTopics.isEmpty());
}

TEST(SmartPrep, RelatedMeetingsMatchModeOpenItemsAndRecurringTopics)
{
    InsightFixture fixture;
    QList<std::shared_ptr<Meeting>> series;
    // Seven meetings share one title, two more than the five that are kept as related. Index 0 is
    // day 1 and index 6 is day 7, so the ones kept are indexes 2 to 6.
    for (int at = 1; at <= 7; ++at) {
        auto earlier = storedMeeting(fixture, QStringLiteral("Weekly Sync"), day(at));
        series.append(earlier);
    }
    // Roadmap is found on three meetings, one of them in lower case, and Hiring twice on this one
    // alone. Both count as recurring, so two mentions are enough even within a single meeting, and
    // case does not split a topic.
    setTopics(*series.at(6), {QStringLiteral("Roadmap"), QStringLiteral("Hiring"), QStringLiteral("Hiring")});
    setTopics(*series.at(5), {QStringLiteral("Roadmap")});
    setTopics(*series.at(4), {QStringLiteral("roadmap")});
    ActionItem done = ActionItem::make(QStringLiteral("Done already"));
    done.isCompleted = true;
    series.at(6)->setActionItems({ActionItem::make(QStringLiteral("Send deck")), done});
    series.at(5)->setActionItems({ActionItem::make(QStringLiteral("Book room"))});
    // This item is open, but its meeting is the oldest of the seven and falls outside the five
    // related ones. It must not appear in the list of open items.
    series.at(0)->setActionItems({ActionItem::make(QStringLiteral("Too old to be related"))});
    fixture.context().save();

    // The case and the doubled space differ from the stored title, so the match works on a
    // normalised title and not on the exact text.
    auto meeting = storedMeeting(fixture, QStringLiteral("weekly  sync"), day(20));
    SmartPrepContext gathered = fixture.service->gatherPrepContext(*meeting);
    ASSERT_EQ(gathered.relatedMeetings.size(), 5);
    // Related meetings come newest first. The open items below follow the same order: the item of
    // day 7 stands before that of day 6.
    EXPECT_EQ(gathered.relatedMeetings.first()->id(), series.at(6)->id());
    // There is no project or client here, so the match rests on the title alone, which gives the
    // topics mode.
    EXPECT_EQ(gathered.matchMode, SmartPrepMatchMode::topics);
    QStringList open;
    for (const ActionItem& item : gathered.openActionItems)
        open.append(item.description);
    EXPECT_EQ(open, (QStringList{QStringLiteral("Send deck"), QStringLiteral("Book room")}));
    EXPECT_EQ(gathered.unresolvedTopics, (QStringList{QStringLiteral("Roadmap"), QStringLiteral("Hiring")}));

    // No other meeting has this client, but the title still finds related ones, and the mode moves
    // from topics to participants. Once the title changes as well, nothing is related and the
    // client id by itself gives no context.
    meeting->setClientId(QUuid::createUuid());
    EXPECT_EQ(fixture.service->gatherPrepContext(*meeting).matchMode, SmartPrepMatchMode::participants);
    meeting->setTitle(QStringLiteral("Something else"));
    EXPECT_EQ(fixture.service->gatherPrepContext(*meeting).matchMode, SmartPrepMatchMode::noContext);
}

// Over a large saved store the context is read on a worker (the call returns before it is in)
// from a few fields of every meeting, and is the one the pass over every record gives: the same
// related meetings in the same order, participant histories, open items and recurring topics.
// With unsaved meeting changes it is read at once from the records, the unsaved values counted.
TEST(SmartPrep, ContextOfALargeStoreIsReadOnAWorkerAndEqualsTheRecordPass)
{
    InsightFixture fixture;
    const QUuid project = QUuid::createUuid();
    const QUuid client = QUuid::createUuid();
    // The count is taken from the service's own threshold, so the store stays large enough for the
    // worker path if that threshold is changed.
    const int count = int(BackgroundRead::minimumRecords) + 150;
    QList<std::shared_ptr<Meeting>> stored;
    for (int i = 0; i < count; ++i) {
        // Every fifth meeting has a start time; the others are dated by their creation, which is
        // spread so that both orders interleave.
        const QDateTime created = day(1).addSecs(3600LL * ((i * 37) % count));
        // Every fortieth title belongs to the series, written with two spaces and capitals. The
        // second case below asks for "weekly sync", so the worker's reading has to normalise
        // titles just as the record pass does.
        const QString title = i % 40 == 0 ? QStringLiteral("Weekly  SYNC") : QStringLiteral("Topic %1").arg(i);
        // Ana is on every third meeting, with her case alternating, and Bo on every eleventh. Cy,
        // who is listed in the first case below, is on none of them, which covers a participant
        // without history.
        QStringList people;
        if (i % 3 == 0)
            people << (i % 2 == 0 ? QStringLiteral("ana") : QStringLiteral("Ana"));
        if (i % 11 == 0)
            people << QStringLiteral("Bo");
        auto meeting = Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::completed, people, {}, {});
        meeting->setCreatedAt(created);
        if (i % 5 == 0)
            meeting->setStartTime(day(2).addSecs(1800LL * i));
        // The project takes the multiples of 97 and the client those of 89. Meeting 0 is in both
        // groups, and since both numbers are prime they do not meet again before 8633.
        if (i % 97 == 0)
            meeting->setProjectId(project);
        if (i % 89 == 0)
            meeting->setClientId(client);
        // The two remainders sometimes agree and sometimes differ. Meeting 12 gets "Theme 0"
        // twice, while meeting 4 gets "Theme 0" and "Theme 4", so repeated and single mentions are
        // both ranked.
        setTopics(*meeting, {QStringLiteral("Theme %1").arg(i % 4), QStringLiteral("Theme %1").arg(i % 6)});
        ActionItem done = ActionItem::make(QStringLiteral("Done %1").arg(i));
        done.isCompleted = true;
        meeting->setActionItems({ActionItem::make(QStringLiteral("Item %1").arg(i)), done});
        fixture.context().insert(meeting);
        stored.append(meeting);
    }
    // One save for the whole store. It has to come before the reads below, because pending meeting
    // changes would send them down the immediate path.
    fixture.context().save();

    // The related field holds the number of related meetings expected. Comparing the two passes
    // with each other would also succeed if both found nothing, so the count is checked on its
    // own.
    struct Case {
        const char* name;
        QString title;
        std::optional<QUuid> project;
        std::optional<QUuid> client;
        QString participants;
        qsizetype related;
    };
    const QList<Case> cases{
        {"filed under a project and a client", QStringLiteral("Planning"), project, client, QStringLiteral("Ana, Bo, Cy"), MeetingIntelligenceService::relatedMeetingLimit},
        {"a recurring title", QStringLiteral("weekly sync"), std::nullopt, std::nullopt, QStringLiteral("ANA"), MeetingIntelligenceService::relatedMeetingLimit},
        {"nothing related, nobody listed", QStringLiteral("Brand new"), std::nullopt, std::nullopt, QString(), 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto meeting = storedMeeting(fixture, test.title, day(28), test.participants);
        meeting->setProjectId(test.project);
        meeting->setClientId(test.client);
        // The project and client were set after the helper had saved. Without this second save the
        // meeting would have unsaved changes, the read would finish at once and the readiness
        // check below would fail.
        fixture.context().save();

        // With the pool held, a read handed to a worker cannot be done before the call returns.
        auto pool = std::make_unique<test::HeldThreadPool>();
        QCoro::Task<SmartPrepContext> reading = fixture.service->readPrepContext(meeting);
        EXPECT_FALSE(reading.isReady()) << "the meetings were read on the main thread";
        // The pool has to be released before the wait that follows, since the read cannot finish
        // while its workers are held.
        pool.reset();
        const SmartPrepContext read = awaitValue(std::move(reading));
        // Computed after the worker's read has finished and with no change in between, so a
        // difference can come only from the way the data was read.
        const SmartPrepContext expected = fixture.service->gatherPrepContext(*meeting);

        QList<QUuid> readIds, expectedIds;
        for (const auto& related : read.relatedMeetings)
            readIds.append(related->id());
        for (const auto& related : expected.relatedMeetings)
            expectedIds.append(related->id());
        EXPECT_EQ(readIds, expectedIds);
        EXPECT_EQ(read.matchMode, expected.matchMode);
        // A fatal check, because the loop below uses one index for both lists.
        ASSERT_EQ(read.participantHistory.size(), expected.participantHistory.size());
        for (qsizetype at = 0; at < read.participantHistory.size(); ++at) {
            const ParticipantInsight& got = read.participantHistory.at(at);
            const ParticipantInsight& want = expected.participantHistory.at(at);
            EXPECT_EQ(got.name, want.name);
            EXPECT_EQ(got.meetingCount, want.meetingCount);
            EXPECT_EQ(got.lastMet, want.lastMet);
            EXPECT_EQ(got.commonTopics, want.commonTopics);
        }
        QStringList readOpen, expectedOpen;
        for (const ActionItem& item : read.openActionItems)
            readOpen.append(item.description);
        for (const ActionItem& item : expected.openActionItems)
            expectedOpen.append(item.description);
        EXPECT_EQ(readOpen, expectedOpen);
        EXPECT_EQ(read.unresolvedTopics, expected.unresolvedTopics);
        EXPECT_EQ(read.hasOwnContext, expected.hasOwnContext);
        // Equal fingerprints mean that the freshness of a cached brief does not depend on which
        // path gathered its context.
        EXPECT_EQ(read.sourceFingerprint, expected.sourceFingerprint);
        EXPECT_EQ(read.relatedMeetings.size(), test.related);
    }

    // An unsaved title makes a meeting related at once.
    auto meeting = storedMeeting(fixture, QStringLiteral("Unsaved series"), day(28));
    // Left unsaved on purpose. The stored title is still "Topic 7", so a read of the saved data
    // would find no related meeting at all.
    stored.at(7)->setTitle(QStringLiteral("unsaved SERIES"));
    QCoro::Task<SmartPrepContext> reading = fixture.service->readPrepContext(meeting);
    // A task that is ready as soon as the call returns did not have to wait for a worker.
    EXPECT_TRUE(reading.isReady());
    const SmartPrepContext read = awaitValue(std::move(reading));
    ASSERT_EQ(read.relatedMeetings.size(), 1);
    EXPECT_EQ(read.relatedMeetings.front()->id(), stored.at(7)->id());
}

TEST(SmartPrep, FallbackSummaryAndAgendaWithoutModel)
{
    // The fixture is built without a model, so the brief has to be put together from the gathered
    // context.
    InsightFixture fixture(false);
    auto first = storedMeeting(fixture, QStringLiteral("Review"), day(1));
    setTopics(*first, {QStringLiteral("Scope"), QStringLiteral("Cost")});
    first->setActionItems({ActionItem::make(QStringLiteral("a")), ActionItem::make(QStringLiteral("b"))});
    auto second = storedMeeting(fixture, QStringLiteral("Review"), day(2));
    setTopics(*second, {QStringLiteral("Scope"), QStringLiteral("Cost")});
    second->setActionItems({ActionItem::make(QStringLiteral("c"))});
    fixture.context().save();
    auto meeting = storedMeeting(fixture, QStringLiteral("Review"), day(3));

    const SmartPrepResult result = awaitValue(fixture.service->generateSmartPrep(meeting, false));
    // The counts are the two earlier reviews and their 2 + 1 open items. Each sentence is written
    // with a space after it, so the trailing space belongs to the expected text.
    EXPECT_EQ(result.summary, QStringLiteral("You have 2 previous meetings with these participants. There are 3 open action items to follow up on. "));
    // The open items come first as one line with their number. After them comes one line for each
    // recurring topic, and both topics recur because they stand on both earlier meetings.
    EXPECT_EQ(result.suggestedAgenda, (QStringList{QStringLiteral("Review open action items (3 pending)"),
                                                   QStringLiteral("Continue discussion: Scope"), QStringLiteral("Continue discussion: Cost")}));
    EXPECT_FALSE(fixture.service->cachedSmartPrep(meeting->id()));

    meeting->setSmartPrepUserContext(QStringLiteral("  They want a discount. \n"));
    meeting->setTranscript(QStringLiteral("We met."));
    // Called directly with no related meetings and no open items, so the sentences with counts are
    // left out and not written with a zero. The user's text is trimmed before it is put in.
    EXPECT_EQ(MeetingIntelligenceService::fallbackPrepSummary(*meeting, {}, {}),
              QStringLiteral("User context: They want a discount. This meeting has a transcript available for review. "));
}

TEST(SmartPrep, ModelBriefIsCachedReusedAndReplacedWhenForcedOrInputsChange)
{
    InsightFixture fixture;
    auto meeting = storedMeeting(fixture, QStringLiteral("Budget"), day(3));
    // No other meeting is stored, so these notes are what gives the model something to work from.
    // Without them the fixed sentence for new meetings would come back.
    meeting->setNotes(QStringLiteral("Bring numbers"));
    ActionItem item = ActionItem::make(QStringLiteral("Own item"));
    meeting->setActionItems({item});
    fixture.script->push(goodAnswer);

    SmartPrepResult result = awaitValue(fixture.service->generateSmartPrep(meeting, false));
    EXPECT_EQ(result.summary, QStringLiteral("Pick up the budget."));
    EXPECT_EQ(result.suggestedAgenda, (QStringList{QStringLiteral("Budget"), QStringLiteral("Hiring")}));
    ASSERT_EQ(fixture.script->calls().size(), 1);
    const auto settings = fixture.script->settings.front();
    EXPECT_EQ(settings.maxTokens, 500);
    const auto cached = fixture.service->cachedSmartPrep(meeting->id());
    ASSERT_TRUE(cached);
    // The cached brief keeps the fingerprint of the meeting it was made from. Later calls compare
    // it with the current one to decide whether the brief can still be used.
    EXPECT_EQ(cached->sourceFingerprint, smartPrepSourceFingerprint(*meeting));

    // Unchanged inputs (an action item change does not count): the cached brief comes back.
    meeting->setActionItems({});
    // No further answer has been queued. The unchanged call count below shows that the brief came
    // from the cache.
    result = awaitValue(fixture.service->generateSmartPrep(meeting, false));
    EXPECT_EQ(result.summary, QStringLiteral("Pick up the budget."));
    EXPECT_EQ(fixture.script->calls().size(), 1);

    // Forced, and after the notes changed: the model is asked again.
    fixture.script->push(QStringLiteral("{\"summary\": \"Forced.\", \"suggestedAgenda\": []}"));
    // An empty agenda is a valid answer, unlike a missing one, so this brief is accepted and
    // replaces the cached one.
    EXPECT_EQ(awaitValue(fixture.service->generateSmartPrep(meeting, true)).summary, QStringLiteral("Forced."));
    // One added space at the end is enough to make the cached brief stale: the notes go into the
    // fingerprint untrimmed.
    meeting->setNotes(QStringLiteral("Bring numbers "));
    fixture.script->push(QStringLiteral("{\"summary\": \"Notes changed.\", \"suggestedAgenda\": [\"x\"]}"));
    EXPECT_EQ(awaitValue(fixture.service->generateSmartPrep(meeting, false)).summary, QStringLiteral("Notes changed."));
    EXPECT_EQ(fixture.script->calls().size(), 3);
    EXPECT_EQ(fixture.service->cachedSmartPrep(meeting->id())->summary, QStringLiteral("Notes changed."));
}

TEST(SmartPrep, CachedEntryWithEmptySummaryIsNotReused)
{
    InsightFixture fixture;
    auto meeting = storedMeeting(fixture, QStringLiteral("Budget"), day(3));
    meeting->setNotes(QStringLiteral("n"));
    // The entry is fresh and its fingerprint fits the meeting, which leaves the empty summary as
    // the one reason to pass it over.
    fixture.service->smartPrepCache().insert(meeting->id(), CachedSmartPrep{meeting->id(), QString(), {}, Dates::now(),
                                                                            smartPrepSourceFingerprint(*meeting)});
    fixture.script->push(goodAnswer);
    EXPECT_EQ(awaitValue(fixture.service->generateSmartPrep(meeting, false)).summary, QStringLiteral("Pick up the budget."));
    EXPECT_EQ(fixture.script->calls().size(), 1);
}

TEST(SmartPrep, UnreadableAnswerGivesTheFallbackBriefWithoutCachingIt)
{
    InsightFixture fixture;
    auto meeting = storedMeeting(fixture, QStringLiteral("Budget"), day(3));
    meeting->setSmartPrepUserContext(QStringLiteral("Renewal talk"));
    // "suggestedAgenda" is missing, so the answer does not decode.
    fixture.script->push(QStringLiteral("{\"summary\": \"Half an answer\"}"));
    SmartPrepResult result = awaitValue(fixture.service->generateSmartPrep(meeting, false));
    // The summary that the model did send is dropped as well. The brief is built wholly from the
    // fallback and not mixed with parts of a broken answer.
    EXPECT_EQ(result.summary, QStringLiteral("User context: Renewal talk "));
    EXPECT_TRUE(result.suggestedAgenda.isEmpty());
    EXPECT_FALSE(fixture.service->cachedSmartPrep(meeting->id()));

    // The next call asks the model again instead of showing the stand-in for a day.
    fixture.script->push(goodAnswer);
    EXPECT_EQ(awaitValue(fixture.service->generateSmartPrep(meeting, false)).summary, QStringLiteral("Pick up the budget."));
    EXPECT_EQ(fixture.script->calls().size(), 2);
}

TEST(SmartPrep, ModelErrorResetsStateAndReachesTheCaller)
{
    InsightFixture fixture;
    auto meeting = storedMeeting(fixture, QStringLiteral("Budget"), day(3));
    // Needed to get as far as the model. A meeting with nothing to work from would return the
    // fixed sentence, and the queued error would never be reached.
    meeting->setNotes(QStringLiteral("n"));
    fixture.script->push(QStringLiteral("!error:engine broke"));
    const auto error = runToEnd(fixture.service->generateSmartPrep(meeting, false));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->description().contains(QStringLiteral("engine broke")));
    // The error reaches the caller, but the service must not stay busy or keep showing a task that
    // has ended.
    EXPECT_FALSE(fixture.service->isProcessing());
    EXPECT_EQ(fixture.service->currentTask(), QString());
    EXPECT_FALSE(fixture.service->cachedSmartPrep(meeting->id()));
}

TEST(SmartPrepPrompt, GoldenText)
{
    InsightFixture fixture;
    auto related = storedMeeting(fixture, QStringLiteral("Atlas weekly"), day(4));
    // Each long text is longer than its limit, so the cuts can be seen: 250 characters of summary
    // become 200, 401 of notes become 400, and 6001 of transcript become 6000.
    related->setSummary(QString(250, u's'));
    auto meeting = storedMeeting(fixture, QStringLiteral("Atlas weekly"), day(9), QStringLiteral("Ana, Bo"));
    meeting->setProjectName(QStringLiteral("Atlas"));
    meeting->setNotes(QString(401, u'n'));
    meeting->setSmartPrepUserContext(QStringLiteral("  focus on costs\n"));
    meeting->setTranscript(QString(6001, u't'));
    ActionItem open = ActionItem::make(QStringLiteral("Send deck"));

    const QString prompt = MeetingIntelligenceService::prepPrompt(*meeting, {related}, {open}, SmartPrepMatchMode::participants);
    // Of the three cuts, the one in the transcript is announced by a marker. The project label is
    // written in capitals in the heading but keeps its own case in the provenance note. The user's
    // context appears trimmed.
    const QString expected = QStringLiteral(
        "You are preparing someone for a meeting or helping them review it after recording. Based on the context below, provide:\n"
        "1. A brief summary of relevant context and implications (2-3 sentences). If the context is unrelated, return an empty string.\n"
        "2. Suggested agenda or follow-up items (3-5 items). If you cannot tie items to the meeting, return an empty array.\n\n"
        "Give the user's context priority when it conflicts with generic inferences. If a transcript is present, use it as the "
        "primary record of what happened in this meeting.\n\nUPCOMING MEETING: Atlas weekly\nParticipants: Ana, Bo\nNotes: ")
        + QString(400, u'n') + QStringLiteral("\n\nUSER CONTEXT:\nfocus on costs\n\nCURRENT MEETING TRANSCRIPT:\n") + QString(6000, u't')
        + QStringLiteral("\n[Transcript truncated]\n\nPREVIOUS MEETINGS FOR THE “ATLAS” PROJECT:\n- Atlas weekly (Mar 4, 2026): ")
        + QString(200, u's')
        + QStringLiteral("\n\nProvenance note: These meetings are filed under the “Atlas” project — treat them as direct continuations "
                         "of the same body of work.\n\nOPEN ACTION ITEMS:\n- Send deck\n\nRespond in this exact JSON format:\n{\n"
                         "    \"summary\": \"Brief context summary or empty string\",\n"
                         "    \"suggestedAgenda\": [\"agenda item 1\", \"agenda item 2\", \"agenda item 3\"]\n}");
    EXPECT_EQ(prompt, expected);

    auto empty = Meeting::create(QUuid::createUuid(), QStringLiteral("T"), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, {}, {});
    // Exactly at the limit: the whole transcript is kept and the marker must be absent. The same
    // call covers the words that stand in for missing participants, notes, user context and action
    // items.
    empty->setTranscript(QString(6000, u't'));
    const QString plain = MeetingIntelligenceService::prepPrompt(*empty, {}, {}, SmartPrepMatchMode::noContext);
    EXPECT_TRUE(plain.contains(QStringLiteral("Participants: Unknown\nNotes: (none)\n\nUSER CONTEXT:\n(none)\n\nCURRENT MEETING TRANSCRIPT:\n")
                               + QString(6000, u't') + QStringLiteral("\n\nPREVIOUS MEETINGS:\n\n\nProvenance note: No related meetings were found.\n\nOPEN ACTION ITEMS:\nNone\n\n")));
}

TEST(SmartPrepPrompt, WorkspaceLabels)
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("T"), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, {}, {});
    // With neither name set, the label falls back to general wording. A client name is used while
    // there is no project name, and the project wins when both are present.
    EXPECT_EQ(MeetingIntelligenceService::workspaceLabel(*meeting), QStringLiteral("this project / client"));
    meeting->setClientName(QStringLiteral("Globex"));
    EXPECT_EQ(MeetingIntelligenceService::workspaceLabel(*meeting), QStringLiteral("client “Globex”"));
    meeting->setProjectName(QStringLiteral("Atlas"));
    EXPECT_EQ(MeetingIntelligenceService::workspaceLabel(*meeting), QStringLiteral("the “Atlas” project"));
    // The meeting has a project and a client by now, yet the topics heading names neither, because
    // this match came from the title.
    EXPECT_EQ(MeetingIntelligenceService::relatedMeetingsSection(SmartPrepMatchMode::topics, *meeting).heading,
              QStringLiteral("PRIOR INSTANCES OF THIS MEETING"));
}
