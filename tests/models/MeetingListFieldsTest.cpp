// The typed views over a meeting's JSON and comma-separated fields: reads of unreadable text,
// whole-value writes (and the refusal to overwrite stored text that cannot be decoded), the text
// maps, the signature cap, and the risk and fact-check operations.
#include "models/Meeting.h"

#include "platform/Dates.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Fixture for the field views. Nothing here reads the analysis settings, so unlike the edit tests
// it installs no settings store.
class MeetingListFields : public ::testing::Test {
protected:
    void SetUp() override
    {
        meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Sync"), std::nullopt, std::nullopt,
                                  MeetingStatus::scheduled, {}, QString(), {});
        // The clock is pinned after the meeting is made, so a stamp from its creation need not
        // match the pinned time. Tests compare with a stamp they read beforehand.
        Dates::setNowForTesting(Dates::fromReferenceSeconds(1000));
    }
    void TearDown() override { Dates::setNowForTesting(std::nullopt); }

    void advanceClock(double seconds)
    {
        // Converted to milliseconds so that fractions of a second can be used; anything finer is
        // cut off.
        Dates::setNowForTesting(Dates::now().addMSecs(qint64(seconds * 1000)));
    }

    // Static so that the lambdas without captures in the refusal table can call it. The creation
    // time is the pinned clock's, so risks that must differ in age need a step of the clock
    // between them.
    static MeetingRisk risk(const char* severity, bool manual = false)
    {
        MeetingRisk r;
        r.id = QUuid::createUuid();
        r.description = QString::fromLatin1(severity);
        r.severityRaw = QString::fromLatin1(severity);
        r.isManual = manual;
        r.createdAt = Dates::now();
        return r;
    }

    static SavedFactCheck factCheck(const QString& assertion)
    {
        return SavedFactCheck{QUuid::createUuid(), assertion, QStringLiteral("supported"), QString(), {}, Dates::now()};
    }

    std::shared_ptr<Meeting> meeting;
};

}  // namespace

// A list is read whole or not at all: the last text holds one good topic and one without an id,
// and still gives an empty list. Reading must also leave the stored text untouched, so unreadable
// data is not lost by looking at it.
TEST_F(MeetingListFields, UnreadableTextReadsAsEmpty)
{
    const QString good = QStringLiteral(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"Budget"})");
    const QString texts[] = {QString(), QStringLiteral("{}"), QStringLiteral("not json"), QStringLiteral("[]"),
                             QStringLiteral("[%1, {\"title\":\"no id\"}]").arg(good)};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        meeting->setKeyTopicsJSON(text);
        EXPECT_TRUE(meeting->keyTopics().isEmpty());
        EXPECT_EQ(meeting->keyTopicsJSON(), text);
    }
    // The same good topic alone does decode, which shows that its neighbour was what made the
    // mixed list unreadable.
    meeting->setKeyTopicsJSON(QStringLiteral("[%1]").arg(good));
    ASSERT_EQ(meeting->keyTopics().size(), 1);
    EXPECT_EQ(meeting->keyTopics().first().title, QStringLiteral("Budget"));

    // Maps follow the same rule: one value that is not text empties the whole view.
    meeting->setAttendeeEmailsJSON(QStringLiteral(R"({"Ann":3})"));
    EXPECT_TRUE(meeting->attendeeEmails().isEmpty());
    // Repeats in the stored text are removed on reading, with the first occurrence keeping its
    // place.
    meeting->setDismissedActionItemSignaturesJSON(QStringLiteral(R"(["a","a","b"])"));
    EXPECT_EQ(meeting->dismissedActionItemSignatures(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// The action items are decoded once per text: every way the text changes (a list write, a raw
// text write, text that no longer decodes, back to the first text) reads the list of the text
// held now.
TEST_F(MeetingListFields, ActionItemsFollowTheirTextWhereverItChanges)
{
    const ActionItem first = ActionItem::make(QStringLiteral("Send the deck"));
    ASSERT_TRUE(meeting->setActionItems({first}));
    const QString firstText = meeting->actionItemsJSON();
    EXPECT_EQ(meeting->actionItems(), QList<ActionItem>{first});
    ActionItem done = first;
    done.isCompleted = true;
    ASSERT_TRUE(meeting->setActionItems({done, ActionItem::make(QStringLiteral("Book a room"))}));
    ASSERT_EQ(meeting->actionItems().size(), 2);
    EXPECT_TRUE(meeting->actionItems().first().isCompleted);
    // The list decoded from the previous text must not be served for text that fails to decode.
    meeting->setActionItemsJSON(QStringLiteral("not json"));
    EXPECT_TRUE(meeting->actionItems().isEmpty());
    // Going back to the first text must give its own list, with the item not completed, and not
    // the most recently decoded one.
    meeting->setActionItemsJSON(firstText);
    EXPECT_EQ(meeting->actionItems(), QList<ActionItem>{first});
    meeting->toggleActionItemCompletion(first.id);
    ASSERT_EQ(meeting->actionItems().size(), 1);
    EXPECT_TRUE(meeting->actionItems().first().isCompleted);
}

TEST_F(MeetingListFields, WriteEncodesWholeListCompactly)
{
    KeyTopic topic = KeyTopic::make(QStringLiteral("Budget"));
    // 12.5 has an exact binary form, so the expected text does not depend on rounding.
    topic.discussionDuration = 12.5;
    ASSERT_TRUE(meeting->setKeyTopics({topic}));
    // Fixes the stored format: upper-case id without braces, keys in this order, no spaces, and no
    // entry for a value that is absent. Other readers of this text would notice a change in any of
    // these.
    EXPECT_EQ(meeting->keyTopicsJSON(),
              QStringLiteral(R"([{"id":"%1","title":"Budget","discussionDuration":12.5}])").arg(topic.id.toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_EQ(meeting->keyTopics(), QList<KeyTopic>{topic});
}

// When the stored text cannot be decoded, a write would replace data nobody has seen. Each kind of
// write must therefore leave the text and the stamp as they are and log the field it kept.
TEST_F(MeetingListFields, RefusesToOverwriteUndecodableText)
{
    struct Case {
        const char* name;
        Meeting::Field field;
        // Returns whether the write was accepted. Operations that return nothing are wrapped to
        // give false, so for those the proof lies in the text, the stamp and the log.
        std::function<bool(Meeting&)> write;
    };
    const Case cases[] = {
        {"action items", Meeting::Field::actionItemsJSON, [](Meeting& m) { return m.setActionItems({ActionItem::make(QStringLiteral("x"))}); }},
        {"add action item", Meeting::Field::actionItemsJSON, [](Meeting& m) { m.addActionItem(ActionItem::make(QStringLiteral("x"))); return false; }},
        {"decisions", Meeting::Field::decisionsJSON, [](Meeting& m) { m.removeDecision(QUuid::createUuid()); return false; }},
        {"risks", Meeting::Field::risksJSON, [](Meeting& m) { m.addRisk(risk("high")); return false; }},
        {"fact checks", Meeting::Field::factChecksJSON, [](Meeting& m) { m.addFactCheck(factCheck(QStringLiteral("claim"))); return false; }},
        {"signatures", Meeting::Field::dismissedActionItemSignaturesJSON, [](Meeting& m) { return m.setDismissedActionItemSignatures({QStringLiteral("a")}); }},
        {"attendee map", Meeting::Field::attendeeEmailsJSON, [](Meeting& m) { m.setAttendeeEmail(QStringLiteral("a@b.c"), QStringLiteral("Ann")); return false; }},
        {"speaker map", Meeting::Field::speakerLabelsJSON, [](Meeting& m) { return m.setSpeakerLabels({{QStringLiteral("Speaker 1"), QStringLiteral("Dana")}}); }},
    };
    // Items that an older or damaged writer left: one element lacks a required key.
    const QString damaged = QStringLiteral(R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","description":"kept by the user"}])");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int field = Meeting::index(c.field);
        // The two maps need an object to be damaged in their own way: here the value is an array
        // where text is expected. The other fields hold lists.
        const QString stored = c.field == Meeting::Field::attendeeEmailsJSON || c.field == Meeting::Field::speakerLabelsJSON
            ? QStringLiteral(R"({"Ann":["not text"]})")
            : damaged;
        // Goes through the generic field setter, because the typed setters would not produce such
        // text.
        meeting->setValue(field, stored);
        const QDateTime updated = meeting->updatedAt();
        advanceClock(5);
        // A new capture for each case, so that a message logged by an earlier case cannot satisfy
        // this one.
        LogCapture log;
        EXPECT_FALSE(c.write(*meeting));
        EXPECT_EQ(meeting->value(field).toString(), stored);
        // For decisions this is more than a matter of an unknown id: with readable text, removing
        // an unknown decision does stamp the meeting. Here the refused write has to stop the stamp
        // as well.
        EXPECT_EQ(meeting->updatedAt(), updated);
        EXPECT_TRUE(log.contains(QStringLiteral("Meeting: Kept ") + Meeting::schema().fields[field].name));
    }
}

TEST_F(MeetingListFields, TextHoldingNothingIsReplaced)
{
    // Empty text, blanks, null and an empty list hold nothing that could be lost, so the refusal
    // does not apply. Each pass resets the field, so a count of one means the new risk was stored.
    for (const char* text : {"", "  ", "null", "[]"}) {
        SCOPED_TRACE(text);
        meeting->setRisksJSON(QString::fromLatin1(text));
        meeting->addRisk(risk("low"));
        EXPECT_EQ(meeting->risks().size(), 1);
    }
}

TEST_F(MeetingListFields, UnencodableValuesFollowEachFieldsFallback)
{
    meeting->setKeyTopicsJSON(QStringLiteral("[]"));
    KeyTopic topic = KeyTopic::make(QStringLiteral("t"));
    // JSON has no form for NaN or infinity, so the encoding fails and the whole write is turned
    // down; the text already stored must survive.
    topic.discussionDuration = std::nan("");
    EXPECT_FALSE(meeting->setKeyTopics({topic}));
    EXPECT_EQ(meeting->keyTopicsJSON(), QStringLiteral("[]"));

    TranscriptSegment segment{QUuid::createUuid(), std::numeric_limits<double>::infinity(), 2, std::nullopt, QStringLiteral("x")};
    // A finite segment encodes without trouble, so the result can be dereferenced. It gives the
    // field real content whose loss would show.
    const QString before = *encodeJsonList(QList<TranscriptSegment>{{QUuid::createUuid(), 0, 1, std::nullopt, QStringLiteral("y")}});
    meeting->setTranscriptSegmentsJSON(before);
    EXPECT_FALSE(meeting->setTranscriptSegments({segment}));
    EXPECT_EQ(meeting->transcriptSegmentsJSON(), before);

    MeetingHighlight highlight{QUuid::createUuid(), std::nan(""), QStringLiteral("t"), QString(), MeetingHighlight::HighlightType::question, Dates::now()};
    EXPECT_FALSE(meeting->setHighlights({highlight}));
    // Highlights were not written earlier in this test, so after the failed write the field reads
    // as an empty list.
    EXPECT_EQ(meeting->highlightsJSON(), QStringLiteral("[]"));
}

TEST_F(MeetingListFields, Drafts)
{
    EXPECT_FALSE(meeting->drafts());
    MeetingDraftBundle bundle;
    bundle.docUpdate = MeetingDraft{QStringLiteral("Notes"), QStringLiteral("Body"), QStringLiteral("team")};
    bundle.generatedAt = Dates::now();
    // Drafts are one object, not a list, hence the opening brace. Only one of the drafts is filled
    // in, and the comparison shows that the bundle comes back equal.
    meeting->setDrafts(bundle);
    EXPECT_TRUE(meeting->draftsJSON().startsWith(u'{'));
    EXPECT_EQ(meeting->drafts(), bundle);
    meeting->setDrafts(std::nullopt);
    EXPECT_EQ(meeting->draftsJSON(), QString());
    // A null QString compares equal to an empty one, so the previous check cannot tell them apart.
    // Clearing must leave an empty text that is not null.
    EXPECT_FALSE(meeting->draftsJSON().isNull());
    // A date that cannot be read makes the whole bundle absent instead of giving one with a gap.
    meeting->setDraftsJSON(QStringLiteral(R"({"generatedAt":"yesterday"})"));
    EXPECT_FALSE(meeting->drafts());
}

TEST_F(MeetingListFields, MapWritesTrimAndDropBlankEntries)
{
    // Keys and values are both trimmed, and an entry is dropped when either is blank: Bob has no
    // value left and the last entry has no key, so only Alice is stored.
    meeting->setAttendeeEmails({{QStringLiteral(" Alice "), QStringLiteral(" mail-1 ")},
                                {QStringLiteral("Bob"), QStringLiteral(" ")},
                                {QString(), QStringLiteral("x")}});
    EXPECT_EQ(meeting->attendeeEmails(), (TextMap{{QStringLiteral("Alice"), QStringLiteral("mail-1")}}));
    EXPECT_EQ(meeting->attendeeEmailsJSON(), QStringLiteral(R"({"Alice":"mail-1"})"));

    // The person's name comes first and the label second, but the map is keyed by the label.
    meeting->setSpeakerLabel(QStringLiteral("Dana"), QStringLiteral(" Speaker 2 "));
    EXPECT_EQ(meeting->speakerLabels().value(QStringLiteral("Speaker 2")), QStringLiteral("Dana"));
    // A blank label gives no key to store under, so the call changes nothing. A blank name for a
    // known label, as in the next call, removes that entry.
    meeting->setSpeakerLabel(QStringLiteral("Lee"), QStringLiteral("  "));
    EXPECT_EQ(meeting->speakerLabels().size(), 1);
    meeting->setSpeakerLabel(QStringLiteral("  "), QStringLiteral("Speaker 2"));
    EXPECT_TRUE(meeting->speakerLabels().isEmpty());
    // Removing the last entry leaves an empty object, not an empty text.
    EXPECT_EQ(meeting->speakerLabelsJSON(), QStringLiteral("{}"));

    const QDateTime updated = meeting->updatedAt();
    advanceClock(3);
    meeting->setAttendeeEmail(QStringLiteral(" ann@x.org\n"), QStringLiteral("Ann"));
    EXPECT_EQ(meeting->attendeeEmails().value(QStringLiteral("Ann")), QStringLiteral("ann@x.org"));
    // Setting an attendee's address changes the map but does not stamp the meeting, unlike the
    // risk and action-item operations.
    EXPECT_EQ(meeting->updatedAt(), updated);
}

TEST_F(MeetingListFields, CommaListsAndSentiment)
{
    // Empty text gives no parts at all, while a blank between commas or after the last one is kept
    // as an empty part. Trimming takes tabs and Unicode spaces but not line breaks, so "\ny" keeps
    // its newline.
    const std::pair<QString, QStringList> cases[] = {
        {QString(), {}},
        {QStringLiteral("work, , urgent"), {QStringLiteral("work"), QString(), QStringLiteral("urgent")}},
        {QStringLiteral("a\nb"), {QStringLiteral("a\nb")}},
        {QStringLiteral(" x ,y\t"), {QStringLiteral("x"), QStringLiteral("y")}},
        {QStringLiteral("a,"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("\u00A0x\u2003,\ny"), {QStringLiteral("x"), QStringLiteral("\ny")}},
    };
    for (const auto& [text, parts] : cases) {
        SCOPED_TRACE(text.toStdString());
        meeting->setTagsString(text);
        EXPECT_EQ(meeting->tags(), parts);
    }
    meeting->setSentiment(MeetingSentiment::tense);
    EXPECT_EQ(meeting->sentimentRaw(), QStringLiteral("tense"));
    EXPECT_EQ(meeting->sentiment(), MeetingSentiment::tense);
    meeting->setSentiment(std::nullopt);
    EXPECT_TRUE(meeting->sentimentRaw().isEmpty());
    // The stored word must match in case too: "Tense" is kept as text but reads as no sentiment.
    meeting->setSentimentRaw(QStringLiteral("Tense"));
    EXPECT_FALSE(meeting->sentiment());
}

TEST_F(MeetingListFields, DismissedSignaturesKeepTheNewest500)
{
    QStringList signatures;
    for (int i = 0; i < 600; ++i)
        signatures.append(QStringLiteral("signature %1").arg(i));
    // Of 600 signatures the first 100 are dropped, since the newest stand at the end: 100 to 599
    // remain, in their order.
    meeting->setDismissedActionItemSignatures(signatures);
    const QStringList kept = meeting->dismissedActionItemSignatures();
    ASSERT_EQ(kept.size(), 500);
    EXPECT_EQ(kept.first(), QStringLiteral("signature 100"));
    EXPECT_EQ(kept.last(), QStringLiteral("signature 599"));
}

// The list is kept in display order, which is not the order of adding: the risks go in as medium,
// high, critical. The clock moves between them so that no two have the same creation time.
TEST_F(MeetingListFields, RiskOperationsKeepDisplayOrder)
{
    const MeetingRisk medium = risk("medium");
    advanceClock(1);
    const MeetingRisk high = risk("high");
    advanceClock(1);
    const MeetingRisk critical = risk("critical", true);
    meeting->addRisk(medium);
    meeting->addRisk(high);
    meeting->addRisk(critical);
    // Reads the meeting again on each call, so one lambda serves before and after every change.
    const auto ids = [&] {
        QList<QUuid> list;
        for (const MeetingRisk& r : meeting->risks())
            list.append(r.id);
        return list;
    };
    EXPECT_EQ(ids(), (QList<QUuid>{high.id, critical.id, medium.id}));

    advanceClock(10);
    meeting->setRiskResolved(high.id, true);
    // A resolved risk goes behind all the open ones whatever its severity, so the high one moves
    // from first to last.
    EXPECT_EQ(ids(), (QList<QUuid>{critical.id, medium.id, high.id}));
    EXPECT_EQ(meeting->risks().last().resolvedAt, Dates::now());
    EXPECT_EQ(meeting->updatedAt(), Dates::now());
    // Reopening clears the time of resolution and gives the risk its former place at the top.
    meeting->setRiskResolved(high.id, false);
    EXPECT_EQ(ids().first(), high.id);
    EXPECT_FALSE(meeting->risks().first().resolvedAt);

    const QDateTime updated = meeting->updatedAt();
    advanceClock(10);
    // Unknown ids change nothing, and here the stamp stays as well. The clock was moved first, so
    // a stray stamp would show.
    meeting->setRiskResolved(QUuid::createUuid(), true);
    meeting->removeRisk(QUuid::createUuid());
    EXPECT_EQ(meeting->updatedAt(), updated);
    meeting->removeRisk(medium.id);
    EXPECT_EQ(ids(), (QList<QUuid>{high.id, critical.id}));
    EXPECT_EQ(meeting->updatedAt(), Dates::now());
}

TEST_F(MeetingListFields, FactChecksNewestFirstWithoutRepeatsCappedAt100)
{
    meeting->addFactCheck(factCheck(QStringLiteral("the budget is 5m")));
    const QDateTime updated = meeting->updatedAt();
    const QString stored = meeting->factChecksJSON();
    advanceClock(2);
    // A repeat is recognised after trimming and without regard to case, and a blank assertion is
    // ignored. The stored text must not change, so the first check is neither replaced nor moved.
    meeting->addFactCheck(factCheck(QStringLiteral("  The Budget Is 5M ")));
    meeting->addFactCheck(factCheck(QStringLiteral(" \n")));
    EXPECT_EQ(meeting->factChecksJSON(), stored);
    EXPECT_EQ(meeting->updatedAt(), updated);

    // With the budget claim already there, the hundredth addition makes 101 and the oldest is
    // dropped. New checks go to the front, so "claim 100" is first, "claim 1" is last and the
    // budget claim is gone.
    for (int i = 1; i <= 100; ++i)
        meeting->addFactCheck(factCheck(QStringLiteral("claim %1").arg(i)));
    const auto checks = meeting->factChecks();
    ASSERT_EQ(checks.size(), 100);
    EXPECT_EQ(checks.first().assertion, QStringLiteral("claim 100"));
    EXPECT_EQ(checks.last().assertion, QStringLiteral("claim 1"));

    meeting->removeFactCheck(checks.first().id);
    EXPECT_EQ(meeting->factChecks().size(), 99);
}
