// Smart preparation: the context gathered from the store (related meetings, match mode,
// participant history, open items, recurring topics), the prompt, the model answer and the
// deterministic brief, and how briefs are cached and reused.

#include "InsightTestSupport.h"

#include "analysis/SmartPrepFingerprint.h"
#include "platform/Dates.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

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

QDateTime day(int number)
{
    return QDateTime(QDate(2026, 3, number), QTime(9, 0), QTimeZone::utc());
}

void setTopics(Meeting& meeting, const QStringList& titles)
{
    QList<KeyTopic> topics;
    for (const QString& title : titles)
        topics.append(KeyTopic::make(title));
    meeting.setKeyTopics(topics);
}

const QString goodAnswer = QStringLiteral("Sure!\n```json\n{\"summary\": \"Pick up the budget.\", \"suggestedAgenda\": [\"Budget\", \"Hiring\"]}\n```");

}  // namespace

TEST(SmartPrep, RefusesWithoutDataContext)
{
    InsightFixture fixture;
    fixture.service->setModelContext(nullptr);
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("x"), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, {}, {});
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
    auto meeting = storedMeeting(fixture, QStringLiteral("Intro call"), day(1), QStringLiteral("Ana"));
    const SmartPrepResult result = awaitValue(fixture.service->generateSmartPrep(meeting, false));
    EXPECT_EQ(result.summary, QStringLiteral("This appears to be a new meeting with these participants. No prior history found."));
    EXPECT_TRUE(result.suggestedAgenda.isEmpty());
    EXPECT_EQ(result.matchMode, SmartPrepMatchMode::noContext);
    EXPECT_TRUE(fixture.script->calls().isEmpty());
    EXPECT_FALSE(fixture.service->cachedSmartPrep(meeting->id()));
    EXPECT_FALSE(fixture.service->isProcessing());
    EXPECT_EQ(fixture.service->currentTask(), QString());
}

TEST(SmartPrep, ParticipantHistoryCountsOnlyOtherMeetings)
{
    InsightFixture fixture;
    auto earlier = storedMeeting(fixture, QStringLiteral("Other"), day(2), QStringLiteral("ana, Ana Lima"));
    setTopics(*earlier, {QStringLiteral("Budget"), QStringLiteral("Budget"), QStringLiteral("Hiring")});
    auto older = storedMeeting(fixture, QStringLiteral("Older"), day(1), QStringLiteral("ANA"));
    setTopics(*older, {QStringLiteral("Hiring"), QStringLiteral("Hiring"), QStringLiteral("Travel"), QStringLiteral("Tools")});
    fixture.context().save();
    auto meeting = storedMeeting(fixture, QStringLiteral("Prep"), day(5), QStringLiteral("Ana, Bo, Ana"));
    setTopics(*meeting, {QStringLiteral("Own topic")});

    const SmartPrepContext gathered = fixture.service->gatherPrepContext(*meeting);
    ASSERT_EQ(gathered.participantHistory.size(), 3);  // duplicates are not merged
    const ParticipantInsight& ana = gathered.participantHistory.at(0);
    EXPECT_EQ(ana.name, QStringLiteral("Ana"));
    EXPECT_EQ(ana.meetingCount, 2);
    EXPECT_EQ(ana.lastMet, day(2));
    EXPECT_EQ(ana.commonTopics, (QStringList{QStringLiteral("Hiring"), QStringLiteral("Budget"), QStringLiteral("Travel")}));
    const ParticipantInsight& bo = gathered.participantHistory.at(1);
    EXPECT_EQ(bo.meetingCount, 0);  // only listed on the meeting being prepared
    EXPECT_FALSE(bo.lastMet);
    EXPECT_TRUE(bo.commonTopics.isEmpty());
    EXPECT_NE(gathered.participantHistory.at(0).id, gathered.participantHistory.at(2).id);
}

TEST(SmartPrep, RelatedMeetingsMatchModeOpenItemsAndRecurringTopics)
{
    InsightFixture fixture;
    QList<std::shared_ptr<Meeting>> series;
    for (int at = 1; at <= 7; ++at) {
        auto earlier = storedMeeting(fixture, QStringLiteral("Weekly Sync"), day(at));
        series.append(earlier);
    }
    setTopics(*series.at(6), {QStringLiteral("Roadmap"), QStringLiteral("Hiring"), QStringLiteral("Hiring")});
    setTopics(*series.at(5), {QStringLiteral("Roadmap")});
    setTopics(*series.at(4), {QStringLiteral("roadmap")});
    ActionItem done = ActionItem::make(QStringLiteral("Done already"));
    done.isCompleted = true;
    series.at(6)->setActionItems({ActionItem::make(QStringLiteral("Send deck")), done});
    series.at(5)->setActionItems({ActionItem::make(QStringLiteral("Book room"))});
    series.at(0)->setActionItems({ActionItem::make(QStringLiteral("Too old to be related"))});
    fixture.context().save();

    auto meeting = storedMeeting(fixture, QStringLiteral("weekly  sync"), day(20));
    SmartPrepContext gathered = fixture.service->gatherPrepContext(*meeting);
    ASSERT_EQ(gathered.relatedMeetings.size(), 5);
    EXPECT_EQ(gathered.relatedMeetings.first()->id(), series.at(6)->id());
    EXPECT_EQ(gathered.matchMode, SmartPrepMatchMode::topics);
    QStringList open;
    for (const ActionItem& item : gathered.openActionItems)
        open.append(item.description);
    EXPECT_EQ(open, (QStringList{QStringLiteral("Send deck"), QStringLiteral("Book room")}));
    EXPECT_EQ(gathered.unresolvedTopics, (QStringList{QStringLiteral("Roadmap"), QStringLiteral("Hiring")}));

    meeting->setClientId(QUuid::createUuid());
    EXPECT_EQ(fixture.service->gatherPrepContext(*meeting).matchMode, SmartPrepMatchMode::participants);
    meeting->setTitle(QStringLiteral("Something else"));
    EXPECT_EQ(fixture.service->gatherPrepContext(*meeting).matchMode, SmartPrepMatchMode::noContext);
}

TEST(SmartPrep, FallbackSummaryAndAgendaWithoutModel)
{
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
    EXPECT_EQ(result.summary, QStringLiteral("You have 2 previous meetings with these participants. There are 3 open action items to follow up on. "));
    EXPECT_EQ(result.suggestedAgenda, (QStringList{QStringLiteral("Review open action items (3 pending)"),
                                                   QStringLiteral("Continue discussion: Scope"), QStringLiteral("Continue discussion: Cost")}));
    EXPECT_FALSE(fixture.service->cachedSmartPrep(meeting->id()));

    meeting->setSmartPrepUserContext(QStringLiteral("  They want a discount. \n"));
    meeting->setTranscript(QStringLiteral("We met."));
    EXPECT_EQ(MeetingIntelligenceService::fallbackPrepSummary(*meeting, {}, {}),
              QStringLiteral("User context: They want a discount. This meeting has a transcript available for review. "));
}

TEST(SmartPrep, ModelBriefIsCachedReusedAndReplacedWhenForcedOrInputsChange)
{
    InsightFixture fixture;
    auto meeting = storedMeeting(fixture, QStringLiteral("Budget"), day(3));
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
    EXPECT_EQ(cached->sourceFingerprint, smartPrepSourceFingerprint(*meeting));

    // Unchanged inputs (an action item change does not count): the cached brief comes back.
    meeting->setActionItems({});
    result = awaitValue(fixture.service->generateSmartPrep(meeting, false));
    EXPECT_EQ(result.summary, QStringLiteral("Pick up the budget."));
    EXPECT_EQ(fixture.script->calls().size(), 1);

    // Forced, and after the notes changed: the model is asked again.
    fixture.script->push(QStringLiteral("{\"summary\": \"Forced.\", \"suggestedAgenda\": []}"));
    EXPECT_EQ(awaitValue(fixture.service->generateSmartPrep(meeting, true)).summary, QStringLiteral("Forced."));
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
    meeting->setNotes(QStringLiteral("n"));
    fixture.script->push(QStringLiteral("!error:engine broke"));
    const auto error = runToEnd(fixture.service->generateSmartPrep(meeting, false));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->description().contains(QStringLiteral("engine broke")));
    EXPECT_FALSE(fixture.service->isProcessing());
    EXPECT_EQ(fixture.service->currentTask(), QString());
    EXPECT_FALSE(fixture.service->cachedSmartPrep(meeting->id()));
}

TEST(SmartPrepPrompt, GoldenText)
{
    InsightFixture fixture;
    auto related = storedMeeting(fixture, QStringLiteral("Atlas weekly"), day(4));
    related->setSummary(QString(250, u's'));
    auto meeting = storedMeeting(fixture, QStringLiteral("Atlas weekly"), day(9), QStringLiteral("Ana, Bo"));
    meeting->setProjectName(QStringLiteral("Atlas"));
    meeting->setNotes(QString(401, u'n'));
    meeting->setSmartPrepUserContext(QStringLiteral("  focus on costs\n"));
    meeting->setTranscript(QString(6001, u't'));
    ActionItem open = ActionItem::make(QStringLiteral("Send deck"));

    const QString prompt = MeetingIntelligenceService::prepPrompt(*meeting, {related}, {open}, SmartPrepMatchMode::participants);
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
    empty->setTranscript(QString(6000, u't'));
    const QString plain = MeetingIntelligenceService::prepPrompt(*empty, {}, {}, SmartPrepMatchMode::noContext);
    EXPECT_TRUE(plain.contains(QStringLiteral("Participants: Unknown\nNotes: (none)\n\nUSER CONTEXT:\n(none)\n\nCURRENT MEETING TRANSCRIPT:\n")
                               + QString(6000, u't') + QStringLiteral("\n\nPREVIOUS MEETINGS:\n\n\nProvenance note: No related meetings were found.\n\nOPEN ACTION ITEMS:\nNone\n\n")));
}

TEST(SmartPrepPrompt, WorkspaceLabels)
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("T"), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, {}, {});
    EXPECT_EQ(MeetingIntelligenceService::workspaceLabel(*meeting), QStringLiteral("this project / client"));
    meeting->setClientName(QStringLiteral("Globex"));
    EXPECT_EQ(MeetingIntelligenceService::workspaceLabel(*meeting), QStringLiteral("client “Globex”"));
    meeting->setProjectName(QStringLiteral("Atlas"));
    EXPECT_EQ(MeetingIntelligenceService::workspaceLabel(*meeting), QStringLiteral("the “Atlas” project"));
    EXPECT_EQ(MeetingIntelligenceService::relatedMeetingsSection(SmartPrepMatchMode::topics, *meeting).heading,
              QStringLiteral("PRIOR INSTANCES OF THIS MEETING"));
}
