// Action-item and decision edits, re-analysis merging, the co-pilot's upsert, and storing one
// analysis result under the user's analysis settings (a real settings store in a temporary file).
#include "models/Meeting.h"

#include "models/AnalysisPreferences.h"
#include "platform/Dates.h"

#include "TemporaryDefaults.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Fixture for the edit tests: the clock stands still unless a test moves it, so stamps can be
// compared for exact equality with Dates::now(). The settings store is new for each test, so a
// setting written in one cannot reach the next.
class MeetingEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = test::makeTemporaryDefaults();
        // Only a raw pointer is installed here; the fixture keeps ownership. The store must
        // therefore outlive every settings read made through the standard instance.
        UserDefaults::setStandardForTesting(defaults.get());
        Dates::setNowForTesting(Dates::fromReferenceSeconds(1000));
        meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Sync"), std::nullopt, std::nullopt,
                                  MeetingStatus::completed, {}, QString(), {});
    }
    void TearDown() override
    {
        // Uninstalled before the fixture's members are destroyed; otherwise the standard settings
        // would point at a deleted store between tests.
        UserDefaults::setStandardForTesting(nullptr);
        Dates::setNowForTesting(std::nullopt);
    }

    // Steps the pinned clock from its present value. Call it before an edit whose stamp matters:
    // without the step, old and new stamps are equal and the check proves nothing.
    void advanceClock() { Dates::setNowForTesting(Dates::now().addSecs(10)); }

    // Texts in stored order, so a comparison checks the order of the items as well as which ones
    // are there.
    QStringList descriptions() const
    {
        QStringList list;
        for (const ActionItem& item : meeting->actionItems())
            list.append(item.description);
        return list;
    }

    QStringList decisionTexts() const
    {
        QStringList list;
        for (const Decision& decision : meeting->decisions())
            list.append(decision.description);
        return list;
    }

    // Items that carry nothing but a text: not completed, no priority, not curated. A later merge
    // is free to drop them unless a test sets one of those marks.
    static QList<ActionItem> items(std::initializer_list<const char*> texts)
    {
        QList<ActionItem> list;
        for (const char* text : texts)
            list.append(ActionItem::make(QString::fromUtf8(text)));
        return list;
    }

    // Lists left out go in as empty, and the confidence is fixed at 0.85, the value that the
    // storing test expects to read back.
    void apply(const QString& summary, const QList<KeyTopic>& topics = {}, const QList<ActionItem>& actions = {},
               const QList<Decision>& decisions = {}, const QList<Deadline>& deadlines = {})
    {
        meeting->applyExtraction(summary, topics, actions, decisions, deadlines, 0.85);
    }

    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<Meeting> meeting;
};

}  // namespace

// Edits find their item by id and stamp updatedAt when they change something. The second half
// checks the opposite: an edit with nothing to do leaves both the stored text and the stamp alone.
TEST_F(MeetingEdits, SingleItemEditsMarkCuratedAndStamp)
{
    meeting->setActionItems(items({"Send the report"}));
    const QUuid id = meeting->actionItems().first().id;

    advanceClock();
    meeting->toggleActionItemCompletion(id);
    EXPECT_TRUE(meeting->actionItems().first().isCompleted);
    EXPECT_EQ(meeting->actionItems().first().completedAt, Dates::now());
    EXPECT_EQ(meeting->updatedAt(), Dates::now());
    // Toggling back clears completedAt, but the curated mark stays: once the user has touched an
    // item it counts as theirs, even when the visible state is what it was before.
    meeting->toggleActionItemCompletion(id);
    ActionItem item = meeting->actionItems().first();
    EXPECT_FALSE(item.isCompleted);
    EXPECT_FALSE(item.completedAt);
    EXPECT_EQ(item.isUserCuratedRaw, true);

    // Descriptions and assignees are trimmed at both ends, line breaks included, before they are
    // stored.
    meeting->updateActionItemDescription(id, QStringLiteral("  Send the Q3 report \n"));
    meeting->setActionItemAssignee(id, QStringLiteral(" Ann "));
    meeting->setActionItemPriority(id, ActionItemPriority::high);
    item = meeting->actionItems().first();
    EXPECT_EQ(item.description, QStringLiteral("Send the Q3 report"));
    EXPECT_EQ(item.assignee, QStringLiteral("Ann"));
    EXPECT_EQ(item.priorityRaw, QStringLiteral("high"));
    // A blank assignee and normal priority are both stored as no value, not as an empty text or
    // the word "normal". Code that reads these fields has to take absence as the default.
    meeting->setActionItemAssignee(id, QStringLiteral("   "));
    meeting->setActionItemPriority(id, ActionItemPriority::normal);
    EXPECT_FALSE(meeting->actionItems().first().assignee);
    EXPECT_FALSE(meeting->actionItems().first().priorityRaw);

    // Comparing the whole JSON text also catches an edit that leaves the items equal but encodes
    // them differently.
    const QString stored = meeting->actionItemsJSON();
    const QDateTime updated = meeting->updatedAt();
    advanceClock();
    // A blank description is refused instead of emptying the task, and an id that matches no item
    // is ignored. Neither may count as a change to the meeting.
    meeting->updateActionItemDescription(id, QStringLiteral(" \n"));
    meeting->toggleActionItemCompletion(QUuid::createUuid());
    meeting->setActionItemDueDate(QUuid::createUuid(), Dates::now());
    meeting->dismissActionItem(QUuid::createUuid());
    EXPECT_EQ(meeting->actionItemsJSON(), stored);
    EXPECT_EQ(meeting->updatedAt(), updated);
}

// Dismissal removes the item and records its signature: the text in lower case, without
// punctuation and with runs of spaces reduced to one. Extraction and upsert consult that record;
// adding by hand does not.
TEST_F(MeetingEdits, DismissRemembersSignatureAndBlocksItsReturn)
{
    meeting->addActionItem(ActionItem::make(QStringLiteral("Send the Q3 report!")));
    // This text has no letters or digits, so its signature is empty.
    meeting->addActionItem(ActionItem::make(QStringLiteral("🎉")));
    EXPECT_EQ(meeting->actionItems().first().isUserCuratedRaw, true);
    meeting->dismissActionItem(meeting->actionItems().first().id);
    // The first call has already removed the report, so first() now gives the emoji item.
    meeting->dismissActionItem(meeting->actionItems().first().id);
    EXPECT_TRUE(meeting->actionItems().isEmpty());
    // Signatures are kept in order of dismissal. "Send the Q3 report!" becomes "send the q3
    // report", and the emoji's empty signature is recorded too.
    EXPECT_EQ(meeting->dismissedActionItemSignatures(), (QStringList{QStringLiteral("send the q3 report"), QString()}));

    // Case and spacing differ, yet the signature is again "send the q3 report", so this item is
    // blocked and only the room gets in.
    meeting->mergeExtractedActionItems(items({"  send   the q3 REPORT", "Book the room"}));
    EXPECT_EQ(descriptions(), QStringList{QStringLiteral("Book the room")});
    // The co-pilot's path obeys the same record: a dismissed item is not added and yields no id.
    EXPECT_TRUE(meeting->upsertActionItems(items({"Send the Q3 report"})).isEmpty());
    // An explicit addition by the user overrides an earlier dismissal, so the report joins "Book
    // the room" and the list holds two items.
    meeting->addActionItem(ActionItem::make(QStringLiteral("Send the Q3 report")));
    EXPECT_EQ(descriptions().size(), 2);
}

TEST_F(MeetingEdits, ACorrectedTaskKeepsItsWordingThroughReExtraction)
{
    meeting->setActionItems(items({"Book the room", "Send the report"}));
    const QUuid id = meeting->actionItems().first().id;
    // Rewording changes the signature, so the old one, "book the room", is recorded as dismissed.
    // Without that, the next analysis would find no match for the old wording and add it beside
    // the corrected task.
    meeting->updateActionItemDescription(id, QStringLiteral("Book the large room"));
    // Only a change of wording dismisses the old one.
    meeting->updateActionItemDescription(meeting->actionItems().last().id, QStringLiteral("send the REPORT"));
    EXPECT_EQ(meeting->dismissedActionItemSignatures(), QStringList{QStringLiteral("book the room")});

    // Each incoming item takes a different path: "Book the room" is blocked by its dismissed
    // signature, "Send the report" matches the curated item that differs only in case, and "Call
    // the vendor" is new.
    meeting->mergeExtractedActionItems(items({"Book the room", "Send the report", "Call the vendor"}));
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("Book the large room"), QStringLiteral("send the REPORT"),
                                           QStringLiteral("Call the vendor")}));
    // The id survives both the rewording and the merge, so whatever refers to the task by id still
    // finds it.
    EXPECT_EQ(meeting->actionItems().first().id, id);
}

// The record holds at most 500 signatures and drops the oldest. Dismissing a known signature again
// moves it to the end, so that it is not among the next to be dropped.
TEST_F(MeetingEdits, RedismissedSignatureBecomesNewest)
{
    QStringList old;
    for (int i = 0; i < 500; ++i)
        old.append(QStringLiteral("old %1").arg(i));
    meeting->setDismissedActionItemSignatures(old);
    meeting->addActionItem(ActionItem::make(QStringLiteral("old 0")));
    meeting->addActionItem(ActionItem::make(QStringLiteral("Fresh one")));
    // The record is full with "old 0" to "old 499". Dismissing "old 0" moves it from front to back
    // and the count stays 500; "fresh one" then makes 501, which pushes out "old 1", by now the
    // oldest.
    meeting->dismissActionItem(meeting->actionItems().first().id);
    meeting->dismissActionItem(meeting->actionItems().first().id);
    const QStringList kept = meeting->dismissedActionItemSignatures();
    ASSERT_EQ(kept.size(), 500);
    EXPECT_EQ(kept.mid(498), (QStringList{QStringLiteral("old 0"), QStringLiteral("fresh one")}));
    EXPECT_FALSE(kept.contains(QStringLiteral("old 1")));
}

TEST_F(MeetingEdits, MergeKeepsCuratedItemsAndNewDistinctOnes)
{
    QList<ActionItem> existing = items({"Old one", "Old two", "Old three", "Ship the build", "High priority"});
    // Neither item is marked curated. Being completed, or having an explicit priority, is enough
    // by itself to carry an item through a merge.
    existing[3].isCompleted = true;
    existing[4].priorityRaw = QStringLiteral("high");
    meeting->setActionItems(existing);
    meeting->setDismissedActionItemSignatures({QStringLiteral("dismissed task")});
    advanceClock();
    // Of six incoming items two are added. "ship the build!" matches a kept item, "Dismissed task"
    // is blocked, "new  TASK" repeats "New task", whose first wording wins, and "..." has an empty
    // signature.
    meeting->mergeExtractedActionItems(items({"ship the build!", "Dismissed task", "New task", "new  TASK", "...", "Another"}));
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("Ship the build"), QStringLiteral("High priority"),
                                           QStringLiteral("New task"), QStringLiteral("Another")}));
    // Merged items stay uncurated, so the next analysis may replace them.
    EXPECT_FALSE(meeting->actionItems()[2].isUserCuratedRaw);
    EXPECT_EQ(meeting->updatedAt(), Dates::now());
}

// Upsert matches by signature, fills gaps in the stored item and marks what it touches as curated,
// so a later analysis cannot drop what the co-pilot recorded.
TEST_F(MeetingEdits, UpsertMergesIntoEqualItems)
{
    QList<ActionItem> existing = items({"Send the deck"});
    meeting->setActionItems(existing);
    ActionItem heard = ActionItem::make(QStringLiteral("send the DECK"), QStringLiteral("Bo"));
    ActionItem fresh = ActionItem::make(QStringLiteral("Call Ann"));
    ActionItem again = ActionItem::make(QStringLiteral("call ann"));
    // The four inputs give three ids: the deck's existing id, the id of "Call Ann", and the same
    // id again because "call ann" matches the item just added. "!?" has no signature and gives
    // none, so results cannot be paired with inputs by position.
    const QList<QUuid> ids = meeting->upsertActionItems({heard, fresh, again, ActionItem::make(QStringLiteral("!?"))});
    EXPECT_EQ(ids, (QList<QUuid>{existing[0].id, fresh.id, fresh.id}));
    const auto stored = meeting->actionItems();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].assignee, QStringLiteral("Bo"));
    EXPECT_EQ(stored[0].isUserCuratedRaw, true);
    EXPECT_EQ(stored[1].isUserCuratedRaw, true);

    ActionItem withEmpty = stored[0];
    // An empty assignee is a value, unlike an absent one: upsert fills in "Bo" only where nothing
    // is stored, and leaves this one empty.
    withEmpty.assignee = QString();
    meeting->setActionItems({withEmpty});
    meeting->upsertActionItems({heard});
    EXPECT_EQ(meeting->actionItems().first().assignee, QString());

    const QString before = meeting->actionItemsJSON();
    const QDateTime updated = meeting->updatedAt();
    advanceClock();
    // With no usable item in the input there is nothing to write, so the text and the stamp must
    // both stay.
    EXPECT_TRUE(meeting->upsertActionItems({ActionItem::make(QStringLiteral("---"))}).isEmpty());
    EXPECT_EQ(meeting->actionItemsJSON(), before);
    EXPECT_EQ(meeting->updatedAt(), updated);
}

TEST_F(MeetingEdits, DecisionsAddAndRemove)
{
    const Decision decision = Decision::make(QStringLiteral("Adopt the plan"), true);
    meeting->addDecision(decision);
    // Decisions are not compared when added: the same one, with the same id, is stored twice.
    meeting->addDecision(decision);
    advanceClock();
    // Unlike the action-item edits, removing an unknown decision still stamps the meeting, though
    // the list does not change.
    meeting->removeDecision(QUuid::createUuid());
    EXPECT_EQ(meeting->decisions().size(), 2);
    EXPECT_EQ(meeting->updatedAt(), Dates::now());
    // Removal takes out every decision with this id, here both copies.
    meeting->removeDecision(decision.id);
    EXPECT_TRUE(meeting->decisions().isEmpty());
}

TEST_F(MeetingEdits, ApplyExtractionLimitsTopicsByDepth)
{
    // Thirty topics exceed the largest limit, 25, so each count comes from the depth setting and
    // not from a short input.
    QList<KeyTopic> topics;
    for (int i = 0; i < 30; ++i)
        topics.append(KeyTopic::make(QStringLiteral("Topic %1").arg(i)));
    // The null entry must stay first: the loop only writes the setting and does not remove it, so
    // "absent" can be tested only before any write. Unknown values fall back to 10, and
    // "Exhaustive" shows that case matters.
    const std::pair<const char*, qsizetype> depths[] = {{nullptr, 10}, {"concise", 5}, {"standard", 10}, {"detailed", 15},
                                                        {"exhaustive", 25}, {"Exhaustive", 10}};
    for (const auto& [depth, count] : depths) {
        SCOPED_TRACE(depth ? depth : "absent");
        if (depth)
            defaults->setValue(QStringLiteral("analysisDepth"), QString::fromLatin1(depth));
        apply(QStringLiteral("Summary"), topics);
        EXPECT_EQ(meeting->keyTopics().size(), count);
        EXPECT_EQ(meeting->keyTopics().first().title, QStringLiteral("Topic 0"));
    }
    // Turning topics off clears those stored by the previous pass, instead of merely ignoring the
    // new ones.
    defaults->setValue(QStringLiteral("analysisExtractKeyTopics"), false);
    apply(QStringLiteral("Summary"), topics);
    EXPECT_TRUE(meeting->keyTopics().isEmpty());
}

TEST_F(MeetingEdits, ApplyExtractionStoresResultAndKeepsUserState)
{
    QList<ActionItem> existing = items({"Extracted earlier", "Done by me"});
    existing[1].isCompleted = true;
    meeting->setActionItems(existing);
    meeting->setSummary(QStringLiteral("Old summary"));
    Deadline deadline{QUuid::createUuid(), QStringLiteral("Launch"), Dates::now(), std::nullopt, false, Dates::now()};
    advanceClock();
    // The clock has moved since the deadline was made, so the stamp checked below can only come
    // from this call. The unfinished "Extracted earlier" gives way, while "Done by me" stays and
    // comes before the new item.
    apply(QStringLiteral("New summary"), {}, items({"Write notes"}), {}, {deadline});
    EXPECT_EQ(meeting->summary(), QStringLiteral("New summary"));
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("Done by me"), QStringLiteral("Write notes")}));
    EXPECT_EQ(meeting->deadlines(), QList<Deadline>{deadline});
    EXPECT_EQ(meeting->extractionConfidence(), 0.85);
    EXPECT_TRUE(meeting->isProcessed());
    EXPECT_EQ(meeting->updatedAt(), Dates::now());

    // A result without a confidence clears the earlier 0.85, so an old figure is not shown for a
    // new analysis.
    meeting->applyExtraction(QStringLiteral("s"), {}, {}, {}, {}, std::nullopt);
    EXPECT_FALSE(meeting->extractionConfidence());

    defaults->setValue(QStringLiteral("analysisExtractDeadlines"), false);
    apply(QStringLiteral("s"), {}, {}, {}, {deadline});
    EXPECT_TRUE(meeting->deadlines().isEmpty());
}

TEST_F(MeetingEdits, EmptySummaryKeepsTheStoredOne)
{
    meeting->setSummary(QStringLiteral("What we agreed"));
    // A null summary and one made only of white space both count as empty; neither may wipe the
    // stored text.
    for (const QString& empty : {QString(), QStringLiteral(" \n ")}) {
        apply(empty);
        EXPECT_EQ(meeting->summary(), QStringLiteral("What we agreed"));
    }
}

TEST_F(MeetingEdits, ActionItemExtractionOffKeepsCuratedItems)
{
    QList<ActionItem> existing = items({"Extracted earlier", "Added by hand"});
    existing[1].isUserCuratedRaw = true;
    meeting->setActionItems(existing);
    // Switched off, extraction adds nothing, but the merge still drops uncurated items: only the
    // one marked as curated remains.
    defaults->setValue(QStringLiteral("analysisExtractActionItems"), false);
    apply(QStringLiteral("s"), {}, items({"New extracted"}));
    EXPECT_EQ(descriptions(), QStringList{QStringLiteral("Added by hand")});
}

TEST_F(MeetingEdits, ApplyExtractionNeverDropsUndecodableActionItems)
{
    // Valid JSON, but the element lacks a required key, so the list cannot be decoded and reads as
    // empty. Merging into that empty list and writing it back would destroy the user's task.
    const QString damaged = QStringLiteral(R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","description":"user's task"}])");
    meeting->setActionItemsJSON(damaged);
    apply(QStringLiteral("s"), {}, items({"New extracted"}));
    EXPECT_EQ(meeting->actionItemsJSON(), damaged);
    // The refusal covers the action items alone; the rest of the result is stored and the meeting
    // counts as processed.
    EXPECT_TRUE(meeting->isProcessed());
}

// Stored decisions whose flag is true survive a new analysis, the others are replaced. Matching
// ignores case and spacing but, unlike action-item signatures, not punctuation.
TEST_F(MeetingEdits, ApplyExtractionMergesDecisions)
{
    meeting->setDecisions({Decision::make(QStringLiteral("adopt the new plan"), true),
                           Decision::make(QStringLiteral("Extracted before"), false)});
    apply(QStringLiteral("s"), {}, {},
          {Decision::make(QStringLiteral("Adopt  the new Plan"), false), Decision::make(QStringLiteral("No decisions were made."), false),
           Decision::make(QStringLiteral("No decisions were made."), true), Decision::make(QStringLiteral("Hire two"), false),
           Decision::make(QStringLiteral("hire   TWO"), true), Decision::make(QStringLiteral("  "), true),
           Decision::make(QStringLiteral("Ship it."), false), Decision::make(QStringLiteral("ship it"), false)});
    // "Ship it." and "ship it" both stay because the full stop counts. "No decisions were made."
    // is discarded as a filler when its flag is false and kept when it is true; flagged newcomers
    // come after the unflagged ones, which puts it last.
    EXPECT_EQ(decisionTexts(), (QStringList{QStringLiteral("adopt the new plan"), QStringLiteral("Hire two"),
                                            QStringLiteral("Ship it."), QStringLiteral("ship it"),
                                            QStringLiteral("No decisions were made.")}));

    defaults->setValue(QStringLiteral("analysisExtractDecisions"), false);
    apply(QStringLiteral("s"), {}, {}, {Decision::make(QStringLiteral("Another"), false)});
    EXPECT_EQ(decisionTexts(), (QStringList{QStringLiteral("adopt the new plan"), QStringLiteral("No decisions were made.")}));
}

TEST_F(MeetingEdits, AssignableAttendees)
{
    // Reduces to Ann and Bo: names are trimmed, blanks dropped, and "ann" is a repeat of "Ann"
    // because case is ignored.
    meeting->setParticipantsString(QStringLiteral(" Ann ,ann,,Bo"));
    meeting->setAttendeeEmails({{QStringLiteral("Ann"), QStringLiteral("ann@x.org")}, {QStringLiteral("Cy"), QStringLiteral("cy@x.org")}});
    const QUuid contact = QUuid::createUuid();
    meeting->setAssignees({{QUuid::createUuid(), QStringLiteral("BO"), QString(), std::nullopt},
                           {QUuid::createUuid(), QStringLiteral(" Cy "), QStringLiteral("old@x.org"), contact},
                           {QUuid::createUuid(), QStringLiteral("Action items"), QString(), std::nullopt}});
    // The predicate turns away "Action items" for its inner space. " Cy " passes although it is
    // stored with spaces, so the test is made on the trimmed name while the result keeps the
    // stored form.
    const auto people = meeting->assignableAttendees([](const QString& name) { return !name.contains(u' '); });
    ASSERT_EQ(people.size(), 3);
    EXPECT_EQ(people[0].name, QStringLiteral("Ann"));
    EXPECT_EQ(people[0].email, QStringLiteral("ann@x.org"));
    EXPECT_EQ(people[1].name, QStringLiteral("Bo"));
    EXPECT_TRUE(people[1].email.isEmpty());
    EXPECT_EQ(people[2].name, QStringLiteral(" Cy "));
    // The address in the attendee map wins over the one on the assignee, and is found by the
    // trimmed name. The contact id still comes from the assignee.
    EXPECT_EQ(people[2].email, QStringLiteral("cy@x.org"));
    EXPECT_EQ(people[2].contactId, contact);
}

// An analysis's items are merged off the main thread from the texts of the stored lists; stored
// later, the merge is used as it is only while the meeting still holds those texts. An edit or a
// dismissal made meanwhile is merged again with, never lost; read back, the items are those of
// the stored text.
TEST_F(MeetingEdits, AMergeWorkedOutEarlierMeetsTheEditsMadeSince)
{
    meeting->setActionItems(items({"Book the room", "Send the report"}));
    meeting->addActionItem(ActionItem::make(QStringLiteral("Curated before")));
    // Takes its input from the meeting's texts at the moment of each call, so a second call starts
    // from the list as it then stands.
    const auto mergeNow = [&] {
        return Meeting::mergedActionItems(meeting->actionItemsJSON(), meeting->dismissedActionItemSignaturesJSON(),
                                          items({"Call the vendor", "Send the report"}), true);
    };
    const MergedActionItems early = mergeNow();
    ASSERT_TRUE(early.itemsJSON);
    // One curated item and two extracted ones: both uncurated items are dropped first, and "Send
    // the report" returns as a new item.
    EXPECT_EQ(early.items.size(), 3);

    // Unchanged since: stored as worked out.
    meeting->applyMergedExtraction(QStringLiteral("Summary"), {}, early, {}, {}, 0.85);
    EXPECT_EQ(meeting->actionItemsJSON(), *early.itemsJSON);
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("Curated before"), QStringLiteral("Call the vendor"),
                                           QStringLiteral("Send the report")}));

    // Edited and dismissed since: merged again with what the meeting holds now.
    const MergedActionItems stale = mergeNow();
    meeting->addActionItem(ActionItem::make(QStringLiteral("Curated meanwhile")));
    const QUuid vendor = meeting->actionItems()[1].id;
    // Index 1 is the vendor, since the item just added went to the end. Both texts that the merge
    // was based on have now changed: the list and the dismissed signatures.
    meeting->dismissActionItem(vendor);
    meeting->applyMergedExtraction(QStringLiteral("Summary"), {}, stale, {}, {}, 0.85);
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("Curated before"), QStringLiteral("Curated meanwhile"),
                                           QStringLiteral("Send the report")}));
    // Decodes the text afresh, to catch a list held in memory that no longer agrees with what is
    // stored.
    const auto decoded = decodeJsonList<ActionItem>(meeting->actionItemsJSON());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, meeting->actionItems());

    // None given: the stored list stays as it is.
    const QString stored = meeting->actionItemsJSON();
    // No merge result is different from an empty one: it means that the items are to be left
    // alone.
    meeting->applyMergedExtraction(QStringLiteral("Summary"), {}, std::nullopt, {}, {}, 0.85);
    EXPECT_EQ(meeting->actionItemsJSON(), stored);
}
